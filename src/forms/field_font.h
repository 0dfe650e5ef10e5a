#pragma once

// The font part of a form field's default appearance (/DA): the font
// operator is rewritten, the colour operators after it are kept.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorva {

class TRuzuvAduDoc;

// The parts of a default appearance that a change keeps or replaces.
struct DAParts {
    std::string font = "/Helv";    // the first token that starts with a slash
    std::string size = "12";       // the token before the first Tf
    std::string colorOps = "0 g";  // what follows the last Tf, joined by blanks
};
DAParts SplitDA(std::string_view da);

// The longest leading decimal number of text; 0 without one.
double DALeadingNumber(std::string_view text);

// The default appearance with the size replaced (the font kept, /Helv when
// there is none): "/F size Tf" and the old colour operators ("0 g" without).
std::string DAWithFontSize(const std::string& da, double size);
// The default appearance with the font (without its slash; empty keeps the
// old one) and, when size is above 0, the size replaced.
std::string DAWithFont(const std::string& da, const std::string& fontName, double size);

// Rewrite the /DA of a created or imported field; false when the handle
// names no field. An imported text or choice field is marked for a new
// appearance at save.
bool SetFieldFontSizeH(TRuzuvAduDoc& doc, uint32_t field, double size);
bool SetFieldFontNameH(TRuzuvAduDoc& doc, uint32_t field, const std::string& fontName, double size);
// The size of the field's /DA (inherited for imported fields): 12 without
// a Tf, 0 when its size token holds no number or the handle names no field.
double GetFieldDAFontSize(TRuzuvAduDoc& doc, uint32_t field);

}  // namespace zorva

#pragma once

// The font part of a form field's default appearance (/DA): the font
// operator is rewritten, the colour operators after it are kept.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// The default appearance with the size replaced (the font kept, /Helv when
// there is none): "/F size Tf" and the old colour operators ("0 g" without).
std::string DAWithFontSize(const std::string& da, double size);
// The default appearance with the font (without its slash; empty keeps the
// old one) and, when size is above 0, the size replaced.
std::string DAWithFont(const std::string& da, const std::string& fontName, double size);

// Rewrite the /DA of a created or imported field; false when the handle
// names no field.
bool SetFieldFontSizeH(TRuzuvAduDoc& doc, uint32_t field, double size);
bool SetFieldFontNameH(TRuzuvAduDoc& doc, uint32_t field, const std::string& fontName, double size);

}  // namespace zorva

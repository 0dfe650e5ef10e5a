#pragma once

// Embedded replacements for the simple fonts (Type 1, TrueType) of imported
// pages that come without a font program. A request names the source font;
// the builder returns a font dictionary, its descriptor, a font-file stream
// and, when needed, an encoding dictionary as unnumbered objects whose
// references are placeholders (0 0 R) until the caller numbers them and
// calls RelinkEmbeddedSimpleFont.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/pdf_object.h"
#include "foundation/ref_counted.h"

namespace zorva {

// The request to embed one simple font of an imported page.
struct ImpSimpleFontSpec {
    std::string baseFont;  // /BaseFont of the source, subset prefix included
    bool bold = false;
    bool italic = false;
    bool serif = false;
    bool symbolic = false;
    bool fixedPitch = false;
    std::string flagsText;                 // the source descriptor's /Flags as integer text, or empty
    std::string encodingName;              // base encoding name; may be empty
    std::vector<std::string> glyphNames;   // glyph name per code, "" where none; may be empty
    std::array<bool, 256> usedCodes = {};  // codes whose glyphs the program must keep
    std::string program;                   // a program to embed, or empty
    int32_t programKind = 0;               // 0 none, 1 TrueType, 2 bare CFF, 3 Type 1 in PFB segments
    int32_t firstChar = 0;
    int32_t lastChar = 0;
    std::vector<int32_t> SourceWidths;  // source /Widths from firstChar on, rounded
};

// Program kinds of a request.
constexpr int32_t kImpProgramNone = 0;
constexpr int32_t kImpProgramTrueType = 1;
constexpr int32_t kImpProgramCFF = 2;
constexpr int32_t kImpProgramType1PFB = 3;

// Builds the embedded font. On success fontDict is the font dictionary and
// objects holds the descriptor, the font-file stream and, when made, the
// encoding dictionary, in that order, and message is empty. On failure the
// outputs are empty and message says why.
bool BuildEmbeddedSimpleFont(const ImpSimpleFontSpec& spec, IPtr<IPdfDict>& fontDict,
                             std::vector<IPtr<IPdfObj>>& objects, std::string& message);
// Points the placeholders at the object numbers given to objects[0],
// objects[1] and, when present, objects[2].
void RelinkEmbeddedSimpleFont(const IPtr<IPdfObj>& fontDict, const std::vector<IPtr<IPdfObj>>& objects,
                              const std::vector<uint32_t>& numbers);
// Composite and Type 3 fonts are never rebuilt: both give false with the
// message "deferred".
bool BuildEmbeddedType0Font(const ImpSimpleFontSpec& spec, IPtr<IPdfDict>& fontDict,
                            std::vector<IPtr<IPdfObj>>& objects, std::string& message);
bool BuildEmbeddedType3Font(const ImpSimpleFontSpec& spec, IPtr<IPdfDict>& fontDict,
                            std::vector<IPtr<IPdfObj>>& objects, std::string& message);

// The pieces of the builder.
bool BuildTrueTypeSimpleFont(const ImpSimpleFontSpec& spec, std::string_view program,
                             IPtr<IPdfDict>& fontDict, std::vector<IPtr<IPdfObj>>& objects,
                             std::string& message);
// A Type 1 font over the CFF outlines of an OpenType program ("OTTO"),
// subset to the glyphs the codes reach by name, with /Widths measured from
// the program unless the request brings a program of its own. False, with
// the outputs empty, for a program without name-keyed CFF outlines.
bool BuildCFFSimpleFont(const ImpSimpleFontSpec& spec, std::string_view program, IPtr<IPdfDict>& fontDict,
                        std::vector<IPtr<IPdfObj>>& objects, std::string& message);
// An /Encoding dictionary with /Differences from the glyph names; null when
// the request has none.
IPtr<IPdfDict> BuildEncodingDict(const ImpSimpleFontSpec& spec);
// The request's flags text when it reads as an integer (sign, then '$' and
// hexadecimal or decimal digits), else flags computed from the style.
int32_t EffectiveFlags(const ImpSimpleFontSpec& spec);
// The low byte of each code unit.
std::string U16ToAnsi(std::u16string_view text);
// Equal length and equal bytes with ASCII letters compared without case.
bool SameTextA(std::string_view a, std::string_view b);

}  // namespace zorva

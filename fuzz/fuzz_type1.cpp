// Type 1 programs from outside: the PFB and PFA readers, the private-part
// scanners and the charstring interpreter with seac composition. An input
// that is no container is also read as a decrypted private part and as one
// charstring, so the scanners and the interpreter see raw bytes too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/type1_charstring.h"
#include "fonts/type1_program.h"

namespace {

void Interpret(const std::vector<std::string>& names, const std::vector<std::string>& charStrings,
               const std::vector<std::string>& subrs) {
    std::vector<std::string> standard;
    zorva::FillStandardEncoding(standard);
    for (size_t i = 0; i < charStrings.size() && i < 64; ++i) {
        const zorva::T1Glyph glyph = zorva::InterpretCharstring(charStrings[i], subrs);
        if (glyph.isSeac) (void)zorva::ComposeSeacGlyph(glyph, names, standard, charStrings, subrs);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string program;
    int32_t length1 = 0, length2 = 0, length3 = 0;
    const bool pfb = size > 0 && data[0] == 128;
    const bool parsed = pfb ? zorva::ParsePFB(input, program, length1, length2, length3)
                            : zorva::ParsePFA(input, program, length1, length2, length3);
    std::string privateText(input);
    std::vector<std::string> encoding;
    if (parsed) {
        (void)zorva::ExtractType1Name(program);
        zorva::ParseT1Encoding(std::string_view(program).substr(0, static_cast<size_t>(length1)), encoding);
        privateText = zorva::Type1Decrypt(
            std::string_view(program).substr(static_cast<size_t>(length1), static_cast<size_t>(length2)),
            zorva::kEexecKey, 4);
    } else {
        zorva::ParseT1Encoding(input, encoding);
    }
    const int32_t lenIV = zorva::ReadLenIV(privateText);
    std::vector<std::string> names, charStrings;
    zorva::ParseT1CharStrings(privateText, lenIV, names, charStrings);
    const std::vector<std::string> subrs = zorva::ParseT1Subrs(privateText, lenIV);
    std::vector<std::string> widthNames;
    std::vector<int32_t> widths;
    zorva::ParseT1CharWidths(privateText, lenIV, widthNames, widths);
    Interpret(names, charStrings, subrs);
    if (!parsed) (void)zorva::InterpretCharstring(input, subrs);
    return 0;
}

// A standard font under a conformance claim: the claim needs every font
// embedded, so the font is written as a TrueType subset of its built-in
// substitute program.

#include <string>

#include "document/doc.h"
#include "fonts/substitute_font_dicts.h"
#include "serializer/doc_serializer.h"
#include "text/doc_fonts.h"

namespace zorva {

bool DocSerializer::WriteSubstituteFont(size_t index) {
    return WriteSubstituteProgram(fontNums_[index], doc_.Part<DocFonts>().tables.fonts[index].name);
}

bool DocSerializer::WriteSubstituteProgram(uint32_t num, const std::string& name) {
    SubstituteFontDicts dicts;
    if (!BuildSubstituteFontDicts(name, doc_.Part<DocFonts>().settings.fontFlagsOverride,
                                  [this] { return xref_.AllocObj(); }, dicts))
        return false;
    WriteObj(num, dicts.font);
    WriteObj(dicts.descriptorNum, dicts.descriptor);
    WriteStream(dicts.fileNum, dicts.file, dicts.program, true);
    return true;
}

}  // namespace zorva

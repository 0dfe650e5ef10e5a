/*
 * Turns the document's font tables into the records that text drawing paints from. One pass
 * appends a record per font entry, in table order: a Type 1 entry gets outlines and advances for
 * its 256 codes, a TrueType entry its program bytes.
 */
#include "render/render_fonts.h"

#include <string>
#include <utility>
#include <vector>

#include "document/doc.h"
#include "fonts/glyph_outline_type1.h"
#include "fonts/type1_program.h"
#include "render/std_font_map.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

// A null result means the entry has no such font; otherwise the pointer reaches into list itself
// and holds only while that vector is unchanged.
template <typename T>
const T* At(const std::vector<T>& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(index)];
}

void FillType1Outlines(const Type1FontEntry& program, const std::vector<std::string>& standard, RFont& font) {
    font.HasOutlines = true;
    font.Glyphs.assign(256, {});
    font.Advances.assign(256, 0);
    for (int32_t code = 0; code < 256; ++code) {
        // Fresh for each code, so anything a failed call leaves here is dropped.
        std::vector<RGlyphContour> contours;
        int32_t advance = 0;
        // A glyph the program lacks keeps an empty outline and advance 0.
        if (!Type1GlyphContoursH(program.glyphNames, program.charStrings, program.subrs, program.encoding,
                                 standard, code, contours, advance))
            continue;
        font.Advances[static_cast<size_t>(code)] = advance;
        // Indexing goes through Edit(), which copies nothing here because assign left this record
        // with a table of its own.
        font.Glyphs[static_cast<size_t>(code)] = std::move(contours);
    }
}

}  // namespace

void FillRenderFontsH(const TRuzuvAduDoc& doc, RenderBundle& bundle) {
    const FontTables& tables = doc.Part<DocFonts>().tables;
    std::vector<std::string> standard;  // for accented glyphs, filled on first need
    for (const FontEntry& entry : tables.fonts) {
        RFont font;
        font.Name = entry.alias;
        font.Family = entry.name;
        font.UnitsPerEm = 1000;
        // A valid Type 1 index wins over the TrueType test.
        if (const Type1FontEntry* program = At(tables.type1Fonts, entry.type1Index)) {
            if (standard.empty()) FillStandardEncoding(standard);
            FillType1Outlines(*program, standard, font);
        } else if (const ZorvaTTFont* tt = entry.isTrueType ? At(tables.ttFonts, entry.ttIndex) : nullptr;
                   tt && !tt->program.empty()) {
            font.HasProgram = true;
            font.Family = U16Narrow(tt->familyName);
            font.Program = MakeFontProgram(tt->program);
        }
        // Pushed even when neither branch matched, so that record keeps its names with HasProgram
        // and HasOutlines false.
        bundle.Fonts.push_back(std::move(font));
    }
}

}  // namespace zorva

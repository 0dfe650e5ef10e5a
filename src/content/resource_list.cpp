/*
 * Builds one text listing font names and image numbers, and hands it out through result buffers
 * the document owns. The returned pointers hold only until that buffer changes.
 */
#include "content/resource_list.h"

#include "document/doc.h"
#include "images/image_table.h"
#include "text/doc_fonts.h"
#include "text/font_table.h"

namespace zorva {

std::string GetResourceListStr(const TRuzuvAduDoc& doc) {
    std::string list;
    for (const FontEntry& font : doc.Part<DocFonts>().tables.fonts) list += "Font " + font.name + "\n";
    // Images by their 1-based position, the number the selection exports use.
    const size_t images = doc.Part<ImageTable>().images.size();
    for (size_t n = 1; n <= images; ++n) list += "Image " + std::to_string(n) + "\n";
    return list;
}

const char* GetDocumentResourceListA(TRuzuvAduDoc& doc) {
    doc.results.ansi = GetResourceListStr(doc);
    return doc.results.ansi.c_str();
}

const char16_t* GetDocumentResourceListW(TRuzuvAduDoc& doc) {
    std::u16string& buffer = doc.results.wide;
    buffer.clear();
    // Each byte becomes one unit. Reading it as unsigned keeps 0xE9 at U+00E9 instead of
    // sign-extending it.
    for (unsigned char b : GetResourceListStr(doc)) buffer.push_back(b);
    return buffer.c_str();
}

}  // namespace zorva

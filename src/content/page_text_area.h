#pragma once

// The plain text of one page, whole or inside a rectangle. A page of the
// document is read with the fonts and forms of the document and of its
// imported pages; any other index names a page of the open import file,
// read straight from that file without importing it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/text_runs.h"

namespace zorva {

class TRuzuvAduDoc;

// The text of the page at 0-based index into text (emptied first). With
// useArea only runs whose origin lies in x1 <= x <= x2 and y1 <= y <= y2
// count, in the space of the run origins: the page's user space, or for a
// rotated page of the import file its upright frame. False when the index
// names neither a document page nor a readable page of an open import
// file; a page without text is true with an empty text.
bool ExtractPageTextAreaH(TRuzuvAduDoc& doc, int32_t page, bool useArea, double x1, double y1, double x2,
                          double y2, std::u16string& text);
// The whole page's text, whatever the success.
std::u16string ExtractPageTextH(TRuzuvAduDoc& doc, int32_t page);

// Runs of a page shown turned by rotate degrees (any multiple of 90, taken
// modulo 360) moved into the frame in which the page reads upright, for a
// media box of llx, lly, urx, ury.
void TurnRunsUpright(int64_t rotate, double llx, double lly, double urx, double ury,
                     std::vector<PsrTextRun>& runs);

// The fonts of the imported templates a document page draws, and of the
// forms inside them, read as the import file's own fonts are: for the
// routes that walk a page with providers of their own. The first font of a
// name serves the whole page, as in ExtractPageTextAreaH.
class TemplateFontDecoder {
public:
    TemplateFontDecoder(TRuzuvAduDoc& doc, int32_t page);
    ~TemplateFontDecoder();
    TemplateFontDecoder(const TemplateFontDecoder&) = delete;
    TemplateFontDecoder& operator=(const TemplateFontDecoder&) = delete;
    // True, with the text, when font names one of those fonts.
    bool Decode(const std::string& font, const std::string& bytes, std::u16string& text) const;
    // True, with the advance of the bytes at size 1 in text-space units,
    // when font names one of those fonts.
    bool Advance(const std::string& font, const std::string& bytes, double& advance) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zorva

/*
 * Binds text output to its document, resets the per-document text state and fetches the document's
 * fonts part.
 */
#include "text/text_output.h"

#include "document/doc.h"
#include "text/doc_fonts.h"

namespace zorva {

TextOutput::TextOutput(TRuzuvAduDoc& doc) : doc_(doc) {}

void TextOutput::OnReset() {
    lastTextX = 0;
    lastTextY = 0;
    lastTextOffset = 0;
    flow = FlowTables{};
}

DocFonts& TextOutput::Fonts() const { return doc_.Part<DocFonts>(); }

}  // namespace zorva

/*
 * Puts the font state of the built document back to its starting values.
 */
#include "text/doc_fonts.h"

namespace zorva {

DocFonts::DocFonts(TRuzuvAduDoc& doc) : doc_(doc) {}

void DocFonts::OnReset() {
    tables = FontTables{};
    currentFont = -1;
    fontSize = 12;
    livePubs = 0;
    glyphFallback = GlyphFallbackTables{};
}

}  // namespace zorva

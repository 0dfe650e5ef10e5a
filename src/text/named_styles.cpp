/*
 * Copies the current font size from the document's fonts and the spacing and line values from its
 * drawing state into a snapshot, or erases one. Both functions lower the name first, so they must
 * keep using the same folding to meet at one entry.
 */
#include "text/named_styles.h"

#include "document/doc.h"
#include "document/doc_identity.h"
#include "document/drawing.h"
#include "foundation/strings.h"
#include "text/doc_fonts.h"

namespace zorva {

bool SaveStyleH(TRuzuvAduDoc& doc, const std::string& name) {
    if (name.empty()) return false;
    // Creates the entry or reuses the one of that name, whose values are then overwritten.
    StyleSnapshot& style = doc.Part<DocIdentity>().keepsakes.styles[AnsiLowerCase(name)];
    const DrawingState& state = doc.Part<Drawing>().state;
    style.fontSize = doc.Part<DocFonts>().fontSize;
    style.charSpacing = state.charSpacing;
    style.wordSpacing = state.wordSpacing;
    style.lineWidth = state.lineWidth;
    style.textRise = state.textRise;
    style.leading = state.leading;
    style.miterLimit = state.miterLimit;
    return true;
}

bool RemoveStyleH(TRuzuvAduDoc& doc, const std::string& name) {
    if (name.empty()) return false;
    return doc.Part<DocIdentity>().keepsakes.styles.erase(AnsiLowerCase(name)) != 0;
}

}  // namespace zorva

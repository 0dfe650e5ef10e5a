// Save-time page decorations: the user watermark and the simple header and
// footer lines, drawn into every page once in the life of a document.

#include "document/decor_scope.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "document/page.h"

namespace zorva {

// Saves the font, page, fill colour, coordinate mode and canvas so that drawing decorations leaves
// no trace in the state the host set up. The initialisers run before the body, so pageCoordMode_
// and canvas_ hold the values from before the two overrides.
DecorScope::DecorScope(TRuzuvAduDoc& doc)
    : doc_(doc),
      currentFont_(doc.content.currentFont),
      fontSize_(doc.content.fontSize),
      fontName_(doc.content.fontTables.fontName),
      currentPage_(doc.content.currentPage),
      fillColorSpace_(doc.Part<Drawing>().state.fillColorSpace),
      fillColor_(doc.Part<Drawing>().state.fillColor),
      pageCoordMode_(doc.Part<Drawing>().state.pageCoordMode),
      canvas_(doc.content.currentCanvas) {
    doc.Part<Drawing>().state.pageCoordMode = 0;
    // The drawing surface is the top canvas if there is one; clearing it sends the decorations to
    // the current page.
    doc.content.currentCanvas = nullptr;
}

DecorScope::~DecorScope() {
    doc_.content.currentFont = currentFont_;
    doc_.content.fontSize = fontSize_;
    doc_.content.fontTables.fontName = fontName_;
    doc_.content.currentPage = currentPage_;
    doc_.Part<Drawing>().state.fillColorSpace = fillColorSpace_;
    doc_.Part<Drawing>().state.fillColor = fillColor_;
    doc_.Part<Drawing>().state.pageCoordMode = pageCoordMode_;
    doc_.content.currentCanvas = canvas_;
}

void TRuzuvAduDoc::DrawPageDecorations() {
    const WatermarkBag& bag = decor.watermark;
    // An enabled watermark without text still counts when it has a frame shape.
    const bool watermark =
        decor.userWatermarkSet || (bag.enabled != 0 && (!bag.text.empty() || bag.frameShape != 0));
    const HeaderFooterLine& header = decor.header;
    const HeaderFooterLine& footer = decor.footer;
    // A later save finds the decorations in the pages already.
    if (content.decorTables.drawn || !(watermark || header.set || footer.set)) return;
    // The flag belongs to content, which ResetNewDocument replaces, so it lasts as long as the
    // document being built.
    content.decorTables.drawn = true;
    // Must exist before the loop changes currentPage; its destructor puts the host's page back on
    // every way out.
    DecorScope scope(*this);
    const auto count = static_cast<int32_t>(content.pages.size());
    for (int32_t i = 0; i < count; ++i) {
        content.currentPage = i;
        const TRuzuvAduPage& page = *content.pages[static_cast<size_t>(i)];
        const double w = page.width, h = page.height;
        if (watermark) DrawWatermarkOnCurrent(w, h, bag, i + 1, count);
        // firstPage is compared with the 1-based page number, so 2 leaves out the first page. With
        // y measured from the bottom, a 10 point header on a page 842 high is placed at 820.
        if (header.set && i + 1 >= header.firstPage)
            DrawHdrFtrLine(w, h - (header.size + 12), header.size, header.color, header.left, header.centre,
                           header.right, i + 1, count);
        if (footer.set && i + 1 >= footer.firstPage)
            DrawHdrFtrLine(w, 14, footer.size, footer.color, footer.left, footer.centre, footer.right, i + 1,
                           count);
    }
}

}  // namespace zorva

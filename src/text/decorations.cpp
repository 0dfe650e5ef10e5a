// Save-time page decorations: the user watermark and the simple header and
// footer lines, drawn into every page once in the life of a document.

#include "text/decorations.h"

#include "document/doc.h"
#include "document/drawing.h"
#include "document/page.h"
#include "text/decor_scope.h"
#include "text/doc_fonts.h"
#include "text/shown_page.h"

namespace zorva {

// The initialisers copy the state before the body changes it; values taken after the two
// assignments would put back the wrong mode and canvas.
DecorScope::DecorScope(TRuzuvAduDoc& doc)
    : doc_(doc),
      currentFont_(doc.Part<DocFonts>().currentFont),
      fontSize_(doc.Part<DocFonts>().fontSize),
      fontName_(doc.Part<DocFonts>().tables.fontName),
      currentPage_(doc.content.currentPage),
      fillColorSpace_(doc.Part<Drawing>().state.fillColorSpace),
      fillColor_(doc.Part<Drawing>().state.fillColor),
      pageCoordMode_(doc.Part<Drawing>().state.pageCoordMode),
      canvas_(doc.content.currentCanvas) {
    doc.Part<Drawing>().state.pageCoordMode = 0;
    doc.content.currentCanvas = nullptr;
}

// Only these values are put back. A graphics state opened with SaveGS during the scope needs its
// own RestoreGS.
DecorScope::~DecorScope() {
    doc_.Part<DocFonts>().currentFont = currentFont_;
    doc_.Part<DocFonts>().fontSize = fontSize_;
    doc_.Part<DocFonts>().tables.fontName = fontName_;
    doc_.content.currentPage = currentPage_;
    doc_.Part<Drawing>().state.fillColorSpace = fillColorSpace_;
    doc_.Part<Drawing>().state.fillColor = fillColor_;
    doc_.Part<Drawing>().state.pageCoordMode = pageCoordMode_;
    doc_.content.currentCanvas = canvas_;
}

Decorations::Decorations(TRuzuvAduDoc& doc) : doc_(doc) {}

// The settings stay while the drawn flag is cleared, so the next document gets the same
// decorations.
void Decorations::OnReset() { tables = DecorTables{}; }

void Decorations::DrawPageDecorations() {
    const WatermarkBag& bag = settings.watermark;
    // An enabled watermark with neither text nor a frame counts as none, unless the one-call
    // setter was used.
    const bool watermark =
        settings.userWatermarkSet || (bag.enabled != 0 && (!bag.text.empty() || bag.frameShape != 0));
    const HeaderFooterLine& header = settings.header;
    const HeaderFooterLine& footer = settings.footer;
    // A later save finds the decorations in the pages already.
    if (tables.drawn || !(watermark || header.set || footer.set)) return;
    // Set before the first page is drawn, so an interrupted run isn't drawn over again. A save
    // with nothing to draw returns earlier and leaves the flag clear, so decorations set later can
    // still go in.
    tables.drawn = true;
    DecorScope scope(doc_);
    const auto count = static_cast<int32_t>(doc_.content.pages.size());
    for (int32_t i = 0; i < count; ++i) {
        doc_.content.currentPage = i;
        const ShownPage shown = ShownPageOf(*doc_.content.pages[static_cast<size_t>(i)]);
        const double w = shown.width, h = shown.height;
        Drawing& drawing = doc_.Part<Drawing>();
        // True only when the save succeeded, so the matrix is never applied without a matching
        // restore and can't leak into later drawing.
        const bool turned = !shown.identity && drawing.SaveGS();
        if (turned) {
            const auto& m = shown.toPage;
            drawing.ConcatMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
        }
        if (watermark) DrawWatermarkOnCurrent(w, h, bag, i + 1, count);
        // Page numbers count from 1, so a firstPage of 2 leaves the first page bare. On a page 842
        // high, a header of size 10 is placed at 820.
        if (header.set && i + 1 >= header.firstPage)
            DrawHdrFtrLine(w, h - (header.size + 12), header.size, header.color, header.left, header.centre,
                           header.right, i + 1, count);
        if (footer.set && i + 1 >= footer.firstPage)
            DrawHdrFtrLine(w, 14, footer.size, footer.color, footer.left, footer.centre, footer.right, i + 1,
                           count);
        if (turned) drawing.RestoreGS();
    }
}

}  // namespace zorva

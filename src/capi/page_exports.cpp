// Opening, closing, reordering and deleting pages; page size and compression.

#include <mutex>
#include <string_view>

#include "capi/export_frame.h"
#include "document/drawing.h"
#include "document/error_codes.h"
#include "document/orientation.h"
#include "document/page.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Some reorderings are refused while a page is open for drawing.
bool PageOpenRefused(TRuzuvAduDoc& doc, std::string_view op) {
    // True means that the refusal has already been reported, so the caller just returns 0. It
    // takes an open document and a current page for that; otherwise nothing is reported.
    if (!doc.content.open || doc.content.currentPage < 0) return false;
    RefuseOpenPage(doc, op);
    return true;
}


bool ValidPage(const TRuzuvAduDoc& doc, int32_t page) { return doc.GetPagePtr(page) != nullptr; }

// The size of the current page as the host sees it: with an active
// orientation compensation, width and height follow the page's rotation.
double PageSizeReport(const TRuzuvAduDoc& doc, bool wantWidth) {
    const TRuzuvAduPage* page = doc.CurrentPagePtr();
    // With no current page the pending size is reported, so a host can query the size before it
    // has appended a page.
    if (!page) return wantWidth ? doc.output.pendingPageWidth : doc.output.pendingPageHeight;
    const bool compensated = doc.Part<Orientation>().OrientationOpenOn(page);
    // Without compensation the stored sides are reported as they are, even on a rotated page.
    if (!compensated) return wantWidth ? page->width : page->height;
    double w = page->width;
    double h = page->height;
    // The crop box replaces the page size only when visible coordinates are in use, drawing goes
    // to the page and not to a canvas, and the page has such a box.
    if (doc.Part<Drawing>().state.useVisibleCoords && !doc.content.currentCanvas && page->HasBox(kCropBox)) {
        const auto& crop = page->boxes[kCropBox];
        w = crop[2] - crop[0];
        h = crop[3] - crop[1];
    }
    const int r = page->NormalizedRotation();
    const bool turned = r == 90 || r == 270;
    // Swaps the sides for a quarter turn. With 595 by 842 and a rotation of 90, the width asks
    // true != true and gets 842, the height asks false != true and gets 595. At 0 or 180 each side
    // stays itself.
    return (wantWidth != turned) ? w : h;
}

}  // namespace

ZORVA_API int32_t pdfAppend(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        // Held until the lambda returns, so the test for an open page and the appending are one
        // step for other threads that take the same mutex; without it two of them could both find
        // no page and both append.
        std::lock_guard<DocumentLock> lock(doc.documentMutex);
        // A page already open is kept open and is no fault: hosts append
        // to make sure there is a page to draw on.
        if (doc.content.currentPage >= 0) return 0;
        if (!doc.content.open) return ApiBool(RefuseNoDocument(doc, "Append"));
        return ApiBool(doc.AppendPage() != 0);
    });
}

ZORVA_API int32_t pdfEndPage(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        if (!doc.EndPage()) return ApiBool(RefuseNoPage(doc, "EndPage"));
        return -1;
    });
}

ZORVA_API int32_t pdfEditPage(void* pdf, int32_t page) {
    return WithDoc(pdf, 0, [page](TRuzuvAduDoc& doc) {
        if (!doc.content.open) return ApiBool(RefuseNoDocument(doc, "EditPage"));
        if (PageOpenRefused(doc, "EditPage")) return 0;
        // Host page numbers start at 1, so 0 and negative numbers are refused before EditPageH
        // sees them. A failure inside EditPageH is only passed on as the result, with no further
        // report here.
        if (page < 1) return ApiBool(RefusePage(doc, "EditPage"));
        return ApiBool(doc.EditPageH(page));
    });
}

ZORVA_API int32_t pdfDeletePage(void* pdf, int32_t page) {
    return WithDoc(pdf, 0, [page](TRuzuvAduDoc& doc) {
        // The result goes to the host unchanged, a negative one included; only that one counts as
        // a failure.
        const int32_t left = doc.DeletePageH(page);
        if (left < 0) RefusePage(doc, "DeletePage");
        return left;
    });
}

ZORVA_API int32_t pdfExchangePages(void* pdf, int32_t page1, int32_t page2) {
    return WithDoc(pdf, 0, [=](TRuzuvAduDoc& doc) {
        // Tested before the page numbers, so with a page open the host hears about that page even
        // if the numbers are wrong as well.
        if (PageOpenRefused(doc, "ExchangePages")) return 0;
        if (!doc.ExchangePagesH(page1, page2)) return ApiBool(RefusePage(doc, "ExchangePages"));
        return -1;
    });
}

ZORVA_API int32_t pdfMovePage(void* pdf, int32_t source, int32_t target) {
    return WithDoc(pdf, 0, [=](TRuzuvAduDoc& doc) {
        // The move is tried first and the cause of a failure worked out afterwards. If both
        // numbers name existing pages, what remains is a document too short for a move, as when
        // source and target are the one page it has.
        if (doc.MovePageH(source, target)) return -1;
        if (!ValidPage(doc, source) || !ValidPage(doc, target)) return ApiBool(RefusePage(doc, "MovePage"));
        return ApiBool(
            Refuse(doc, kErrGeneral, kErrClassState, "MovePage", "The document has less than two pages!"));
    });
}

ZORVA_API int32_t pdfEncapsulateContentStream(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        // Tried first and explained later, as in pdfMovePage. Success is 1 here and not -1, which
        // is why the refusals go through ApiBool1.
        if (doc.EncapsulateContent()) return 1;
        if (!doc.CurrentPagePtr()) return ApiBool1(RefuseNoPage(doc, "EncapsulateContentStream"));
        return ApiBool1(
            Refuse(doc, kErrGeneral, kErrClassState, "EncapsulateContentStream", "The page has no content!"));
    });
}

ZORVA_API int32_t pdfHidePage(void* pdf, int32_t page) {
    return WithDoc(pdf, 0, [page](TRuzuvAduDoc& doc) {
        return ApiBool1(ValidPage(doc, page) || RefusePage(doc, "HidePage"));
    });
}

ZORVA_API int32_t pdfGetPageCount(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.content.pages.size()); });
}

ZORVA_API int32_t pdfGetPageNum(void* pdf) {
    // Turns the zero-based index into the host's page number: index 0 gives 1, and -1, no open
    // page, gives 0.
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return doc.content.currentPage + 1; });
}

ZORVA_API int32_t pdfHaveOpenPage(void* pdf) {
    return WithDoc(
        pdf, 0, [](TRuzuvAduDoc& doc) { return ApiBool(doc.content.open && doc.content.currentPage >= 0); });
}

ZORVA_API int32_t pdfSetPageWidth(void* pdf, double value) {
    return WithDoc(pdf, 0, [value](TRuzuvAduDoc& doc) {
        // Tested before anything is stored, so a refused value leaves the pending width as it was.
        if (!PageSideValid(value)) return ApiBool(RefuseInvalid(doc, "SetPageWidth"));
        doc.SetPendingWidth(value);
        return -1;
    });
}

ZORVA_API int32_t pdfSetPageHeight(void* pdf, double value) {
    return WithDoc(pdf, 0, [value](TRuzuvAduDoc& doc) {
        if (!PageSideValid(value)) return ApiBool(RefuseInvalid(doc, "SetPageHeight"));
        doc.SetPendingHeight(value);
        return -1;
    });
}

ZORVA_API double pdfGetPageWidth(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& doc) { return PageSizeReport(doc, true); });
}

ZORVA_API double pdfGetPageHeight(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& doc) { return PageSizeReport(doc, false); });
}

// Takes a page handle, such as pdfGetPageObject returns, and not the document's. The angle is
// normalized, so it need not equal the number stored in the page.
ZORVA_API int32_t pdfGetPageOrientation(void* pageHandle) {
    return WithObject<TRuzuvAduPage>(pageHandle, 0,
                                     [](TRuzuvAduPage& page) { return page.NormalizedRotation(); });
}

// Scales in proportion: given one side of the target size and 0 for the other, it returns the
// missing side. It needs no document, and -1.0 marks arguments it cannot use.
ZORVA_API double pdfCalcWidthHeight(double orgWidth, double orgHeight, double scaledWidth,
                                    double scaledHeight) {
    // Written as a negated comparison so that NaN is refused along with zero and negative sides;
    // it also keeps the divisions below from dividing by zero.
    if (!(orgWidth > 0) || !(orgHeight > 0)) return -1.0;
    // Exactly one scaled side must be 0. Both 0 gives nothing to scale by, and two given sides
    // leave nothing to calculate.
    if ((scaledWidth == 0) == (scaledHeight == 0)) return -1.0;
    // An original of 400 by 200 with a scaled width of 100 gives 200 * 100 / 400 = 50; with a
    // scaled height of 100 instead, the next line gives 200.
    if (scaledWidth > 0) return orgHeight * scaledWidth / orgWidth;
    if (scaledHeight > 0) return orgWidth * scaledHeight / orgHeight;
    // Reached when the one given side is negative or NaN, since neither passes a comparison with 0
    // above.
    return -1.0;
}

ZORVA_API int32_t pdfSetCompressionLevel(void* pdf, int32_t level) {
    return WithDoc(pdf, 0, [level](TRuzuvAduDoc& doc) {
        // The || reports the refusal only when the setter has turned the level down.
        return ApiBool(doc.SetCompressionLevel(level) || RefuseInvalid(doc, "SetCompressionLevel"));
    });
}

ZORVA_API int32_t pdfGetCompressionLevel(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return doc.output.compressionLevel; });
}

ZORVA_API int32_t pdfSetCompressionFilter(void* pdf, int32_t filter) {
    // Unlike the level, a filter that is turned down is not reported here; the host just gets the
    // setter's result.
    return WithDoc(pdf, 0, [filter](TRuzuvAduDoc& doc) { return ApiBool(doc.SetCompressionFilter(filter)); });
}

ZORVA_API int32_t pdfGetCompressionFilter(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return doc.settings.compressionFilter; });
}

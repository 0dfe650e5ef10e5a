// Page objects as handles, their boxes and a metrics text.

#include <string_view>

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "document/page.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {
// Host box codes 0..3 name the art, bleed, crop and trim boxes.
constexpr int kBoxOfCode[] = {kArtBox, kBleedBox, kCropBox, kTrimBox};

// A page handle reaches its document's error channel through the page list
// that holds it; a canvas has none to tell.
bool RefusePageValue(TRuzuvAduPage& page, std::string_view op, std::string_view reason) {
    if (page.listedIn) Refuse(*page.listedIn, kErrInvalidValue, kErrClassArgument, op, reason);
    return false;
}
}  // namespace

ZORVA_API void* pdfGetPageObject(void* pdf, int32_t pageNum) {
    // The explicit void* return type matches the null pointer given to WithDoc as the fallback and
    // keeps the lambda's result independent of what Handle returns.
    return WithDoc(pdf, static_cast<void*>(nullptr), [pageNum](TRuzuvAduDoc& doc) -> void* {
        TRuzuvAduPage* page = doc.GetPagePtr(pageNum);
        if (!page) RefusePage(doc, "GetPageObject");
        return page ? page->Handle() : nullptr;
    });
}

ZORVA_API int32_t pdfGetPageBBox(void* pageHandle, int32_t boxType, float* bbox) {
    return WithObject<TRuzuvAduPage>(pageHandle, 0, [&](TRuzuvAduPage& page) {
        if (!bbox) return ApiBool(RefusePageValue(page, "GetPageBBox", "Invalid value!"));
        // The range check also guards the index into kBoxOfCode. Any other code falls through to
        // the page's full area: on a page of 595 by 842, code 4 gives 0, 0, 595, 842, while code 2
        // gives the crop box.
        if (boxType >= 0 && boxType <= 3) {
            const int slot = kBoxOfCode[boxType];
            // A box that is not set is refused instead of being replaced by the page size, and the
            // host's array stays untouched.
            if (!page.boxSet[slot])
                return ApiBool(RefusePageValue(page, "GetPageBBox", "The box is not set!"));
            for (int i = 0; i < 4; ++i) bbox[i] = static_cast<float>(page.boxes[slot][i]);
            return -1;
        }
        bbox[0] = 0;
        bbox[1] = 0;
        bbox[2] = static_cast<float>(page.width);
        bbox[3] = static_cast<float>(page.height);
        return -1;
    });
}

ZORVA_API int32_t pdfSetPageBBox(void* pageHandle, int32_t boxType, const float* bbox) {
    return WithObject<TRuzuvAduPage>(pageHandle, 0, [&](TRuzuvAduPage& page) {
        // Only code 4 with a rectangle changes the page. Other codes and a null rectangle leave it
        // as it is and still return -1.
        if (boxType != 4 || !bbox) return -1;
        // Only the extent counts, the origin is dropped: 10, 20, 605, 862 makes a page of 595 by
        // 842, which pdfGetPageBBox then reports from 0, 0.
        const float w = bbox[2] - bbox[0];
        const float h = bbox[3] - bbox[1];
        // Both sides are tested before either is stored, so a refused rectangle cannot leave the
        // page with one new side and one old.
        if (!PageSideValid(w) || !PageSideValid(h))
            return ApiBool(RefusePageValue(page, "SetPageBBox", "Invalid value!"));
        page.width = w;
        page.height = h;
        return -1;
    });
}

ZORVA_API const char* pdfGetPageMetricsToStringA(void* pdf, int32_t pageNum) {
    return WithDoc(pdf, static_cast<const char*>(nullptr),
                   [pageNum](TRuzuvAduDoc& doc) { return doc.GetPageMetricsToStringA(pageNum); });
}

ZORVA_API const char* pdfGetPageMetricsToString(void* pdf, int32_t pageNum) {
    return pdfGetPageMetricsToStringA(pdf, pageNum);
}

ZORVA_API const uint16_t* pdfGetPageMetricsToStringW(void* pdf, int32_t pageNum) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr),
                   [pageNum](TRuzuvAduDoc& doc) { return doc.GetPageMetricsToStringW(pageNum); });
}

#include "document/orientation.h"

#include "document/doc.h"
#include "document/drawing.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

bool IsRightAngle(int32_t angle) { return angle == 0 || angle == 90 || angle == 180 || angle == 270; }

// The counter-transformation that keeps drawing upright on a page turned by
// angle, for a visible area of w x h whose lower-left corner is (x0, y0).
Matrix6 UprightMatrix(int32_t angle, double x0, double y0, double w, double h) {
    switch (angle) {
        case 90:
            return {0, 1, -1, 0, x0 + w, y0};
        case 180:
            return {-1, 0, 0, -1, x0 + w, y0 + h};
        default:
            return {0, -1, 1, 0, x0, y0 + h};
    }
}

}  // namespace

Orientation::Orientation(TRuzuvAduDoc& doc) : doc_(doc) {}

void Orientation::OnReset() {
    openPage = nullptr;
    activeAngle = 0;
}

bool Orientation::OrientationOpenOn(const TRuzuvAduPage* page) const {
    return page && activeAngle != 0 && openPage == page;
}

// The "q" and "Q" go into the page's own stream even while a template or
// pattern canvas is open: the compensation belongs to the page it turned.
void Orientation::CloseOrientationCompensation(int32_t pageIndex) {
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= doc_.content.pages.size()) return;
    TRuzuvAduPage* page = doc_.content.pages[pageIndex].get();
    if (!OrientationOpenOn(page)) return;
    page->EnsureContent()->WriteRaw("Q");
    openPage = nullptr;
    activeAngle = 0;
}

void Orientation::ForgetPage(const TRuzuvAduPage* page) {
    if (openPage != page) return;
    openPage = nullptr;
    activeAngle = 0;
}

bool Orientation::SetOrientationCompensation(int32_t angle) {
    if (!IsRightAngle(angle)) return false;
    TRuzuvAduPage* page = doc_.CurrentPagePtr();
    if (!page) {
        doc_.settings.defaultOrientation = angle;
        return true;
    }
    const DocContent& content = doc_.content;
    if (OrientationOpenOn(page)) {
        if (activeAngle == angle) return true;
        CloseOrientationCompensation(content.currentPage);
    } else if (openPage) {
        // Still open on a page the host left without ending it: close it
        // there, so neither page is left unbalanced.
        for (size_t i = 0; i < content.pages.size(); ++i)
            if (content.pages[i].get() == openPage) CloseOrientationCompensation(static_cast<int32_t>(i));
    }
    doc_.settings.defaultOrientation = angle;
    page->rotation = angle;
    if (angle == 0) return true;

    double x0 = 0, y0 = 0, w = page->width, h = page->height;
    if (doc_.Part<Drawing>().state.useVisibleCoords && !content.currentCanvas && page->HasBox(kCropBox)) {
        const auto& crop = page->boxes[kCropBox];
        x0 = crop[0];
        y0 = crop[1];
        w = crop[2] - crop[0];
        h = crop[3] - crop[1];
    }
    std::string text = "q";
    for (double v : UprightMatrix(angle, x0, y0, w, h)) text += ' ' + FormatFloatMask("0.######", v);
    text += " cm";
    page->EnsureContent()->WriteRaw(text);
    openPage = page;
    activeAngle = angle;
    return true;
}

bool SetPageOrientationH(TRuzuvAduPage& page, int32_t angle) {
    if (!IsRightAngle(angle)) return false;
    page.rotation = angle;
    return true;
}

}  // namespace zorva

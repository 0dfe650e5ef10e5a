/*
 * Forwards each viewer call to the hook of the same name in one process-wide table. The table
 * pointer starts at the inert table and is swapped atomically, so drawing code needs no lock and
 * no null check on the table. Each forwarder loads the pointer anew, so two calls in a row may
 * reach different tables if a swap falls between them.
 */
#include "content/viewer_canvas.h"

#include <atomic>

namespace zorva {

namespace {

// The entries are matched to ViewerHooks by position alone. Several neighbours share a signature,
// so a swapped pair would still compile and only the order here keeps them right.
const ViewerHooks kInert{
    [](int64_t, int32_t, int32_t, uint32_t) {},
    [](int64_t) {},
    [](int64_t, int32_t, int32_t, int32_t, int32_t) {},
    [](int64_t, int32_t, int32_t, int32_t, int32_t) {},
    [](int64_t, int32_t, int32_t, int32_t, int32_t, const uint8_t*) {},
    [](int64_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const uint8_t*) {},
    [](int64_t, int32_t, int32_t, int32_t, int32_t, uint32_t) {},
    [](int64_t, std::vector<uint8_t>& out) {
        // Emptying the buffer keeps bytes of an earlier conversion from passing for a result.
        out.clear();
        return false;
    },
    [](int64_t, std::vector<uint8_t>& out) {
        out.clear();
        return false;
    },
    [](int64_t, const std::u16string&) { return false; },
    [](int64_t, int32_t& width, int32_t& height) {
        width = 0;
        height = 0;
        return false;
    },
    [](int64_t, int32_t, int32_t, const uint8_t*) { return false; },
    [](int64_t) -> int64_t { return 0; },
    [](int64_t, int64_t) {},
    [](int32_t) { return false; },
    [](int32_t) { return false; },
    [](int, int, int64_t& device, int64_t& bitmap) {
        device = 0;
        bitmap = 0;
        return false;
    },
    [](int64_t, int64_t) {},
};

std::atomic<const ViewerHooks*> g_viewer{&kInert};

// The acquire load pairs with the exchange in SetViewerHooks, so a table filled before it was
// installed is seen complete. Entries are called unchecked, so an installed table must set every
// hook.
const ViewerHooks& Hooks() { return *g_viewer.load(std::memory_order_acquire); }

}  // namespace

const ViewerHooks& InertViewerHooks() { return kInert; }

const ViewerHooks* SetViewerHooks(const ViewerHooks* hooks) {
    // Null becomes the inert table here, which is why Hooks can dereference without a test. The
    // returned pointer can be passed back to restore the earlier table. A replaced table must stay
    // alive until calls that already loaded it have returned.
    return g_viewer.exchange(hooks ? hooks : &kInert, std::memory_order_acq_rel);
}

void ViewerFillBG(int64_t dc, int32_t width, int32_t height, uint32_t colour) {
    Hooks().FillBG(dc, width, height, colour);
}
void ViewerEraseDCWhite(int64_t dc) { Hooks().EraseDCWhite(dc); }
void ViewerPageShadow(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    Hooks().PageShadow(dc, x, y, w, h);
}
void ViewerPageBorder(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    Hooks().PageBorder(dc, x, y, w, h);
}
void ViewerBlitRGB(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb) {
    Hooks().BlitRGB(dc, x, y, w, h, rgb);
}
// The target size comes before the source size; all four are plain integers, so a mix-up would
// compile.
void ViewerStretchRGB(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcW, int32_t srcH,
                      const uint8_t* rgb) {
    Hooks().StretchRGB(dc, x, y, w, h, srcW, srcH, rgb);
}
void ViewerFillRectC(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    Hooks().FillRectC(dc, x, y, w, h, colour);
}
bool ViewerHBitmapToBMP(int64_t bitmap, std::vector<uint8_t>& out) {
    return Hooks().HBitmapToBMP(bitmap, out);
}
bool ViewerHEnhMetafileToBytes(int64_t metafile, std::vector<uint8_t>& out) {
    return Hooks().HEnhMetafileToBytes(metafile, out);
}
bool ViewerSetClipboardText(int64_t window, const std::u16string& text) {
    return Hooks().SetClipboardText(window, text);
}
bool ViewerWindowClientSize(int64_t window, int32_t& width, int32_t& height) {
    return Hooks().WindowClientSize(window, width, height);
}
bool ViewerPaintToWindow(int64_t window, int32_t w, int32_t h, const uint8_t* rgb) {
    return Hooks().PaintToWindow(window, w, h, rgb);
}
int64_t ViewerGetWindowDC(int64_t window) { return Hooks().GetWindowDC(window); }
void ViewerReleaseWindowDC(int64_t window, int64_t dc) { Hooks().ReleaseWindowDC(window, dc); }
bool ViewerSetStdCursor(int32_t code) { return Hooks().SetStdCursor(code); }
bool ViewerSetCurrentThreadPriority(int32_t priority) { return Hooks().SetCurrentThreadPriority(priority); }
bool ViewerCreateCanvas(int width, int height, int64_t& device, int64_t& bitmap) {
    return Hooks().CreateCanvas(width, height, device, bitmap);
}
void ViewerDestroyCanvas(int64_t device, int64_t bitmap) { Hooks().DestroyCanvas(device, bitmap); }

}  // namespace zorva

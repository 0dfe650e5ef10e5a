#pragma once

// The platform's window drawing, clipboard, cursors, thread priority and
// native bitmap and metafile handles, reached through one table of hooks.
// This platform has none: every hook is inert, draws, copies, creates and
// converts nothing, returns 0 or false and zeroes its outputs. A host port
// or a test puts its own table in place.

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

struct ViewerHooks {
    void (*FillBG)(int64_t dc, int32_t width, int32_t height, uint32_t colour);
    void (*EraseDCWhite)(int64_t dc);
    void (*PageShadow)(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void (*PageBorder)(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h);
    void (*BlitRGB)(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb);
    void (*StretchRGB)(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcW, int32_t srcH,
                       const uint8_t* rgb);
    void (*FillRectC)(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    bool (*HBitmapToBMP)(int64_t bitmap, std::vector<uint8_t>& out);
    bool (*HEnhMetafileToBytes)(int64_t metafile, std::vector<uint8_t>& out);
    bool (*SetClipboardText)(int64_t window, const std::u16string& text);
    bool (*WindowClientSize)(int64_t window, int32_t& width, int32_t& height);
    bool (*PaintToWindow)(int64_t window, int32_t w, int32_t h, const uint8_t* rgb);
    int64_t (*GetWindowDC)(int64_t window);
    void (*ReleaseWindowDC)(int64_t window, int64_t dc);
    bool (*SetStdCursor)(int32_t code);
    bool (*SetCurrentThreadPriority)(int32_t priority);
    bool (*CreateCanvas)(int width, int height, int64_t& device, int64_t& bitmap);
    void (*DestroyCanvas)(int64_t device, int64_t bitmap);
};

// The inert table this platform has.
const ViewerHooks& InertViewerHooks();
// Puts a table in place for the whole process (not owned; null restores the
// inert one) and returns the one it replaced.
const ViewerHooks* SetViewerHooks(const ViewerHooks* hooks);

void ViewerFillBG(int64_t dc, int32_t width, int32_t height, uint32_t colour);
void ViewerEraseDCWhite(int64_t dc);
void ViewerPageShadow(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h);
void ViewerPageBorder(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h);
void ViewerBlitRGB(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb);
void ViewerStretchRGB(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcW, int32_t srcH,
                      const uint8_t* rgb);
void ViewerFillRectC(int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
bool ViewerHBitmapToBMP(int64_t bitmap, std::vector<uint8_t>& out);
bool ViewerHEnhMetafileToBytes(int64_t metafile, std::vector<uint8_t>& out);
bool ViewerSetClipboardText(int64_t window, const std::u16string& text);
bool ViewerWindowClientSize(int64_t window, int32_t& width, int32_t& height);
bool ViewerPaintToWindow(int64_t window, int32_t w, int32_t h, const uint8_t* rgb);
int64_t ViewerGetWindowDC(int64_t window);
void ViewerReleaseWindowDC(int64_t window, int64_t dc);
bool ViewerSetStdCursor(int32_t code);
bool ViewerSetCurrentThreadPriority(int32_t priority);
// An off-screen canvas, standing in for the viewer service beside the
// content component that captures from it.
bool ViewerCreateCanvas(int width, int height, int64_t& device, int64_t& bitmap);
void ViewerDestroyCanvas(int64_t device, int64_t bitmap);

}  // namespace zorva

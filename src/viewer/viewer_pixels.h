#pragma once

// The pixel source: turns the main page cache of an open document into one
// frame the size of the page area. Each page is rendered once per zoom and
// rotation into a bitmap of its own; the bitmaps are kept under a byte
// budget (least recently used go first) and copied into every frame.

#include <cstdint>
#include <vector>

namespace zorva::viewercore {

// Byte layout of frame pixels.
enum class PixelOrder : int {
    RGB = 0,   // red, green, blue
    BGR = 1,   // blue, green, red
    RGBA = 2,  // red, green, blue, 255
    BGRA = 3,  // blue, green, red, 255
};

// 4 for the orders with alpha, 3 for any other value.
int BytesPerPixel(PixelOrder order);

// A finished frame; the pixels stay the source's until its next resize,
// render or destruction. Rows top-down, stride = width x bytes per pixel.
struct Frame {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    PixelOrder order = PixelOrder::RGB;
};

// One rendered page: displayed (rotated) size, red-green-blue rows top-down.
struct CachedPage {
    int page = 0;
    int width = 0;
    int height = 0;
    uint64_t stamp = 0;
    std::vector<uint8_t> pixels;
};

// The byte limit of the cached page pixels.
inline constexpr uint64_t kPixelBudget = 0x4000000;  // 64 MiB

struct PixelSource {
    void* cache = nullptr;
    PixelOrder order = PixelOrder::RGB;
    uint32_t background = 0;  // 0x00BBGGRR
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> pixels;
    std::vector<CachedPage> pages;
    uint64_t stamp = 0;
    uint64_t budget = kPixelBudget;
    bool valid = false;
    float zoom = 0;
    int rotation = 0;
};

// A source over the page cache; null for a null cache.
PixelSource* PixelSourceCreate(void* cache, PixelOrder order, uint32_t background);
// Frees the source and nulls *source; null pointers are ignored.
void PixelSourceDestroy(PixelSource** source);
// New frame size (both positive), filled with the background; cached pages
// are kept.
bool PixelSourceResize(PixelSource* source, int width, int height);
// Composes the frame for the scroll position *x, *y (clamped by the page
// cache and written back) and hands it out in frame.
bool PixelSourceRender(PixelSource* source, int* x, int* y, Frame* frame);
// Inverts the page cache's selection rectangle in the frame; false (nothing
// changed) when there is no selection.
bool PixelSourceInvertSelection(PixelSource* source, void* cache);
// Inverts the colour bytes inside (left, top, right, bottom), right and
// bottom exclusive, clipped to the frame.
void PixelSourceInvertRect(PixelSource* source, int left, int top, int right, int bottom);

// Drops every cached page, so that the next render draws the pages anew:
// after a change that keeps zoom and rotation but not the pixels (a layer
// shown or hidden).
void PixelSourceInvalidate(PixelSource* source);

// Bytes held by the cached page bitmaps.
uint64_t PixelSourceCachedBytes(const PixelSource* source);

}  // namespace zorva::viewercore

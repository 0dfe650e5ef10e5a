#pragma once

// What the page cache does for the host's window: painting through the
// platform's viewer hooks, the paint callback, clipboard, cursor and thread
// priority, and the mouse, keyboard and selection work on the view.

#include <cstdint>
#include <string>

#include "render/cache/page_cache.h"

namespace zorva {

// Painting.

// Draws the visible pages on dc (0: the attached window's, when there is
// one) and writes the clamped scroll position to the outputs given. 3 when
// painted, 0 without a document or a device context.
int32_t PaintView(ZorvaPageCache& cache, int64_t dc, int32_t* scrollX, int32_t* scrollY);
// Makes page current (when above 0), calls the paint callback and shows the
// current page in the attached window.
void UpdateView(ZorvaPageCache& cache, int32_t page);
// Asks for the platform priority of table index (0..6) for the calling
// thread; other indexes do nothing.
void SetPainterThreadPriority(uint32_t index);
// Hands the last selected text to the clipboard of window (0: the attached
// one); false when there is no text or the platform refused it.
bool CopySelectedText(ZorvaPageCache& cache, int64_t window);

// Mouse and keyboard.

// The annotation a hit test found, in control pixels.
struct ViewObjectHit {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t page = 0;
    uint32_t handle = 0;
};

// Hit test on page p; false when no annotation lies under (x, y).
bool HitTest(ZorvaPageCache& cache, int32_t p, int32_t x, int32_t y, ViewObjectHit& hit);

void MouseDown(ZorvaPageCache& cache, int32_t x, int32_t y);
// The drag follows the pointer only while the button is down and held.
void MouseMove(ZorvaPageCache& cache, bool buttonHeld, int32_t x, int32_t y);
void MouseUp(ZorvaPageCache& cache, int32_t x, int32_t y);
void KeyStroke(ZorvaPageCache& cache, bool down, int32_t key, int32_t shiftState);
void ClearSelection(ZorvaPageCache& cache);

// Selection.

// Selects an annotation's rectangle on the current page; false when the
// handle names no annotation or the current page is no page.
bool SelectAnnotation(ZorvaPageCache& cache, uint32_t handle, bool isField);
// The text of the runs whose origins lie in the selection (one point of
// slack on every side); it becomes the cache's selected text. False when
// there is no selection or no current page.
bool ExtractSelectedText(ZorvaPageCache& cache);
// A text-markup annotation over the selection: kind 12 squiggly, 14
// strike-out, 16 underline, else highlight. False when none was made.
bool HighlightSelection(ZorvaPageCache& cache, int32_t kind, uint32_t colour, const std::string& author);

}  // namespace zorva

#pragma once

// The views of the preview window that draw and take input: the page view
// (the pixel source's frame, text selection, links, panning, wheel and
// keys), the toolbar view (buttons, hot and pressed slots, tool tips) and
// the root view's keyboard shortcuts.

#include <cstdint>

#include "viewer/viewer_window.h"

namespace zorva::viewerwin::cocoa {

// Modifier test of keys and wheel: Command or Control held.
inline constexpr uint32_t kCommandOrControl = ZVT_MOD_COMMAND | ZVT_MOD_CONTROL;
// Pause of drawing after which the neighbours of the current page are prepared.
inline constexpr double kPrefetchDelay = 0.16;

// Button colours of the toolbar.
inline constexpr uint32_t kPressedFill = 0xBFDBF0;
inline constexpr uint32_t kHotFill = 0xE4F1FB;
inline constexpr uint32_t kButtonFrame = 0x6AA9D9;

void DrawPageView(ViewerState& st, ZvtCanvas* canvas);
void PrefetchFired(ViewerState& st);

void PageMouseDown(ViewerState& st, int x, int y);
void PageMouseDragged(ViewerState& st, int x, int y);
void PageMouseUp(ViewerState& st, int x, int y);
void PageMouseMoved(ViewerState& st, int x, int y);
// dy > 0 is a wheel step up; precise marks pixel deltas.
void PageWheel(ViewerState& st, double dy, bool precise, uint32_t modifiers);
// true when the page view handled the key.
bool PageKeyDown(ViewerState& st, uint32_t key, uint32_t modifiers);
// The root view's keys: the shortcuts, Escape, then the page view's keys.
bool RootKeyDown(ViewerState& st, uint32_t key, uint32_t modifiers);

void DrawToolbar(ViewerState& st, ZvtCanvas* canvas);
void ToolbarMouse(ViewerState& st, int kind, int x);
void UpdateToolbarTooltips(ViewerState& st);

// The page view's cursor for the state.
int PageCursor(const ViewerState& st);

}  // namespace zorva::viewerwin::cocoa

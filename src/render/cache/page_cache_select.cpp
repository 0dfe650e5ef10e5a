// Mouse drags become selections of the page cache's view; the annotation
// under a point is found; a selection yields its text or a markup
// annotation. Every conversion between control pixels and page points goes
// through the view as painted, so a selection covers what the host sees.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "annotations/annot_creators.h"
#include "annotations/annot_queries.h"
#include "annotations/annotations.h"
#include "content/annot_appearances.h"
#include "content/shown_text_decode.h"
#include "content/text_runs.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page_content_bytes.h"
#include "reader/psr_content.h"
#include "render/cache/page_cache.h"
#include "render/cache/page_cache_view_ops.h"

namespace zorva {

namespace {


// The control rectangle of the page rectangle (x1, y1)-(x2, y2) of page p,
// normalised: a turned view swaps which corner is which.
bool PageRectToClient(ZorvaPageCache& c, int32_t p, double x1, double y1, double x2, double y2,
                      std::array<int32_t, 4>& out) {
    double ax, ay, bx, by;
    // Page y grows upwards and control y downwards, so the upper left corner pairs x1 with y2.
    // When either corner cannot be converted, out is left untouched.
    if (!c.PagePointToClient(p, x1, y2, ax, ay) || !c.PagePointToClient(p, x2, y1, bx, by)) return false;
    const int32_t l = PixelRound(ax), t = PixelRound(ay), r = PixelRound(bx), b = PixelRound(by);
    out = {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    return true;
}

// Tells a drag from a click: pressed at 100, a pointer at 102 is still a click and at 103 a drag.
// The 64-bit difference cannot overflow for far-apart coordinates.
bool Moved(const ZorvaPageCache& c, int32_t x, int32_t y) {
    return std::llabs(static_cast<int64_t>(x) - c.downX) > 2 ||
           std::llabs(static_cast<int64_t>(y) - c.downY) > 2;
}

bool CurrentPageValid(const ZorvaPageCache& c) {
    return c.currentPage >= 1 && c.currentPage <= c.PageCount();
}

}  // namespace

// Returns 1 with the annotation's control rectangle and handle, or 0 with all outputs zero. As a
// side effect the document's current page is switched to p.
int32_t ZorvaPageCache::ObjTypeAt(int32_t p, int32_t x, int32_t y, int32_t& left, int32_t& top,
                                  int32_t& right, int32_t& bottom, uint32_t& handle) {
    left = top = right = bottom = 0;
    handle = 0;
    TRuzuvAduDoc* doc = Doc();
    if (!doc || p < 1 || p > PageCount()) return 0;
    if (!doc->EditPageH(p)) return 0;
    // Annotations the page import still holds back belong to the page too.
    if (AnnotDrainDue(*doc)) ImportPendingAnnotations(*doc, 0);
    // Both are read only now: EditPageH settles which page index is current, and the import may
    // add to the table.
    const int32_t index = doc->content.currentPage;
    const std::vector<Annot>& table = doc->Part<Annotations>().table;
    double px, py;
    if (!ClientToPagePoint(p, static_cast<float>(x), static_cast<float>(y), px, py)) return 0;
    // The last one drawn lies on top.
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        if (it->page != index) continue;
        const std::array<double, 4> r = EffectiveAnnotRect(*it);
        // The stored corners may come in either order, so they are sorted before the test; points
        // on the edge count as inside.
        const double x1 = std::min(r[0], r[2]), x2 = std::max(r[0], r[2]);
        const double y1 = std::min(r[1], r[3]), y2 = std::max(r[1], r[3]);
        if (!(x1 <= px && px <= x2 && y1 <= py && py <= y2)) continue;
        std::array<int32_t, 4> rc;
        if (!PageRectToClient(*this, p, x1, y1, x2, y2, rc)) return 0;
        left = rc[0];
        top = rc[1];
        right = rc[2];
        bottom = rc[3];
        handle = it->handle;
        return 1;
    }
    return 0;
}

bool ZorvaPageCache::SelectWholePage() {
    double W, H;
    if (currentPage < 1 || !PageSizePt(currentPage, W, H)) return false;
    std::array<int32_t, 4> rc;
    // Goes through control pixels like a mouse drag, so the selection follows the zoom, scroll and
    // rotation of the moment.
    if (!PageRectToClient(*this, currentPage, 0, 0, W, H, rc)) return false;
    SelectRect(rc[0], rc[1], rc[2], rc[3]);
    return true;
}

bool HitTest(ZorvaPageCache& c, int32_t p, int32_t x, int32_t y, ViewObjectHit& hit) {
    hit = ViewObjectHit{};
    if (c.ObjTypeAt(p, x, y, hit.left, hit.top, hit.right, hit.bottom, hit.handle) != 1) return false;
    hit.page = p;
    return true;
}

// Starts a possible drag with all three points equal. The old selection and its text go at once,
// so a plain click deselects.
void MouseDown(ZorvaPageCache& c, int32_t x, int32_t y) {
    c.downX = c.dragX = c.mouseX = x;
    c.downY = c.dragY = c.mouseY = y;
    c.hasSelection = false;
    c.buttonDown = true;
    c.selectedText.clear();
}

void MouseMove(ZorvaPageCache& c, bool buttonHeld, int32_t x, int32_t y) {
    c.mouseX = x;
    c.mouseY = y;
    // The host must report the button as held and the press must have begun here; a drag entering
    // from outside moves only the mouse position.
    if (!buttonHeld || !c.buttonDown) return;
    c.dragX = x;
    c.dragY = y;
    // Judged afresh on each move, so returning to within two pixels of the press drops the
    // selection again.
    c.hasSelection = Moved(c, x, y);
}

void MouseUp(ZorvaPageCache& c, int32_t x, int32_t y) {
    // A release without a press is ignored, which leaves a selection made by other means, such as
    // SelectWholePage, in place.
    if (!c.buttonDown) return;
    c.dragX = c.mouseX = x;
    c.dragY = c.mouseY = y;
    c.buttonDown = false;
    c.hasSelection = Moved(c, x, y);
}

void ClearSelection(ZorvaPageCache& c) {
    c.hasSelection = false;
    c.selectedText.clear();
}

void KeyStroke(ZorvaPageCache& c, bool down, int32_t key, int32_t shiftState) {
    if (!down) return;
    // Key 65 counts only with bit 4 of the shift state set, whatever the other bits are: 5 selects
    // the page, 1 does not.
    if (key == 65 && (shiftState & 4) != 0) {
        c.SelectWholePage();
    } else if (key == 27) {
        c.hasSelection = false;
        // Ends a drag in progress too; otherwise the next move would bring the selection back.
        c.buttonDown = false;
        c.selectedText.clear();
    }
}

bool SelectAnnotation(ZorvaPageCache& c, uint32_t handle, bool isField) {
    TRuzuvAduDoc* doc = c.Doc();
    if (!doc) return false;
    std::array<double, 4> r;
    if (!GetAnnotBBoxH(*doc, handle, r) || !CurrentPageValid(c)) return false;
    std::array<int32_t, 4> rc;
    if (!PageRectToClient(c, c.currentPage, std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]),
                          std::max(r[1], r[3]), rc))
        return false;
    c.SelectRect(rc[0], rc[1], rc[2], rc[3]);
    // Set after SelectRect so that this mode is the one that remains.
    c.selMode = isField ? 2 : 1;
    return true;
}

bool ExtractSelectedText(ZorvaPageCache& c) {
    TRuzuvAduDoc* doc = c.Doc();
    if (!doc || !c.hasSelection || !CurrentPageValid(c)) return false;
    double x1, y1, x2, y2;
    if (!c.SelectionInPoints(x1, y1, x2, y2)) return false;
    // A run starts at its baseline, which lies below the glyphs the host
    // dragged over: one point of slack on every side takes it in.
    x1 -= 1;
    y1 -= 1;
    x2 += 1;
    y2 += 1;
    std::string content;
    if (!GetPageContentBytes(*doc, c.currentPage - 1, content)) return false;
    TextProviders providers;
    providers.decodeInFont = [doc](const std::string& font, const std::string& bytes) {
        return DecodeGIDString(*doc, font, bytes);
    };
    std::u16string text;
    // A run is judged by its starting point alone: one that starts inside is taken whole even if
    // it runs past the selection, one that starts to the left is left out. Runs are joined in the
    // order they are extracted, with nothing between them.
    for (const PsrTextRun& run : ExtractRuns(PsrContentParser(content).Parse(), providers))
        if (x1 <= run.x && run.x <= x2 && y1 <= run.y && run.y <= y2) text += run.text;
    // Replaced only on success, so the failures above keep the earlier text. A selection that
    // covers no run still returns true, with empty text.
    c.selectedText = std::move(text);
    return true;
}

bool HighlightSelection(ZorvaPageCache& c, int32_t kind, uint32_t colour, const std::string& author) {
    TRuzuvAduDoc* doc = c.Doc();
    if (!doc || !c.hasSelection || !CurrentPageValid(c)) return false;
    // Any kind other than 12, 14 and 16 becomes a highlight.
    const char* subtype = kind == 12   ? "Squiggly"
                          : kind == 14 ? "StrikeOut"
                          : kind == 16 ? "Underline"
                                       : "Highlight";
    double x1, y1, x2, y2;
    if (!c.SelectionInPoints(x1, y1, x2, y2)) return false;
    if (!doc->EditPageH(c.currentPage)) return false;
    // The creator wants an origin and a size, so the far corner is turned into width and height.
    const uint32_t handle = AddMarkupAnnotH(*doc, subtype, x1, y1, x2 - x1, y2 - y1, colour, author,
                                            std::string(), std::string());
    if (handle == 0) return false;
    // Queued only once a handle exists, since the appearance belongs to that annotation.
    QueueDefaultAnnotAP(*doc, handle);
    return true;
}

}  // namespace zorva

/*
 * Runs the side panels of the viewer window: the bookmark outline, the thumbnail strip and the
 * find field. The toggles change three flags, UpdateNavPanels or Relayout carries them over to the
 * native views, and clicks, outline rows and search hits all leave through GoTo, which calls the
 * owner's callback with a clamped page. Thumbnails are rendered while the strip is painted and
 * kept in a small cache tied to the current layout width. Teardown ends the object's use of the
 * toolkit and may be called before the destructor.
 */
#include "viewer/viewer_panels.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/temp_dir.h"
#include "viewer/viewer_document.h"
#include "viewer/viewer_rules.h"
#include "zorva.h"

namespace zorva::viewerwin::cocoa {

namespace {

constexpr uint32_t kStripGrey = 0x808080;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr double kLabelPoints = 11.0;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string Trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Asks for the length with a null buffer first, then fetches the text. The buffer has one extra
// byte for the terminating NUL, which the final resize drops again.
std::string TextOf(const ZorvaViewerToolkit* tk, ZvtView* view) {
    if (!view) return {};
    const size_t length = tk->text_get(view, nullptr, 0);
    std::string text(length + 1, '\0');
    tk->text_get(view, text.data(), text.size());
    text.resize(length);
    return text;
}

}  // namespace

Panels::Panels(const ZorvaViewerToolkit* tk, ZvtWindow* window, const PanelDoc& doc, ZvtView* content,
               double toolbarH, std::function<void(int)> goToPage)
    : tk_(tk), window_(window), doc_(doc), content_(content), toolbarH_(toolbarH), goToPage_(std::move(goToPage)) {
    BuildViews();
}

Panels::~Panels() { Teardown(); }

// Views start hidden and any of them may be null if its creation failed, hence the null tests
// throughout the class. The bookmarks must be loaded before showBook_ is set, because the panel
// opens by itself only when there is a top-level entry.
void Panels::BuildViews() {
    if (!content_) return;
    bookTree_ = tk_->view_create(content_, ZVT_VIEW_OUTLINE, 0, 0, kBookmarksWidth, 100, ZVT_FLAG_HIDDEN);
    if (bookTree_) tk_->outline_set_header(bookTree_, "Bookmarks");
    thumbScroll_ = tk_->view_create(content_, ZVT_VIEW_SCROLL_AREA, 0, 0, kThumbsWidth, 100,
                                    ZVT_FLAG_HIDDEN | ZVT_FLAG_ALWAYS_SCROLLBAR);
    if (thumbScroll_) strip_ = tk_->view_create(thumbScroll_, ZVT_VIEW_CUSTOM, 0, 0, kThumbsWidth, 100, 0);
    findField_ = tk_->view_create(content_, ZVT_VIEW_TEXT_FIELD, 0, 0, kFindWidth, kFindHeight, ZVT_FLAG_HIDDEN);
    if (findField_) tk_->text_set_placeholder(findField_, "Find");
    ReloadBookmarks();
    showBook_ = !bookRoots_.empty();
    UpdateNavPanels();
}

// Rebuilds items_ and the native outline together. A row's identifier is its position in items_
// plus one, which leaves 0 free to mean the top level: the first entry becomes row 1 under 0, and
// a child of it that follows becomes row 2 under 1. OutlineRowChosen relies on this numbering.
void Panels::ReloadBookmarks() {
    items_.clear();
    bookRoots_.clear();
    if (bookTree_) tk_->outline_clear(bookTree_);
    if (!doc_.pdf) return;
    // Bookmark index -> item, for the parents already seen.
    std::map<int, int> byIndex;
    for (const viewercore::BookmarkNode& node : viewercore::LoadBookmarks(doc_.pdf)) {
        BookmarkItem item;
        item.title = node.title.empty() ? "(untitled)" : node.title;
        item.page = node.page;
        const int at = static_cast<int>(items_.size());
        items_.push_back(std::move(item));
        byIndex[node.index] = at;
        // Only entries already passed are in the map, so a parent that comes later is not found
        // and the node goes to the top level.
        auto parent = node.parent > 0 ? byIndex.find(node.parent) : byIndex.end();
        // The node was entered in the map just before the lookup, so an entry naming itself as
        // parent does find itself; the second test sends it to the top level instead of making a
        // loop.
        if (parent != byIndex.end() && parent->second != at) {
            // Children are stored as positions, not pointers, because items_ may move its elements
            // as it grows.
            items_[static_cast<size_t>(parent->second)].kids.push_back(at);
            if (bookTree_)
                tk_->outline_add_row(bookTree_, parent->second + 1, at + 1, items_.back().title.c_str());
        } else {
            bookRoots_.push_back(at);
            if (bookTree_) tk_->outline_add_row(bookTree_, 0, at + 1, items_.back().title.c_str());
        }
    }
}

const panels::ThumbLayout* Panels::ThumbLayoutIfValid() const {
    return thumbLayoutValid_ ? &thumbLayout_ : nullptr;
}

// Rebuilds the layout when it is marked stale or the strip width has changed; a change of height
// alone keeps it. It measures the scroll area, so that view must have its frame before the call.
void Panels::EnsureThumbLayout() {
    if (!thumbScroll_) return;
    double vx = 0, vy = 0, vw = 0, vh = 0;
    tk_->scroll_area_visible(thumbScroll_, &vx, &vy, &vw, &vh);
    const int width = viewerwin::ThumbStripWidth(static_cast<int>(vw));
    if (thumbLayoutValid_ && thumbLayoutWidth_ == width) return;
    if (doc_.thumbCache) viewercore::ThumbSize(doc_.thumbCache, width, static_cast<int>(vh));
    thumbLayout_ = viewercore::BuildThumbLayout(doc_.pdf, doc_.pageCount, width);
    thumbLayoutValid_ = true;
    thumbLayoutWidth_ = width;
    // The cached images were rendered for the old page width, so they go with the old layout.
    DropImages();
    if (strip_) {
        tk_->view_set_frame(strip_, 0, 0, width, thumbLayout_.contentH);
        tk_->view_redraw(strip_);
    }
}

// The page cache answers first if there is one, then the computed layout; with neither, the click
// counts as page 1.
int Panels::ThumbPageForContentY(int y) const {
    if (doc_.thumbCache) return viewercore::ThumbHitPage(doc_.thumbCache, doc_.pageCount, y);
    if (thumbLayoutValid_) return viewerwin::ThumbHitPage(y, thumbLayout_.tops);
    return 1;
}

void Panels::ThumbClickedPage(int page) { GoTo(page); }

// Returns the cached image of page n or renders it now, null on failure. The cache keeps
// ownership, so callers must not free the result or hold it past an eviction or DropImages.
// Failures are not remembered, so the next paint tries again.
ZvtImage* Panels::ThumbImageForPage(int n) {
    if (n < 1 || n > doc_.pageCount || !doc_.pdf || !thumbLayoutValid_) return nullptr;
    if (static_cast<size_t>(n) > thumbLayout_.heights.size()) return nullptr;
    auto cached = thumbImages_.find(n);
    if (cached != thumbImages_.end()) return cached->second;
    // One scratch file is created at first need and overwritten for each later page; Teardown
    // deletes it.
    if (tmpThumbPath_.empty()) {
        const std::string dir = PlatformTempDirU8();
        if (dir.empty()) return nullptr;
        std::string name = dir + "ruzuvadu_thumb_XXXXXX.bmp";
        const int fd = mkstemps(name.data(), 4);
        if (fd < 0) return nullptr;
        close(fd);
        tmpThumbPath_ = name;
    }
    const int height = thumbLayout_.heights[static_cast<size_t>(n - 1)];
    if (pdfRenderPageToImageA(doc_.pdf, n, tmpThumbPath_.c_str(), 0, thumbLayout_.pageW, height, 0, 2, 9, 4) == 0)
        return nullptr;
    ZvtImage* image = tk_->image_load(tmpThumbPath_.c_str());
    if (!image) return nullptr;
    // Eviction waits until the new image has loaded, so a failed render costs no cached page. The
    // order is that of loading, not of use: a hit does not move a page back, and the front of
    // thumbOrder_ goes first. Map and list must be changed together.
    if (thumbOrder_.size() >= static_cast<size_t>(viewerwin::kThumbCacheImages)) {
        const int oldest = thumbOrder_.front();
        thumbOrder_.erase(thumbOrder_.begin());
        auto gone = thumbImages_.find(oldest);
        if (gone != thumbImages_.end()) {
            tk_->image_free(gone->second);
            thumbImages_.erase(gone);
        }
    }
    thumbImages_[n] = image;
    thumbOrder_.push_back(n);
    return image;
}

// Does nothing while the field is hidden or holds only blanks. The trimmed text is used both for
// the search and in the not-found message.
void Panels::FindNext() {
    if (!showFind_ || !findField_ || !doc_.pdf) return;
    const std::string text = Trimmed(TextOf(tk_, findField_));
    if (text.empty()) return;
    const int page = viewercore::FindNext(doc_.pdf, doc_.pageCache, doc_.pageCount, text);
    if (page >= 1) {
        GoTo(page);
        return;
    }
    tk_->alert(window_, ZVT_ALERT_INFO, (kNotFoundPrefix + text).c_str());
}

void Panels::CancelFind() {
    showFind_ = false;
    if (findField_) tk_->view_set_hidden(findField_, 1);
    if (content_) tk_->view_focus(content_);
    Relayout();
}

// Applies the three flags to the views. If both side panels are requested, bookmarks win.
void Panels::UpdateNavPanels() {
    if (showBook_ && showThumbs_) showThumbs_ = false;
    if (bookTree_) tk_->view_set_hidden(bookTree_, showBook_ ? 0 : 1);
    if (thumbScroll_) tk_->view_set_hidden(thumbScroll_, showThumbs_ ? 0 : 1);
    if (findField_) tk_->view_set_hidden(findField_, showFind_ ? 0 : 1);
    Relayout();
    if (showThumbs_) {
        // Marking the layout stale forces a rebuild even at the same width, which also discards
        // the images. Relayout has run by now, so the scroll area is measured at its new frame.
        thumbLayoutValid_ = false;
        EnsureThumbLayout();
        if (thumbScroll_) tk_->scroll_area_scroll_to(thumbScroll_, 0);
        if (strip_) tk_->view_redraw(strip_);
    }
}

// Opening one side panel closes the other, but closing it does not bring the other back.
void Panels::ToggleBookmarks() {
    showBook_ = !showBook_;
    if (showBook_) showThumbs_ = false;
    UpdateNavPanels();
}

void Panels::ToggleThumbs() {
    showThumbs_ = !showThumbs_;
    if (showThumbs_) showBook_ = false;
    UpdateNavPanels();
}

// Calls Relayout directly and not UpdateNavPanels, which would scroll visible thumbnails back to
// the top. Focus follows the field: into it when shown, back to the content when hidden.
void Panels::ToggleFind() {
    if (!findField_) return;
    showFind_ = !showFind_;
    tk_->view_set_hidden(findField_, showFind_ ? 0 : 1);
    Relayout();
    if (showFind_)
        tk_->view_focus(findField_);
    else if (content_)
        tk_->view_focus(content_);
}

void Panels::SetFlags(bool showBook, bool showThumbs, bool showFind) {
    showBook_ = showBook;
    showThumbs_ = showThumbs;
    // Without a find field the flag stays false, so the layout reserves no place for it.
    showFind_ = showFind && findField_;
    UpdateNavPanels();
}

void Panels::Relayout() {
    if (!content_) return;
    double bw = 0, bh = 0;
    tk_->view_get_size(content_, &bw, &bh);
    // Adding 0.5 before the cast rounds to the nearest pixel: 799.6 becomes 800, not 799.
    const int width = static_cast<int>(bw + 0.5);
    const int height = static_cast<int>(bh + 0.5);
    if (width < 1 || height < 1) return;
    const MainLayout layout = ComputeMainLayout(width, height, showBook_, showThumbs_, showFind_);
    // The host is measured from its top like the layout; a toolbar of
    // another height than the window's shifts the rectangles by the rest.
    const double shift = viewerwin::kToolbarHeight - toolbarH_;
    if (layout.panelKind == 2 && thumbScroll_) {
        // With a toolbar 10 units lower than kToolbarHeight, shift is 10: the panel starts 10
        // higher and is 10 taller, so its bottom edge stays put. The find field below is moved
        // without being resized.
        tk_->view_set_frame(thumbScroll_, layout.panel.x, layout.panel.y - shift, layout.panel.width,
                            layout.panel.height + shift);
        EnsureThumbLayout();
    } else if (layout.panelKind == 1 && bookTree_) {
        tk_->view_set_frame(bookTree_, layout.panel.x, layout.panel.y - shift, layout.panel.width,
                            layout.panel.height + shift);
    }
    if (layout.findVisible && findField_) {
        tk_->view_set_frame(findField_, layout.find.x, layout.find.y - shift, layout.find.width, layout.find.height);
        tk_->view_raise(findField_);
    }
}

void Panels::GoTo(int page) {
    if (goToPage_) goToPage_(ClampPage(page, doc_.pageCount));
}

void Panels::DropImages() {
    for (auto& [page, image] : thumbImages_) tk_->image_free(image);
    thumbImages_.clear();
    thumbOrder_.clear();
}

// Safe to repeat: tk_ is cleared last and tested first, so the destructor does nothing after an
// explicit call. Images and views are released through tk_, so that must happen before it is
// cleared.
void Panels::Teardown() {
    if (!tk_) return;
    // The strip is a child of the scroll area and is therefore destroyed before it.
    for (ZvtView** view : {&findField_, &strip_, &thumbScroll_, &bookTree_}) {
        if (*view) tk_->view_destroy(*view);
        *view = nullptr;
    }
    DropImages();
    items_.clear();
    bookRoots_.clear();
    goToPage_ = nullptr;
    if (!tmpThumbPath_.empty()) {
        unlink(tmpThumbPath_.c_str());
        tmpThumbPath_.clear();
    }
    doc_ = PanelDoc{};
    content_ = nullptr;
    tk_ = nullptr;
}

// Paints the given rectangle in two passes, pages first and numbers second, so that no page covers
// a number. Pages outside the rectangle are skipped, which also spares their rendering.
void Panels::DrawStrip(ZvtCanvas* canvas, double x, double y, double w, double h) {
    tk_->fill_rect(canvas, x, y, w, h, kStripGrey);
    if (!thumbLayoutValid_) return;
    const auto meets = [&](double rx, double ry, double rw, double rh) {
        // The comparisons are strict, so shapes that merely touch do not meet: for a rectangle
        // from y 100 to 150, a page with its top at 150 is skipped.
        return rx < x + w && x < rx + rw && ry < y + h && y < ry + rh;
    };
    const size_t count = thumbLayout_.tops.size();
    for (size_t i = 0; i < count; ++i) {
        const double top = thumbLayout_.tops[i], height = thumbLayout_.heights[i];
        if (!meets(viewerwin::kThumbLeft, top, thumbLayout_.pageW, height)) continue;
        if (ZvtImage* image = ThumbImageForPage(static_cast<int>(i) + 1))
            tk_->draw_image(canvas, image, viewerwin::kThumbLeft, top, thumbLayout_.pageW, height);
        else
            tk_->fill_rect(canvas, viewerwin::kThumbLeft, top, thumbLayout_.pageW, height, kWhite);
    }
    double vx = 0, scrollY = 0, vw = 0, viewH = 0, stripW = 0, stripH = 0;
    if (thumbScroll_) tk_->scroll_area_visible(thumbScroll_, &vx, &scrollY, &vw, &viewH);
    if (strip_) tk_->view_get_size(strip_, &stripW, &stripH);
    if (!thumbScroll_) viewH = stripH;
    for (size_t i = 0; i < count; ++i) {
        // A page's section of the strip ends where the next page begins, or at the content height
        // for the last one.
        const int bottom = i + 1 < count ? thumbLayout_.tops[i + 1] : thumbLayout_.contentH;
        const ThumbNumber label = viewerwin::ThumbNumberGeom(bottom, static_cast<int>(scrollY),
                                                             static_cast<int>(stripW), static_cast<int>(viewH));
        if (!label.visible) continue;
        // The label position is relative to the visible part, while drawing uses strip
        // coordinates. A label at 50 with the strip scrolled by 300 is drawn at 350.
        const double top = label.top + scrollY;
        if (!meets(label.left, top, label.right - label.left, viewerwin::kThumbLabelHeight)) continue;
        tk_->draw_text(canvas, std::to_string(i + 1).c_str(), label.left, top, label.right - label.left,
                       viewerwin::kThumbLabelHeight, kLabelPoints, kWhite, ZVT_ALIGN_CENTRE);
    }
}

void Panels::StripPressed(double y) { ThumbClickedPage(ThumbPageForContentY(static_cast<int>(y))); }

void Panels::OutlineRowChosen(int64_t row) {
    // Rows count from 1, so row 3 is items_[2]; zero, negative numbers and rows past the end are
    // ignored.
    if (row < 1 || row > static_cast<int64_t>(items_.size())) return;
    GoTo(items_[static_cast<size_t>(row - 1)].page);
}

}  // namespace zorva::viewerwin::cocoa

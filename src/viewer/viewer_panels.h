#pragma once

// The side panels of the preview window: the bookmark outline, the strip of
// page thumbnails and the find field over the page area. The window makes
// one panels object per opened document inside its panel host and hears
// page choices back through a callback.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "viewer/viewer_thumbs.h"
#include "viewer/viewer_toolkit.h"

namespace zorva::viewerwin::cocoa {

// What the panels know of the document, copied at creation.
struct PanelDoc {
    void* pdf = nullptr;
    void* pageCache = nullptr;
    void* thumbCache = nullptr;
    int pageCount = 0;
};

// One outline row.
struct BookmarkItem {
    std::string title;
    int page = 1;
    std::vector<int> kids;  // indexes into the item list
};

inline constexpr int kBookmarksWidth = 260;
inline constexpr int kThumbsWidth = 172;
inline constexpr int kFindWidth = 224;
inline constexpr int kFindHeight = 22;
inline constexpr const char* kNotFoundPrefix = "Not found: ";

class Panels {
public:
    Panels(const ZorvaViewerToolkit* tk, ZvtWindow* window, const PanelDoc& doc, ZvtView* content,
           double toolbarH, std::function<void(int)> goToPage);
    ~Panels();
    Panels(const Panels&) = delete;
    Panels& operator=(const Panels&) = delete;

    void BuildViews();
    void ReloadBookmarks();
    const panels::ThumbLayout* ThumbLayoutIfValid() const;
    void EnsureThumbLayout();
    int ThumbPageForContentY(int y) const;
    void ThumbClickedPage(int page);
    // The thumbnail of page n, rendered on demand; null when there is none.
    ZvtImage* ThumbImageForPage(int n);
    void FindNext();
    // Escape in the find field: hidden, the host takes the focus.
    void CancelFind();
    void UpdateNavPanels();
    void ToggleBookmarks();
    void ToggleThumbs();
    void ToggleFind();
    void Relayout();
    void GoTo(int page);
    void Teardown();

    void DrawStrip(ZvtCanvas* canvas, double x, double y, double w, double h);
    void StripPressed(double y);
    void OutlineRowChosen(int64_t row);

    // Starting flags of a new panels object, so that it shows what the
    // window lays out for.
    void SetFlags(bool showBook, bool showThumbs, bool showFind);

    bool showBook() const { return showBook_; }
    bool showThumbs() const { return showThumbs_; }
    bool showFind() const { return showFind_; }
    ZvtView* findField() const { return findField_; }
    ZvtView* strip() const { return strip_; }
    ZvtView* thumbScroll() const { return thumbScroll_; }
    ZvtView* bookTree() const { return bookTree_; }
    const std::vector<BookmarkItem>& items() const { return items_; }
    const std::vector<int>& bookRoots() const { return bookRoots_; }
    const std::vector<int>& thumbOrder() const { return thumbOrder_; }
    const std::string& tmpThumbPath() const { return tmpThumbPath_; }

private:
    void DropImages();

    const ZorvaViewerToolkit* tk_ = nullptr;
    ZvtWindow* window_ = nullptr;
    PanelDoc doc_;
    panels::ThumbLayout thumbLayout_;
    std::string tmpThumbPath_;
    ZvtView* content_ = nullptr;
    double toolbarH_ = 0;
    std::function<void(int)> goToPage_;
    ZvtView* bookTree_ = nullptr;  // the outline with its own scrolling
    std::vector<BookmarkItem> items_;
    std::vector<int> bookRoots_;
    ZvtView* thumbScroll_ = nullptr;
    ZvtView* strip_ = nullptr;
    std::map<int, ZvtImage*> thumbImages_;
    std::vector<int> thumbOrder_;
    bool thumbLayoutValid_ = false;
    int thumbLayoutWidth_ = 0;
    ZvtView* findField_ = nullptr;
    bool showBook_ = false;
    bool showThumbs_ = false;
    bool showFind_ = false;
};

}  // namespace zorva::viewerwin::cocoa

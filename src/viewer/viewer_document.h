#pragma once

// The viewer's open file: a private engine document holding the imported
// pages, with a main and a thumbnail page cache over it, and the services
// the window asks of it (outline, links, search, layers). Everything goes
// through the library's exported functions; the file is never read here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorva::viewerwin {

// One link rectangle of a page, in page user space with x1 <= x2, y1 <= y2,
// and its 1-based destination page (always positive).
struct VLink {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    int page = 0;
};

// The destination of the first rectangle holding the point (borders count
// as inside), 0 when none does.
int HitLinkInRects(const std::vector<VLink>& links, double x, double y);

// Menu-item identifiers of the layers menu: layer + 399, and back
// (0 for identifiers below 400).
int LayerMenuId(int layer);
int LayerMenuHandle(int id);
// A layer is shown (checked) unless its byte among the hidden flags is
// non-zero; layers below 1 or beyond the bytes count as shown.
bool LayerMenuChecked(int layer, const uint8_t* hidden, size_t count);
// Whether a toggle of layer applies: 1 <= layer <= count.
bool LayerToggleApplies(int layer, int count);

}  // namespace zorva::viewerwin

namespace zorva::viewercore {

// The open file. Handles are null and pageCount is 1 while nothing is open.
struct Document {
    void* pdf = nullptr;
    void* cache = nullptr;
    void* thumbCache = nullptr;
    int pageCount = 1;
    int rotation = 0;
    bool singlePage = false;
    std::string path;
    bool hasBookmarks = false;
    int layerCount = 0;
    std::vector<uint8_t> layerHidden;  // one byte per layer, non-zero = hidden
};

// One entry of the flattened outline, in document order.
struct BookmarkNode {
    int index = 0;   // 1-based entry number
    int parent = 0;  // index of the parent, 0 at the top level
    int page = 0;    // destination page, 0 for none
    std::string title;
};

// The links of one page, loaded on demand (page -1: none held).
struct LinkCache {
    int page = -1;
    std::vector<viewerwin::VLink> links;
};

// One optional-content group as the layers menu offers it.
struct LayerInfo {
    int handle = 0;  // 1-based group number
    std::string name;
    bool hidden = false;
};

// Closes what doc holds, then opens the PDF at the UTF-8 path. false for a
// null record, an empty path, a file that cannot be opened or has no pages;
// the record is closed then (only the single-page flag is kept).
bool OpenDocument(const std::string& path, bool singlePage, Document* doc);
// Releases the caches and the engine document and resets the record.
void CloseDocument(Document* doc);

// The whole outline, flattened; a parent that comes later in the list or
// failed to load makes its child top-level. Empty for a null handle.
std::vector<BookmarkNode> LoadBookmarks(void* pdf);

// Loads the links of page into links unless it already holds that page.
void LoadLinks(void* pdf, int page, LinkCache* links);
void ClearLinkCache(LinkCache* links);
// Destination page of the link under a point of the page area, 0 when none.
int HitLink(void* cache, void* pdf, LinkCache* links, int x, int y);

// 1-based page holding the UTF-8 query (ASCII letters fold, nothing else),
// searching from the cache's current page and wrapping; 0 when none.
int FindNext(void* pdf, void* cache, int pageCount, const std::string& query);

// One entry per optional-content group; hidden follows the given flags.
std::vector<LayerInfo> LoadLayers(void* pdf);
std::vector<LayerInfo> LoadLayers(void* pdf, const std::vector<uint8_t>& hidden);
// Flips the layer's hidden byte and applies it to the main cache; false
// without a main cache or for a layer out of range.
bool ToggleLayer(Document* doc, int layer);
// Shows or hides one group in a page cache; ignored for a null cache or a
// layer below 1.
void SetLayerVisible(void* cache, int layer, bool visible);

}  // namespace zorva::viewercore

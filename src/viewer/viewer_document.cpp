/*
 * Keeps the viewer's document model: a PDF is imported page by page into an in-memory document,
 * drawn through one page cache for the main view and one for thumbnails. The Document record owns
 * these three handles; opening fills it only after the last step that can fail, and closing
 * releases them and resets it. Bookmarks, links, text search and layers are read from the PDF
 * handle on request. Pages and layers count from 1, with 0 standing for no page or no layer.
 */
#include "viewer/viewer_document.h"

#include <algorithm>
#include <cstring>

#include "foundation/unicode_text.h"
#include "zorva/pdf.h"
#include "zorva/ras.h"

namespace zorva::viewerwin {

// Edges count as hits, and where links overlap the first in the list wins. Needs x1 <= x2 and y1
// <= y2, else a link can't be hit.
int HitLinkInRects(const std::vector<VLink>& links, double x, double y) {
    for (const VLink& l : links)
        if (x >= l.x1 && x <= l.x2 && y >= l.y1 && y <= l.y2) return l.page;
    return 0;
}

// Layer 1 gets menu id 400, layer 6 gets 405; LayerMenuHandle turns these back and gives 0 for ids
// below 400.
int LayerMenuId(int layer) { return layer + 399; }

int LayerMenuHandle(int id) { return id < 400 ? 0 : id - 399; }

// Whatever has no flag counts as visible: a layer below 1, a null array or an index past count.
bool LayerMenuChecked(int layer, const uint8_t* hidden, size_t count) {
    if (layer < 1 || !hidden) return true;
    const size_t i = static_cast<size_t>(layer) - 1;
    return i >= count || hidden[i] == 0;
}

bool LayerToggleApplies(int layer, int count) { return layer >= 1 && layer <= count; }

}  // namespace zorva::viewerwin

namespace zorva::viewercore {

namespace {

// Bit of the second import-flag word that leaves bookmarks without a
// destination pointing nowhere instead of at page 1.
constexpr int32_t kNoDefaultDestFlag = 0x40000000;

// Copies bytes instead of casting the pointer, which avoids alignment and aliasing trouble. T must
// be trivially copyable, and offset plus its size must stay inside the record.
template <typename T>
T FieldAt(const void* record, size_t offset) {
    T v{};
    std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, sizeof v);
    return v;
}

// Only A to Z change. The bytes of other UTF-8 characters are all 0x80 or above and pass
// untouched, so accented letters still match by exact case only.
void FoldAscii(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// Forgets the handles without freeing them; CloseDocument has to release them first.
void ResetRecord(Document* doc) {
    doc->pdf = nullptr;
    doc->cache = nullptr;
    doc->thumbCache = nullptr;
    doc->pageCount = 1;
    doc->rotation = 0;
    doc->singlePage = false;
    doc->path.clear();
    doc->hasBookmarks = false;
    doc->layerCount = 0;
    doc->layerHidden.clear();
    doc->layerHidden.shrink_to_fit();
}

}  // namespace

bool OpenDocument(const std::string& path, bool singlePage, Document* doc) {
    if (!doc) return false;
    // The old document goes first, so after a failed open the record is empty apart from
    // singlePage.
    CloseDocument(doc);
    doc->singlePage = singlePage;
    if (path.empty()) return false;
    void* pdf = pdfNewPDF();
    if (!pdf) return false;
    // An in-memory document: the viewer never writes it.
    if (!pdfCreateNewPDFA(pdf, nullptr) || pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr) < 0) {
        pdfDeletePDF(pdf);
        return false;
    }
    pdfSetImportFlags(pdf, static_cast<int32_t>(0x8FFFFFFEu));
    int n = pdfGetInPageCount(pdf);
    // A count of 0 or an error becomes 1, so page 1 is still tried; the page count check after the
    // import decides whether anything arrived.
    if (n < 2) n = 1;
    for (int page = 1; page <= n; ++page) pdfImportPage(pdf, page);
    // Imported pages are left open for drawing; the page-size questions of
    // the thumbnails need them closed.
    pdfEndPage(pdf);
    if (pdfGetPageCount(pdf) <= 0) {
        pdfDeletePDF(pdf);
        return false;
    }
    void* cache = rasCreatePageCache(pdf, 2, 14, 14, 0x808080);
    if (!cache) {
        pdfDeletePDF(pdf);
        return false;
    }
    rasSetPageScale(cache, 3);
    // A null thumbnail cache does not fail the open; CloseDocument checks for it.
    void* thumbs = rasCreatePageCache(pdf, 2, 6, 24, 0x808080);
    pdfImportBookmarks(pdf);
    // A negative result would turn into a huge size in the assign below.
    const int layers = std::max(pdfGetOCGCount(pdf), 0);
    if (singlePage) rasSetPageLayout(cache, 0);

    doc->pdf = pdf;
    doc->cache = cache;
    doc->thumbCache = thumbs;
    doc->pageCount = n;
    doc->rotation = 0;
    doc->singlePage = singlePage;
    doc->path = path;
    doc->layerCount = layers;
    doc->layerHidden.assign(static_cast<size_t>(layers), 0);
    doc->hasBookmarks = pdfGetBookmarkCount(pdf) > 0;
    return true;
}

void CloseDocument(Document* doc) {
    if (!doc) return;
    // The caches were created on the PDF, so they are deleted before it. A second call finds null
    // handles and frees nothing.
    if (doc->thumbCache) rasDeletePageCache(&doc->thumbCache);
    if (doc->cache) rasDeletePageCache(&doc->cache);
    if (doc->pdf) pdfDeletePDF(doc->pdf);
    ResetRecord(doc);
}

std::vector<BookmarkNode> LoadBookmarks(void* pdf) {
    std::vector<BookmarkNode> nodes;
    if (!pdf) return nodes;
    const int count = pdfGetBookmarkCount(pdf);
    if (count <= 0) return nodes;
    const bool noDefaultDest = (pdfGetImportFlags2(pdf) & kNoDefaultDestFlag) != 0;
    std::vector<bool> loaded(static_cast<size_t>(count) + 1, false);
    for (int i = 1; i <= count; ++i) {
        ZorvaBookmarkEx rec{};
        const int32_t size = 120;
        // The first four bytes of the record carry its size and must be set before the call.
        std::memcpy(&rec, &size, sizeof size);
        if (!pdfGetBookmarkEx(pdf, i, &rec)) continue;
        BookmarkNode node;
        // Keeps the library's number, since skipped records make list positions differ from it.
        node.index = i;
        const auto* title = FieldAt<const uint16_t*>(&rec, 104);
        const auto titleLen = FieldAt<uint32_t>(&rec, 112);
        if (title && titleLen > 0)
            node.title =
                utf8_from_u16(std::u16string_view(reinterpret_cast<const char16_t*>(title), titleLen));
        if (node.title.empty()) node.title = "(untitled)";
        const int dest = FieldAt<int32_t>(&rec, 12);
        // Destination 5 stays 5; a missing one becomes page 1, or 0 when the import flag is set.
        node.page = dest > 0 ? dest : (noDefaultDest ? 0 : 1);
        const int parent = FieldAt<int32_t>(&rec, 76);
        // Only a bookmark already in the list is accepted as parent, so parents precede their
        // children and no cycle can form. Bookmark 4 naming 7, or itself, becomes a root with
        // parent 0.
        node.parent = (parent >= 1 && parent <= count && loaded[static_cast<size_t>(parent)]) ? parent : 0;
        loaded[static_cast<size_t>(i)] = true;
        nodes.push_back(std::move(node));
    }
    return nodes;
}

void LoadLinks(void* pdf, int page, LinkCache* links) {
    if (!pdf || !links || links->page == page) return;
    // Noted before the query, so a page without links is not asked for again. The cache knows the
    // page but not the PDF, so it must be cleared when the document changes.
    links->page = page;
    links->links.clear();
    const int count = pdfGetImportPageLinkCount(pdf, page);
    for (int i = 0; i < count; ++i) {
        viewerwin::VLink l;
        int32_t dest = 0;
        if (!pdfGetImportPageLink(pdf, page, i, &l.x1, &l.y1, &l.x2, &l.y2, &dest) || dest <= 0) continue;
        l.page = dest;
        links->links.push_back(l);
    }
}

void ClearLinkCache(LinkCache* links) {
    if (!links) return;
    // No real page is -1, so the next LoadLinks reads afresh.
    links->page = -1;
    links->links.clear();
}

int HitLink(void* cache, void* pdf, LinkCache* links, int x, int y) {
    if (!cache || !pdf || !links) return 0;
    int32_t page = 0;
    double px = 0;
    double py = 0;
    // Turns window coordinates into a page and a position on it, the units in which the links are
    // compared.
    if (!rasClientToPage(cache, x, y, &page, &px, &py) || page < 1) return 0;
    LoadLinks(pdf, page, links);
    return viewerwin::HitLinkInRects(links->links, px, py);
}

int FindNext(void* pdf, void* cache, int pageCount, const std::string& query) {
    if (!pdf || !cache || pageCount < 1 || query.empty()) return 0;
    std::string needle = query;
    FoldAscii(needle);
    const int start = std::max(rasGetCurrPage(cache), 1) - 1;
    for (int i = 0; i < pageCount; ++i) {
        // Starts at the current page and wraps: with 5 pages and page 4 current, the order is 4,
        // 5, 1, 2, 3. The 64-bit sum cannot overflow.
        const int page = static_cast<int>((int64_t{start} + i) % pageCount) + 1;
        const uint16_t* text = nullptr;
        uint32_t length = 0;
        if (!pdfExtractText(pdf, page, 0, nullptr, &text, &length) || !text || length == 0) continue;
        std::string hay = utf8_from_u16(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
        FoldAscii(hay);
        if (hay.find(needle) != std::string::npos) return page;
    }
    return 0;
}

// Without flags each layer is reported as shown.
std::vector<LayerInfo> LoadLayers(void* pdf) { return LoadLayers(pdf, {}); }

std::vector<LayerInfo> LoadLayers(void* pdf, const std::vector<uint8_t>& hidden) {
    std::vector<LayerInfo> layers;
    if (!pdf) return layers;
    const int count = pdfGetOCGCount(pdf);
    for (int g = 1; g <= count; ++g) {
        TLayerInfo rec{};
        const int32_t size = 48;
        std::memcpy(&rec, &size, sizeof size);
        LayerInfo info;
        info.handle = g;
        const char* name = pdfGetOCG(pdf, g, &rec) ? FieldAt<const char*>(&rec, 16) : nullptr;
        // Layer 3 without a readable name is listed as "Layer 3".
        info.name = name ? std::string(name) : "Layer " + std::to_string(g);
        info.hidden = !viewerwin::LayerMenuChecked(g, hidden.data(), hidden.size());
        layers.push_back(std::move(info));
    }
    return layers;
}

bool ToggleLayer(Document* doc, int layer) {
    if (!doc || !doc->cache) return false;
    if (!viewerwin::LayerToggleApplies(layer, doc->layerCount) ||
        static_cast<size_t>(layer) > doc->layerHidden.size())
        return false;
    uint8_t& flag = doc->layerHidden[static_cast<size_t>(layer) - 1];
    flag = flag ? 0 : 1;
    // The flag stores hidden, so it is inverted for the visible argument.
    SetLayerVisible(doc->cache, layer, flag == 0);
    return true;
}

void SetLayerVisible(void* cache, int layer, bool visible) {
    if (!cache || layer < 1) return;
    rasSetOCGState(cache, static_cast<uint32_t>(layer), visible ? -1 : 0, 0);
}

}  // namespace zorva::viewercore

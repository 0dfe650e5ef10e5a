#pragma once

// The page cache: the host's model of a scrolling, zoomable, rotatable view
// over one document, with the pages it rendered, a painter thread that
// renders them in the background, and tiles rendered into a host buffer.
// It keeps the document's handle, never the document, and resolves it at
// every use, so it fails cleanly once the document is gone.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/zorva_memory.h"

namespace zorva {

class TRuzuvAduDoc;

// One rendered page: the unrotated page as packed RGB rows from the top.
struct ZorvaCachedPage {
    int32_t pageIndex = 0;
    float zoom = 0;
    int32_t rotation = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// The host's 88-byte tile record, as the engine reads and writes it; the
// page-information query puts other values at some of the same offsets.
struct RasTileRec {
    int32_t structSize = 0;
    float destX = 0, destY = 0;
    float sizeX = 0, sizeY = 0;
    uint32_t flags = 0;
    uint32_t column = 0;
    uint32_t row = 0;
    int32_t pageWidth = 0;
    float scale = 0;
    float originX = 0, originY = 0;
    int32_t tileHeight = 0;
    int32_t tileWidth = 0;
    uint8_t rest[32] = {};
};
static_assert(sizeof(RasTileRec) == 88, "the host's tile record is 88 bytes");

// Bits of RasTileRec::flags that are read.
inline constexpr uint32_t kTileNoImportTextAnnots = 0x04000000;
inline constexpr uint32_t kTileThinLines = 0x08000000;
inline constexpr uint32_t kTileNoOwnAppearances = 0x40000000;

using RasTileProc = int32_t (*)(void* user, int32_t rows, int32_t columns, void* tile);
using RasPaintProc = void (*)(void* user, const int32_t* rect);

class ZorvaPageCache final : public ZObject {
public:
    // One queued render; stale once the generation, zoom or rotation moved on.
    struct RenderJob {
        int32_t pageIndex = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t rotation = 0;
        int32_t generation = 0;
        float zoom = 0;
    };

    // The bitmap cache's cap on pixel bytes; the four newest pages stay.
    static constexpr uint64_t kCacheCapBytes = 0xC000000;
    static constexpr size_t kAlwaysKept = 4;

    ~ZorvaPageCache() override;

    // A registered page cache over the document a handle names, or null
    // when it names none.
    static ZorvaPageCache* Create(const void* docHandle, int32_t margin, int32_t gap, uint32_t backColor);
    // Unregisters and destroys the page cache a handle names; false when it
    // names none. From the cache's own painter thread the thread is left to
    // end by itself.
    static bool Delete(const void* handle);

    // The document, or null once it is gone.
    TRuzuvAduDoc* Doc() const;
    // Pixels per point as used: a stored zoom of 0 or less counts as 1.
    float EffZoom() const { return zoom > 0 ? zoom : 1.0f; }
    int32_t PageCount() const;
    // Width and height in points of page p (1-based); false outside.
    bool PageSizePt(int32_t p, double& w, double& h) const;

    // View geometry.
    bool VwPageSizePx(int32_t p, int32_t& w, int32_t& h) const;
    bool VwEnsureGeo();
    int32_t VwPageTop(int32_t p);
    int32_t VwFirstVisiblePage(int32_t y);
    int32_t VwContentH();
    int32_t VwContentW();
    // Top of page p in the plain layout: unrotated heights, continuous.
    int32_t PlainPageTop(int32_t p) const;

    // View settings.
    void SetPageScale(int32_t mode);
    void Zoom(float z);
    void SetRotate(int32_t angle);
    void SetCurrPage(int32_t page);
    int32_t InitBaseObjects(int32_t w, int32_t h);
    void CalcMaxima(int32_t first, int32_t last);
    int32_t Scroll(bool vertical, int32_t type, int32_t* x, int32_t* y);
    int32_t GetScrollPos(bool vertical, int32_t page);
    bool GetScrollRange(bool vertical, int32_t* max, int32_t* line, int32_t* pageSize);

    // Conversions between control pixels and page points.
    bool ClientToPage(int32_t x, int32_t y, int32_t& page, double& px, double& py);
    int32_t PixToPDF(int32_t x, int32_t y, double* px, double* py) const;
    bool GetPagePos(int32_t page, int32_t& x, int32_t& y) const;
    int32_t GetPageMatrix(int32_t* x, int32_t* y, int32_t* w, int32_t* h, double* m) const;
    int32_t GetPageAt(int32_t y, int32_t scroll) const;

    // Selections, through the view as painted (zoom, rotation and the page's
    // place in the control), so a selection covers what the host sees.
    // Control pixels to points of page p and back; false when p is no page.
    bool ClientToPagePoint(int32_t p, float x, float y, double& px, double& py);
    bool PagePointToClient(int32_t p, double px, double py, double& x, double& y);
    // The selection rectangle between drag start and drag end, normalised.
    void SelRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    // The selection in points of the current page, normalised: left,
    // bottom, right, top. False when the current page is no page.
    bool SelectionInPoints(double& x1, double& y1, double& x2, double& y2);
    // Drag start and end become (x1, y1) and (x2, y2), and they are the
    // selection.
    void SelectRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // The annotation under control point (x, y) of page p: 1 with its
    // rectangle in control pixels and its handle, else 0 (outputs 0).
    int32_t ObjTypeAt(int32_t p, int32_t x, int32_t y, int32_t& left, int32_t& top, int32_t& right,
                      int32_t& bottom, uint32_t& handle);
    // Selects the whole current page; false when it is no page.
    bool SelectWholePage();

    // The bitmap cache. The Cache* members expect cacheMutex held.
    int32_t CacheFindEntry(int32_t pageIndex, int32_t width, int32_t height);
    int32_t CacheFindAnyZoom(int32_t pageIndex, int32_t rot) const;
    bool RenderPageForCache(int32_t pageIndex, int32_t width, int32_t height, ZorvaCachedPage& entry);
    void CacheInsertEntry(ZorvaCachedPage&& entry);
    bool CacheRenderPage(int32_t pageIndex, int32_t width, int32_t height, int& outW, int& outH,
                         const uint8_t*& outPixels);
    void ClearRenderCache();
    void EnqueueRender(int32_t pageIndex, int32_t width, int32_t height);
    bool StartAsyncPaint();
    void StopAsyncPaint();
    void AsyncMain();
    void Lock();
    void UnLock();

    // Tiles.
    bool InitMainTile(uint8_t* buffer, int32_t width, int32_t height, int32_t stride, int32_t format);
    void LockTileBuffer();
    void UnLockTileBuffer();
    // hostTile is the host's own record, handed back to the tile callback.
    bool RenderTile(int32_t page, int32_t rows, int32_t columns, RasTileRec& tile, void* hostTile);
    bool GetPageInfo(int32_t page, uint8_t (&out)[88]);
    bool SetMinLineWidth(float width);

    const void* docHandle = nullptr;
    int32_t margin = 0;
    int32_t gap = 0;
    uint32_t backColor = 0;
    int32_t ctrlW = 0, ctrlH = 0;
    float zoom = 1.0f;
    int32_t scrollX = 0, scrollY = 0;
    int32_t rotation = 0;
    int32_t pageLayout = 0;
    int32_t defPageLayout = 0;
    bool singlePage = false;
    int32_t pageScale = 0;
    float minLineWidth = 0;
    int32_t lineDeltaV = 16, lineDeltaH = 16;
    int32_t selMode = 0;
    bool hasSelection = false;
    bool buttonDown = false;
    int32_t downX = 0, downY = 0;
    int32_t dragX = 0, dragY = 0;
    int32_t mouseX = 0, mouseY = 0;
    intptr_t windowHandle = 0;
    bool busy = false;
    int32_t baseCtrlW = 0, baseCtrlH = 0;
    bool hasControl = false;
    std::array<uint8_t, 80> control{};
    bool abortTile = false;
    double maxPageW = 0, maxPageH = 0;
    int32_t currentPage = 1;
    int32_t cacheLockDepth = 0;
    int32_t tileLockDepth = 0;
    std::recursive_mutex cacheMutex;
    std::recursive_mutex tileMutex;
    RasTileProc tileProc = nullptr;
    void* tileUser = nullptr;
    std::array<int32_t, 8> options{};
    std::u16string selectedText;
    uint8_t* tileBuf = nullptr;
    int32_t tileW = 0, tileH = 0, tileStride = 0, tileFormat = 0;
    RasTileRec lastTile{};
    bool hasLastTile = false;
    bool prefetchError = false;
    // Colour management was asked for, with these flags; rendering does not
    // change.
    bool colorManaged = false;
    int32_t colorFlags = 0;
    RasPaintProc paintProc = nullptr;
    void* paintUser = nullptr;
    std::vector<uint32_t> hiddenOcgs;
    std::vector<ZorvaCachedPage> pages;
    std::vector<int32_t> pageTops, pageWidths, pageHeights;
    bool geoValid = false;
    float geoZoom = 0;
    int32_t geoRotation = 0;
    bool geoSinglePage = false;
    int32_t geoGap = 0, geoMargin = 0, geoPageCount = 0;
    int32_t geoMaxWidth = 0;
    double fitMaxWidth = 0;
    int32_t fitPageCount = 0;
    bool asyncPaint = false;
    int32_t generation = 0;
    std::deque<RenderJob> jobs;
    std::thread worker;
    std::mutex wakeMutex;
    std::condition_variable wakeCond;
    bool wakeFlag = false;
    std::atomic<bool> stopFlag{false};

private:
    ZorvaPageCache() = default;
    // RenderTile up to the tile callback, which it calls with no lock held.
    bool RenderTileLocked(int32_t page, int32_t rows, int32_t columns, RasTileRec& tile, void* hostTile);
    bool JobCurrent(const RenderJob& job) const;
    // RenderPageForCache on a document the caller has already found and
    // locked, so a deletion waiting for that lock cannot take it away.
    bool RenderPageWithDoc(TRuzuvAduDoc& doc, int32_t pageIndex, int32_t width, int32_t height,
                           ZorvaCachedPage& entry);
    // Set when the cache was deleted from its own painter thread: the
    // thread then frees the cache when it leaves its loop.
    std::atomic<bool> selfDelete_{false};
};

// v rounded half to even to a pixel coordinate; 0 outside the int32 range,
// as every rounding of the view does.
int32_t PixelRound(double v);

// The page cache a handle names, or null.
ZorvaPageCache* FindPageCache(const void* handle);

// The pixel size of a page of W x H points at the given mode, box and zoom
// (the page-handle size query of the ras family).
void CalcPagePixelSize(double W, double H, int32_t mode, int32_t width, int32_t height, float zoom,
                       int32_t& outW, int32_t& outH);

}  // namespace zorva

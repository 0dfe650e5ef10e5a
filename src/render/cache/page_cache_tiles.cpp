// Tiles of a page cache: a rectangle of one page rendered straight into the
// host's buffer in its pixel format.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <shared_mutex>

#include "document/doc.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "document/render_sync.h"
#include "foundation/checked_int.h"
#include "images/page_render_seam.h"
#include "render/assembly/document_page_render.h"
#include "render/cache/page_cache.h"
#include "render/cache/page_cache_assembly.h"
#include "render/pixel_formats.h"

namespace zorva {

namespace {

// Minimum bytes per pixel of the formats 2 to 7.
int32_t MinBytesPerPixel(int32_t format) { return format >= 4 ? 4 : 3; }

// Copies the value's bytes with memcpy, because the offsets into the byte record carry no
// alignment guarantee. The caller picks T to fix the field's width, and must keep offset plus the
// size of T inside the record.
template <class T>
void Put(uint8_t* record, size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

}  // namespace

// Attaches the host's buffer that later tiles are copied into. The checks run first, so a refused
// call leaves the previous buffer attached. A null buffer is accepted and detaches:
// RenderTileLocked then returns false.
bool ZorvaPageCache::InitMainTile(uint8_t* buffer, int32_t width, int32_t height, int32_t stride,
                                  int32_t format) {
    if (!IsRasPixFormat(format)) return false;
    // Widened to 64 bits before taking the absolute value, since the smallest int32_t has no
    // positive counterpart. A negative stride passes the size check by its magnitude.
    const int64_t absStride = std::llabs(static_cast<int64_t>(stride));
    // A row must hold the whole width: 100 pixels need a stride of at least 300 bytes in format 2
    // and 400 in format 4.
    if (buffer && width != 0 && height != 0 &&
        absStride < static_cast<int64_t>(width) * MinBytesPerPixel(format))
        return false;
    if (buffer && (width < 0 || height < 0)) return false;
    std::lock_guard<std::recursive_mutex> guard(tileMutex);
    tileBuf = buffer;
    tileW = width;
    tileH = height;
    tileStride = stride;
    tileFormat = format;
    // The last tile described the former buffer, so it is forgotten together with it.
    hasLastTile = false;
    if (height != 0 && buffer && stride != 0)
        std::memset(buffer, 255,
                    CheckedMul<size_t>(static_cast<uint64_t>(height), static_cast<uint64_t>(absStride)));
    return true;
}

// Must be paired with UnLockTileBuffer on the same thread, since the mutex belongs to the thread
// that locked it. While it is held, the deliver step of a tile on another thread waits.
void ZorvaPageCache::LockTileBuffer() {
    tileMutex.lock();
    ++tileLockDepth;
}

void ZorvaPageCache::UnLockTileBuffer() {
    // A surplus call ends here when the count is zero; unlocking a mutex that is not held is
    // undefined behaviour.
    if (tileLockDepth <= 0) return;
    --tileLockDepth;
    tileMutex.unlock();
}

bool ZorvaPageCache::RenderTile(int32_t page, int32_t rows, int32_t columns, RasTileRec& tile,
                                void* hostTile) {
    // The work sits in its own function so that its locks are released on return, before the host
    // is called.
    if (!RenderTileLocked(page, rows, columns, tile, hostTile)) return false;
    // No lock is held here: the callback may render again, or delete the
    // document.
    if (tileProc) tileProc(tileUser, rows, columns, hostTile);
    return true;
}

bool ZorvaPageCache::RenderTileLocked(int32_t page, int32_t rows, int32_t columns, RasTileRec& tile,
                                      void* hostTile) {
    // An outermost tile holds its document's render-versus-import lock
    // shared; tiles on other threads do not exclude one another.
    const bool outermost = RenderDepth() == 0;
    std::shared_lock<std::shared_mutex> docLock;
    // Only the outermost call takes the lock. A nested one runs on a thread that already holds it,
    // and locking a std::shared_mutex twice on one thread is undefined.
    TRuzuvAduDoc* doc = outermost ? LockDocForRender(docHandle, docLock) : Doc();
    if (!doc) return false;
    RenderDepthScope depth;
    // The abort request is used up by one tile: this call fails and the next one renders again.
    if (abortTile) {
        abortTile = false;
        return false;
    }
    if (!tileBuf) return false;
    if (page < 1) page = 1;
    if (static_cast<size_t>(page) > doc->content.pages.size()) return false;
    const int32_t pageIndex = page - 1;
    const TRuzuvAduPage* pg = doc->content.pages[static_cast<size_t>(pageIndex)].get();
    const double W = pg->width;
    const double H = pg->height;

    const int32_t dx = std::max(0, PixelRound(tile.destX));
    const int32_t dy = std::max(0, PixelRound(tile.destY));
    // A size of zero means the rest of the buffer: with tileW 800 and dx 300 the tile is 500 wide.
    // An explicit size may reach past the buffer; deliver clips it.
    const int32_t tw = tile.tileWidth != 0 ? tile.tileWidth : tileW - dx;
    const int32_t th = tile.tileHeight != 0 ? tile.tileHeight : tileH - dy;
    if (tw <= 0 || th <= 0) return false;

    // The page's content addresses the area a whole-page render shows; the
    // tile's view is relative to its lower-left corner.
    const RenderView whole = WholePageView(*doc, pageIndex);
    RenderView view;
    if (tile.scale > 0) {
        // Pixels divided by scale give page units: 512 pixels at scale 2 show 256 units.
        view.width = static_cast<double>(static_cast<float>(tw) / tile.scale);
        view.height = static_cast<double>(static_cast<float>(th) / tile.scale);
        view.x = whole.x + tile.originX;
        view.y = whole.y + tile.originY;
        view.frameScale = tile.scale;
        view.frameX = whole.x + tile.originX;
        view.frameY = whole.y + tile.originY;
        view.frameFullHeight = PixelRound(static_cast<double>(tile.scale) * H);
    } else {
        const int32_t c = columns != 0 ? columns : 1;
        const int32_t r = rows != 0 ? rows : 1;
        view.width = W / c;
        view.height = H / r;
        view.x = whole.x + static_cast<double>(tile.column) * view.width;
        // Rows count from the top while page y grows upwards. With H 792 and 3 rows, row 0 starts
        // at 2 * 264 = 528 and row 2 at 0, both above whole.y.
        view.y = whole.y + (static_cast<double>(r) - 1 - static_cast<double>(tile.row)) * view.height;
    }

    PageAssemblyArgs args;
    args.hiddenOcgs = hiddenOcgs;
    args.noImportTextAnnots = (tile.flags & kTileNoImportTextAnnots) != 0;
    args.noOwnAppearances = (tile.flags & kTileNoOwnAppearances) != 0;
    std::shared_ptr<const std::string> content;
    std::shared_ptr<const RenderBundle> bundle;
    RenderProgram program;
    if (!AssemblePageForTile(*doc, pageIndex, args, content, bundle, program)) return false;
    RenderLineSettings lines;
    lines.minLineWidth = minLineWidth;
    lines.thinLines = (tile.flags & kTileThinLines) != 0;
    // The rendered surface goes straight into the host's format, without an
    // RGB copy between.
    const RenderDelivery deliver = [&](const uint8_t* bgrx, int32_t w, int32_t h) {
        // The source rows are stepped by tw * 4 bytes, so the width must match exactly. Extra rows
        // are harmless, because the loop reads only the first th.
        if (w != tw || h < th) return false;
        std::lock_guard<std::recursive_mutex> guard(tileMutex);
        // Checked again under the lock, as InitMainTile may have swapped or detached the buffer
        // while the page was rendering.
        if (!IsRasPixFormat(tileFormat) || !tileBuf) return false;
        const int32_t bpp = RasBytesPerPixel(tileFormat);
        const uint64_t rowBytes = static_cast<uint64_t>(tw) * 4;
        if (dx < tileW) {
            // Clips at the right edge: a tile 256 wide at dx 700 in a buffer 800 wide copies 100
            // pixels per row.
            const int64_t count = std::min<int64_t>(tw, static_cast<int64_t>(tileW) - dx);
            for (int64_t i = 0; i < th && dy + i < tileH; ++i) {
                uint8_t* row = RasRow(tileBuf, tileH, tileStride, dy + i) + static_cast<int64_t>(dx) * bpp;
                SurfaceToRasRow(bgrx + static_cast<uint64_t>(i) * rowBytes, row, count, tileFormat);
            }
        }
        // Filled in before the copies below, so the host's record and lastTile both carry the
        // resolved sizes.
        tile.pageWidth = PixelRound(W);
        tile.tileWidth = tw;
        tile.tileHeight = th;
        if (hostTile) {
            std::memcpy(hostTile, &tile, sizeof tile);
            std::memcpy(static_cast<void*>(&lastTile), hostTile, sizeof lastTile);
        } else {
            lastTile = tile;
        }
        hasLastTile = true;
        return true;
    };
    return RenderWithViewTo(*content, W, H, tw, th, *bundle, view, &lines, program.ops, program.memo,
                            deliver);
}

// Fills an 88-byte record whose first field is its own size; bytes not written below stay zero. A
// page of 612 by 792 at zoom 1.5 gives 918 by 1188 and 150 at offset 84. On failure out is
// untouched.
bool ZorvaPageCache::GetPageInfo(int32_t page, uint8_t (&out)[88]) {
    double W, H;
    if (!PageSizePt(page, W, H)) return false;
    const float z = EffZoom();
    std::memset(out, 0, sizeof out);
    const int32_t h = PixelRound(H * z);
    const int32_t w = PixelRound(W * z);
    Put<int32_t>(out, 0, 88);
    Put<float>(out, 20, static_cast<float>(H * z));
    Put<float>(out, 24, static_cast<float>(W * z));
    Put<int32_t>(out, 44, h);
    Put<int32_t>(out, 48, w);
    Put<int32_t>(out, 68, h);
    Put<int32_t>(out, 80, w);
    Put<int32_t>(out, 84, PixelRound(static_cast<double>(z) * 100));
    return true;
}

bool ZorvaPageCache::SetMinLineWidth(float width) {
    {
        std::lock_guard<std::recursive_mutex> guard(cacheMutex);
        std::lock_guard<std::recursive_mutex> renderLock(VwDocRenderCS());
        minLineWidth = width < 0 ? 0 : width;
    }
    // Runs after the new width is stored and both locks are released.
    ClearRenderCache();
    return true;
}

}  // namespace zorva

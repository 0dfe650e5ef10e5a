#pragma once

// What a viewer does to its document through a page cache: change the page
// list, navigate, turn a selection into an annotation, switch layers and
// prefetch pages, keeping the view and its rendered pages consistent.
// Every function expects the page cache's document to be there (Doc()
// non-null) unless it says otherwise.

#include <array>
#include <cstdint>
#include <string>

namespace zorva {

class ZorvaPageCache;
class TRuzuvAduPage;

// Page list. Each drops the rendered pages and the document's render
// resources after a change, so nothing painted from the old list remains.
bool CacheAppendPage(ZorvaPageCache& cache);
bool CacheDeletePage(ZorvaPageCache& cache, int32_t page);
bool CacheExchangePages(ZorvaPageCache& cache, int32_t page1, int32_t page2);
bool CacheMovePage(ZorvaPageCache& cache, int32_t source, int32_t target);

// Where a navigation left the view.
struct ViewJump {
    int32_t scrollY = 0;
    float zoom = 0;
    int32_t pageScale = 0;
};

// Moves the view to the top of a bookmark's or a go-to action's page
// (clamped to the last page); false when it names no page.
bool CacheExecBookmark(ZorvaPageCache& cache, int32_t bookmark, ViewJump& out);
bool CacheExecGoToAction(ZorvaPageCache& cache, uint32_t action, ViewJump& out);

// Keeps the look of annotations made from a selection (null: keeps the old
// one); a base control size of 0 takes the control size.
void CacheCreateControl(ZorvaPageCache& cache, const std::array<uint8_t, 80>* record);
// A Square annotation over the selection on the current page: its handle,
// or -1.
int32_t CacheCreateAnnotFromControl(ZorvaPageCache& cache, const std::string& author,
                                    const std::string& contents);

// Shows (visible) or hides an optional-content group in this view; drops
// the rendered pages either way. Needs no document.
void CacheSetOcgState(ZorvaPageCache& cache, uint32_t ocg, bool visible);
// The view back at its start; rendered pages stay. Needs no document.
void CacheCloseView(ZorvaPageCache& cache);

// Renders (or queues, with the painter on) a page before it is shown;
// false and the error flag set when it cannot.
bool CachePrefetchPage(ZorvaPageCache& cache, int32_t page);
// Reads and clears the error flag: true when one was pending. Needs no
// document.
bool CacheTakeError(ZorvaPageCache& cache);

// The document's CMap folder; not scanned until a CMap is needed.
void CacheSetCMapDir(ZorvaPageCache& cache, const std::string& path);

// Whether a colour-profile file can be used: an empty path can; else a
// regular file that parses as a valid profile.
bool ProfilePathUsable(const std::string& path);

// A page's width and height in points as shown turned by rotate plus the
// quarter turns of flags 0x100 (90), 0x200 (180), 0x400 (270); false when
// the page has no size.
bool TurnedPageSize(const TRuzuvAduPage& page, uint32_t flags, int32_t rotate, float& w, float& h);

}  // namespace zorva

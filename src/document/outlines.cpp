/*
 * Keeps the bookmark tree of a document as one flat table, where table order is sibling order and
 * each entry names its parent by handle. Most calls first turn the host's handle into a table
 * position through BookmarkIndex and then read or write that entry. Adding appends at the end,
 * while deleting removes a whole subtree and closes the gaps, so positions shift but handles stay.
 * The table also carries state between calls: the largest live handle, the running title search
 * and the text buffer lent out for export.
 */
#include "document/outlines.h"

#include <algorithm>
#include <cstddef>

#include "document/doc.h"
#include "document/navigation.h"

namespace zorva {

int32_t MapBookmarkStyle(uint32_t style) {
    // For example, 3 gives 3, 0x00400002 gives 0 because bit 22 is set, and 0x26000000 gives 2
    // through the second test.
    const bool bold = (style & 0xFFC00002u) == 2 || style > 0x257FFFFFu;
    return static_cast<int32_t>((style & 1u) | (bold ? 2u : 0u));
}

int32_t Navigation::BookmarkIndex(int32_t handle) const {
    const auto& items = tables.outlines.items;
    // While nothing was deleted a handle is its own position.
    if (handle >= 1 && static_cast<size_t>(handle) <= items.size() && items[handle - 1].handle == handle)
        return handle - 1;
    // After a deletion, entries sit below their handle's position: with handles 1 and 3 left,
    // handle 3 is found here at index 1.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].handle == handle) return static_cast<int32_t>(i);
    return -1;
}

int32_t Navigation::AddBookmark(std::u16string_view title, int32_t parent, uint32_t page, bool open) {
    // 0 is free to mean failure because handles start at 1.
    if (!doc_.content.open) return 0;
    OutlineTable& table = tables.outlines;
    Bookmark entry;
    entry.title.assign(title);
    entry.destPage = page;
    // Negative parents become top level. A positive handle is stored unchecked, even if no entry
    // has it.
    entry.parent = std::max(parent, 0);
    entry.open = open;
    // One more than the largest live handle: equal to the position while
    // nothing was deleted, and never the handle of a surviving entry.
    entry.handle = table.maxHandle + 1;
    table.items.push_back(std::move(entry));
    table.maxHandle = table.items.back().handle;
    return table.maxHandle;
}

int32_t Navigation::AddBookmarkNamed(std::u16string_view title, int32_t parent, const std::string& name,
                                     bool open) {
    const int32_t handle = AddBookmark(title, parent, 0, open);
    // AddBookmark has just appended the entry, so it is the last one; its page stays 0.
    if (handle > 0) tables.outlines.items.back().namedDest = name;
    return handle;
}

bool Navigation::SetBookmarkStyleH(int32_t handle, int32_t style, uint32_t color) {
    const int32_t i = BookmarkIndex(handle);
    if (i < 0) return false;
    Bookmark& entry = tables.outlines.items[i];
    entry.style = style;
    entry.color = color;
    return true;
}

bool Navigation::SetBookmarkDestH(int32_t handle, int32_t type, double a, double b, double c, double d) {
    const int32_t i = BookmarkIndex(handle);
    if (i < 0) return false;
    Bookmark& entry = tables.outlines.items[i];
    entry.destType = type;
    entry.destValues = {a, b, c, d};
    return true;
}

bool Navigation::ChangeBookmarkH(int32_t handle, std::u16string_view title, int32_t parent, uint32_t page,
                                 bool open) {
    const int32_t i = BookmarkIndex(handle);
    if (i < 0) return false;
    Bookmark& entry = tables.outlines.items[i];
    entry.parent = std::max(parent, 0);
    entry.destPage = page;
    entry.open = open;
    // An empty title keeps the old text, whereas parent, page and open flag are overwritten on
    // every call.
    if (!title.empty()) entry.title.assign(title);
    return true;
}

bool Navigation::ExchangeBookmarksH(int32_t handle1, int32_t handle2) {
    auto& items = tables.outlines.items;
    if (handle1 == handle2 || items.empty()) return false;
    int32_t a = -1;
    int32_t b = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].handle == handle1) a = static_cast<int32_t>(i);
        if (items[i].handle == handle2) b = static_cast<int32_t>(i);
    }
    if (a < 0 || b < 0) return false;
    // Contents change places; each position keeps its handle.
    std::swap(items[a], items[b]);
    // Swapping the handles back leaves them where they were. Children refer to a parent by handle,
    // so they stay with the position and now hang under the content that moved in.
    std::swap(items[a].handle, items[b].handle);
    return true;
}

// Returns how many entries went, descendants included, or 0 for an unknown handle.
int32_t Navigation::DeleteBookmarkH(uint32_t handle) {
    OutlineTable& table = tables.outlines;
    auto& items = table.items;
    const int32_t start = BookmarkIndex(static_cast<int32_t>(handle));
    if (start < 0) return 0;
    const size_t n = items.size();
    // Handles are unique and at most maxHandle, so positions are found by
    // a direct table; children are grouped by parent position (counting
    // sort) and a breadth-first walk marks the subtree in one pass. The
    // marks also stop it on a parent cycle.
    std::vector<int32_t> positionOf(static_cast<size_t>(table.maxHandle) + 1, -1);
    for (size_t i = 0; i < n; ++i)
        if (positionOf[items[i].handle] < 0) positionOf[items[i].handle] = static_cast<int32_t>(i);
    std::vector<int32_t> parentAt(n, -1);
    std::vector<int32_t> firstKid(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        const int32_t p = items[i].parent;
        // A parent handle that matches no entry leaves -1, so the entry counts as a root and is
        // not reached through a parent.
        if (p > 0 && p <= table.maxHandle) parentAt[i] = positionOf[p];
        if (parentAt[i] >= 0) ++firstKid[parentAt[i] + 1];
    }
    // Running sums turn the counts into ranges: the children of position p fill kids from
    // firstKid[p] up to firstKid[p + 1]. With parent positions -1, 0, 0, 1 the counts 0, 2, 1, 0,
    // 0 become 0, 2, 3, 3, 3 and kids becomes 1, 2, 3.
    for (size_t i = 0; i < n; ++i) firstKid[i + 1] += firstKid[i];
    std::vector<int32_t> kids(firstKid[n]);
    // A separate write cursor per parent, since firstKid must keep the range starts for the walk
    // below.
    std::vector<int32_t> fill(firstKid.begin(), firstKid.end() - 1);
    for (size_t i = 0; i < n; ++i)
        if (parentAt[i] >= 0) kids[fill[parentAt[i]]++] = static_cast<int32_t>(i);

    std::vector<uint8_t> marked(n, 0);
    std::vector<int32_t> queue{start};
    marked[start] = 1;
    for (size_t q = 0; q < queue.size(); ++q)
        for (int32_t k = firstKid[queue[q]]; k < firstKid[queue[q] + 1]; ++k)
            if (!marked[kids[k]]) {
                marked[kids[k]] = 1;
                queue.push_back(kids[k]);
            }

    // Survivors slide down in their old order, which preserves the order of siblings; the test
    // against i avoids moving an entry onto itself.
    size_t kept = 0;
    int32_t maxHandle = 0;
    for (size_t i = 0; i < n; ++i) {
        if (marked[i]) continue;
        maxHandle = std::max(maxHandle, items[i].handle);
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
    // Deleting the highest handle lowers the maximum, so the next new entry may receive that
    // number again.
    table.maxHandle = maxHandle;
    return static_cast<int32_t>(n - kept);
}

int32_t Navigation::FindBookmarkH(std::u16string_view title, int32_t page, bool first) {
    OutlineTable& table = tables.outlines;
    // Only a first call takes title and page; later calls ignore both arguments and continue the
    // stored search.
    if (first) {
        table.searchTitle.assign(title);
        table.searchPage = page;
        table.searchNext = 0;
    }
    const auto count = static_cast<int32_t>(table.items.size());
    for (int32_t i = std::max(table.searchNext, 0); i < count; ++i) {
        const Bookmark& entry = table.items[i];
        if (entry.title != table.searchTitle) continue;
        // A negative page matches entries on any page, while 0 matches only those without a page
        // destination.
        if (table.searchPage >= 0 && static_cast<uint32_t>(table.searchPage) != entry.destPage) continue;
        table.searchNext = i + 1;
        return entry.handle;
    }
    // Further calls then find nothing, unless entries were appended meanwhile or a new search
    // starts.
    table.searchNext = count;
    return 0;
}

bool Navigation::GetBookmarkData(int32_t handle, Bookmark& out) const {
    const int32_t i = BookmarkIndex(handle);
    if (i < 0) return false;
    out = tables.outlines.items[i];
    return true;
}

bool Navigation::GetBookmarkForExport(int32_t handle, Bookmark& out, const char16_t** title,
                                      uint32_t* length) {
    *title = nullptr;
    *length = 0;
    if (!GetBookmarkData(handle, out)) return false;
    // The returned pointer refers to this table-owned copy, not to out, and holds until the next
    // export call rewrites the buffer.
    std::u16string& buffer = tables.outlines.titleBuffer;
    buffer = out.title;
    *title = buffer.c_str();
    *length = static_cast<uint32_t>(buffer.size());
    return true;
}

int32_t Navigation::CompareBookmarksH(int32_t a, int32_t b) const {
    const auto& items = tables.outlines.items;
    const auto count = static_cast<int64_t>(items.size());
    if (a <= 0 || b <= 0 || a > count || b > count) return -1;
    const Bookmark& x = items[a - 1];
    const Bookmark& y = items[b - 1];
    // The open flag, destination values and named destination are not compared, so entries
    // differing only there give 0.
    const bool alike = x.title == y.title && x.parent == y.parent && x.destPage == y.destPage &&
                       x.destType == y.destType && x.style == y.style && x.color == y.color;
    return alike ? 0 : 1;
}

}  // namespace zorva

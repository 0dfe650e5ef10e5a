#include "document/outlines.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "document/doc.h"

namespace zorva {

int32_t MapBookmarkStyle(uint32_t style) {
    const bool bold = (style & 0xFFC00002u) == 2 || style > 0x257FFFFFu;
    return static_cast<int32_t>((style & 1u) | (bold ? 2u : 0u));
}

int32_t TRuzuvAduDoc::BookmarkIndex(int32_t handle) const {
    const auto& items = content.navigation.outlines.items;
    // While nothing was deleted a handle is its own position.
    if (handle >= 1 && static_cast<size_t>(handle) <= items.size() && items[handle - 1].handle == handle)
        return handle - 1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].handle == handle) return static_cast<int32_t>(i);
    return -1;
}

int32_t TRuzuvAduDoc::AddBookmark(std::u16string_view title, int32_t parent, uint32_t page, bool open) {
    if (!content.open) return 0;
    OutlineTable& table = content.navigation.outlines;
    Bookmark entry;
    entry.title.assign(title);
    entry.destPage = page;
    entry.parent = std::max(parent, 0);
    entry.open = open;
    // One more than the largest live handle: equal to the position while
    // nothing was deleted, and never the handle of a surviving entry.
    entry.handle = table.maxHandle + 1;
    table.items.push_back(std::move(entry));
    table.maxHandle = table.items.back().handle;
    return table.maxHandle;
}

int32_t TRuzuvAduDoc::AddBookmarkNamed(std::u16string_view title, int32_t parent, const std::string& name,
                                       bool open) {
    const int32_t handle = AddBookmark(title, parent, 0, open);
    if (handle > 0) content.navigation.outlines.items.back().namedDest = name;
    return handle;
}

bool TRuzuvAduDoc::SetBookmarkStyleH(int32_t handle, int32_t style, uint32_t color) {
    const int32_t i = BookmarkIndex(handle);
    if (i < 0) return false;
    Bookmark& entry = content.navigation.outlines.items[i];
    entry.style = style;
    entry.color = color;
    return true;
}

bool TRuzuvAduDoc::SetBookmarkDestH(int32_t handle, int32_t type, double a, double b, double c, double d) {
    const int32_t i = BookmarkIndex(handle);
    if (i < 0) return false;
    Bookmark& entry = content.navigation.outlines.items[i];
    entry.destType = type;
    entry.destValues = {a, b, c, d};
    return true;
}

bool TRuzuvAduDoc::ChangeBookmarkH(int32_t handle, std::u16string_view title, int32_t parent, uint32_t page,
                                   bool open) {
    const int32_t i = BookmarkIndex(handle);
    if (i < 0) return false;
    Bookmark& entry = content.navigation.outlines.items[i];
    entry.parent = std::max(parent, 0);
    entry.destPage = page;
    entry.open = open;
    if (!title.empty()) entry.title.assign(title);
    return true;
}

bool TRuzuvAduDoc::ExchangeBookmarksH(int32_t handle1, int32_t handle2) {
    auto& items = content.navigation.outlines.items;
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
    std::swap(items[a].handle, items[b].handle);
    return true;
}

int32_t TRuzuvAduDoc::DeleteBookmarkH(uint32_t handle) {
    OutlineTable& table = content.navigation.outlines;
    auto& items = table.items;
    const int32_t start = BookmarkIndex(static_cast<int32_t>(handle));
    if (start < 0) return 0;
    // Children by parent handle; a breadth-first walk marks the subtree in
    // one pass, and the marks stop it on a parent cycle.
    std::unordered_map<int32_t, std::vector<size_t>> children;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].parent != 0) children[items[i].parent].push_back(i);
    std::vector<uint8_t> marked(items.size(), 0);
    std::deque<size_t> queue{static_cast<size_t>(start)};
    marked[start] = 1;
    while (!queue.empty()) {
        const size_t at = queue.front();
        queue.pop_front();
        const auto found = children.find(items[at].handle);
        if (found == children.end()) continue;
        for (size_t child : found->second)
            if (!marked[child]) {
                marked[child] = 1;
                queue.push_back(child);
            }
    }
    std::vector<Bookmark> kept;
    kept.reserve(items.size());
    int32_t maxHandle = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (marked[i]) continue;
        maxHandle = std::max(maxHandle, items[i].handle);
        kept.push_back(std::move(items[i]));
    }
    const auto removed = static_cast<int32_t>(items.size() - kept.size());
    items = std::move(kept);
    table.maxHandle = maxHandle;
    return removed;
}

int32_t TRuzuvAduDoc::FindBookmarkH(std::u16string_view title, int32_t page, bool first) {
    OutlineTable& table = content.navigation.outlines;
    if (first) {
        table.searchTitle.assign(title);
        table.searchPage = page;
        table.searchNext = 0;
    }
    const auto count = static_cast<int32_t>(table.items.size());
    for (int32_t i = std::max(table.searchNext, 0); i < count; ++i) {
        const Bookmark& entry = table.items[i];
        if (entry.title != table.searchTitle) continue;
        if (table.searchPage >= 0 && static_cast<uint32_t>(table.searchPage) != entry.destPage) continue;
        table.searchNext = i + 1;
        return entry.handle;
    }
    table.searchNext = count;
    return 0;
}

bool TRuzuvAduDoc::GetBookmarkData(int32_t handle, Bookmark& out) const {
    const int32_t i = BookmarkIndex(handle);
    if (i < 0) return false;
    out = content.navigation.outlines.items[i];
    return true;
}

bool TRuzuvAduDoc::GetBookmarkForExport(int32_t handle, Bookmark& out, const char16_t** title,
                                        uint32_t* length) {
    *title = nullptr;
    *length = 0;
    if (!GetBookmarkData(handle, out)) return false;
    std::u16string& buffer = content.navigation.outlines.titleBuffer;
    buffer = out.title;
    *title = buffer.c_str();
    *length = static_cast<uint32_t>(buffer.size());
    return true;
}

int32_t TRuzuvAduDoc::CompareBookmarksH(int32_t a, int32_t b) const {
    const auto& items = content.navigation.outlines.items;
    const auto count = static_cast<int64_t>(items.size());
    if (a <= 0 || b <= 0 || a > count || b > count) return -1;
    const Bookmark& x = items[a - 1];
    const Bookmark& y = items[b - 1];
    const bool alike = x.title == y.title && x.parent == y.parent && x.destPage == y.destPage &&
                       x.destType == y.destType && x.style == y.style && x.color == y.color;
    return alike ? 0 : 1;
}

}  // namespace zorva

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/doc.h"
#include "document/named_dests.h"
#include "document/navigation.h"
#include "document/packed_color.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

constexpr int32_t kTopLevel = -1;

// The tree the flat outline table describes, as links between positions.
struct OutlineLinks {
    std::vector<int32_t> parent;  // position or kTopLevel
    std::vector<int32_t> next, prev, first, last;
    std::vector<int32_t> visible;  // descendants shown when the entry is open
    int32_t firstTop = -1;
    int32_t lastTop = -1;
    int32_t rootCount = 0;
};

std::vector<int32_t> ResolveParents(const std::vector<Bookmark>& items) {
    std::unordered_map<int32_t, int32_t> byHandle;
    byHandle.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) byHandle.emplace(items[i].handle, static_cast<int32_t>(i));
    std::vector<int32_t> parent(items.size(), kTopLevel);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].parent == 0) continue;
        // An entry whose parent is gone would be unreachable from the root;
        // it is shown at the top level instead.
        const auto found = byHandle.find(items[i].parent);
        if (found != byHandle.end()) parent[i] = found->second;
    }
    return parent;
}

// An entry that is its own ancestor would make a /Parent-/First cycle that
// readers cannot walk; every entry on such a cycle goes to the top level.
void BreakParentCycles(std::vector<int32_t>& parent) {
    enum : uint8_t { kNew, kOnPath, kDone };
    std::vector<uint8_t> state(parent.size(), kNew);
    std::vector<int32_t> path;
    for (size_t start = 0; start < parent.size(); ++start) {
        path.clear();
        int32_t at = static_cast<int32_t>(start);
        while (at >= 0 && state[at] == kNew) {
            state[at] = kOnPath;
            path.push_back(at);
            at = parent[at];
        }
        if (at >= 0 && state[at] == kOnPath) {
            size_t from = path.size();
            while (path[from - 1] != at) --from;
            for (size_t k = from - 1; k < path.size(); ++k) parent[path[k]] = kTopLevel;
        }
        for (int32_t node : path) state[node] = kDone;
    }
}

OutlineLinks LinkOutline(const std::vector<Bookmark>& items) {
    const size_t n = items.size();
    OutlineLinks links;
    links.parent = ResolveParents(items);
    BreakParentCycles(links.parent);
    links.next.assign(n, -1);
    links.prev.assign(n, -1);
    links.first.assign(n, -1);
    links.last.assign(n, -1);
    links.visible.assign(n, 0);

    // Siblings are linked in table order; the top level acts as one parent.
    std::vector<int32_t> roots;
    for (size_t k = 0; k < n; ++k) {
        const auto i = static_cast<int32_t>(k);
        const int32_t p = links.parent[i];
        int32_t& first = p >= 0 ? links.first[p] : links.firstTop;
        int32_t& last = p >= 0 ? links.last[p] : links.lastTop;
        if (first < 0) first = i;
        if (last >= 0) {
            links.prev[i] = last;
            links.next[last] = i;
        }
        last = i;
        if (p == kTopLevel) roots.push_back(i);
    }

    // Breadth-first order from the roots, summed up in reverse, so the
    // counts need no recursion however deep the tree is.
    std::vector<int32_t> order = roots;
    for (size_t k = 0; k < order.size(); ++k)
        for (int32_t c = links.first[order[k]]; c >= 0; c = links.next[c]) order.push_back(c);
    for (size_t k = order.size(); k-- > 0;) {
        const int32_t i = order[k];
        const int32_t shown = 1 + (items[i].open ? links.visible[i] : 0);
        if (links.parent[i] >= 0)
            links.visible[links.parent[i]] += shown;
        else
            links.rootCount += shown;
    }
    return links;
}

std::string TitleText(const std::u16string& title) {
    return title.empty() ? std::string("\xFE\xFF", 2) : PdfTextBEFromU16(title);
}

IPtr<IPdfArray> ColorArray(uint32_t color) {
    IPtr<IPdfArray> rgb = PdfArray();
    for (int i = 0; i < 3; ++i) rgb->Add(PdfReal(PackedComponent(color, i)));
    return rgb;
}

}  // namespace

IPtr<IPdfArray> DocSerializer::DestinationArray(const IPtr<IPdfObj>& page, int32_t type, const double* v,
                                                bool zeroAsNull) {
    struct View {
        const char* name;
        int values;
    };
    static const View kViews[] = {{"XYZ", 3},  {"Fit", 0},  {"FitH", 1},  {"FitV", 1},
                                  {"FitR", 4}, {"FitB", 0}, {"FitBH", 1}, {"FitBV", 1}};
    const View& view = type >= 1 && type <= 7 ? kViews[type] : kViews[0];
    IPtr<IPdfArray> dest = PdfArray();
    dest->Add(page);
    dest->Add(PdfNameObj(view.name));
    const bool xyz = &view == &kViews[0];
    for (int k = 0; k < view.values; ++k)
        dest->Add(xyz && zeroAsNull && v[k] == 0 ? PdfNull() : PdfReal(v[k]));
    return dest;
}

void DocSerializer::NumberBookmarks() {
    const auto& items = doc_.Part<Navigation>().tables.outlines.items;
    bookmarkNums_.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) bookmarkNums_.push_back(xref_.AllocObj());
}

void DocSerializer::WriteOutlines() {
    if (outlineRootNum_ == 0) return;
    auto& items = doc_.Part<Navigation>().tables.outlines.items;
    const OutlineLinks links = LinkOutline(items);
    const auto ref = [this](int32_t i) { return PdfRef(bookmarkNums_[i], 0); };

    IPtr<IPdfDict> root = PdfDict();
    root->Put("Type", PdfNameObj("Outlines"));
    if (links.firstTop >= 0) {
        root->Put("First", ref(links.firstTop));
        root->Put("Last", ref(links.lastTop));
    }
    root->Put("Count", PdfInt(links.rootCount));
    WriteObj(outlineRootNum_, root);

    // Only names the file's /Dests carries can be targets.
    std::unordered_set<std::string> destNames;
    for (const NamedDest* row : WrittenNamedDests(doc_.Part<Navigation>().tables.dests, pageCount_))
        destNames.insert(row->name);

    for (size_t k = 0; k < items.size(); ++k) {
        const auto i = static_cast<int32_t>(k);
        Bookmark& entry = items[i];
        entry.objectNumber = static_cast<int32_t>(bookmarkNums_[i]);
        IPtr<IPdfDict> item = PdfDict();
        item->Put("Title", PdfHexStr(TitleText(entry.title)));
        const int32_t parent = links.parent[i];
        item->Put("Parent", parent >= 0 ? ref(parent) : PdfRef(outlineRootNum_, 0));
        // A bound action replaces the destination: an item has one or the other.
        if (IPtr<IPdfDict> action = OutlineAction(entry.handle)) {
            item->Put("A", action);
        } else if (!entry.namedDest.empty()) {
            // A name that matches no destination gives no target at all.
            if (destNames.count(entry.namedDest)) item->Put("Dest", PdfLitStr(entry.namedDest));
        } else if (entry.destPage >= 1 && entry.destPage <= static_cast<uint32_t>(pageCount_)) {
            item->Put("Dest", DestinationArray(PdfRef(pageNums_[entry.destPage - 1], 0), entry.destType,
                                               entry.destValues.data(), true));
        }
        if (links.next[i] >= 0) item->Put("Next", ref(links.next[i]));
        if (links.prev[i] >= 0) item->Put("Prev", ref(links.prev[i]));
        if (links.first[i] >= 0) {
            item->Put("First", ref(links.first[i]));
            item->Put("Last", ref(links.last[i]));
            item->Put("Count", PdfInt(entry.open ? links.visible[i] : -links.visible[i]));
        }
        if (entry.color != 0) item->Put("C", ColorArray(entry.color));
        if (entry.style != 0) item->Put("F", PdfInt(entry.style));
        WriteObj(bookmarkNums_[i], item);
    }
}

}  // namespace zorva

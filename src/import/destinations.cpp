// Named and explicit destinations and the links of the import file.

#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/navigation.h"
#include "import/import_state.h"

namespace zorva {

namespace {

// Guided descent of a name tree: levels 0 to 63.
constexpr int32_t kDescentLevels = 64;
// Reading a whole name tree: nodes above this level are dropped.
constexpr int32_t kMaxTreeLevel = 64;
// Reading a whole name tree: at most this many nodes are taken off the stack.
constexpr int32_t kMaxTreePops = 200000;

// A null object matches no kind, so callers can test the result of a lookup directly.
bool IsKind(const IPtr<IPdfObj>& obj, PdfObjKind kind) { return obj && obj->Kind() == kind; }

IPtr<IPdfArray> AsArray(const IPtr<IPdfObj>& obj) { return DynamicIPtrCast<IPdfArray>(obj); }

// A link annotation: a dictionary whose /Subtype is /Link.
IPtr<IPdfDict> AsLink(PdfSourceDoc& source, const IPtr<IPdfObj>& annot) {
    IPtr<IPdfDict> dict = source.DerefDict(annot);
    if (!dict || PdfGetName(source.DerefKey(dict, "Subtype")) != "Link") return {};
    return dict;
}

// The name tree of the import file's named destinations, or null.
IPtr<IPdfDict> DestsTreeRoot(PdfSourceDoc& source, const IPtr<IPdfDict>& catalog) {
    const IPtr<IPdfDict> names = source.DerefDict(catalog->Get("Names"));
    return names ? source.DerefDict(names->Get("Dests")) : IPtr<IPdfDict>();
}

// Adds the pairs of a /Names array; a name keeps its first value.
void LoadLeaf(PdfSourceDoc& source, const IPtr<IPdfArray>& pairs, NamedDestCache& cache) {
    // Names and values alternate. A last name without a value is left out: with 5 items, i takes 0
    // and 2, and item 4 is not read.
    if (!pairs || pairs->Count() < 2) return;
    for (int32_t i = 0; i + 1 < pairs->Count(); i += 2) {
        const IPtr<IPdfObj> key = source.Deref(pairs->Items(i));
        // A key that is no string is filed under the empty name, so the pairs after it keep their
        // positions.
        const std::string name = IsKind(key, PdfObjKind::String) ? PdfGetStr(key) : std::string();
        // The value is stored as it stands in the array, often a reference; the lookup resolves it
        // when the name is asked for.
        cache.map.emplace(name, pairs->Items(i + 1));
    }
}

}  // namespace

// Gives the destination a name stands for in the current import file, or null. The cache serves
// one file at a time, and this is where it is tied to that file: LookupNamedDestH uses the cache
// without checking whose names it holds.
IPtr<IPdfObj> ImportState::ResolveSourceNamedDestH(const std::string& name) {
    if (!ctx.source) return {};
    const IPtr<IPdfDict> catalog = ctx.source->Catalog();
    if (!catalog) return {};
    NamedDestCache& cache = ctx.namedDests;
    // The three fields change together. If complete stayed true from the file before, each name of
    // the new file would count as missing.
    if (cache.source != ctx.source.get()) {
        cache.map.clear();
        cache.source = ctx.source.get();
        cache.complete = false;
    }
    IPtr<IPdfObj> value = LookupNamedDestH(catalog, name);
    // A name may lead to a dictionary that holds the destination under /D instead of to the
    // destination itself.
    if (const IPtr<IPdfDict> dict = DynamicIPtrCast<IPdfDict>(value)) value = ctx.source->DerefKey(dict, "D");
    return value;
}

// Searches in steps of rising cost: the cache, then one path down the name tree guided by /Limits,
// then the whole tree if a kid without usable limits blocks that path. When the path ends without
// a leaf, the catalog's /Dests dictionary is asked.
IPtr<IPdfObj> ImportState::LookupNamedDestH(const IPtr<IPdfDict>& catalog, const std::string& name) {
    if (!ctx.source || !catalog) return {};
    PdfSourceDoc& source = *ctx.source;
    NamedDestCache& cache = ctx.namedDests;
    const auto cached = [&]() -> IPtr<IPdfObj> {
        const auto it = cache.map.find(name);
        return it == cache.map.end() ? IPtr<IPdfObj>() : source.Deref(it->second);
    };
    // Tests for the name, not for a value: a known name whose value resolves to null ends the
    // search here too.
    if (cache.map.count(name)) return cached();
    if (cache.complete) return {};

    const IPtr<IPdfDict> root = DestsTreeRoot(source, catalog);
    bool loadAll = false;
    IPtr<IPdfDict> node = root;
    // The level bound also ends the descent when /Kids lead back to a node above.
    for (int32_t level = 0; node && level < kDescentLevels && !loadAll; ++level) {
        // A node with a /Names array counts as a leaf, even if it has /Kids as well. All its pairs
        // go into the cache, so later lookups of neighbouring names need no descent.
        if (const IPtr<IPdfArray> pairs = AsArray(source.Deref(node->Get("Names")))) {
            // A leaf ends the search: other sources are not tried after it.
            LoadLeaf(source, pairs, cache);
            return cached();
        }
        const IPtr<IPdfArray> kids = AsArray(source.Deref(node->Get("Kids")));
        IPtr<IPdfDict> chosen;
        for (int32_t i = 0; kids && i < kids->Count() && !chosen; ++i) {
            const IPtr<IPdfDict> kid = source.DerefDict(kids->Items(i));
            if (!kid) continue;
            const IPtr<IPdfArray> limits = AsArray(source.Deref(kid->Get("Limits")));
            // Without both limits the kid can be neither chosen nor ruled out, so the guided
            // descent is given up. An earlier kid whose range holds the name ends the loop before
            // this is reached.
            if (!limits || limits->Count() < 2) {
                loadAll = true;
                break;
            }
            // With limits "ab" and "b", the name "abc" is inside, as "ab" is its prefix, while
            // "ba" sorts after "b" and is outside.
            const std::string low = PdfGetStr(source.Deref(limits->Items(0)));
            const std::string high = PdfGetStr(source.Deref(limits->Items(1)));
            // std::string compares bytes as unsigned, a shorter prefix first.
            if (low <= name && name <= high) chosen = kid;
        }
        // When no kid covers the name this is null, which ends the loop and leads to the /Dests
        // fallback.
        node = chosen;
    }

    if (loadAll) {
        // From here on a name missing from the cache is answered with null at once, without
        // reading the tree again.
        cache.complete = true;
        // As emplace keeps the first value, names cached earlier stand, then these entries, then
        // those of the tree read below.
        if (const IPtr<IPdfDict> dests = source.DerefDict(catalog->Get("Dests")))
            for (int32_t i = 0; i < dests->Count(); ++i) cache.map.emplace(dests->KeyAt(i), dests->ValAt(i));
        // Depth first, left to right; a node reached twice through /Kids
        // references is read once, so looping trees end early.
        std::vector<std::pair<IPtr<IPdfObj>, int32_t>> stack;
        // Holds object numbers. Direct kids have none and are not recorded; the level and node
        // caps bound them.
        std::unordered_set<uint32_t> seen;
        const IPtr<IPdfDict> names = source.DerefDict(catalog->Get("Names"));
        const IPtr<IPdfObj> rootValue = names ? names->Get("Dests") : IPtr<IPdfObj>();
        // The root is recorded as well, so a kid that refers back to it is not read a second time.
        if (const uint32_t num = PdfGetRefNum(rootValue)) seen.insert(num);
        stack.emplace_back(rootValue, 0);
        for (int32_t pops = 0; !stack.empty() && pops < kMaxTreePops; ++pops) {
            auto [value, level] = std::move(stack.back());
            stack.pop_back();
            if (level > kMaxTreeLevel) continue;
            const IPtr<IPdfDict> dict = source.DerefDict(value);
            if (!dict) continue;
            LoadLeaf(source, AsArray(source.Deref(dict->Get("Names"))), cache);
            const IPtr<IPdfArray> kids = AsArray(source.Deref(dict->Get("Kids")));
            if (!kids) continue;
            // Pushed last to first because the stack hands back the newest entry first: kids A, B,
            // C go on as C, B, A and are read as A, B, C. This order decides which value a
            // duplicate name keeps.
            for (int32_t i = kids->Count() - 1; i >= 0; --i) {
                IPtr<IPdfObj> kid = kids->Items(i);
                const uint32_t num = PdfGetRefNum(kid);
                if (num && !seen.insert(num).second) continue;
                stack.emplace_back(std::move(kid), level + 1);
            }
        }
        return cached();
    }

    // Fallback to the catalog's /Dests dictionary, one entry at a time.
    const IPtr<IPdfDict> dests = source.DerefDict(catalog->Get("Dests"));
    // Reached when the descent met no leaf: there is no tree, no range covers the name, or the
    // levels ran out.
    if (!dests || !dests->HasKey(name)) return {};
    const IPtr<IPdfObj> raw = dests->Get(name);
    cache.map.emplace(name, raw);
    return source.Deref(raw);
}

// Gives the page of the import file, counted from 1, or 0 if the destination leads to none.
// Strings and names go through the named lookup first; what remains must be an array, or a
// dictionary with one under /D, whose first item tells the page.
int32_t ImportState::ImpResolveDestPage(const IPtr<IPdfObj>& dest) {
    if (!ctx.source || !dest) return 0;
    PdfSourceDoc& source = *ctx.source;
    IPtr<IPdfObj> value = source.Deref(dest);
    if (!value) return 0;
    if (IsKind(value, PdfObjKind::String)) {
        value = ResolveSourceNamedDestH(PdfGetStr(value));
    } else if (IsKind(value, PdfObjKind::Name)) {
        value = ResolveSourceNamedDestH(PdfGetName(value));
    }
    if (!value) return 0;
    if (const IPtr<IPdfDict> dict = DynamicIPtrCast<IPdfDict>(value)) {
        value = source.DerefKey(dict, "D");
        if (!value) return 0;
    }
    const IPtr<IPdfArray> array = AsArray(value);
    if (!array || array->Count() < 1) return 0;
    return ImpDestPageOfFirst(array->Items(0));
}

// The first item is normally a reference to a page object, found by its object number, but a plain
// page index counted from 0 is accepted too. The result counts from 1, with 0 for no page.
int32_t ImportState::ImpDestPageOfFirst(const IPtr<IPdfObj>& first) {
    if (!ctx.source || !first) return 0;
    PdfSourceDoc& source = *ctx.source;
    const std::vector<uint32_t>& numbers = source.GetPageObjNums();
    const int32_t count = static_cast<int32_t>(numbers.size());
    if (const uint32_t num = PdfGetRefNum(first)) {
        PageNumberCache& cache = ctx.pageNumbers;
        // The map is rebuilt when the file or its number of pages differs from what it was made
        // for.
        if (cache.source != &source || cache.pageCount != count) {
            cache.map.clear();
            // A page object listed twice keeps its first position, and pages without an object
            // number are left out.
            for (int32_t i = 0; i < count; ++i)
                if (numbers[static_cast<size_t>(i)] != 0)
                    cache.map.emplace(numbers[static_cast<size_t>(i)], i);
            cache.source = &source;
            cache.pageCount = count;
        }
        const auto it = cache.map.find(num);
        if (it != cache.map.end()) return it->second + 1;
    }
    // Also reached by a reference that is no known page, as it may still lead to a number.
    const IPtr<IPdfObj> value = source.Deref(first);
    const double limit = count > 0 ? count : source.PageCount();
    // Kept as a double so that a huge value is compared with the limit before the cast to int32_t,
    // which it could overflow. 3.0 gives page 4; 3.5 leaves the index at -1 and gives 0.
    double index = -1;
    if (IsKind(value, PdfObjKind::Int)) {
        index = static_cast<double>(PdfGetInt(value, -1));
    } else if (IsKind(value, PdfObjKind::Real)) {
        const double real = PdfGetReal(value, -1);
        if (real >= 0 && std::floor(real) == real) index = real;
    }
    if (index < 0 || !(index < limit)) return 0;
    return static_cast<int32_t>(index) + 1;
}

// Resolves an imported bookmark's destination on first use and keeps the document page in
// destPage. Later calls return that number. Bookmarks count from 1, and a number out of range
// gives 0.
int32_t ImportState::ResolveBookmarkDestH(int32_t bookmark) {
    auto& items = doc_.Part<Navigation>().tables.outlines.items;
    if (bookmark < 1 || static_cast<size_t>(bookmark) > items.size()) return 0;
    const size_t at = static_cast<size_t>(bookmark - 1);
    if (items[at].importedDest) {
        const IPtr<IPdfObj> dest = items[at].importedDest;
        const void* owner = items[at].importSource;
        int32_t page = 0;
        WithImportCtx(static_cast<RetainedImport*>(items[at].retainedImport), [&] {
            // Only the file the destination came from can resolve it.
            if (!ctx.source || ctx.source.get() != owner) return;
            const int32_t sourcePage = ImpResolveDestPage(dest);
            if (sourcePage < 1) return;
            // A page of the import file means the document page it landed on.
            const int32_t landed = LandedPageOfSource(sourcePage - 1);
            // Both indexes count from 0: source page 3 is asked for as 2, and if it landed at 7
            // the bookmark gets page 8.
            page = landed >= 0 ? landed + 1 : 0;
        });
        // A failed attempt is stored as 0, and clearing importedDest keeps it from being tried
        // again.
        items[at].destPage = static_cast<uint32_t>(page);
        items[at].importedDest = IPtr<IPdfObj>();
    }
    return static_cast<int32_t>(items[at].destPage);
}

void ImportState::ResolveAllBookmarkDests() {
    auto& items = doc_.Part<Navigation>().tables.outlines.items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].importedDest) ResolveBookmarkDestH(static_cast<int32_t>(i + 1));
}

// Counts with the same test and order as GetImportPageLink, so 0 up to this count less one are the
// valid link numbers there.
int32_t ImportState::GetImportPageLinkCount(int32_t page) {
    if (!ctx.source) return 0;
    PdfSourceDoc& source = *ctx.source;
    const IPtr<IPdfDict> pageDict = source.GetPage(page);
    if (!pageDict) return 0;
    const IPtr<IPdfArray> annots = AsArray(source.DerefKey(pageDict, "Annots"));
    if (!annots) return 0;
    int32_t links = 0;
    for (int32_t i = 0; i < annots->Count(); ++i)
        if (AsLink(source, annots->Items(i))) ++links;
    return links;
}

// The outputs are zeroed first, so a link without a usable /Rect or page target still returns
// true, with zeros in those places.
bool ImportState::GetImportPageLink(int32_t page, int32_t link, double& x1, double& y1, double& x2,
                                    double& y2, int32_t& destPage) {
    x1 = y1 = x2 = y2 = 0;
    destPage = 0;
    if (!ctx.source) return false;
    PdfSourceDoc& source = *ctx.source;
    const IPtr<IPdfDict> pageDict = source.GetPage(page);
    if (!pageDict) return false;
    const IPtr<IPdfArray> annots = AsArray(source.DerefKey(pageDict, "Annots"));
    if (!annots) return false;
    IPtr<IPdfDict> found;
    // seen advances on links alone: for a text note followed by two links, link 1 is the third
    // annotation.
    for (int32_t i = 0, seen = 0; i < annots->Count() && !found; ++i) {
        IPtr<IPdfDict> dict = AsLink(source, annots->Items(i));
        if (dict && seen++ == link) found = std::move(dict);
    }
    if (!found) return false;

    const IPtr<IPdfArray> rect = AsArray(source.DerefKey(found, "Rect"));
    if (rect && rect->Count() >= 4) {
        const auto number = [&](int32_t i) { return PdfGetReal(source.Deref(rect->Items(i)), 0.0); };
        x1 = number(0);
        y1 = number(1);
        x2 = number(2);
        y2 = number(3);
        // A rectangle may name its corners in either order: 200 50 100 80 becomes 100 50 200 80.
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
    }

    // /Dest takes precedence over the action, of which only the GoTo kind leads to a page of this
    // same file.
    IPtr<IPdfObj> dest = found->Get("Dest");
    if (!dest) {
        const IPtr<IPdfDict> action = source.DerefDict(found->Get("A"));
        if (action && PdfGetName(source.DerefKey(action, "S")) == "GoTo") dest = action->Get("D");
    }
    if (dest) destPage = ImpResolveDestPage(dest);
    return true;
}

}  // namespace zorva

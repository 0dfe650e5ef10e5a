#include <algorithm>
#include <array>
#include <cstring>

#include "reader/source_doc.h"
#include "reader/source_lock.h"
#include "reader/stream_decode.h"

namespace zorva {

namespace {

constexpr std::array<const char*, 4> kInheritable = {"MediaBox", "Resources", "CropBox", "Rotate"};
constexpr int kMaxTreeDepth = 65;
constexpr size_t kMaxPages = 200000;
// Nodes one walk may enter: trees whose nodes list one another repeatedly
// would otherwise take exponential time within the depth limit, while no
// tree without such repetition comes near this.
constexpr int64_t kMaxNodeVisits = 4 * int64_t{kMaxPages} + 100000;
// Times one walk lists the kids of one inner node. A tree lists each once;
// small repetitions are expanded as other readers do, larger ones are cut.
constexpr int32_t kMaxNodeExpansions = 64;

IPtr<IPdfDict> EnrichPage(const IPtr<IPdfDict>& page, const IPtr<IPdfDict>& inherited) {
    IPtr<IPdfDict> out = PdfDict();
    for (int32_t i = 0; i < page->Count(); ++i) out->Put(page->KeyAt(i), page->ValAt(i));
    if (inherited) {
        for (const char* key : kInheritable)
            if (!out->HasKey(key) && inherited->HasKey(key)) out->Put(key, inherited->Get(key));
    }
    return out;
}

IPtr<IPdfDict> ChildInherited(const IPtr<IPdfDict>& inherited, const IPtr<IPdfDict>& node) {
    IPtr<IPdfDict> out = PdfDict();
    for (const char* key : kInheritable)
        if (inherited && inherited->HasKey(key)) out->Put(key, inherited->Get(key));
    for (const char* key : kInheritable)
        if (node->HasKey(key)) out->Put(key, node->Get(key));
    return out;
}

}  // namespace

int32_t PdfSourceDoc::HeaderVersion() {
    if (!stream) return -1;
    char head[33] = {};
    size_t got = 0;
    {
        SourceExclusiveScope scope(cacheLock, LockDepth());
        stream->Seek(0, SeekOrigin::Begin);
        got = stream->Read(head, 32);
    }
    if (got < 8) return -1;
    const std::string text(head, got);
    const size_t at = text.find("%PDF-");
    if (at == std::string::npos || at + 7 >= got || text[at + 6] != '.') return -1;
    const char major = text[at + 5], minor = text[at + 7];
    if (major == '2') return 8;
    if (major == '1' && minor >= '0' && minor <= '7') return minor - '0';
    return -1;
}

IPtr<IPdfDict> PdfSourceDoc::Catalog() {
    IPtr<IPdfDict> trailer = Trailer();
    return trailer ? DerefDict(trailer->Get("Root")) : nullptr;
}

// The catalog's "Pages" value as stored. A table that lacks the catalog or
// its page-tree root (or marks them free) would otherwise give a file with
// zero pages where a scan finds them, so that starts the one repair.
IPtr<IPdfObj> PdfSourceDoc::PagesValue() {
    IPtr<IPdfDict> catalog = Catalog();
    IPtr<IPdfObj> pagesValue = catalog ? catalog->Get("Pages") : nullptr;
    if (DerefDict(pagesValue) || !usable || !TryRebuildXRef()) return pagesValue;
    catalog = Catalog();
    return catalog ? catalog->Get("Pages") : nullptr;
}

int32_t PdfSourceDoc::PageCount() {
    SourceExclusiveScope scope(cacheLock, LockDepth());
    // /Count is what the file claims, not what it holds: only the bounded,
    // cycle-checked walk agrees with the pages GetPage can return, and its
    // list is kept, so counting again costs nothing.
    if (!EnsurePages()) return 0;
    return static_cast<int32_t>(pages.size());
}

// A leaf of the tree: /Type /Page, or, as other readers take it, a node
// below the root whose /Type is missing or wrong and that has no /Kids
// entry, whether or not it names its /Parent (damaged files lose the start
// of a page dictionary). /Type /Pages and any node with /Kids is inner.
bool PdfSourceDoc::IsPageNode(const IPtr<IPdfDict>& dict, int depth) {
    const std::string type = PdfGetName(DerefKey(dict, "Type"));
    if (type == "Page") return true;
    if (type == "Pages" || depth == 0) return false;
    return !dict->HasKey("Kids");
}

// The node's dictionary when the walk may enter it: within the depth and
// visit limits and not already on the current path (a tree that lists a
// node below itself would otherwise repeat that subtree down to the limit).
IPtr<IPdfDict> PdfSourceDoc::EnterNode(const IPtr<IPdfObj>& node, int depth, TreeWalk& walk) {
    if (depth >= kMaxTreeDepth || ++walk.visits > kMaxNodeVisits) return nullptr;
    IPtr<IPdfDict> dict = DerefDict(node);
    if (!dict || std::find(walk.path.begin(), walk.path.end(), dict.get()) != walk.path.end()) return nullptr;
    return dict;
}

IPtr<IPdfArray> PdfSourceDoc::KidsToWalk(const IPtr<IPdfDict>& node, TreeWalk& walk) {
    if (++walk.expansions[node.get()] > kMaxNodeExpansions) return nullptr;
    return DynamicIPtrCast<IPdfArray>(DerefKey(node, "Kids"));
}

void PdfSourceDoc::CollectPages(const IPtr<IPdfObj>& node, const IPtr<IPdfDict>& inherited, int depth,
                                std::vector<IPtr<IPdfDict>>& list, TreeWalk& walk) {
    if (list.size() > kMaxPages) return;
    IPtr<IPdfDict> dict = EnterNode(node, depth, walk);
    if (!dict) return;
    if (IsPageNode(dict, depth)) {
        // A page the tree lists again under the same parent is one page:
        // its entries are gathered once and shared.
        auto& last = walk.enriched[dict.get()];
        if (!last.second || last.first != inherited) last = {inherited, EnrichPage(dict, inherited)};
        list.push_back(last.second);
        return;
    }
    IPtr<IPdfArray> kids = KidsToWalk(dict, walk);
    if (!kids) return;
    const IPtr<IPdfDict> child = ChildInherited(inherited, dict);
    walk.path.push_back(dict.get());
    for (int32_t i = 0; i < kids->Count() && list.size() <= kMaxPages; ++i)
        CollectPages(kids->Items(i), child, depth + 1, list, walk);
    walk.path.pop_back();
}

bool PdfSourceDoc::EnsurePages() {
    if (pagesReady) return true;
    pages.clear();
    IPtr<IPdfObj> root = PagesValue();
    if (!root) return false;
    TreeWalk walk;
    CollectPages(root, nullptr, 0, pages, walk);
    pagesReady = true;
    return true;
}

IPtr<IPdfDict> PdfSourceDoc::GetPage(int32_t index) {
    SourceExclusiveScope scope(cacheLock, LockDepth());
    if (index < 0 || !EnsurePages()) return nullptr;
    return static_cast<size_t>(index) < pages.size() ? pages[static_cast<size_t>(index)] : nullptr;
}

void PdfSourceDoc::CollectPageNums(const IPtr<IPdfObj>& node, int depth, TreeWalk& walk) {
    IPtr<IPdfDict> dict = EnterNode(node, depth, walk);
    if (!dict) return;
    if (IsPageNode(dict, depth)) {
        const auto* ref = node->Kind() == PdfObjKind::Ref ? dynamic_cast<IPdfRefNums*>(node.get()) : nullptr;
        pageObjNums.push_back(ref ? ref->RefObjNum() : 0);
        return;
    }
    IPtr<IPdfArray> kids = KidsToWalk(dict, walk);
    if (!kids) return;
    walk.path.push_back(dict.get());
    for (int32_t i = 0; i < kids->Count() && pageObjNums.size() <= kMaxPages; ++i)
        CollectPageNums(kids->Items(i), depth + 1, walk);
    walk.path.pop_back();
}

const std::vector<uint32_t>& PdfSourceDoc::GetPageObjNums() {
    SourceExclusiveScope scope(cacheLock, LockDepth());
    if (!pageObjNumsReady) {
        pageObjNums.clear();
        IPtr<IPdfObj> root = PagesValue();
        if (Catalog()) {
            TreeWalk walk;
            CollectPageNums(root, 0, walk);
            pageObjNumsReady = true;
        }
    }
    return pageObjNums;
}

std::string PdfSourceDoc::DecodeContentStream(const IPtr<IPdfObj>& obj) {
    IPtr<IPdfStreamObj> s = DynamicIPtrCast<IPdfStreamObj>(Deref(obj));
    if (!s) return {};
    // The first filter reads the stored bytes in place; only results are copies.
    const std::string_view stored =
        s->DataSize() ? std::string_view(reinterpret_cast<const char*>(s->DataPtr()), s->DataSize())
                      : std::string_view();
    IPtr<IPdfObj> filter = DerefKey(s, "Filter");
    if (!filter) return std::string(stored);
    if (IPtr<IPdfArray> chain = DynamicIPtrCast<IPdfArray>(filter)) {
        if (chain->Count() == 0) return std::string(stored);
        std::string data = DecodeOneContentFilter(PdfGetName(Deref(chain->Items(0))), stored);
        for (int32_t i = 1; i < chain->Count(); ++i)
            data = DecodeOneContentFilter(PdfGetName(Deref(chain->Items(i))), data);
        return data;
    }
    return DecodeOneContentFilter(PdfGetName(filter), stored);
}

bool PdfSourceDoc::GetPageContentDecoded(int32_t index, std::string& bytes) {
    bytes.clear();
    IPtr<IPdfDict> page = GetPage(index);
    if (!page) return false;
    IPtr<IPdfObj> contents = DerefKey(page, "Contents");
    if (IPtr<IPdfArray> parts = DynamicIPtrCast<IPdfArray>(contents)) {
        for (int32_t i = 0; i < parts->Count(); ++i) {
            bytes += DecodeContentStream(parts->Items(i));
            bytes.push_back('\n');
        }
    } else if (contents) {
        bytes = DecodeContentStream(contents);
    }
    return true;
}

bool PdfSourceDoc::BoxNumbers(const IPtr<IPdfArray>& box, std::array<double, 4>& out) {
    if (!box || box->Count() < 4) return false;
    // An item that is no number reads as 0, as it always has here: the
    // readers differ on such boxes.
    for (int32_t i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = PdfGetReal(Deref(box->Items(i)), 0);
    return true;
}

bool PdfSourceDoc::GetPageBox(int32_t index, const char* boxName, double& x1, double& y1, double& x2,
                              double& y2) {
    IPtr<IPdfDict> page = GetPage(index);
    if (!page) return false;
    IPtr<IPdfArray> box = DynamicIPtrCast<IPdfArray>(DerefKey(page, boxName));
    std::array<double, 4> v{};
    if (!BoxNumbers(box, v)) return false;
    x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3];
    return true;
}

bool PdfSourceDoc::GetPageMediaBox(int32_t index, double& x1, double& y1, double& x2, double& y2) {
    x1 = 0, y1 = 0, x2 = 612, y2 = 792;
    return GetPageBox(index, "MediaBox", x1, y1, x2, y2);
}

}  // namespace zorva

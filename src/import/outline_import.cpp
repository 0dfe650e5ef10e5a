// The outline of the import file as document bookmarks.

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/navigation.h"
#include "import/import_flags.h"
#include "import/import_state.h"
#include "import/pdf_text_string.h"

namespace zorva {

namespace {

// Items nested deeper than this (depths 0 to 64 are kept) are dropped.
constexpr int32_t kMaxOutlineDepth = 64;
// At most this many items are taken over from one outline.
constexpr int32_t kMaxOutlineItems = 100000;

// The document counts as open for the walk (bookmarks are only made in an
// open document) and gets its own state back however the walk ends.
class OpenForWalk {
public:
    explicit OpenForWalk(bool& open) : open_(open), was_(open) { open_ = true; }
    ~OpenForWalk() { open_ = was_; }
    OpenForWalk(const OpenForWalk&) = delete;
    OpenForWalk& operator=(const OpenForWalk&) = delete;

private:
    bool& open_;
    bool was_;
};

// An item's destination as stored: /Dest, else the /D of its action.
IPtr<IPdfObj> ItemDestination(PdfSourceDoc& source, const IPtr<IPdfDict>& item) {
    if (item->HasKey("Dest")) return item->Get("Dest");
    const IPtr<IPdfDict> action = source.DerefDict(item->Get("A"));
    return action ? action->Get("D") : IPtr<IPdfObj>();
}

// One sibling chain still to walk: its next item, the parent handle and depth.
struct PendingChain {
    IPtr<IPdfObj> item;
    int32_t parent;
    int32_t depth;
};

}  // namespace

int32_t ImportState::ImportBookmarks() {
    if (!ctx.source) return 0;
    PdfSourceDoc& source = *ctx.source;
    const IPtr<IPdfDict> catalog = source.Catalog();
    if (!catalog) return 0;
    const IPtr<IPdfDict> outlines = source.DerefDict(catalog->Get("Outlines"));
    if (!outlines) return 0;
    // One import file's outline is taken over once.
    if (outlineMark == &source) return 0;
    outlineMark = &source;

    OpenForWalk openForWalk(doc_.content.open);
    Navigation& nav = doc_.Part<Navigation>();
    const bool lazy = (static_cast<uint32_t>(doc_.settings.importFlags2) & kImportLazy) != 0;
    int32_t processed = 0;
    // Pre-order through an explicit stack: an item's children are walked
    // before its /Next. An item reached a second time (a looping /Next or
    // /First chain) ends the chain that reached it.
    std::vector<PendingChain> stack;
    std::unordered_set<uint32_t> visited;
    if (outlines->HasKey("First")) stack.push_back({outlines->Get("First"), 0, 0});
    while (!stack.empty() && processed < kMaxOutlineItems) {
        PendingChain chain = std::move(stack.back());
        stack.pop_back();
        if (chain.depth > kMaxOutlineDepth) continue;
        const IPtr<IPdfDict> item = source.DerefDict(chain.item);
        if (!item) continue;
        if (const uint32_t num = PdfGetRefNum(chain.item); num && !visited.insert(num).second) continue;

        const IPtr<IPdfObj> titleValue = source.DerefKey(item, "Title");
        const std::string titleBytes =
            titleValue && titleValue->Kind() == PdfObjKind::String ? PdfGetStr(titleValue) : std::string();
        const IPtr<IPdfObj> dest = ItemDestination(source, item);
        int32_t page = 0;
        if (!lazy && dest) {
            // Bookmarks lead to the document page the source page landed on.
            const int32_t sourcePage = ImpResolveDestPage(dest);
            const int32_t landed = sourcePage >= 1 ? LandedPageOfSource(sourcePage - 1) : -1;
            page = landed >= 0 ? landed + 1 : 0;
        }
        const int32_t handle =
            nav.AddBookmark(DecodePdfTextString(titleBytes), chain.parent, static_cast<uint32_t>(page), true);
        if (lazy && dest) {
            const int32_t at = nav.BookmarkIndex(handle);
            if (at >= 0) {
                Bookmark& entry = nav.tables.outlines.items[static_cast<size_t>(at)];
                entry.importedDest = dest;
                entry.importSource = &source;
            }
        }
        ++processed;

        if (item->HasKey("Next")) stack.push_back({item->Get("Next"), chain.parent, chain.depth});
        if (item->HasKey("First")) stack.push_back({item->Get("First"), handle, chain.depth + 1});
    }
    return processed;
}

}  // namespace zorva

// Document-level settings and trees of the import file's catalog: viewer and
// print settings, named destinations, page labels, document scripts, article
// threads, and through their own importers attachments and the structure
// tree. Pages are reached only through the landing map, so whatever refers
// to a page that did not come over gets no page instead of someone else's.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/doc.h"
#include "document/doc_scripts.h"
#include "document/doc_settings.h"
#include "document/imported_objects.h"
#include "document/navigation.h"
#include "document/page_extras.h"
#include "document/structure.h"
#include "foundation/checked_int.h"
#include "import/import_flags.h"
#include "import/import_state.h"
#include "import/source_tree_walk.h"

namespace zorva {

namespace {

// Upper bound on the beads read for one thread. Closed chains already end at a bead seen before,
// so this matters only for very long chains of distinct beads.
constexpr int kBeadLimit = 100000;

// An integer of the file as a 32-bit value; one that does not fit counts as
// missing.
int32_t Int32Or(const IPtr<IPdfObj>& obj, int32_t fallback) {
    // Read as 64 bits first so the range can be tested before narrowing: 3000000000 yields the
    // fallback instead of a wrapped negative number.
    const int64_t value = PdfGetInt(obj, fallback);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return fallback;
    return static_cast<int32_t>(value);
}

// The position of name in names, or fallback.
int32_t CodeOf(const std::string& name, std::initializer_list<const char*> names, int32_t fallback) {
    // The position is the stored code, so the order of the lists passed in is significant:
    // reordering one changes the meaning of saved settings. The comparison is case-sensitive.
    int32_t code = 0;
    for (const char* candidate : names) {
        if (name == candidate) return code;
        ++code;
    }
    return fallback;
}

// One entry of the page label tree. firstPage is a zero-based page of the import file, style is a
// code from 0 to 5, and firstNumber is the number shown on firstPage.
struct SourceLabel {
    int32_t firstPage;
    int32_t style;
    std::string prefix;
    int32_t firstNumber;
};

// One catalog import: the steps share the source, the flags and the result.
class CatalogImport {
public:
    // The document, state and source are held by reference and must outlive this object.
    CatalogImport(TRuzuvAduDoc& doc, ImportState& state, PdfSourceDoc& source, IPtr<IPdfDict> catalog)
        : doc_(doc), state_(state), source_(source), catalog_(std::move(catalog)) {}

    // Runs the steps in order and tells whether anything was taken over. Layout, viewer
    // preferences and named destinations are imported regardless of the flags; the other steps
    // each need theirs.
    bool Run() {
        const uint32_t flags = static_cast<uint32_t>(doc_.settings.importFlags);
        // Counts as a change whenever the flag is set, whatever the importer found.
        if (flags & kImportEmbeddedFiles) {
            state_.ImportEmbeddedFilesFromSource();
            changed_ = true;
        }
        PageLayoutAndMode();
        ViewerPreferences();
        NamedDestinations();
        // Labels are taken only if the document has none yet, because two sets of ranges would cut
        // into each other. Threads and the structure tree are likewise imported only into a
        // document without their own.
        if ((flags & kImportPageLabels) && doc_.Part<Navigation>().tables.labels.ranges.empty()) PageLabels();
        if (flags & kImportJavaScript) Scripts();
        if ((flags & kImportThreads) && doc_.Part<PageExtras>().tables.threads.empty()) Threads();
        // The importer is the last operand, so it runs only after the flag and both emptiness
        // tests have passed.
        if ((flags & kImportStructure) && doc_.Part<ImportedObjects>().importedStructRoot == 0 &&
            doc_.Part<Structure>().tables.elems.empty() && state_.ImportStructureTreeFromSource())
            changed_ = true;
        return changed_;
    }

private:
    IPtr<IPdfObj> Key(const IPtr<IPdfDict>& dict, const char* key) { return source_.DerefKey(dict, key); }

    void PageLayoutAndMode() {
        DocSetup& setup = doc_.Part<DocSetup>();
        if (catalog_->HasKey("PageLayout")) {
            // An unknown or unreadable name gives -1 and leaves the document's current layout
            // alone; TwoColumnLeft, for example, gives 2.
            const int32_t layout = CodeOf(
                PdfGetName(Key(catalog_, "PageLayout")),
                {"SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight", "TwoPageLeft", "TwoPageRight"},
                -1);
            if (layout >= 0) {
                setup.SetPageLayout(layout);
                changed_ = true;
            }
        }
        if (catalog_->HasKey("PageMode")) {
            const int32_t mode =
                CodeOf(PdfGetName(Key(catalog_, "PageMode")),
                       {"UseNone", "UseOutlines", "UseThumbs", "FullScreen", "UseOC", "UseAttachments"}, -1);
            if (mode >= 0) {
                setup.SetPageMode(mode);
                changed_ = true;
            }
        }
    }

    void ViewerPreferences() {
        IPtr<IPdfDict> prefs = source_.DerefDict(catalog_->Get("ViewerPreferences"));
        if (!prefs) return;
        // The position of a key is its bit number, so the order must not change. HideToolbar and
        // FitWindow together give 1 + 8 = 9.
        static const char* const kFlagKeys[] = {"HideToolbar", "HideMenubar",  "HideWindowUI",
                                                "FitWindow",   "CenterWindow", "DisplayDocTitle"};
        int32_t bits = 0;
        for (int bit = 0; bit < 6; ++bit)
            if (PdfGetBool(Key(prefs, kFlagKeys[bit]), false)) bits |= 1 << bit;
        // When none of the flags is true, the document's existing preferences stay instead of
        // being overwritten with 0.
        if (bits != 0) {
            doc_.Part<DocSetup>().SetViewerPreferences(bits);
            changed_ = true;
        }
        PrintSettings& print = doc_.print;
        const int32_t duplex = CodeOf(PdfGetName(Key(prefs, "Duplex")),
                                      {"Simplex", "DuplexFlipShortEdge", "DuplexFlipLongEdge"}, -1);
        if (duplex >= 0) {
            // Stored modes start at 1: Simplex is 1, the short edge 2 and the long edge 3.
            print.duplexMode = duplex + 1;
            changed_ = true;
        }
        const int32_t copies = Int32Or(Key(prefs, "NumCopies"), 0);
        // A count of 1, a missing one or a nonsensical one leaves the document's setting as it is.
        if (copies > 1) {
            print.copies = copies;
            changed_ = true;
        }
        if (PdfGetBool(Key(prefs, "PickTrayByPDFSize"), false)) {
            print.pickTrayByPdfSize = true;
            changed_ = true;
        }
        if (PdfGetName(Key(prefs, "PrintScaling")) == "None") {
            print.printScalingNone = true;
            changed_ = true;
        }
        // Ranges the document already has are kept whole, not mixed with the imported ones.
        if (!print.pageRanges.empty()) return;
        IPtr<IPdfArray> ranges = DynamicIPtrCast<IPdfArray>(Key(prefs, "PrintPageRange"));
        if (!ranges) return;
        // The array holds pairs of first and last page. An odd number at the end has no partner
        // and is ignored: [1 3 5] gives only 1 to 3.
        for (int32_t i = 0; i + 1 < ranges->Count(); i += 2) {
            print.pageRanges.emplace_back(Int32Or(source_.Deref(ranges->Items(i)), 0),
                                          Int32Or(source_.Deref(ranges->Items(i + 1)), 0));
            changed_ = true;
        }
    }

    void NamedDestinations() {
        Navigation& nav = doc_.Part<Navigation>();
        // Seeding the set with the names already in the document makes its own destinations win
        // over imported ones of the same name.
        for (const NamedDest& row : nav.tables.dests.rows)
            if (!row.name.empty()) destNames_.insert(row.name);
        // Entries of /Dests come first, so they win over the tree's.
        if (IPtr<IPdfDict> dests = source_.DerefDict(catalog_->Get("Dests"))) {
            for (int32_t i = 0; i < dests->Count(); ++i) ImportDest(dests->KeyAt(i), dests->ValAt(i));
        }
        IPtr<IPdfDict> names = source_.DerefDict(catalog_->Get("Names"));
        if (!names) return;
        // Keys of the name tree are strings and may be references, so they are resolved before
        // use; the value is resolved in ImportDest.
        SourceTreeWalk walk(source_, "Names", [this](const IPtr<IPdfObj>& key, const IPtr<IPdfObj>& value) {
            ImportDest(PdfGetStr(source_.Deref(key)), value);
        });
        walk.Walk(names->Get("Dests"), 0);
    }

    // Adds one destination, or silently skips it if the name is empty or taken, the array is
    // unusable, or the target page did not come over.
    void ImportDest(const std::string& name, const IPtr<IPdfObj>& value) {
        if (name.empty() || destNames_.count(name) != 0) return;
        IPtr<IPdfObj> dest = source_.Deref(value);
        // A destination may be wrapped in a dictionary that holds the array under /D.
        if (IPtr<IPdfDict> dict = DynamicIPtrCast<IPdfDict>(dest)) dest = source_.Deref(dict->Get("D"));
        IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(dest);
        if (!array || array->Count() < 1) return;
        // Page numbers change base here: sourcePage counts from 1, the landing map takes and
        // returns positions from 0, and CreateNamedDest gets a number from 1. Source page 5 is
        // looked up as 4; if it landed at 2, the destination goes to page 3.
        const int32_t sourcePage = state_.ImpDestPageOfFirst(array->Items(0));
        if (sourcePage < 1) return;
        const int32_t landed = state_.LandedPageOfSource(sourcePage - 1);
        if (landed < 0) return;
        // A missing or unknown fit name falls back to 0, the code of XYZ.
        const int32_t type = array->Count() >= 2
                                 ? CodeOf(PdfGetName(source_.Deref(array->Items(1))),
                                          {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"}, 0)
                                 : 0;
        double values[4] = {0, 0, 0, 0};
        for (int32_t k = 0; k < 4 && k + 2 < array->Count(); ++k)
            values[k] = PdfGetReal(source_.Deref(array->Items(k + 2)), 0);
        if (doc_.Part<Navigation>().CreateNamedDest(name, landed + 1, type, values[0], values[1], values[2],
                                                    values[3]) > 0) {
            // The name is reserved only after creation succeeded, so a later entry with the same
            // name can still be used if this one failed.
            destNames_.insert(name);
            changed_ = true;
        }
    }

    // Labels are collected first and placed afterwards, because the end of a range is known only
    // once the start of the next one is.
    void PageLabels() {
        std::vector<SourceLabel> labels;
        SourceTreeWalk walk(source_, "Nums", [&](const IPtr<IPdfObj>& key, const IPtr<IPdfObj>& value) {
            const int32_t first = Int32Or(source_.Deref(key), -1);
            IPtr<IPdfDict> label = source_.DerefDict(value);
            if (first < 0 || !label) return;
            const std::string style = PdfGetName(Key(label, "S"));
            // 5 stands for a label without a numbering style, and unknown styles get it too. Case
            // matters: R is 1 and r is 2.
            int32_t code = 5;
            if (style.size() == 1) code = CodeOf(style, {"D", "R", "r", "A", "a"}, 5);
            labels.push_back({first, code, PdfGetStr(Key(label, "P")), Int32Or(Key(label, "St"), 1)});
        });
        walk.Walk(catalog_->Get("PageLabels"), 0);
        AddLandedLabels(labels);
    }

    // A label's range runs from its first page of the import file up to the
    // next label's first page or the file's end. It moves to the first page
    // of that range that came over, counting on from there; a label none of
    // whose pages came over is dropped.
    void AddLandedLabels(const std::vector<SourceLabel>& labels) {
        if (labels.empty()) return;
        std::vector<int32_t> starts;
        for (const SourceLabel& label : labels) starts.push_back(label.firstPage);
        // Sorted without duplicates, so that the next element is always the end of the current
        // range, whatever order the tree was in.
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        const int32_t sourcePages = source_.PageCount();
        // First page of the import file -> (document page, pages skipped).
        std::unordered_map<int32_t, std::pair<int32_t, int32_t>> moved;
        for (size_t i = 0; i < starts.size(); ++i) {
            // The end is clipped to the page count; a label that starts beyond the last page gets
            // an empty range and is dropped.
            const int32_t end = i + 1 < starts.size() ? std::min(starts[i + 1], sourcePages) : sourcePages;
            for (int32_t p = starts[i]; p < end; ++p) {
                const int32_t landed = state_.LandedPageOfSource(p);
                if (landed < 0) continue;
                // The skipped pages are remembered so that numbering continues correctly. If a
                // label starts at page 4 with number 1 and page 6 is the first to land, 2 pages
                // were skipped and the label starts at 3.
                moved[starts[i]] = {landed, p - starts[i]};
                break;
            }
        }
        Navigation& nav = doc_.Part<Navigation>();
        // A label tree must start at page 0; behind pages of the document's
        // own, those keep the plain numbers they would show without labels.
        int32_t lowest = -1;
        for (const auto& [start, to] : moved)
            if (lowest < 0 || to.first < lowest) lowest = to.first;
        // Style code 0 is plain decimal numbering, here counting from 1 with no prefix. If lowest
        // is 0, an imported label already covers page 0; if it is -1, nothing landed and no label
        // is added.
        if (lowest > 0) nav.AddPageLabel(0, 0, std::string(), 1);
        for (const SourceLabel& label : labels) {
            const auto it = moved.find(label.firstPage);
            if (it == moved.end()) continue;
            // Summed in 64 bits, since a start number near the 32-bit limit plus the skipped pages
            // could overflow; if the sum does not fit, the label keeps its original number.
            const int64_t number = static_cast<int64_t>(label.firstNumber) + it->second.second;
            nav.AddPageLabel(static_cast<uint32_t>(it->second.first), label.style, label.prefix,
                             number > std::numeric_limits<int32_t>::max() ? label.firstNumber
                                                                          : static_cast<int32_t>(number));
            changed_ = true;
        }
    }

    void Scripts() {
        IPtr<IPdfDict> names = source_.DerefDict(catalog_->Get("Names"));
        if (!names) return;
        DocScripts& scripts = doc_.Part<DocScripts>();
        SourceTreeWalk walk(source_, "Names", [&](const IPtr<IPdfObj>& key, const IPtr<IPdfObj>& value) {
            const std::string name = PdfGetStr(source_.Deref(key));
            // A script whose name the document already has is not replaced.
            if (name.empty() || scripts.HasName(name)) return;
            IPtr<IPdfDict> action = source_.DerefDict(value);
            if (!action || PdfGetName(Key(action, "S")) != "JavaScript") return;
            const IPtr<IPdfObj> js = Key(action, "JS");
            // /JS is either a text string or a stream; a stream has to be decoded to get at the
            // script.
            const std::string script = dynamic_cast<const IPdfStreamObj*>(js.get())
                                           ? source_.DecodeContentStream(js)
                                           : PdfGetStr(js);
            if (script.empty()) return;
            scripts.AddJavaScript(name, script, false);
            changed_ = true;
        });
        walk.Walk(names->Get("JavaScript"), 0);
    }

    void Threads() {
        IPtr<IPdfArray> threads = DynamicIPtrCast<IPdfArray>(Key(catalog_, "Threads"));
        if (!threads) return;
        PageExtras& extras = doc_.Part<PageExtras>();
        // A bead belongs to one thread: a chain that runs into a bead already
        // placed ends there, so threads sharing one long chain cannot
        // multiply it.
        std::unordered_set<uint32_t> placed;
        for (int32_t t = 0; t < threads->Count(); ++t) {
            IPtr<IPdfDict> thread = source_.DerefDict(threads->Items(t));
            if (!thread) continue;
            IPtr<IPdfDict> info = source_.DerefDict(thread->Get("I"));
            // The thread is created before its beads are read, so one whose chain turns out empty
            // or already taken still exists, with its title.
            extras.CreateArticleThread(info ? PdfGetStr(Key(info, "Title")) : std::string());
            // This reference is valid only until the next thread is created, as the list may then
            // move its elements; it is taken anew in each round.
            std::vector<ArticleBead>& beads = extras.tables.threads.back().beads;
            IPtr<IPdfObj> current = thread->Get("F");
            // A first bead that is not a reference has number 0 and cannot be tracked, so it is
            // read without being marked as placed.
            if (const uint32_t first = PdfGetRefNum(current); first != 0 && !placed.insert(first).second)
                continue;
            for (int n = 0; n < kBeadLimit; ++n) {
                IPtr<IPdfDict> bead = source_.DerefDict(current);
                if (!bead) break;
                double rect[4] = {0, 0, 0, 0};
                IPtr<IPdfArray> r = DynamicIPtrCast<IPdfArray>(Key(bead, "R"));
                if (r && r->Count() >= 4)
                    for (int32_t k = 0; k < 4; ++k) rect[k] = PdfGetReal(source_.Deref(r->Items(k)), 0);
                // /R holds two opposite corners, while a bead stores a corner and a size: [100 200
                // 300 260] becomes x 100, y 200, width 200, height 60.
                beads.push_back(
                    {BeadPage(bead->Get("P")), rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]});
                changed_ = true;
                current = bead->Get("N");
                const uint32_t next = PdfGetRefNum(current);
                // A well-formed chain is a ring whose last bead points back to the first, which is
                // already in placed, so the loop ends there. A missing or direct /N has number 0
                // and ends it as well.
                if (next == 0 || !placed.insert(next).second) break;
            }
        }
    }

    // The document page of the source page a bead's /P refers to, or -1.
    int32_t BeadPage(const IPtr<IPdfObj>& page) {
        const uint32_t num = PdfGetRefNum(page);
        if (num == 0) return -1;
        // The map from object number to page position is built on first use, so files without
        // beads do not pay for it.
        if (pageIndexOf_.empty()) {
            const std::vector<uint32_t>& nums = source_.GetPageObjNums();
            for (size_t i = 0; i < nums.size(); ++i) pageIndexOf_.emplace(nums[i], CheckedCast<int32_t>(i));
        }
        const auto it = pageIndexOf_.find(num);
        return it == pageIndexOf_.end() ? -1 : state_.LandedPageOfSource(it->second);
    }

    TRuzuvAduDoc& doc_;
    ImportState& state_;
    PdfSourceDoc& source_;
    IPtr<IPdfDict> catalog_;
    bool changed_ = false;
    // Destination names in use, from the document and from this import; ImportDest checks and
    // extends it.
    std::unordered_set<std::string> destNames_;
    std::unordered_map<uint32_t, int32_t> pageIndexOf_;
};

}  // namespace

// Without an open source or a catalog there is nothing to read and the result is false. The import
// object lives only for this call, so its name set and page map are not carried over to another
// file.
bool ImportState::ImportCatalogObjects() {
    if (!ctx.source) return false;
    IPtr<IPdfDict> catalog = ctx.source->Catalog();
    if (!catalog) return false;
    return CatalogImport(doc_, *this, *ctx.source, catalog).Run();
}

}  // namespace zorva

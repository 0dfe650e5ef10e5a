/*
 * Builds the parts of the catalog that guide a viewer through the document: name trees, page
 * labels, language, layout, opening mode and viewer preferences. AddCatalogNavigation drives it
 * all, calling one builder per structure and putting its result into the catalog. A builder with
 * nothing to write returns null, and its key is then left out. Page and outline object numbers
 * must be settled beforehand, since destinations refer to pages by number and the default opening
 * mode depends on whether an outline exists.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/doc_scripts.h"
#include "document/embedded_files.h"
#include "document/named_dests.h"
#include "document/navigation.h"
#include "document/page_labels.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// Indexed by the label's style, 0 to 4; the order is part of the meaning of the stored number.
const char* const kLabelStyles[] = {"D", "R", "r", "A", "a"};
const char* const kPageLayouts[] = {"SinglePage",     "OneColumn",   "TwoColumnLeft",
                                    "TwoColumnRight", "TwoPageLeft", "TwoPageRight"};
// Index 0 has no name because that mode is resolved or left out in AddCatalogNavigation, so
// lookups must start at 1.
const char* const kPageModes[] = {nullptr,      "UseOutlines", "UseThumbs",
                                  "FullScreen", "UseOC",       "UseAttachments"};
// The position is the bit number in the viewer preference flags: a value of 17, bits 0 and 4,
// turns on HideToolbar and CenterWindow.
const char* const kViewerFlags[] = {"HideToolbar", "HideMenubar",  "HideWindowUI",
                                    "FitWindow",   "CenterWindow", "DisplayDocTitle"};
// Index 0 stands for no duplex setting and must not be looked up.
const char* const kDuplexModes[] = {nullptr, "Simplex", "DuplexFlipShortEdge", "DuplexFlipLongEdge"};

// The document scripts as a name tree of one node. Name-tree keys must be
// sorted and unique, so the entries go in byte order of their names and a
// name held twice (after a rename) once, with its first entry in the table,
// the one reads by name return. Viewers run document scripts in the order
// of the tree, so they run in name order. Entries without a name stay out;
// a table of only those still gives an empty tree.
IPtr<IPdfDict> BuildJavaScriptTree(const std::vector<JsEntry>& entries) {
    // Null here means no tree at all, unlike a table of nameless entries, which goes on to give an
    // empty one. The rows below point into the table, which must not change while they are in use.
    if (entries.empty()) return {};
    std::vector<const JsEntry*> rows;
    for (const JsEntry& entry : entries)
        if (!entry.name.empty()) rows.push_back(&entry);
    // std::string compares its chars as unsigned bytes.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const JsEntry* a, const JsEntry* b) { return a->name < b->name; });
    // The stable sort left equal names in table order and next to each other, so the one kept is
    // the first in the table. Entries b, a, b come out as a and then the first b.
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const JsEntry* a, const JsEntry* b) { return a->name == b->name; }),
               rows.end());
    IPtr<IPdfArray> names = PdfArray();
    for (const JsEntry* entry : rows) {
        IPtr<IPdfDict> action = PdfDict();
        action->Put("S", PdfNameObj("JavaScript"));
        action->Put("JS", PdfLitStr(entry->script));
        names->Add(PdfLitStr(entry->name));
        names->Add(action);
    }
    IPtr<IPdfDict> tree = PdfDict();
    tree->Put("Names", names);
    return tree;
}

}  // namespace

IPtr<IPdfDict> DocSerializer::BuildDestsTree() const {
    // The rows are written in the order they come, and a name tree needs sorted keys, so that
    // order has to be right on return from this call.
    const std::vector<const NamedDest*> rows =
        WrittenNamedDests(doc_.Part<Navigation>().tables.dests, pageCount_);
    if (rows.empty()) return {};
    IPtr<IPdfArray> names = PdfArray();
    for (const NamedDest* row : rows) {
        // Names and destinations alternate in one flat array. Pages count from 1 in the rows, so
        // page 1 takes pageNums_[0].
        names->Add(PdfLitStr(row->name));
        names->Add(
            DestinationArray(PdfRef(pageNums_[row->page - 1], 0), row->type, row->values.data(), false));
    }
    IPtr<IPdfDict> tree = PdfDict();
    tree->Put("Names", names);
    return tree;
}

IPtr<IPdfDict> DocSerializer::BuildPageLabels() const {
    const auto& ranges = doc_.Part<Navigation>().tables.labels.ranges;
    if (ranges.empty()) return {};
    IPtr<IPdfArray> nums = PdfArray();
    // A number tree needs ascending keys, hence the sorted ranges.
    for (const PageLabel& label : SortedPageLabels(ranges)) {
        IPtr<IPdfDict> range = PdfDict();
        // Without /S a label has no number part, only its prefix, which is what a style outside 0
        // to 4 gives.
        if (label.style >= 0 && label.style <= 4) range->Put("S", PdfNameObj(kLabelStyles[label.style]));
        if (!label.prefix.empty()) range->Put("P", PdfLitStr(label.prefix));
        // Numbering starts at 1 by default, so /St is written only from 2 up.
        if (label.firstNumber >= 2) range->Put("St", PdfInt(label.firstNumber));
        nums->Add(PdfInt(label.firstPage));
        nums->Add(range);
    }
    IPtr<IPdfDict> tree = PdfDict();
    tree->Put("Nums", nums);
    return tree;
}

IPtr<IPdfDict> DocSerializer::BuildViewerPreferences() const {
    const PrintSettings& print = doc_.print;
    const int flags = doc_.settings.viewerPreferences;
    // A new preference has to be added to this test as well as below, or it would be lost whenever
    // it is the only one set.
    if (print.duplexMode <= 0 && print.copies <= 1 && !print.pickTrayByPdfSize && !print.printScalingNone &&
        flags == 0 && print.pageRanges.empty())
        return {};
    IPtr<IPdfDict> prefs = PdfDict();
    for (int bit = 0; bit < 6; ++bit)
        if (flags & (1 << bit)) prefs->Put(kViewerFlags[bit], PdfBool(true));
    if (print.duplexMode >= 1 && print.duplexMode <= 3)
        prefs->Put("Duplex", PdfNameObj(kDuplexModes[print.duplexMode]));
    // One copy is the usual default and is not written.
    if (print.copies >= 2) prefs->Put("NumCopies", PdfInt(print.copies));
    if (print.pickTrayByPdfSize) prefs->Put("PickTrayByPDFSize", PdfBool(true));
    if (print.printScalingNone) prefs->Put("PrintScaling", PdfNameObj("None"));
    if (!print.pageRanges.empty()) {
        IPtr<IPdfArray> ranges = PdfArray();
        // The pairs are flattened into one array: ranges 2 to 4 and 7 to 7 become [2 4 7 7].
        for (const auto& [from, to] : print.pageRanges) {
            ranges->Add(PdfInt(from));
            ranges->Add(PdfInt(to));
        }
        prefs->Put("PrintPageRange", ranges);
    }
    return prefs;
}

void DocSerializer::AddCatalogNavigation(IPdfDict& catalog) {
    IPtr<IPdfDict> embedded = BuildEmbeddedFilesTree();
    IPtr<IPdfDict> dests = BuildDestsTree();
    IPtr<IPdfDict> scripts = BuildJavaScriptTree(doc_.Part<DocScripts>().entries);
    // The three trees share one /Names dictionary, which is put only if at least one of them
    // exists.
    if (embedded || dests || scripts) {
        IPtr<IPdfDict> names = PdfDict();
        if (embedded) names->Put("EmbeddedFiles", embedded);
        if (dests) names->Put("Dests", dests);
        if (scripts) names->Put("JavaScript", scripts);
        catalog.Put("Names", names);
    }
    if (IPtr<IPdfDict> labels = BuildPageLabels()) catalog.Put("PageLabels", labels);
    if (IPtr<IPdfArray> associated = BuildAssociatedFiles()) catalog.Put("AF", associated);
    const DocSettings& settings = doc_.settings;
    if (!settings.language.empty()) catalog.Put("Lang", PdfLitStr(settings.language));
    // Any value outside the table leaves the layout to the viewer.
    if (settings.pageLayout >= 0 && settings.pageLayout <= 5)
        catalog.Put("PageLayout", PdfNameObj(kPageLayouts[settings.pageLayout]));
    // Mode 0 shows the outline when there is one.
    int mode = settings.pageMode == 0 && outlineRootNum_ != 0 ? 1 : settings.pageMode;
    // A portfolio opens on its files.
    if (settings.pageMode == 0 && outlineRootNum_ == 0 && doc_.Part<Attachments>().tables.collection)
        mode = 5;
    // Only a stored mode of 0 is resolved above, with the outline going before the portfolio. If
    // neither exists it stays 0 and no /PageMode is written; a mode set to 2 stays 2 even with an
    // outline.
    if (mode >= 1 && mode <= 5) catalog.Put("PageMode", PdfNameObj(kPageModes[mode]));
    if (IPtr<IPdfDict> prefs = BuildViewerPreferences()) catalog.Put("ViewerPreferences", prefs);
}

}  // namespace zorva

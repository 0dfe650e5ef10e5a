#include "render/assembly/import_page_assembly.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/number_text.h"
#include "render/assembly/import_form_private_res.h"
#include "render/assembly/import_page_annots.h"
#include "render/assembly/import_page_colorspaces.h"
#include "render/assembly/import_page_fonts.h"
#include "render/assembly/import_page_forms.h"
#include "render/assembly/import_page_gstates.h"
#include "render/assembly/import_page_images.h"
#include "render/assembly/import_page_keys.h"
#include "render/assembly/import_page_shadings.h"
#include "render/assembly/resource_name_rewrite.h"

namespace zorva {

namespace {

TRuzuvAduPage* PageAt(const TRuzuvAduDoc& doc, int32_t pageIndex) {
    const auto& pages = doc.content.pages;
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= pages.size()) return nullptr;
    return pages[static_cast<size_t>(pageIndex)].get();
}

// Every kind the mask asks for, of one source, in the order of the mask's
// bits; s numbers the annotation forms across the sources of one page.
void AddSourceResources(TRuzuvAduDoc& doc, int32_t pageIndex, int32_t key, uint32_t mask,
                        RenderBundle& bundle, std::string& content, int32_t& s) {
    if (mask & kImportFonts) AddImportPageFonts(&doc, key, bundle, nullptr, false);
    if (mask & kImportImages) AddImportPageImages(&doc, key, bundle);
    if (mask & kImportForms) {
        // A page drawn from its stored streams names its forms one level
        // down; a decoded page names them in its own dictionary, with their
        // graphics states and private resources renamed.
        const TRuzuvAduPage* page = PageAt(doc, pageIndex);
        if (key == ImportDocPageKey(pageIndex) && page && page->imported && page->importedContentKept) {
            AddImportPageContentForms(doc, pageIndex, bundle);
            HarvestReferencedFormPrivateRes(&doc, bundle, &content);
        } else {
            AddImportPageForms(&doc, key, bundle, &content);
        }
    }
    if (mask & kImportExtGStates) AddImportPageExtGStates(&doc, key, bundle);
    if (mask & kImportShadings) AddImportPageShadings(&doc, key, bundle);
    if (mask & kImportColorSpaces) AddImportPageColorSpaces(&doc, key, bundle);
    if (mask & kImportPatterns) AddImportPagePatterns(&doc, key, bundle);
    if (mask & kImportAnnotAppearances) {
        const int32_t listed = AddImportPageAnnotAP(&doc, key, bundle, content, s);
        // Saturates rather than wraps: a number used twice only repeats a
        // generated name, a wrapped one could meet the first.
        s = listed > 0 && s <= INT32_MAX - listed ? s + listed : (listed > 0 ? INT32_MAX : s);
    }
}

// Names of every record of the seven lists, for choosing a new name.
template <class Record>
void CollectNames(const std::vector<Record>& list, std::set<std::string>& names) {
    for (const Record& r : list) names.insert(r.Name);
}

template <class Record>
bool HeldBelow(const std::vector<Record>& list, size_t end, const std::string& name) {
    const size_t n = std::min(end, list.size());
    for (size_t i = 0; i < n; ++i)
        if (list[i].Name == name) return true;
    return false;
}

// The position in marks of the source that added record i of a list;
// field picks the list's size out of a mark.
size_t SourceOf(const std::vector<ImportSourceMark>& marks, size_t BundleListSizes::*field, size_t i) {
    size_t k = 0;
    while (k + 1 < marks.size() && marks[k + 1].start.*field <= i) ++k;
    return k;
}

struct Rename {
    size_t source;  // position in the marks
    std::string oldName, newName;
};

// Picks new names for the records of one list that the sources added and
// that clash; clashes(name, k) says whether a record before source k's
// mark holds name in the list's namespace.
template <class Record, class Clashes>
void RenameNew(std::vector<Record>& list, const std::vector<ImportSourceMark>& marks,
               size_t BundleListSizes::*field, const Clashes& clashes, std::set<std::string>& taken,
               std::map<std::string, uint32_t>& nextNumber, std::vector<Rename>& renames) {
    for (size_t i = marks.front().start.*field; i < list.size(); ++i) {
        Record& r = list[i];
        const size_t k = SourceOf(marks, field, i);
        if (!clashes(r.Name, marks[k].start)) continue;
        // Names are only added while renaming, so the smallest free number
        // of a name never goes down: start where its last search stopped.
        uint32_t& n = nextNumber[r.Name];
        if (n == 0) n = 1;
        std::string candidate;
        for (;; ++n) {
            candidate = r.Name + "_imp" + IntToStr(static_cast<int64_t>(n));
            if (!taken.count(candidate)) break;
        }
        taken.insert(candidate);
        renames.push_back({k, r.Name, candidate});
        r.Name = std::move(candidate);
    }
}

// Applies one rename to the records of list that its source added.
template <class Record, class Text>
void RewriteSourceRecords(std::vector<Record>& list, const std::vector<ImportSourceMark>& marks,
                          size_t BundleListSizes::*field, const Rename& rename, Text text) {
    const size_t begin = marks[rename.source].start.*field;
    const size_t end = rename.source + 1 < marks.size() ? marks[rename.source + 1].start.*field : list.size();
    for (size_t i = begin; i < std::min(end, list.size()); ++i) {
        std::string& t = list[i].*text;
        if (!t.empty()) t = ReplaceFormRefH(t, rename.oldName, rename.newName);
    }
}

}  // namespace

void RenderSourcePagesForH(const TRuzuvAduDoc& doc, int32_t pageIndex, std::vector<int32_t>& keys) {
    keys.clear();
    const TRuzuvAduPage* page = PageAt(doc, pageIndex);
    if (!page) return;
    if (page->imported) keys.push_back(ImportDocPageKey(pageIndex));
    const std::vector<TemplateEntry>& templates = doc.Part<GraphicsResources>().graphics.templates;
    for (const std::string& alias : page->templateAliases) {
        for (size_t t = 0; t < templates.size(); ++t) {
            const TemplateEntry& e = templates[t];
            if (e.deleted || e.alias != alias) continue;
            // Keys count templates down from the base; a table too long for
            // that has no key for the rest.
            if (!e.authored && t <= static_cast<size_t>(kImportTemplateKeyBase - INT32_MIN)) {
                const int32_t key = ImportTemplateKey(static_cast<int32_t>(t));
                if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
            }
            break;
        }
    }
}

uint64_t ImportedContentLenH(TRuzuvAduDoc& doc, int32_t pageIndex) {
    TRuzuvAduPage* page = PageAt(doc, pageIndex);
    if (!page) return 0;
    MaterializeImportedPageStored(&doc, page);
    // Content kept as stored is all the source's: the page has drawn
    // nothing of its own since.
    if (page->imported && page->ContentStored()) return UINT64_MAX;
    return page->imported ? page->importedContentLength : 0;
}

BundleListSizes ListSizesOf(const RenderBundle& b) {
    BundleListSizes s;
    s.images = b.Images.size();
    s.forms = b.Forms.size();
    s.gstates = b.GStates.size();
    s.shadings = b.Shadings.size();
    s.colorSpaces = b.ColorSpaces.size();
    s.fonts = b.Fonts.size();
    s.patterns = b.Patterns.size();
    return s;
}

void ResolveImportedAliasClashes(TRuzuvAduDoc& doc, int32_t pageIndex, RenderBundle& bundle,
                                 std::string& content, const std::vector<ImportSourceMark>& marks) {
    const uint64_t imported = ImportedContentLenH(doc, pageIndex);
    // A filtered content may be shorter than what came from the source;
    // then all of it counts as the source's.
    bundle.ImportedContentLen = std::min<uint64_t>(imported, content.size());
    if (marks.empty()) return;

    std::set<std::string> taken;
    CollectNames(bundle.Images, taken);
    CollectNames(bundle.Forms, taken);
    CollectNames(bundle.GStates, taken);
    CollectNames(bundle.Shadings, taken);
    CollectNames(bundle.ColorSpaces, taken);
    CollectNames(bundle.Fonts, taken);
    CollectNames(bundle.Patterns, taken);
    std::map<std::string, uint32_t> nextNumber;
    std::vector<Rename> renames;

    using S = BundleListSizes;
    // Images and forms share the names of Do.
    const auto xobject = [&](const std::string& name, const S& before) {
        return HeldBelow(bundle.Images, before.images, name) || HeldBelow(bundle.Forms, before.forms, name);
    };
    const auto own = [](const auto& list, size_t S::*field) {
        return [&list, field](const std::string& name, const S& before) {
            return HeldBelow(list, before.*field, name);
        };
    };
    RenameNew(bundle.Images, marks, &S::images, xobject, taken, nextNumber, renames);
    RenameNew(bundle.Forms, marks, &S::forms, xobject, taken, nextNumber, renames);
    RenameNew(bundle.GStates, marks, &S::gstates, own(bundle.GStates, &S::gstates), taken, nextNumber,
              renames);
    RenameNew(bundle.Shadings, marks, &S::shadings, own(bundle.Shadings, &S::shadings), taken, nextNumber,
              renames);
    RenameNew(bundle.ColorSpaces, marks, &S::colorSpaces, own(bundle.ColorSpaces, &S::colorSpaces), taken,
              nextNumber, renames);
    RenameNew(bundle.Fonts, marks, &S::fonts, own(bundle.Fonts, &S::fonts), taken, nextNumber, renames);
    RenameNew(bundle.Patterns, marks, &S::patterns, own(bundle.Patterns, &S::patterns), taken, nextNumber,
              renames);
    if (renames.empty()) return;

    const int32_t pageKey = ImportDocPageKey(pageIndex);
    uint64_t length = imported;
    for (const Rename& r : renames) {
        bundle.AliasPairs.emplace_back(r.oldName, r.newName);
        bundle.AliasPairSources.push_back(marks[r.source].key);
        // Only what came from the page's own source names its resources;
        // what the host drew after it, and the annotation calls, keep their
        // names.
        if (marks[r.source].key == pageKey && length > 0 && length <= content.size()) {
            const size_t split = static_cast<size_t>(length);
            std::string head =
                ReplaceFormRefH(std::string_view(content).substr(0, split), r.oldName, r.newName);
            length = head.size();
            head.append(content, split, std::string::npos);
            content = std::move(head);
            bundle.ImportedContentLen = length;
        }
        RewriteSourceRecords(bundle.Forms, marks, &S::forms, r, &RForm::Content);
        RewriteSourceRecords(bundle.GStates, marks, &S::gstates, r, &RGState::SoftMaskContent);
        RewriteSourceRecords(bundle.Patterns, marks, &S::patterns, r, &RPattern::Content);
    }
}

void AddImportPageResources(TRuzuvAduDoc* doc, int32_t pageIndex, uint32_t mask, RenderBundle& bundle,
                            std::string& content) {
    if (!doc) return;
    std::vector<int32_t> keys;
    RenderSourcePagesForH(*doc, pageIndex, keys);
    std::vector<ImportSourceMark> marks;
    int32_t s = 0;
    for (int32_t key : keys) {
        marks.push_back({key, ListSizesOf(bundle)});
        AddSourceResources(*doc, pageIndex, key, mask, bundle, content, s);
    }
    ResolveImportedAliasClashes(*doc, pageIndex, bundle, content, marks);
}

}  // namespace zorva

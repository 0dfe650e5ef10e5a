// The structure tree: root, parent tree, role and class maps, ID tree and
// one object per element; and the viewports of each page.

#include <algorithm>
#include <utility>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/structure.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// A parent is an element opened before its child; anything else (a damaged
// index included) makes the element a child of the root.
bool HasParent(const std::vector<StructElem>& elems, size_t i) {
    const int32_t p = elems[i].parent;
    return p >= 0 && static_cast<size_t>(p) < i;
}

IPtr<IPdfArray> RealArray(const std::array<double, 4>& values) {
    IPtr<IPdfArray> array = PdfArray();
    for (double v : values) array->Add(PdfReal(v));
    return array;
}

void PutText(const IPtr<IPdfDict>& dict, const char* key, const std::string& text) {
    if (!text.empty()) dict->Put(key, PdfLitStr(text));
}

// An imported tree keeps the parent-tree keys of its file, so the pages it
// names keep the /StructParents their source pages had. Other pages (of
// other files, or a second copy of a page) have no entries in that tree.
void NumberImportedStructPages(TRuzuvAduDoc& doc, std::vector<int32_t>& keys) {
    const ImportedObjects& pool = doc.Part<ImportedObjects>();
    if (pool.importedStructRoot == 0) return;
    for (const auto& [number, page] : pool.structPagePlaceholders) {
        if (page < 0 || static_cast<size_t>(page) >= keys.size()) continue;
        const TRuzuvAduPage* p = doc.content.pages[static_cast<size_t>(page)].get();
        if (p && p->imported && p->structParents >= 0) keys[static_cast<size_t>(page)] = p->structParents;
    }
}

}  // namespace

void DocSerializer::NumberStructure() {
    const std::vector<StructElem>& elems = doc_.Part<Structure>().tables.elems;
    structPageKeys_.assign(static_cast<size_t>(pageCount_), -1);
    structNextKey_ = 0;
    if (elems.empty()) {
        NumberImportedStructPages(doc_, structPageKeys_);
        return;
    }
    structRootNum_ = xref_.AllocObj();
    structElemNums_.reserve(elems.size());
    for (size_t i = 0; i < elems.size(); ++i) structElemNums_.push_back(xref_.AllocObj());
    for (int32_t i = 0; i < pageCount_; ++i) {
        const bool marked = std::any_of(elems.begin(), elems.end(),
                                        [i](const StructElem& e) { return e.page == i && e.mcid >= 0; });
        if (marked) structPageKeys_[i] = structNextKey_++;
    }
    // Then one key per written annotation bound to an element. An annotation
    // has one parent in the tree: a second binding of it is left out.
    structAnnots_.clear();
    for (const StructObjR& binding : doc_.Part<Structure>().tables.objRefs) {
        if (binding.elem < 0 || static_cast<size_t>(binding.elem) >= elems.size()) continue;
        const auto record = annotByHandle_.find(binding.annot);
        if (record == annotByHandle_.end()) continue;
        if (structAnnots_.contains(record->second)) continue;
        structAnnots_[record->second] = {structNextKey_++, binding.elem};
    }
}

void DocSerializer::AddCatalogStructure(const IPtr<IPdfDict>& catalog) const {
    uint32_t root = structRootNum_;
    // Without structure of its own the document carries an imported tree.
    if (root == 0) {
        const uint32_t imported = doc_.Part<ImportedObjects>().importedStructRoot;
        if (imported != 0 && imported <= importedNums_.size()) root = importedNums_[imported - 1];
    }
    if (root == 0) return;
    catalog->Put("StructTreeRoot", PdfRef(root, 0));
    IPtr<IPdfDict> markInfo = PdfDict();
    markInfo->Put("Marked", PdfBool(true));
    catalog->Put("MarkInfo", markInfo);
}

void DocSerializer::AddPageStructParents(int32_t index, const IPtr<IPdfDict>& dict) const {
    if (index >= 0 && static_cast<size_t>(index) < structPageKeys_.size() && structPageKeys_[index] >= 0)
        dict->Put("StructParents", PdfInt(structPageKeys_[index]));
}

void DocSerializer::AddAnnotStructParent(size_t index, IPdfDict& dict) const {
    if (const auto found = structAnnots_.find(index); found != structAnnots_.end())
        dict.Put("StructParent", PdfInt(found->second.key));
}

void DocSerializer::AddPageViewports(const TRuzuvAduPage& page, const IPtr<IPdfDict>& dict) const {
    if (page.viewports.empty()) return;
    IPtr<IPdfArray> list = PdfArray();
    for (const IPtr<IPdfDict>& viewport : page.viewports) list->Add(viewport);
    dict->Put("VP", list);
}

void DocSerializer::WriteStructureTree() {
    if (structRootNum_ == 0) return;
    const StructTables& st = doc_.Part<Structure>().tables;
    const std::vector<StructElem>& elems = st.elems;
    const auto pageValid = [this](int32_t page) { return page >= 0 && page < pageCount_; };
    const auto marks = [&](const StructElem& e) { return e.mcid >= 0 && pageValid(e.page); };
    const auto elemRef = [this](size_t i) { return PdfRef(structElemNums_[i], 0); };

    std::vector<std::vector<size_t>> children(elems.size());
    IPtr<IPdfArray> rootKids = PdfArray();
    for (size_t i = 0; i < elems.size(); ++i) {
        if (HasParent(elems, i))
            children[static_cast<size_t>(elems[i].parent)].push_back(i);
        else
            rootKids->Add(elemRef(i));
    }

    // Parent tree, pages first: entry n of a page's array is the element of
    // MCID n, null where no element has that MCID, so positions never shift.
    IPtr<IPdfArray> nums = PdfArray();
    for (int32_t page = 0; page < pageCount_; ++page) {
        if (structPageKeys_[page] < 0) continue;
        std::vector<IPtr<IPdfObj>> slots;
        for (size_t i = 0; i < elems.size(); ++i) {
            const StructElem& e = elems[i];
            if (e.page != page || e.mcid < 0) continue;
            const size_t n = static_cast<size_t>(e.mcid);
            if (slots.size() <= n) slots.resize(n + 1);
            if (!slots[n]) slots[n] = elemRef(i);
        }
        IPtr<IPdfArray> array = PdfArray();
        for (const IPtr<IPdfObj>& slot : slots) array->Add(slot ? slot : PdfNull());
        nums->Add(PdfInt(structPageKeys_[page]));
        nums->Add(array);
    }
    // Then the keys of the annotations bound to elements, in key order.
    std::vector<std::pair<int32_t, size_t>> byKey;
    for (const auto& [record, binding] : structAnnots_) byKey.emplace_back(binding.key, record);
    std::sort(byKey.begin(), byKey.end());
    const std::vector<Annot>& annots = doc_.Part<Annotations>().table;
    std::vector<std::vector<IPtr<IPdfObj>>> objRefs(elems.size());
    for (const auto& [key, record] : byKey) {
        const size_t elem = static_cast<size_t>(structAnnots_.at(record).elem);
        nums->Add(PdfInt(key));
        nums->Add(elemRef(elem));
        IPtr<IPdfDict> objr = PdfDict();
        objr->Put("Type", PdfNameObj("OBJR"));
        objr->Put("Obj", PdfRef(annotNums_[record], 0));
        objr->Put("Pg", PdfRef(pageNums_[static_cast<size_t>(annots[record].page)], 0));
        objRefs[elem].push_back(objr);
    }

    IPtr<IPdfDict> root = PdfDict();
    root->Put("Type", PdfNameObj("StructTreeRoot"));
    root->Put("K", rootKids);
    IPtr<IPdfDict> parentTree = PdfDict();
    parentTree->Put("Nums", nums);
    root->Put("ParentTree", parentTree);
    root->Put("ParentTreeNextKey", PdfInt(structNextKey_));

    if (!st.roleMap.empty()) {
        IPtr<IPdfDict> roleMap = PdfDict();
        for (const RoleMapEntry& r : st.roleMap) roleMap->Put(r.type, PdfNameObj(r.standardType));
        root->Put("RoleMap", roleMap);
    }
    if (!st.classMap.empty()) {
        IPtr<IPdfDict> classMap = PdfDict();
        for (const ClassMapEntry& c : st.classMap) {
            IPtr<IPdfDict> attributes = PdfDict();
            if (!c.owner.empty()) attributes->Put("O", PdfNameObj(c.owner));
            if (!c.attribute.empty()) attributes->Put(c.attribute, PdfNameObj(c.value));
            classMap->Put(c.className, attributes);
        }
        root->Put("ClassMap", classMap);
    }

    // ID tree: sorted by identifier bytes; an identifier given twice names
    // the first element that took it, so the tree never has duplicate keys.
    std::vector<size_t> withId;
    for (size_t i = 0; i < elems.size(); ++i)
        if (!elems[i].id.empty()) withId.push_back(i);
    if (!withId.empty()) {
        std::stable_sort(withId.begin(), withId.end(),
                         [&](size_t a, size_t b) { return elems[a].id < elems[b].id; });
        IPtr<IPdfArray> names = PdfArray();
        for (size_t k = 0; k < withId.size(); ++k) {
            if (k > 0 && elems[withId[k]].id == elems[withId[k - 1]].id) continue;
            names->Add(PdfLitStr(elems[withId[k]].id));
            names->Add(elemRef(withId[k]));
        }
        IPtr<IPdfDict> idTree = PdfDict();
        idTree->Put("Names", names);
        root->Put("IDTree", idTree);
    }
    WriteObj(structRootNum_, root);

    for (size_t i = 0; i < elems.size(); ++i) {
        const StructElem& e = elems[i];
        IPtr<IPdfDict> dict = PdfDict();
        dict->Put("Type", PdfNameObj("StructElem"));
        dict->Put("S", PdfNameObj(e.tag));
        dict->Put("P",
                  HasParent(elems, i) ? elemRef(static_cast<size_t>(e.parent)) : PdfRef(structRootNum_, 0));
        PutText(dict, "Alt", e.alt);
        PutText(dict, "Lang", e.lang);
        PutText(dict, "E", e.expansion);
        PutText(dict, "ActualText", e.actualText);
        PutText(dict, "ID", e.id);
        PutText(dict, "T", e.title);
        if (e.hasBBox) {
            IPtr<IPdfDict> layout = PdfDict();
            layout->Put("O", PdfNameObj("Layout"));
            layout->Put("BBox", RealArray(e.bbox));
            dict->Put("A", layout);
        }
        if (pageValid(e.page)) dict->Put("Pg", PdfRef(pageNums_[e.page], 0));
        if (children[i].empty() && objRefs[i].empty()) {
            if (marks(e)) dict->Put("K", PdfInt(e.mcid));
        } else {
            IPtr<IPdfArray> kids = PdfArray();
            if (marks(e)) kids->Add(PdfInt(e.mcid));
            for (size_t child : children[i]) kids->Add(elemRef(child));
            for (const IPtr<IPdfObj>& objr : objRefs[i]) kids->Add(objr);
            dict->Put("K", kids);
        }
        WriteObj(structElemNums_[i], dict);
    }
}

}  // namespace zorva

// The form fields of an imported template's source page, copied onto the
// page that received the template, and the import file's calculation order
// mapped onto imported fields.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "annotations/actions.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "forms/form_fields.h"
#include "import/import_flags.h"
#include "import/import_state.h"
#include "import/template_placement.h"

namespace zorva {

namespace {

IPtr<IPdfArray> AsArray(const IPtr<IPdfObj>& obj) { return DynamicIPtrCast<IPdfArray>(obj); }

bool IsRef(const IPtr<IPdfObj>& obj) { return obj && obj->Kind() == PdfObjKind::Ref; }

// Puts the source widget's /Rect, mapped through the placement, into copy;
// a missing, short or unmappable rectangle keeps what was copied.
void MapWidgetRect(PdfSourceDoc& source, const IPtr<IPdfDict>& widget, const TemplatePlacement& at,
                   const IPtr<IPdfDict>& copy) {
    std::array<double, 4> rect{};
    if (MapPlacedRect(source, widget, at, rect)) copy->Put("Rect", RectArray(rect));
}

// A text value that may sit behind a reference.
std::string TextOf(PdfSourceDoc& source, const IPtr<IPdfObj>& value) {
    return PdfGetStr(source.Deref(value));
}

// The font resource a default appearance names: the text after the first
// "/" up to white space.
std::string DaFontName(const std::string& da) {
    const size_t slash = da.find('/');
    if (slash == std::string::npos) return {};
    const size_t end = da.find_first_of("\t\n\r ", slash + 1);
    return da.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
}

struct PendingKid {
    IPtr<IPdfDict> dict;
    uint32_t objNum = 0;
    uint32_t parentHandle = 0;
    uint32_t sourceObj = 0;  // a kid that stays a named field: its source object; 0 otherwise
};

}  // namespace

void ImportState::ImportTemplateFieldsInline(int32_t templateIndex, double x, double y, double width,
                                             double height, TRuzuvAduPage* page) {
    const uint32_t flags = static_cast<uint32_t>(doc_.settings.importFlags);
    if (!(flags & kImportFields) || !ctx.importer || !ctx.source || !page) return;
    IPtr<IPdfDict> sourcePage;
    const TemplateEntry* found = SourceOfImportedTemplate(templateIndex, sourcePage);
    if (!found) return;
    const TemplateEntry& tpl = *found;
    PdfSourceDoc& source = *ctx.source;
    const double bw = tpl.Width();
    const double bh = tpl.Height();
    const IPtr<IPdfArray> annots = AsArray(source.DerefKey(sourcePage, "Annots"));
    if (!annots) return;

    TemplatePlacement at;
    at.x = x;
    at.y = y;
    at.sx = (width > 0 ? width : bw) / bw;
    at.sy = (height > 0 ? height : bh) / bh;
    at.x1 = tpl.bbox[0];
    at.y1 = tpl.bbox[1];
    // From the back: the callers fill the page appended last, so a
    // whole-file import stays linear.
    int32_t pageIndex = -1;
    const auto& pages = doc_.content.pages;
    for (size_t k = pages.size(); k-- > 0;) {
        if (pages[k].get() == page) {
            pageIndex = static_cast<int32_t>(k);
            break;
        }
    }

    // Widgets grouped by the field they belong to; a widget without a
    // /Parent reference is a group of its own under a negative key.
    struct Group {
        int64_t key;
        std::vector<int32_t> positions;
    };
    std::vector<Group> groups;
    std::unordered_map<int64_t, size_t> groupOf;
    const int32_t count = annots->Count();
    for (int32_t i = 0; i < count; ++i) {
        const IPtr<IPdfDict> widget = source.DerefDict(annots->Items(i));
        if (!widget || PdfGetName(widget->Get("Subtype")) != "Widget") continue;
        const IPtr<IPdfObj> parent = widget->Get("Parent");
        const int64_t key =
            IsRef(parent) ? static_cast<int64_t>(PdfGetRefNum(parent)) : ~static_cast<int64_t>(i);
        const auto [it, added] = groupOf.emplace(key, groups.size());
        if (added) groups.push_back({key, {}});
        groups[it->second].positions.push_back(i);
    }

    ImportedObjects& pool = doc_.Part<ImportedObjects>();
    FormFields& fields = doc_.Part<FormFields>();
    std::vector<std::string> callNames;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::vector<PendingKid> pendingKids;
    const auto copyExcept = [&](const IPtr<IPdfDict>& from, const IPtr<IPdfDict>& to,
                                std::initializer_list<const char*> skip, bool onlyNew) {
        const int32_t keys = from->Count();
        for (int32_t k = 0; k < keys; ++k) {
            const std::string key = from->KeyAt(k);
            bool skipped = false;
            for (const char* s : skip) skipped = skipped || key == s;
            if (skipped || (onlyNew && to->HasKey(key))) continue;
            to->Put(key, ctx.importer->ImportDirect(from->ValAt(k)));
        }
    };
    for (const Group& group : groups) {
        if (group.positions.size() == 1) {
            // A terminal field: the widget with its parent's entries merged in.
            const int32_t i = group.positions.front();
            const IPtr<IPdfObj> entry = annots->Items(i);
            const IPtr<IPdfDict> widget = source.DerefDict(entry);
            if (!widget) continue;
            const IPtr<IPdfDict> copy = PdfDict();
            copyExcept(widget, copy, {"P", "Popup", "Parent"}, false);
            const IPtr<IPdfObj> parentRef = widget->Get("Parent");
            const IPtr<IPdfDict> parent = source.DerefDict(parentRef);
            if (parent) copyExcept(parent, copy, {"Kids", "Parent", "P"}, true);
            std::string name = TextOf(source, widget->Get("T"));
            if (name.empty() && parent) name = TextOf(source, parent->Get("T"));
            if (!name.empty()) copy->Put("T", PdfLitStr(fields.UniqueImportedFieldName(name, callNames)));
            MapWidgetRect(source, widget, at, copy);
            const uint32_t n = pool.AllocObjNum();
            pool.StoreObject(n, copy);
            page->kidObjs.push_back(n);
            page->kidObjSourcePos.push_back(i);
            fields.AddImportedFieldRef(1, n);
            const uint32_t handle = fields.RegisterImportedField(copy, pageIndex, true, false, n, -1);
            if (IsRef(entry)) pairs.emplace_back(PdfGetRefNum(entry), handle);
            if (IsRef(parentRef)) pairs.emplace_back(PdfGetRefNum(parentRef), handle);
            ImportFormFontOfField(copy);
            continue;
        }

        // A new parent field over widget kids.
        const IPtr<IPdfDict> first = source.DerefDict(annots->Items(group.positions.front()));
        const IPtr<IPdfDict> sourceParent = first ? source.DerefDict(first->Get("Parent")) : nullptr;
        const uint32_t parentNum = pool.AllocObjNum();
        const IPtr<IPdfArray> kids = PdfArray();
        std::vector<PendingKid> groupKids;
        for (const int32_t i : group.positions) {
            const IPtr<IPdfObj> entry = annots->Items(i);
            const IPtr<IPdfDict> widget = source.DerefDict(entry);
            if (!widget) continue;
            // A kid with a partial name of its own is a field of its own
            // (name.first beside name.last): its name stays, or one value
            // would be lost.
            const bool named = !TextOf(source, widget->Get("T")).empty();
            const IPtr<IPdfDict> kid = PdfDict();
            if (named)
                copyExcept(widget, kid, {"P", "Popup", "Parent"}, false);
            else
                copyExcept(widget, kid, {"P", "Popup", "Parent", "T"}, false);
            MapWidgetRect(source, widget, at, kid);
            const uint32_t kidNum = pool.AllocObjNum();
            kid->Put("Parent", PdfRef(parentNum, 0));
            pool.StoreObject(kidNum, kid);
            groupKids.push_back({kid, kidNum, 0, named && IsRef(entry) ? PdfGetRefNum(entry) : 0});
            page->kidObjs.push_back(kidNum);
            page->kidObjSourcePos.push_back(i);
            kids->Add(PdfRef(kidNum, 0));
        }
        const IPtr<IPdfDict> merged = PdfDict();
        if (sourceParent) copyExcept(sourceParent, merged, {"Kids", "Parent", "P"}, false);
        merged->Put("Kids", kids);
        std::string name = sourceParent ? TextOf(source, sourceParent->Get("T")) : std::string();
        if (name.empty()) name = "Field";
        merged->Put("T", PdfLitStr(fields.UniqueImportedFieldName(name, callNames)));
        pool.StoreObject(parentNum, merged);
        fields.AddImportedFieldRef(1, parentNum);
        const uint32_t parentHandle = fields.RegisterImportedField(merged, -1, false, false, parentNum, -1);
        for (PendingKid& kid : groupKids) {
            kid.parentHandle = parentHandle;
            pendingKids.push_back(std::move(kid));
        }
        if (group.key > 0) pairs.emplace_back(static_cast<uint32_t>(group.key), parentHandle);
        ImportFormFontOfField(merged);
    }

    // Kids are linked after every group, as page annotation import does.
    for (const PendingKid& kid : pendingKids) {
        const uint32_t handle = fields.RegisterImportedKid(kid.dict, pageIndex, kid.objNum, kid.parentHandle);
        if (kid.sourceObj != 0) pairs.emplace_back(kid.sourceObj, handle);
    }
    ImportSourceFieldCalcOrder(pairs);
}

void ImportState::ImportSourceFieldCalcOrder(const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    if (!ctx.source || pairs.empty()) return;
    PdfSourceDoc& source = *ctx.source;
    const IPtr<IPdfDict> catalog = source.Catalog();
    const IPtr<IPdfDict> form = catalog ? source.DerefDict(catalog->Get("AcroForm")) : nullptr;
    const IPtr<IPdfArray> order = form ? AsArray(source.DerefKey(form, "CO")) : nullptr;
    if (!order) return;
    // The first pair of a source object decides.
    std::unordered_map<uint32_t, uint32_t> handleOf;
    for (const auto& [objNum, handle] : pairs) handleOf.emplace(objNum, handle);
    const int32_t count = order->Count();
    for (int32_t k = 0; k < count; ++k) {
        const IPtr<IPdfObj> item = order->Items(k);
        if (!IsRef(item)) continue;
        const auto found = handleOf.find(PdfGetRefNum(item));
        if (found != handleOf.end() && found->second != 0) doc_.Part<Actions>().AddToCalcOrder(found->second);
    }
}

void ImportState::ImportFormFontOfField(const IPtr<IPdfDict>& field) {
    if (!field || !ctx.source || !ctx.importer) return;
    PdfSourceDoc& source = *ctx.source;
    FormFields& fields = doc_.Part<FormFields>();
    const std::string name = DaFontName(PdfGetStr(doc_.Part<ImportedObjects>().Lookup(field->Get("DA"))));
    if (name.empty() || name == "Helv" || name == "ZaDb") return;
    for (const std::string& known : fields.formFontNames)
        if (known == name) return;
    const IPtr<IPdfDict> catalog = source.Catalog();
    const IPtr<IPdfDict> form = catalog ? source.DerefDict(catalog->Get("AcroForm")) : nullptr;
    const IPtr<IPdfDict> resources = form ? source.DerefDict(form->Get("DR")) : nullptr;
    const IPtr<IPdfDict> fonts = resources ? source.DerefDict(resources->Get("Font")) : nullptr;
    if (!fonts || !fonts->HasKey(name)) return;
    const IPtr<IPdfObj> font = ctx.importer->ImportDirect(fonts->Get(name));
    fields.formFontNames.push_back(name);
    fields.formFontObjs.push_back(font);
}

}  // namespace zorva

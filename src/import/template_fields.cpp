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
#include "import/imported_field_tree.h"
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
    // For "/F1 12 Tf 0 g" the slash is at 0 and the next space at 3, so two characters from index
    // 1 give "F1". Text without a slash gives an empty name, which the caller takes as nothing to
    // import.
    const size_t slash = da.find('/');
    if (slash == std::string::npos) return {};
    const size_t end = da.find_first_of("\t\n\r ", slash + 1);
    return da.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
}

}  // namespace

// Sets up the scale and page index, copies the source page's widgets, then carries over the
// calculation order. A widget that stands alone is merged here with its parent into one flat
// field; the others go to the field tree, which keeps their parents and siblings. Returns early
// when field import is off, when importer, source or page is absent, or when the template's source
// entry is not found.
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
    // A width or height of zero or less means the template's own size, so the scale becomes 1.
    // Example: a box 200 wide with x1 = 10, drawn 100 wide at x = 300, has sx = 0.5, and a widget
    // corner at 60 lands at (60 - 10) * 0.5 + 300 = 325.
    at.sx = (width > 0 ? width : bw) / bw;
    at.sy = (height > 0 ? height : bh) / bh;
    at.x1 = tpl.bbox[0];
    at.y1 = tpl.bbox[1];
    // From the back: the callers fill the page appended last, so a
    // whole-file import stays linear.
    int32_t pageIndex = -1;
    const auto& pages = doc_.content.pages;
    // The test comes before the decrement, so the unsigned index reaches 0 without wrapping and an
    // empty list ends at once. A page that is not in the list leaves pageIndex at -1.
    for (size_t k = pages.size(); k-- > 0;) {
        if (pages[k].get() == page) {
            pageIndex = static_cast<int32_t>(k);
            break;
        }
    }

    ImportedObjects& pool = doc_.Part<ImportedObjects>();
    FormFields& fields = doc_.Part<FormFields>();
    std::vector<std::string> callNames;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    // The tree gets the same name list and pair list that the merge below uses, so both routes
    // work from one set of names and feed one calculation order.
    ImportedFieldTree tree(*this, doc_, true, callNames, pairs);
    tree.BeginPage(annots);
    // Copies entries through the importer, because values of the source file may refer to objects
    // that have other numbers here. With onlyNew set, keys that the target already has win over
    // those of the source.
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
    const int32_t count = annots->Count();
    for (int32_t i = 0; i < count; ++i) {
        const IPtr<IPdfObj> entry = annots->Items(i);
        const IPtr<IPdfDict> widget = source.DerefDict(entry);
        if (!widget || PdfGetName(widget->Get("Subtype")) != "Widget") continue;
        const IPtr<IPdfDict> copy = PdfDict();
        // P and Parent lead back to the source page and the source field, so they stay out of the
        // copy.
        copyExcept(widget, copy, {"P", "Popup", "Parent"}, false);
        // Has to follow the copying, which would otherwise put the unmapped source rectangle back
        // over the mapped one.
        MapWidgetRect(source, widget, at, copy);
        if (!tree.StandsAlone(widget)) {
            // The field has parents or further widgets: its copies keep them.
            tree.PlaceWidget(widget, IsRef(entry) ? PdfGetRefNum(entry) : 0, copy, pageIndex, page, i);
            continue;
        }
        // A terminal field: the widget with its lone parent's entries merged in.
        const IPtr<IPdfObj> parentRef = widget->Get("Parent");
        const IPtr<IPdfDict> parent = source.DerefDict(parentRef);
        // The widget's own entries take precedence: with DA in both, the widget's stays, while an
        // FT found just in the parent is added. Kids is left out because the merged field is
        // terminal.
        if (parent) copyExcept(parent, copy, {"Kids", "Parent", "P"}, true);
        std::string name = TextOf(source, widget->Get("T"));
        if (name.empty() && parent) name = TextOf(source, parent->Get("T"));
        // Set after the merge, so the unique name replaces whatever T the copying brought along.
        if (!name.empty()) copy->Put("T", PdfLitStr(fields.UniqueImportedFieldName(name, callNames)));
        const uint32_t n = pool.AllocObjNum();
        pool.StoreObject(n, copy);
        // The object number and the annotation's source index are pushed together; the two lists
        // must grow in step for an index to mean the same kid in both.
        page->kidObjs.push_back(n);
        page->kidObjSourcePos.push_back(i);
        fields.AddImportedFieldRef(1, n);
        const uint32_t handle = fields.RegisterImportedField(copy, pageIndex, true, false, n, -1);
        // The source's calculation order may name the widget or its parent. Both numbers lead to
        // the one merged field, so either is found.
        if (IsRef(entry)) pairs.emplace_back(PdfGetRefNum(entry), handle);
        if (IsRef(parentRef)) pairs.emplace_back(PdfGetRefNum(parentRef), handle);
        // Needs the merged copy, since the default appearance may have come from the parent.
        ImportFormFontOfField(copy);
    }
    ImportSourceFieldCalcOrder(pairs);
}

// Follows the source's CO array, so imported fields keep their relative order. With pairs 7 to 3
// and 12 to 5, an order of 12, 9, 7 adds handles 5 and 3; object 9 has no pair and is passed over,
// as is a handle of 0.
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

// Makes the font that a field's default appearance names available among the form fonts, taking it
// from the source form's DR resources. A name missing there registers nothing.
void ImportState::ImportFormFontOfField(const IPtr<IPdfDict>& field) {
    if (!field || !ctx.source || !ctx.importer) return;
    PdfSourceDoc& source = *ctx.source;
    FormFields& fields = doc_.Part<FormFields>();
    // The field is already a copy, so its DA is looked up among the imported objects and not in
    // the source file.
    const std::string name = DaFontName(PdfGetStr(doc_.Part<ImportedObjects>().Lookup(field->Get("DA"))));
    if (name.empty() || name == "Helv" || name == "ZaDb") return;
    // Fonts are told apart by name alone: the first one registered under a name stays, and later
    // fields naming it share it.
    for (const std::string& known : fields.formFontNames)
        if (known == name) return;
    const IPtr<IPdfDict> catalog = source.Catalog();
    const IPtr<IPdfDict> form = catalog ? source.DerefDict(catalog->Get("AcroForm")) : nullptr;
    const IPtr<IPdfDict> resources = form ? source.DerefDict(form->Get("DR")) : nullptr;
    const IPtr<IPdfDict> fonts = resources ? source.DerefDict(resources->Get("Font")) : nullptr;
    if (!fonts || !fonts->HasKey(name)) return;
    const IPtr<IPdfObj> font = ctx.importer->ImportDirect(fonts->Get(name));
    // Names and objects are parallel lists, so both pushes belong together.
    fields.formFontNames.push_back(name);
    fields.formFontObjs.push_back(font);
}

}  // namespace zorva

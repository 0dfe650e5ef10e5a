#include "security/incremental_sig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/signing_state.h"
#include "forms/field_regen.h"
#include "forms/form_fields.h"
#include "foundation/byte_stream.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"
#include "foundation/unicode_text.h"
#include "import/import_state.h"
#include "import/incremental_update_doc.h"
#include "import/page_attributes.h"
#include "reader/incremental_update.h"
#include "reader/source_doc.h"
#include "security/der.h"

namespace zorva {

namespace {

constexpr int32_t kIncrSigErrorCode = 1;
// Byte offsets of the signature are 32-bit.
constexpr uint64_t kMaxSignedFile = uint64_t{1} << 31;

bool Refuse(TRuzuvAduDoc& doc, const std::string& why) {
    doc.RaiseErrorSimple(kIncrSigErrorCode, 0, "CloseAndSignFile: IncrSig: " + why);
    return false;
}

bool RefuseChanges(TRuzuvAduDoc& doc) {
    doc.RaiseErrorSimple(kIncrSigErrorCode, 0,
                         "CloseAndSignFile: the document has changes an incremental signature cannot carry");
    return false;
}

IPtr<IPdfDict> AsDictObj(const IPtr<IPdfObj>& o) { return DynamicIPtrCast<IPdfDict>(o); }
IPtr<IPdfArray> AsArrayObj(const IPtr<IPdfObj>& o) { return DynamicIPtrCast<IPdfArray>(o); }
const IPdfRefNums* AsRef(const IPtr<IPdfObj>& o) {
    return o && o->Kind() == PdfObjKind::Ref ? dynamic_cast<const IPdfRefNums*>(o.get()) : nullptr;
}

IPtr<IPdfDict> CopyDict(const IPtr<IPdfDict>& src) {
    IPtr<IPdfDict> d = PdfDict();
    if (src)
        for (int32_t i = 0; i < src->Count(); ++i) d->Put(src->KeyAt(i), src->ValAt(i));
    return d;
}

// The items of list (when it is an array) and then the reference to add.
IPtr<IPdfArray> ListPlus(const IPtr<IPdfObj>& list, const IPtr<IPdfObj>& added) {
    IPtr<IPdfArray> out = PdfArray();
    if (const IPtr<IPdfArray> items = AsArrayObj(list))
        for (int32_t i = 0; i < items->Count(); ++i) out->Add(items->Items(i));
    out->Add(added);
    return out;
}

// Values of the document model hold its own object numbers, which mean
// nothing in the base file: such a value cannot go into the update.
bool HoldsReference(const IPtr<IPdfObj>& obj, int depth = 0) {
    if (!obj) return false;
    if (depth > 32) return true;
    if (obj->Kind() == PdfObjKind::Ref) return true;
    if (const IPtr<IPdfArray> a = AsArrayObj(obj)) {
        for (int32_t i = 0; i < a->Count(); ++i)
            if (HoldsReference(a->Items(i), depth + 1)) return true;
        return false;
    }
    if (const IPtr<IPdfDict> d = AsDictObj(obj)) {
        for (int32_t i = 0; i < d->Count(); ++i)
            if (HoldsReference(d->ValAt(i), depth + 1)) return true;
    }
    return false;
}

std::string EscapeLiteral(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string Num(double x) { return FormatFloatMask("0.##", x); }

std::string LocalDateText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return std::string();
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
    return std::string(text, n);
}

std::string AppearanceContent(double w, double h, const std::string& signer, const std::string& reason) {
    const int64_t fs = RoundHalfEven(0.95 * h);
    const double x = 0.5 * w - 0.28 * static_cast<double>(fs);
    const double y = 0.12 * h;
    std::string c =
        "q 1 0.82 0 rg BT /Helv " + IntToStr(fs) + " Tf " + Num(x) + " " + Num(y) + " Td (?) Tj ET Q\n";
    c += "BT 0 g /Helv 7 Tf\n";
    c += "2 " + Num(h - 9) + " Td (Digitally signed by:) Tj\n";
    c += "0 -8 Td (" + EscapeLiteral(signer) + ") Tj\n";
    c += "0 -8 Td (Reason: " + EscapeLiteral(reason) + ") Tj\n";
    c += "0 -8 Td (Date: " + LocalDateText() + ") Tj\n";
    c += "ET";
    return c;
}

// The file at path open for reading, or null.
IPtr<IPdfStream> OpenBase(const std::string& path) {
    try {
        return path.empty() ? IPtr<IPdfStream>() : NewFileStream(path, 0);
    } catch (const StreamError&) {
        return IPtr<IPdfStream>();
    }
}

// Reads n bytes at offset; false when fewer come.
bool ReadAt(IPdfStream& file, int64_t offset, char* into, size_t n) {
    if (file.Seek(offset, SeekOrigin::Begin) != offset) return false;
    return file.Read(into, n) == n;
}

// The source page (from 0) each document page shows, when it shows it
// unchanged: a template placed whole and nothing else, or a page imported
// as a page and not drawn on since. -1 for any other page.
int32_t UnchangedSourcePage(TRuzuvAduDoc& doc, const TRuzuvAduPage& page, uint32_t serial) {
    const bool noResources =
        page.fontAliases.empty() && page.imageAliases.empty() && page.psAliases.empty() &&
        page.ocgAliases.empty() && page.colorSpaceAliases.empty() && page.shadingAliases.empty() &&
        page.patternAliases.empty() && page.extGStateAliases.empty() && page.viewports.empty();
    if (!noResources) return -1;
    const RuzuvAduContent* writer = page.Content();
    if (page.imported) {
        if (!page.templateAliases.empty()) return -1;
        const bool untouched = (page.lazyFlags.load() & kPageNotMaterialized) != 0 ||
                               (writer && writer->Buffer().size() == page.importedContentLength) ||
                               (!writer && page.importedContentLength == 0);
        return untouched ? page.sourcePageIndex : -1;
    }
    if (page.templateAliases.size() != 1 || !writer) return -1;
    const GraphicsTables& tables = doc.Part<GraphicsResources>().graphics;
    for (const TemplateEntry& t : tables.templates) {
        if (t.deleted || t.authored || t.alias != page.templateAliases.front()) continue;
        if (t.importSerial != serial || t.sourcePage < 0) return -1;
        // The placement a whole-file import writes, and nothing else.
        RuzuvAduContent expected;
        const double bw = t.Width() > 0 ? t.Width() : 1;
        const double bh = t.Height() > 0 ? t.Height() : 1;
        expected.WritePlaceForm(0, 0, bw, bh, t.bbox[0], t.bbox[1], bw, bh, t.alias);
        return expected.Buffer() == writer->Buffer() ? t.sourcePage : -1;
    }
    return -1;
}

// Pages, annotations and created fields as the import left them; only the
// signature field was added. base is the source the copy was made from,
// which holds what the checks read already.
bool OnlySignatureAdded(TRuzuvAduDoc& doc, PdfSourceDoc& base) {
    const uint32_t serial = ImportStateOf(doc).ctx.serial;
    const auto& pages = doc.content.pages;
    if (pages.size() != static_cast<size_t>(base.PageCount())) return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i] || UnchangedSourcePage(doc, *pages[i], serial) != static_cast<int32_t>(i))
            return false;
        // Turned or resized since the import.
        const IPtr<IPdfDict> basePage = base.GetPage(static_cast<int32_t>(i));
        if (!basePage) return false;
        if (pages[i]->NormalizedRotation() != SourceRotation(base, basePage).value_or(0)) return false;
        const std::array<double, 4> box = SourceMediaBox(base, basePage);
        if (box[2] > box[0] && box[3] > box[1] &&
            (std::abs(pages[i]->width - (box[2] - box[0])) > 0.01 ||
             std::abs(pages[i]->height - (box[3] - box[1])) > 0.01))
            return false;
        static const char* const kBoxNames[5] = {"", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
        for (int slot = kCropBox; slot <= kArtBox; ++slot) {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            const bool inBase = base.GetPageBox(static_cast<int32_t>(i), kBoxNames[slot], x1, y1, x2, y2);
            // Pages made for templates carry no boxes of the base.
            if (pages[i]->HasBox(slot) != (inBase && pages[i]->imported)) return false;
        }
    }
    // Created annotations, and imported ones deleted or detached since.
    std::vector<size_t> importedOnPage(pages.size(), 0);
    for (const Annot& a : doc.Part<Annotations>().table) {
        if ((!a.imported && a.page >= 0) || (a.imported && a.page < 0)) return false;
        if (static_cast<size_t>(a.page) < pages.size()) ++importedOnPage[static_cast<size_t>(a.page)];
    }
    // Every annotation of a base page came along as a record or a pooled
    // widget: one fewer is one deleted.
    for (size_t i = 0; i < pages.size(); ++i) {
        const IPtr<IPdfDict> basePage = base.GetPage(static_cast<int32_t>(i));
        const IPtr<IPdfArray> annots = basePage ? AsArrayObj(base.DerefKey(basePage, "Annots")) : nullptr;
        size_t listed = 0;
        for (int32_t k = 0; annots && k < annots->Count(); ++k)
            if (base.DerefDict(annots->Items(k))) ++listed;
        if (importedOnPage[i] + pages[i]->kidObjs.size() != listed) return false;
    }
    const FormFields& fields = doc.Part<FormFields>();
    if (fields.createdFields.size() != 1 || !fields.fieldRoots.empty() || !fields.fieldParentLinks.empty())
        return false;
    // The appearance template of a signature field lives in the document.
    if (fields.sigAPRequested) return false;
    return true;
}

// One filled imported field as the update writes it, under the base's numbers.
struct FilledField {
    uint32_t fieldNum = 0;
    IPtr<IPdfDict> field;
    uint32_t widgetNum = 0;  // 0 when the field is its own widget
    IPtr<IPdfDict> widget;
    IPtr<IPdfStreamObj> appearance;  // the rebuilt normal appearance, or null
};

// Where an imported field's widget stands in the base: its object number,
// 0 when the record is no whole field with one widget of a known place.
uint32_t BaseWidgetOf(TRuzuvAduDoc& doc, PdfSourceDoc& base, const AcroField& rec, uint32_t serial) {
    if (!rec.fieldDict || !rec.hasWidget || rec.widgetKid || rec.parentHandle != 0 ||
        !rec.kidHandles.empty() || rec.pageIndex < 0 ||
        static_cast<size_t>(rec.pageIndex) >= doc.content.pages.size())
        return 0;
    // Its position in the source page's /Annots: kept by its annotation
    // record (pages imported as pages) or beside the page's pooled widgets
    // (pages imported as templates).
    int32_t pos = -1;
    if (rec.widgetAnnotHandle >= 0) {
        const Annot* a =
            doc.Part<Annotations>().FindAnnotNoDrain(static_cast<uint32_t>(rec.widgetAnnotHandle));
        if (!a || !a->imported || a->importSerial != serial || a->page != rec.pageIndex) return 0;
        pos = a->sourcePosition;
    } else if (rec.poolObjNum != 0) {
        const TRuzuvAduPage& page = *doc.content.pages[static_cast<size_t>(rec.pageIndex)];
        for (size_t k = 0; k < page.kidObjs.size() && k < page.kidObjSourcePos.size(); ++k)
            if (page.kidObjs[k] == rec.poolObjNum) pos = page.kidObjSourcePos[k];
    }
    if (pos < 0) return 0;
    // Pages were checked to show their own source page.
    const IPtr<IPdfDict> basePage = base.GetPage(rec.pageIndex);
    const IPtr<IPdfArray> annots = basePage ? AsArrayObj(base.DerefKey(basePage, "Annots")) : nullptr;
    if (!annots || pos >= annots->Count()) return 0;
    const IPdfRefNums* ref = AsRef(annots->Items(pos));
    return ref ? ref->RefObjNum() : 0;
}

std::string ObjText(const IPtr<IPdfObj>& obj) {
    std::string text;
    if (obj) obj->WritePdf(NewAppendStream(text));
    return text;
}

bool IsNumber(const IPtr<IPdfObj>& o) {
    return o && (o->Kind() == PdfObjKind::Int || o->Kind() == PdfObjKind::Real);
}

// Equal values, numbers by value (an import may write 50 as 50.).
bool SameValue(const IPtr<IPdfObj>& a, const IPtr<IPdfObj>& b, int depth = 0) {
    if (!a || !b) return !a && !b;
    if (depth > 32) return false;
    if (IsNumber(a) && IsNumber(b)) return std::abs(PdfGetReal(a, 0) - PdfGetReal(b, 0)) < 1e-6;
    const IPtr<IPdfArray> la = AsArrayObj(a), lb = AsArrayObj(b);
    if (la && lb) {
        if (la->Count() != lb->Count()) return false;
        for (int32_t i = 0; i < la->Count(); ++i)
            if (!SameValue(la->Items(i), lb->Items(i), depth + 1)) return false;
        return true;
    }
    const IPtr<IPdfDict> da = AsDictObj(a), db = AsDictObj(b);
    if (da && db && !DynamicIPtrCast<IPdfStreamObj>(a) && !DynamicIPtrCast<IPdfStreamObj>(b)) {
        if (da->Count() != db->Count()) return false;
        for (int32_t i = 0; i < da->Count(); ++i)
            if (!db->HasKey(da->KeyAt(i)) || !SameValue(da->ValAt(i), db->Get(da->KeyAt(i)), depth + 1))
                return false;
        return true;
    }
    return ObjText(a) == ObjText(b);
}

// Field entries a filled field may change, and where they go.
bool IsValueKey(const std::string& key) { return key == "V" || key == "DV" || key == "Opt" || key == "I"; }

// The entries of the record that differ from what the import made of the
// base widget (and its field); false when one differs that the update
// cannot carry. References are compared by nothing: their numbers belong
// to two different files.
bool DiffFromBase(const IPtr<IPdfDict>& rec, const IPtr<IPdfDict>& widget, const IPtr<IPdfDict>& parent,
                  std::vector<std::string>& changed) {
    auto skipped = [](const std::string& k) {
        return k == "P" || k == "Parent" || k == "Popup" || k == "Kids";
    };
    // Destinations and actions are rewritten by the import.
    auto rewritten = [](const std::string& k) { return k == "Dest" || k == "A" || k == "IRT" || k == "AP"; };
    std::vector<std::pair<std::string, IPtr<IPdfObj>>> expected;
    auto find = [&expected](const std::string& k) -> const IPtr<IPdfObj>* {
        for (const auto& [key, value] : expected)
            if (key == k) return &value;
        return nullptr;
    };
    for (int32_t i = 0; i < widget->Count(); ++i)
        if (!skipped(widget->KeyAt(i))) expected.emplace_back(widget->KeyAt(i), widget->ValAt(i));
    if (parent)
        for (int32_t i = 0; i < parent->Count(); ++i)
            if (!skipped(parent->KeyAt(i)) && !find(parent->KeyAt(i)))
                expected.emplace_back(parent->KeyAt(i), parent->ValAt(i));
    for (int32_t i = 0; i < rec->Count(); ++i) {
        const std::string key = rec->KeyAt(i);
        if (skipped(key) || rewritten(key)) continue;
        const IPtr<IPdfObj>* before = find(key);
        const IPtr<IPdfObj> now = rec->ValAt(i);
        if (key == "T") {
            // Names may have been made unique on import: name_1, name_2 ...
            const std::string was = before ? PdfGetStr(*before) : std::string();
            const std::string is = PdfGetStr(now);
            const bool same =
                is == was ||
                (is.size() > was.size() + 1 && is.compare(0, was.size(), was) == 0 && is[was.size()] == '_' &&
                 is.find_first_not_of("0123456789", was.size() + 1) == std::string::npos);
            if (!same) return false;
            continue;
        }
        // A value that is or holds a reference (a signature's /V) cannot be
        // compared across the two files; none of the setters makes one.
        if (before && (HoldsReference(*before) || HoldsReference(now))) continue;
        if (before && SameValue(*before, now)) continue;
        if (!IsValueKey(key) && key != "AS") return false;
        if (HoldsReference(now)) return false;
        changed.push_back(key);
    }
    for (const auto& [key, value] : expected) {
        if (rewritten(key) || rec->HasKey(key)) continue;
        if (!IsValueKey(key) && key != "AS") return false;
        changed.push_back(key);  // dropped
    }
    return true;
}

// The imported fields whose entries changed in the copy, mapped back to
// the base with their appearances rebuilt; false for a change the base
// cannot take (an entry other than the value, or a field that cannot be
// found in the base).
bool CollectFilledFields(TRuzuvAduDoc& doc, PdfSourceDoc& base, uint32_t serial,
                         std::vector<FilledField>& out, IPtr<IPdfDict>& font) {
    FormFields& fields = doc.Part<FormFields>();
    std::vector<uint32_t> dirty;
    for (const AcroField& rec : fields.importedFields)
        if (rec.apDirty) dirty.push_back(rec.handle);
    // Rebuilding also clears the marks, so they are read first.
    if (!dirty.empty()) RegenerateImportedFieldAPs(doc);
    ImportedObjects& pool = doc.Part<ImportedObjects>();
    for (const AcroField& rec : fields.importedFields) {
        const bool wasDirty = std::find(dirty.begin(), dirty.end(), rec.handle) != dirty.end();
        const uint32_t widgetNum = BaseWidgetOf(doc, base, rec, serial);
        if (widgetNum == 0) {
            // A field of several widgets, or one the base does not hold as
            // expected: fine unchanged, not to be carried when filled.
            if (wasDirty) return false;
            continue;
        }
        const IPtr<IPdfDict> baseWidget = AsDictObj(base.Resolve(widgetNum));
        if (!baseWidget) return false;
        const IPdfRefNums* parentRef = AsRef(baseWidget->Get("Parent"));
        const IPtr<IPdfDict> parent = parentRef ? AsDictObj(base.Resolve(parentRef->RefObjNum())) : nullptr;
        if (parentRef && !parent) return false;
        std::vector<std::string> changed;
        if (!DiffFromBase(rec.fieldDict, baseWidget, parent, changed)) return false;
        if (changed.empty() && !wasDirty) continue;

        FilledField filled;
        filled.fieldNum = widgetNum;
        IPtr<IPdfDict> baseField = baseWidget;
        // A widget without a name of its own is a widget of its parent field.
        if (parent && !baseWidget->HasKey("T")) {
            baseField = parent;
            filled.fieldNum = parentRef->RefObjNum();
            filled.widgetNum = widgetNum;
            filled.widget = CopyDict(baseWidget);
        }
        filled.field = CopyDict(baseField);
        IPtr<IPdfDict> widget = filled.widget ? filled.widget : filled.field;
        for (const std::string& key : changed) {
            IPtr<IPdfDict> target = key == "AS" ? widget : filled.field;
            // An entry of the parent stays there; a value the widget held
            // itself is set there.
            if (key != "AS" && filled.widget && baseWidget->HasKey(key)) target = filled.widget;
            if (const IPtr<IPdfObj> now = rec.fieldDict->Get(key))
                target->Put(key, now);
            else
                target->Drop(key);
        }
        if (rec.apObjNum != 0 && wasDirty) {
            const IPtr<IPdfStreamObj> stream = DynamicIPtrCast<IPdfStreamObj>(pool.PoolAt(rec.apObjNum));
            if (!stream) return false;
            if (!font) {
                font = AsDictObj(pool.PoolAt(fields.regenFontObjNum));
                if (!font || HoldsReference(font)) return false;
            }
            IPtr<IPdfStreamObj> copy = PdfStreamObj();
            for (int32_t i = 0; i < stream->Count(); ++i) {
                const std::string key = stream->KeyAt(i);
                if (key == "Resources" || key == "Length") continue;
                if (HoldsReference(stream->ValAt(i))) return false;
                copy->Put(key, stream->ValAt(i));
            }
            copy->ShareBody(stream->Body());
            filled.appearance = copy;
        }
        out.push_back(std::move(filled));
    }
    return true;
}

}  // namespace

IncrementalSigUpdate::IncrementalSigUpdate() = default;
IncrementalSigUpdate::~IncrementalSigUpdate() = default;

uint64_t IncrementalSigUpdate::ObjectsRead() const {
    return update && update->base ? update->base->LookupCount() : 0;
}

bool PrepareIncrementalSig(TRuzuvAduDoc& doc, const std::string& reason, const std::string& location,
                           IncrementalSigUpdate& prepared) {
    if (!doc.content.open) return false;

    SigningState& signing = doc.Part<SigningState>();
    signing.reason = reason;
    signing.location = location;
    signing.signingDate = FormatPdfDateUtc(static_cast<int64_t>(std::time(nullptr)));
    signing.signingSaveRan = true;

    // Annotations still queued for import are part of the copy.
    if (AnnotDrainDue(doc)) ImportPendingAnnotations(doc, 0);
    ImportState& import = ImportStateOf(doc);
    const IPtr<IPdfStream> file = OpenBase(ImportFsPath(import));
    if (!file) return Refuse(doc, "base read failed");
    const int64_t onDisk = file->Size();
    if (onDisk <= 0) return Refuse(doc, "base read failed");
    if (static_cast<uint64_t>(onDisk) >= kMaxSignedFile) return Refuse(doc, "the base file is 2 GiB or larger");
    char last = 0;
    if (!ReadAt(*file, onDisk - 1, &last, 1)) return Refuse(doc, "base read failed");
    const int64_t length = onDisk + (last == '\n' ? 0 : 1);
    if (static_cast<uint64_t>(length) >= kMaxSignedFile) return Refuse(doc, "the base file is 2 GiB or larger");
    if (onDisk < 16) {
        // Too small to parse; still told apart by the keyword.
        std::string tiny(static_cast<size_t>(onDisk), '\0');
        if (!ReadAt(*file, 0, tiny.data(), tiny.size())) return Refuse(doc, "base read failed");
        if (last != '\n') tiny += '\n';
        if (tiny.size() < 10 || tiny.rfind("startxref", tiny.size() - 10) == std::string::npos)
            return Refuse(doc, "no startxref in base");
    }

    prepared.update = std::make_unique<PdfIncrementalUpdate>();
    PdfIncrementalUpdate& update = *prepared.update;
    if (!update.BeginOver(file)) return Refuse(doc, update.lastError);
    PdfSourceDoc& source = *update.base;
    const IPtr<IPdfDict> trailer = source.Trailer();
    if (!trailer) return Refuse(doc, "no trailer");
    if (PdfGetInt(trailer->Get("Size"), 0) <= 1) return Refuse(doc, "bad /Size");
    const IPdfRefNums* rootRef = AsRef(trailer->Get("Root"));
    if (!rootRef) return Refuse(doc, "no /Root ref");
    const uint32_t rootNum = rootRef->RefObjNum();

    // The field the signing road prepared: the first created signature field.
    FormFields& fields = doc.Part<FormFields>();
    const AcroField* sigField = nullptr;
    for (const AcroField& f : fields.createdFields)
        if (f.fieldDict && PdfGetName(f.fieldDict->Get("FT")) == "Sig") {
            sigField = &f;
            break;
        }
    if (!sigField || sigField->pageIndex < 0) return Refuse(doc, "no sig widget");
    // The copy was made from the file as it was when opened: numbers taken
    // from the document mean the same objects only while the file is that
    // one. The bytes are compared while they are copied when the opened
    // ones are at hand; otherwise the page trees are compared here.
    PdfSourceDoc* opened = import.ctx.source.get();
    if (!opened || ObjText(opened->Trailer()) != ObjText(trailer))
        return Refuse(doc, "the import file changed since it was opened");
    prepared.openedBytes = nullptr;
    if (const IPtr<IPdfStream>& was = import.ctx.stream) {
        if (was->Size() != onDisk) return Refuse(doc, "the import file changed since it was opened");
        prepared.openedBytes = was->InPlaceBytes();
    }
    if (!prepared.openedBytes && opened->GetPageObjNums() != source.GetPageObjNums())
        return Refuse(doc, "the import file changed since it was opened");
    if (!OnlySignatureAdded(doc, *opened) || HoldsReference(sigField->fieldDict)) return RefuseChanges(doc);
    const std::vector<uint32_t>& pageNums = opened->GetPageObjNums();
    const int32_t pageIndex = sigField->pageIndex;
    const uint32_t pageNum =
        static_cast<size_t>(pageIndex) < pageNums.size() ? pageNums[static_cast<size_t>(pageIndex)] : 0;
    if (pageNum == 0)
        return Refuse(doc, "page objnum unresolved idx=" + std::to_string(pageIndex) + " of " +
                               std::to_string(pageNums.size()));
    std::vector<FilledField> filled;
    IPtr<IPdfDict> regenFont;
    if (!CollectFilledFields(doc, *opened, import.ctx.serial, filled, regenFont)) return RefuseChanges(doc);

    const uint32_t widgetNum = update.AllocObjNum();
    const uint32_t sigNum = update.AllocObjNum();
    if (widgetNum == 0 || sigNum == 0) return Refuse(doc, "no object number left");

    IPtr<IPdfDict> widget = CopyDict(sigField->fieldDict);
    widget->Put("P", PdfRef(pageNum, update.BaseGenOf(pageNum)));
    widget->Put("V", PdfRef(sigNum, 0));

    const IPtr<IPdfDict> fieldDict = sigField->fieldDict;
    const IPtr<IPdfArray> rect = AsArrayObj(fieldDict->Get("Rect"));
    if (rect && rect->Count() == 4 && !fieldDict->HasKey("AP")) {
        const double w = std::abs(PdfGetReal(rect->Items(2), 0) - PdfGetReal(rect->Items(0), 0));
        const double h = std::abs(PdfGetReal(rect->Items(3), 0) - PdfGetReal(rect->Items(1), 0));
        if (w > 1 && h > 1) {
            const uint32_t fontNum = update.AllocObjNum();
            const uint32_t formNum = update.AllocObjNum();
            if (fontNum == 0 || formNum == 0) return Refuse(doc, "no object number left");
            update.PutObject(fontNum, StandardHelveticaFont());

            IPtr<IPdfStreamObj> form = PdfStreamObj();
            form->Put("Type", PdfNameObj("XObject"));
            form->Put("Subtype", PdfNameObj("Form"));
            form->Put("FormType", PdfInt(1));
            IPtr<IPdfArray> bbox = PdfArray();
            for (double v : {0.0, 0.0, w, h}) bbox->Add(PdfReal(v));
            form->Put("BBox", bbox);
            IPtr<IPdfDict> fonts = PdfDict();
            fonts->Put("Helv", PdfRef(fontNum, 0));
            IPtr<IPdfDict> resources = PdfDict();
            resources->Put("Font", fonts);
            form->Put("Resources", resources);
            // The certificate's name is UTF-8; the font draws WinAnsi.
            const std::string signer = WinAnsiEncode(u16_from_utf8(signing.signerName));
            form->AdoptData(AppearanceContent(w, h, signer, reason));
            update.PutObject(formNum, form);

            IPtr<IPdfDict> ap = PdfDict();
            ap->Put("N", PdfRef(formNum, 0));
            widget->Put("AP", ap);
        }
    }
    update.PutObject(widgetNum, widget);
    const IPtr<IPdfObj> widgetRef = PdfRef(widgetNum, 0);

    IPtr<IPdfDict> sig = PdfDict();
    sig->Put("Type", PdfNameObj("Sig"));
    sig->Put("Filter", PdfNameObj("Adobe.PPKLite"));
    sig->Put("SubFilter", PdfNameObj("adbe.pkcs7.detached"));
    IPtr<IPdfArray> range = PdfArray();
    range->Add(PdfInt(0));
    for (int i = 0; i < 3; ++i) range->Add(PdfInt(9999999999LL));
    sig->Put("ByteRange", range);
    sig->Put("Contents", PdfHexStr(std::string(8192, '\0')));
    if (!reason.empty()) sig->Put("Reason", PdfLitStr(reason));
    if (!location.empty()) sig->Put("Location", PdfLitStr(location));
    update.PutObject(sigNum, sig);

    const IPtr<IPdfDict> page = AsDictObj(source.Resolve(pageNum));
    if (!page) return Refuse(doc, "page resolve failed");
    if (const IPdfRefNums* annotsRef = AsRef(page->Get("Annots"))) {
        const uint32_t annotsNum = annotsRef->RefObjNum();
        // A reference to nothing may name a number just given to a new object.
        if (update.HasStaged(annotsNum)) return Refuse(doc, "page /Annots names no object of the base");
        update.PutObject(annotsNum, ListPlus(source.Resolve(annotsNum), widgetRef));
    } else {
        IPtr<IPdfDict> copy = CopyDict(page);
        copy->Put("Annots", ListPlus(page->Get("Annots"), widgetRef));
        update.PutObject(pageNum, copy);
    }

    const IPtr<IPdfDict> catalog = AsDictObj(source.Resolve(rootNum));
    if (!catalog) return Refuse(doc, "catalog resolve failed");
    const IPtr<IPdfObj> acroForm = catalog->Get("AcroForm");
    if (const IPdfRefNums* formRef = AsRef(acroForm)) {
        const uint32_t formNum = formRef->RefObjNum();
        const IPtr<IPdfDict> form = AsDictObj(source.Resolve(formNum));
        if (!form) return Refuse(doc, "AcroForm resolve failed");
        IPtr<IPdfDict> copy = CopyDict(form);
        if (const IPdfRefNums* fieldsRef = AsRef(form->Get("Fields"))) {
            const uint32_t fieldsNum = fieldsRef->RefObjNum();
            if (update.HasStaged(fieldsNum) || fieldsNum == formNum)
                return Refuse(doc, "AcroForm /Fields names no object of the base");
            update.PutObject(fieldsNum, ListPlus(source.Resolve(fieldsNum), widgetRef));
        } else {
            copy->Put("Fields", ListPlus(form->Get("Fields"), widgetRef));
        }
        copy->Put("SigFlags", PdfInt(3));
        update.PutObject(formNum, copy);
    } else if (acroForm && acroForm->Kind() != PdfObjKind::Null) {
        IPtr<IPdfDict> copy = CopyDict(catalog);
        IPtr<IPdfDict> form = CopyDict(AsDictObj(acroForm));
        form->Put("Fields", ListPlus(source.Deref(form->Get("Fields")), widgetRef));
        form->Put("SigFlags", PdfInt(3));
        copy->Put("AcroForm", form);
        update.PutObject(rootNum, copy);
    } else {
        const uint32_t formNum = update.AllocObjNum();
        if (formNum == 0) return Refuse(doc, "no object number left");
        IPtr<IPdfDict> form = PdfDict();
        IPtr<IPdfArray> list = PdfArray();
        list->Add(widgetRef);
        form->Put("Fields", list);
        form->Put("SigFlags", PdfInt(3));
        update.PutObject(formNum, form);
        IPtr<IPdfDict> copy = CopyDict(catalog);
        copy->Put("AcroForm", PdfRef(formNum, 0));
        update.PutObject(rootNum, copy);
    }

    // Filled fields of the copy, under the base's numbers, with new
    // numbers for their rebuilt appearances and the font those share.
    uint32_t regenFontNum = 0;
    for (const FilledField& f : filled) {
        if (update.HasStaged(f.fieldNum) || (f.widgetNum != 0 && update.HasStaged(f.widgetNum)))
            return RefuseChanges(doc);
        IPtr<IPdfDict> widgetOut = f.widget ? f.widget : f.field;
        if (f.appearance) {
            if (regenFontNum == 0) {
                regenFontNum = update.AllocObjNum();
                if (regenFontNum == 0) return Refuse(doc, "no object number left");
                update.PutObject(regenFontNum, regenFont);
            }
            const uint32_t apNum = update.AllocObjNum();
            if (apNum == 0) return Refuse(doc, "no object number left");
            IPtr<IPdfDict> fonts = PdfDict();
            fonts->Put("Helv", PdfRef(regenFontNum, 0));
            IPtr<IPdfDict> resources = PdfDict();
            resources->Put("Font", fonts);
            f.appearance->Put("Resources", resources);
            update.PutObject(apNum, f.appearance);
            IPtr<IPdfDict> ap = PdfDict();
            ap->Put("N", PdfRef(apNum, 0));
            widgetOut->Put("AP", ap);
        }
        update.PutObject(f.fieldNum, f.field);
        if (f.widgetNum != 0) update.PutObject(f.widgetNum, f.widget);
    }

    std::string section = update.BuildSection(length);
    if (section.empty()) return Refuse(doc, update.lastError);
    if (static_cast<uint64_t>(length) + section.size() >= kMaxSignedFile)
        return Refuse(doc, "the signed file would be 2 GiB or larger");
    // The byte-range step takes the first "/ByteRange" after the base: text
    // of an object written before the signature (a filled value) must not
    // hold one.
    const std::string_view text(section);
    const std::string sigHead = std::to_string(sigNum) + " 0 obj\n";
    const size_t sigAt = text.rfind(sigHead, 0) == 0 ? 0 : text.find("\n" + sigHead);
    const size_t rangeAt = text.find("/ByteRange");
    if (sigAt == std::string::npos || rangeAt < sigAt)
        return Refuse(doc, "the signature placeholders would not be found first");
    prepared.baseFile = file;
    prepared.baseFileSize = onDisk;
    prepared.baseLength = length;
    prepared.section = std::move(section);
    return true;
}

bool CopyIncrementalBase(TRuzuvAduDoc& doc, IncrementalSigUpdate& prepared,
                         const std::function<bool(const char* bytes, size_t n)>& sink) {
    if (!prepared.baseFile) return Refuse(doc, "base read failed");
    // Large enough that the system's reads dominate, small beside the file.
    constexpr size_t kPiece = 1u << 18;
    std::string piece(kPiece, '\0');
    IPdfStream& file = *prepared.baseFile;
    if (file.Seek(0, SeekOrigin::Begin) != 0) return Refuse(doc, "base read failed");
    for (int64_t done = 0; done < prepared.baseFileSize;) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(kPiece, prepared.baseFileSize - done));
        if (file.Read(piece.data(), want) != want) return Refuse(doc, "base read failed");
        if (prepared.openedBytes && std::memcmp(piece.data(), prepared.openedBytes + done, want) != 0)
            return Refuse(doc, "the import file changed since it was opened");
        if (!sink(piece.data(), want)) return false;
        done += static_cast<int64_t>(want);
    }
    // Grown since it was measured.
    char more = 0;
    if (file.Read(&more, 1) != 0) return Refuse(doc, "the import file changed since it was opened");
    if (prepared.baseLength > prepared.baseFileSize && !sink("\n", 1)) return false;
    return true;
}

bool SerializeIncrementalSig(TRuzuvAduDoc& doc, const std::string& reason, const std::string& location,
                             std::string& bytes, int64_t& baseLength) {
    bytes.clear();
    baseLength = 0;
    IncrementalSigUpdate prepared;
    if (!PrepareIncrementalSig(doc, reason, location, prepared)) return false;
    std::string out;
    out.reserve(static_cast<size_t>(prepared.baseLength) + prepared.section.size());
    if (!CopyIncrementalBase(doc, prepared, [&out](const char* piece, size_t n) {
            out.append(piece, n);
            return true;
        }))
        return false;
    out += prepared.section;
    bytes = std::move(out);
    baseLength = prepared.baseLength;
    return true;
}

}  // namespace zorva

// Annotation objects: their numbers, the pages' /Annots arrays and the
// dictionaries. A record copied from an import file is written as its
// copied dictionary; the links the import took out of it (pop-up, parent,
// reply target, page destination) are put back here by handle and landing,
// because only the writer knows the numbers they point to.

#include <algorithm>
#include <utility>

#include "annotations/annot_codes.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/embedded_files.h"
#include "document/imported_objects.h"
#include "document/optional_content.h"
#include "document/page.h"
#include "serializer/annot_entries.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// Pop-ups the writer makes open beside their annotation at this size.
constexpr double kPopupWidth = 180;
constexpr double kPopupHeight = 100;
constexpr uint32_t kOcMembershipBase = 1000000;

IPdfDict* AsPlainDict(const IPtr<IPdfObj>& obj) {
    return obj && obj->Kind() == PdfObjKind::Dict ? dynamic_cast<IPdfDict*>(obj.get()) : nullptr;
}

bool IsNumber(const IPtr<IPdfObj>& obj) {
    return obj && (obj->Kind() == PdfObjKind::Int || obj->Kind() == PdfObjKind::Real);
}

bool Written(const Annot& a, int32_t pageCount) { return !a.deleted && a.page >= 0 && a.page < pageCount; }

// Value forms of the created records' entries.
IPtr<IPdfArray> RealArray(std::initializer_list<double> values) {
    IPtr<IPdfArray> array = PdfArray();
    for (double v : values) array->Add(PdfReal(v));
    return array;
}

IPtr<IPdfArray> IntArray(std::initializer_list<int64_t> values) {
    IPtr<IPdfArray> array = PdfArray();
    for (int64_t v : values) array->Add(PdfInt(v));
    return array;
}

IPtr<IPdfArray> RectArrayOf(const std::array<double, 4>& r) { return RealArray({r[0], r[1], r[2], r[3]}); }

// Always three components: a grey or CMYK packed value is not converted.
IPtr<IPdfArray> RgbArrayOf(PackedColor c) {
    return RealArray({(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0});
}

IPtr<IPdfDict> BorderWidthDict(double width) {
    IPtr<IPdfDict> bs = PdfDict();
    bs->Put("W", PdfReal(width));
    return bs;
}

// x y pairs; an odd last value has no partner and is dropped.
IPtr<IPdfArray> PointPairs(const std::vector<double>& values) {
    IPtr<IPdfArray> array = PdfArray();
    for (size_t i = 1; i < values.size(); i += 2) {
        array->Add(PdfReal(values[i - 1]));
        array->Add(PdfReal(values[i]));
    }
    return array;
}

IPtr<IPdfDict> ActionDict(const char* type) {
    IPtr<IPdfDict> action = PdfDict();
    action->Put("Type", PdfNameObj("Action"));
    action->Put("S", PdfNameObj(type));
    return action;
}

// A record made without a subtype still gets a valid name.
std::string SubtypeOr(const Annot& a, const char* fallback) {
    return a.subtype.empty() ? fallback : a.subtype;
}

// Entries of every created record that appear only when set.
void PutText(IPdfDict& dict, const char* key, const std::string& text) {
    if (!text.empty()) dict.Put(key, PdfLitStr(text));
}
void PutColor(IPdfDict& dict, const Annot& a) {
    if (a.hasColor) dict.Put("C", RgbArrayOf(a.color));
}
void PutInterior(IPdfDict& dict, const Annot& a) {
    if (a.hasInteriorColor) dict.Put("IC", RgbArrayOf(a.interiorColor));
}
void PutBorder(IPdfDict& dict, const Annot& a) {
    if (a.hasBorderWidth) dict.Put("BS", BorderWidthDict(a.borderWidth));
}

// The names given to highlight modes 0, 2 and 3 of the document's link
// setting; any other mode leaves H to the reader's default.
const char* LinkHighlightName(int mode) {
    switch (mode) {
        case 0:
            return "N";
        case 2:
            return "O";
        case 3:
            return "P";
        default:
            return nullptr;
    }
}

IPdfDict* BorderStyleDictOf(IPdfDict& dict) { return AsPlainDict(dict.Get("BS")); }

}  // namespace

// What setters changed in the record's fields, in the order first changed.
// The values are the record's whatever their has-value flags say.
void ApplyAnnotChanges(const Annot& a, IPdfDict& dict) {
    for (int32_t id : a.changes) {
        switch (id) {
            case 0:
                dict.Put("IC", RgbArrayOf(a.interiorColor));
                break;
            case 1:
                dict.Put("C", RgbArrayOf(a.color));
                break;
            case 2: {
                IPdfDict* bs = BorderStyleDictOf(dict);
                if (!bs) {
                    IPtr<IPdfDict> fresh = PdfDict();
                    dict.Put("BS", fresh);
                    bs = fresh.get();
                }
                bs->Put("S", PdfNameObj(a.borderStyle.empty() ? "S" : a.borderStyle));
                break;
            }
            case 3:
                dict.Put("F", PdfInt(a.flags));
                break;
            case 4:
                dict.Put("Open", PdfBool(a.openState));
                break;
            default:
                break;
        }
    }
}

// Entries appended by setters: a later entry replaces an earlier value in
// place. A border-style dictionary joins the one already there key by key,
// so a width and a dash pattern set apart end in one BS.
void ApplyAnnotExtras(const Annot& a, IPdfDict& dict) {
    for (const auto& [key, value] : a.extras) {
        IPdfDict* extra = key == "BS" ? AsPlainDict(value) : nullptr;
        if (!extra) {
            dict.Put(key, value);
            continue;
        }
        if (IPdfDict* bs = BorderStyleDictOf(dict)) {
            for (int32_t i = 0; i < extra->Count(); ++i) bs->Put(extra->KeyAt(i), extra->ValAt(i));
            continue;
        }
        // A copy: later entries merge into it, and the record keeps its own.
        IPtr<IPdfDict> copy = PdfDict();
        for (int32_t i = 0; i < extra->Count(); ++i) copy->Put(extra->KeyAt(i), extra->ValAt(i));
        dict.Put(key, copy);
    }
}

void DocSerializer::NumberAnnotations() {
    const std::vector<Annot>& table = doc_.Part<Annotations>().table;
    annotNums_.assign(table.size(), 0);
    popupNums_.assign(table.size(), 0);
    pageAnnots_.assign(static_cast<size_t>(pageCount_), {});
    annotByHandle_.clear();

    // One pass sorts the records by page, keeping table order within a page.
    std::vector<std::vector<size_t>> onPage(static_cast<size_t>(pageCount_));
    for (size_t i = 0; i < table.size(); ++i) {
        const Annot& a = table[i];
        if (!Written(a, pageCount_)) continue;
        onPage[static_cast<size_t>(a.page)].push_back(i);
    }
    for (const std::vector<size_t>& records : onPage) {
        for (size_t i : records) {
            annotNums_[i] = xref_.AllocObj();
            if (table[i].wantsPopup) popupNums_[i] = xref_.AllocObj();
        }
    }
    // The first record in table order wins a handle lookup.
    for (size_t i = 0; i < table.size(); ++i)
        if (annotNums_[i] != 0) annotByHandle_.emplace(table[i].handle, i);
    // The /Annots lists: a record on its own page and on each further page,
    // in table order; a record on no page is listed nowhere.
    for (size_t i = 0; i < table.size(); ++i) {
        if (annotNums_[i] == 0) continue;
        std::vector<int32_t> pages{table[i].page};
        for (int32_t p : table[i].furtherPages)
            if (p >= 0 && p < pageCount_ && std::find(pages.begin(), pages.end(), p) == pages.end())
                pages.push_back(p);
        for (int32_t p : pages) pageAnnots_[static_cast<size_t>(p)].push_back(i);
    }
}

uint32_t DocSerializer::AnnotNumOfHandle(uint32_t handle) const {
    const auto found = annotByHandle_.find(handle);
    return found == annotByHandle_.end() ? 0 : annotNums_[found->second];
}

int32_t DocSerializer::AnnotPageOfHandle(uint32_t handle) const {
    const auto found = annotByHandle_.find(handle);
    return found == annotByHandle_.end() ? -1 : doc_.Part<Annotations>().table[found->second].page;
}

uint32_t DocSerializer::OcNum(uint32_t handle) const {
    const OptionalContentTables& oc = doc_.Part<OptionalContent>().tables;
    if (handle >= 1 && handle < kOcMembershipBase && handle <= oc.groups.size())
        return oc.groups[handle - 1].objNum;
    if (handle > kOcMembershipBase && handle - kOcMembershipBase - 1 < oc.memberships.size())
        return oc.memberships[handle - kOcMembershipBase - 1].objNum;
    return 0;
}

IPtr<IPdfArray> DocSerializer::BuildPageAnnots(int32_t index) const {
    IPtr<IPdfArray> annots = PdfArray();
    if (index >= 0 && static_cast<size_t>(index) < pageAnnots_.size()) {
        for (size_t i : pageAnnots_[static_cast<size_t>(index)]) {
            annots->Add(PdfRef(annotNums_[i], 0));
            if (popupNums_[i] != 0) annots->Add(PdfRef(popupNums_[i], 0));
        }
    }
    // Copied annotations that stay pool objects (widget kids of copied fields).
    const TRuzuvAduPage& page = *doc_.content.pages[static_cast<size_t>(index)];
    for (uint32_t n : page.kidObjs)
        if (n != 0 && n <= importedNums_.size()) annots->Add(PdfRef(importedNums_[n - 1], 0));
    AddFieldWidgets(index, *annots);
    return annots;
}

IPtr<IPdfDict> DocSerializer::BuildAnnotDict(size_t index) {
    const Annot& a = doc_.Part<Annotations>().table[index];
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("Type", PdfNameObj("Annot"));
    switch (a.kind) {
        case kAnnotImported: {
            // The copied dictionary with its own keys and order.
            if (a.sourceDict) {
                IPtr<IPdfObj> copy = RemapImportedRefs(a.sourceDict, importedNums_);
                if (AsPlainDict(copy)) dict = IPtr<IPdfDict>(dynamic_cast<IPdfDict*>(copy.get()));
                // A widget that is its own field gets its button faces and layer here.
                AddFieldEntries(a.sourceDict, *dict, true);
                // An adopted signature field that is its own widget.
                if (ReceivesSignatureValue(a.sourceDict)) dict->Put("V", PdfRef(sigValueNum_, 0));
            }
            // The destination page is where its source page landed; a link
            // into a page that did not come along keeps no destination.
            if (a.hasImportedDest) {
                const int32_t landing =
                    doc_.Part<ImportedObjects>().LandingOf(a.importSerial, a.importedDestPageObj);
                if (landing >= 0 && landing < pageCount_) {
                    IPtr<IPdfArray> dest = PdfArray();
                    dest->Add(PdfRef(pageNums_[static_cast<size_t>(landing)], 0));
                    for (const IPtr<IPdfObj>& item : a.importedDestTail)
                        dest->Add(RemapImportedRefs(item, importedNums_));
                    dict->Put("Dest", dest);
                }
            }
            dict->Put("P", PdfRef(pageNums_[static_cast<size_t>(a.page)], 0));
            break;
        }
        case kAnnotLink:
            dict->Put("Subtype", PdfNameObj("Link"));
            dict->Put("Rect", RectArrayOf(a.rect));
            dict->Put("Border", IntArray({0, 0, 0}));
            AddLinkTarget(a, *dict);
            break;
        case kAnnotCircle:
        case kAnnotSquare:
            dict->Put("Subtype", PdfNameObj(SubtypeOr(a, a.kind == kAnnotCircle ? "Circle" : "Square")));
            dict->Put("Rect", RectArrayOf(a.rect));
            PutColor(*dict, a);
            PutInterior(*dict, a);
            PutBorder(*dict, a);
            PutText(*dict, "T", a.author);
            PutText(*dict, "Subj", a.subject);
            PutText(*dict, "Contents", a.contents);
            break;
        case kAnnotInk: {
            dict->Put("Subtype", PdfNameObj("Ink"));
            // The first stroke, then the strokes added later.
            IPtr<IPdfArray> inkList = PdfArray();
            inkList->Add(PointPairs(a.points));
            for (const std::vector<double>& stroke : a.inkStrokes) inkList->Add(PointPairs(stroke));
            dict->Put("InkList", inkList);
            dict->Put("Rect", RectArrayOf(a.rect));
            PutColor(*dict, a);
            PutBorder(*dict, a);
            PutText(*dict, "Contents", a.contents);
            PutText(*dict, "T", a.author);
            PutText(*dict, "Subj", a.subject);
            break;
        }
        case kAnnotLine: {
            dict->Put("Subtype", PdfNameObj("Line"));
            dict->Put("Border", IntArray({0, 0, 1}));
            dict->Put("F", PdfInt(4));
            dict->Put("Rect", RectArrayOf(a.rect));
            IPtr<IPdfArray> line = PdfArray();
            for (size_t i = 0; i < a.points.size() && i < 4; ++i) line->Add(PdfReal(a.points[i]));
            dict->Put("L", line);
            IPtr<IPdfArray> endings = PdfArray();
            endings->Add(PdfNameObj(std::string(LineEndingName(a.lineEndStart))));
            endings->Add(PdfNameObj(std::string(LineEndingName(a.lineEndEnd))));
            dict->Put("LE", endings);
            PutColor(*dict, a);
            PutInterior(*dict, a);
            PutBorder(*dict, a);
            PutText(*dict, "T", a.author);
            PutText(*dict, "Subj", a.subject);
            PutText(*dict, "Contents", a.contents);
            break;
        }
        case kAnnotPolygon:
        case kAnnotPolyLine:
            dict->Put("Subtype", PdfNameObj(a.kind == kAnnotPolygon ? "Polygon" : "PolyLine"));
            dict->Put("Vertices", PointPairs(a.points));
            dict->Put("Rect", RectArrayOf(a.rect));
            PutColor(*dict, a);
            // An open path has no inside to fill.
            if (a.kind == kAnnotPolygon) PutInterior(*dict, a);
            PutBorder(*dict, a);
            PutText(*dict, "Contents", a.contents);
            PutText(*dict, "T", a.author);
            PutText(*dict, "Subj", a.subject);
            break;
        case kAnnotTextMarkup: {
            const std::array<double, 4>& r = a.rect;
            dict->Put("Subtype", PdfNameObj(SubtypeOr(a, "Highlight")));
            dict->Put("Rect", RectArrayOf(r));
            // The rectangle as one quadrilateral: upper edge, then lower edge.
            dict->Put("QuadPoints", RealArray({r[0], r[3], r[2], r[3], r[0], r[1], r[2], r[1]}));
            PutColor(*dict, a);
            PutText(*dict, "Contents", a.contents);
            PutText(*dict, "T", a.author);
            PutText(*dict, "Subj", a.subject);
            break;
        }
        case kAnnotCaret:
            dict->Put("Subtype", PdfNameObj("Caret"));
            dict->Put("Rect", RectArrayOf(a.rect));
            PutColor(*dict, a);
            PutText(*dict, "T", a.author);
            PutText(*dict, "Subj", a.subject);
            PutText(*dict, "Contents", a.contents);
            break;
        case kAnnotFreeText:
            dict->Put("Subtype", PdfNameObj("FreeText"));
            dict->Put("Rect", RectArrayOf(a.rect));
            dict->Put("Contents", PdfLitStr(a.contents));
            // A text colour set later replaces this in place.
            dict->Put("DA", PdfLitStr("/Helv 12 Tf 0 g"));
            if (a.quadding >= 0) dict->Put("Q", PdfInt(a.quadding));
            PutText(*dict, "T", a.author);
            break;
        case kAnnotStamp:
            dict->Put("Subtype", PdfNameObj("Stamp"));
            dict->Put("Rect", RectArrayOf(a.rect));
            dict->Put("Name", PdfNameObj(a.stampName.empty() ? "Draft" : a.stampName));
            dict->Put("F", PdfInt(4));
            PutText(*dict, "Contents", a.contents);
            PutText(*dict, "T", a.author);
            PutText(*dict, "Subj", a.subject);
            break;
        case kAnnotText:
            dict->Put("Subtype", PdfNameObj("Text"));
            dict->Put("Rect", RectArrayOf(a.rect));
            PutColor(*dict, a);
            dict->Put("Contents", PdfLitStr(a.contents));
            PutText(*dict, "T", a.author);
            dict->Put("Name", PdfNameObj(a.iconName.empty() ? "Note" : a.iconName));
            dict->Put("Open", PdfBool(a.textOpen));
            break;
        case kAnnotWatermark:
            dict->Put("Subtype", PdfNameObj("Watermark"));
            dict->Put("Rect", RectArrayOf(a.rect));
            dict->Put("F", PdfInt(4));
            break;
        case kAnnotFileAttachment:
            dict->Put("Subtype", PdfNameObj("FileAttachment"));
            dict->Put("Rect", RectArrayOf(a.rect));
            PutColor(*dict, a);
            dict->Put("Name", PdfNameObj(a.iconName.empty() ? "PushPin" : a.iconName));
            PutText(*dict, "T", a.author);
            PutText(*dict, "Contents", a.contents);
            dict->Put("FS", AttachmentFileSpec(a));
            break;
        case kAnnotRichMedia:
            dict->Put("Subtype", PdfNameObj("RichMedia"));
            dict->Put("Rect", RectArrayOf(a.rect));
            if (!a.assets.empty()) dict->Put("RichMediaContent", WriteRichMediaAssets(a));
            break;
        case kAnnotSvgSquare:
            dict->Put("Subtype", PdfNameObj("Square"));
            dict->Put("Rect", RectArrayOf(a.rect));
            dict->Put("Contents", PdfLitStr(a.contents));
            PutBorder(*dict, a);
            break;
        case kAnnotScreen:
            dict->Put("Subtype", PdfNameObj("Screen"));
            dict->Put("Rect", RectArrayOf(a.rect));
            PutText(*dict, "T", a.author);
            break;
        case kAnnotReviewState:
            dict->Put("Subtype", PdfNameObj("Text"));
            if (a.isReply) {
                dict->Put("RT", PdfNameObj("R"));
            } else {
                dict->Put("State", PdfLitStr(a.state));
                dict->Put("StateModel", PdfLitStr("Review"));
            }
            PutText(*dict, "T", a.author);
            dict->Put("Contents", PdfLitStr(""));
            dict->Put("Rect", RectArrayOf(a.rect));
            dict->Put("F", PdfInt(4));
            break;
        case kAnnot3D:
            dict->Put("Subtype", PdfNameObj("3D"));
            dict->Put("Rect", RectArrayOf(a.rect));
            Add3DEntries(a, *dict);
            break;
        default:
            // Unknown kinds get only the common entries.
            break;
    }
    return dict;
}

void DocSerializer::AddLinkTarget(const Annot& a, IPdfDict& dict) const {
    switch (a.linkKind) {
        case 1:
            dict.Put("Dest", PdfLitStr(a.namedDest));
            break;
        case 2: {
            if (const char* mode = LinkHighlightName(doc_.settings.linkHighlightMode))
                dict.Put("H", PdfNameObj(mode));
            IPtr<IPdfDict> action = ActionDict("URI");
            action->Put("URI", PdfLitStr(a.uri));
            dict.Put("A", action);
            break;
        }
        case 3: {
            IPtr<IPdfDict> action = ActionDict("GoToR");
            action->Put("F", PdfLitStr(a.filePath));
            IPtr<IPdfArray> dest = PdfArray();
            dest->Add(PdfInt(0));
            dest->Add(PdfNameObj("Fit"));
            action->Put("D", dest);
            dict.Put("A", action);
            break;
        }
        default:
            // A page destination follows the setters' entries.
            break;
    }
}

IPtr<IPdfDict> DocSerializer::AttachmentFileSpec(const Annot& a) const {
    IPtr<IPdfDict> spec = PdfDict();
    spec->Put("Type", PdfNameObj("Filespec"));
    spec->Put("F", PdfLitStr(a.filePath));
    // The data went into the document's attachments: point at that stream,
    // so opening the annotation opens the embedded copy.
    const std::vector<EmbeddedFile>& files = doc_.Part<Attachments>().tables.files;
    if (a.embFileHandle > 0 && static_cast<size_t>(a.embFileHandle) <= files.size()) {
        const EmbeddedFile& file = files[static_cast<size_t>(a.embFileHandle) - 1];
        if (file.streamNum != 0) {
            spec->Put("UF", PdfLitStr(a.filePath));
            IPtr<IPdfDict> ef = PdfDict();
            ef->Put("F", PdfRef(file.streamNum, 0));
            spec->Put("EF", ef);
        }
    }
    return spec;
}

IPtr<IPdfDict> DocSerializer::WriteRichMediaAssets(const Annot& a) {
    IPtr<IPdfArray> names = PdfArray();
    for (const Annot::RMAsset& asset : a.assets) {
        IPtr<IPdfStreamObj> stream = PdfStreamObj();
        stream->Put("Type", PdfNameObj("EmbeddedFile"));
        stream->SetData(asset.data.data(), asset.data.size());
        const uint32_t streamNum = xref_.AllocObj();
        WriteObj(streamNum, stream);

        IPtr<IPdfDict> spec = PdfDict();
        spec->Put("Type", PdfNameObj("Filespec"));
        spec->Put("F", PdfLitStr(asset.name));
        spec->Put("UF", PdfLitStr(asset.name));
        IPtr<IPdfDict> ef = PdfDict();
        ef->Put("F", PdfRef(streamNum, 0));
        spec->Put("EF", ef);
        const uint32_t specNum = xref_.AllocObj();
        WriteObj(specNum, spec);

        names->Add(PdfLitStr(asset.name));
        names->Add(PdfRef(specNum, 0));
    }
    IPtr<IPdfDict> assets = PdfDict();
    assets->Put("Names", names);
    IPtr<IPdfDict> content = PdfDict();
    content->Put("Type", PdfNameObj("RichMediaContent"));
    content->Put("Assets", assets);
    return content;
}

void DocSerializer::AddAnnotLinks(size_t index, const IPtr<IPdfDict>& dict) {
    Annot& a = doc_.Part<Annotations>().table[index];
    if (const uint32_t oc = OcNum(a.ocHandle); oc != 0) dict->Put("OC", PdfRef(oc, 0));
    ApplyAnnotChanges(a, *dict);
    ApplyAnnotExtras(a, *dict);
    AddLinkDestination(a, *dict);
    AddAnnotActions(a, *dict);
    if (a.hasInReplyTo)
        if (const uint32_t target = AnnotNumOfHandle(a.inReplyTo); target != 0)
            dict->Put("IRT", PdfRef(target, 0));
    // A reply type says how this annotation relates to the one it answers;
    // with that one not written it answers nothing and stays a plain note.
    if (!dict->HasKey("IRT")) dict->Drop("RT");
    // Links of a copied annotation, restored by handle.
    if (a.popupHandle >= 0)
        if (const uint32_t popup = AnnotNumOfHandle(static_cast<uint32_t>(a.popupHandle)); popup != 0)
            dict->Put("Popup", PdfRef(popup, 0));
    if (a.parentHandle >= 0) {
        const IPtr<IPdfObj> subtype = dict->Get("Subtype");
        const bool isPopup = a.subtype == "Popup" || (subtype && subtype->Kind() == PdfObjKind::Name &&
                                                      PdfGetName(subtype) == "Popup");
        if (isPopup)
            if (const uint32_t parent = AnnotNumOfHandle(static_cast<uint32_t>(a.parentHandle)); parent != 0)
                dict->Put("Parent", PdfRef(parent, 0));
    }
    // A generated pop-up opens at the annotation's right edge, level with its
    // bottom. It is written once: a later save of the document makes none.
    if (a.wantsPopup && popupNums_[index] != 0) {
        double x = a.rect[2];
        double y = a.rect[1];
        if (const IPtr<IPdfObj> rect = dict->Get("Rect"); rect && rect->Kind() == PdfObjKind::Array) {
            const auto* r = dynamic_cast<const IPdfArray*>(rect.get());
            if (r->Count() >= 4) {
                x = IsNumber(r->Items(2)) ? PdfGetReal(r->Items(2), 0) : 0;
                y = IsNumber(r->Items(1)) ? PdfGetReal(r->Items(1), 0) : 0;
            }
        }
        IPtr<IPdfDict> popup = PdfDict();
        popup->Put("Type", PdfNameObj("Annot"));
        popup->Put("Subtype", PdfNameObj("Popup"));
        popup->Put("Parent", PdfRef(annotNums_[index], 0));
        popup->Put("Open", PdfBool(false));
        IPtr<IPdfArray> box = PdfArray();
        for (double v : {x, y, x + kPopupWidth, y + kPopupHeight}) box->Add(PdfReal(v));
        popup->Put("Rect", box);
        WriteObj(popupNums_[index], popup);
        dict->Put("Popup", PdfRef(popupNums_[index], 0));
        a.wantsPopup = false;
    }
    AddAnnotAppearance(index, *dict);
}

void DocSerializer::WriteAnnotations() {
    for (int32_t page = 0; page < pageCount_; ++page) {
        for (size_t i : pageAnnots_[static_cast<size_t>(page)]) {
            // Listed on a further page: written with its own page.
            if (doc_.Part<Annotations>().table[i].page != page) continue;
            const IPtr<IPdfDict> dict = BuildAnnotDict(i);
            AddAnnotLinks(i, dict);
            AddAnnotStructParent(i, *dict);
            WriteObj(annotNums_[i], dict);
        }
    }
    WriteAppearanceFonts();
}

}  // namespace zorva

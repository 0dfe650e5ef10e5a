/*
 * Turns the source dictionary of an imported annotation into fields of its annotation record, and
 * later turns a file attachment annotation into a stored embedded file. The first step follows
 * references through the open source document; the second works on the dictionary kept in the
 * record and follows them through the pool of imported objects. Both resolve the filter entries
 * before handing stream bytes to the decoder, and both treat output cut at the decode cap as no
 * data. The second step keeps its resulting handle in the record, so later calls return it without
 * decoding again.
 */
#include "import/annot_meta.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "annotations/annot_codes.h"
#include "annotations/annotations.h"
#include "document/embedded_files.h"
#include "document/imported_objects.h"
#include "import/import_state.h"
#include "import/object_importer.h"
#include "import/pdf_text_string.h"
#include "reader/source_doc.h"
#include "reader/stream_decode.h"

namespace zorva {

namespace {

// Without a source a reference cannot be resolved and becomes null, so callers can treat it like a
// missing value; direct values pass through unchanged.
IPtr<IPdfObj> Follow(PdfSourceDoc* source, const IPtr<IPdfObj>& value) {
    if (!value) return value;
    if (source) return source->Deref(value);
    return value->Kind() == PdfObjKind::Ref ? IPtr<IPdfObj>() : value;
}

// 0..1 to 0..255, rounding half up; NaN counts as 0.
uint32_t Channel(double v) {
    // Negated because comparisons with NaN are false: testing v <= 0 would let NaN reach the cast.
    // With both range tests done first, the cast sees only values between 0 and 1, for example 0.5
    // gives 127.5 + 0.5 = 128.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint32_t>(v * 255 + 0.5);
}

// A string's bytes or a name's text; empty for anything else.
std::string TextOf(const IPtr<IPdfObj>& value) {
    if (!value) return {};
    if (value->Kind() == PdfObjKind::Name) return PdfGetName(value);
    return PdfGetStr(value);
}

// Separates a destination given by name from an explicit destination array.
bool IsTextual(const IPtr<IPdfObj>& value) {
    return value && (value->Kind() == PdfObjKind::String || value->Kind() == PdfObjKind::Name);
}

// The decoded samples of an imported Sound annotation's /Sound stream.
// Empty when there is no stream or its data was cut at the decode cap: a
// truncated sound is not the sound.
std::string DecodeSoundData(PdfSourceDoc* source, const IPtr<IPdfDict>& dict) {
    IPtr<IPdfStreamObj> stream = DynamicIPtrCast<IPdfStreamObj>(Follow(source, dict->Get("Sound")));
    if (!stream || !stream->DataPtr()) return {};
    // The decoder takes direct filter entries only: references are followed
    // here, one level into arrays.
    IPtr<IPdfDict> filters = PdfDict();
    // The entries are copied into a fresh dictionary, so the source stream's own dictionary keeps
    // its references.
    for (const char* key : {"Filter", "DecodeParms", "DP"}) {
        IPtr<IPdfObj> value = Follow(source, stream->Get(key));
        if (!value) continue;
        if (IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(value)) {
            IPtr<IPdfArray> direct = PdfArray();
            for (int32_t i = 0; i < array->Count(); ++i) {
                IPtr<IPdfObj> item = Follow(source, array->Items(i));
                // An unresolvable item becomes a null object instead of being skipped, because
                // filters and their parameters are paired by position.
                direct->Add(item ? item : PdfNull());
            }
            value = direct;
        }
        filters->Put(key, value);
    }
    std::string raw(reinterpret_cast<const char*>(stream->DataPtr()), stream->DataSize());
    bool capped = false;
    std::string data = DecodeStructureStream(filters, std::move(raw), ReaderDecodeCap(), &capped);
    return capped ? std::string() : data;
}

}  // namespace

// The value may be passed unfollowed, since it is followed here. ok is cleared first, so each
// early return reports that there is no colour.
PackedColor PackedColorOf(PdfSourceDoc* source, const IPtr<IPdfObj>& value, bool& ok) {
    ok = false;
    IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(Follow(source, value));
    if (!array) return kNoPackedColor;
    const int32_t n = array->Count();
    // An empty array, which in PDF means transparent, also ends here without a colour.
    if (n != 1 && n != 3 && n != 4) return kNoPackedColor;
    std::array<double, 4> c{0, 0, 0, 0};
    for (int32_t i = 0; i < n; ++i)
        c[static_cast<size_t>(i)] = PdfGetReal(Follow(source, array->Items(i)), 0.0);
    // Grey is the starting case: one number feeds all three channels, and the branches below
    // overwrite what they need.
    double r = c[0], g = c[0], b = c[0];
    if (n == 3) {
        g = c[1];
        b = c[2];
    } else if (n == 4) {
        // Each ink is inverted and then dimmed by black. For example 0, 1, 1, 0.5 gives k = 0.5,
        // so r = 0.5 and g = b = 0, packed as 128 in the red byte.
        const double k = 1 - c[3];
        r = (1 - c[0]) * k;
        g = (1 - c[1]) * k;
        b = (1 - c[2]) * k;
    }
    ok = true;
    // Red sits in the lowest byte: 1, 0.5, 0 packs to 0x0080FF.
    return Channel(r) | Channel(g) << 8 | Channel(b) << 16;
}

// record.subtype must be set before the call: it selects the icon table, the vertex key and the
// sound and link parts, and is not filled in here.
void ImportState::HarvestImportedAnnotMetaH(const IPtr<IPdfDict>& dict, Annot& record) {
    if (!dict) return;
    PdfSourceDoc* source = ctx.source.get();
    const auto get = [&](const char* key) { return Follow(source, dict->Get(key)); };
    const auto str = [&](const char* key) { return PdfGetStr(get(key)); };
    // Appends without clearing, so the target lists should start empty. An entry that is not a
    // number is stored as 0, which keeps the coordinate pairs after it aligned. A value that is
    // not an array adds nothing.
    const auto appendNumbers = [&](const IPtr<IPdfObj>& value, std::vector<float>& out) {
        IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(value);
        for (int32_t i = 0; array && i < array->Count(); ++i)
            out.push_back(static_cast<float>(PdfGetReal(Follow(source, array->Items(i)), 0.0)));
    };
    ImportedAnnotMeta& meta = record.meta;

    record.author = str("T");
    record.contents = str("Contents");
    record.subject = str("Subj");
    record.nm = str("NM");
    meta.creationDate = str("CreationDate");
    meta.modDate = str("M");
    record.state = str("State");
    meta.stateModel = str("StateModel");

    bool ok = false;
    const PackedColor color = PackedColorOf(source, dict->Get("C"), ok);
    // ok is reused for the interior colour below, so the result for /C has to be saved here.
    meta.colorPresent = ok;
    if (ok) {
        record.hasColor = true;
        record.color = color;
    }
    const PackedColor interior = PackedColorOf(source, dict->Get("IC"), ok);
    if (ok) {
        record.hasInteriorColor = true;
        record.interiorColor = interior;
    }

    // Presence is recorded apart from the value, so an explicit 0 can be told from no flags at
    // all.
    if (dict->HasKey("F")) {
        record.hasFlags = true;
        record.flags = static_cast<uint32_t>(PdfGetInt(get("F"), 0));
    }
    if (dict->HasKey("CA")) meta.opacity = static_cast<float>(PdfGetReal(get("CA"), 1.0));
    meta.open = PdfGetBool(get("Open"), false);
    meta.markup = IsMarkupSubtype(record.subtype);

    const std::string icon = PdfGetName(get("Name"));
    meta.iconOrdinal = IconOrdinal(record.subtype, icon);
    // A standard note icon is told by its ordinal alone.
    if (meta.iconOrdinal >= 0 && (record.subtype != "Text" || meta.iconOrdinal == 7)) record.iconName = icon;

    // A /BS dictionary takes precedence: /Border is looked at only when there is none, even if /BS
    // lacks a width.
    if (IPtr<IPdfDict> bs = DynamicIPtrCast<IPdfDict>(get("BS"))) {
        if (bs->HasKey("W")) {
            const double w = PdfGetReal(Follow(source, bs->Get("W")), 1.0);
            meta.borderWidth = static_cast<float>(w);
            record.hasBorderWidth = true;
            record.borderWidth = w;
        }
        const std::string style = PdfGetName(Follow(source, bs->Get("S")));
        meta.borderStyleCode = BorderStyleCode(style);
        if (!style.empty()) record.borderStyle = style;
    } else if (IPtr<IPdfArray> border = DynamicIPtrCast<IPdfArray>(get("Border"));
               border && border->Count() >= 3) {
        // The width is the third number, after the two corner radii: [0 0 2] gives 2. Only the
        // meta value is set on this path, not record.hasBorderWidth.
        meta.borderWidth = static_cast<float>(PdfGetReal(Follow(source, border->Items(2)), 1.0));
    }

    meta.highlightMode = HighlightModeCode(PdfGetName(get("H")));
    appendNumbers(get("QuadPoints"), meta.quadPoints);
    // A line keeps its two end points under /L, other shapes use /Vertices; both end up in the
    // same list.
    appendNumbers(get(record.subtype == "Line" ? "L" : "Vertices"), meta.vertices);
    // A single name (the free-text callout form) sets nothing.
    if (IPtr<IPdfArray> le = DynamicIPtrCast<IPdfArray>(get("LE"))) {
        if (le->Count() >= 1) record.lineEndStart = LineEndingCode(PdfGetName(Follow(source, le->Items(0))));
        if (le->Count() >= 2) record.lineEndEnd = LineEndingCode(PdfGetName(Follow(source, le->Items(1))));
    }

    if (record.subtype == "Sound") {
        record.soundData = DecodeSoundData(source, dict);
        record.hasSound = !record.soundData.empty();
    }

    // The rest concerns links alone; other subtypes keep their link fields untouched.
    if (record.subtype != "Link") return;
    record.linkKind = 0;
    meta.fitType = 0;
    IPtr<IPdfObj> dest = dict->Get("Dest");
    // Captures dest by reference, so the same test works before and after the action has supplied
    // a value. dest is not followed yet, so a reference counts as present.
    const auto noDest = [&dest] { return !dest || dest->Kind() == PdfObjKind::Null; };
    // The action is read even when /Dest exists, for its kind, URI or file, but its /D is used
    // only when /Dest is missing or null.
    if (IPtr<IPdfDict> action = DynamicIPtrCast<IPdfDict>(get("A"))) {
        const std::string type = PdfGetName(Follow(source, action->Get("S")));
        if (type == "URI") {
            record.linkKind = 2;
            record.uri = PdfGetStr(Follow(source, action->Get("URI")));
        } else if (type == "GoToR" || type == "Launch") {
            record.linkKind = 3;
            IPtr<IPdfObj> file = Follow(source, action->Get("F"));
            // A file specification is either a dictionary, where /UF is preferred to /F, or a
            // plain string.
            if (IPtr<IPdfDict> spec = DynamicIPtrCast<IPdfDict>(file)) {
                record.filePath = PdfGetStr(Follow(source, spec->Get("UF")));
                if (record.filePath.empty()) record.filePath = PdfGetStr(Follow(source, spec->Get("F")));
            } else {
                record.filePath = PdfGetStr(file);
            }
            if (noDest()) dest = action->Get("D");
        } else if (type == "GoTo") {
            if (noDest()) dest = action->Get("D");
        }
    }
    if (noDest()) return;
    dest = Follow(source, dest);
    // The name is kept in the record even if it resolves to nothing; in that case page and fit
    // values are left alone.
    if (IsTextual(dest)) {
        record.namedDest = TextOf(dest);
        dest = Follow(source, ResolveSourceNamedDestH(record.namedDest));
    }
    IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(dest);
    if (!array) return;
    record.importedDestPage = ImpResolveDestPage(array);
    if (array->Count() >= 2) meta.fitType = FitTypeCode(PdfGetName(Follow(source, array->Items(1))));
    // Items after the page and fit name fill the slots from 0. [page /XYZ 72 700 0] sets slots 0
    // to 2 to 72, 700 and 0 and leaves slot 3 as it was.
    for (int32_t i = 2; i < 6 && i < array->Count(); ++i)
        record.destValues[static_cast<size_t>(i - 2)] = PdfGetReal(Follow(source, array->Items(i)), 0.0);
}

// Builds the embedded file on first request and returns its handle, or 0 on failure. Nothing is
// stored before decoding has succeeded, so a failed call leaves the record unchanged.
int32_t ImportState::AnnotEmbFileH(uint32_t annotHandle) {
    Annot* record = doc_.Part<Annotations>().FindAnnotH(annotHandle);
    if (!record) return 0;
    if (record->embFileHandle > 0) return record->embFileHandle;
    // The file's handle is the annotation's moved up by the base; a handle
    // that cannot move that far has none.
    if (annotHandle > static_cast<uint32_t>(INT32_MAX) - kImportedEmbFileBase) return 0;
    IPtr<IPdfDict> stored = DynamicIPtrCast<IPdfDict>(record->sourceDict);
    if (!record->imported || !stored) return 0;
    if (record->subtype != "FileAttachment" && record->kind != kAnnotFileAttachment &&
        record->kind != kAnnotImported)
        return 0;
    // The stored dictionary is the copy: its references carry pool numbers,
    // so the attachment is read from the pool, also after the import file
    // was closed.
    const PdfImpRes pool(nullptr, &doc_.Part<ImportedObjects>());
    IPtr<IPdfDict> spec = pool.DRKeyDict(stored, "FS");
    IPtr<IPdfDict> ef = pool.DRKeyDict(spec, "EF");
    if (!ef) return 0;
    IPtr<IPdfStreamObj> stream = pool.DRStream(ef->HasKey("UF") ? ef->Get("UF") : ef->Get("F"));
    if (!stream) return 0;
    // Only the filter entries decide the decoding; they are given to the
    // decoder with their references followed.
    IPtr<IPdfDict> filters = PdfDict();
    // Resolves an entry and, for an array, each of its items into a new array, so the pooled
    // objects are not modified.
    const auto direct = [&pool](const IPtr<IPdfObj>& value) -> IPtr<IPdfObj> {
        IPtr<IPdfObj> v = pool.DR(value);
        IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(v);
        if (!array) return v;
        IPtr<IPdfArray> out = PdfArray();
        for (int32_t i = 0; i < array->Count(); ++i) {
            IPtr<IPdfObj> item = pool.DR(array->Items(i));
            out->Add(item ? item : PdfNull());
        }
        return out;
    };
    for (const char* key : {"Filter", "DecodeParms", "DP"})
        if (IPtr<IPdfObj> v = direct(stream->Get(key))) filters->Put(key, v);
    // An empty stream gets an empty string directly, so its data pointer is not used.
    std::string raw = stream->DataSize()
                          ? std::string(reinterpret_cast<const char*>(stream->DataPtr()), stream->DataSize())
                          : std::string();
    bool capped = false;
    std::string data = DecodeStructureStream(filters, std::move(raw), ReaderDecodeCap(), &capped);
    // An attachment cut at the cap is not the file: nothing is stored, so a
    // later call (with a larger cap) tries again.
    if (data.empty() || capped) return 0;

    EmbeddedFile file;
    std::string name = NarrowPdfTextString(PdfGetStr(pool.DRKey(spec, "UF")));
    if (name.empty()) name = NarrowPdfTextString(PdfGetStr(pool.DRKey(spec, "F")));
    // As attached files are named: the part after the last separator.
    name = BaseFileName(name);
    // A specification with no usable name still yields a named file.
    file.name = name.empty() ? "attachment" : std::move(name);
    file.description = NarrowPdfTextString(PdfGetStr(pool.DRKey(spec, "Desc")));
    file.data = std::move(data);
    // The table is keyed by the annotation handle, not by the file handle returned below.
    doc_.Part<Attachments>().tables.imported[annotHandle] = std::move(file);
    // The sum fits a signed 32-bit value because larger annotation handles were turned away above.
    const auto handle = static_cast<int32_t>(annotHandle + kImportedEmbFileBase);
    record->embFileHandle = handle;
    return handle;
}

}  // namespace zorva

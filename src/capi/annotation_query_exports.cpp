// Annotation query exports: the summary and full records, colours, flags,
// link addresses, free-text alignment, sound data and ink points.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/annot_creators.h"
#include "annotations/annot_queries.h"
#include "annotations/annotations.h"
#include "annotations/media_annots.h"
#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/error_codes.h"
#include "document/field_descriptors.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/utf8_files.h"
#include "import/import_state.h"
#include "zorva/pdf.h"

using namespace zorva;

// Hosts pass in these records and read them by their layout, so a member that is added, removed or
// resized changes the interface. The sizes include the pointers, and a build with another pointer
// width stops here as well.
static_assert(sizeof(ZorvaAnnot) == 136 && sizeof(ZorvaAnnotEx) == 440);

namespace {

// An empty text leaves as null, so the host can test the pointer alone. The result points into the
// string itself: pass a member that outlives the call, never a temporary, and expect the pointer
// to lapse once that string changes.
const char* TextOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// A full record before anything is known: zero, with the fields whose
// "nothing" is not zero.
ZorvaAnnotEx EmptyAnnotEx() {
    // memset also clears the padding bytes, which member initialisers need not do.
    ZorvaAnnotEx record;
    std::memset(&record, 0, sizeof record);
    // Zero could be read as a real icon or handle, so -1 stands for none. Code that fills the
    // record later overwrites these fields only where it has a value.
    record.icon = -1;
    record.parent = -1;
    record.popup = -1;
    record.embeddedFile = -1;
    record.reserved11 = -1;
    record.opacity = 1.0f;
    return record;
}

// The embedded-file handle of an attachment; an imported one is embedded
// on first request.
int32_t EmbeddedFileOf(TRuzuvAduDoc& doc, uint32_t handle) {
    // A result of 0 or less means there is no file. An imported attachment without a file handle
    // goes through AnnotEmbFileH, so a mere query can add a file to the document.
    const Annot* a = doc.Part<Annotations>().FindAnnotH(handle);
    if (!a) return 0;
    if (a->embFileHandle > 0) return a->embFileHandle;
    if (!a->imported) return 0;
    return ImportStateOf(doc).AnnotEmbFileH(handle);
}

// The document page (from 1) where source page sourcePage (from 1) of the
// current import file landed; 0 when it did not.
int32_t LandedDestPage(const TRuzuvAduDoc& doc, int32_t sourcePage) {
    // The two numberings differ by one: sourcePage counts from 1 and sourcePageIndex from 0.
    // Source page 3 matches index 2, and if that page sits at pages[4] the result is 5.
    if (sourcePage < 1) return 0;
    const PdfSourceDoc* current = OpenImportSource(doc);
    const auto& pages = doc.content.pages;
    for (size_t i = 0; i < pages.size(); ++i) {
        const TRuzuvAduPage& page = *pages[i];
        if (!page.imported || page.sourcePageIndex != sourcePage - 1) continue;
        // The source file is compared only when both sides are known. A page without a recorded
        // source, or a document with no import file open, matches by page number alone. The first
        // match wins, so a page imported twice gives the earlier copy.
        if (page.importSource && current && page.importSource != current) continue;
        return static_cast<int32_t>(i + 1);
    }
    return 0;
}

void FillLink(const TRuzuvAduDoc& doc, const Annot& a, ZorvaAnnotEx& out) {
    // destFile serves two kinds of link: kind 3 puts a file path there and kind 2 a URI. Other
    // kinds go to a page and leave destFile null.
    if (a.linkKind == 3) {
        out.destFile = TextOrNull(a.filePath);
    } else if (a.linkKind == 2) {
        out.destFile = TextOrNull(a.uri);
    } else {
        // An imported link remembers the page number of its source file, which has to be mapped to
        // where that page landed, and becomes 0 if it did not. A link made in this document
        // already holds a document page.
        if (a.kind == kAnnotImported) {
            out.destPage = LandedDestPage(doc, a.importedDestPage);
            out.destType = a.meta.fitType;
        } else {
            out.destPage = a.destPage;
            out.destType = a.destType;
        }
        for (size_t i = 0; i < 4; ++i) out.destPos[i] = a.destValues[i];
    }
    // Set for every kind of link, so it stands outside the branches.
    out.highlightMode = a.meta.highlightMode;
}

// What page import read from the source dictionary.
void FillImported(const Annot& a, ZorvaAnnotEx& out) {
    // Must run after the common fields are filled, because it replaces strokeColor and the line
    // ends, as well as the parent and popup defaults of -1.
    const ImportedAnnotMeta& m = a.meta;
    out.lineEndStart = a.lineEndStart;
    out.lineEndEnd = a.lineEndEnd;
    // A colour missing from the source gets kNoPackedColor, so that the host does not take it for
    // one the annotation really has.
    out.strokeColor = m.colorPresent ? a.color : kNoPackedColor;
    out.fillColor = a.hasInteriorColor ? a.interiorColor : kNoPackedColor;
    // A source without a width has the PDF default of one point.
    out.borderWidth = std::isnan(m.borderWidth) || m.borderWidth < 0 ? 1.0f : m.borderWidth;
    out.borderStyle = m.borderStyleCode;
    out.opacity = m.opacity;
    // Booleans leave as -1 for true and 0 for false, as the deleted field does.
    out.open = m.open ? -1 : 0;
    out.markupAnnot = m.markup ? -1 : 0;
    out.icon = m.iconOrdinal;
    out.iconName = TextOrNull(a.iconName);
    out.creationDate = TextOrNull(m.creationDate);
    out.modDate = TextOrNull(m.modDate);
    out.state = TextOrNull(a.state);
    out.stateModel = TextOrNull(m.stateModel);
    out.parent = a.parentHandle;
    out.popup = a.popupHandle;
}

// Numbers of all strokes of an ink annotation.
std::vector<float> InkPoints(TRuzuvAduDoc& doc, uint32_t handle) {
    // The strokes are joined end to end and the borders between them are lost: strokes of 4 and 6
    // numbers give one list of 10.
    std::vector<float> points;
    const uint32_t strokes = GetInkStrokeCountH(doc, handle);
    std::vector<double> stroke;
    for (uint32_t i = 0; i < strokes; ++i) {
        // Emptied on each round so that the list receives the numbers of the current stroke only.
        // A stroke that cannot be read is left out and the rest still follow.
        stroke.clear();
        if (!GetInkStrokeH(doc, handle, static_cast<int32_t>(i), stroke)) continue;
        for (double v : stroke) points.push_back(static_cast<float>(v));
    }
    return points;
}

// Sets the UTF-16 twin of a text stored as a PDF text string; buffer is
// the whole text behind narrow, zero bytes included.
void WideTwin(TRuzuvAduDoc& doc, int32_t slot, const std::string& buffer, const char*& narrow,
              const uint16_t*& wide) {
    // Of each pair only one pointer is set afterwards. A null text stays null in both, and if
    // there is no UTF-16 form, narrow keeps its value. The whole buffer is needed because 16-bit
    // text contains zero bytes: a big-endian letter A is 00 41, and a C string would end before
    // it.
    if (!narrow) return;
    const uint16_t* w = AnnotTextToWSlot(doc, slot, buffer);
    if (!w) return;
    wide = w;
    narrow = nullptr;
}

// Expects out to come from EmptyAnnotEx, since fields that find no value keep what they hold. The
// texts, vertices and quad points are pointers into buffers shared by the document, so a later
// query can overwrite what an earlier record shows.
bool FillAnnotEx(TRuzuvAduDoc& doc, uint32_t handle, int32_t kind, ZorvaAnnotEx& out) {
    out.type = kind;
    out.handle = static_cast<int32_t>(handle);
    // Written only for a real handle, so the preset -1 survives when there is no file.
    if (const int32_t file = EmbeddedFileOf(doc, handle); file > 0) out.embeddedFile = file;
    std::array<double, 4> rect{};
    if (GetAnnotBBoxH(doc, handle, rect))
        for (size_t i = 0; i < 4; ++i) out.bbox[i] = rect[i];
    AnnotFull full;
    // Remembered because the shared text buffers belong to this annotation only if the call
    // succeeded. The wide twins below must not be made from what an earlier query left there.
    const bool haveFull = GetAnnotFullH(doc, handle, full);
    if (haveFull) {
        out.strokeColor = full.color;
        out.author = full.author;
        out.content = full.contents;
        out.name = full.name;
        out.subject = full.subject;
        out.pageNum = static_cast<int32_t>(full.page);
    }
    Annotations& annots = doc.Part<Annotations>();
    const Annot* a = annots.FindAnnotH(handle);
    if (a) {
        // The subtype is tested as well because an imported link has the kind kAnnotImported, not
        // kAnnotLink.
        if (a->kind == kAnnotLink || a->subtype == "Link") FillLink(doc, *a, out);
        out.deleted = a->deleted ? -1 : 0;
        if (haveFull) {
            WideTwin(doc, 0, annots.authorBuf, out.author, out.authorW);
            WideTwin(doc, 1, annots.contentsBuf, out.content, out.contentW);
            WideTwin(doc, 2, annots.nameBuf, out.name, out.nameW);
            WideTwin(doc, 3, annots.subjectBuf, out.subject, out.subjectW);
        }
        // A reference to the document's buffer and not a copy: the record points at its contents
        // after this function has returned. It is emptied first, since the buffer may still hold
        // an earlier annotation's numbers.
        std::vector<float>& vertices = annots.verticesBuf;
        vertices.clear();
        if (a->kind == kAnnotLine || a->kind == kAnnotPolygon || a->kind == kAnnotPolyLine) {
            for (double v : a->points) vertices.push_back(static_cast<float>(v));
        } else {
            vertices = a->meta.vertices;
        }
        // Copied even when empty, so that quad points of an earlier annotation cannot show up in
        // this record.
        annots.quadPointsBuf = a->meta.quadPoints;
        if (!vertices.empty()) {
            out.vertices = vertices.data();
            // Counts floats and not points: a line given by two points has a count of 4.
            out.verticesCount = CheckedCast<int32_t>(vertices.size());
        }
        if (!annots.quadPointsBuf.empty()) {
            out.quadPoints = annots.quadPointsBuf.data();
            out.quadPointsCount = CheckedCast<int32_t>(annots.quadPointsBuf.size());
        }
        out.flags = a->hasFlags ? static_cast<int32_t>(a->flags) : 0;
        // Line ends are taken from a line created here or from an imported annotation of any type.
        // Other kinds keep 0.
        if (a->kind == kAnnotLine) {
            out.lineEndStart = a->lineEndStart;
            out.lineEndEnd = a->lineEndEnd;
        } else if (a->kind == kAnnotImported) {
            FillImported(*a, out);
            if (kind == ZORVA_ANNOT_UNKNOWN) out.subtypeName = TextOrNull(a->subtype);
        }
    }
    // Tests the resolved type and not a->kind, so an imported ink annotation is covered too.
    if (kind == ZORVA_ANNOT_INK) {
        // The points are collected only for their number. The record carries a descriptor, and the
        // host passes it to pdfGetInkList to get the coordinates.
        const size_t coords = InkPoints(doc, handle).size();
        if (coords > 0) {
            out.inkList = MintFieldDescriptor(doc, kDescAnnotation, handle)->Handle();
            out.inkCoordCount = CheckedCast<int32_t>(coords);
        }
    }
    return true;
}

// The record of the index-th annotation of the current page: its type, box
// and page only.
template <class Record>
int32_t PageAnnot(TRuzuvAduDoc& doc, std::string_view op, int32_t index, Record& out) {
    // Serves both record types, as it writes only fields they have in common. The caller must have
    // cleared the record first, because a refusal leaves it as it is.
    if (doc.content.currentPage < 0) return NoPage(doc, op);
    AnnotBrief brief;
    if (!GetPageAnnotFullByIdx(doc, index, brief)) {
        RefuseIndex(doc, op);
        return 0;
    }
    out.type = brief.type;
    for (size_t i = 0; i < 4; ++i) out.bbox[i] = brief.rect[i];
    out.pageNum = static_cast<int32_t>(brief.page);
    return -1;
}

// The reason an annotation has no sound data to give.
template <class R>
R NoSound(TRuzuvAduDoc& doc, std::string_view op, uint32_t handle, R failure) {
    // R lets one function serve the export that returns a number and the one that returns a
    // pointer. The lookup takes the table as it stands and starts no import, so that an error
    // report changes nothing.
    if (!doc.Part<Annotations>().FindAnnotNoDrain(handle)) return BadHandle(doc, op, failure);
    return WrongState(doc, op, "The annotation holds no sound data!", failure);
}

// A paths: bytes; W paths: the low byte of each unit.
template <class C>
int32_t SoundToFile(void* pdf, uint32_t handle, const C* filePath,
                    const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) -> int32_t {
            constexpr std::string_view op = "GetAnnotSoundToFile";
            const std::string path = NarrowText(filePath);
            // Tested after the conversion, so a path that comes out empty is refused like a
            // missing one.
            if (path.empty()) return NullString(doc, op);
            // The sound is looked up before the file is opened. Mode "wb" truncates, and a call
            // with a wrong handle would otherwise empty an existing file.
            const Annot* a = FindSoundAnnot(doc, handle);
            if (!a) return NoSound(doc, op, handle, 0);
            const std::string& data = a->soundData;
            std::FILE* file = RptFOpenUtf8(path, "wb");
            if (!file) return FileFailure(doc, op, path, errno);
            // Compared with the full size, which also holds for empty sound data: 0 bytes written
            // equals 0 bytes wanted.
            const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
            // Saved before fclose, which may set errno itself and hide the cause of a short write.
            const int writeError = errno;
            // fclose stands on the left of the condition so that it runs in either case; the other
            // way round, a short write would leave the file open. Closing can fail as well, when
            // buffered data is written out only then.
            if (std::fclose(file) != 0 || !written) return FileFailure(doc, op, path, writeError);
            return 1;
        },
        exportName);
}

}  // namespace

ZORVA_API int32_t pdfGetAnnot(void* pdf, uint32_t handle, ZorvaAnnot* annot) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "GetAnnot";
        if (!annot) return BadValue(doc, op);
        // Cleared before the lookup, so a wrong handle leaves a record of zeros. pdfGetAnnotEx
        // behaves differently and keeps the caller's record as it was.
        std::memset(annot, 0, sizeof *annot);
        AnnotFull full;
        if (!GetAnnotFullH(doc, handle, full)) return BadHandle(doc, op);
        annot->type = full.type;
        for (size_t i = 0; i < 4; ++i) annot->bbox[i] = full.rect[i];
        annot->strokeColor = full.color;
        annot->handle = static_cast<int32_t>(handle);
        // The texts are handed on as pointers, not copied, and there are no UTF-16 twins in this
        // shorter record.
        annot->author = full.author;
        annot->content = full.contents;
        annot->name = full.name;
        annot->subject = full.subject;
        annot->pageNum = static_cast<int32_t>(full.page);
        return -1;
    });
}

ZORVA_API int32_t pdfGetAnnotEx(void* pdf, uint32_t handle, ZorvaAnnotEx* annot) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "GetAnnotEx";
        if (!annot) return BadValue(doc, op);
        // Decides alone whether the handle is valid, and the type found is passed to FillAnnotEx
        // so that it need not be asked for again.
        const int32_t kind = GetAnnotTypeH(doc, handle);
        if (kind < 0) return BadHandle(doc, op);
        // Built in a local record and copied out in one step at the end, so the host does not see
        // a half-filled one.
        ZorvaAnnotEx record = EmptyAnnotEx();
        FillAnnotEx(doc, handle, kind, record);
        *annot = record;
        return -1;
    });
}

ZORVA_API int32_t pdfGetPageAnnot(void* pdf, int32_t index, ZorvaAnnot* annot) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "GetPageAnnot";
        if (!annot) return BadValue(doc, op);
        // The record is cleared even if the index is then refused. Apart from type, box and page
        // it stays zero, the handle field included.
        std::memset(annot, 0, sizeof *annot);
        return PageAnnot(doc, op, index, *annot);
    });
}

ZORVA_API int32_t pdfGetPageAnnotEx(void* pdf, int32_t index, ZorvaAnnotEx* annot) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "GetPageAnnotEx";
        // Starts from the empty record and not from zeros, so fields that PageAnnot does not fill
        // show -1 for none and an opacity of 1.
        if (!annot) return BadValue(doc, op);
        *annot = EmptyAnnotEx();
        return PageAnnot(doc, op, index, *annot);
    });
}

ZORVA_API int32_t pdfGetAnnotColor(void* pdf, uint32_t handle, int32_t colorType, int32_t* colorSpace,
                                   uint32_t* color) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "GetAnnotColor";
        // Both targets are required even though colorSpace always receives 0.
        if (!colorSpace || !color) return BadValue(doc, op);
        PackedColor value = 0;
        if (!GetAnnotColorTypeH(doc, handle, colorType, value)) {
            // A colour that was never set is an answer, not a failure.
            if (!doc.Part<Annotations>().FindAnnotH(handle)) return BadHandle(doc, op);
            // Answers 0 without recording an error, and both targets keep their old values. A
            // caller has to test the result before reading them.
            return 0;
        }
        *colorSpace = 0;
        *color = value;
        return -1;
    });
}

// The counterpart of pdfSetAnnotFlags: it reads the current annotation and takes no handle.
ZORVA_API int32_t pdfGetAnnotFlags(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return GetAnnotFlagsCur(doc); });
}

// The cast gives WithDoc its return type. A bare nullptr would be deduced as std::nullptr_t.
ZORVA_API const char* pdfGetAnnotLink(void* pdf, uint32_t handle) {
    return WithDoc(pdf, static_cast<const char*>(nullptr),
                   [&](TRuzuvAduDoc& doc) { return GetAnnotLinkURIPtr(doc, handle); });
}

ZORVA_API int32_t pdfGetAnnotTextAlign(void* pdf, uint32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The table as it stands: queued imports are not taken over here.
        for (const Annot& a : doc.Part<Annotations>().table) {
            if (a.handle != handle) continue;
            // Alignment exists for free text only. Other kinds, values of 0 or below and an
            // unknown handle all give 0, with no error recorded.
            return a.kind == kAnnotFreeText && a.quadding > 0 ? a.quadding : 0;
        }
        return 0;
    });
}

ZORVA_API int32_t pdfGet3DAnnotStream(void* pdf, uint32_t handle, const void** data, uint32_t* size,
                                      const char* const** subType) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "Get3DAnnotStream";
        // All three targets are required before the lookup, so a successful call can fill each of
        // them without further tests.
        if (!data || !size || !subType) return BadValue(doc, op);
        if (Get3DAnnotStreamH(doc, handle, data, size, subType)) return -1;
        // The table as it stands, as the lookup above saw it.
        if (!doc.Part<Annotations>().FindAnnotNoDrain(handle)) return BadHandle(doc, op);
        return WrongState(doc, op, "The annotation holds no 3D model data!");
    });
}

ZORVA_API int32_t pdfGetAnnotSoundToFileA(void* pdf, uint32_t handle, int32_t /*reserved*/,
                                          const char* filePath) {
    return SoundToFile(pdf, handle, filePath);
}

ZORVA_API int32_t pdfGetAnnotSoundToFileW(void* pdf, uint32_t handle, int32_t /*reserved*/,
                                          const uint16_t* filePath) {
    return SoundToFile(pdf, handle, filePath);
}

// Forwards to the A export and not to the helper, so messages name that one.
ZORVA_API int32_t pdfGetAnnotSoundToFile(void* pdf, uint32_t handle, int32_t reserved, const char* filePath) {
    return pdfGetAnnotSoundToFileA(pdf, handle, reserved, filePath);
}

ZORVA_API const char* pdfGetAnnotSoundToString(void* pdf, uint32_t handle) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) -> const char* {
        const char* data = GetAnnotSoundStringPtr(doc, handle);
        // The failure value is cast so that NoSound returns the same pointer type as the export.
        if (!data) return NoSound(doc, "GetAnnotSoundToString", handle, static_cast<const char*>(nullptr));
        return data;
    });
}

ZORVA_API int32_t pdfGetInkList(const void* inkList, float* points, uint32_t* count) {
    // There is no document argument: the document is found through the descriptor, so this runs in
    // Guarded and not in WithDoc.
    return Guarded(0, [&]() -> int32_t {
        TRuzuvAduDoc* doc = nullptr;
        int32_t kind = 0;
        uint32_t handle = 0;
        // A stale or foreign handle names an empty list.
        if (!ResolveFieldDescriptorH(inkList, doc, kind, handle) || kind != kDescAnnotation) {
            if (count) *count = 0;
            return -1;
        }
        // If the annotation is gone or is no ink, the list stays empty and the call still succeeds
        // with a count of 0.
        std::vector<float> all;
        if (const Annot* a = doc->Part<Annotations>().FindAnnotH(handle); a && a->subtype == "Ink")
            all = InkPoints(*doc, handle);
        const uint32_t total = CheckedCast<uint32_t>(all.size());
        // Meant to be called twice: first with a null points to learn the total, then with a
        // buffer and its capacity in count. The total is in floats.
        if (!points) {
            if (count) *count = total;
            return -1;
        }
        if (!count) return BadValue(*doc, "GetInkList");
        // Never copies more than the caller has room for. With 10 numbers and a capacity of 6, the
        // first 6 are copied and count becomes 6; with a capacity of 20 it becomes 10.
        const uint32_t n = std::min(*count, total);
        std::copy_n(all.begin(), n, points);
        *count = n;
        return -1;
    });
}

// Document operations: content and page questions, file and object
// questions, resource maintenance, the content bounding box and the
// off-screen canvas, and maintenance exports that only check the handle.

#include <algorithm>
#include <limits>
#include <string_view>

#include "capi/export_frame.h"
#include "content/content_bbox_doc.h"
#include "content/content_ops.h"
#include "content/content_query.h"
#include "content/resource_maintenance.h"
#include "document/error_codes.h"
#include "document/imported_objects.h"
#include "document/navigation.h"
#include "document/page.h"
#include "forms/form_fields.h"
#include "reader/file_analysis.h"
#include "reader/source_doc.h"
#include "reader/xref_table.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// The value a host must put in the first field of its pdfOptimize record; any other is refused.
constexpr int32_t kOptimizeRecordSize = 88;

// Exports that change nothing and answer `answer` for a document handle.
int32_t DocHandleOnly(void* pdf, int32_t answer, int32_t failure) {
    // The lambda ignores the document; going through WithDoc is what makes a bad handle give
    // `failure`. Callers pass two different numbers, so the host can tell the cases apart.
    return WithDoc(pdf, failure, [&](TRuzuvAduDoc&) { return answer; });
}

// No viewer service is built in, so no off-screen canvas can exist.
bool RefuseNoCanvas(TRuzuvAduDoc& doc, std::string_view op) {
    // Hands back the result of Refuse, so callers can write `success || RefuseNoCanvas(...)`: the
    // right side runs, and the error is reported, only when the left side failed.
    return Refuse(doc, kErrGeneral, kErrClassState, op, "No canvas is available!");
}

}  // namespace

ZORVA_API int32_t pdfContentStreamCount(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return doc.ContentStreamCountH(); });
}

ZORVA_API int32_t pdfContentStreamSafe(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return ApiBool1(ContentBalanced(doc)); });
}

ZORVA_API int32_t pdfIsEmptyPage(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return IsEmptyPageH(doc); });
}

ZORVA_API int32_t pdfIsColorPage(void* pdf, int32_t grayIsColor) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return IsColorPageH(doc, grayIsColor != 0); });
}

ZORVA_API int32_t pdfPageHasFontResources(void* pdf, int32_t pageNum) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool1(PageHasFontResourcesH(doc, pageNum)); });
}

ZORVA_API int32_t pdfIsLinearized(void* pdf) {
    // The failure value is -1 because 0 already means that the file is not linearized.
    return WithDoc(pdf, -1, [](TRuzuvAduDoc& doc) { return ApiBool1(IsLinearizedH(doc)); });
}

ZORVA_API uint32_t pdfGetDocumentFileSize(void* pdf) {
    return WithDoc(pdf, uint32_t{0}, [](TRuzuvAduDoc& doc) { return GetDocFileSize(doc); });
}

ZORVA_API uint32_t pdfGetDocumentID(void* pdf, int32_t part) {
    return WithDoc(pdf, uint32_t{0}, [&](TRuzuvAduDoc& doc) { return GetDocumentID(doc, part); });
}

// The same count as the analysis export: the open import file's entries
// first, else the document's own objects.
ZORVA_API int32_t pdfGetObjectCount(void* pdf) { return pdfDAGetObjectCount(pdf); }

// The open import file's trailer /Size less one; 0 without an import file.
// A /Size past the signed 32-bit range gives the largest number the result
// holds, as the file analysis does, instead of wrapping. A file without a
// usable /Size answers the highest object number its cross-reference holds.
ZORVA_API int32_t pdfGetMaxObjectNumber(void* pdf) {
    return WithDoc(pdf, int32_t{0}, [](TRuzuvAduDoc& doc) {
        const PdfSourceDoc* source = OpenImportSource(doc);
        if (!source || !source->XRef()) return int32_t{0};
        const XRefTable& xref = *source->XRef();
        // Object numbers start at 0, so a /Size of 12 gives 11. The subtraction is done in 64
        // bits, and a /Size of 0 gives -1, which sends the search to the entries below.
        int64_t highest = int64_t{xref.XRefSize()} - 1;
        // Entries of type 0 are free ones and do not count: with 1, 2 and 7 in use and 9 free the
        // answer is 7. The whole map is scanned, so this works in whatever order the entries are
        // kept.
        if (highest < 0)
            for (const auto& [number, entry] : xref.entries)
                if (entry.type != 0) highest = std::max<int64_t>(highest, number);
        // The lower bound turns the -1 left by a table without used entries into 0; the upper one
        // turns 3,000,000,000 into 2,147,483,647.
        return static_cast<int32_t>(std::clamp<int64_t>(highest, 0, std::numeric_limits<int32_t>::max()));
    });
}

ZORVA_API int32_t pdfGetObjectDecodeError(void* pdf, int32_t objNum) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        // The text is thrown away; only whether it could be made counts. A local string is used so
        // that doc.results.ansi, whose pointer pdfGetObjectToString gave to the host, stays as it
        // is. Unlike that export, a failure here answers 1 without a Refuse call.
        std::string scratch;
        return GetObjectAsString(doc, objNum, scratch) ? 0 : 1;
    });
}

ZORVA_API int32_t pdfCheckAndRepairFonts(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return CheckAndRepairFonts(doc); });
}

ZORVA_API void pdfDeletePageLabels(void* pdf) {
    // Removes the label ranges only, not the pages they cover; with no ranges present it changes
    // nothing.
    WithDocVoid(pdf, [](TRuzuvAduDoc& doc) { doc.Part<Navigation>().tables.labels.ranges.clear(); });
}

ZORVA_API int32_t pdfRenameSpotColor(void* pdf, const char* colorant, const char* newName) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return RenameSpotColorH(doc, BytesFromHost(colorant), BytesFromHost(newName));
    });
}

ZORVA_API int32_t pdfSetCapturedPageOptional(void* pdf, int32_t tmpl, int32_t ocg) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return ApiBool1(SetCapturedPageOptionalH(doc, tmpl, ocg)); });
}

ZORVA_API int32_t pdfSetCapturedPageTransparencyGroup(void* pdf, int32_t tmpl, int32_t colorSpace,
                                                      int32_t isolated, int32_t knockout) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(SetCapturedPageTransparencyGroupH(doc, tmpl, colorSpace, isolated, knockout));
    });
}

// Only checks that the handle names a created or imported field; nothing
// is stored.
ZORVA_API int32_t pdfSetActiveSigField(void* pdf, uint32_t field) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Handles start at 1. The cast makes values from 0x80000000 up negative, so these and 0
        // are turned away before the field lookup.
        const bool named =
            static_cast<int32_t>(field) >= 1 && doc.Part<FormFields>().ResolveFieldDictH(field);
        return ApiBool(named || RefuseHandle(doc, "SetActiveSigField"));
    });
}

ZORVA_API int32_t pdfCombineContentStreams(void* pdf) { return DocHandleOnly(pdf, 1, 0); }

ZORVA_API int32_t pdfBalancePageTree(void* pdf) { return DocHandleOnly(pdf, 1, 0); }

ZORVA_API int32_t pdfRemoveUsageRights(void* pdf) { return DocHandleOnly(pdf, 1, 0); }

ZORVA_API int32_t pdfRemoveSharedContentStreams(void* pdf) { return DocHandleOnly(pdf, 1, 0); }

// Here -1 is the answer for a document and 0 the one for a bad handle, the reverse of the two
// exports that follow.
ZORVA_API int32_t pdfCheckCollection(void* pdf) { return DocHandleOnly(pdf, -1, 0); }

// 0 says only that the handle names a document; no object is examined.
ZORVA_API int32_t pdfCheckObjects(void* pdf) { return DocHandleOnly(pdf, 0, -1); }

ZORVA_API int32_t pdfCheckPageAnnots(void* pdf) { return DocHandleOnly(pdf, 0, -1); }

ZORVA_API int32_t pdfSelectContentStream(void* pdf, int32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Index 0 is the only one accepted, and no selection is stored.
        return ApiBool1(index == 0 || RefuseIndex(doc, "SelectContentStream"));
    });
}

ZORVA_API int32_t pdfMoveContentStream(void* pdf, int32_t fromIndex, int32_t toIndex) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Only a move that changes nothing succeeds: 2 to 2 is accepted, while 0 to 1 and -1 to -1
        // are refused.
        return ApiBool1((fromIndex == toIndex && fromIndex >= 0) || RefuseIndex(doc, "MoveContentStream"));
    });
}

ZORVA_API int32_t pdfNormalizePage(void* pdf, int32_t pageNum) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The page number only has to name a page; the page itself is not changed.
        return ApiBool1(doc.GetPagePtr(pageNum) != nullptr || RefusePage(doc, "NormalizePage"));
    });
}

ZORVA_API int32_t pdfComputeBBox(void* pdf, double* bbox, uint32_t flags) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The host must provide room for four doubles. Null is refused first because the call
        // below uses bbox[0] to bbox[3] directly.
        if (!bbox) return ApiBool1(RefuseInvalid(doc, "ComputeBBox"));
        if (ComputeContentBBoxH(doc, flags, bbox[0], bbox[1], bbox[2], bbox[3])) return 1;
        if (!doc.CurrentSurface()) return 0;  // the measurement said why
        return ApiBool1(
            Refuse(doc, kErrGeneral, kErrClassState, "ComputeBBox", "The page has no visible content!"));
    });
}

ZORVA_API int32_t pdfOptimize(void* pdf, uint32_t flags, const int32_t* params) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The record is optional, but its first field must hold its size. The check comes before
        // OptimizeDoc, so a refused record leaves the document unchanged. No other field is read
        // here.
        if (params && params[0] != kOptimizeRecordSize) {
            doc.RaiseErrorSimple(308, 0x04000000,
                                 "Optimize: Structure size must be set to sizeof(StructureName)!");
            return 0;
        }
        // The cast keeps the flag bits, even when the top one makes the number negative.
        return ApiBool(OptimizeDoc(doc, static_cast<int32_t>(flags)));
    });
}

ZORVA_API int64_t pdfGetCanvasDC(void* pdf, int32_t width, int32_t height) {
    return WithDoc(pdf, int64_t{0}, [&](TRuzuvAduDoc& doc) {
        // A handle of 0 means that no canvas was made; it is reported and then returned as the
        // failure answer.
        const int64_t dc = doc.Part<ContentOps>().CreateCanvasDCH(width, height);
        if (dc == 0) RefuseNoCanvas(doc, "GetCanvasDC");
        return dc;
    });
}

ZORVA_API int32_t pdfGetCanvasDCEx(void* pdf, int32_t width, int32_t height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Makes the same request as pdfGetCanvasDC but drops the handle, so the host learns only
        // whether it worked.
        return ApiBool1(doc.Part<ContentOps>().CreateCanvasDCH(width, height) != 0 ||
                        RefuseNoCanvas(doc, "GetCanvasDCEx"));
    });
}

ZORVA_API int32_t pdfLoadFromCanvasDC(void* pdf, double resolution) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The flag is what sets this export apart from pdfNewPageFromCanvasDC, which passes true;
        // resolution goes on unchecked in both.
        return ApiBool1(doc.Part<ContentOps>().CaptureCanvasToPage(false, resolution) ||
                        RefuseNoCanvas(doc, "LoadFromCanvasDC"));
    });
}

ZORVA_API int32_t pdfNewPageFromCanvasDC(void* pdf, double resolution) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(doc.Part<ContentOps>().CaptureCanvasToPage(true, resolution) ||
                        RefuseNoCanvas(doc, "NewPageFromCanvasDC"));
    });
}

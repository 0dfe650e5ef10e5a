// Media annotation exports: views of 3D annotations with their projection
// and background, the activation and script of 3D annotations, and assets
// of rich-media annotations.

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "annotations/annotations.h"
#include "annotations/media_annots.h"
#include "capi/annot_text.h"
#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/error_codes.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// UTF-8 of a view name. A surrogate without its partner keeps its own
// three-byte form, so no unit of the host's name is lost.
std::string ViewNameUtf8(const uint16_t* text) {
    std::string out;
    if (!text) return out;
    // Appends one code point in one to four bytes, by its size. It does not reject surrogate
    // values, and the loop below relies on that for units without a partner.
    auto put = [&out](uint32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // Two bytes carry 11 bits: 0xE9 gives C3 A9.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three bytes carry 16 bits: 0x20AC gives E2 82 AC. A lone surrogate takes this branch
            // too, so 0xD800 gives ED A0 80.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Only joined surrogate pairs get here, since a single unit ends at 0xFFFF: 0x1F600
            // gives F0 9F 98 80.
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    };
    for (const uint16_t* u = text; *u != 0; ++u) {
        const uint32_t unit = *u;
        // Looking at u[1] stays inside the text: the current unit is not zero, so the next one is
        // at worst the terminator, which fails the range test.
        if (unit >= 0xD800 && unit <= 0xDBFF && u[1] >= 0xDC00 && u[1] <= 0xDFFF) {
            // Each half gives ten bits above 0x10000. For D83D DE00 that is 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            put(0x10000 + ((unit - 0xD800) << 10) + (u[1] - 0xDC00u));
            // Skips the low half, which the loop would otherwise write a second time as a lone
            // surrogate.
            ++u;
        } else {
            put(unit);
        }
    }
    return out;
}
// The two overloads let CreateView serve both text forms; 8-bit names are not converted to UTF-8
// here.
std::string ViewName(const char* text) { return BytesFromHost(text); }
std::string ViewName(const uint16_t* text) { return ViewNameUtf8(text); }

// The annotation must exist and be of that kind; false after telling why.
bool IsKind(TRuzuvAduDoc& doc, std::string_view op, uint32_t handle, AnnotKind kind, std::string_view what) {
    // An unknown handle and a handle of another kind are both refused, but with different
    // messages. Callers return their failure value on false and do not report again.
    const Annot* a = doc.Part<Annotations>().FindAnnotH(handle);
    if (!a) return BadHandle(doc, op, false);
    if (a->kind != kind)
        return Refuse(doc, kErrInvalidHandle, kErrClassArgument, op,
                      "The annotation is not a " + std::string(what) + " annotation!");
    return true;
}

template <class C>
int32_t RichMediaAsset(void* pdf, uint32_t handle, const C* filePath) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) -> int32_t {
            constexpr std::string_view kOp = "AddRichMediaAsset";
            // The path and the annotation are checked before the disk is touched, so a wrong call
            // does not cost the reading of a large file.
            if (!filePath) return NullString(doc, kOp);
            if (!IsKind(doc, kOp, handle, kAnnotRichMedia, "rich-media")) return 0;
            const std::string path = AnnotPath(filePath);
            std::string data;
            FileReadStatus status = FileReadStatus::kOk;
            int osError = 0;
            // The whole file is held in memory before the annotation is changed, so a failed read
            // adds no asset. Status and system error are passed on to build the message.
            if (!ReadWholeFile(path, data, status, osError))
                return FileReadFailure(doc, kOp, path, status, osError);
            // The asset is named by the base name of the path, so the host's folders are not
            // handed on.
            if (!AddRichMediaAssetH(doc, handle, std::string(PathBaseName(path)), data))
                return BadHandle(doc, kOp);
            return -1;
        },
        "AddRichMediaAsset");
}

template <class C>
uint64_t CreateView(void* pdf, uint32_t handle, const C* name, int32_t setDefault, const double* matrix,
                    int32_t renderMode, int32_t lightingScheme, double distance) {
    return WithDoc(
        pdf, uint64_t{0},
        [&](TRuzuvAduDoc& doc) -> uint64_t {
            constexpr std::string_view kOp = "Create3DView";
            ThreeDAnnots& views = doc.Part<ThreeDAnnots>();
            // Views are kept under the index of their 3D annotation and not under its handle; a
            // negative index means that the handle names none.
            const int32_t reg = views.Find3DByHandle(handle);
            if (reg < 0) {
                Refuse(doc, kErrInvalidHandle, kErrClassArgument, kOp, "The handle names no 3D annotation!");
                return 0;
            }
            // A null matrix is allowed and ends the loop at once. Otherwise all 12 values and the
            // distance must be finite, and this is settled before the view is added: a NaN or
            // infinity creates nothing.
            bool finite = std::isfinite(distance);
            for (int i = 0; matrix && i < 12; ++i) finite = finite && std::isfinite(matrix[i]);
            if (!finite) return BadValue(doc, kOp, uint64_t{0});
            const int32_t view = views.Add3DView(reg, ViewName(name), setDefault != 0, matrix, distance,
                                                 renderMode, lightingScheme);
            // The index must stay below kViewsPerHandleBlock, because the handle returned below
            // carries both the annotation index and the view index in one number.
            if (view < 0 || static_cast<uint64_t>(view) >= kViewsPerHandleBlock)
                return WrongState(doc, kOp, "The 3D annotation has no room for another view!", uint64_t{0});
            return Encode3DViewHandle(reg, view);
        },
        "Create3DView");
}

// Both view setters answer -1 whenever the document is good; a view handle
// that names no view, or numbers that are not finite, change nothing and
// are reported.
template <class Set>
int32_t ChangeView(void* pdf, uint64_t handle, const char* op, bool valuesOk, Set&& set) {
    // The operation name also serves as the export name, since both setters share this body.
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) -> int32_t {
            int32_t reg = -1;
            int32_t view = -1;
            // Bad numbers are told first, and the view handle is then not looked at. In the next
            // branch the setter runs only after the handle was decoded, so reg and view are never
            // used at their initial -1; a false from the setter gets the same message as a bad
            // handle.
            if (!valuesOk)
                RefuseInvalid(doc, op);
            else if (!Decode3DViewHandle(handle, reg, view) || !set(doc.Part<ThreeDAnnots>(), reg, view))
                Refuse(doc, kErrInvalidHandle, kErrClassArgument, op, "The handle names no 3D view!");
            return -1;
        },
        op);
}

}  // namespace

ZORVA_API int32_t pdfAddRichMediaAssetA(void* pdf, uint32_t handle, const char* filePath) {
    return RichMediaAsset(pdf, handle, filePath);
}

ZORVA_API int32_t pdfAddRichMediaAssetW(void* pdf, uint32_t handle, const uint16_t* filePath) {
    return RichMediaAsset(pdf, handle, filePath);
}

ZORVA_API int32_t pdfSet3DAnnotProps(void* pdf, uint32_t handle, int32_t activation, int32_t deactivation,
                                     int32_t activationState, int32_t deactivationState, int32_t toolbar,
                                     int32_t navPane) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view kOp = "Set3DAnnotProps";
        // The kind is settled here, so the call below needs no result of its own and the export
        // answers -1 after it.
        if (!IsKind(doc, kOp, handle, kAnnot3D, "3D")) return 0;
        Set3DAnnotPropsH(doc, handle, activation, deactivation, activationState, deactivationState,
                         toolbar != 0, navPane != 0);
        return -1;
    });
}

ZORVA_API int32_t pdfSet3DAnnotScriptA(void* pdf, uint32_t handle, const char* script, uint32_t length) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view kOp = "Set3DAnnotScript";
        if (!IsKind(doc, kOp, handle, kAnnot3D, "3D")) return 0;
        std::string text;
        // A length above 0 takes exactly that many bytes, zeros included: length 3 of "abcdef"
        // gives "abc". Length 0 reads up to the terminating zero. A null script gives an empty
        // text whatever the length says.
        if (script) text = length > 0 ? std::string(script, length) : std::string(script);
        Set3DAnnotScriptH(doc, handle, text);
        return -1;
    });
}

ZORVA_API uint64_t pdfCreate3DViewA(void* pdf, uint32_t handle, const char* name, int32_t setDefault,
                                    const double* matrix, int32_t renderMode, int32_t lightingScheme,
                                    double distance) {
    return CreateView(pdf, handle, name, setDefault, matrix, renderMode, lightingScheme, distance);
}

ZORVA_API uint64_t pdfCreate3DViewW(void* pdf, uint32_t handle, const uint16_t* name, int32_t setDefault,
                                    const double* matrix, int32_t renderMode, int32_t lightingScheme,
                                    double distance) {
    return CreateView(pdf, handle, name, setDefault, matrix, renderMode, lightingScheme, distance);
}

ZORVA_API uint64_t pdfCreate3DView(void* pdf, uint32_t handle, const char* name, int32_t setDefault,
                                   const double* matrix, int32_t renderMode, int32_t lightingScheme,
                                   double distance) {
    // The name without a suffix is the 8-bit form and forwards to it, so both behave alike.
    return pdfCreate3DViewA(pdf, handle, name, setDefault, matrix, renderMode, lightingScheme, distance);
}

ZORVA_API int32_t pdfCreate3DBackground(void* pdf, uint64_t view, uint32_t color) {
    // A colour has no value that is not finite, hence the constant true.
    return ChangeView(pdf, view, "Create3DBackground", true,
                      [&](ThreeDAnnots& views, int32_t reg, int32_t v) {
                          return views.Set3DViewBackground(reg, v, color);
                      });
}

ZORVA_API int32_t pdfCreate3DProjection(void* pdf, uint64_t view, int32_t projectionType, int32_t scaling,
                                        double value, double fieldOfView) {
    // Both numbers are tested whatever the projection type, so a caller has to pass a finite value
    // even for one that its projection does not use.
    const bool finite = std::isfinite(value) && std::isfinite(fieldOfView);
    return ChangeView(
        pdf, view, "Create3DProjection", finite, [&](ThreeDAnnots& views, int32_t reg, int32_t v) {
            return views.Set3DViewProjection(reg, v, projectionType, scaling, value, fieldOfView);
        });
}

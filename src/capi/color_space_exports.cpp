// Creating, selecting and describing the document's colour spaces.

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/color_space_table.h"
#include "document/drawing.h"
#include "document/graphics_resources.h"
#include "foundation/utf8_files.h"
#include "save/conformance.h"
#include "zorva/pdf.h"

using namespace zorva;

// Creates colour spaces for the host, selects them for drawing and describes them in fixed-layout
// records. The creating calls answer a handle, or -1 on failure, and that handle is what the
// selecting and describing calls take. A description can hold descriptor handles for related
// objects, which the host passes to pdfGetColorSpaceObjEx to get a further record. The assertions
// pin the record's size and offsets, since the host reads it by position; moving a field breaks
// that layout.
static_assert(sizeof(ZorvaColorSpaceObj) == 464);
static_assert(offsetof(ZorvaColorSpaceObj, alternateObj) == 8);
static_assert(offsetof(ZorvaColorSpaceObj, numComps) == 72);
static_assert(offsetof(ZorvaColorSpaceObj, deviceNObj) == 376);
static_assert(offsetof(ZorvaColorSpaceObj, selfObj) == 384);
static_assert(offsetof(ZorvaColorSpaceObj, handle) == 392);

namespace {

constexpr std::string_view kCreateICC = "CreateICCBasedColorSpace";
// Code of a profile that cannot be used, as the table reports it.
constexpr int32_t kErrDamagedProfile = 186;

int32_t CreateICC(TRuzuvAduDoc& doc, const uint8_t* bytes, uint32_t size, std::string_view op) {
    if (!bytes) return BadValue(doc, op, -1);
    // An empty buffer counts as 0 components without its header being read, and so ends in the
    // damaged-profile refusal below.
    const int32_t components = size == 0 ? 0 : IccHeaderComponents(bytes, size);
    // A profile without a colour space of 1 to 4 components is as unusable
    // as one without its signature; the table tells the latter itself.
    if (components < 1 || components > 4) {
        Refuse(doc, kErrDamagedProfile, kErrClassFile, kCreateICC, "Invalid or damaged ICC profile!");
        return -1;
    }
    return doc.Part<GraphicsResources>().CreateICCBasedColorSpaceH(components, 0, bytes, size);
}

template <class C>
int32_t CreateICCFromFile(void* pdf, const C* path) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        const std::string name = path ? Utf8Text(path) : std::string();
        if (name.empty()) return NullString(doc, kCreateICC, -1);
        // Regular files only: a FIFO or a device would block or never end.
        std::string bytes;
        // Cleared first so that the value handed to FileReadFailure cannot be left over from an
        // earlier call.
        errno = 0;
        const FileReadStatus status = ReadRegularFile(name, bytes);
        if (status != FileReadStatus::kOk) return FileReadFailure(doc, kCreateICC, name, status, errno, -1);
        // The creating call takes a 32-bit size, so a file of 4294967296 bytes or more is refused
        // instead of having its length cut.
        const auto size = TryCast<uint32_t>(bytes.size());
        if (!size) return BadValue(doc, kCreateICC, -1);
        return CreateICC(doc, reinterpret_cast<const uint8_t*>(bytes.data()), *size, kCreateICC);
    });
}

// "<op>: Invalid handle!" unless the handle names a colour space.
bool KnownColorSpace(TRuzuvAduDoc& doc, int32_t handle, std::string_view op) {
    if (doc.Part<GraphicsResources>().FindCSByHandle(handle) >= 0) return true;
    return BadHandle(doc, op, false);
}

// Gives the host an opaque handle to a descriptor that holds a kind and a colour space handle.
// pdfGetColorSpaceObjEx uses these two to decide what to describe.
void* DescriptorHandle(TRuzuvAduDoc& doc, int32_t kind, int32_t csHandle) {
    return doc.Part<GraphicsResources>().MintColorSpaceDescriptor(kind, csHandle)->Handle();
}

// Fills the record of colour space h; selfObj only when asked.
bool FillRecord(TRuzuvAduDoc& doc, int32_t h, bool withSelf, ZorvaColorSpaceObj& out) {
    int32_t family = 0, deviceEquivalent = 0, components = 0;
    // Nothing has been written to out at this point, so an unknown handle leaves the record as the
    // caller prepared it.
    if (!doc.Part<GraphicsResources>().GetColorSpaceInfoH(h, family, deviceEquivalent, components))
        return false;
    out.family = family;
    out.deviceEquivalent = deviceEquivalent;
    out.numComps = out.numComps2 = components;
    out.handle = h;
    if (withSelf) out.selfObj = DescriptorHandle(doc, kDescColorSpace, h);
    out.alternateObj = DescriptorHandle(doc, kDescDeviceEquivalent, h);
    // Other families leave this field alone, so it stays null in the zeroed records that both
    // callers pass.
    if (family == kFamDeviceN) out.deviceNObj = DescriptorHandle(doc, kDescDeviceN, h);
    return true;
}

}  // namespace

ZORVA_API int32_t pdfCreateCIEColorSpace(void* pdf, int32_t kind, const float* whitePoint,
                                         const float* blackPoint, const float* gamma, const float* matrix) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        // Refused: a kind other than CalGray, CalRGB or Lab, or a value that is not finite.
        const int32_t handle =
            doc.Part<GraphicsResources>().CreateCIEColorSpaceH(kind, whitePoint, blackPoint, gamma, matrix);
        return handle >= 0 ? handle : BadValue(doc, "CreateCIEColorSpace", -1);
    });
}

ZORVA_API int32_t pdfCreateICCBasedColorSpaceEx(void* pdf, const uint8_t* buffer, uint32_t bufSize) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        return CreateICC(doc, buffer, bufSize, "CreateICCBasedColorSpaceEx");
    });
}

ZORVA_API int32_t pdfCreateICCBasedColorSpaceA(void* pdf, const char* iccFile) {
    return CreateICCFromFile(pdf, iccFile);
}

ZORVA_API int32_t pdfCreateICCBasedColorSpaceW(void* pdf, const uint16_t* iccFile) {
    return CreateICCFromFile(pdf, iccFile);
}

ZORVA_API int32_t pdfCreateIndexedColorSpace(void* pdf, int32_t base, int32_t baseHandle,
                                             const uint8_t* colorTable, uint32_t tableSize,
                                             int32_t numColors) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "CreateIndexedColorSpace";
        const int32_t handle = doc.Part<GraphicsResources>().CreateIndexedColorSpaceH(
            base, baseHandle, colorTable, tableSize, numColors);
        if (handle >= 0) return handle;
        // The creation has already failed; this only picks the reason to report. The base handle
        // is blamed only when the table is present, the count is in range and the base is not a
        // device space. With 16 colours and an unknown base handle the host is told of the handle,
        // while 300 colours are reported as a bad value.
        const bool deviceBase = base == kSelRGB || base == kSelCMYK || base == kSelGray;
        if (colorTable && numColors >= 1 && numColors <= 256 && !deviceBase &&
            !KnownColorSpace(doc, baseHandle, op))
            return -1;
        return BadValue(doc, op, -1);
    });
}

ZORVA_API int32_t pdfCreateDeviceNColorSpace(void* pdf, const char* const* colorants, uint32_t numColorants,
                                             const char* postScript, int32_t alternate) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "CreateDeviceNColorSpace";
        if (!colorants || numColorants == 0) return BadValue(doc, op, -1);
        if (!postScript || *postScript == '\0') return NullString(doc, op, -1);
        std::vector<std::string> names;
        names.reserve(numColorants);
        // A null entry becomes an empty name instead of being skipped, so the names keep their
        // positions and their count.
        for (uint32_t i = 0; i < numColorants; ++i) names.emplace_back(colorants[i] ? colorants[i] : "");
        // Any selector other than CMYK or grey falls back to RGB without a refusal.
        const int32_t alt = (alternate == kSelCMYK || alternate == kSelGray) ? alternate : kSelRGB;
        return doc.Part<GraphicsResources>().CreateDeviceNColorSpaceH(names, alt, postScript);
    });
}

ZORVA_API int32_t pdfSetExtColorSpace(void* pdf, uint32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Success is -1 for the three selecting calls, not the handle. They differ in the Drawing
        // setter they use: this one, the fill one or the stroke one.
        return doc.Part<Drawing>().SetExtCSH(handle) ? -1 : BadHandle(doc, "SetExtColorSpace");
    });
}

ZORVA_API int32_t pdfSetExtFillColorSpace(void* pdf, uint32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<Drawing>().SetExtFillCSH(handle) ? -1 : BadHandle(doc, "SetExtFillColorSpace");
    });
}

ZORVA_API int32_t pdfSetExtStrokeColorSpace(void* pdf, uint32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<Drawing>().SetExtStrokeCSH(handle) ? -1 : BadHandle(doc, "SetExtStrokeColorSpace");
    });
}

ZORVA_API int32_t pdfGetColorSpaceObj(void* pdf, int32_t handle, ZorvaColorSpaceObj* out) {
    // Cleared before the document handle is looked at, so that a refused call leaves zeros and not
    // the host's old data. The result is built in a local record and copied only once it is
    // complete.
    if (out) std::memset(out, 0, sizeof *out);
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!out) return BadValue(doc, "GetColorSpaceObj");
        ZorvaColorSpaceObj record{};
        if (!FillRecord(doc, handle, true, record)) return BadHandle(doc, "GetColorSpaceObj");
        *out = record;
        return -1;
    });
}

ZORVA_API int32_t pdfGetColorSpaceObjEx(void* descriptor, ZorvaColorSpaceObj* out) {
    if (out) std::memset(out, 0, sizeof *out);
    return WithObject<ColorSpaceDescriptor>(descriptor, 0, [&](ColorSpaceDescriptor& d) {
        constexpr std::string_view op = "GetColorSpaceObjEx";
        // The host passes no document here, so it is found through the descriptor. If it no longer
        // resolves, there is no document to record an error on and the answer is a bare 0.
        TRuzuvAduDoc* doc = ResolveHandleAs<TRuzuvAduDoc>(d.docHandle);
        if (!doc) return 0;
        if (!out) return BadValue(*doc, op);
        ZorvaColorSpaceObj record{};
        if (d.kind == kDescColorSpace) {
            // Without the self flag no new descriptor is made for the object that the host already
            // holds one for.
            if (!FillRecord(*doc, d.csHandle, false, record)) return BadHandle(*doc, op);
        } else if (d.kind == kDescDeviceEquivalent) {
            int32_t family = 0, deviceEquivalent = 0, components = 0;
            if (!doc->Part<GraphicsResources>().GetColorSpaceInfoH(d.csHandle, family, deviceEquivalent,
                                                                   components))
                return BadHandle(*doc, op);
            // The device space describes itself, so the family and its equivalent are the same
            // value. The descriptor fields stay null, which ends the chain of objects to follow.
            record.family = record.deviceEquivalent = deviceEquivalent;
            record.numComps = record.numComps2 = components;
            // A device equivalent is not addressed by a colour space handle of its own, so -1 is
            // given.
            record.handle = -1;
        } else {
            // Every other kind is refused, a DeviceN descriptor included.
            return BadHandle(*doc, op);
        }
        *out = record;
        return -1;
    });
}

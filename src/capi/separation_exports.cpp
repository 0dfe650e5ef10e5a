// Separation colour spaces, separation info and DeviceN attributes.

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/color_space_table.h"
#include "document/graphics_resources.h"
#include "zorva/pdf.h"

using namespace zorva;

// The record is shared with host programs, so its layout is pinned: 24 bytes, with processCount at
// offset 16. A change that moves either stops the build here instead of shifting fields under a
// host built with the old layout.
static_assert(sizeof(ZorvaDeviceNAttributes) == 24);
static_assert(offsetof(ZorvaDeviceNAttributes, processCount) == 16);

namespace {

// Anything but the CMYK and gray constants becomes RGB, so an unknown space code from the host is
// not refused.
int32_t MapSpace(int32_t v) { return (v == kSelCMYK || v == kSelGray) ? v : kSelRGB; }

// A null entry becomes an empty string instead of being skipped, so positions keep matching a
// parallel array: {"A", null, "B"} gives three names with the second empty. The callers check the
// array pointer first, because it is read without a test.
std::vector<std::string> Names(const char* const* names, uint32_t count) {
    std::vector<std::string> out;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) out.emplace_back(names[i] ? names[i] : "");
    return out;
}

}  // namespace

ZORVA_API int32_t pdfCreateSeparationCS(void* pdf, const char* colorant, int32_t alternate, int32_t reserved,
                                        uint32_t color) {
    (void)reserved;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!colorant) return NullString(doc, "CreateSeparationCS");
        // The table refuses only an empty name, with -1.
        const int32_t handle =
            doc.Part<GraphicsResources>().CreateSeparationCSH(colorant, MapSpace(alternate), color);
        // An empty colorant passes the null test above and is caught here; the table's negative
        // answer is handed on to the refusal.
        return handle >= 0 ? handle : NullString(doc, "CreateSeparationCS", handle);
    });
}

// The colour comes before the alternate space here, while pdfCreateSeparationCS takes them the
// other way round. Both are integers, so swapped arguments would compile.
ZORVA_API int32_t pdfChangeSeparationColor(void* pdf, int32_t handle, uint32_t color, int32_t alternate) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!doc.Part<GraphicsResources>().ChangeSeparationColorH(handle, color, MapSpace(alternate)))
            return BadHandle(doc, "ChangeSeparationColor");
        return -1;
    });
}

ZORVA_API int32_t pdfDeleteSeparationInfo(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        // Nothing left to delete is an answer, not a fault.
        return ApiBool(doc.Part<GraphicsResources>().DeleteSeparationInfoH());
    });
}

ZORVA_API int32_t pdfGetSeparationInfo(void* pdf, const char** colorant, int32_t* alternate) {
    // The outputs are reset before the document is looked up, so a call that fails later leaves
    // null and 0 in them, not old values.
    if (colorant) *colorant = nullptr;
    if (alternate) *alternate = 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!colorant || !alternate) return BadValue(doc, "GetSeparationInfo");
        // The name is read into a local, but the host gets the pointer from SepInfoBufPtr, since a
        // pointer into this local would dangle after the return.
        std::string name;
        int32_t alt = 0;
        // No separation at all is an answer, not a fault.
        if (!doc.Part<GraphicsResources>().GetFirstSeparationInfoH(name, alt)) return 0;
        *colorant = doc.Part<GraphicsResources>().SepInfoBufPtr();
        *alternate = alt;
        return -1;
    });
}

ZORVA_API int32_t pdfSetSeparationInfo(void* pdf, int32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        GraphicsResources& resources = doc.Part<GraphicsResources>();
        // Content must be open and a current page must exist. This runs before the handle lookup,
        // so a call with neither a page nor a good handle reports the page.
        if (!doc.content.open || !doc.CurrentPagePtr()) return NoPage(doc, "SetSeparationInfo");
        // With a page open, only a handle that names no live separation refuses.
        return resources.SetSeparationInfoH(handle) ? -1 : BadHandle(doc, "SetSeparationInfo");
    });
}

ZORVA_API int32_t pdfAddDeviceNProcessColorants(void* pdf, int32_t handle, const char* const* colorants,
                                                uint32_t count, int32_t processSpace) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!colorants || count == 0) return BadValue(doc, "AddDeviceNProcessColorants");
        if (!doc.Part<GraphicsResources>().AddDeviceNProcessAttrH(handle, Names(colorants, count),
                                                                  MapSpace(processSpace)))
            return BadHandle(doc, "AddDeviceNProcessColorants");
        return -1;
    });
}

ZORVA_API int32_t pdfAddDeviceNSeparations(void* pdf, int32_t handle, const char* const* colorants,
                                           const int32_t* separations, uint32_t count) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Both arrays are read up to the same count, so each must hold at least that many entries.
        if (!colorants || !separations || count == 0) return BadValue(doc, "AddDeviceNSeparations");
        if (!doc.Part<GraphicsResources>().AddDeviceNSeparationsAttrH(
                handle, Names(colorants, count), std::vector<int32_t>(separations, separations + count)))
            return BadHandle(doc, "AddDeviceNSeparations");
        return -1;
    });
}

ZORVA_API int32_t pdfGetDeviceNAttributes(void* deviceN, ZorvaDeviceNAttributes* out) {
    if (out) {
        // The record is cleared and its size filled in before the handle is examined, so a refused
        // call still leaves a well-formed, empty record.
        std::memset(out, 0, sizeof *out);
        out->structSize = sizeof *out;
    }
    return WithObject<ColorSpaceDescriptor>(deviceN, 0, [&](ColorSpaceDescriptor& d) {
        // The descriptor names its document by handle. If that no longer resolves, the call
        // returns plain 0, as there is no document to record a reason on.
        TRuzuvAduDoc* doc = ResolveHandleAs<TRuzuvAduDoc>(d.docHandle);
        if (!doc) return 0;
        if (d.kind != kDescDeviceN) return BadHandle(*doc, "GetDeviceNAttributes");
        if (!out) return BadValue(*doc, "GetDeviceNAttributes");
        // Both start at 0, so processCount is 0 when the lookup fills nothing in.
        int32_t count = 0, space = 0;
        doc->Part<GraphicsResources>().GetDeviceNAttrH(d.csHandle, count, space);
        out->processCount = count;
        return -1;
    });
}

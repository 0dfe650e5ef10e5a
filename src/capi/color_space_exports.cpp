// Creating, selecting and describing the document's colour spaces.

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "document/color_space_table.h"
#include "document/drawing.h"
#include "document/graphics_resources.h"
#include "foundation/utf8_files.h"
#include "save/conformance.h"
#include "zorva/pdf.h"

using namespace zorva;

static_assert(sizeof(ZorvaColorSpaceObj) == 464);
static_assert(offsetof(ZorvaColorSpaceObj, alternateObj) == 8);
static_assert(offsetof(ZorvaColorSpaceObj, numComps) == 72);
static_assert(offsetof(ZorvaColorSpaceObj, deviceNObj) == 376);
static_assert(offsetof(ZorvaColorSpaceObj, selfObj) == 384);
static_assert(offsetof(ZorvaColorSpaceObj, handle) == 392);

namespace {

int32_t CreateICC(TRuzuvAduDoc& doc, const uint8_t* bytes, uint32_t size) {
    if (!bytes || size == 0) return -1;
    return doc.Part<GraphicsResources>().CreateICCBasedColorSpaceH(IccHeaderComponents(bytes, size), 0, bytes,
                                                                   size);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    // Regular files only: a FIFO or a device would block or never end.
    std::string bytes;
    if (ReadRegularFile(path, bytes) != FileReadStatus::kOk) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

template <class C>
int32_t CreateICCFromFile(void* pdf, const C* path) {
    if (!path) return -1;
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        const std::string name = Utf8Text(path);
        std::vector<uint8_t> bytes;
        if (name.empty() || !ReadWholeFile(name, bytes)) return -1;
        const auto size = TryCast<uint32_t>(bytes.size());
        if (!size || *size == 0) return -1;
        return CreateICC(doc, bytes.data(), *size);
    });
}

void* DescriptorHandle(TRuzuvAduDoc& doc, int32_t kind, int32_t csHandle) {
    return doc.Part<GraphicsResources>().MintColorSpaceDescriptor(kind, csHandle)->Handle();
}

// Fills the record of colour space h; selfObj only when asked.
bool FillRecord(TRuzuvAduDoc& doc, int32_t h, bool withSelf, ZorvaColorSpaceObj& out) {
    int32_t family = 0, deviceEquivalent = 0, components = 0;
    if (!doc.Part<GraphicsResources>().GetColorSpaceInfoH(h, family, deviceEquivalent, components))
        return false;
    out.family = family;
    out.deviceEquivalent = deviceEquivalent;
    out.numComps = out.numComps2 = components;
    out.handle = h;
    if (withSelf) out.selfObj = DescriptorHandle(doc, kDescColorSpace, h);
    out.alternateObj = DescriptorHandle(doc, kDescDeviceEquivalent, h);
    if (family == kFamDeviceN) out.deviceNObj = DescriptorHandle(doc, kDescDeviceN, h);
    return true;
}

}  // namespace

ZORVA_API int32_t pdfCreateCIEColorSpace(void* pdf, int32_t kind, const float* whitePoint,
                                         const float* blackPoint, const float* gamma, const float* matrix) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        return doc.Part<GraphicsResources>().CreateCIEColorSpaceH(kind, whitePoint, blackPoint, gamma,
                                                                  matrix);
    });
}

ZORVA_API int32_t pdfCreateICCBasedColorSpaceEx(void* pdf, const uint8_t* buffer, uint32_t bufSize) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) { return CreateICC(doc, buffer, bufSize); });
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
        return doc.Part<GraphicsResources>().CreateIndexedColorSpaceH(base, baseHandle, colorTable, tableSize,
                                                                      numColors);
    });
}

ZORVA_API int32_t pdfCreateDeviceNColorSpace(void* pdf, const char* const* colorants, uint32_t numColorants,
                                             const char* postScript, int32_t alternate) {
    if (!colorants || numColorants == 0 || !postScript) return -1;
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        std::vector<std::string> names;
        names.reserve(numColorants);
        for (uint32_t i = 0; i < numColorants; ++i) names.emplace_back(colorants[i] ? colorants[i] : "");
        const int32_t alt = (alternate == kSelCMYK || alternate == kSelGray) ? alternate : kSelRGB;
        return doc.Part<GraphicsResources>().CreateDeviceNColorSpaceH(names, alt, postScript);
    });
}

ZORVA_API int32_t pdfSetExtColorSpace(void* pdf, uint32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool(doc.Part<Drawing>().SetExtCSH(handle)); });
}

ZORVA_API int32_t pdfSetExtFillColorSpace(void* pdf, uint32_t handle) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return ApiBool(doc.Part<Drawing>().SetExtFillCSH(handle)); });
}

ZORVA_API int32_t pdfSetExtStrokeColorSpace(void* pdf, uint32_t handle) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return ApiBool(doc.Part<Drawing>().SetExtStrokeCSH(handle)); });
}

ZORVA_API int32_t pdfGetColorSpaceObj(void* pdf, int32_t handle, ZorvaColorSpaceObj* out) {
    if (!out) return 0;
    std::memset(out, 0, sizeof *out);
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        ZorvaColorSpaceObj record{};
        if (!FillRecord(doc, handle, true, record)) return 0;
        *out = record;
        return -1;
    });
}

ZORVA_API int32_t pdfGetColorSpaceObjEx(void* descriptor, ZorvaColorSpaceObj* out) {
    if (!out) return 0;
    std::memset(out, 0, sizeof *out);
    return WithObject<ColorSpaceDescriptor>(descriptor, 0, [&](ColorSpaceDescriptor& d) {
        TRuzuvAduDoc* doc = ResolveHandleAs<TRuzuvAduDoc>(d.docHandle);
        if (!doc) return 0;
        ZorvaColorSpaceObj record{};
        if (d.kind == kDescColorSpace) {
            if (!FillRecord(*doc, d.csHandle, false, record)) return 0;
        } else if (d.kind == kDescDeviceEquivalent) {
            int32_t family = 0, deviceEquivalent = 0, components = 0;
            if (!doc->Part<GraphicsResources>().GetColorSpaceInfoH(d.csHandle, family, deviceEquivalent,
                                                                   components))
                return 0;
            record.family = record.deviceEquivalent = deviceEquivalent;
            record.numComps = record.numComps2 = components;
            record.handle = -1;
        } else {
            return 0;
        }
        *out = record;
        return -1;
    });
}

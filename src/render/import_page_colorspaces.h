#pragma once

// Colour spaces of imported pages for the render bundle, and the colour
// helpers the other readers of imported resources share: component counts
// of colour-space objects and component vectors turned into RGB bytes.
// Imported sources are named by import page keys (render/import_page_keys.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/pdf_object.h"
#include "import/object_importer.h"
#include "render/import_page_keys.h"
#include "render/render_resources.h"

namespace zorva {

class TRuzuvAduDoc;

// Components of a colour space: 1, 3 and 4 for the device names, the /N of
// an ICCBased stream (3 when 0 or missing), otherwise def. cs is already
// dereferenced.
int32_t CSCompsH(const PdfImpRes* context, const IPtr<IPdfObj>& cs, int32_t def);

// Components of a mesh shading's colour space; 0 when it is not usable.
int32_t MeshCSCompsH(const PdfImpRes* context, const IPtr<IPdfObj>& cs);

// Grey (n 1), CMYK (n 4) or RGB (any other n) to three bytes, each channel
// clamped into [0, 1] and rounded half to even from value * 255. A vector
// too short for its n converts as all zeros: white for CMYK, black else.
void CompsToRGB255(const double* comps, size_t count, int32_t n, uint8_t& red, uint8_t& green, uint8_t& blue);
inline void CompsToRGB255(const std::vector<double>& comps, int32_t n, uint8_t& red, uint8_t& green,
                          uint8_t& blue) {
    CompsToRGB255(comps.data(), comps.size(), n, red, green, blue);
}

// One accepted Separation or DeviceN entry of a page's /ColorSpace.
struct ImportColorSpaceOut {
    std::string name;
    int32_t kind = 0;                           // 1 Separation, 2 DeviceN
    int32_t components = 1;                     // colourants
    int32_t altComponents = 3;                  // of the alternate space
    std::string lookup;                         // Separation: 256 RGB triples, entry i for tint i/255
    std::shared_ptr<const PdfFunction> tintFn;  // DeviceN: the tint transform
};

// Entries of the source's /ColorSpace dictionary; 0 when it has none.
int32_t GetImportPageColorSpaceCountH(TRuzuvAduDoc& doc, int32_t key);
// Entry i, when it is a Separation or DeviceN space whose tint transform
// can be built; out is reset first.
bool GetImportPageColorSpaceH(TRuzuvAduDoc& doc, int32_t key, int32_t i, ImportColorSpaceOut& out);

// Appends one RColorSpace per accepted entry, in the dictionary's order;
// DeviceN tint transforms join the bundle's TintFunctions.
void AddImportPageColorSpaces(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle);

}  // namespace zorva

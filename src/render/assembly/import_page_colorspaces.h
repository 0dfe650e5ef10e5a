#pragma once

// Colour spaces of imported pages for the render bundle. Imported sources
// are named by import page keys (render/assembly/import_page_keys.h); the colour-space
// objects themselves are read by render/colour_spaces.h.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/pdf_object.h"
#include "import/object_importer.h"
#include "render/assembly/import_page_keys.h"
#include "render/render_resources.h"

namespace zorva {

class TRuzuvAduDoc;

// One accepted Separation or DeviceN entry of a page's /ColorSpace.
struct ImportColorSpaceOut {
    std::string name;
    int32_t kind = 0;           // 1 Separation, 2 DeviceN, 3 Indexed, 4 Lab, 5 by component count,
                                // 6 through an ICC profile
    int32_t components = 1;     // colourants
    int32_t altComponents = 3;  // of the alternate space
    std::string lookup;         // Separation: 256 RGB triples, entry i for tint i/255;
                                // Indexed: the palette as RGB triples
    std::array<double, 3> white{0.9505, 1.0, 1.089};  // Lab
    std::array<double, 4> range{-100, 100, -100, 100};
    std::shared_ptr<const PdfFunction> tintFn;  // DeviceN: the tint transform
    std::shared_ptr<const ImageColourSpace> space;  // kind 6
};

// Entries of the source's /ColorSpace dictionary; 0 when it has none.
int32_t GetImportPageColorSpaceCountH(TRuzuvAduDoc& doc, int32_t key);
// Entry i, when it is a Separation or DeviceN space whose tint transform
// can be built, an Indexed space over a space that converts, a Lab space,
// or a space of 1, 3 or 4 components (ICCBased, CalRGB, CalGray or a
// device name); out is reset first.
bool GetImportPageColorSpaceH(TRuzuvAduDoc& doc, int32_t key, int32_t i, ImportColorSpaceOut& out);
// Entry i of any /ColorSpace dictionary read through ctx, as above.
bool ReadImportColorSpaceEntryH(const PdfImpRes& ctx, const IPtr<IPdfDict>& spaces, int32_t i,
                                ImportColorSpaceOut& out);

// The bundle record of an accepted entry under name; out's tables move into
// it, and a DeviceN tint transform joins the bundle's TintFunctions.
RColorSpace ImportColorSpaceRecord(ImportColorSpaceOut& out, std::string name, RenderBundle& bundle);

// Appends one RColorSpace per accepted entry, in the dictionary's order;
// DeviceN tint transforms join the bundle's TintFunctions.
void AddImportPageColorSpaces(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle);

}  // namespace zorva

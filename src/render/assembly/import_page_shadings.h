#pragma once

// Shadings and patterns of imported pages for the render bundle. Shading
// functions are sampled here into 256-entry RGB ramps (or, for
// function-based shadings, a lattice of samples), so the rasterizer never
// evaluates them; mesh data stays packed. Sources are named by import
// page keys (render/assembly/import_page_keys.h).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pdf_object.h"
#include "render/render_resources.h"

namespace zorva {

class PdfImpRes;
class TRuzuvAduDoc;

// The mesh of one shading on its way from the reader to the bundle.
struct ImportMeshShading {
    std::string MeshData;  // the decoded stream, unparsed
    std::vector<double> MeshDecode;
    int32_t BitsPerCoordinate = 0;
    int32_t BitsPerComponent = 0;
    int32_t BitsPerFlag = 0;
    int32_t VerticesPerRow = 0;
    int32_t ValuesPerVertex = 0;  // 1 with a function (the parameter t)
    bool HasFunction = false;
    // A Separation or DeviceN space without a function: the tint transform
    // and the component count of its alternate space.
    std::shared_ptr<const PdfFunction> Tint;
    int32_t TintOut = 3;
};

// One shading as read: axial and radial ones with a ramp, meshes with
// their packed data (and a ramp when they have a function).
struct ImportShadingOut {
    int32_t type = 0;
    std::vector<double> coords;
    std::string ramp;  // 768 bytes or empty
    ImportMeshShading mesh;
    // /Extend of axial and radial shadings; neither end extends by default.
    bool extendStart = false;
    bool extendEnd = false;
};

// Reads a shading dictionary or stream (already dereferenced); out is
// reset first. A function-based shading comes out as a lattice mesh (type
// 5) of its function's samples. False for unknown types and for shadings
// that cannot be painted.
bool ReadShadingObjH(const PdfImpRes* context, const IPtr<IPdfObj>& obj, ImportShadingOut& out);

// The render record of a shading read as above, under name.
RShading ImportShadingRecord(ImportShadingOut&& shading, std::string name);

// Entries of the source's /Shading dictionary; 0 when it has none.
int32_t GetImportPageShadingCountH(TRuzuvAduDoc& doc, int32_t key);
// Entry i, when accepted; name is its key.
bool GetImportPageShadingH(TRuzuvAduDoc& doc, int32_t key, int32_t i, std::string& name,
                           ImportShadingOut& out);

// Appends one RShading per accepted entry, in the dictionary's order.
void AddImportPageShadings(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle);

// One /Pattern entry as read.
struct ImportPatternOut {
    std::string name;
    int32_t patternType = 0;
    RMatrix matrix = kRIdentity;
    ImportShadingOut shading;  // shading patterns
    std::array<double, 4> bbox{0, 0, 0, 0};
    double xStep = 0;
    double yStep = 0;
    int32_t paintType = 1;
    std::string content;  // tiling patterns: the decoded cell content
};

// Entries of the source's /Pattern dictionary; 0 when it has none.
int32_t GetImportPagePatternCountH(TRuzuvAduDoc& doc, int32_t key);
// Entry i, when it is a tiling pattern given as a stream or a shading
// pattern whose shading is accepted; out is reset first.
bool GetImportPagePatternH(TRuzuvAduDoc& doc, int32_t key, int32_t i, ImportPatternOut& out);
// Entry i of any /Pattern dictionary read through ctx, as above.
bool ReadImportPatternEntryH(const PdfImpRes& ctx, const IPtr<IPdfDict>& patterns, int32_t i,
                             ImportPatternOut& out);

// The record of one pattern as read, named name, in p; a shading
// pattern's shading is appended to the bundle, named "__ZorPatSh" and the
// number of patterns the bundle holds. False, with nothing appended, for a
// tiling pattern without a cell. The caller appends p.
bool ImportPatternRecord(ImportPatternOut&& out, std::string name, RenderBundle& bundle, RPattern& p);

// Appends one RPattern per accepted entry with content; a shading pattern
// also appends its shading, named "__ZorPatSh" and the number of patterns
// the bundle held before it.
void AddImportPagePatterns(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle);

}  // namespace zorva

#pragma once

// Read-only views of the document's resource tables in the shape the render
// bundle needs. Each getter clears every output first and answers false,
// outputs cleared, for an index outside its table.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/assembly/import_page_colorspaces.h"

namespace zorva {

class TRuzuvAduDoc;

int32_t RenderShadingCountH(const TRuzuvAduDoc& doc);
// The shading's alias, type, coordinates and its start and end colours as
// red, green, blue in [0, 1].
bool GetRenderShadingH(const TRuzuvAduDoc& doc, int32_t i, std::string& name, int32_t& type,
                       std::vector<double>& coords, std::array<double, 3>& color0,
                       std::array<double, 3>& color1);
// Whether the shading extends beyond its start and beyond its end.
bool GetRenderShadingExtendH(const TRuzuvAduDoc& doc, int32_t i, bool& start, bool& end);

// What a pattern entry renders as.
struct RenderPatternOut {
    std::string name;
    int32_t kind = 0;  // 1 tiling, 2 shading
    int32_t shadingType = 0;
    std::vector<double> coords;
    std::array<double, 3> color0{0, 0, 0};
    std::array<double, 3> color1{0, 0, 0};
    bool extendStart = false;
    bool extendEnd = false;
    std::array<double, 4> cellBox{0, 0, 0, 0};
    double xStep = 0;
    double yStep = 0;
    int32_t paintType = 1;
    std::string content;  // the cell's content text
};

int32_t RenderPatternCountH(const TRuzuvAduDoc& doc);
// A shading pattern whose shading is in the table, or a tiling pattern with
// a captured cell that holds content (an imported cell is materialised).
bool GetRenderPatternH(const TRuzuvAduDoc& doc, int32_t i, RenderPatternOut& out);

int32_t RenderExtGStateCountH(const TRuzuvAduDoc& doc);
// Cleared values: alphas 1, blend ordinal 0.
bool GetRenderExtGStateH(const TRuzuvAduDoc& doc, int32_t i, std::string& name, double& fillAlpha,
                         double& strokeAlpha, int32_t& blendMode);

// The soft mask of an ExtGState entry whose mask group is a template.
struct RenderSoftMaskOut {
    bool luminosity = false;
    std::string content;  // the template's content text
    std::array<double, 4> bbox{0, 0, 0, 0};
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    std::array<uint8_t, 3> backdrop{0, 0, 0};  // red, green, blue as the file states it
};

// False, out cleared, when the entry has no soft mask (or /SMask /None) or
// its template holds no content.
bool GetRenderExtGStateMaskH(const TRuzuvAduDoc& doc, int32_t i, RenderSoftMaskOut& out);

int32_t RenderColorSpaceCountH(const TRuzuvAduDoc& doc);
// A colour-space entry as the bundle record of the same space read from a
// page: false for a Separation removed from the separation info, a DeviceN
// space without a tint transform, and a space that cannot be converted.
bool GetRenderColorSpaceH(const TRuzuvAduDoc& doc, int32_t i, ImportColorSpaceOut& out);

}  // namespace zorva

#pragma once

// The SVG documents a host loaded to ask their size and symbol ids. A
// handle is the instance's position plus 1; deleted instances keep their
// slot, so handles are never reused.

#include <cstdint>
#include <string>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

struct TSvgInstance {
    std::string svgText;
    double svgWidth = 0;
    double svgHeight = 0;
    std::vector<std::string> symbolIds;  // ids of the "symbol" elements, in document order
    bool live = false;
};

class SvgDocuments final : public DocComponent {
public:
    explicit SvgDocuments(TRuzuvAduDoc& doc);
    void OnReset() override;

    // The new handle, or -1 when the text has no usable root "svg".
    int32_t LoadSVGH(const std::string& svg);
    // Frees the text and ids; false for a handle that names no live instance.
    bool DeleteSVGH(int32_t handle);
    // Both outputs 0 unless the handle names a live instance.
    bool GetSVGSizeH(int32_t handle, double& width, double& height) const;
    // -1 for a handle that names no live instance.
    int32_t GetSVGSymbolCountH(int32_t handle) const;
    // `id` emptied first; false for a dead handle or an index outside the ids.
    bool GetSVGSymbolNameH(int32_t handle, int32_t index, std::string& id) const;
    // The live instance of a handle, or null.
    const TSvgInstance* Live(int32_t handle) const;

    std::vector<TSvgInstance> svgInstances;
};

}  // namespace zorva

/*
 * Keeps the SVG texts a host loads in one vector and answers questions about their size and symbol
 * ids by handle. LoadSVGH measures the text once through SVGGetInfo and stores the results, so the
 * getters parse nothing. Handle checks go through Live, which turns a handle into its slot.
 */
#include "vector/svg/svg_documents.h"

#include <utility>

#include "foundation/checked_int.h"
#include "vector/svg/svg_converter.h"

namespace zorva {

SvgDocuments::SvgDocuments(TRuzuvAduDoc&) {}

// Numbering starts at 1 again afterwards, so handles from before must not be kept.
void SvgDocuments::OnReset() { svgInstances.clear(); }

const TSvgInstance* SvgDocuments::Live(int32_t handle) const {
    // Testing below 1 first keeps 0 and negative handles from wrapping in the cast. The returned
    // pointer goes into the vector, so a later LoadSVGH can invalidate it.
    if (handle < 1 || static_cast<size_t>(handle) > svgInstances.size()) return nullptr;
    const TSvgInstance& instance = svgInstances[static_cast<size_t>(handle) - 1];
    return instance.live ? &instance : nullptr;
}

int32_t SvgDocuments::LoadSVGH(const std::string& svg) {
    TSvgInstance instance;
    if (!SVGGetInfo(svg, instance.svgWidth, instance.svgHeight, instance.symbolIds)) return -1;
    // The handle must fit before anything is kept.
    const int32_t handle = CheckedCast<int32_t>(svgInstances.size() + 1);
    instance.svgText = svg;
    instance.live = true;
    svgInstances.push_back(std::move(instance));
    return handle;
}

bool SvgDocuments::DeleteSVGH(int32_t handle) {
    if (!Live(handle)) return false;
    TSvgInstance& instance = svgInstances[static_cast<size_t>(handle) - 1];
    instance.live = false;
    // Swapping with an empty temporary gives the memory back, which clear() need not do.
    std::string().swap(instance.svgText);
    std::vector<std::string>().swap(instance.symbolIds);
    return true;
}

bool SvgDocuments::GetSVGSizeH(int32_t handle, double& width, double& height) const {
    width = height = 0;
    const TSvgInstance* instance = Live(handle);
    if (!instance) return false;
    width = instance->svgWidth;
    height = instance->svgHeight;
    return true;
}

int32_t SvgDocuments::GetSVGSymbolCountH(int32_t handle) const {
    const TSvgInstance* instance = Live(handle);
    return instance ? CheckedCast<int32_t>(instance->symbolIds.size()) : -1;
}

bool SvgDocuments::GetSVGSymbolNameH(int32_t handle, int32_t index, std::string& id) const {
    id.clear();
    const TSvgInstance* instance = Live(handle);
    if (!instance || index < 0 || static_cast<size_t>(index) >= instance->symbolIds.size()) return false;
    id = instance->symbolIds[static_cast<size_t>(index)];
    return true;
}

}  // namespace zorva

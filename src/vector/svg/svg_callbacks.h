#pragma once

// What the SVG converter asks of whoever receives its content: resource names
// (already recorded on the receiving surface) or, for groups, content text
// that paints the group. An empty callback or an empty result means the
// resource is unavailable and the element is drawn without it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorva {

struct SvgResourceCallbacks {
    std::function<std::string(double fillAlpha, double strokeAlpha, int32_t blend)> extGStateService;
    std::function<std::string(const std::string& imageBytes)> imageService;
    std::function<std::string(const std::string& content, double x0, double y0, double x1, double y1,
                              double opacity, int32_t blend)>
        groupService;
    // coords are in the space the pattern matrix maps to the output.
    std::function<std::string(bool radial, const std::vector<double>& coords, const std::array<double, 6>& matrix,
                              uint32_t color1, uint32_t color2, bool extendStart, bool extendEnd)>
        shadingService;
    std::function<std::string(const std::string& content, double cellWidth, double cellHeight)>
        tilingService;
    std::function<std::string(const std::string& content, double x0, double y0, double x1, double y1)>
        softMaskService;
    // The advance of one-byte text (as written between the parentheses of
    // "Tj", unescaped) in the text font, in 1/1000 of the font size. Without
    // it text cannot be anchored and starts at its position.
    std::function<double(const std::string& textBytes)> textWidthService;
};

}  // namespace zorva

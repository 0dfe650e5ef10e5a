#pragma once

// The document's graphics resources beside the colour spaces: shadings,
// patterns, templates (with transparency groups), extended graphics states
// and output intents, and the canvases that patterns draw on.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorva {

class TRuzuvAduPage;

// Packed colour that means "no background" for a hatch pattern.
inline constexpr uint32_t kNoBackground = 0xFFFFFFFFu;
// Colour-space resource of uncoloured patterns: [/Pattern /DeviceRGB].
inline constexpr const char* kUncolouredPatternSpace = "PtRGB";

struct ShadingEntry {
    std::string alias;  // "SH" + number
    int32_t handle = 0;
    int32_t type = 2;            // 2 axial, 3 radial
    std::vector<double> coords;  // y values already in PDF space
    std::array<double, 4> start{0, 0, 0, 0};
    std::array<double, 4> end{0, 0, 0, 0};
    int32_t colorSpace = 0;  // the fill selector at creation
    bool extendStart = false;
    bool extendEnd = false;
};

struct PatternEntry {
    std::string alias;  // "Pt" + number
    int32_t handle = 0;
    bool captured = false;
    TRuzuvAduPage* canvas = nullptr;  // owned by GraphicsTables::ownedCanvases
    double cellWidth = 1;
    double cellHeight = 1;
    int32_t paintType = 1;  // 1 coloured, 2 uncoloured
    int32_t tilingType = 1;
    int32_t hatchStyle = 0;
    double lineWidth = 0.5;
    double distance = 8;
    uint32_t lineColor = 0;
    uint32_t background = kNoBackground;
    int32_t shadingHandle = 0;
    // Shading patterns: pattern space to the default space of the page.
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
};

struct TemplateEntry {
    TemplateEntry();
    ~TemplateEntry();
    TemplateEntry(TemplateEntry&&) noexcept;
    TemplateEntry& operator=(TemplateEntry&&) noexcept;

    int32_t handle = 0;
    int32_t objectIndex = 0;  // imported templates: index in the imported-object pool
    int32_t sourcePage = -1;
    uint32_t importSerial = 0;                   // the import file an imported template came from
    std::array<double, 4> bbox{0, 0, 612, 792};  // x1, y1, x2, y2
    std::string alias;
    int32_t optionalContent = 0;
    bool authored = false;
    bool deleted = false;
    bool watermark = false;
    bool contentKept = false;  // imported content drawn from its streams as stored, not decoded
    std::unique_ptr<TRuzuvAduPage> canvasOwner;
    TRuzuvAduPage* canvas = nullptr;
    bool hasMatrix = false;
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    bool group = false;
    bool isolated = false;
    bool knockout = false;
    int32_t groupColorSpace = 0;  // 0 RGB, 1 CMYK, 2 gray, other RGB

    double Width() const { return bbox[2] - bbox[0]; }
    double Height() const { return bbox[3] - bbox[1]; }
};

struct AutoTemplate {
    int32_t handle = 0;
    double x = 0, y = 0, width = 0, height = 0;
};

// Fields marked unset (-1) are not written.
struct ExtGStateEntry {
    std::string alias;  // "GS" + number
    int32_t handle = 0;
    double fillAlpha = 1;
    double strokeAlpha = 1;
    int32_t blendMode = 0;  // 0 unset, 1 Normal, 2..16 named, else Normal
    bool alphaIsShape = false;
    bool softMaskNone = false;
    int32_t fillOverprint = -1;
    int32_t strokeOverprint = -1;
    int32_t overprintMode = -1;
    int32_t strokeAdjustment = -1;
    int32_t textKnockout = -1;
    int32_t renderingIntent = -1;
    double flatness = -1;
    double smoothness = -1;
    int32_t transferMode = 0;
    int32_t blackGenMode = 0;
    int32_t undercolorMode = 0;
    int32_t halftoneMode = 0;
    bool hasHalftone = false;
    double halftoneFrequency = 0;
    double halftoneAngle = 0;
    int32_t spotFunction = 0;
    std::vector<uint8_t> transferFunction;
    std::vector<uint8_t> blackGenFunction;
    std::vector<uint8_t> undercolorFunction;
    bool softMask = false;
    int32_t maskGroup = 0;  // template handle
    bool luminosity = false;
    uint32_t backdrop = 0;
};

struct OutputIntentEntry {
    std::vector<uint8_t> profile;
    int32_t components = 3;
    std::string identifier;
};

struct GraphicsTables {
    GraphicsTables();
    ~GraphicsTables();
    GraphicsTables(GraphicsTables&&) noexcept;
    GraphicsTables& operator=(GraphicsTables&&) noexcept;

    std::vector<ShadingEntry> shadings;
    int32_t nextShading = 1;
    std::vector<PatternEntry> patterns;
    int32_t nextPattern = 1;
    // Pattern cells; they live as long as the document content.
    std::vector<std::unique_ptr<TRuzuvAduPage>> ownedCanvases;
    std::vector<TemplateEntry> templates;  // never shrunk; deletion is a flag
    int32_t nextTemplate = 1;
    std::vector<AutoTemplate> autoTemplates;
    std::vector<ExtGStateEntry> extGStates;
    int32_t nextExtGState = 1;
    std::vector<OutputIntentEntry> outputIntents;
    std::string separationInfoText;  // colorant name of the last separation-info query
    int32_t lastSeparationInfo = 0;
};

}  // namespace zorva

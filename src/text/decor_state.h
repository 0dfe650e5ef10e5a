#pragma once

// State of the page decorations: the host's watermark and header/footer
// settings, which outlive a reset like other settings, and what belongs to
// the document being built.

#include <cstdint>
#include <string>
#include <vector>

#include "text/header_footer.h"
#include "text/watermark.h"

namespace zorva {

struct DecorSettings {
    WatermarkBag watermark;
    bool userWatermarkSet = false;  // set by the one-call watermark setter
    HeaderFooterLine header;
    HeaderFooterLine footer;
    HFRetBufs retBufs;
};

// A graphics state made for watermark opacity, reused for the same values.
struct WatermarkAlphaState {
    double alpha = 1;
    int32_t blendMode = 1;
    int32_t handle = 0;
};

struct DecorTables {
    bool drawn = false;         // the decorations went into the pages' content
    std::string hfSettingsXml;  // UTF-8; the last successful stamping request
    std::vector<WatermarkAlphaState> alphaStates;
};

}  // namespace zorva

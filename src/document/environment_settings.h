#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zorva {

// Settings other parts of the engine read, or that are only kept for hosts
// that set them.
struct EnvironmentSettings {
    std::string ocrEnginePath;
    std::string ocrDataDir;
    std::string gdiPlusFileName;
    std::map<int32_t, int32_t> gdiPlusOptions;
};

}  // namespace zorva

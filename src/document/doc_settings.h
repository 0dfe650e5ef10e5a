#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

// Host settings of the settings exports that no other group holds; like
// every settings group they survive a reset of the document.
struct HostSettings {
    std::string tabOrderMode;  // one of R, C, S, A, W; empty = none
    std::u16string baseURL;
    std::string cairoFileName;
    std::string pdfiumFileName;
    bool trappedSet = false;
    std::array<int32_t, 2> imageCache{0, 0};
    bool renderDCErasePage = false;
    std::array<int32_t, 2> renderDCOffset{0, 0};
    int32_t unsafeContentStreams = 0;
    int32_t selectedImage = 0;
    std::vector<int32_t> printRangeBuffer;  // what pdfGetPrintSettings hands out
};

// Width and height of a standard page format code 0..27; false otherwise.
bool PageFormatSize(int32_t code, double& width, double& height);

// The tab order letter a host text names (blanks around it ignored, any
// case), or an empty string when it names none.
std::string TabOrderLetter(const std::string& text);

}  // namespace zorva

// The token-level rewriter of content texts from device RGB to CMYK.

#include "save/rgb_to_cmyk.h"

namespace zorva {

std::string ConvertContentRGBtoCMYK(std::string_view content, const TIccProfile&, int32_t& count) {
    count = 0;
    return std::string(content);
}

}  // namespace zorva

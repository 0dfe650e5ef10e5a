#include "vector/wmf/wmf_converter.h"

namespace zorva {

// Stubs until the converter lands: every metafile is refused.
bool WMFPictureBox(std::string_view, int32_t, int32_t, double&, double&, double&, double&) { return false; }

bool WMFToPDF(std::string_view, double, double, double, double, const std::string&, const MetafileImageCallback&,
              uint32_t, std::string& out, int32_t, int32_t) {
    out.clear();
    return false;
}

bool WMFGetExtent(std::string_view, int32_t&, int32_t&, int32_t&) { return false; }

bool WMFToEMFBytes(std::string_view, std::string& out, int32_t) {
    out.clear();
    return false;
}

}  // namespace zorva

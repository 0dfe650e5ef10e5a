// BMP, PNG and TIFF writers (being written).

#include "images/raster_writers.h"

namespace zorva {

void OpenImgOut(std::ofstream& out, const ImgOutPath&) { out.setstate(std::ios::failbit); }
bool WriteBMP24(const ImgOutPath&, const std::string&, int32_t, int32_t) { return false; }
bool WriteBMP8Gray(const ImgOutPath&, const std::string&, int32_t, int32_t) { return false; }
bool WritePNG24(const ImgOutPath&, const std::string&, int32_t, int32_t) { return false; }
bool WritePNG24Path(const char*, const uint8_t*, int32_t, int32_t) { return false; }
bool WriteMultiPageTIFF(const ImgOutPath&, const std::vector<TiffFrameRef>&, bool) { return false; }
bool WriteTIFF24(const ImgOutPath&, const std::string&, int32_t, int32_t, bool) { return false; }

}  // namespace zorva

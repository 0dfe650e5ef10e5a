// Stand-in: the image-table helper replaces these bodies.

#include "images/image_table.h"

#include "images/image_loader.h"

namespace zorva {

ImageTable::ImageTable(TRuzuvAduDoc& doc) : doc_(doc) {}
void ImageTable::OnReset() {
    images.clear();
    imageFileCache.clear();
    savedImageRows.clear();
    lastImageBuffer.clear();
    selectedImage = stagedImage = imagesMade = 0;
    buttonImages.clear();
    psXObjects.clear();
    imageObjects.clear();
}
std::string ImageTable::NextFreeImageAlias(int32_t n) { return "Im" + std::to_string(n + 1); }
int32_t ImageTable::FindImageIdx(int32_t) const { return -1; }
ImageEntry* ImageTable::FindImageH(int32_t) { return nullptr; }
ImageEntry* ImageTable::FindImageByAlias(std::string_view) { return nullptr; }
bool ImageTable::GetImageObjByHandle(int32_t, ImageInfoOut& info) {
    info = ImageInfoOut{};
    return false;
}
const uint8_t* ImageTable::GetImageBufferLast(uint32_t& size) {
    size = 0;
    return nullptr;
}
bool ImageTable::FreeImageObjByHandle(int32_t) { return false; }
bool ImageTable::SetImageInterpolation(int32_t, bool) { return false; }
int32_t ImageTable::GetImageWidthH(int32_t) const { return 0; }
int32_t ImageTable::GetImageHeightH(int32_t) const { return 0; }
int32_t ImageTable::GetLastImageHandle() const { return -1; }
bool ImageTable::GetImageData(int32_t, int32_t&, int32_t&, int32_t&, bool&, std::string&) const {
    return false;
}
bool ImageTable::ReverseImageData(int32_t, bool) { return false; }
size_t ImageTable::AppendLoaded(ZorvaLoadedImage&&) { return 0; }
size_t ImageTable::AppendSamples(std::string&&, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t ImageTable::InsertFileImage(const std::string&, double, double, double, double) { return 0; }
int32_t ImageTable::InsertBufferImage(const uint8_t*, size_t, double, double, double, double) { return 0; }
int32_t ImageTable::InsertRawImage(const uint8_t*, int32_t, int32_t, int32_t, int32_t, double, double, double,
                                   double) {
    return 0;
}
bool ImageTable::PlaceImage(int32_t, double, double, double, double) { return false; }
int32_t ImageTable::RegisterBufferImageNoPlace(const uint8_t*, size_t) { return -1; }
int32_t ImageTable::NewPSXObjectH(const std::string&) { return 0; }
bool ImageTable::DrawPSXObjectH(int32_t) { return false; }
int32_t ImageTable::CreateImageFromFile(const std::string&) { return 0; }
int32_t ImageTable::CreateImageFromBuffer(const uint8_t*, size_t) { return 0; }
bool ImageTable::CloseStagedImage() { return false; }
bool ImageTable::ReplaceImageBufH(int32_t, const uint8_t*, size_t) { return false; }
bool ImageTable::ReplaceImageFileH(int32_t, const std::string&) { return false; }
int32_t ImageTable::AddRawImageH(const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
bool ImageTable::AddMaskToImageH(int32_t, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t) {
    return false;
}
bool ImageTable::AddButtonImageAssoc(uint32_t, int32_t, int32_t) { return false; }
bool ImageTable::SetColorMaskH(int32_t, const std::vector<int32_t>&) { return false; }
bool ImageTable::SetImageOC(int32_t, int32_t) { return false; }
bool ImageTable::SetImageIntent(int32_t, int32_t) { return false; }
void ImageTable::KeepUsedImages(const std::set<std::string>&) {}
bool ReadImageFormatH(const std::string&, int32_t&, int32_t&, int32_t&, int32_t&) { return false; }
bool ReadImageFormat2H(const std::string&, int32_t, int32_t&, int32_t&, int32_t&, int32_t&) { return false; }
bool ReadImageFormatFromBufH(const uint8_t*, size_t, int32_t&, int32_t&, int32_t&, int32_t&) { return false; }
std::string ImgFileCacheKeyH(const std::string& path) { return path; }

}  // namespace zorva

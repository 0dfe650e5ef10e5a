#pragma once

// The document's image table: every raster image the document will contain,
// held as the writer will write it (decoded samples, or a JPEG file kept
// byte for byte), with the bookkeeping of placement, staging, replacement,
// masks and button faces. Images are never written while the document is
// built; the serializer turns each entry into an image XObject at save time.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_component.h"
#include "foundation/pdf_object.h"
#include "images/image_object.h"

namespace zorva {

class TRuzuvAduDoc;
struct ZorvaLoadedImage;

struct ImageEntry {
    std::string alias;   // "Im" + number: the resource name pages use
    int32_t handle = 0;  // never reused within a document
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerComponent = 8;
    int32_t components = 3;
    bool jpegPassThrough = false;  // data is a JPEG file written with /DCTDecode
    // Samples (rows top-down, packed; one-bit rows padded to whole bytes) or
    // the JPEG file.
    std::string data;
    std::string hostBuffer;             // copy handed to the host by GetImageObjByHandle
    int32_t objectNumber = 0;           // set by the writer
    bool adobeCmyk = false;             // inverted CMYK samples: /Decode [1 0 1 0 1 0 1 0]
    std::string alpha;                  // width * height bytes or empty: the soft mask
    int32_t smaskObjectNumber = 0;      // set by the writer
    std::vector<int32_t> colorKeyMask;  // min, max per component; empty none
    std::vector<double> decode;
    std::string filterName;  // filter of data that is already encoded; empty none
    bool interpolate = false;
    int32_t ocHandle = 0;  // 0 none, 1..999999 group, 1000001.. membership
    bool hasIntent = false;
    int32_t intent = 0;             // 0..3
    int32_t compressionFilter = 0;  // the document's setting when the entry was made
    float dpiX = 0;
    float dpiY = 0;
    double maxPlacedWidth = 0;  // largest absolute placed size, points
    double maxPlacedHeight = 0;
};

// What GetImageObjByHandle reports about one entry.
struct ImageInfoOut {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t components = 0;
    int32_t colorSpace = 0;  // 2 grey, 1 CMYK, 0 RGB
    int32_t bytesPerRow = 0;
    bool interpolate = false;
    float dpiX = 72;
    float dpiY = 72;
    int32_t filter = 0;  // 4 JPEG kept as is, 6 JBIG2, 7 JPEG 2000, else 0
    int32_t filterCopy = 0;
    const uint8_t* buffer = nullptr;
    uint32_t bufferSize = 0;
    int32_t ocHandle = 0;
};

// An image serving as a push button's face: 0 normal, 1 down, 2 rollover.
struct ButtonImageAssoc {
    IPtr<IPdfDict> fieldDict;
    int32_t imageHandle = 0;
    int32_t face = 0;
};

class ImageTable final : public DocComponent {
public:
    explicit ImageTable(TRuzuvAduDoc& doc);
    void OnReset() override;

    // ---- The table
    // The alias of a new entry; n counts the entries made before it.
    std::string NextFreeImageAlias(int32_t n);
    // The entry with that handle (0: the last entry), or -1.
    int32_t FindImageIdx(int32_t handle) const;
    // The first entry with exactly that handle, or null.
    ImageEntry* FindImageH(int32_t handle);
    // The first entry with that alias, or null.
    ImageEntry* FindImageByAlias(std::string_view alias);
    bool GetImageObjByHandle(int32_t handle, ImageInfoOut& info);
    const uint8_t* GetImageBufferLast(uint32_t& size);
    bool FreeImageObjByHandle(int32_t handle);
    bool SetImageInterpolation(int32_t handle, bool flag);
    int32_t GetImageWidthH(int32_t handle) const;
    int32_t GetImageHeightH(int32_t handle) const;
    int32_t GetLastImageHandle() const;
    bool GetImageData(int32_t index, int32_t& width, int32_t& height, int32_t& components, bool& passThrough,
                      std::string& bytes) const;
    bool ReverseImageData(int32_t index, bool restore);
    // Appends an entry made from a loaded image with the next handle and
    // alias and the document's compression filter; returns its index.
    size_t AppendLoaded(ZorvaLoadedImage&& loaded);
    // Appends an entry of raw samples the same way; returns its index.
    size_t AppendSamples(std::string&& samples, int32_t width, int32_t height, int32_t bitsPerComponent,
                         int32_t components);

    // ---- Insertion and placement on the current surface
    int32_t InsertFileImage(const std::string& path, double x, double y, double w, double h);
    int32_t InsertBufferImage(const uint8_t* bytes, size_t count, double x, double y, double w, double h);
    // samples holds pw * ph * components * bitsPerComponent / 8 bytes.
    int32_t InsertRawImage(const uint8_t* samples, int32_t bitsPerPixel, int32_t components, int32_t pw,
                           int32_t ph, double x, double y, double w, double h);
    bool PlaceImage(int32_t handle, double x, double y, double w, double h);
    // Registers an encoded image without drawing it; its index, or -1.
    int32_t RegisterBufferImageNoPlace(const uint8_t* bytes, size_t count);
    // PostScript XObjects: appends the code and returns its 1-based number.
    int32_t NewPSXObjectH(const std::string& code);
    bool DrawPSXObjectH(int32_t n);

    // ---- Staged images, replacement, raw images, masks
    int32_t CreateImageFromFile(const std::string& path);
    int32_t CreateImageFromBuffer(const uint8_t* bytes, size_t count);
    bool CloseStagedImage();
    bool ReplaceImageBufH(int32_t handle, const uint8_t* bytes, size_t count);
    bool ReplaceImageFileH(int32_t handle, const std::string& path);
    int32_t AddRawImageH(const uint8_t* samples, size_t count, int32_t width, int32_t height,
                         int32_t bitsPerComponent, int32_t components);
    bool AddMaskToImageH(int32_t handle, const uint8_t* mask, size_t count, int32_t stride, int32_t bits,
                         int32_t maskWidth, int32_t maskHeight);
    bool AddButtonImageAssoc(uint32_t field, int32_t imageHandle, int32_t face);

    // ---- Settings other subsystems put on an entry (first entry with the handle)
    // Colour-key ranges: exactly two values per component.
    bool SetColorMaskH(int32_t handle, const std::vector<int32_t>& values);
    bool SetImageOC(int32_t handle, int32_t ocHandle);
    // Intent flag (intent 0..3) and number; false when no entry has the handle.
    bool SetImageIntent(int32_t handle, int32_t intent);
    // Keeps the entries whose alias is in used, in their order.
    void KeepUsedImages(const std::set<std::string>& used);

    std::vector<ImageEntry> images;
    // Image-file key -> handle of the entry made from that file.
    std::map<std::string, int32_t> imageFileCache;
    // Handle -> the samples as they were before the entry's first reversal.
    std::map<int32_t, std::string> savedImageRows;
    std::string lastImageBuffer;
    int32_t selectedImage = 0;  // 1-based position in images; 0 none
    int32_t stagedImage = 0;
    std::vector<ButtonImageAssoc> buttonImages;
    std::vector<std::string> psXObjects;  // PostScript code, named "ZPS" + position + 1
    // Numbers handed out so far: handles and aliases never repeat in a
    // document, even after unused entries were dropped.
    int32_t imagesMade = 0;
    // The highest "Im" number handed out: beside imported names an alias can
    // run ahead of the counter, and a dropped entry's name must not return.
    int64_t highestAlias = 0;
    // Snapshots handed out by pdfCreateImageObj; they go with the document.
    std::vector<std::unique_ptr<ZorvaImageObj>> imageObjects;

private:
    TRuzuvAduDoc& doc_;
};

// Format queries: decode only to report size and layout; no document.
bool ReadImageFormatH(const std::string& path, int32_t& width, int32_t& height, int32_t& bitsPerPixel,
                      int32_t& decoded);
bool ReadImageFormat2H(const std::string& path, int32_t index, int32_t& width, int32_t& height,
                       int32_t& bitsPerPixel, int32_t& decoded);
bool ReadImageFormatFromBufH(const uint8_t* bytes, size_t count, int32_t& width, int32_t& height,
                             int32_t& bitsPerPixel, int32_t& decoded);

// One-bit grey rows (padded to whole bytes, 1 white) as 8-bit grey, 0 or
// 255, for users of the samples that take 8 bits; empty when packed is
// shorter than the size needs.
std::string BilevelToGrey(const std::string& packed, int32_t width, int32_t height);

// Key of the image-file cache: the absolute path lower-cased, its size and
// its modification time.
std::string ImgFileCacheKeyH(const std::string& path);

}  // namespace zorva

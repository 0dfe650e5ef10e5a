// Images entered without being drawn (staged files and buffers, raw 8-bit
// samples), new pixels or a mask for an entry already in the table, images
// serving as push-button faces, and the image-file format queries.

#include <utility>

#include "document/doc.h"
#include "forms/form_fields.h"
#include "foundation/checked_int.h"
#include "images/image_loader.h"
#include "images/image_table.h"
#include "images/loader_steps.h"

namespace zorva {

namespace {

// The refusal reason follows a colon only when JpegFileRefusal gives one; an empty reason leaves
// the message ending at the path. The file-based callers raise this and then return 0 or false,
// while the buffer-based ones fail without a report.
void ReportUnloadable(TRuzuvAduDoc& doc, const std::string& path) {
    const std::string reason = JpegFileRefusal(path);
    doc.RaiseErrorSimple(0, 0x40000000,
                         "Cannot load image file: " + path + (reason.empty() ? "" : ": " + reason));
}

// What the format queries report about a loaded image.
void Describe(const ZorvaLoadedImage& image, int32_t& width, int32_t& height, int32_t& bitsPerPixel,
              int32_t& decoded) {
    width = image.width;
    height = image.height;
    // Three components of 8 bits give 24; one component of 1 bit gives 1.
    bitsPerPixel = image.components * image.bitsPerComponent;
    // Encoding 1 is the case TakePixels and AppendLoaded store as a JPEG kept as is, so it counts
    // as not decoded.
    decoded = image.encoding == 1 ? 0 : 1;
}

}  // namespace

// Returns the handle and stages it, or returns 0; a failed call leaves the previously staged image
// in place. A file entered before gives back its existing entry instead of a second copy.
int32_t ImageTable::CreateImageFromFile(const std::string& path) {
    if (!doc_.content.open) return 0;
    const std::string key = ImgFileCacheKeyH(path);
    if (const auto cached = imageFileCache.find(key); cached != imageFileCache.end()) {
        // The cached handle is looked up again because its entry may no longer be in the table; in
        // that case the file is loaded afresh and the key gets the new handle.
        const int32_t index = FindImageIdx(cached->second);
        if (index >= 0) return stagedImage = images[index].handle;
    }
    ZorvaLoadedImage loaded;
    if (!LoadImageFile(path, loaded, 0)) {
        ReportUnloadable(doc_, path);
        return 0;
    }
    const int32_t handle = images[AppendLoaded(std::move(loaded))].handle;
    imageFileCache[key] = handle;
    return stagedImage = handle;
}

// Buffers have no cache key, so the same bytes entered twice make two entries.
int32_t ImageTable::CreateImageFromBuffer(const uint8_t* bytes, size_t count) {
    if (!doc_.content.open || !bytes || count == 0) return 0;
    ZorvaLoadedImage loaded;
    if (!LoadImageFromBuffer(bytes, count, loaded, 0)) return 0;
    return stagedImage = images[AppendLoaded(std::move(loaded))].handle;
}

// Only the staging mark goes; the entry stays in the table. A second call in a row answers false.
bool ImageTable::CloseStagedImage() {
    const bool staged = stagedImage > 0;
    stagedImage = 0;
    return staged;
}

namespace {

// New pixels for an entry: alias, handle and every setting stay, so each
// placement written already shows the new image.
void TakePixels(ImageEntry& e, ZorvaLoadedImage&& loaded) {
    // The old mask and filter name describe the old pixels. A mask holds width * height bytes, so
    // one left behind would not fit an image of another size.
    e.alpha.clear();
    e.smaskObjectNumber = 0;
    e.filterName.clear();
    e.width = loaded.width;
    e.height = loaded.height;
    e.bitsPerComponent = loaded.bitsPerComponent;
    e.components = loaded.components;
    e.jpegPassThrough = loaded.encoding == 1;
    e.dpiX = loaded.dpiX;
    e.dpiY = loaded.dpiY;
    e.adobeCmyk = loaded.adobeCmyk;
    e.data = std::move(loaded.data);
    if (loaded.hasAlpha) e.alpha = std::move(loaded.alpha);
    // Called last, after data and alpha have been moved out of the loaded image.
    FreeLoadedImage(loaded);
}

}  // namespace

// Handle 0 replaces the last entry, as FindImageIdx defines it. The new image is loaded into a
// local first, so bytes that cannot be read leave the entry untouched.
bool ImageTable::ReplaceImageBufH(int32_t handle, const uint8_t* bytes, size_t count) {
    if (!doc_.content.open) return false;
    const int32_t index = FindImageIdx(handle);
    if (index < 0 || !bytes || count == 0) return false;
    ZorvaLoadedImage loaded;
    if (!LoadImageFromBuffer(bytes, count, loaded, 0)) return false;
    ImageEntry& e = images[index];
    TakePixels(e, std::move(loaded));
    // Rows saved before a reversal belong to the old pixels.
    savedImageRows.erase(e.handle);
    return true;
}

// The handle is checked before the file is opened, so an unknown handle answers false without
// raising an error; a file that fails to load raises one.
bool ImageTable::ReplaceImageFileH(int32_t handle, const std::string& path) {
    if (!doc_.content.open) return false;
    const int32_t index = FindImageIdx(handle);
    if (index < 0) return false;
    ZorvaLoadedImage loaded;
    if (!LoadImageFile(path, loaded, 0)) {
        ReportUnloadable(doc_, path);
        return false;
    }
    ImageEntry& e = images[index];
    TakePixels(e, std::move(loaded));
    // The size check in ReverseImageData cannot tell old rows from new ones when both images have
    // the same byte count, so the saved copy has to go here.
    savedImageRows.erase(e.handle);
    return true;
}

// Takes packed 8-bit samples with 1, 3 or 4 components and stages the new entry. Any other layout
// gives 0.
int32_t ImageTable::AddRawImageH(const uint8_t* samples, size_t count, int32_t width, int32_t height,
                                 int32_t bitsPerComponent, int32_t components) {
    if (!doc_.content.open || !samples || width <= 0 || height <= 0) return 0;
    if ((components != 1 && components != 3 && components != 4) || bitsPerComponent != 8) return 0;
    const auto pixels = TryMul<uint64_t>(width, height);
    const auto needed = pixels ? TryMul<uint64_t>(*pixels, components) : std::nullopt;
    // A product that overflows counts as too large. 10 x 5 pixels of 3 components need 150 bytes;
    // fewer are refused, and bytes beyond that are not copied.
    if (!needed || count < *needed) return 0;
    std::string data(reinterpret_cast<const char*>(samples), static_cast<size_t>(*needed));
    return stagedImage = images[AppendSamples(std::move(data), width, height, 8, components)].handle;
}

// The mask must have exactly the image's pixel size, in 8-bit or 1-bit rows. It is stored as one
// byte per pixel whichever form came in.
bool ImageTable::AddMaskToImageH(int32_t handle, const uint8_t* mask, size_t count, int32_t stride,
                                 int32_t bits, int32_t maskWidth, int32_t maskHeight) {
    if (maskHeight <= 0 || maskWidth <= 0 || !mask || !doc_.content.open) return false;
    const int32_t index = FindImageIdx(handle);
    if (index < 0) return false;
    ImageEntry& e = images[index];
    if (maskWidth != e.width || maskHeight != e.height || (bits != 8 && bits != 1)) return false;

    // One-bit rows fill whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes.
    const int64_t rowBytes = bits == 8 ? maskWidth : (static_cast<int64_t>(maskWidth) + 7) / 8;
    const int64_t step = stride < 1 ? rowBytes : stride;
    const int64_t height = maskHeight;
    // The rows must fit the stride times the height, and the last row its
    // own bytes: a stride shorter than a row would otherwise read past the
    // host's buffer.
    if (static_cast<uint64_t>(step * height) > count) return false;
    // With 8 bits, width 10, stride 4 and height 3, the first check needs only 12 bytes, but the
    // last row starts at 8 and ends at 18.
    if (static_cast<uint64_t>(step * (height - 1) + rowBytes) > count) return false;

    std::string alpha(static_cast<size_t>(static_cast<int64_t>(maskWidth) * height), '\0');
    char* out = alpha.data();
    for (int64_t i = 0; i < height; ++i) {
        const uint8_t* row = mask + i * step;
        if (bits == 8) {
            for (int32_t j = 0; j < maskWidth; ++j) *out++ = static_cast<char>(row[j]);
        } else {
            // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted right by 5. A
            // set bit becomes 255, a clear one 0.
            for (int32_t j = 0; j < maskWidth; ++j)
                *out++ = static_cast<char>((row[j / 8] >> (7 - j % 8)) & 1 ? 0xFF : 0x00);
        }
    }
    e.alpha = std::move(alpha);
    return true;
}

// Handle 0 is refused here, since FindImageH does not read it as the last entry.
bool ImageTable::AddButtonImageAssoc(uint32_t field, int32_t imageHandle, int32_t face) {
    IPtr<IPdfDict> dict = doc_.Part<FormFields>().ResolveFieldDictH(field);
    if (!dict || !FindImageH(imageHandle)) return false;
    for (ButtonImageAssoc& a : buttonImages) {
        // A field has one image per face, and the field is recognised by its dictionary object.
        // Assigning the same face again changes the handle instead of adding a second record.
        if (a.fieldDict.get() == dict.get() && a.face == face) {
            a.imageHandle = imageHandle;
            return true;
        }
    }
    buttonImages.push_back({std::move(dict), imageHandle, face});
    return true;
}

bool ReadImageFormatH(const std::string& path, int32_t& width, int32_t& height, int32_t& bitsPerPixel,
                      int32_t& decoded) {
    return ReadImageFormat2H(path, 0, width, height, bitsPerPixel, decoded);
}

bool ReadImageFormat2H(const std::string& path, int32_t index, int32_t& width, int32_t& height,
                       int32_t& bitsPerPixel, int32_t& decoded) {
    // The outputs are zeroed first, so a failed load never leaves the caller's old values
    // standing.
    width = height = bitsPerPixel = decoded = 0;
    ZorvaLoadedImage image;
    if (!LoadImageFile(path, image, index)) return false;
    Describe(image, width, height, bitsPerPixel, decoded);
    return true;
}

bool ReadImageFormatFromBufH(const uint8_t* bytes, size_t count, int32_t& width, int32_t& height,
                             int32_t& bitsPerPixel, int32_t& decoded) {
    width = height = bitsPerPixel = decoded = 0;
    ZorvaLoadedImage image;
    if (!bytes || count == 0 || !LoadImageFromBuffer(bytes, count, image, 0)) return false;
    Describe(image, width, height, bitsPerPixel, decoded);
    return true;
}

}  // namespace zorva

// Bringing images into a document and drawing them on the current surface:
// files (cached per document), encoded buffers, raw samples, placements of
// images already in the table, and the PostScript XObjects.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/page.h"
#include "foundation/checked_int.h"
#include "foundation/content_writer.h"
#include "images/image_loader.h"
#include "images/image_table.h"
#include "images/loader_steps.h"

namespace zorva {

namespace {

// Raw samples larger than this are refused rather than copied.
constexpr int64_t kMaxRawImageBytes = 0x20000000;
constexpr int32_t kMaxRawImageSide = 65535;

// An open document with a page to draw on; a canvas alone is not enough.
bool HavePage(const TRuzuvAduDoc& doc) { return doc.content.open && doc.content.currentPage >= 0; }

// The rectangle an image of pw x ph pixels is drawn into: a missing side
// follows the pixel aspect, a missing rectangle is one point per pixel.
void FitRect(int32_t pw, int32_t ph, double& w, double& h) {
    if (w <= 0 && h <= 0) {
        w = pw;
        h = ph;
    } else if (h <= 0 && pw > 0) {
        h = static_cast<double>(ph) * w / pw;
    } else if (w <= 0 && ph > 0) {
        w = static_cast<double>(pw) * h / ph;
    }
    if (!(w > 0)) w = 1;
    if (!(h > 0)) h = 1;
}

// Draws the entry on the current surface; false when there is none.
bool DrawEntry(TRuzuvAduDoc& doc, ImageEntry& e, double x, double y, double w, double h, bool recordSize) {
    FitRect(e.width, e.height, w, h);
    TRuzuvAduPage* surface = doc.CurrentSurface();
    if (!surface) return false;
    RuzuvAduContent* writer = doc.EnsureCurrentContent();
    if (!writer) return false;
    surface->UseImage(e.alias);
    doc.Part<Drawing>().EndUnpaintedPath(writer);
    writer->WritePlaceXObject(x, y, w, h, e.alias);
    if (recordSize) {
        e.maxPlacedWidth = std::max(e.maxPlacedWidth, std::fabs(w));
        e.maxPlacedHeight = std::max(e.maxPlacedHeight, std::fabs(h));
    }
    return true;
}

}  // namespace

std::string ImgFileCacheKeyH(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    const bool madeAbsolute = !ec;
    std::string key = madeAbsolute ? absolute.string() : path;
    // Byte-wise ASCII only: the host's locale must not change a key.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!madeAbsolute) return key;
    const uintmax_t size = std::filesystem::file_size(absolute, ec);
    if (ec) return key;
    const auto time = std::filesystem::last_write_time(absolute, ec);
    if (ec) return key;
    key += '|';
    key += std::to_string(size);
    key += '|';
    key += std::to_string(static_cast<long long>(time.time_since_epoch().count()));
    return key;
}

int32_t ImageTable::InsertFileImage(const std::string& path, double x, double y, double w, double h) {
    if (!HavePage(doc_)) return 0;
    const std::string key = ImgFileCacheKeyH(path);
    if (const auto cached = imageFileCache.find(key); cached != imageFileCache.end()) {
        const int32_t index = FindImageIdx(cached->second);
        if (index >= 0) {
            ImageEntry& e = images[index];
            DrawEntry(doc_, e, x, y, w, h, true);
            return e.handle;
        }
    }
    ZorvaLoadedImage loaded;
    if (!LoadImageFile(path, loaded, 0)) {
        const std::string reason = JpegFileRefusal(path);
        doc_.RaiseErrorSimple(0, 0x40000000,
                              "Cannot load image file: " + path + (reason.empty() ? "" : ": " + reason));
        return 0;
    }
    ImageEntry& e = images[AppendLoaded(std::move(loaded))];
    const int32_t handle = e.handle;
    DrawEntry(doc_, e, x, y, w, h, true);
    imageFileCache[key] = handle;
    return handle;
}

int32_t ImageTable::InsertBufferImage(const uint8_t* bytes, size_t count, double x, double y, double w,
                                      double h) {
    if (!HavePage(doc_) || !bytes || count == 0) return 0;
    ZorvaLoadedImage loaded;
    if (!LoadImageFromBuffer(bytes, count, loaded, 0)) return 0;
    ImageEntry& e = images[AppendLoaded(std::move(loaded))];
    DrawEntry(doc_, e, x, y, w, h, true);
    return e.handle;
}

int32_t ImageTable::InsertRawImage(const uint8_t* samples, int32_t bitsPerPixel, int32_t components,
                                   int32_t pw, int32_t ph, double x, double y, double w, double h) {
    if (!HavePage(doc_) || !samples || pw <= 0 || ph <= 0) return 0;
    if (components <= 0) components = 3;
    if (components > 32 || pw > kMaxRawImageSide || ph > kMaxRawImageSide) return 0;
    int32_t bitsPerComponent = bitsPerPixel / components;
    if (bitsPerComponent <= 0) bitsPerComponent = 8;
    // Whole bytes per sample only: any other depth would write a stream
    // whose length does not match its /BitsPerComponent.
    if (bitsPerComponent != 8 && bitsPerComponent != 16) return 0;
    const int64_t byteCount =
        static_cast<int64_t>(pw) * ph * components * static_cast<int64_t>(bitsPerComponent / 8);
    if (byteCount < 1 || byteCount > kMaxRawImageBytes) return 0;
    std::string data(reinterpret_cast<const char*>(samples), static_cast<size_t>(byteCount));
    ImageEntry& e = images[AppendSamples(std::move(data), pw, ph, bitsPerComponent, components)];
    DrawEntry(doc_, e, x, y, w, h, false);
    return e.handle;
}

bool ImageTable::PlaceImage(int32_t handle, double x, double y, double w, double h) {
    if (!HavePage(doc_)) return false;
    ImageEntry* e = FindImageH(handle);
    if (!e) return false;
    return DrawEntry(doc_, *e, x, y, w, h, true);
}

int32_t ImageTable::RegisterBufferImageNoPlace(const uint8_t* bytes, size_t count) {
    if (!doc_.content.open || !bytes || count == 0) return -1;
    ZorvaLoadedImage loaded;
    if (!LoadImageFromBuffer(bytes, count, loaded, 0)) return -1;
    return CheckedCast<int32_t>(AppendLoaded(std::move(loaded)));
}

int32_t ImageTable::NewPSXObjectH(const std::string& code) {
    psXObjects.push_back(code);
    return CheckedCast<int32_t>(psXObjects.size());
}

bool ImageTable::DrawPSXObjectH(int32_t n) {
    if (n < 1 || static_cast<size_t>(n) > psXObjects.size()) return false;
    TRuzuvAduPage* surface = doc_.CurrentSurface();
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    if (!surface || !writer) return false;
    const std::string name = "ZPS" + std::to_string(n);
    surface->UsePS(name);
    doc_.Part<Drawing>().EndUnpaintedPath(writer);
    writer->WriteDoXObject(name);
    return true;
}

}  // namespace zorva

// Imported pages to CMYK: their content and their RGB images.

#include "save/rgb_to_cmyk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/checked_int.h"
#include "foundation/content_writer.h"
#include "foundation/flate.h"
#include "foundation/number_text.h"
#include "foundation/pdf_object.h"
#include "images/image_loader.h"

namespace zorva {

namespace {

// Larger images are left as they are: their samples would take gigabytes.
constexpr int64_t kMaxImagePixels = 40'000'000;

bool IsName(const IPtr<IPdfObj>& obj) { return obj && obj->Kind() == PdfObjKind::Name; }

enum class SampleCoding { kRaw, kFlate, kDct };

// The image's size and coding when it is one this conversion takes.
struct ImageShape {
    int64_t width = 0;
    int64_t height = 0;
    SampleCoding coding = SampleCoding::kRaw;
};

// w x h x components bytes, or nothing beyond the pixel limit (the product
// of two dictionary values can exceed any integer type).
std::optional<size_t> SampleBytes(int64_t width, int64_t height, int components) {
    if (width < 1 || height < 1) return std::nullopt;
    const std::optional<int64_t> pixels = TryMul<int64_t>(width, height);
    if (!pixels || *pixels > kMaxImagePixels) return std::nullopt;
    return TryMul<size_t>(*pixels, components);
}

// The tests an RGB image passes before its samples are read, in a fixed order.
std::optional<ImageShape> ConvertibleImage(const ImportedObjects& pool, const IPdfDict& image) {
    if (PdfGetName(pool.Lookup(image.Get("Subtype"))) != "Image") return std::nullopt;
    const IPtr<IPdfObj> space = pool.Lookup(image.Get("ColorSpace"));
    if (!IsName(space) || (PdfGetName(space) != "DeviceRGB" && PdfGetName(space) != "RGB"))
        return std::nullopt;
    const IPtr<IPdfObj> bits = pool.Lookup(image.Get("BitsPerComponent"));
    if ((bits ? PdfGetInt(bits, 0) : 8) != 8) return std::nullopt;
    if (image.HasKey("Decode")) return std::nullopt;
    ImageShape shape;
    shape.width = PdfGetInt(pool.Lookup(image.Get("Width")), 0);
    shape.height = PdfGetInt(pool.Lookup(image.Get("Height")), 0);
    if (!SampleBytes(shape.width, shape.height, 3)) return std::nullopt;
    const IPtr<IPdfObj> filter = pool.Lookup(image.Get("Filter"));
    // A filter array is not followed: its data are never taken as samples.
    if (!filter)
        shape.coding = SampleCoding::kRaw;
    else if (IsName(filter) && PdfGetName(filter) == "FlateDecode")
        shape.coding = SampleCoding::kFlate;
    else if (IsName(filter) && PdfGetName(filter) == "DCTDecode")
        shape.coding = SampleCoding::kDct;
    else
        return std::nullopt;
    if (shape.coding != SampleCoding::kDct && image.HasKey("DecodeParms")) return std::nullopt;
    // Colour-key masking names three ranges per component; on four
    // components the six values would make the image invalid. A soft mask
    // or a stencil mask stream is independent of the colour space.
    const IPtr<IPdfObj> mask = pool.Lookup(image.Get("Mask"));
    if (mask && mask->Kind() == PdfObjKind::Array) return std::nullopt;
    return shape;
}

// The image's 8-bit RGB samples, at least width x height x 3 bytes; shape
// receives the decoded size. False when they cannot be had.
bool TakeSamples(IPdfStreamObj& image, ImageShape& shape, std::string& owned, const uint8_t*& samples,
                 size_t& length) {
    const size_t need = *SampleBytes(shape.width, shape.height, 3);
    switch (shape.coding) {
        case SampleCoding::kRaw:
            samples = image.DataPtr();
            length = samples ? image.DataSize() : 0;
            break;
        case SampleCoding::kFlate: {
            const uint8_t* data = image.DataPtr();
            if (!data) return false;
            // Only the first w x h x 3 bytes are used: inflating more would
            // let a small stream claim unbounded memory.
            owned = FlateDecompress(std::string(reinterpret_cast<const char*>(data), image.DataSize()), need);
            samples = reinterpret_cast<const uint8_t*>(owned.data());
            length = owned.size();
            break;
        }
        case SampleCoding::kDct: {
            const uint8_t* data = image.DataPtr();
            if (!data) return false;
            // A frame header already beyond the pixel limit is not decoded:
            // its samples would only be thrown away.
            ZorvaLoadedImage header;
            if (LoadJpeg(data, image.DataSize(), header) && !SampleBytes(header.width, header.height, 3))
                return false;
            int32_t width = 0, height = 0;
            if (!DecodeImageRGB(std::string(reinterpret_cast<const char*>(data), image.DataSize()), width,
                                height, owned, ""))
                return false;
            shape.width = width;
            shape.height = height;
            samples = reinterpret_cast<const uint8_t*>(owned.data());
            length = owned.size();
            break;
        }
    }
    // A decoder reports its own size, which may exceed the dictionary's:
    // the pixel limit holds for it too.
    const std::optional<size_t> decoded = SampleBytes(shape.width, shape.height, 3);
    return decoded && samples && length >= *decoded;
}

// Each distinct colour of one image goes through the profile once. Keys are
// 24-bit RGB values, so an all-ones key marks an empty slot.
class CmykCache {
public:
    explicit CmykCache(const TIccProfile& profile)
        : profile_(profile), keys_(kInitialSlots, kEmpty), values_(kInitialSlots) {}

    uint32_t Get(uint32_t rgb) {
        size_t slot = Slot(rgb);
        while (keys_[slot] != kEmpty) {
            if (keys_[slot] == rgb) return values_[slot];
            slot = (slot + 1) & (keys_.size() - 1);
        }
        const uint32_t cmyk = Convert(rgb);
        keys_[slot] = rgb;
        values_[slot] = cmyk;
        if (++used_ * 2 > keys_.size()) Grow();
        return cmyk;
    }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr size_t kInitialSlots = 4096;

    size_t Slot(uint32_t rgb) const {
        return static_cast<size_t>((rgb * 0x9E3779B1u) >> 8) & (keys_.size() - 1);
    }

    uint32_t Convert(uint32_t rgb) const {
        double cmyk[4];
        if (!IccSRGBToCMYK(profile_, static_cast<double>((rgb >> 16) & 0xFF) / 255,
                           static_cast<double>((rgb >> 8) & 0xFF) / 255,
                           static_cast<double>(rgb & 0xFF) / 255, cmyk[0], cmyk[1], cmyk[2], cmyk[3]))
            return 0;
        uint32_t packed = 0;
        for (double v : cmyk)
            packed = (packed << 8) | static_cast<uint32_t>(RoundHalfEven(std::clamp(v, 0.0, 1.0) * 255));
        return packed;
    }

    void Grow() {
        std::vector<uint32_t> keys(keys_.size() * 2, kEmpty);
        std::vector<uint32_t> values(keys.size());
        keys_.swap(keys);
        values_.swap(values);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == kEmpty) continue;
            size_t slot = Slot(keys[i]);
            while (keys_[slot] != kEmpty) slot = (slot + 1) & (keys_.size() - 1);
            keys_[slot] = keys[i];
            values_[slot] = values[i];
        }
    }

    const TIccProfile& profile_;
    std::vector<uint32_t> keys_;
    std::vector<uint32_t> values_;
    size_t used_ = 0;
};

// Four bytes of cyan, magenta, yellow and black for each RGB pixel.
std::string RgbToCmykSamples(const TIccProfile& profile, const uint8_t* rgb, size_t pixels) {
    std::string out(CheckedMul<size_t>(pixels, 4), '\0');
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    CmykCache cache(profile);
    // Neighbouring pixels repeat often; the last one skips the table.
    uint32_t lastRgb = 0xFFFFFFFFu, lastCmyk = 0;
    for (size_t i = 0; i < pixels; ++i, rgb += 3, dst += 4) {
        const uint32_t key = (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
        if (key != lastRgb) {
            lastRgb = key;
            lastCmyk = cache.Get(key);
        }
        dst[0] = static_cast<uint8_t>(lastCmyk >> 24);
        dst[1] = static_cast<uint8_t>(lastCmyk >> 16);
        dst[2] = static_cast<uint8_t>(lastCmyk >> 8);
        dst[3] = static_cast<uint8_t>(lastCmyk);
    }
    return out;
}

// Rewrites one image's samples and dictionary; false when it is left alone.
bool ConvertImage(const ImportedObjects& pool, IPdfStreamObj& image, const TIccProfile& profile) {
    std::optional<ImageShape> shape = ConvertibleImage(pool, image);
    if (!shape) return false;
    std::string owned;
    const uint8_t* samples = nullptr;
    size_t length = 0;
    if (!TakeSamples(image, *shape, owned, samples, length)) return false;
    const size_t pixels = *SampleBytes(shape->width, shape->height, 1);
    std::string packed = FlateCompress(RgbToCmykSamples(profile, samples, pixels), 6);
    if (packed.empty()) return false;
    image.AdoptData(std::move(packed));
    image.Put("ColorSpace", PdfNameObj("DeviceCMYK"));
    image.Put("Filter", PdfNameObj("FlateDecode"));
    image.Put("Width", PdfInt(shape->width));
    image.Put("Height", PdfInt(shape->height));
    image.Put("BitsPerComponent", PdfInt(8));
    image.Drop("DecodeParms");
    image.Drop("DP");
    return true;
}

// The page's content rewritten; true when it changed. What was copied from
// the import file and what was drawn after it are told apart by length when
// the page is written (they name resources differently), so each part is
// rewritten on its own and the split moves to the new length.
bool ConvertPageContent(TRuzuvAduPage& page, const TIccProfile& profile) {
    RuzuvAduContent* writer = page.Content();
    if (!writer) return false;
    std::string& bytes = writer->Buffer();
    const size_t split = page.importedContentLength < bytes.size()
                             ? static_cast<size_t>(page.importedContentLength)
                             : bytes.size();
    int32_t inImported = 0, inAuthored = 0;
    std::string imported =
        ConvertContentRGBtoCMYK(std::string_view(bytes).substr(0, split), profile, inImported);
    std::string authored =
        ConvertContentRGBtoCMYK(std::string_view(bytes).substr(split), profile, inAuthored);
    if (inImported + inAuthored == 0) return false;
    std::string result = imported + authored;
    if (result == bytes) return false;
    if (page.importedContentLength > 0) page.importedContentLength = imported.size();
    bytes = std::move(result);
    return true;
}

// Converts the RGB images among the page's imported XObjects; true when any
// changed.
bool ConvertPageImages(const ImportedObjects& pool, const TRuzuvAduPage& page, const TIccProfile& profile) {
    const IPtr<IPdfDict> resources = DynamicIPtrCast<IPdfDict>(pool.PoolAt(page.importedResObj));
    if (!resources) return false;
    const IPtr<IPdfDict> xobjects = DynamicIPtrCast<IPdfDict>(pool.Lookup(resources->Get("XObject")));
    if (!xobjects) return false;
    bool changed = false;
    for (int32_t i = 0; i < xobjects->Count(); ++i) {
        const IPtr<IPdfObj> value = pool.Lookup(xobjects->ValAt(i));
        const IPtr<IPdfStreamObj> image = DynamicIPtrCast<IPdfStreamObj>(value);
        if (image && ConvertImage(pool, *image, profile)) changed = true;
    }
    return changed;
}

}  // namespace

int32_t ConvertImportedRGBtoCMYK(TRuzuvAduDoc& doc, std::string_view profileBytes, int32_t intent) {
    const TIccProfile profile = IccParseInverse(profileBytes, intent);
    if (!profile.valid) return 0;
    const ImportedObjects& pool = doc.Part<ImportedObjects>();
    int32_t changed = 0;
    for (const auto& owned : doc.content.pages) {
        TRuzuvAduPage* page = owned.get();
        if (!page || !page->imported) continue;
        MaterializeImportedPage(&doc, page);
        bool pageChanged = ConvertPageContent(*page, profile);
        if (page->importedResObj != 0 && ConvertPageImages(pool, *page, profile)) pageChanged = true;
        if (pageChanged) ++changed;
    }
    return changed;
}

}  // namespace zorva

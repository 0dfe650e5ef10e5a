// The table itself: numbering, resource names, the record handed to the
// host, row reversal, and the settings other subsystems put on an entry.

#include "images/image_table.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/resource_names.h"
#include "foundation/checked_int.h"
#include "images/image_loader.h"

namespace zorva {

namespace {

// Handles from here on name no image in any lookup that takes a host handle.
constexpr int32_t kImageHandleBound = 0x40000000;

// The number after "Im" of an alias this table made, or 0.
int64_t AliasNumber(const std::string& alias) {
    // Twelve characters leave at most ten digits, which fit an int64_t without overflow. Names
    // such as "Im" or "Im4a" give 0 and so never raise highestAlias.
    if (alias.size() < 3 || alias.compare(0, 2, "Im") != 0 || alias.size() > 12) return 0;
    int64_t n = 0;
    for (size_t i = 2; i < alias.size(); ++i) {
        if (alias[i] < '0' || alias[i] > '9') return 0;
        n = n * 10 + (alias[i] - '0');
    }
    return n;
}

// The caller makes sure that at + 1 is inside the string. The casts to uint8_t keep bytes above
// 127 from being sign-extended.
uint16_t BigEndian16(const std::string& s, size_t at) {
    return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]));
}

// Resolution from the first JFIF segment of a JPEG kept as is; 72 and 72
// when the file says nothing usable. Every read stays inside the data.
void JfifResolution(const std::string& data, float& dpiX, float& dpiY) {
    dpiX = 72;
    dpiY = 72;
    if (data.size() < 18 || static_cast<uint8_t>(data[0]) != 0xFF || static_cast<uint8_t>(data[1]) != 0xD8)
        return;
    // The walk starts behind the two-byte start marker and goes from segment to segment. It ends
    // at the first byte that is not 0xFF where a marker should be.
    size_t pos = 2;
    while (pos + 4 < data.size()) {
        if (static_cast<uint8_t>(data[pos]) != 0xFF) return;
        const uint8_t marker = static_cast<uint8_t>(data[pos + 1]);
        // These two markers stand alone, with no length field after them.
        if (marker == 0xD8 || marker == 0xD9) {
            pos += 2;
            continue;
        }
        const size_t length = BigEndian16(data, pos + 2);
        // The explicit length 5 keeps the closing zero byte in the identifier. The last density
        // byte read is at pos + 15, hence the check for pos + 16.
        if (marker == 0xE0 && pos + 9 <= data.size() &&
            data.compare(pos + 4, 5, std::string("JFIF\0", 5)) == 0 && pos + 16 <= data.size()) {
            const uint8_t unit = static_cast<uint8_t>(data[pos + 11]);
            const double x = BigEndian16(data, pos + 12) ? BigEndian16(data, pos + 12) : 72;
            const double y = BigEndian16(data, pos + 14) ? BigEndian16(data, pos + 14) : 72;
            // Unit 2 is dots per centimetre: 118 becomes 299.72 per inch. Unit 1 is already per
            // inch. With any other unit the numbers are no resolution, and 72 stays.
            if (unit == 2) {
                dpiX = static_cast<float>(x * 2.54);
                dpiY = static_cast<float>(y * 2.54);
            } else if (unit == 1) {
                dpiX = static_cast<float>(x);
                dpiY = static_cast<float>(y);
            }
            return;
        }
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // is followed by one at 20. Even a length of 0 moves on by two, so the loop ends.
        pos += 2 + length;
    }
}

}  // namespace

ImageTable::ImageTable(TRuzuvAduDoc& doc) : doc_(doc) {}

void ImageTable::OnReset() {
    // The file cache and the saved rows must go together with the counter. Handles start again at
    // 1, so a leftover record would match a new image that happens to get the same number.
    images.clear();
    imageFileCache.clear();
    savedImageRows.clear();
    lastImageBuffer.clear();
    selectedImage = stagedImage = imagesMade = 0;
    highestAlias = 0;
    buttonImages.clear();
    psXObjects.clear();
    imageObjects.clear();
}

// Alias and handle may differ. If the first entry, handle 1, had to become Im3 beside imported
// names, the second starts its search at max(2, 4) = 4.
std::string ImageTable::NextFreeImageAlias(int32_t n) {
    const std::set<std::string> imported = ImportedResNames(doc_, "XObject");
    // Never below a number handed out before: an alias that once ran ahead
    // of the counter stays taken even after its importer's names are gone.
    const int64_t start = std::max<int64_t>(static_cast<int64_t>(n) + 1, highestAlias + 1);
    std::vector<std::string> own;
    // The document's own names are gathered only when there are imported ones to search beside.
    if (!imported.empty()) {
        own.reserve(images.size());
        for (const ImageEntry& e : images) own.push_back(e.alias);
        for (const TemplateEntry& t : doc_.Part<GraphicsResources>().graphics.templates)
            own.push_back(t.alias);
    }
    const std::string alias = NextFreeAliasAmong("Im", imported, own, start);
    // Has to be updated before the next call, which takes its starting number from here.
    highestAlias = std::max(highestAlias, AliasNumber(alias));
    return alias;
}

// Handles are searched for, not computed, because dropping entries breaks any fixed link between
// handle and position.
int32_t ImageTable::FindImageIdx(int32_t handle) const {
    if (handle == 0) return images.empty() ? -1 : static_cast<int32_t>(images.size() - 1);
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i].handle == handle) return static_cast<int32_t>(i);
    return -1;
}

// Unlike FindImageIdx, 0 means no image here. The pointer leads into the vector, so appending or
// dropping entries can invalidate it.
ImageEntry* ImageTable::FindImageH(int32_t handle) {
    if (handle == 0) return nullptr;
    for (ImageEntry& e : images)
        if (e.handle == handle) return &e;
    return nullptr;
}

ImageEntry* ImageTable::FindImageByAlias(std::string_view alias) {
    for (ImageEntry& e : images)
        if (e.alias == alias) return &e;
    return nullptr;
}

// Handle 0 reports the last entry. The record is reset first, so after a failure it holds the
// defaults and a null buffer.
bool ImageTable::GetImageObjByHandle(int32_t handle, ImageInfoOut& info) {
    info = ImageInfoOut{};
    if (handle >= kImageHandleBound) return false;
    const int32_t index = FindImageIdx(handle);
    if (index < 0) return false;
    ImageEntry& e = images[index];
    // The host gets the size as 32 bits; longer data is refused instead of being reported with a
    // wrapped size.
    if (e.data.size() > std::numeric_limits<uint32_t>::max()) return false;

    const int64_t bitsPerPixel = static_cast<int64_t>(e.bitsPerComponent) * e.components;
    // Rows end on whole bytes: a 1-bit grey image 10 pixels wide has 2 bytes per row. The 64-bit
    // arithmetic and the clamps below keep large values from wrapping.
    const int64_t bytesPerRow = (bitsPerPixel * e.width + 7) / 8;
    info.width = e.width;
    info.height = e.height;
    info.bitsPerPixel = static_cast<int32_t>(std::clamp<int64_t>(bitsPerPixel, INT32_MIN, INT32_MAX));
    info.components = e.components;
    info.colorSpace = e.components == 1 ? 2 : e.components == 4 ? 1 : 0;
    info.bytesPerRow = static_cast<int32_t>(std::clamp<int64_t>(bytesPerRow, INT32_MIN, INT32_MAX));
    info.interpolate = e.interpolate;
    // A filter name, where set, takes precedence over the JPEG flag; a name other than these two
    // reports 0.
    if (!e.filterName.empty())
        info.filter = e.filterName == "JPXDecode" ? 7 : e.filterName == "JBIG2Decode" ? 6 : 0;
    else
        info.filter = e.jpegPassThrough ? 4 : 0;
    info.filterCopy = info.filter;
    info.ocHandle = e.ocHandle;

    if (e.jpegPassThrough && !e.data.empty()) {
        // The file's own header is the authority for a JPEG kept as is.
        JfifResolution(e.data, info.dpiX, info.dpiY);
    } else if (e.dpiX > 0) {
        // Without a stored resolution the record keeps its default of 72 by 72.
        info.dpiX = e.dpiX;
        info.dpiY = e.dpiY;
    }

    // The host reads a copy, so replacing or reversing the entry's data later does not change the
    // bytes behind its pointer. Another call for the same entry overwrites that copy.
    e.hostBuffer = e.data;
    info.buffer = e.hostBuffer.empty() ? nullptr : reinterpret_cast<const uint8_t*>(e.hostBuffer.data());
    info.bufferSize = static_cast<uint32_t>(e.hostBuffer.size());
    return true;
}

const uint8_t* ImageTable::GetImageBufferLast(uint32_t& size) {
    size = 0;
    if (images.empty()) return nullptr;
    const std::string& data = images.back().data;
    if (data.empty() || data.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
    // One buffer serves the whole table: the next successful call overwrites what the earlier
    // pointer showed.
    lastImageBuffer = data;
    size = static_cast<uint32_t>(lastImageBuffer.size());
    return reinterpret_cast<const uint8_t*>(lastImageBuffer.data());
}

// Releases only the copy made by GetImageObjByHandle, and with it the pointer the host was given.
// The entry and its data stay in the table.
bool ImageTable::FreeImageObjByHandle(int32_t handle) {
    if (handle >= kImageHandleBound) return false;
    const int32_t index = FindImageIdx(handle);
    if (index < 0) return false;
    // Swapping with an empty string gives the memory back, where clear() may keep the capacity.
    std::string().swap(images[index].hostBuffer);
    return true;
}

bool ImageTable::SetImageInterpolation(int32_t handle, bool flag) {
    const int32_t index = FindImageIdx(handle);
    if (index < 0) return false;
    images[index].interpolate = flag;
    return true;
}

// Entries are numbered from 1, so handle 0 finds nothing here and gives 0, not the last image's
// width.
int32_t ImageTable::GetImageWidthH(int32_t handle) const {
    if (handle >= kImageHandleBound) return 0;
    for (const ImageEntry& e : images)
        if (e.handle == handle) return e.width;
    return 0;
}

int32_t ImageTable::GetImageHeightH(int32_t handle) const {
    if (handle >= kImageHandleBound) return 0;
    for (const ImageEntry& e : images)
        if (e.handle == handle) return e.height;
    return 0;
}

int32_t ImageTable::GetLastImageHandle() const { return images.empty() ? -1 : images.back().handle; }

// Takes a 0-based position, not a handle. The outputs are cleared before the checks, so they are
// empty whenever the answer is false.
bool ImageTable::GetImageData(int32_t index, int32_t& width, int32_t& height, int32_t& components,
                              bool& passThrough, std::string& bytes) const {
    width = height = components = 0;
    passThrough = false;
    bytes.clear();
    if (index < 0 || static_cast<size_t>(index) >= images.size()) return false;
    const ImageEntry& e = images[index];
    if (e.data.empty()) return false;
    width = e.width;
    height = e.height;
    components = e.components;
    passThrough = e.jpegPassThrough;
    bytes = e.data;
    return true;
}

// Turns the rows upside down in place, or with restore puts back the samples from before the first
// reversal. A JPEG kept as is has no rows to swap and is refused.
bool ImageTable::ReverseImageData(int32_t index, bool restore) {
    if (index < 0 || static_cast<size_t>(index) >= images.size()) return false;
    ImageEntry& e = images[index];
    if (e.data.empty() || e.jpegPassThrough || (e.bitsPerComponent != 8 && e.bitsPerComponent != 1))
        return false;
    // One-bit rows are padded to whole bytes.
    const int64_t rowBits = static_cast<int64_t>(e.components) * e.width * e.bitsPerComponent;
    const int64_t rowBytes = (rowBits + 7) / 8;
    if (rowBytes <= 0 || e.height <= 0) return false;
    const auto total = TryMul<size_t>(rowBytes, e.height);
    // Every row the swap touches must lie inside the data, so short data is refused before
    // anything changes.
    if (!total || e.data.size() < *total) return false;

    if (restore) {
        const auto saved = savedImageRows.find(e.handle);
        // Restoring an entry that was never reversed changes nothing and still answers true.
        if (saved != savedImageRows.end() && saved->second.size() == e.data.size()) e.data = saved->second;
        return true;
    }
    // Saved only once, before the first swap. A second reversal must not overwrite the copy with
    // rows already turned.
    if (!savedImageRows.count(e.handle)) savedImageRows.emplace(e.handle, e.data);
    const size_t row = static_cast<size_t>(rowBytes);
    // Half the height is enough: with 5 rows, 0 swaps with 4 and 1 with 3, while row 2 stays.
    for (int32_t i = 0; i < e.height / 2; ++i) {
        char* top = e.data.data() + static_cast<size_t>(i) * row;
        char* bottom = e.data.data() + static_cast<size_t>(e.height - 1 - i) * row;
        std::swap_ranges(top, top + row, bottom);
    }
    return true;
}

// Returns a position that holds only until entries are dropped; the handle is what stays with the
// entry.
size_t ImageTable::AppendLoaded(ZorvaLoadedImage&& loaded) {
    ImageEntry e;
    e.width = loaded.width;
    e.height = loaded.height;
    e.bitsPerComponent = loaded.bitsPerComponent;
    e.components = loaded.components;
    e.jpegPassThrough = loaded.encoding == 1;
    e.data = std::move(loaded.data);
    e.adobeCmyk = loaded.adobeCmyk;
    if (loaded.hasAlpha) e.alpha = std::move(loaded.alpha);
    e.dpiX = loaded.dpiX;
    e.dpiY = loaded.dpiY;
    FreeLoadedImage(loaded);
    // Counting before use makes the first handle 1, which leaves 0 free for "none" or "the last".
    e.handle = ++imagesMade;
    // The counter has already moved on, so one less is the number of entries made before this one.
    e.alias = NextFreeImageAlias(imagesMade - 1);
    e.compressionFilter = doc_.settings.compressionFilter;
    images.push_back(std::move(e));
    return images.size() - 1;
}

// Does not compare the samples with the size; the caller must have done so, as AddRawImageH does.
// The resolution stays 0, so GetImageObjByHandle reports 72.
size_t ImageTable::AppendSamples(std::string&& samples, int32_t width, int32_t height,
                                 int32_t bitsPerComponent, int32_t components) {
    ImageEntry e;
    e.width = width;
    e.height = height;
    e.bitsPerComponent = bitsPerComponent;
    e.components = components;
    e.data = std::move(samples);
    e.handle = ++imagesMade;
    e.alias = NextFreeImageAlias(imagesMade - 1);
    e.compressionFilter = doc_.settings.compressionFilter;
    images.push_back(std::move(e));
    return images.size() - 1;
}

bool ImageTable::SetColorMaskH(int32_t handle, const std::vector<int32_t>& values) {
    // An RGB image needs exactly 6 values, a grey one 2. The max keeps a negative component count
    // from turning into a huge unsigned size.
    ImageEntry* e = FindImageH(handle);
    if (!e || values.empty() || values.size() != 2 * static_cast<size_t>(std::max(e->components, 0)))
        return false;
    e->colorKeyMask = values;
    return true;
}

bool ImageTable::SetImageOC(int32_t handle, int32_t ocHandle) {
    ImageEntry* e = FindImageH(handle);
    if (!e) return false;
    e->ocHandle = ocHandle;
    return true;
}

bool ImageTable::SetImageIntent(int32_t handle, int32_t intent) {
    ImageEntry* e = FindImageH(handle);
    if (!e) return false;
    // The unsigned comparison also rules out negative numbers, since -1 becomes 4294967295. The
    // number itself is stored either way, so hasIntent tells whether it is in range.
    e->hasIntent = static_cast<uint32_t>(intent) <= 3;
    e->intent = intent;
    return true;
}

// The counters are left alone, so the handles and aliases of dropped entries are not handed out
// again.
void ImageTable::KeepUsedImages(const std::set<std::string>& used) {
    std::vector<ImageEntry> kept;
    std::set<int32_t> keptHandles;
    for (ImageEntry& e : images) {
        if (!used.count(e.alias)) continue;
        keptHandles.insert(e.handle);
        kept.push_back(std::move(e));
    }
    images = std::move(kept);
    // Saved rows and cached files of dropped entries go too; kept ones still find theirs, because
    // their handles do not change.
    std::erase_if(savedImageRows, [&](const auto& item) { return !keptHandles.count(item.first); });
    std::erase_if(imageFileCache, [&](const auto& item) { return !keptHandles.count(item.second); });
}

// For 10 x 2 pixels each packed row has 2 bytes, so 4 bytes are needed and 20 come out. Longer
// input is accepted and its surplus ignored.
std::string BilevelToGrey(const std::string& packed, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return {};
    const size_t w = static_cast<size_t>(width);
    const size_t rowBytes = (w + 7) / 8;
    const auto need = TryMul<size_t>(rowBytes, static_cast<size_t>(height));
    const auto size = TryMul<size_t>(w, static_cast<size_t>(height));
    if (!need || !size || packed.size() < *need) return {};
    std::string grey(*size, '\0');
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const char* row = packed.data() + y * rowBytes;
        char* out = grey.data() + y * w;
        // Only set bits are written, as the buffer starts out as zeros. The loop stops at the
        // width, so padding bits never become pixels.
        for (size_t x = 0; x < w; ++x)
            if ((static_cast<uint8_t>(row[x / 8]) >> (7 - x % 8)) & 1) out[x] = static_cast<char>(0xFF);
    }
    return grey;
}

}  // namespace zorva

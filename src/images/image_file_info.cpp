// Questions a host asks about an image file before inserting it: how many
// images it holds and what resolution it states. Both read only headers.

#include <cmath>
#include <cstring>

#include "images/image_loader.h"

namespace zorva {
namespace {

// A view onto the caller's bytes; it copies and owns nothing, so the buffer must outlive it. The
// readers below do no bounds checks: call Has for the range first. bigEndian applies to each
// number read afterwards.
struct InfoBytes {
    const uint8_t* p;
    uint64_t n;
    bool bigEndian = false;

    // Subtracting from n rather than adding to offset keeps a huge offset from wrapping. With n =
    // 10, offset 8 and count 4 fail because 4 > 2.
    bool Has(uint64_t offset, uint64_t count) const { return offset <= n && count <= n - offset; }
    bool Starts(const char* magic, size_t count) const {
        return count <= n && std::memcmp(p, magic, count) == 0;
    }
    // The bytes 01 02 read as 258 in big-endian order and as 513 in little-endian order.
    uint32_t U16(uint64_t at) const {
        return bigEndian ? uint32_t{p[at]} << 8 | p[at + 1] : uint32_t{p[at + 1]} << 8 | p[at];
    }
    uint32_t U32(uint64_t at) const {
        return bigEndian ? U16(at) << 16 | U16(at + 2) : U16(at + 2) << 16 | U16(at);
    }
};

bool KnownSingleImage(const InfoBytes& in) {
    return in.Starts("BM", 2) || in.Starts("GIF", 3) || in.Starts("\x89PNG", 4) || in.Starts("\xFF\xD8", 2);
}

// A damaged or looping directory chain is counted up to this many, so the
// walk always ends.
constexpr int32_t kMaxTiffDirectories = 65535;

// Follows the chain of directories: a two-byte entry count, 12 bytes per entry, then the four-byte
// offset of the next one. The caller must have checked for 8 bytes, since the first offset is read
// at 4 unchecked.
int32_t CountTiffDirectories(const InfoBytes& in) {
    uint64_t offset = in.U32(4);
    if (offset == 0) return 0;
    int32_t count = 0;
    while (true) {
        if (!in.Has(offset, 2) || count > kMaxTiffDirectories) return count;
        const uint64_t entries = in.U16(offset);
        // A directory at 8 with 3 entries has its link at 8 + 2 + 36 = 46. The sum is made in 64
        // bits, so a large stored offset cannot wrap.
        const uint64_t next = offset + 2 + 12 * entries;
        // A directory cut short still stands for an image.
        if (!in.Has(next, 4)) return count + 1;
        ++count;
        offset = in.U32(next);
        if (offset == 0) return count;
    }
}

// Dots per inch from a stored density, halves away from zero.
int32_t Dpi(double perUnit, double inchesPerUnit) {
    return static_cast<int32_t>(std::lround(perUnit * inchesPerUnit));
}

// The vertical density ends at byte 46, hence the length test. The caller has matched only the
// 'B', so the 'M' is tested here. 2835 per metre gives 72.009, reported as 72.
bool BmpDpi(const InfoBytes& in, int32_t& x, int32_t& y) {
    if (!in.Has(0, 46) || in.p[1] != 'M') return false;
    const uint32_t perMetreX = in.U32(38), perMetreY = in.U32(42);
    if (perMetreX == 0 || perMetreY == 0) return false;
    x = Dpi(perMetreX, 0.0254);
    y = Dpi(perMetreY, 0.0254);
    return true;
}

// Walks the chunks after the 8-byte signature. Each takes 12 bytes (length, type, checksum) plus
// its data, so the walk moves forward even over empty chunks. The view is taken by value, so
// setting bigEndian does not reach the caller's.
bool PngDpi(InfoBytes in, int32_t& x, int32_t& y) {
    in.bigEndian = true;
    for (uint64_t at = 8; in.Has(at, 8); at += 12 + uint64_t{in.U32(at)}) {
        const uint8_t* type = in.p + at + 4;
        // pHYs has to come before the image data, so the search ends here.
        if (std::memcmp(type, "IDAT", 4) == 0) return false;
        if (std::memcmp(type, "pHYs", 4) != 0) continue;
        if (!in.Has(at, 18) || in.p[at + 16] != 1) return false;
        x = Dpi(in.U32(at + 8), 0.0254);
        y = Dpi(in.U32(at + 12), 0.0254);
        // A density that rounds to nothing, such as 19 per metre (0.48), is reported as 72.
        if (x == 0) x = 72;
        if (y == 0) y = 72;
        return true;
    }
    return false;
}

// Steps from segment to segment after the opening marker until a JFIF header is found. The loop
// condition guarantees that the length field at + 2 can be read.
bool JpegDpi(InfoBytes in, int32_t& x, int32_t& y) {
    in.bigEndian = true;
    uint64_t at = 2;
    while (at + 4 < in.n && in.p[at] == 0xFF) {
        const uint8_t marker = in.p[at + 1];
        // These two markers carry no length field, so only the marker itself is skipped.
        if (marker == 0xD8 || marker == 0xD9) {
            at += 2;
            continue;
        }
        if (marker == 0xE0 && in.Has(at, 16) && std::memcmp(in.p + at + 4, "JFIF", 5) == 0) {
            const uint32_t unit = in.p[at + 11];
            uint32_t densityX = in.U16(at + 12), densityY = in.U16(at + 14);
            if (densityX == 0) densityX = 72;
            if (densityY == 0) densityY = 72;
            // Unit 2 is dots per centimetre: 118 becomes 299.72, reported as 300.
            if (unit == 2) {
                x = Dpi(densityX, 2.54);
                y = Dpi(densityY, 2.54);
                return true;
            }
            if (unit == 1) {
                x = static_cast<int32_t>(densityX);
                y = static_cast<int32_t>(densityY);
                return true;
            }
            // Without a unit the two densities state only a pixel aspect, not a resolution.
            return false;
        }
        // The stored length counts its own two bytes but not the marker: a segment at 2 with
        // length 16 is followed by one at 20.
        at += 2 + uint64_t{in.U16(at + 2)};
    }
    return false;
}

}  // namespace

int32_t ApiCountImages(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length < 4) return 0;
    InfoBytes in{bytes, length};
    // A TIFF header takes 8 bytes, so shorter data can count only by its signature.
    if (length < 8) return KnownSingleImage(in) ? 1 : 0;
    if (in.Starts("II*\0", 4)) return CountTiffDirectories(in);
    if (in.Starts("MM\0*", 4)) {
        in.bigEndian = true;
        return CountTiffDirectories(in);
    }
    if (bytes[0] == 'I' || bytes[0] == 'M') return 0;
    return KnownSingleImage(in) ? 1 : 0;
}

bool ApiReadImageDPI(const uint8_t* bytes, size_t length, int32_t& x, int32_t& y) {
    x = y = 0;
    if (bytes == nullptr || length <= 15) return false;
    const InfoBytes in{bytes, length};
    // Outputs stay 0 unless the file states a resolution: a caller never
    // mistakes a default for a stored value.
    int32_t dpiX = 72, dpiY = 72;
    bool found = false;
    if (bytes[0] == 'B')
        found = BmpDpi(in, dpiX, dpiY);
    else if (in.Starts("\x89PNG", 4))
        found = PngDpi(in, dpiX, dpiY);
    else if (in.Starts("\xFF\xD8", 2))
        found = JpegDpi(in, dpiX, dpiY);
    // TIFF and GIF data also end here, as no reader above handles them.
    if (!found) return false;
    x = dpiX;
    y = dpiY;
    return true;
}

}  // namespace zorva

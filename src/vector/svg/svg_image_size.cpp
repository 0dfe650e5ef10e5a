/*
 * Recognises PNG, GIF and JPEG by their leading bytes and reads the dimensions from the header.
 * PNG and GIF keep them at fixed offsets, while JPEG needs a walk over its segments. Sizes go out
 * through Set, so a zero side fails and leaves the outputs untouched.
 */
#include "vector/svg/svg_image_size.h"

#include <cstdint>

namespace zorva {

namespace {

// No bounds check: callers test the size first. The cast keeps bytes from 0x80 up from
// sign-extending.
uint32_t Byte(std::string_view b, size_t at) { return static_cast<unsigned char>(b[at]); }

uint32_t Be16(std::string_view b, size_t at) { return Byte(b, at) << 8 | Byte(b, at + 1); }

uint32_t Be32(std::string_view b, size_t at) { return Be16(b, at) << 16 | Be16(b, at + 2); }

bool Set(uint32_t w, uint32_t h, double& width, double& height) {
    if (w == 0 || h == 0) return false;
    width = w;
    height = h;
    return true;
}

// The first start-of-frame segment of a JPEG stream carries its size.
bool JpegSize(std::string_view b, double& width, double& height) {
    size_t at = 2;
    while (at + 4 <= b.size()) {
        if (Byte(b, at) != 0xFF) return false;
        const uint32_t marker = Byte(b, at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker, so a length of 16 advances `at`
        // by 18.
        const uint32_t length = Be16(b, at + 2);
        if (length < 2) return false;
        // C4, C8 and CC lie inside the range but are not frame headers.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > b.size()) return false;
            // Height is stored before width.
            return Set(Be16(b, at + 7), Be16(b, at + 5), width, height);
        }
        at += 2 + length;
    }
    return false;
}

}  // namespace

bool SvgImagePixelSize(std::string_view b, double& width, double& height) {
    if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) &&
        b.substr(12, 4) == "IHDR")
        return Set(Be32(b, 16), Be32(b, 20), width, height);
    // GIF sizes are little-endian: bytes 40 01 give 0x0140, or 320.
    if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
        return Set(Byte(b, 6) | Byte(b, 7) << 8, Byte(b, 8) | Byte(b, 9) << 8, width, height);
    if (b.size() >= 4 && Byte(b, 0) == 0xFF && Byte(b, 1) == 0xD8) return JpegSize(b, width, height);
    return false;
}

}  // namespace zorva

/*
 * Checks that the bytes open with an EMF header, then hands them to an EmfConv that lives for one
 * call and writes the drawing into `out`.
 */
#include "vector/emf/emf_converter.h"

#include "vector/emf/emf_conv.h"

namespace zorva {

namespace {

uint32_t ReadU32(std::string_view bytes, size_t at) {
    // Subtracting from the size, rather than adding to `at`, keeps a huge offset from wrapping
    // past the check. A read that does not fit gives 0.
    if (at > bytes.size() || bytes.size() - at < 4) return 0;
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

}  // namespace

bool EMFGetBounds(std::string_view bytes, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    if (bytes.size() < 44 || ReadU32(bytes, 0) != 1 || ReadU32(bytes, 40) != 0x464D4520u) return false;
    left = static_cast<int32_t>(ReadU32(bytes, 8));
    top = static_cast<int32_t>(ReadU32(bytes, 12));
    right = static_cast<int32_t>(ReadU32(bytes, 16));
    bottom = static_cast<int32_t>(ReadU32(bytes, 20));
    return true;
}

bool EMFToPDF(std::string_view bytes, double x, double y, double width, double height,
              const std::string& defFont, const MetafileImageCallback& imageCb, uint32_t flags,
              std::string& out, const MetafileFontCallback& fontCb, const MetafileGlyphCallback& glyphCb,
              double patternDist) {
    out.clear();
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Here the rectangle serves only as a header check; run() reads the bounds again and refuses
    // empty ones.
    if (!EMFGetBounds(bytes, left, top, right, bottom)) return false;
    EmfConv conv(bytes, defFont, imageCb, fontCb, glyphCb, flags, patternDist);
    return conv.run(x, y, width, height, out);
}

}  // namespace zorva

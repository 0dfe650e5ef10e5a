// The JPEG 2000 encoder over parameters and a small picture taken from the
// input, its output read back by our decoder. Out-of-range parameters are
// part of the input on purpose: the encoder clamps them. A reversible
// stream whose every pass is kept must decode exactly.
//
// Layout: 16 parameter bytes, then samples (repeated to fill the picture).
//   0 components 1..4 (a fifth value tries 0 or 5)   1 depth -1..17
//   2 levels -2..37        3 width 1..64            4 height 1..64
//   5 tile side -8..71     6 layers -1..6           7 precinct blocks -4..27
//   8 number of block exponents 0..4, 9..12 their values -1..7
//   13 flags: jp2, lossless, energy layers, rd layers, byte target, short pixels
//   14..15 byte target (big-endian, used when the flag is set)
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "images/image_loader.h"
#include "images/j2k_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16) return 0;
    const int componentsRaw = data[0] % 5;
    const int components = componentsRaw == 4 ? (data[0] & 0x80 ? 0 : 5) : componentsRaw + 1;
    const int depthArg = int(data[1] % 19) - 1;
    const int levels = int(data[2] % 40) - 2;
    const int width = 1 + data[3] % 64;
    const int height = 1 + data[4] % 64;
    const int tileSize = int(data[5] % 80) - 8;
    const int layers = int(data[6] % 8) - 1;
    const int precinctBlocks = int(data[7] % 32) - 4;
    std::vector<int> exponents;
    for (int i = 0; i < data[8] % 5; ++i) exponents.push_back(int(data[9 + i] % 9) - 1);
    const uint8_t flags = data[13];
    const bool jp2 = flags & 1, lossless = flags & 2, energy = flags & 4, rd = flags & 8;
    const int target = (flags & 16) ? (int(data[14]) << 8 | data[15]) : 0;
    const bool shortPixels = flags & 32;

    const int depth = depthArg >= 1 && depthArg <= 16 ? depthArg : 8;
    const size_t bytesPerSample = depth > 8 ? 2 : 1;
    const bool validShape = components >= 1 && components <= 4;
    const size_t need = validShape ? size_t(width) * size_t(height) * size_t(components) * bytesPerSample : 0;
    std::string pixels;
    const uint8_t* body = data + 16;
    const size_t bodySize = size - 16;
    for (size_t i = 0; i < need; ++i) {
        uint8_t v = bodySize ? body[i % bodySize] : uint8_t(i * 37);
        // Samples of the declared depth: the high byte (or the only one)
        // keeps the bits the depth allows.
        if (bytesPerSample == 1 || i % 2 == 0) {
            const int bits = bytesPerSample == 1 ? depth : depth - 8;
            v = uint8_t(v & ((1 << bits) - 1));
        }
        pixels.push_back(char(v));
    }
    if (shortPixels && !pixels.empty()) pixels.pop_back();

    const std::string encoded =
        zorva::J2KEncode(pixels, width, height, components, levels, jp2, lossless, tileSize, layers,
                         precinctBlocks, depthArg, data[8] % 5 ? &exponents : nullptr, energy, target, rd);
    const bool refused = !validShape || shortPixels;
    if (refused != encoded.empty()) __builtin_trap();
    if (refused) return 0;

    std::string out;
    int32_t w = 0, h = 0, c = 0, d = 0;
    if (!zorva::J2KDecode(encoded, out, w, h, c, d, 0)) __builtin_trap();
    if (w != width || h != height || c != components || d != depth || out.size() != need) __builtin_trap();
    // Every pass is kept unless a byte target cuts them; rate-distortion
    // layering ignores the target and completes every block in its last layer.
    if (lossless && (target < 1 || rd) && out != pixels) __builtin_trap();
    // The first layer alone is still a whole picture.
    std::string first;
    if (!zorva::J2KDecode(encoded, first, w, h, c, d, 1) || first.size() != need) __builtin_trap();
    return 0;
}

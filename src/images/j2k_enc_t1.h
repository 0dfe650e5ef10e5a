#pragma once

// The encoder's tier-1 coder. It writes the same codewords as T1Encode, but
// keeps one flags word per coefficient (its own significance, its pass
// marks, and its neighbours' significance and signs, updated once when a
// coefficient becomes significant), holds the MQ registers in locals, counts
// the bytes a decoder needs at each pass end, and measures what each pass
// takes off the squared error from fraction bits kept below the coded
// planes. One coder serves many blocks without allocating again.

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

class J2KBlockCoder {
public:
    // mag: width * height magnitudes in rows, each with fracBits bits below
    // the coded integer (fracBits 0 to 6, magnitudes below 2^32);
    // negative: nonzero where the coefficient is negative. Codes the planes
    // above the fraction bits in the default code-block style, at most
    // maxPasses passes when maxPasses >= 1. bitPlanes receives the coded
    // planes (0: nothing to code, empty codeword), passRates the codeword
    // bytes a decoder needs up to each pass (the last is the codeword's
    // length), passDistortions what each pass takes off the squared error,
    // in squared magnitude units (fraction bits included), when decoders
    // rebuild a coefficient in the middle of its interval. False for a bad
    // geometry.
    bool Encode(const uint32_t* mag, const uint8_t* negative, int width, int height, int orientation,
                int fracBits, int maxPasses, std::string& codeword, int& bitPlanes,
                std::vector<int32_t>& passRates, std::vector<double>& passDistortions);

private:
    std::vector<uint32_t> flags_;
    std::vector<uint8_t> out_;
};

}  // namespace zorva

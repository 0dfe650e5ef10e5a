#pragma once

// Bit-level coders of the JPEG 2000 codec: the MQ arithmetic coder, the
// packet-header bit writer and reader with 0xFF stuffing, tag trees and the
// tier-1 code-block coder. The encoder writes the default code-block style
// (one MQ codeword, terminated once after its last pass); the decoder reads
// every style. The decoding halves take outside data and never read past it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// One entry of the MQ state table: entry 2*s + m is probability state s with
// more-probable symbol m; the next indices already carry the MPS switch.
struct MQState {
    uint32_t qe;
    uint8_t mps;
    uint8_t nextMps;
    uint8_t nextLps;
};

inline constexpr int kMQStateEntries = 94;

// Constant table, so two codecs starting together share it without a race.
const std::array<MQState, kMQStateEntries>& GStates();

class MQEncoder {
public:
    explicit MQEncoder(int contexts);
    // Sets context to probability state `state` with more-probable symbol mps.
    void InitCtx(int context, int state, int mps);
    void Encode(int bit, int context);
    // Terminates the codeword and returns it; a final 0xFF is dropped.
    std::string Flush();
    // Bytes written so far.
    int BytePos() const;
    uint32_t SymbolCount() const { return symbols_; }

private:
    void ByteOut();
    void RenormE();

    uint32_t C_ = 0;
    uint32_t A_ = 0x8000;
    int CT_ = 12;
    std::vector<uint8_t> buf_;
    size_t bp_ = 0;
    std::vector<uint8_t> ctx_;
    uint32_t symbols_ = 0;
};

class MQDecoder {
public:
    // Decodes data[start, min(start + length, size)). The bytes are borrowed
    // and must outlive the decoder. Bytes past the segment read as a marker.
    MQDecoder(std::string_view data, size_t start, size_t length, int contexts);
    void InitCtx(int context, int state, int mps);
    int Decode(int context);

    // Exposed for tests of the initial register state.
    uint32_t RegC() const { return C_; }
    uint32_t RegA() const { return A_; }
    int RegCT() const { return CT_; }

private:
    void ByteIn();
    void RenormD();

    uint32_t C_ = 0;
    uint32_t A_ = 0;
    int CT_ = 0;
    std::string_view data_;
    size_t pos_ = 0;
    size_t end_ = 0;
    std::vector<uint8_t> ctx_;
};

// Packet-header bit writer: after a 0xFF byte the next byte holds 7 bits.
class BIOWriter {
public:
    void WriteBit(int bit);
    // The n low bits of value, most significant first; nothing for n <= 0.
    void WriteBits(uint32_t value, int n);
    // Pushes the byte being filled; returns whether it was 0xFF.
    bool EmitByte();
    // Returns the bytes written, the partly filled last byte included.
    std::string Finish();

private:
    std::string out_;
    uint8_t cur_ = 0;
    int free_ = 8;
};

// Packet-header bit reader; bytes past the data read as 0.
class BIOReader {
public:
    explicit BIOReader(std::string_view data, size_t start = 0) : data_(data), pos_(start) {}
    int ReadBit();
    // n bits, most significant first; 0 for n <= 0. n above 32 keeps the low 32.
    uint32_t ReadBits(int n);
    // Position of the next byte to fetch: where the header ends once read.
    // It goes on counting past the end of the data when the reader runs off it.
    size_t Position() const { return pos_; }
    // The last fetched byte was 0xFF, so one stuffed byte still belongs to the header.
    bool LastByteWasFF() const { return prev_ == 0xFF; }

private:
    std::string_view data_;
    size_t pos_ = 0;
    uint8_t cur_ = 0;
    int left_ = 0;
    uint8_t prev_ = 0;
};

class TagTree {
public:
    static constexpr int32_t kUnknown = std::numeric_limits<int32_t>::max();

    // Sides below 1 are taken as 1.
    TagTree(int width, int height);
    void SetValue(int x, int y, int32_t value);
    // Each node above the leaves becomes the minimum of its children.
    void BuildMins();
    // Clears every lower bound and coded flag.
    void ResetState();
    // Node indices from the root down to leaf (x, y).
    std::vector<int> BuildPath(int x, int y) const;
    void Encode(BIOWriter& writer, int x, int y, int32_t threshold);
    // The leaf's value, or kUnknown while it is not known below threshold.
    int32_t Decode(BIOReader& reader, int x, int y, int32_t threshold);

    int Levels() const { return static_cast<int>(levels_.size()); }
    int LevelWidth(int k) const { return levels_[k].width; }
    int LevelHeight(int k) const { return levels_[k].height; }

private:
    struct Level {
        int first;
        int width;
        int height;
    };
    struct Node {
        int32_t value = kUnknown;
        int32_t low = 0;
        uint8_t coded = 0;
    };
    bool LeafOk(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    int width_;
    int height_;
    std::vector<Level> levels_;
    std::vector<Node> nodes_;
};

// Tier-1 context numbers.
inline constexpr int kT1Contexts = 19;
inline constexpr int kCtxRunLength = 17;
inline constexpr int kCtxUniform = 18;

// Orientation codes: 0 for LL and LH, 1 for HL, 2 for HH.
struct T1State {
    int width = 0;
    int height = 0;
    int orientation = 0;
    std::vector<uint8_t> significant;
    std::vector<uint8_t> sign;  // 1 = negative
    std::vector<uint8_t> visited;
    std::vector<uint8_t> refined;

    T1State(int w, int h, int orient);
    bool Sig(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && significant[size_t(y) * width + x];
    }
};

// Zero-coding context, 0 to 8, from the numbers of significant horizontal,
// vertical and diagonal neighbours (orientation codes as in T1State).
constexpr int ZcFromCounts(int orientation, int h, int v, int d) {
    if (orientation == 2) {
        const int hv = h + v;
        if (d >= 3) return 8;
        if (d == 2) return hv >= 1 ? 7 : 6;
        if (d == 1) return hv >= 2 ? 5 : (hv == 1 ? 4 : 3);
        return hv >= 2 ? 2 : hv;
    }
    if (orientation == 1) {
        const int t = h;
        h = v;
        v = t;
    }
    if (h == 2) return 8;
    if (h == 1) return v >= 1 ? 7 : (d >= 1 ? 6 : 5);
    if (v == 2) return 4;
    if (v == 1) return 3;
    return d >= 2 ? 2 : d;
}

// The same per orientation and neighbourhood mask: bits 0-1 the horizontal
// neighbours, 2-3 the vertical ones, 4-7 the diagonals.
constexpr std::array<std::array<uint8_t, 256>, 3> BuildZeroCodingTable() {
    std::array<std::array<uint8_t, 256>, 3> t{};
    for (int o = 0; o < 3; ++o)
        for (int m = 0; m < 256; ++m) {
            const int h = (m & 1) + ((m >> 1) & 1);
            const int v = ((m >> 2) & 1) + ((m >> 3) & 1);
            const int d = ((m >> 4) & 1) + ((m >> 5) & 1) + ((m >> 6) & 1) + ((m >> 7) & 1);
            t[size_t(o)][size_t(m)] = static_cast<uint8_t>(ZcFromCounts(o, h, v, d));
        }
    return t;
}
inline constexpr std::array<std::array<uint8_t, 256>, 3> kZeroCodingTable = BuildZeroCodingTable();

// Zero coding, 0 to 8.
int ZCContext(const T1State& state, int x, int y);
// Sign coding, 9 to 13, with the bit the sign is XORed with.
void SCContext(const T1State& state, int x, int y, int& context, int& xorBit);
// Magnitude refinement, 14 to 16.
int MRContext(const T1State& state, int x, int y);

// Code-block sides accepted by the tier-1 coder.
inline constexpr int kT1MaxSide = 1024;
inline constexpr int kT1MaxArea = 4096;

// Codes a width x height block of signed coefficients in rows. bitPlanes is
// 0 (empty codeword, no passes) to 31; one rate (codeword bytes needed up to
// the pass) and one distortion per pass. False only for a bad geometry.
bool T1Encode(const std::vector<int32_t>& coefficients, int width, int height, int orientation,
              std::string& codeword, int& bitPlanes, std::vector<int32_t>& passRates,
              std::vector<double>& passDistortions);
bool T1Encode(const std::vector<int32_t>& coefficients, int width, int height, int orientation,
              std::string& codeword, int& bitPlanes);

// Decodes the codeword data[start, start + length) into width x height signed
// coefficients in rows. passes <= 0 means every pass. A bit-plane count
// outside 1..31 gives zeros. False for a bad geometry (coefficients then empty).
bool T1Decode(std::string_view data, size_t start, size_t length, int width, int height, int orientation,
              int bitPlanes, std::vector<int32_t>& coefficients, int passes);

// Code-block style bits (COD/COC).
inline constexpr int kCblkBypass = 0x01;   // raw significance and refinement after the fourth plane
inline constexpr int kCblkReset = 0x02;    // contexts reset after each pass
inline constexpr int kCblkTermAll = 0x04;  // codeword terminated after each pass
inline constexpr int kCblkVerticalCausal = 0x08;
inline constexpr int kCblkPredictable = 0x10;  // predictable termination
inline constexpr int kCblkSegmentSymbols = 0x20;

// One terminated codeword segment of a code-block: where its bytes lie in
// the block's data and how many coding passes it carries.
struct T1Segment {
    size_t start = 0;
    size_t length = 0;
    int passes = 0;
};

// The most coding passes a codeword segment may carry when it begins at pass
// firstPass (0 = the block's first cleanup pass) under style: one with
// kCblkTermAll; with kCblkBypass ten for the first segment, then two raw
// passes (significance, refinement) and one arithmetic cleanup pass in
// turn; otherwise every pass is in one segment.
int T1SegmentPassLimit(int style, int firstPass);

// Decodes a code-block from its segments, in order, under style, into
// width x height signed coefficients in rows as T1Decode does. Segments
// reaching past data read as markers there. False for a bad geometry or a
// style bit it does not know (coefficients then empty).
bool T1DecodeSegments(std::string_view data, std::span<const T1Segment> segments, int width, int height,
                      int orientation, int bitPlanes, int style, std::vector<int32_t>& coefficients);
// The same, also giving the number of coding passes decoded: fewer than the
// segments carry when a segmentation symbol shows damage (decoding then
// stops, keeping the passes before it) or a plane count ends the block
// first. Reconstruction takes the lowest decoded plane from it.
bool T1DecodeSegments(std::string_view data, std::span<const T1Segment> segments, int width, int height,
                      int orientation, int bitPlanes, int style, std::vector<int32_t>& coefficients,
                      int& passesDecoded);

}  // namespace zorva

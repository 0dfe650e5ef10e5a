/*
 * Codes and decodes JPEG 2000 code-blocks and the bits of packet headers. T1Encode splits
 * coefficients into bit-planes and runs PassRunner's passes over them; each pass picks a context
 * per bit and hands it to MQEncoder, whose Flush yields the codeword. The T1 decode functions
 * check geometry and style, size the output and leave the passes to T1DecodeBlock. MQEncoder and
 * MQDecoder adapt their contexts through the shared table kStates, so both sides must start from
 * the same states and request the same contexts in the same order. Likewise a TagTree decodes
 * correctly only with the sequence of leaves and thresholds used for encoding.
 */
#include "images/j2k_entropy.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "foundation/number_text.h"
#include "images/j2k_t1_decode.h"

namespace zorva {

namespace {

// Probability estimation: Qe, next state after an MPS, next state after an
// LPS, and whether an LPS exchanges the MPS value.
constexpr uint32_t QE[47] = {0x5601, 0x3401, 0x1801, 0x0AC1, 0x0521, 0x0221, 0x5601, 0x5401, 0x4801, 0x3801,
                             0x3001, 0x2401, 0x1C01, 0x1601, 0x5601, 0x5401, 0x5101, 0x4801, 0x3801, 0x3401,
                             0x3001, 0x2801, 0x2401, 0x2201, 0x1C01, 0x1801, 0x1601, 0x1401, 0x1201, 0x1101,
                             0x0AC1, 0x09C1, 0x08A1, 0x0521, 0x0441, 0x02A1, 0x0221, 0x0141, 0x0111, 0x0085,
                             0x0049, 0x0025, 0x0015, 0x0009, 0x0005, 0x0001, 0x5601};
// States 45 and 46 lead to themselves here. 46 does so in NLPS too, so a context placed in it
// never adapts.
constexpr uint8_t NMPS[47] = {1,  2,  3,  4,  5,  38, 7,  8,  9,  10, 11, 12, 13, 29, 15, 16,
                              17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                              33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 45, 46};
constexpr uint8_t NLPS[47] = {1,  6,  9,  12, 29, 33, 6,  14, 14, 14, 17, 18, 20, 21, 14, 14,
                              15, 16, 17, 18, 19, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                              30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 46};
// Set for states 0, 6 and 14, where Qe is 0x5601 and an LPS means that the assumed more probable
// value was probably the wrong one.
constexpr uint8_t SW[47] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Folds state and MPS value into one index, 2 * state + mps, so that a context is a single byte
// and a transition a single lookup. Index 0 (state 0, MPS 0) goes to 2 after an MPS; after an LPS
// the exchange flips the value and it goes to 2 * 1 + 1 = 3.
constexpr std::array<MQState, kMQStateEntries> BuildStates() {
    std::array<MQState, kMQStateEntries> t{};
    for (int s = 0; s < 47; ++s) {
        for (int m = 0; m < 2; ++m) {
            const int lpsMps = SW[s] ? 1 - m : m;
            t[2 * s + m] = MQState{QE[s], static_cast<uint8_t>(m), static_cast<uint8_t>(2 * NMPS[s] + m),
                                   static_cast<uint8_t>(2 * NLPS[s] + lpsMps)};
        }
    }
    return t;
}

constexpr std::array<MQState, kMQStateEntries> kStates = BuildStates();

// Clamping the state keeps the result within 0 to 93, so a context value can index kStates without
// a test.
uint8_t CtxValue(int state, int mps) {
    const int s = std::clamp(state, 0, 46);
    return static_cast<uint8_t>(2 * s + (mps ? 1 : 0));
}

}  // namespace

const std::array<MQState, kMQStateEntries>& GStates() { return kStates; }

// ---------------------------------------------------------------- MQ encoder

MQEncoder::MQEncoder(int contexts) : buf_(16, 0), ctx_(static_cast<size_t>(std::max(contexts, 1)), 0) {}

void MQEncoder::InitCtx(int context, int state, int mps) {
    if (context >= 0 && static_cast<size_t>(context) < ctx_.size()) ctx_[context] = CtxValue(state, mps);
}

// Moves the top bits of C_ into the buffer and sets CT_ to the shifts left until the next byte. A
// byte after 0xFF takes only 7 new bits, which leaves its top bit free for a carry; that way a
// carry never has to run back through an 0xFF.
void MQEncoder::ByteOut() {
    // The buffer grows one byte ahead of BP so the writes below stay inside it.
    if (buf_.size() < bp_ + 2) buf_.resize(buf_.size() * 2, 0);
    // No carry may be added to an 0xFF. Shifting by 20 instead of 19 places the carry, bit 27, in
    // the top bit of the new byte.
    if (buf_[bp_] == 0xFF) {
        ++bp_;
        buf_[bp_] = static_cast<uint8_t>(C_ >> 20);
        C_ &= 0xFFFFF;
        CT_ = 7;
        return;
    }
    // A carry is pending for the byte already written. If adding it makes that byte 0xFF, the
    // carry is cleared from C_ as spent, and the next byte is written in the 7-bit form.
    if (C_ & 0x8000000) {
        ++buf_[bp_];
        if (buf_[bp_] == 0xFF) {
            C_ &= 0x7FFFFFF;
            ++bp_;
            buf_[bp_] = static_cast<uint8_t>(C_ >> 20);
            C_ &= 0xFFFFF;
            CT_ = 7;
            return;
        }
    }
    ++bp_;
    // A carry spent above is still set in C_ here; it lands in bit 8 of the shifted value, so the
    // cast drops it and the mask below clears it.
    buf_[bp_] = static_cast<uint8_t>(C_ >> 19);
    C_ &= 0x7FFFF;
    CT_ = 8;
}

// Doubles the interval until bit 15 of A_ is set again, keeping A_ in 0x8000 to 0xFFFF between
// symbols. C_ must shift in step with it.
void MQEncoder::RenormE() {
    // A byte due on the last shift waits for the next renormalisation or Flush.
    while ((A_ & 0x8000) == 0) {
        if (CT_ == 0) ByteOut();
        A_ <<= 1;
        C_ <<= 1;
        --CT_;
    }
}

// Splits the interval into a lower part of size qe and an upper part of size A_ - qe, the upper
// one normally standing for the MPS. When the upper part is the smaller, the two swap roles so
// that the MPS keeps the larger. From A_ = 0x8000 in state 0 the upper part is 0x29FF, less than
// 0x5601, so an MPS takes the lower part: A_ becomes 0x5601, C_ stays, and one shift gives 0xAC02.
void MQEncoder::Encode(int bit, int context) {
    // Counted before the range test, so a symbol with an invalid context raises the count although
    // nothing is coded.
    ++symbols_;
    if (context < 0 || static_cast<size_t>(context) >= ctx_.size()) return;
    uint8_t& cx = ctx_[context];
    const MQState& st = kStates[cx];
    const uint32_t qe = st.qe;
    A_ -= qe;
    if ((bit ? 1 : 0) == st.mps) {
        if ((A_ & 0x8000) == 0) {
            if (A_ < qe)
                A_ = qe;
            else
                C_ += qe;
            cx = st.nextMps;
            RenormE();
        } else {
            // The interval is still at least 0x8000, so neither renormalisation nor a state change
            // happens; contexts adapt only when the interval is renormalised.
            C_ += qe;
        }
    } else {
        if (A_ < qe)
            C_ += qe;
        else
            A_ = qe;
        cx = st.nextLps;
        RenormE();
    }
}

std::string MQEncoder::Flush() {
    // CT may be 0 here: the first BYTEOUT then writes the byte still pending
    // from the last renormalisation, and the bits left unwritten are ones
    // from SETBITS, which the decoder supplies past the end anyway.
    const uint32_t t = C_ + A_;
    // Picks a value inside the final interval with as many trailing ones as possible. With C_ =
    // 0x10000 and A_ = 0x8000 the bound t is 0x18000; 0x1FFFF is too high, so 0x17FFF is used.
    C_ |= 0xFFFF;
    if (C_ >= t) C_ -= 0x8000;
    C_ <<= CT_;
    ByteOut();
    C_ <<= CT_;
    ByteOut();
    // A final 0xFF is left out, because the decoder reads 0xFF past the end of its data. Index 0
    // of the buffer is a placeholder ahead of the first byte and is never returned.
    if (buf_[bp_] != 0xFF) ++bp_;
    if (bp_ <= 1) return std::string();
    return std::string(reinterpret_cast<const char*>(buf_.data()) + 1, bp_ - 1);
}

// Counts the bytes before the one at bp_, which a carry may still change. The placeholder is not
// counted: bp_ = 5 gives 4.
int MQEncoder::BytePos() const { return bp_ >= 2 ? static_cast<int>(bp_ - 1) : 0; }

// ---------------------------------------------------------------- MQ decoder

MQDecoder::MQDecoder(std::string_view data, size_t start, size_t length, int contexts)
    : data_(data), ctx_(static_cast<size_t>(std::max(contexts, 1)), 0) {
    pos_ = std::min(start, data.size());
    // Compares with the bytes remaining rather than computing pos_ + length first, which could
    // wrap for a huge length.
    end_ = length > data.size() - pos_ ? data.size() : pos_ + length;
    C_ = pos_ < end_ ? static_cast<uint32_t>(static_cast<uint8_t>(data_[pos_])) << 16 : 0xFF00;
    ByteIn();
    // ByteIn has just set CT_ to 7 or 8, so 0 or 1 shifts remain before the next byte is fetched.
    C_ <<= 7;
    CT_ -= 7;
    A_ = 0x8000;
}

void MQDecoder::InitCtx(int context, int state, int mps) {
    if (context >= 0 && static_cast<size_t>(context) < ctx_.size()) ctx_[context] = CtxValue(state, mps);
}

void MQDecoder::ByteIn() {
    // Past the segment the coder sees a marker: 0xFF followed by a byte above 0x8F.
    if (pos_ >= end_) {
        C_ += 0xFF00;
        CT_ = 8;
        return;
    }
    const uint32_t cur = static_cast<uint8_t>(data_[pos_]);
    const uint32_t next = pos_ + 1 < end_ ? static_cast<uint8_t>(data_[pos_ + 1]) : 0xFFu;
    if (cur == 0xFF) {
        // A marker ends the data: pos_ stays on the 0xFF, so each later call lands here again and
        // supplies ones. An 0xFF as the last byte of the segment counts as a marker too, since
        // next is then 0xFF.
        if (next > 0x8F) {
            C_ += 0xFF00;
            CT_ = 8;
        } else {
            // The byte after 0xFF carries 7 bits; shifting by 9 lines them up below the previous
            // ones, and its top bit adds into them as a carry.
            ++pos_;
            C_ += next << 9;
            CT_ = 7;
        }
    } else {
        ++pos_;
        C_ += next << 8;
        CT_ = 8;
    }
}

// Shifts at least once, which is right because Decode calls it only after the interval has dropped
// below 0x8000.
void MQDecoder::RenormD() {
    do {
        if (CT_ == 0) ByteIn();
        A_ <<= 1;
        C_ <<= 1;
        --CT_;
    } while ((A_ & 0x8000) == 0);
}

// Mirrors MQEncoder::Encode: the high half of C_ tells which part of the interval was coded, and
// the same size comparison decides whether that part means MPS or LPS. The comparison must come
// before A_ is replaced by qe. An invalid context returns 0 and consumes nothing.
int MQDecoder::Decode(int context) {
    if (context < 0 || static_cast<size_t>(context) >= ctx_.size()) return 0;
    uint8_t& cx = ctx_[context];
    const MQState& st = kStates[cx];
    const uint32_t qe = st.qe;
    int d;
    A_ -= qe;
    if ((C_ >> 16) < qe) {
        // LPS exchange.
        if (A_ < qe) {
            A_ = qe;
            d = st.mps;
            cx = st.nextMps;
        } else {
            A_ = qe;
            d = 1 - st.mps;
            cx = st.nextLps;
        }
        RenormD();
    } else {
        // The upper part was chosen, so C_ is made relative to its base, undoing the encoder's C_
        // += qe.
        C_ -= qe << 16;
        if ((A_ & 0x8000) == 0) {
            // MPS exchange.
            if (A_ < qe) {
                d = 1 - st.mps;
                cx = st.nextLps;
            } else {
                d = st.mps;
                cx = st.nextMps;
            }
            RenormD();
        } else {
            d = st.mps;
        }
    }
    return d;
}

// ---------------------------------------------------------------- bit I/O

void BIOWriter::WriteBit(int bit) {
    if (bit) cur_ |= static_cast<uint8_t>(1u << (free_ - 1));
    if (--free_ == 0) EmitByte();
}

// Highest bit first. A width above 32 is cut to 32, which keeps the shift defined, and a width
// below 1 writes nothing.
void BIOWriter::WriteBits(uint32_t value, int n) {
    for (int i = std::min(n, 32) - 1; i >= 0; --i) WriteBit((value >> i) & 1);
}

bool BIOWriter::EmitByte() {
    const bool ff = cur_ == 0xFF;
    out_.push_back(static_cast<char>(cur_));
    cur_ = 0;
    // After 0xFF only 7 bits are open, so the next byte starts with a stuffed 0. Sixteen one bits
    // thus come out as FF 7F, with one bit left over for a third byte.
    free_ = ff ? 7 : 8;
    return ff;
}

std::string BIOWriter::Finish() {
    // Also true right after an 0xFF with no further bits written: a zero byte then follows, so the
    // output never ends in 0xFF.
    if (free_ < 8) EmitByte();
    return out_;
}

int BIOReader::ReadBit() {
    if (left_ == 0) {
        cur_ = pos_ < data_.size() ? static_cast<uint8_t>(data_[pos_]) : 0;
        // Past the end the reader returns zero bits and pos_ keeps counting; the test stops it
        // from wrapping to 0 and reading the data again.
        if (pos_ != SIZE_MAX) ++pos_;
        // Starting at 7 after an 0xFF skips the stuffed top bit of the new byte.
        left_ = prev_ == 0xFF ? 7 : 8;
        prev_ = cur_;
    }
    --left_;
    return (cur_ >> left_) & 1;
}

uint32_t BIOReader::ReadBits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | static_cast<uint32_t>(ReadBit());
    return v;
}

// ---------------------------------------------------------------- tag tree

TagTree::TagTree(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    int w = width_;
    int h = height_;
    int64_t total = 0;
    for (;;) {
        // Levels lie one after another in nodes_, leaves first, each half the size of the one
        // below, rounded up. A 5 x 3 grid gives 5 x 3, 3 x 2, 2 x 1 and 1 x 1, starting at nodes
        // 0, 15, 21 and 23, 24 nodes in all.
        levels_.push_back(Level{static_cast<int>(total), w, h});
        total += static_cast<int64_t>(w) * h;
        if (w == 1 && h == 1) break;
        w = (w + 1) / 2;
        h = (h + 1) / 2;
    }
    // Node indices are ints; a grid that large cannot be held anyway.
    if (total > std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
    nodes_.resize(static_cast<size_t>(total));
}

void TagTree::SetValue(int x, int y, int32_t value) {
    if (LeafOk(x, y)) nodes_[static_cast<size_t>(y) * width_ + x].value = value;
}

// Gives each inner node the minimum of its up to four children: leaves 3, 1, 2 and 5 yield 1. Must
// run after the last SetValue and before Encode, which relies on no child being smaller than its
// parent. Going upwards, each level reads one that is already finished.
void TagTree::BuildMins() {
    for (size_t k = 1; k < levels_.size(); ++k) {
        const Level& lo = levels_[k - 1];
        const Level& hi = levels_[k];
        for (int y = 0; y < hi.height; ++y) {
            for (int x = 0; x < hi.width; ++x) {
                int32_t m = kUnknown;
                for (int cy = 2 * y; cy < std::min(2 * y + 2, lo.height); ++cy)
                    for (int cx = 2 * x; cx < std::min(2 * x + 2, lo.width); ++cx)
                        m = std::min(
                            m, nodes_[static_cast<size_t>(lo.first) + cx + static_cast<size_t>(cy) * lo.width]
                                   .value);
                nodes_[static_cast<size_t>(hi.first) + x + static_cast<size_t>(y) * hi.width].value = m;
            }
        }
    }
}

// Forgets what has been coded but keeps the node values, so the same tree can be encoded again
// from the start.
void TagTree::ResetState() {
    for (Node& n : nodes_) {
        n.low = 0;
        n.coded = 0;
    }
}

// Lists the nodes from the root down to the leaf. In a 5 x 3 tree, leaf (4, 2) gives 23, 22, 20,
// 14. A leaf outside the grid gives an empty path, so Encode then writes nothing.
std::vector<int> TagTree::BuildPath(int x, int y) const {
    std::vector<int> path;
    if (!LeafOk(x, y)) return path;
    for (const Level& l : levels_) {
        path.push_back(l.first + x + y * l.width);
        x /= 2;
        y /= 2;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Tells the reader whether the leaf is below threshold, and its value if so. Each 0 bit raises a
// node's lower bound by one, and a 1 bit says the bound is the value. A single node of value 2
// coded with threshold 3 writes 0, 0, 1; with threshold 1 it writes just 0, and a later call goes
// on from there.
void TagTree::Encode(BIOWriter& writer, int x, int y, int32_t threshold) {
    int32_t carried = 0;
    for (int idx : BuildPath(x, y)) {
        Node& n = nodes_[idx];
        // A child is never below its parent's minimum, so it starts from the bound already sent
        // and those steps cost no bits.
        n.low = std::max(n.low, carried);
        while (n.low < threshold) {
            if (n.low >= n.value) {
                if (!n.coded) writer.WriteBit(1);
                n.coded = 1;
                break;
            }
            writer.WriteBit(0);
            ++n.low;
        }
        carried = n.low;
    }
}

int32_t TagTree::Decode(BIOReader& reader, int x, int y, int32_t threshold) {
    const std::vector<int> path = BuildPath(x, y);
    if (path.empty()) return kUnknown;
    int32_t carried = 0;
    for (int idx : path) {
        Node& n = nodes_[idx];
        n.low = std::max(n.low, carried);
        // Stops once the value is known or the bound reaches threshold, so even a reader that has
        // run out and returns zeros ends the loop. If the value is not yet settled, the node keeps
        // the one it had.
        while (n.low < threshold && n.low < n.value) {
            if (reader.ReadBit())
                n.value = n.low;
            else
                ++n.low;
        }
        carried = n.low;
    }
    return nodes_[path.back()].value;
}

// ---------------------------------------------------------------- contexts

T1State::T1State(int w, int h, int orient)
    : width(w),
      height(h),
      orientation(orient),
      significant(static_cast<size_t>(w) * h, 0),
      sign(static_cast<size_t>(w) * h, 0),
      visited(static_cast<size_t>(w) * h, 0),
      refined(static_cast<size_t>(w) * h, 0) {}

int ZCContext(const T1State& s, int x, int y) {
    const int h = s.Sig(x - 1, y) + s.Sig(x + 1, y);
    const int v = s.Sig(x, y - 1) + s.Sig(x, y + 1);
    const int d = s.Sig(x - 1, y - 1) + s.Sig(x + 1, y - 1) + s.Sig(x - 1, y + 1) + s.Sig(x + 1, y + 1);
    return ZcFromCounts(s.orientation, h, v, d);
}

namespace {

int SignedSig(const T1State& s, int x, int y) {
    if (!s.Sig(x, y)) return 0;
    return s.sign[static_cast<size_t>(y) * s.width + x] ? -1 : 1;
}

int Clamp1(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

// Predicts a sign from the four direct neighbours. Opposite neighbourhoods share a context and
// differ in xorBit: H = 1, V = -1 gives context 11 and 0, while H = -1, V = 1 gives 11 and 1.
void SCContext(const T1State& s, int x, int y, int& context, int& xorBit) {
    const int h = Clamp1(SignedSig(s, x - 1, y) + SignedSig(s, x + 1, y));
    const int v = Clamp1(SignedSig(s, x, y - 1) + SignedSig(s, x, y + 1));
    // Rows of (H, V): the context depends on |H|, and on V only through H's sign.
    static constexpr int kTable[3][3] = {{13, 12, 11}, {10, 9, 10}, {11, 12, 13}};
    context = kTable[1 - h][1 - v];
    xorBit = (h == -1 || (h == 0 && v == -1)) ? 1 : 0;
}

// Context 16 serves every refinement after a coefficient's first; the first one uses 15 if any of
// the eight neighbours is significant, else 14.
int MRContext(const T1State& s, int x, int y) {
    if (s.refined[static_cast<size_t>(y) * s.width + x]) return 16;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && s.Sig(x + dx, y + dy)) return 15;
    return 14;
}

// ---------------------------------------------------------------- tier 1

namespace {

bool GeometryOk(int width, int height) {
    // The sides are limited before they are multiplied, so the product is only formed from values
    // within kT1MaxSide.
    return width >= 1 && height >= 1 && width <= kT1MaxSide && height <= kT1MaxSide &&
           width * height <= kT1MaxArea;
}

template <class Coder>
void InitT1Contexts(Coder& coder) {
    // The loop must come first, as the three calls after it override its default. The uniform
    // context gets state 46, which never changes, so its bits are coded without adaptation.
    for (int i = 0; i < kT1Contexts; ++i) coder.InitCtx(i, 0, 0);
    coder.InitCtx(kCtxUniform, 46, 0);
    coder.InitCtx(kCtxRunLength, 3, 0);
    coder.InitCtx(0, 4, 0);
}

// One driver for both directions: Sym codes or decodes one symbol and returns
// it; the encoder knows each bit beforehand, the decoder learns it from Sym.
// Significance and sign are mirrored in a grid with a border of one, so the
// neighbourhood is read without bounds tests; the results equal the context
// functions above.
struct PassRunner {
    T1State& s;
    std::vector<uint32_t>& mag;
    // Sum of the weights of the coefficients coded since the last reset; T1Encode reads and clears
    // it after each pass.
    double distortion = 0;
    const int stride;
    std::vector<int8_t> sgn;  // +1 significant positive, -1 significant negative, 0 not yet
    const uint8_t* zc;

    PassRunner(T1State& state, std::vector<uint32_t>& m)
        : s(state),
          mag(m),
          stride(state.width + 2),
          sgn(static_cast<size_t>(state.width + 2) * (state.height + 2), 0),
          zc(kZeroCodingTable[std::clamp(state.orientation, 0, 2)].data()) {}

    size_t At(int x, int y) const { return static_cast<size_t>(y) * s.width + x; }
    // Shifted by one in both directions, so x = -1 or y = -1 lands in the border, which stays 0
    // and reads as not significant.
    size_t Pad(int x, int y) const { return static_cast<size_t>(y + 1) * stride + (x + 1); }

    // One bit per significant neighbour: left 1, right 2, above 4, below 8, then the four
    // diagonals. Left and below give 9. This layout is the index into zc, so the two must change
    // together.
    int Mask(int x, int y) const {
        const int8_t* p = &sgn[Pad(x, y)];
        return (p[-1] != 0) | (p[1] != 0) << 1 | (p[-stride] != 0) << 2 | (p[stride] != 0) << 3 |
               (p[-stride - 1] != 0) << 4 | (p[-stride + 1] != 0) << 5 | (p[stride - 1] != 0) << 6 |
               (p[stride + 1] != 0) << 7;
    }

    // Codes a newly significant coefficient's sign and marks it significant.
    template <class Sym>
    void CodeSign(Sym& sym, int x, int y, int p) {
        const int8_t* q = &sgn[Pad(x, y)];
        const int h = std::clamp(q[-1] + q[1], -1, 1);
        const int v = std::clamp(q[-stride] + q[stride], -1, 1);
        static constexpr int kTable[3][3] = {{13, 12, 11}, {10, 9, 10}, {11, 12, 13}};
        const int ctx = kTable[1 - h][1 - v];
        const int xorBit = (h == -1 || (h == 0 && v == -1)) ? 1 : 0;
        const size_t i = At(x, y);
        // Codes whether the sign differs from the prediction and undoes the XOR on the result. A
        // negative coefficient (1) with xorBit 1 codes 0, and 0 ^ 1 restores 1.
        s.sign[i] = static_cast<uint8_t>(sym(ctx, s.sign[i] ^ xorBit) ^ xorBit);
        s.significant[i] = 1;
        sgn[Pad(x, y)] = s.sign[i] ? -1 : 1;
        mag[i] |= 1u << p;
    }

    template <class Sym>
    void Significance(Sym& sym, int p, double weight) {
        for (int y0 = 0; y0 < s.height; y0 += 4)
            for (int x = 0; x < s.width; ++x)
                for (int y = y0; y < std::min(y0 + 4, s.height); ++y) {
                    const size_t i = At(x, y);
                    // Cleared before the tests below, so that coefficients found in an earlier
                    // plane's significance pass are refined in this one.
                    s.visited[i] = 0;
                    if (s.significant[i]) continue;
                    const int m = Mask(x, y);
                    // Without significant neighbours the coefficient is left to Cleanup.
                    // Coefficients that become significant during this pass count at once for
                    // those scanned later, so the scan order is part of the format: stripes of
                    // four rows, column by column.
                    if (!m) continue;
                    const int bit = sym(zc[m], (mag[i] >> p) & 1);
                    distortion += weight;
                    s.visited[i] = 1;
                    if (bit) CodeSign(sym, x, y, p);
                }
    }

    template <class Sym>
    void Refinement(Sym& sym, int p, double weight) {
        for (int y0 = 0; y0 < s.height; y0 += 4)
            for (int x = 0; x < s.width; ++x)
                for (int y = y0; y < std::min(y0 + 4, s.height); ++y) {
                    const size_t i = At(x, y);
                    // Visited coefficients that are significant became so in this plane's
                    // significance pass, so their bit of this plane is already coded.
                    if (!s.significant[i] || s.visited[i]) continue;
                    const int ctx = s.refined[i] ? 16 : (Mask(x, y) ? 15 : 14);
                    const int bit = sym(ctx, (mag[i] >> p) & 1);
                    distortion += weight;
                    if (bit)
                        mag[i] |= 1u << p;
                    else
                        mag[i] &= ~(1u << p);
                    s.refined[i] = 1;
                }
    }

    template <class Sym>
    void Cleanup(Sym& sym, int p, double weight) {
        for (int y0 = 0; y0 < s.height; y0 += 4)
            for (int x = 0; x < s.width; ++x) {
                const int yEnd = std::min(y0 + 4, s.height);
                int y = y0;
                // Run-length mode needs a full column of four, so a shorter last stripe always
                // codes its coefficients one by one.
                bool run = y0 + 4 <= s.height;
                for (int r = y0; run && r < yEnd; ++r) {
                    const size_t i = At(x, r);
                    run = !s.significant[i] && !s.visited[i] && !Mask(x, r);
                }
                if (run) {
                    int first = 4;
                    for (int r = 0; r < 4; ++r)
                        if ((mag[At(x, y0 + r)] >> p) & 1) {
                            first = r;
                            break;
                        }
                    if (!sym(kCtxRunLength, first < 4 ? 1 : 0)) continue;
                    distortion += weight;
                    // Two bits give the row of the first one bit, high bit first: row 2 is coded
                    // as 1, 0. That bit is then known to be 1, so only its sign follows, and the
                    // loop below goes on with the next row.
                    int row = sym(kCtxUniform, (first >> 1) & 1) << 1;
                    row |= sym(kCtxUniform, first & 1);
                    y = y0 + row;
                    CodeSign(sym, x, y, p);
                    ++y;
                }
                for (; y < yEnd; ++y) {
                    const size_t i = At(x, y);
                    if (s.significant[i] || s.visited[i]) continue;
                    const int bit = sym(zc[Mask(x, y)], (mag[i] >> p) & 1);
                    distortion += weight;
                    if (bit) CodeSign(sym, x, y, p);
                }
            }
    }
};

}  // namespace

// Returns false for a bad geometry or too few coefficients. A block of zeros succeeds with no
// bit-planes, codeword or passes; otherwise n planes give 3n - 2 passes, for example 7 for 3
// planes.
bool T1Encode(const std::vector<int32_t>& coefficients, int width, int height, int orientation,
              std::string& codeword, int& bitPlanes, std::vector<int32_t>& passRates,
              std::vector<double>& passDistortions) {
    codeword.clear();
    bitPlanes = 0;
    passRates.clear();
    passDistortions.clear();
    if (!GeometryOk(width, height) || coefficients.size() < static_cast<size_t>(width) * height) return false;

    const size_t count = static_cast<size_t>(width) * height;
    T1State s(width, height, orientation);
    std::vector<uint32_t> mag(count);
    uint32_t maxMag = 0;
    for (size_t i = 0; i < count; ++i) {
        // Widened before negating, because the negative of the smallest int32_t does not fit in 32
        // bits.
        const int64_t c = coefficients[i];
        mag[i] = static_cast<uint32_t>(c < 0 ? -c : c);
        s.sign[i] = c < 0 ? 1 : 0;
        maxMag = std::max(maxMag, mag[i]);
    }
    // Number of bits in the largest magnitude: 5 is at least 1, 2 and 4 but below 8, so n is 3.
    int n = 0;
    while (n < 31 && maxMag >= (1u << n)) ++n;
    bitPlanes = n;
    if (n == 0) return true;

    MQEncoder mq(kT1Contexts);
    InitT1Contexts(mq);
    // The encoder's magnitudes stay as given: the passes only read their bits.
    std::vector<uint32_t> known = mag;
    PassRunner run(s, known);
    // Returns the bit it was given, so the passes act on the true coefficient bits.
    auto sym = [&mq](int ctx, int bit) {
        mq.Encode(bit, ctx);
        return bit;
    };
    std::vector<uint32_t> counts;
    auto endPass = [&]() {
        // The count runs on over the whole block while the distortion is per pass, hence only the
        // latter is reset.
        counts.push_back(mq.SymbolCount());
        passDistortions.push_back(run.distortion);
        run.distortion = 0;
    };
    for (int p = n - 1; p >= 0; --p) {
        const double w = static_cast<double>(1ull << p) * static_cast<double>(1ull << p);
        // Nothing is significant in the top plane yet, so the first two passes would code nothing
        // and only the cleanup runs.
        if (p != n - 1) {
            run.Significance(sym, p, w);
            endPass();
            run.Refinement(sym, p, w);
            endPass();
        }
        run.Cleanup(sym, p, w);
        endPass();
    }
    codeword = mq.Flush();
    // Each pass is assigned bytes in proportion to the symbols coded up to its end. Counts of 10,
    // 30 and 40 with a 20-byte codeword give 5, 15 and 20; the last pass always gets the full
    // length.
    const double last = counts.back();
    const double len = static_cast<double>(codeword.size());
    for (uint32_t r : counts)
        passRates.push_back(last == 0 ? static_cast<int32_t>(codeword.size())
                                      : static_cast<int32_t>(RoundHalfEven(r / last * len)));
    return true;
}

bool T1Encode(const std::vector<int32_t>& coefficients, int width, int height, int orientation,
              std::string& codeword, int& bitPlanes) {
    std::vector<int32_t> rates;
    std::vector<double> distortions;
    return T1Encode(coefficients, width, height, orientation, codeword, bitPlanes, rates, distortions);
}

bool T1Decode(std::string_view data, size_t start, size_t length, int width, int height, int orientation,
              int bitPlanes, std::vector<int32_t>& coefficients, int passes) {
    coefficients.clear();
    if (!GeometryOk(width, height)) return false;
    coefficients.resize(static_cast<size_t>(width) * height);
    // The codeword is one segment without style flags; a pass count of 0 or less means no limit.
    const T1Segment whole{start, length, passes <= 0 ? std::numeric_limits<int>::max() : passes};
    T1DecodeBlock(data, std::span<const T1Segment>(&whole, 1), width, height, orientation, bitPlanes, 0,
                  coefficients.data());
    return true;
}

// Number of passes a codeword segment starting at firstPass can hold. Terminating every pass takes
// precedence over bypass.
int T1SegmentPassLimit(int style, int firstPass) {
    if (style & kCblkTermAll) return 1;
    if (style & kCblkBypass) {
        // The first ten passes, one cleanup and three full planes, share a segment, so firstPass 4
        // leaves 6. After that, pass 10 gives 2, pass 11 gives 1, pass 12 gives 1, and the cycle
        // repeats from 13.
        if (firstPass < 10) return 10 - firstPass;
        // From pass 10 on: significance and refinement raw, cleanup coded.
        return (firstPass - 10) % 3 == 2 ? 1 : 2 - (firstPass - 10) % 3;
    }
    return std::numeric_limits<int>::max();
}

// Checks the geometry and refuses style bits outside the six known flags, leaving no coefficients
// and a pass count of 0. On success the block starts out as zeros and passesDecoded holds what
// T1DecodeBlock returns.
bool T1DecodeSegments(std::string_view data, std::span<const T1Segment> segments, int width, int height,
                      int orientation, int bitPlanes, int style, std::vector<int32_t>& coefficients,
                      int& passesDecoded) {
    coefficients.clear();
    passesDecoded = 0;
    constexpr int kKnownStyles = kCblkBypass | kCblkReset | kCblkTermAll | kCblkVerticalCausal |
                                 kCblkPredictable | kCblkSegmentSymbols;
    if (!GeometryOk(width, height) || (style & ~kKnownStyles) != 0) return false;
    coefficients.resize(static_cast<size_t>(width) * height);
    passesDecoded =
        T1DecodeBlock(data, segments, width, height, orientation, bitPlanes, style, coefficients.data());
    return true;
}

// For callers that do not need the number of passes decoded.
bool T1DecodeSegments(std::string_view data, std::span<const T1Segment> segments, int width, int height,
                      int orientation, int bitPlanes, int style, std::vector<int32_t>& coefficients) {
    int passes = 0;
    return T1DecodeSegments(data, segments, width, height, orientation, bitPlanes, style, coefficients,
                            passes);
}

}  // namespace zorva

/*
 * Codes one block of magnitudes and signs, bit plane by bit plane from the top, into an
 * arithmetic-coded codeword, and records for each pass its byte count and the error it removes.
 * Encode runs the propagation, refinement and cleanup passes, and each decision goes through
 * Mq::Code in a context taken mostly from the coefficient's flags word. A coefficient that turns
 * significant updates its neighbours' words at once, so later contexts depend on the scan order,
 * which a decoder has to repeat. Flush must follow the last pass, since the rates are trimmed
 * against the final length.
 */
#include "images/j2k_enc_t1.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "images/j2k_entropy.h"

namespace zorva {
namespace {

// Flags word of one coefficient. The low byte is the neighbourhood mask the
// zero-coding table is indexed by.
constexpr uint32_t kSigL = 1u << 0, kSigR = 1u << 1, kSigU = 1u << 2, kSigD = 1u << 3;
constexpr uint32_t kSigUL = 1u << 4, kSigUR = 1u << 5, kSigDL = 1u << 6, kSigDR = 1u << 7;
// Signs are kept for the four direct neighbours only, because the sign context ignores the
// diagonals.
constexpr uint32_t kNegL = 1u << 8, kNegR = 1u << 9, kNegU = 1u << 10, kNegD = 1u << 11;
// kVisit lasts from the propagation pass to the cleanup of the same plane; kRefined stays set and
// selects the context of later refinements.
constexpr uint32_t kSig = 1u << 12, kVisit = 1u << 13, kRefined = 1u << 14;

// Sign context (low 5 bits) and the bit the sign is XORed with (bit 7), by
// the significance (bits 0-3: left, right, up, down) and signs (bits 4-7)
// of the four direct neighbours.
constexpr std::array<uint8_t, 256> BuildSc() {
    std::array<uint8_t, 256> t{};
    for (int m = 0; m < 256; ++m) {
        auto one = [&](int sigBit, int negBit) {
            return (m >> sigBit) & 1 ? ((m >> negBit) & 1 ? -1 : 1) : 0;
        };
        // Opposite signs cancel and equal ones saturate at 1. A lone negative left neighbour (m =
        // 0x11) gives h = -1, v = 0, hence context 12 with the XOR bit set.
        const int hs = one(0, 4) + one(1, 5), vs = one(2, 6) + one(3, 7);
        const int h = hs > 0 ? 1 : (hs < 0 ? -1 : 0), v = vs > 0 ? 1 : (vs < 0 ? -1 : 0);
        constexpr int kTable[3][3] = {{13, 12, 11}, {10, 9, 10}, {11, 12, 13}};
        const int ctx = kTable[1 - h][1 - v];
        const int xorBit = (h == -1 || (h == 0 && v == -1)) ? 1 : 0;
        t[size_t(m)] = uint8_t(ctx | xorBit << 7);
    }
    return t;
}

constexpr std::array<uint8_t, 256> kSc = BuildSc();

// Bits 0-3 stay in place and the sign bits 8-11 move down to 4-7, the layout BuildSc expects.
inline uint32_t ScIndex(uint32_t f) { return (f & 0xFu) | ((f >> 4) & 0xF0u); }

// The MQ coder with its registers in locals of the caller's loop.
struct Mq {
    uint32_t c = 0, a = 0x8000;
    int ct = 12;
    uint8_t* bp = nullptr;
    uint8_t* end = nullptr;  // the buffer ends 4 bytes after this
    std::vector<uint8_t>* buf = nullptr;
    // Each context's current index into st, which holds both the probability state and the
    // likelier symbol.
    uint8_t cx[kT1Contexts] = {};
    const MQState* st = nullptr;

    // Resizing may move the storage, so bp is carried over as an offset and end is derived again.
    void Grow() {
        const size_t at = size_t(bp - buf->data());
        buf->resize(buf->size() * 2);
        bp = buf->data() + at;
        end = buf->data() + buf->size() - 4;
    }

    void ByteOut() {
        if (bp >= end) Grow();
        // After 0xFF only seven new bits go out, so the next byte's top bit is left to take a
        // carry. A carry could not be added to 0xFF itself.
        if (*bp == 0xFF) {
            ++bp;
            *bp = uint8_t(c >> 20);
            c &= 0xFFFFF;
            ct = 7;
            return;
        }
        // Bit 27 is a carry out of the pending byte and belongs to the byte already written. If
        // that turns it into 0xFF, the stuffing rule above applies from here on.
        if (c & 0x8000000) {
            ++*bp;
            if (*bp == 0xFF) {
                c &= 0x7FFFFFF;
                ++bp;
                *bp = uint8_t(c >> 20);
                c &= 0xFFFFF;
                ct = 7;
                return;
            }
        }
        ++bp;
        *bp = uint8_t(c >> 19);
        c &= 0x7FFFF;
        ct = 8;
    }

    void Renorm() {
        // Shifts until A's top bit is set, a byte out whenever CT runs out.
        int n = std::countl_zero(a) - 16;
        while (n > 0) {
            // CT may rest at 0 between calls; the byte leaves only when another shift is due.
            if (ct == 0) ByteOut();
            const int s = std::min(n, ct);
            a <<= s;
            c <<= s;
            ct -= s;
            n -= s;
        }
    }

    inline void Code(int bit, int context) {
        uint8_t& x = cx[context];
        const MQState& s = st[x];
        const uint32_t qe = s.qe;
        a -= qe;
        if (bit == s.mps) {
            if (a & 0x8000) {
                c += qe;
                return;
            }
            // Conditional exchange: the likelier symbol gets the larger part. With a = 0x8000 and
            // qe = 0x5601, 0x29FF remains, so the likelier symbol takes qe instead.
            if (a < qe)
                a = qe;
            else
                c += qe;
            x = s.nextMps;
        } else {
            if (a < qe)
                c += qe;
            else
                a = qe;
            x = s.nextLps;
        }
        Renorm();
    }

    // Bytes a decoder needs for what is coded so far (the register's
    // pending bits included), before the final flush.
    int32_t Needed() const { return int32_t(bp - buf->data()) + 2; }

    // Terminates; returns the codeword's length (its bytes start at index 1).
    size_t Flush() {
        // Picks a value inside the final interval with as many low one bits as possible, stepping
        // back 0x8000 if the filled value reaches the upper bound.
        const uint32_t t = c + a;
        c |= 0xFFFF;
        if (c >= t) c -= 0x8000;
        c <<= ct;
        ByteOut();
        c <<= ct;
        ByteOut();
        // A final 0xFF is left out of the length. Index 0 is not part of the codeword either,
        // hence n - 1.
        if (*bp != 0xFF) ++bp;
        const size_t n = size_t(bp - buf->data());
        return n <= 1 ? 0 : n - 1;
    }
};

}  // namespace

bool J2KBlockCoder::Encode(const uint32_t* mag, const uint8_t* negative, int width, int height,
                           int orientation, int fracBits, int maxPasses, std::string& codeword,
                           int& bitPlanes, std::vector<int32_t>& passRates,
                           std::vector<double>& passDistortions) {
    codeword.clear();
    bitPlanes = 0;
    passRates.clear();
    passDistortions.clear();
    if (width < 1 || height < 1 || width > kT1MaxSide || height > kT1MaxSide || width * height > kT1MaxArea ||
        fracBits < 0 || fracBits > 6)
        return false;
    const size_t count = size_t(width) * size_t(height);
    uint32_t most = 0;
    for (size_t i = 0; i < count; ++i) most |= mag[i];
    // The OR has the same bit width as the largest magnitude. For 700 with 6 fraction bits that is
    // 10 - 6 = 4 planes.
    const int planes = std::bit_width(most) - fracBits;
    if (planes <= 0) return true;
    bitPlanes = std::min(planes, 31);

    // A border one word wide on every side lets becomeSignificant write to all eight neighbours
    // without bounds checks.
    const int stride = width + 2;
    flags_.assign(size_t(stride) * size_t(height + 2), 0);
    uint32_t* const f0 = flags_.data() + stride + 1;  // (0, 0)
    if (out_.size() < 4096) out_.resize(4096);
    // ByteOut inspects the previous byte before writing, so the first call reads this one; a stale
    // 0xFF from an earlier block would trigger stuffing.
    out_[0] = 0;

    Mq mq;
    mq.buf = &out_;
    mq.bp = out_.data();
    mq.end = out_.data() + out_.size() - 4;
    mq.st = GStates().data();
    // These contexts start in states 46, 3 and 4 as JPEG 2000 prescribes, the others in state 0;
    // the index is twice the state number.
    mq.cx[kCtxUniform] = 2 * 46;
    mq.cx[kCtxRunLength] = 2 * 3;
    mq.cx[0] = 2 * 4;
    const uint8_t* zc = kZeroCodingTable[size_t(std::clamp(orientation, 0, 2))].data();

    // Marks (x, y) significant and tells its eight neighbours.
    auto becomeSignificant = [&](uint32_t* f, bool neg) {
        *f |= kSig;
        f[-1] |= kSigR | (neg ? kNegR : 0);
        f[1] |= kSigL | (neg ? kNegL : 0);
        f[-stride] |= kSigD | (neg ? kNegD : 0);
        f[stride] |= kSigU | (neg ? kNegU : 0);
        f[-stride - 1] |= kSigDR;
        f[-stride + 1] |= kSigDL;
        f[stride - 1] |= kSigUR;
        f[stride + 1] |= kSigUL;
    };
    // Codes whether the sign differs from the one the neighbours predict: with the XOR bit set, a
    // negative coefficient codes 0.
    auto codeSign = [&](uint32_t* f, size_t i) {
        const uint8_t sc = kSc[ScIndex(*f)];
        const bool neg = negative[i] != 0;
        mq.Code(int(neg) ^ (sc >> 7), sc & 0x1F);
        becomeSignificant(f, neg);
    };

    // Visits every coefficient in stripe order, four rows a column, column by
    // column: visit(flags, index).
    auto forEachInStripes = [&](auto&& visit) {
        for (int y0 = 0; y0 < height; y0 += 4) {
            const int rows = std::min(4, height - y0);
            for (int x = 0; x < width; ++x) {
                uint32_t* f = f0 + size_t(y0) * stride + x;
                size_t i = size_t(y0) * width + x;
                for (int r = 0; r < rows; ++r, f += stride, i += size_t(width)) visit(f, i);
            }
        }
    };

    // The top plane has a cleanup pass only, so 4 planes make 3 * 4 - 2 = 10 passes.
    const int totalPasses = 3 * bitPlanes - 2;
    const int passLimit = maxPasses >= 1 ? std::min(maxPasses, totalPasses) : totalPasses;
    double dist = 0;
    // Closes a pass and returns true once the limit is reached, which makes the caller leave the
    // plane loop.
    auto endPass = [&]() {
        passRates.push_back(mq.Needed());
        passDistortions.push_back(dist);
        dist = 0;
        return int(passRates.size()) >= passLimit;
    };

    const int top = fracBits + bitPlanes - 1;
    for (int s = top; s >= fracBits; --s) {
        const uint32_t bitMask = 1u << s;
        const double one = std::ldexp(1.0, s), half = one * 0.5, oneHalf = one * 1.5;
        // Bit s and everything below it; 64 bits wide because s can be 31.
        const uint64_t low = (uint64_t{2} << s) - 1;
        // What a coefficient first significant at this plane takes off the
        // error: v to v - 1.5 * 2^s.
        auto sigGain = [&](uint32_t m) {
            // For v = 13 at s = 3 the decoder rebuilds 12, so the gain is 169 - 1 = 168.
            const double v = double(m);
            const double e = v - oneHalf;
            return v * v - e * e;
        };
        // Codes this plane's bit of a coefficient not yet significant, in its
        // zero-coding context, and its sign when it becomes significant.
        auto codeZeroCoded = [&](uint32_t* f, size_t i, uint32_t v) {
            const int bit = (mag[i] & bitMask) ? 1 : 0;
            mq.Code(bit, zc[v & 0xFF]);
            if (bit) {
                codeSign(f, i);
                dist += sigGain(mag[i] & uint32_t(low));
            }
        };
        // Nothing is significant yet at the top plane, so the first two passes would be empty.
        if (s != top) {
            // Significance propagation.
            forEachInStripes([&](uint32_t* f, size_t i) {
                const uint32_t v = *f;
                // Takes insignificant coefficients with a significant neighbour. They are marked
                // visited even when the bit is 0, so that cleanup does not code them twice.
                if ((v & kSig) || !(v & 0xFF)) return;
                codeZeroCoded(f, i, v);
                *f |= kVisit;
            });
            if (endPass()) break;
            // Magnitude refinement.
            forEachInStripes([&](uint32_t* f, size_t i) {
                const uint32_t v = *f;
                // Coefficients that became significant in this plane's propagation pass carry
                // kVisit and are skipped, their bit being coded already.
                if ((v & (kSig | kVisit)) != kSig) return;
                const int bit = (mag[i] & bitMask) ? 1 : 0;
                mq.Code(bit, (v & kRefined) ? 16 : ((v & 0xFF) ? 15 : 14));
                *f |= kRefined;
                const double t = double(uint64_t(mag[i]) & low);
                // The estimate moves from the middle of the old interval to the middle of the half
                // chosen. At s = 3, t = 13 gains 25 - 1 = 24, while t = 9 gives 1 - 9 = -8, so a
                // refinement can raise the error.
                const double before = t - one, after = t - (bit ? one : 0.0) - half;
                dist += before * before - after * after;
            });
            if (endPass()) break;
        }
        // Cleanup.
        for (int y0 = 0; y0 < height; y0 += 4) {
            const int rows = std::min(4, height - y0);
            for (int x = 0; x < width; ++x) {
                uint32_t* f = f0 + size_t(y0) * stride + x;
                size_t i = size_t(y0) * width + x;
                int r = 0;
                // A full column of four with no significance, marks or significant neighbours is
                // coded as one run. All zeros cost a single 0; a first one at row 2 sends 1, then
                // the position bits 1 and 0.
                if (rows == 4 &&
                    !((f[0] | f[stride] | f[2 * stride] | f[3 * stride]) & (kSig | kVisit | 0xFF))) {
                    int first = 4;
                    for (int k = 0; k < 4; ++k)
                        if (mag[i + size_t(k) * width] & bitMask) {
                            first = k;
                            break;
                        }
                    mq.Code(first < 4, kCtxRunLength);
                    if (first == 4) continue;
                    mq.Code(first >> 1, kCtxUniform);
                    mq.Code(first & 1, kCtxUniform);
                    f += size_t(first) * stride;
                    i += size_t(first) * width;
                    codeSign(f, i);
                    dist += sigGain(mag[i] & uint32_t(low));
                    // The first one bit is implied by the run position, so only its sign was
                    // coded; the rows below it continue in the ordinary way.
                    r = first + 1;
                    f += stride;
                    i += size_t(width);
                }
                for (; r < rows; ++r, f += stride, i += size_t(width)) {
                    const uint32_t v = *f;
                    // Clearing the mark here lets the next plane's refinement pick the coefficient
                    // up again.
                    if (v & (kSig | kVisit)) {
                        *f = v & ~kVisit;
                        continue;
                    }
                    codeZeroCoded(f, i, v);
                }
            }
        }
        if (endPass()) break;
    }
    const size_t length = mq.Flush();
    codeword.assign(reinterpret_cast<const char*>(out_.data()) + 1, length);
    // A truncated codeword never ends on 0xFF: decoders would take the
    // byte after it for a marker's second byte.
    for (int32_t& r : passRates) {
        // Needed counts pending bytes that the flush may have dropped, so it can exceed the real
        // length.
        r = std::min<int32_t>(r, int32_t(length));
        if (r > 1 && uint8_t(codeword[size_t(r) - 1]) == 0xFF) --r;
    }
    // At least one pass has run by now, so back() is valid.
    passRates.back() = int32_t(length);
    return true;
}

}  // namespace zorva

#include "images/j2k_t1_decode.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// The hot helpers below run for every coded symbol; the compiler's size
// heuristics would otherwise leave them as calls.
#if defined(__GNUC__)
#define ZORVA_T1_INLINE [[gnu::always_inline]] inline
#else
#define ZORVA_T1_INLINE inline
#endif

namespace zorva {

namespace {

// One flags word per coefficient in a grid with a border of one, so that
// neighbours are read without bounds tests. The low byte holds the
// significance of the eight neighbours in the order the zero-coding table
// takes; the next four bits the signs of the four direct neighbours.
enum : uint32_t {
    kW = 1u << 0,
    kE = 1u << 1,
    kN = 1u << 2,
    kS = 1u << 3,
    kNW = 1u << 4,
    kNE = 1u << 5,
    kSW = 1u << 6,
    kSE = 1u << 7,
    kWNeg = 1u << 8,
    kENeg = 1u << 9,
    kNNeg = 1u << 10,
    kSNeg = 1u << 11,
    kSig = 1u << 12,
    kVisited = 1u << 13,
    kRefined = 1u << 14,
    kNeg = 1u << 15,
};
constexpr uint32_t kNeighbours = 0xFF;
// With vertically causal contexts the stripe below reads as not significant.
constexpr uint32_t kBelow = kS | kSW | kSE | kSNeg;

// Largest padded grid: (w + 2)(h + 2) = wh + 2(w + h) + 4 with wh <= 4096 and
// w + h largest at 1024 x 4.
constexpr size_t kMaxPadded = kT1MaxArea + 2 * (kT1MaxSide + kT1MaxArea / kT1MaxSide) + 4;

// Sign context (Table D.3) as context << 1 | XOR bit, indexed by the four
// direct neighbours' significance (low nibble) and signs (high nibble).
constexpr std::array<uint8_t, 256> BuildSc() {
    std::array<uint8_t, 256> t{};
    for (int m = 0; m < 256; ++m) {
        auto contrib = [m](int k) { return ((m >> k) & 1) ? (((m >> (k + 4)) & 1) ? -1 : 1) : 0; };
        const int h = std::clamp(contrib(0) + contrib(1), -1, 1);
        const int v = std::clamp(contrib(2) + contrib(3), -1, 1);
        constexpr int kTable[3][3] = {{13, 12, 11}, {10, 9, 10}, {11, 12, 13}};
        const int ctx = kTable[1 - h][1 - v];
        const int x = (h == -1 || (h == 0 && v == -1)) ? 1 : 0;
        t[m] = static_cast<uint8_t>(ctx << 1 | x);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kSc = BuildSc();

inline uint32_t ScIndex(uint32_t f) { return (f & 0xF) | ((f >> 4) & 0xF0); }

// The arithmetic decoder of one segment, the software form of the standard's
// DECODE with its registers in locals of the block decoder once inlined.
// Past the segment it reads as a marker, so no byte outside it is touched.
struct Mq {
    const MQState* states;
    const uint8_t* p;
    const uint8_t* end;
    uint32_t a;
    uint32_t c;
    int ct;

    void Start(const uint8_t* begin, const uint8_t* stop) {
        p = begin;
        end = stop;
        c = p < end ? static_cast<uint32_t>(*p) << 16 : 0xFF00;
        ByteIn();
        c <<= 7;
        ct -= 7;
        a = 0x8000;
    }

    void ByteIn() {
        if (p >= end) {
            c += 0xFF00;
            ct = 8;
            return;
        }
        const uint32_t next = p + 1 < end ? p[1] : 0xFFu;
        if (*p == 0xFF) {
            if (next > 0x8F) {
                c += 0xFF00;
                ct = 8;
            } else {
                ++p;
                c += next << 9;
                ct = 7;
            }
        } else {
            ++p;
            c += next << 8;
            ct = 8;
        }
    }

    ZORVA_T1_INLINE void Renorm() {
        do {
            if (ct == 0) ByteIn();
            a <<= 1;
            c <<= 1;
            --ct;
        } while ((a & 0x8000) == 0);
    }

    ZORVA_T1_INLINE int Decode(uint8_t& cx) {
        const MQState& st = states[cx];
        const uint32_t qe = st.qe;
        a -= qe;
        int d;
        if ((c >> 16) < qe) {
            if (a < qe) {
                d = st.mps;
                cx = st.nextMps;
            } else {
                d = st.mps ^ 1;
                cx = st.nextLps;
            }
            a = qe;
            Renorm();
            return d;
        }
        c -= qe << 16;
        if (a & 0x8000) return st.mps;
        if (a < qe) {
            d = st.mps ^ 1;
            cx = st.nextLps;
        } else {
            d = st.mps;
            cx = st.nextMps;
        }
        Renorm();
        return d;
    }
};

// Raw (bypassed) passes: bits most significant first; after a 0xFF byte the
// next byte's top bit is a stuffed 0 and is skipped. Past the segment every
// byte reads as 0xFF.
struct Raw {
    const uint8_t* p;
    const uint8_t* end;
    uint32_t c;
    int ct;

    void Start(const uint8_t* begin, const uint8_t* stop) {
        p = begin;
        end = stop;
        c = 0;
        ct = 0;
    }

    ZORVA_T1_INLINE int Decode() {
        if (ct == 0) {
            const bool stuffed = c == 0xFF;
            c = p < end ? *p++ : 0xFFu;
            ct = stuffed ? 7 : 8;
        }
        --ct;
        return static_cast<int>((c >> ct) & 1);
    }
};

void InitContexts(uint8_t* ctx) {
    // Entry 2 * state + mps: uniform state 46, run length 3, first zero-coding 4.
    std::fill(ctx, ctx + kT1Contexts, uint8_t{0});
    ctx[kCtxUniform] = 2 * 46;
    ctx[kCtxRunLength] = 2 * 3;
    ctx[0] = 2 * 4;
}

class BlockDecoder {
public:
    BlockDecoder(int width, int height, int orientation, bool causal, uint32_t* flags, uint32_t* mag)
        : w_(width),
          h_(height),
          stride_(static_cast<ptrdiff_t>(width) + 2),
          zc_(kZeroCodingTable[static_cast<size_t>(std::clamp(orientation, 0, 2))].data()),
          below_(causal ? ~kBelow : ~0u),
          flags_(flags),
          mag_(mag) {}

    Mq mq{};
    Raw raw{};
    uint8_t ctx[kT1Contexts] = {};

    // Marks the coefficient at padded index i significant with the sign and
    // tells its eight neighbours.
    ZORVA_T1_INLINE void MakeSignificant(ptrdiff_t i, int neg) {
        uint32_t* f = flags_ + i;
        const uint32_t n = neg ? 1u : 0u;
        f[0] |= kSig | (n * kNeg);
        f[-1] |= kE | (n * kENeg);
        f[1] |= kW | (n * kWNeg);
        f[-stride_] |= kS | (n * kSNeg);
        f[stride_] |= kN | (n * kNNeg);
        f[-stride_ - 1] |= kSE;
        f[-stride_ + 1] |= kSW;
        f[stride_ - 1] |= kNE;
        f[stride_ + 1] |= kNW;
    }

    // Each pass works on local copies of the decoder and the contexts, which
    // then stay in registers: through the members, every flags store could
    // alias them. run(m, rw, cx) is the pass on those copies.
    template <class Run>
    ZORVA_T1_INLINE void OnLocalState(Run run) {
        Mq m = mq;
        Raw rw = raw;
        uint8_t cx[kT1Contexts];
        std::copy(ctx, ctx + kT1Contexts, cx);
        run(m, rw, cx);
        mq = m;
        raw = rw;
        std::copy(cx, cx + kT1Contexts, ctx);
    }

    // Visits the coefficients in stripe order, four rows a column, column by
    // column: visit(i, mg, r) for padded index i, magnitude mg, row r of the
    // stripe. A full stripe column that idle(top) says has nothing to code is
    // passed over.
    template <class Idle, class Visit>
    ZORVA_T1_INLINE void ForEachInStripes(Idle idle, Visit visit) {
        for (int y0 = 0; y0 < h_; y0 += 4) {
            const int rows = std::min(4, h_ - y0);
            for (int x = 0; x < w_; ++x) {
                if (rows == 4 && idle(Pad(x, y0))) continue;
                ptrdiff_t i = Pad(x, y0);
                uint32_t* mg = mag_ + static_cast<size_t>(y0) * w_ + x;
                for (int r = 0; r < rows; ++r, i += stride_, mg += w_) visit(i, mg, r);
            }
        }
    }

    template <bool kRaw>
    void Significance(uint32_t bit) {
        OnLocalState([&](Mq& m, Raw& rw, uint8_t* cx) {
            // A stripe column where no coefficient has a significant
            // neighbour has nothing to code.
            auto idle = [&](ptrdiff_t t) {
                const uint32_t any = flags_[t] | flags_[t + stride_] | flags_[t + 2 * stride_] |
                                     (flags_[t + 3 * stride_] & below_);
                return !(any & kNeighbours);
            };
            ForEachInStripes(idle, [&](ptrdiff_t i, uint32_t* mg, int r) {
                uint32_t f = flags_[i];
                if (r == 3) f &= below_;
                if ((f & kSig) || !(f & kNeighbours)) return;
                int one;
                if constexpr (kRaw)
                    one = rw.Decode();
                else
                    one = m.Decode(cx[zc_[f & kNeighbours]]);
                if (one) {
                    *mg |= bit;
                    MakeSignificant(i, DecodeSign<kRaw>(m, rw, cx, f));
                }
                flags_[i] |= kVisited;
            });
        });
    }

    template <bool kRaw>
    void Refinement(uint32_t bit) {
        OnLocalState([&](Mq& m, Raw& rw, uint8_t* cx) {
            auto idle = [&](ptrdiff_t t) {
                const uint32_t any =
                    flags_[t] | flags_[t + stride_] | flags_[t + 2 * stride_] | flags_[t + 3 * stride_];
                return !(any & kSig);
            };
            ForEachInStripes(idle, [&](ptrdiff_t i, uint32_t* mg, int r) {
                uint32_t f = flags_[i];
                if ((f & (kSig | kVisited)) != kSig) return;
                if (r == 3) f &= below_;
                int one;
                if constexpr (kRaw) {
                    one = rw.Decode();
                } else {
                    const int c = (f & kRefined) ? 16 : ((f & kNeighbours) ? 15 : 14);
                    one = m.Decode(cx[c]);
                }
                if (one) *mg |= bit;
                flags_[i] |= kRefined;
            });
        });
    }

    // Also clears every visited flag, ready for the next bit-plane.
    void Cleanup(uint32_t bit) {
        OnLocalState([&](Mq& m, Raw& rw, uint8_t* cx) {
            for (int y0 = 0; y0 < h_; y0 += 4) {
                const int rows = std::min(4, h_ - y0);
                for (int x = 0; x < w_; ++x) {
                    const ptrdiff_t top = Pad(x, y0);
                    uint32_t* m0 = mag_ + static_cast<size_t>(y0) * w_ + x;
                    int r = 0;
                    if (rows == 4) {
                        const uint32_t any = flags_[top] | flags_[top + stride_] | flags_[top + 2 * stride_] |
                                             (flags_[top + 3 * stride_] & below_);
                        if ((any & (kSig | kVisited | kNeighbours)) == 0) {
                            if (!m.Decode(cx[kCtxRunLength])) continue;
                            r = m.Decode(cx[kCtxUniform]) << 1;
                            r |= m.Decode(cx[kCtxUniform]);
                            const ptrdiff_t i = top + r * stride_;
                            uint32_t f = flags_[i];
                            if (r == 3) f &= below_;
                            m0[static_cast<size_t>(r) * w_] |= bit;
                            MakeSignificant(i, DecodeSign<false>(m, rw, cx, f));
                            ++r;
                        }
                    }
                    ptrdiff_t i = top + r * stride_;
                    uint32_t* mg = m0 + static_cast<size_t>(r) * w_;
                    for (; r < rows; ++r, i += stride_, mg += w_) {
                        uint32_t f = flags_[i];
                        if (!(f & (kSig | kVisited))) {
                            if (r == 3) f &= below_;
                            if (m.Decode(cx[zc_[f & kNeighbours]])) {
                                *mg |= bit;
                                MakeSignificant(i, DecodeSign<false>(m, rw, cx, f));
                            }
                        }
                        flags_[i] &= ~kVisited;
                    }
                }
            }
        });
    }

private:
    ptrdiff_t Pad(int x, int y) const { return (static_cast<ptrdiff_t>(y) + 1) * stride_ + x + 1; }

    template <bool kRaw>
    ZORVA_T1_INLINE static int DecodeSign(Mq& m, Raw& rw, uint8_t* cx, uint32_t f) {
        if constexpr (kRaw) {
            (void)f;
            return rw.Decode();
        } else {
            const uint32_t t = kSc[ScIndex(f)];
            return m.Decode(cx[t >> 1]) ^ static_cast<int>(t & 1);
        }
    }

    int w_;
    int h_;
    ptrdiff_t stride_;
    const uint8_t* zc_;
    uint32_t below_;
    uint32_t* flags_;
    uint32_t* mag_;
};

}  // namespace

int T1DecodeBlock(std::string_view data, std::span<const T1Segment> segments, int width, int height,
                  int orientation, int bitPlanes, int style, int32_t* out) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::fill(out, out + count, 0);
    if (bitPlanes <= 0 || bitPlanes > 31) return 0;

    uint32_t flags[kMaxPadded];
    const size_t padded = (static_cast<size_t>(width) + 2) * (static_cast<size_t>(height) + 2);
    std::fill(flags, flags + padded, 0u);
    // Magnitudes are built in the output, then signed at the end.
    uint32_t* mag = reinterpret_cast<uint32_t*>(out);

    BlockDecoder dec(width, height, orientation, (style & kCblkVerticalCausal) != 0, flags, mag);
    dec.mq.states = GStates().data();
    InitContexts(dec.ctx);

    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const int total = 3 * bitPlanes - 2;
    int pass = 0;
    bool damaged = false;
    for (const T1Segment& seg : segments) {
        if (pass >= total || damaged) break;
        const size_t start = std::min(seg.start, data.size());
        const size_t length = std::min(seg.length, data.size() - start);
        const int limit = std::min(T1SegmentPassLimit(style, pass), total - pass);
        const int passes = std::clamp(seg.passes, 0, limit);
        if (passes == 0) continue;
        // A segment is raw when it starts on a bypassed significance or
        // refinement pass; its limit keeps it off the next cleanup pass.
        const int kind = pass == 0 ? 2 : (pass - 1) % 3;
        const bool raw = (style & kCblkBypass) && pass >= 10 && kind != 2;
        if (raw)
            dec.raw.Start(bytes + start, bytes + start + length);
        else
            dec.mq.Start(bytes + start, bytes + start + length);
        for (int k = 0; k < passes; ++k, ++pass) {
            const int type = pass == 0 ? 2 : (pass - 1) % 3;
            const int plane = bitPlanes - 1 - (pass + 2) / 3;
            const uint32_t bit = 1u << plane;
            if (type == 0) {
                if (raw)
                    dec.Significance<true>(bit);
                else
                    dec.Significance<false>(bit);
            } else if (type == 1) {
                if (raw)
                    dec.Refinement<true>(bit);
                else
                    dec.Refinement<false>(bit);
            } else {
                dec.Cleanup(bit);
                if (style & kCblkSegmentSymbols) {
                    int symbol = 0;
                    for (int s = 0; s < 4; ++s) symbol = symbol << 1 | dec.mq.Decode(dec.ctx[kCtxUniform]);
                    // A wrong symbol means this pass was damaged; later passes
                    // would only add noise, so decoding ends here.
                    if (symbol != 0xA) damaged = true;
                }
            }
            if (style & kCblkReset) InitContexts(dec.ctx);
            if (damaged) {
                ++pass;
                break;
            }
        }
    }

    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const uint32_t* f = flags + (y + 1) * (static_cast<size_t>(width) + 2) + 1;
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            const size_t i = y * static_cast<size_t>(width) + x;
            const int32_t m = static_cast<int32_t>(mag[i] & 0x7FFFFFFFu);
            out[i] = (f[x] & kNeg) ? -m : m;
        }
    }
    return pass;
}

}  // namespace zorva

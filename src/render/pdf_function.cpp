#include "render/pdf_function.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "render/ps_calculator.h"

namespace zorva {

namespace {

// A sampled function interpolates over 2^k corners, k being the inputs that
// fall between two samples. Past this many such inputs it gives no value
// rather than spend minutes on one evaluation.
constexpr size_t kMaxInterpolatedInputs = 16;

// The interval of a pair given in either order.
std::pair<double, double> Ordered(double a, double b) { return a <= b ? std::pair{a, b} : std::pair{b, a}; }

// Clamps into [lo, hi]; a value that is not a number takes the lower end,
// so nothing that is not a number leaves a clipped input or output.
double ClampPair(double v, double a, double b) {
    const auto [lo, hi] = Ordered(a, b);
    if (std::isnan(v)) return lo;
    return v < lo ? lo : (v > hi ? hi : v);
}

// Input i clipped to its Domain pair; inputs without a pair pass unchanged
// and inputs not given count as 0.
double ClippedInput(const std::vector<double>& domain, const double* x, size_t count, size_t i) {
    if (i >= count) return 0.0;
    if (2 * i + 1 >= domain.size()) return x[i];
    return ClampPair(x[i], domain[2 * i], domain[2 * i + 1]);
}

uint64_t SatAdd(uint64_t a, uint64_t b) {
    uint64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<uint64_t>::max() : r;
}

uint64_t SatMul(uint64_t a, uint64_t b) {
    uint64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<uint64_t>::max() : r;
}

// Sample number q of a table of big-endian bit fields of width bits
// (1 to 64). A sample cut by the end keeps the bits that were there, as a
// smaller number; one that starts past the end is 0. Saturated indexes
// (from SatAdd, SatMul) always lie past the end.
uint64_t ReadSample(const std::string& samples, uint64_t q, uint32_t bits) {
    const uint64_t totalBits = static_cast<uint64_t>(samples.size()) * 8;
    if (q >= totalBits / bits + 1) return 0;
    const uint64_t start = q * bits;  // below totalBits + bits: no overflow
    if (start >= totalBits) return 0;
    const uint64_t end = std::min(start + bits, totalBits);
    const auto* data = reinterpret_cast<const unsigned char*>(samples.data());
    uint64_t v = 0;
    for (uint64_t pos = start; pos < end;) {
        const uint32_t inByte = static_cast<uint32_t>(pos & 7);
        const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(8 - inByte, end - pos));
        const uint32_t field = (data[pos >> 3] >> (8 - inByte - take)) & ((1u << take) - 1);
        v = (v << take) | field;
        pos += take;
    }
    return v;
}

}  // namespace

PdfFunction::PdfFunction() = default;
PdfFunction::~PdfFunction() = default;

std::unique_ptr<PdfFunction> PdfFunction::NewType0(std::vector<double> domain, std::vector<double> range,
                                                   std::vector<double> encode, std::vector<double> decode,
                                                   std::vector<int32_t> size, int32_t bitsPerSample,
                                                   std::string samples) {
    auto f = std::make_unique<PdfFunction>();
    f->Type = 0;
    f->Domain = std::move(domain);
    f->Range = std::move(range);
    f->Encode = std::move(encode);
    f->Decode = std::move(decode);
    f->Size = std::move(size);
    f->BitsPerSample = bitsPerSample;
    f->Samples = std::move(samples);
    return f;
}

std::unique_ptr<PdfFunction> PdfFunction::NewType2(std::vector<double> domain, std::vector<double> c0,
                                                   std::vector<double> c1, double n) {
    auto f = std::make_unique<PdfFunction>();
    f->Type = 2;
    f->Domain = domain.size() < 2 ? std::vector<double>{0, 1} : std::move(domain);
    f->C0 = std::move(c0);
    f->C1 = std::move(c1);
    f->N = n;
    return f;
}

std::unique_ptr<PdfFunction> PdfFunction::NewType3(std::vector<double> domain,
                                                   std::vector<std::unique_ptr<PdfFunction>> functions,
                                                   std::vector<double> bounds,
                                                   std::vector<double> stitchEncode) {
    auto f = std::make_unique<PdfFunction>();
    f->Type = 3;
    f->Domain = domain.size() < 2 ? std::vector<double>{0, 1} : std::move(domain);
    f->Functions = std::move(functions);
    f->Bounds = std::move(bounds);
    f->StitchEncode = std::move(stitchEncode);
    return f;
}

std::unique_ptr<PdfFunction> PdfFunction::NewType4(std::vector<double> domain, std::vector<double> range,
                                                   const std::string& program) {
    auto f = std::make_unique<PdfFunction>();
    f->Type = 4;
    f->Domain = std::move(domain);
    f->Range = std::move(range);
    const PSBlock* root = nullptr;
    // The blocks are kept whatever the parse reports: a stray closing brace
    // after a complete procedure leaves a usable program.
    ParsePSCalculator(program, root, f->Program);
    return f;
}

std::vector<double> PdfFunction::Eval(const std::vector<double>& inputs) const {
    std::vector<double> out;
    EvalInto(inputs.data(), inputs.size(), out);
    return out;
}

void PdfFunction::EvalInto(const double* inputs, size_t count, std::vector<double>& out) const {
    out.clear();
    if (!inputs) count = 0;
    switch (Type) {
        case 0:
            EvalType0(inputs, count, out);
            break;
        case 2:
            EvalType2(inputs, count, out);
            break;
        case 3:
            EvalType3(inputs, count, out);
            break;
        case 4:
            EvalType4(inputs, count, out);
            break;
        default:
            return;
    }
    if (Range.size() < 2) return;
    for (size_t j = 0; j < out.size() && 2 * j + 1 < Range.size(); ++j)
        out[j] = ClampPair(out[j], Range[2 * j], Range[2 * j + 1]);
}

void PdfFunction::EvalType2(const double* x, size_t count, std::vector<double>& out) const {
    double t = count > 0 ? ClippedInput(Domain, x, count, 0) : 0.0;
    if (N != 1.0) t = std::pow(t, N);
    const size_t n = std::max({C0.size(), C1.size(), size_t{1}});
    out.resize(n);
    for (size_t j = 0; j < n; ++j) {
        const double c0 = j < C0.size() ? C0[j] : 0.0;
        const double c1 = j < C1.size() ? C1[j] : 0.0;
        out[j] = c0 + t * (c1 - c0);
    }
}

void PdfFunction::EvalType3(const double* x, size_t count, std::vector<double>& out) const {
    if (Functions.empty()) return;
    const double v = count > 0 ? ClippedInput(Domain, x, count, 0) : 0.0;
    const size_t k = Bounds.size();
    size_t b = k;
    for (size_t i = 0; i < k; ++i) {
        if (Bounds[i] > v) {
            b = i;
            break;
        }
    }
    const size_t d = std::min(b, Functions.size() - 1);
    const double lo = d == 0 ? (Domain.empty() ? 0.0 : Domain[0]) : Bounds[d - 1];
    const double hi = d < k ? Bounds[d] : (Domain.size() < 2 ? 1.0 : Domain[1]);
    double e0 = 0, e1 = 1;
    if (2 * d + 1 < StitchEncode.size()) {
        e0 = StitchEncode[2 * d];
        e1 = StitchEncode[2 * d + 1];
    }
    const double t = lo == hi ? e0 : e0 + (v - lo) * (e1 - e0) / (hi - lo);
    if (!Functions[d]) return;
    Functions[d]->EvalInto(&t, 1, out);
}

void PdfFunction::EvalType0(const double* x, size_t count, std::vector<double>& out) const {
    const size_t m = Size.size();
    if (m == 0) return;
    // A width beyond 64 bits is no sample this reader knows; such a table
    // reads as zeros, as one with no width does.
    const uint32_t bits =
        BitsPerSample >= 1 && BitsPerSample <= 64 ? static_cast<uint32_t>(BitsPerSample) : 0;
    const double maxv = BitsPerSample > 0 ? std::ldexp(1.0, BitsPerSample) - 1.0 : 1.0;

    // Inputs whose coordinate falls between two samples; the others add
    // their lower sample's offset to base and weigh 1 at every corner.
    struct Between {
        uint64_t stride;  // saturated
        double f;
    };
    std::array<Between, kMaxInterpolatedInputs> between{};
    size_t k = 0;
    uint64_t base = 0;
    uint64_t stride = 1;
    for (size_t i = 0; i < m; ++i) {
        const int32_t s = Size[i];
        if (s < 1) return;  // no samples along this input
        double e0 = 0, e1 = static_cast<double>(s) - 1;
        if (2 * i + 1 < Encode.size()) {
            e0 = Encode[2 * i];
            e1 = Encode[2 * i + 1];
        }
        double a = 0, b = 1;
        if (2 * i + 1 < Domain.size()) {
            a = Domain[2 * i];
            b = Domain[2 * i + 1];
        }
        const double xi = ClippedInput(Domain, x, count, i);
        double e = a == b ? e0 : e0 + (xi - a) * (e1 - e0) / (b - a);
        const double top = static_cast<double>(s) - 1;
        if (std::isnan(e)) e = 0;
        e = std::clamp(e, 0.0, top);
        const double lo = std::floor(e);
        const double f = e - lo;
        const auto loIndex = static_cast<uint64_t>(lo);
        base = SatAdd(base, SatMul(loIndex, stride));
        // f is 0 at the last sample, so hi = lo + 1 stays inside the table.
        if (f != 0) {
            if (k == kMaxInterpolatedInputs) {
                out.clear();
                return;
            }
            between[k++] = {stride, f};
        }
        stride = SatMul(stride, static_cast<uint64_t>(s));
    }

    const size_t n = Range.size() >= 2 ? Range.size() / 2 : 1;
    out.assign(n, 0.0);
    const uint64_t corners = uint64_t{1} << k;
    for (uint64_t c = 0; c < corners; ++c) {
        double w = 1;
        uint64_t index = base;
        for (size_t i = 0; i < k; ++i) {
            if (c & (uint64_t{1} << i)) {
                w *= between[i].f;
                index = SatAdd(index, between[i].stride);
            } else {
                w *= 1 - between[i].f;
            }
        }
        if (w == 0) continue;
        const uint64_t first = SatMul(index, n);
        for (size_t j = 0; j < n; ++j) {
            const uint64_t sample = bits ? ReadSample(Samples, SatAdd(first, j), bits) : 0;
            out[j] += w * static_cast<double>(sample);
        }
    }
    for (size_t j = 0; j < n; ++j) {
        double dmin = 0, dmax = 1;
        if (2 * j + 1 < Decode.size()) {
            dmin = Decode[2 * j];
            dmax = Decode[2 * j + 1];
        } else if (2 * j + 1 < Range.size()) {
            dmin = Range[2 * j];
            dmax = Range[2 * j + 1];
        }
        out[j] = dmin + out[j] * (dmax - dmin) / maxv;
    }
}

void PdfFunction::EvalType4(const double* x, size_t count, std::vector<double>& out) const {
    // The outputs are taken from the operand stack, so the stack is out itself.
    out.resize(count);
    for (size_t i = 0; i < count; ++i) out[i] = ClippedInput(Domain, x, count, i);
    if (!Program.empty()) {
        thread_local std::vector<const PSBlock*> procedures;
        procedures.clear();
        const bool finished = EvalPSBlock(Program.front().get(), out, procedures);
        procedures.clear();
        if (!finished) {
            out.clear();
            return;
        }
    }
    size_t n = Range.size() >= 2 ? Range.size() / 2 : out.size();
    n = std::min(n, out.size());
    out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(n));
}

}  // namespace zorva

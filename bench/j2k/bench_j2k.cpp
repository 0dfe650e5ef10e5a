// Speed of the JPEG 2000 decoder and encoder beside opj_decompress and
// opj_compress.
//
// BM_Decode/<file>: J2KDecode on a 4000 x 3000 RGB picture coded by
// opj_compress at 1 bit per pixel (-r 24), on the reversible and on the
// irreversible (-I) path, held in memory; beside opj_decompress -threads 1
// writing a PPM into the input folder.
// BM_Encode/<path>: J2KEncode of the same picture (held in memory, NL 5,
// one tile, one layer, 64 x 64 code-blocks: opj_compress's defaults),
// reversible without a target and irreversible at 1 bit per pixel
// (targetBytes = w * h / 8); beside opj_compress -threads 1 reading the PPM
// and writing the stream (no -r for lossless; -I -r 24 for 1 bpp).
// Each encode line gives both streams' PSNR against the picture (both decoded
// by J2KDecode, within 1 of opj_decompress). BM_RateTable/irreversible:
// PSNR and size of ours (9/7 and 5/3) beside opj_compress -I -r at several
// ratios, the equal-PSNR comparison; untimed.
// The peer is timed as a whole child process (start-up, file reading and
// writing included); ours in process. Median of kRuns runs, alternating, so
// the ratio (ours / peer) holds on a busy machine where absolute times do not.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../support/bench_inputs.h"
#include "../support/bench_timing.h"
#include "images/image_loader.h"
#include "images/j2k_encoder.h"

namespace {

using benchtiming::FileSize;
using benchtiming::Median;
using benchtiming::ReadWhole;
using benchtiming::RunQuiet;
using benchtiming::Seconds;

constexpr int kRuns = 5;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Appended to the shared photo script.
const char* const kMakeInputs = R"PY(
ppm = os.path.join(out, "photo.ppm")
im.save(ppm)
subprocess.run(["opj_compress", "-i", ppm, "-o", os.path.join(out, "rev.j2k"), "-r", "24"], check=True,
               stdout=subprocess.DEVNULL)
subprocess.run(["opj_compress", "-i", ppm, "-o", os.path.join(out, "irr.j2k"), "-r", "24", "-I"], check=True,
               stdout=subprocess.DEVNULL)
)PY";

struct Inputs : benchtiming::PhotoInputs {
    Inputs() : PhotoInputs("zorva_bench_j2k", kWidth, kHeight, kMakeInputs) {}
};

const Inputs& TheInputs() {
    static const Inputs inputs;
    return inputs;
}

void BM_Decode(benchmark::State& state, const char* file) {
    const Inputs& inputs = TheInputs();
    if (!inputs.Made()) {
        state.SkipWithError("the inputs could not be made (python3-pil, opj_compress)");
        return;
    }
    const std::string bytes = ReadWhole(inputs.Path(file));
    const std::vector<std::string> peer = {"opj_decompress",
                                           "-threads",
                                           "1",
                                           "-i",
                                           inputs.Path(file),
                                           "-o",
                                           inputs.Path(std::string(file) + ".ppm")};
    for (auto _ : state) {
        std::vector<double> ours, theirs;
        bool decoded = true, converted = true;
        for (int run = 0; run < kRuns && decoded && converted; ++run) {
            ours.push_back(Seconds(
                [&] {
                    std::string out;
                    int32_t w = 0, h = 0, c = 0, d = 0;
                    return zorva::J2KDecode(bytes, out, w, h, c, d, 0) && w == kWidth && h == kHeight &&
                           c == 3;
                },
                decoded));
            theirs.push_back(Seconds([&] { return RunQuiet(peer); }, converted));
        }
        if (!decoded || !converted) {
            state.SkipWithError(!decoded ? "our decoder refused the file" : "opj_decompress failed");
            break;
        }
        const double zt = Median(ours), pt = Median(theirs);
        state.counters["zorva_ms"] = zt * 1e3;
        state.counters["peer_ms"] = pt * 1e3;
        state.counters["ratio"] = zt / pt;
        std::printf("decode %-8s Zorva %8.1f ms  opj_decompress -threads 1 %8.1f ms  ratio %.2f\n", file,
                    zt * 1e3, pt * 1e3, zt / pt);
    }
}

BENCHMARK_CAPTURE(BM_Decode, reversible, "rev.j2k")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, irreversible, "irr.j2k")->Unit(benchmark::kMillisecond)->Iterations(1);

// PSNR of a decoded stream against the 8-bit RGB samples; 0 when it does
// not decode to that picture.
double Psnr(const std::string& stream, const std::string& samples) {
    std::string out;
    int32_t w = 0, h = 0, c = 0, d = 0;
    if (!zorva::J2KDecode(stream, out, w, h, c, d, 0) || out.size() != samples.size()) return 0;
    double sum = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double e = double(uint8_t(out[i])) - double(uint8_t(samples[i]));
        sum += e * e;
    }
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(out.size()) / sum);
}

void BM_Encode(benchmark::State& state, bool lossless) {
    const Inputs& inputs = TheInputs();
    if (!inputs.Ready()) {
        state.SkipWithError("the inputs could not be made (python3-pil, opj_compress)");
        return;
    }
    const std::string& samples = inputs.Rgb();
    const int target = lossless ? 0 : kWidth * kHeight / 8;
    const std::string peerOut = inputs.Path(lossless ? "peer_rev.j2k" : "peer_irr.j2k");
    std::vector<std::string> peer = {"opj_compress",           "-threads", "1",    "-i",
                                     inputs.Path("photo.ppm"), "-o",       peerOut};
    if (!lossless) peer.insert(peer.end(), {"-I", "-r", "24"});
    for (auto _ : state) {
        std::vector<double> ours, theirs;
        bool encoded = true, converted = true;
        size_t ourSize = 0;
        std::string ourStream;
        for (int run = 0; run < kRuns && encoded && converted; ++run) {
            ours.push_back(Seconds(
                [&] {
                    ourStream = zorva::J2KEncode(samples, kWidth, kHeight, 3, 5, false, lossless, 0, 1, 0, 8,
                                                 nullptr, false, target, false);
                    ourSize = ourStream.size();
                    return !ourStream.empty();
                },
                encoded));
            theirs.push_back(Seconds([&] { return RunQuiet(peer); }, converted));
        }
        if (!encoded || !converted) {
            state.SkipWithError(!encoded ? "our encoder refused the picture" : "opj_compress failed");
            break;
        }
        const double zt = Median(ours), pt = Median(theirs);
        state.counters["zorva_ms"] = zt * 1e3;
        state.counters["peer_ms"] = pt * 1e3;
        state.counters["ratio"] = zt / pt;
        state.counters["zorva_bytes"] = double(ourSize);
        state.counters["peer_bytes"] = FileSize(peerOut);
        const double zp = Psnr(ourStream, samples), pp = Psnr(ReadWhole(peerOut), samples);
        state.counters["zorva_psnr"] = zp;
        state.counters["peer_psnr"] = pp;
        std::printf(
            "encode %-12s Zorva %8.1f ms %9zu bytes %6.2f dB  opj_compress -threads 1 %8.1f ms %9.0f bytes "
            "%6.2f dB  ratio %.2f\n",
            lossless ? "reversible" : "irreversible", zt * 1e3, ourSize, zp, pt * 1e3, FileSize(peerOut), pp,
            zt / pt);
    }
}

BENCHMARK_CAPTURE(BM_Encode, reversible, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Encode, irreversible_1bpp, false)->Unit(benchmark::kMillisecond)->Iterations(1);

// Size and PSNR at opj_compress's compression ratios: ours at the byte
// target of the same ratio on both paths, the peer with -I -r.
void BM_RateTable(benchmark::State& state) {
    const Inputs& inputs = TheInputs();
    if (!inputs.Ready()) {
        state.SkipWithError("the inputs could not be made (python3-pil, opj_compress)");
        return;
    }
    const std::string& samples = inputs.Rgb();
    for (auto _ : state) {
        std::printf("ratio  ours 9/7 bytes    dB   ours 5/3 bytes    dB   opj_compress -I bytes    dB\n");
        for (int ratio : {200, 100, 50, 24, 12}) {
            const int target = int(int64_t(kWidth) * kHeight * 3 / ratio);
            const std::string irr = zorva::J2KEncode(samples, kWidth, kHeight, 3, 5, false, false, 0, 1, 0, 8,
                                                     nullptr, false, target, false);
            const std::string rev = zorva::J2KEncode(samples, kWidth, kHeight, 3, 5, false, true, 0, 1, 0, 8,
                                                     nullptr, false, target, false);
            const std::string peerOut = inputs.Path("rate.j2k");
            const bool ran = RunQuiet({"opj_compress", "-threads", "1", "-i", inputs.Path("photo.ppm"), "-o",
                                       peerOut, "-I", "-r", std::to_string(ratio)});
            const std::string peer = ran ? ReadWhole(peerOut) : std::string();
            std::printf("%5d  %14zu %6.2f  %14zu %6.2f  %21zu %6.2f\n", ratio, irr.size(), Psnr(irr, samples),
                        rev.size(), Psnr(rev, samples), peer.size(), Psnr(peer, samples));
        }
    }
}

BENCHMARK(BM_RateTable)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Speed of the baseline JPEG codec beside libjpeg-turbo's command-line tools.
//
// BM_Encode/<dct>: EncodeJPEG24 at quality 85 on a 6000 x 4000 RGB picture
// held in memory, beside cjpeg coding the same samples from a PPM file to
// /dev/null at -quality 85 -sample 1x1 -baseline (the same tables, no
// subsampling, so the same kind of file), with its default integer DCT and
// with -dct float (the comparable arithmetic: ours works in floating point).
// BM_Decode/<file>/<dct>: DecodeImageRGB on a cjpeg file held in memory
// (4:2:0, its default, 4:4:4, and progressive 4:2:0), beside djpeg writing a
// PPM to /dev/null.
//
// The peer is timed as a whole child process (start-up, file reading and
// writing included); ours is timed in process, from memory. Median of kRuns
// runs; runs alternate, so the ratios (ours / peer, below 1 we are faster)
// hold on a busy machine where absolute times do not.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../support/bench_inputs.h"
#include "../support/bench_timing.h"
#include "images/image_loader.h"

namespace {

using benchtiming::Median;
using benchtiming::ReadWhole;
using benchtiming::RunQuiet;
using benchtiming::Seconds;

constexpr int kRuns = 5;
// A 24-megapixel photo, the size the speed goals are set at.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Appended to the shared photo script.
const char* const kMakeInputs = R"PY(
for y in range(100, h - 100, 60):
    d.text((100, y), "Zorva reads 2718 words " * 12, fill=(250, 250, 250))
ppm = os.path.join(out, "photo.ppm")
im.save(ppm)
subprocess.run(["cjpeg", "-quality", "85", "-outfile", os.path.join(out, "photo_420.jpg"), ppm], check=True)
subprocess.run(["cjpeg", "-quality", "85", "-sample", "1x1", "-outfile", os.path.join(out, "photo_444.jpg"), ppm],
               check=True)
subprocess.run(["cjpeg", "-quality", "85", "-progressive", "-outfile", os.path.join(out, "photo_prog.jpg"), ppm],
               check=True)
)PY";

// The generated files, made once for all cases and removed at exit.
struct Inputs : benchtiming::PhotoInputs {
    Inputs() : PhotoInputs("zorva_bench_jpeg", kWidth, kHeight, kMakeInputs) {}
};

const Inputs& TheInputs() {
    static const Inputs inputs;
    return inputs;
}

void Report(benchmark::State& state, const char* what, const char* peer, double zt, double pt, double bytes) {
    state.counters["zorva_ms"] = zt * 1e3;
    state.counters["peer_ms"] = pt * 1e3;
    state.counters["ratio"] = zt / pt;
    state.counters["MB"] = bytes / 1e6;
    std::printf("%-28s Zorva %8.1f ms  %-22s %8.1f ms  ratio %.2f\n", what, zt * 1e3, peer, pt * 1e3,
                zt / pt);
}

void BM_Encode(benchmark::State& state, bool floatDct) {
    const Inputs& inputs = TheInputs();
    if (!inputs.Ready()) {
        state.SkipWithError("the inputs could not be made (python3-pil, cjpeg)");
        return;
    }
    std::vector<std::string> peer = {"cjpeg", "-quality", "85", "-sample", "1x1", "-baseline"};
    if (floatDct) peer.insert(peer.end(), {"-dct", "float"});
    peer.insert(peer.end(), {"-outfile", "/dev/null", inputs.Path("photo.ppm")});
    for (auto _ : state) {
        std::vector<double> ours, theirs;
        bool encoded = true, converted = true;
        std::string jpeg;
        for (int run = 0; run < kRuns && encoded && converted; ++run) {
            ours.push_back(Seconds(
                [&] { return zorva::EncodeJPEG24(inputs.Rgb(), kWidth, kHeight, 85, 3, jpeg); }, encoded));
            theirs.push_back(Seconds([&] { return RunQuiet(peer); }, converted));
        }
        if (!encoded || !converted) {
            state.SkipWithError(!encoded ? "our encoder failed" : "cjpeg failed");
            break;
        }
        Report(state, "encode 6000x4000 q85 4:4:4", floatDct ? "cjpeg -dct float" : "cjpeg (int DCT)",
               Median(ours), Median(theirs), static_cast<double>(jpeg.size()));
    }
}

void BM_Decode(benchmark::State& state, const char* file, bool floatDct) {
    const Inputs& inputs = TheInputs();
    if (!inputs.Ready()) {
        state.SkipWithError("the inputs could not be made (python3-pil, cjpeg)");
        return;
    }
    const std::string bytes = ReadWhole(inputs.Path(file));
    std::vector<std::string> peer = {"djpeg"};
    if (floatDct) peer.insert(peer.end(), {"-dct", "float"});
    peer.insert(peer.end(), {"-outfile", "/dev/null", inputs.Path(file)});
    for (auto _ : state) {
        std::vector<double> ours, theirs;
        bool decoded = true, converted = true;
        for (int run = 0; run < kRuns && decoded && converted; ++run) {
            ours.push_back(Seconds(
                [&] {
                    int32_t w = 0, h = 0;
                    std::string rgb;
                    return zorva::DecodeImageRGB(bytes, w, h, rgb, std::string()) && w == kWidth &&
                           h == kHeight && rgb.size() == size_t{kWidth} * kHeight * 3;
                },
                decoded));
            theirs.push_back(Seconds([&] { return RunQuiet(peer); }, converted));
        }
        if (!decoded || !converted) {
            state.SkipWithError(!decoded ? "our decoder refused the file" : "djpeg failed");
            break;
        }
        Report(state, (std::string("decode ") + file).c_str(),
               floatDct ? "djpeg -dct float" : "djpeg (int DCT)", Median(ours), Median(theirs),
               static_cast<double>(bytes.size()));
    }
}

BENCHMARK_CAPTURE(BM_Encode, int_dct, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Encode, float_dct, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, s420_int_dct, "photo_420.jpg", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, s420_float_dct, "photo_420.jpg", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, s444_int_dct, "photo_444.jpg", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, s444_float_dct, "photo_444.jpg", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, progressive_int_dct, "photo_prog.jpg", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, progressive_float_dct, "photo_prog.jpg", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

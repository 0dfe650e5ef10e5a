// Speed of the JPEG 2000 decoder beside opj_decompress.
//
// BM_Decode/<file>: J2KDecode on a 4000 x 3000 RGB picture coded by
// opj_compress at 1 bit per pixel (-r 24), on the reversible and on the
// irreversible (-I) path, held in memory; beside opj_decompress -threads 1
// writing a PPM into the input folder. The peer is timed as a whole child
// process (start-up, file reading and writing included); ours in process.
// Median of kRuns runs, alternating, so the ratio (ours / peer) holds on a
// busy machine where absolute times do not.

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

constexpr int kRuns = 3;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const char* const kMakeInputs = R"PY(
import os
import subprocess
import sys

from PIL import Image, ImageChops, ImageDraw

out = sys.argv[1]
w, h = 4000, 3000
red = Image.linear_gradient("L").resize((w, h))
green = Image.radial_gradient("L").resize((w, h))
blue = red.transpose(Image.Transpose.ROTATE_180)
grain = Image.effect_noise((w, h), 12)
im = Image.merge("RGB", [ImageChops.add(b, grain, scale=1.0, offset=-128) for b in (red, green, blue)])
d = ImageDraw.Draw(im)
d.ellipse((800, 600, 2400, 1900), fill=(200, 40, 60))
d.rectangle((2600, 300, 3700, 2700), fill=(20, 180, 90))
ppm = os.path.join(out, "photo.ppm")
im.save(ppm)
subprocess.run(["opj_compress", "-i", ppm, "-o", os.path.join(out, "rev.j2k"), "-r", "24"], check=True,
               stdout=subprocess.DEVNULL)
subprocess.run(["opj_compress", "-i", ppm, "-o", os.path.join(out, "irr.j2k"), "-r", "24", "-I"], check=True,
               stdout=subprocess.DEVNULL)
)PY";

struct Inputs : benchtiming::ScriptInputs {
    Inputs() : ScriptInputs("zorva_bench_j2k", kMakeInputs) {}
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

}  // namespace

// Size of our baseline JPEG files beside the peer encoder's at equal PSNR.
//
// BM_EncodeSize/<sampling>: EncodeJPEG24 at quality 85 on the 6000 x 4000
// photo; djpeg decodes the file and its PSNR against the input is taken.
// cjpeg codes the same PPM at qualities 75 to 95 (with -sample 1x1, ours'
// sampling, or with its default 4:2:0), each file is decoded the same way,
// and the peer's size at our PSNR is interpolated between the two
// qualities around it. Sizes, not times: runs on any machine load.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../support/bench_inputs.h"
#include "../support/bench_timing.h"
#include "images/image_loader.h"

namespace {

using benchtiming::ReadWhole;
using benchtiming::RunQuiet;

// A 24-megapixel photo, the size the speed goals are set at.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Appended to the shared photo script: the same text lines as the speed
// bench, so that both measure the same picture.
const char* const kMakePhoto = R"PY(
for y in range(100, h - 100, 60):
    d.text((100, y), "Zorva reads 2718 words " * 12, fill=(250, 250, 250))
im.save(os.path.join(out, "photo.ppm"))
)PY";

struct Photo : benchtiming::PhotoInputs {
    Photo() : PhotoInputs("zorva_bench_jpeg_size", kWidth, kHeight, kMakePhoto) {}
};

const Photo& ThePhoto() {
    static const Photo photo;
    return photo;
}

// PSNR of djpeg's decode of a file against the photo; negative on failure.
double DecodedPsnr(const Photo& photo, const std::string& jpegPath) {
    const std::string ppmPath = photo.Path("decoded.ppm");
    if (!RunQuiet({"djpeg", "-outfile", ppmPath, jpegPath})) return -1;
    const std::string ppm = ReadWhole(ppmPath);
    if (ppm.size() < photo.Rgb().size()) return -1;
    const char* decoded = ppm.data() + (ppm.size() - photo.Rgb().size());
    double sum = 0;
    for (size_t i = 0; i < photo.Rgb().size(); ++i) {
        const double d = static_cast<unsigned char>(photo.Rgb()[i]) - static_cast<unsigned char>(decoded[i]);
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(photo.Rgb().size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

void BM_EncodeSize(benchmark::State& state, bool peerSubsamples) {
    const Photo& photo = ThePhoto();
    if (!photo.Ready()) {
        state.SkipWithError("the photo could not be made (python3-pil)");
        return;
    }
    for (auto _ : state) {
        std::string jpeg;
        if (!zorva::EncodeJPEG24(photo.Rgb(), kWidth, kHeight, 85, 3, jpeg)) {
            state.SkipWithError("our encoder failed");
            break;
        }
        const std::string oursPath = photo.Path("ours.jpg");
        std::ofstream(oursPath, std::ios::binary) << jpeg;
        const double oursPsnr = DecodedPsnr(photo, oursPath);

        struct Point {
            int quality;
            double size, psnr;
        };
        std::vector<Point> curve;
        bool ok = oursPsnr > 0;
        for (int q : {75, 80, 85, 90, 95}) {
            if (!ok) break;
            const std::string path = photo.Path("peer.jpg");
            std::vector<std::string> argv = {"cjpeg", "-quality", std::to_string(q), "-baseline"};
            if (!peerSubsamples) argv.insert(argv.end(), {"-sample", "1x1"});
            argv.insert(argv.end(), {"-outfile", path, photo.Path("photo.ppm")});
            ok = RunQuiet(argv);
            const double psnr = ok ? DecodedPsnr(photo, path) : -1;
            ok = ok && psnr > 0;
            curve.push_back({q, benchtiming::FileSize(path), psnr});
        }
        if (!ok) {
            state.SkipWithError("cjpeg or djpeg failed");
            break;
        }
        std::printf("%s\n", peerSubsamples ? "peer cjpeg (4:2:0)" : "peer cjpeg -sample 1x1");
        for (const Point& p : curve)
            std::printf("  q%-3d %10.0f bytes %7.3f dB\n", p.quality, p.size, p.psnr);
        // The peer's size at our PSNR, on the line between the qualities
        // around it; outside the curve it is not measured.
        double peerSize = 0;
        for (size_t i = 1; i < curve.size(); ++i) {
            const Point &a = curve[i - 1], &b = curve[i];
            if (oursPsnr >= a.psnr && oursPsnr <= b.psnr)
                peerSize = a.size + (oursPsnr - a.psnr) / (b.psnr - a.psnr) * (b.size - a.size);
        }
        std::printf("  ours q85 %10zu bytes %7.3f dB; peer at that PSNR %10.0f bytes; ratio %.3f\n",
                    jpeg.size(), oursPsnr, peerSize,
                    peerSize > 0 ? static_cast<double>(jpeg.size()) / peerSize : 0);
        state.counters["ours_bytes"] = static_cast<double>(jpeg.size());
        state.counters["ours_dB"] = oursPsnr;
        state.counters["peer_bytes_at_equal_dB"] = peerSize;
        state.counters["size_ratio"] = peerSize > 0 ? static_cast<double>(jpeg.size()) / peerSize : 0;
    }
}

BENCHMARK_CAPTURE(BM_EncodeSize, s444, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EncodeSize, s420, true)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

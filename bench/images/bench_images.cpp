// Images on pages.
//
// BM_RawImagePages: 500 pages, each showing its own 1024 x 768 RGB image of
// raw samples, saved with Flate at the default level; figures in MB of raw
// samples per second, beside the peer library writing the same pages with all
// its compression on. Runs alternate in one process, so the ratios hold on a
// busy machine where the absolute times do not.
//
// BM_JpegPagesDefaultSave: 200 pages of 768 x 576 points, each showing its
// own 2000 x 1500 JPEG file over the whole page, saved with the default
// settings: every JPEG is decoded, shrunk to 150 dpi (1600 x 1200) and coded
// again at the default quality. Four pictures (crops of the shared photo
// with its grain, coded by cjpeg at quality 85) are copied to 200 files, so
// the image-file cache sees 200 files and nothing is done once for all.
// Beside it the peer library places the same files as they are. Times of
// one run with every save thread and with ZORVA_SAVE_THREADS=1, and where
// one thread's time goes (decode, shrink and encode of one picture timed
// alone, times the page count; the rest is other).
//
// BM_FileCacheHits: one unchanged 1024 x 768 BMP file inserted 10,000 times
// (every insert after the first is a hit in the document's image-file cache)
// against decoding the same file 10,000 times; the cache must cost less than
// 2 % of decoding.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../peers/images_peer.h"
#include "../support/bench_inputs.h"
#include "../support/bench_timing.h"
#include "images/image_loader.h"
#include "images/jpeg_bands.h"
#include "serializer/doc_serializer.h"
#include "serializer/image_downsample.h"
#include "zorva.h"

namespace {

using benchtiming::FileSize;
using benchtiming::Median;
using benchtiming::Seconds;

// ZORVA_BENCH_IMAGE_PAGES lowers the page counts for a quick look (profiling).
const int kPages = [] {
    const char* env = std::getenv("ZORVA_BENCH_IMAGE_PAGES");
    int n = 0;
    if (env) std::from_chars(env, env + std::strlen(env), n);
    return n > 0 && n < 500 ? n : 500;
}();
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRuns = 3;
constexpr int kInserts = 10000;

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("bench_images_" + name + "_" + std::to_string(static_cast<long>(getpid()))))
        .string();
}

// Photo-like samples: smooth gradients with a little noise, so that Flate
// has work to do and does not meet a trivial run. kPages - 1 rows more than
// one image: page p shows the window starting at row p, a distinct image for
// every page without generating 500 buffers.
std::vector<uint8_t> MakeSampleStrip() {
    const size_t rowBytes = static_cast<size_t>(kWidth) * 3;
    const size_t rows = static_cast<size_t>(kHeight + kPages - 1);
    std::vector<uint8_t> strip(rowBytes * rows);
    uint32_t noise = 0x12345678u;
    for (size_t y = 0; y < rows; ++y) {
        for (size_t x = 0; x < static_cast<size_t>(kWidth); ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            uint8_t* px = &strip[y * rowBytes + x * 3];
            px[0] = static_cast<uint8_t>((x / 4 + y / 3 + (noise & 7)) & 0xFF);
            px[1] = static_cast<uint8_t>((x / 2 + ((noise >> 3) & 7)) & 0xFF);
            px[2] = static_cast<uint8_t>((y / 5 + 64 + ((noise >> 6) & 3)) & 0xFF);
        }
    }
    return strip;
}

bool ZorvaImagesReference(const std::string& path, const uint8_t* const* samples) {
    void* pdf = pdfNewPDF();
    if (!pdf) return false;
    bool ok = pdfCreateNewPDFA(pdf, path.c_str()) != 0;
    ok = ok && pdfSetCompressionFilter(pdf, ZORVA_FILTER_FLATE) != 0;
    ok = ok && pdfSetPageWidth(pdf, kWidth) != 0 && pdfSetPageHeight(pdf, kHeight) != 0;
    for (int p = 0; p < kPages && ok; ++p) {
        ok = pdfAppend(pdf) != 0;
        ok = ok && pdfInsertRawImage(pdf, samples[p], 24, 3, kWidth, kHeight, 0, 0, kWidth, kHeight) > 0;
        ok = ok && pdfEndPage(pdf) != 0;
    }
    ok = ok && pdfCloseFile(pdf) != 0;
    pdfDeletePDF(pdf);
    return ok;
}

void BM_RawImagePages(benchmark::State& state) {
    const std::vector<uint8_t> strip = MakeSampleStrip();
    std::vector<const uint8_t*> samples;
    for (int p = 0; p < kPages; ++p) samples.push_back(strip.data() + static_cast<size_t>(p) * kWidth * 3);
    const double rawMB = static_cast<double>(kPages) * kWidth * kHeight * 3 / 1e6;
    const std::string ours = TempPath("zorva.pdf");
    const std::string peer = TempPath("peer.pdf");
    for (auto _ : state) {
        // Zorva with its default compression threads, with one thread
        // (ZORVA_SAVE_THREADS=1), and the peer, one after the other.
        std::vector<double> zorvaTimes, oneThreadTimes, peerTimes;
        bool ok = true;
        for (int run = 0; run < kRuns && ok; ++run) {
            bool done = false;
            zorvaTimes.push_back(Seconds([&] { return ZorvaImagesReference(ours, samples.data()); }, done));
            ok = done;
            setenv("ZORVA_SAVE_THREADS", "1", 1);
            oneThreadTimes.push_back(
                Seconds([&] { return ZorvaImagesReference(ours, samples.data()); }, done));
            unsetenv("ZORVA_SAVE_THREADS");
            ok = ok && done;
            peerTimes.push_back(Seconds(
                [&] { return PeerImagesReference(peer, samples.data(), kPages, kWidth, kHeight); }, done));
            ok = ok && done;
        }
        if (!ok) {
            state.SkipWithError("a writer failed");
            break;
        }
        const double zt = Median(zorvaTimes), z1 = Median(oneThreadTimes), pt = Median(peerTimes);
        const double zs = FileSize(ours), ps = FileSize(peer);
        state.counters["zorva_MBps"] = rawMB / zt;
        state.counters["zorva_1thread_MBps"] = rawMB / z1;
        state.counters["peer_MBps"] = rawMB / pt;
        state.counters["size_ratio"] = ps > 0 ? zs / ps : 0;
        std::printf("%d pages of %d x %d RGB raw samples (%.0f MB), median of %d alternating runs\n", kPages,
                    kWidth, kHeight, rawMB, kRuns);
        std::printf("  Zorva  %.2f s  %.1f MB/s  %.0f bytes\n", zt, rawMB / zt, zs);
        std::printf("  Zorva  %.2f s  %.1f MB/s  with ZORVA_SAVE_THREADS=1\n", z1, rawMB / z1);
        std::printf("  peer   %.2f s  %.1f MB/s  %.0f bytes (everything compressed)\n", pt, rawMB / pt, ps);
    }
    for (const std::string& p : {ours, peer}) std::remove(p.c_str());
}

constexpr int kJpegPages = 200;
constexpr int kJpegPictures = 4;
constexpr double kJpegPageWidth = 768, kJpegPageHeight = 576;  // 1600 x 1200 pixels at 150 dpi
constexpr int kJpegWidth = 2000, kJpegHeight = 1500;

// Appended to the shared photo script: four 2000 x 1500 crops of it.
const char* const kMakeJpegPictures = R"PY(
for i, (x, y) in enumerate([(0, 0), (2000, 0), (0, 1500), (1000, 750)]):
    ppm = os.path.join(out, "crop%d.ppm" % i)
    im.crop((x, y, x + 2000, y + 1500)).save(ppm)
    subprocess.run(["cjpeg", "-quality", "85", "-outfile", os.path.join(out, "pic%d.jpg" % i), ppm], check=True)
    os.remove(ppm)
)PY";

// The pictures and one file per page, made once and removed at exit.
struct JpegInputs : benchtiming::ScriptInputs {
    std::vector<std::string> files;
    bool ready = false;

    explicit JpegInputs(int pages)
        : ScriptInputs("zorva_bench_images",
                       (benchtiming::PhotoScript(4000, 3000) + kMakeJpegPictures).c_str()) {
        if (!Made()) return;
        std::error_code ec;
        for (int p = 0; p < pages && !ec; ++p) {
            files.push_back(Path("page" + std::to_string(p) + ".jpg"));
            std::filesystem::copy_file(Path("pic" + std::to_string(p % kJpegPictures) + ".jpg"), files.back(),
                                       ec);
        }
        ready = !ec;
    }
};

bool ZorvaJpegPages(const std::string& path, const std::vector<std::string>& files) {
    void* pdf = pdfNewPDF();
    if (!pdf) return false;
    bool ok = pdfCreateNewPDFA(pdf, path.c_str()) != 0;
    ok = ok && pdfSetPageWidth(pdf, kJpegPageWidth) != 0 && pdfSetPageHeight(pdf, kJpegPageHeight) != 0;
    for (size_t p = 0; p < files.size() && ok; ++p) {
        ok = pdfAppend(pdf) != 0;
        ok = ok && pdfInsertImageExA(pdf, files[p].c_str(), 0, 0, kJpegPageWidth, kJpegPageHeight) > 0;
        ok = ok && pdfEndPage(pdf) != 0;
    }
    ok = ok && pdfCloseFile(pdf) != 0;
    pdfDeletePDF(pdf);
    return ok;
}

// Takes the rows and keeps nothing: the decoder's own time.
class DropRows : public zorva::JpegBandSink {
public:
    bool Start(int32_t, int32_t) override { return true; }
    bool Rows(int32_t, int32_t, const uint8_t*) override { return true; }
};

// Seconds one thread spends on each step of one picture, each the median of
// kRuns: decoding alone (rows dropped), the whole shrink of a save (decoding
// band by band into the box filter, then coding) less decoding and coding,
// and coding the shrunk picture. False when a step failed.
bool StepTimes(const std::string& jpeg, double& decode, double& shrink, double& encode) {
    const zorva::ShrinkSize target{static_cast<int32_t>(kJpegPageWidth / 72 * 150),
                                   static_cast<int32_t>(kJpegPageHeight / 72 * 150)};
    const auto* bytes = reinterpret_cast<const uint8_t*>(jpeg.data());
    std::string rgb, small, coded;
    int32_t w = 0, h = 0;
    if (!zorva::DecodeImageRGB(jpeg, w, h, rgb, "")) return false;
    small = zorva::BoxDownsampleRGB24(rgb, w, h, target.width, target.height);
    rgb = std::string();
    std::vector<double> decodes, wholes, encodes;
    bool ok = !small.empty();
    for (int run = 0; run < kRuns && ok; ++run) {
        DropRows drop;
        decodes.push_back(Seconds([&] { return zorva::DecodeJpegBands(bytes, jpeg.size(), drop); }, ok));
        wholes.push_back(
            Seconds([&] { return !zorva::ShrinkJpeg(bytes, jpeg.size(), w, h, target, 70).empty(); }, ok));
        encodes.push_back(Seconds(
            [&] { return zorva::EncodeJPEG24(small, target.width, target.height, 70, 3, coded); }, ok));
    }
    decode = Median(decodes);
    encode = Median(encodes);
    shrink = Median(wholes) - decode - encode;
    return ok;
}

void BM_JpegPagesDefaultSave(benchmark::State& state) {
    const int pages = std::min(kPages, kJpegPages);
    const JpegInputs inputs(pages);
    if (!inputs.ready) {
        state.SkipWithError("the pictures could not be made (python3 with PIL, cjpeg)");
        return;
    }
    const std::string ours = TempPath("jpeg_zorva.pdf");
    const std::string peer = TempPath("jpeg_peer.pdf");
    for (auto _ : state) {
        std::vector<double> zorvaTimes, oneThreadTimes, peerTimes;
        bool ok = true;
        for (int run = 0; run < kRuns && ok; ++run) {
            bool done = false;
            zorvaTimes.push_back(Seconds([&] { return ZorvaJpegPages(ours, inputs.files); }, done));
            ok = done;
            setenv("ZORVA_SAVE_THREADS", "1", 1);
            oneThreadTimes.push_back(Seconds([&] { return ZorvaJpegPages(ours, inputs.files); }, done));
            unsetenv("ZORVA_SAVE_THREADS");
            ok = ok && done;
            peerTimes.push_back(Seconds(
                [&] { return PeerJpegPages(peer, inputs.files, kJpegPageWidth, kJpegPageHeight); }, done));
            ok = ok && done;
        }
        // Median over the four pictures of each step's time.
        std::vector<double> decodes, shrinks, encodes;
        for (int i = 0; i < kJpegPictures && ok; ++i) {
            double d = 0, s = 0, e = 0;
            ok = StepTimes(benchtiming::ReadWhole(inputs.Path("pic" + std::to_string(i) + ".jpg")), d, s, e);
            decodes.push_back(d);
            shrinks.push_back(s);
            encodes.push_back(e);
        }
        if (!ok) {
            state.SkipWithError("a writer or a step failed");
            break;
        }
        const double zt = Median(zorvaTimes), z1 = Median(oneThreadTimes), pt = Median(peerTimes);
        const double decode = Median(decodes) * pages, shrink = Median(shrinks) * pages,
                     encode = Median(encodes) * pages;
        state.counters["zorva_s"] = zt;
        state.counters["zorva_1thread_s"] = z1;
        state.counters["peer_s"] = pt;
        state.counters["ratio"] = zt / pt;
        std::printf(
            "%d pages, each a %d x %d JPEG shrunk to 150 dpi on save, median of %d alternating runs\n", pages,
            kJpegWidth, kJpegHeight, kRuns);
        std::printf("  Zorva  %.2f s  %.0f bytes  ratio to peer %.2f\n", zt, FileSize(ours), zt / pt);
        std::printf(
            "  Zorva  %.2f s  with ZORVA_SAVE_THREADS=1: decode %.2f s, shrink %.2f s, encode %.2f s, "
            "other %.2f s\n",
            z1, decode, shrink, encode, z1 - decode - shrink - encode);
        std::printf("  peer   %.2f s  %.0f bytes (the files as they are)\n", pt, FileSize(peer));
    }
    for (const std::string& p : {ours, peer}) std::remove(p.c_str());
}

// A bottom-up 24-bit BMP file of kWidth x kHeight pixels.
std::string MakeBmp() {
    const uint32_t rowBytes = (kWidth * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * kHeight;
    std::string bmp(54 + imageBytes, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kWidth);
    put32(22, kHeight);
    bmp[26] = 1;   // planes
    bmp[28] = 24;  // bits per pixel
    put32(34, imageBytes);
    for (uint32_t y = 0; y < static_cast<uint32_t>(kHeight); ++y)
        for (uint32_t x = 0; x < static_cast<uint32_t>(kWidth); ++x)
            for (uint32_t c = 0; c < 3; ++c)
                bmp[54 + y * rowBytes + x * 3 + c] = static_cast<char>((x * (c + 1) + y) & 0xFF);
    return bmp;
}

void BM_FileCacheHits(benchmark::State& state) {
    const std::string bmpPath = TempPath("cache.bmp");
    {
        const std::string bmp = MakeBmp();
        std::ofstream(bmpPath, std::ios::binary).write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
    }
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        bool ok = pdfCreateNewPDFA(pdf, "") != 0 && pdfAppend(pdf) != 0;
        const int32_t first = ok ? pdfInsertImageExA(pdf, bmpPath.c_str(), 0, 0, 100, 75) : 0;
        ok = first > 0;
        bool hits = ok;
        const double cached = Seconds(
            [&] {
                for (int i = 0; i < kInserts && hits; ++i)
                    hits = pdfInsertImageExA(pdf, bmpPath.c_str(), i % 500, i / 20, 100, 75) == first;
                return hits;
            },
            ok);
        const bool oneImage = pdfGetImageObjCount(pdf) == 1;
        pdfDeletePDF(pdf);

        bool decodes = true;
        const double decoded = Seconds(
            [&] {
                zorva::ZorvaLoadedImage image;
                for (int i = 0; i < kInserts && decodes; ++i) {
                    decodes = zorva::LoadImageFile(bmpPath, image, 0) && image.width == kWidth;
                    zorva::FreeLoadedImage(image);
                }
                return decodes;
            },
            decodes);
        if (!ok || !oneImage || !decodes) {
            state.SkipWithError(!oneImage ? "the cache made a second image" : "an insert or decode failed");
            break;
        }
        state.counters["cached_us"] = cached / kInserts * 1e6;
        state.counters["decoded_us"] = decoded / kInserts * 1e6;
        state.counters["ratio_pct"] = cached / decoded * 100;
        std::printf("%d inserts of one unchanged %d x %d BMP file: %.3f s (%.2f us each)\n", kInserts, kWidth,
                    kHeight, cached, cached / kInserts * 1e6);
        std::printf("%d decodes of the same file:  %.3f s (%.2f us each)\n", kInserts, decoded,
                    decoded / kInserts * 1e6);
        std::printf("  cache hits cost %.3f %% of decoding\n", cached / decoded * 100);
    }
    std::remove(bmpPath.c_str());
}

BENCHMARK(BM_RawImagePages)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_JpegPagesDefaultSave)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_FileCacheHits)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

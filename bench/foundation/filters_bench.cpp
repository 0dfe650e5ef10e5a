// Flate through the engine's wrapper against plain zlib on the same buffer, and
// digest throughput (compare with `openssl speed -evp md5` / `sha256`).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "foundation/flate.h"
#include "foundation/md5.h"
#include "foundation/sha.h"

namespace {

// 8 MiB of content-stream-like text: compresses about 4:1 like real page content.
const std::string& Content() {
    static const std::string text = [] {
        std::mt19937 gen(11);
        std::string s;
        while (s.size() < (8u << 20)) {
            s += std::to_string(gen() % 6000 / 10.0).substr(0, 5) + " " + std::to_string(gen() % 8000) +
                 " l\n";
            if (gen() % 5 == 0)
                s += "BT /F" + std::to_string(gen() % 4) + " 10 Tf (text " + std::to_string(gen()) +
                     ") Tj ET\n";
        }
        s.resize(8u << 20);
        return s;
    }();
    return text;
}

const std::string& Compressed() {
    static const std::string packed = zorva::FlateCompress(Content(), 6);
    return packed;
}

void BM_FlateCompressWrapper(benchmark::State& state) {
    Content();
    for (auto _ : state) benchmark::DoNotOptimize(zorva::FlateCompress(Content(), 6));
    state.SetBytesProcessed(state.iterations() * Content().size());
}
BENCHMARK(BM_FlateCompressWrapper)->Unit(benchmark::kMillisecond);

void BM_FlateCompressZlib(benchmark::State& state) {
    const std::string& in = Content();
    std::string out(compressBound(in.size()), '\0');
    for (auto _ : state) {
        uLongf size = out.size();
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                  in.size(), 6);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(state.iterations() * in.size());
}
BENCHMARK(BM_FlateCompressZlib)->Unit(benchmark::kMillisecond);

void BM_FlateDecompressWrapper(benchmark::State& state) {
    Compressed();
    for (auto _ : state) benchmark::DoNotOptimize(zorva::FlateDecompress(Compressed()));
    state.SetBytesProcessed(state.iterations() * Content().size());
}
BENCHMARK(BM_FlateDecompressWrapper)->Unit(benchmark::kMillisecond);

// The lower bound: zlib inflating into a buffer already of the right size.
void BM_FlateDecompressZlib(benchmark::State& state) {
    const std::string& in = Compressed();
    std::string out(Content().size(), '\0');
    for (auto _ : state) {
        uLongf size = out.size();
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                   in.size());
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(state.iterations() * Content().size());
}
BENCHMARK(BM_FlateDecompressZlib)->Unit(benchmark::kMillisecond);

// zlib inflating into a new result of the right size each time, as any call
// that hands back fresh memory must: the fair baseline for the wrapper.
void BM_FlateDecompressZlibFreshBuffer(benchmark::State& state) {
    const std::string& in = Compressed();
    for (auto _ : state) {
        std::string out(Content().size(), '\0');
        uLongf size = out.size();
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                   in.size());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * Content().size());
    state.counters["ratio"] = double(Content().size()) / in.size();
}
BENCHMARK(BM_FlateDecompressZlibFreshBuffer)->Unit(benchmark::kMillisecond);

// A font program as embedded whole: DejaVu Sans from the system's fonts.
const std::string& FontProgram() {
    static const std::string font = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return font;
}

// Bytes no compressor can shrink, as in embedded JPEG data or archives.
const std::string& RandomBytes() {
    static const std::string bytes = [] {
        std::mt19937 gen(5);
        std::string s(4u << 20, '\0');
        for (char& c : s) c = static_cast<char>(gen());
        return s;
    }();
    return bytes;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The engine's Flate (libdeflate) against zlib at the zlib level each engine
// level stands for, on one input, both timed in every iteration so that a
// busy machine slows both alike. The counters are ratios engine / zlib
// (below 1: the engine is faster or smaller) and the zlib figures behind them.
void FlateAgainstZlib(benchmark::State& state, const std::string& in) {
    if (in.empty()) {
        state.SkipWithError("no input data");
        return;
    }
    const int level = static_cast<int>(state.range(0));
    const int zlibLevel = zorva::FlateZlibLevel(level);
    double oursPack = 0, zlibPack = 0, oursInflate = 0, zlibInflate = 0;
    size_t oursSize = 0, zlibSize = 0;
    int rounds = 0;
    auto round = [&] {
        auto t = std::chrono::steady_clock::now();
        const std::string ours = zorva::FlateCompress(in, level);
        oursPack += Seconds(t);
        t = std::chrono::steady_clock::now();
        std::string theirs(compressBound(in.size()), '\0');
        uLongf size = theirs.size();
        compress2(reinterpret_cast<Bytef*>(theirs.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                  in.size(), zlibLevel);
        theirs.resize(size);
        zlibPack += Seconds(t);
        // Both inflate zlib's stream, each into a fresh result. Whichever goes
        // second may reuse memory the first just gave back, which the
        // allocator's first touch makes far cheaper here: the order alternates.
        auto inflateOurs = [&] {
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(zorva::FlateDecompress(theirs));
            oursInflate += Seconds(t0);
        };
        auto inflateZlib = [&] {
            const auto t0 = std::chrono::steady_clock::now();
            std::string plain(in.size(), '\0');
            uLongf plainSize = plain.size();
            uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainSize,
                       reinterpret_cast<const Bytef*>(theirs.data()), theirs.size());
            benchmark::DoNotOptimize(plain);
            zlibInflate += Seconds(t0);
        };
        if (++rounds % 2) {
            inflateOurs();
            inflateZlib();
        } else {
            inflateZlib();
            inflateOurs();
        }
        oursSize = ours.size();
        zlibSize = theirs.size();
    };
    // One round untimed: the first touch of fresh memory (the engine's kept
    // inflation room, the allocator's first large blocks) is a one-off cost
    // that would otherwise land on whichever side asks first.
    round();
    oursPack = zlibPack = oursInflate = zlibInflate = 0;
    for (auto _ : state) round();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
    state.counters["zlib_level"] = zlibLevel;
    state.counters["deflate_time_ratio"] = oursPack / zlibPack;
    state.counters["inflate_time_ratio"] = oursInflate / zlibInflate;
    state.counters["size_ratio"] = static_cast<double>(oursSize) / static_cast<double>(zlibSize);
    state.counters["zlib_packed_pct"] =
        100.0 * static_cast<double>(zlibSize) / static_cast<double>(in.size());
    state.counters["zlib_deflate_MBps"] =
        static_cast<double>(in.size()) * static_cast<double>(state.iterations()) / zlibPack / 1e6;
}

void BM_FlateVsZlibContent(benchmark::State& state) { FlateAgainstZlib(state, Content()); }
void BM_FlateVsZlibFont(benchmark::State& state) { FlateAgainstZlib(state, FontProgram()); }
void BM_FlateVsZlibRandom(benchmark::State& state) { FlateAgainstZlib(state, RandomBytes()); }
BENCHMARK(BM_FlateVsZlibContent)->DenseRange(1, 9)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlateVsZlibFont)->DenseRange(1, 9)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlateVsZlibRandom)->DenseRange(1, 9)->Iterations(4)->Unit(benchmark::kMillisecond);

template <std::string (*Hash)(const std::string&)>
void BM_Digest(benchmark::State& state) {
    std::string data = Content().substr(0, state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Hash(data));
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_Digest<zorva::MD5Hash>)->Name("BM_MD5")->Arg(16384)->Arg(1 << 20);
BENCHMARK(BM_Digest<zorva::SHA256Hash>)->Name("BM_SHA256")->Arg(16384)->Arg(1 << 20);
BENCHMARK(BM_Digest<zorva::SHA1Hash>)->Name("BM_SHA1")->Arg(16384);
BENCHMARK(BM_Digest<zorva::SHA512Hash>)->Name("BM_SHA512")->Arg(16384);

void BM_SHA256Portable(benchmark::State& state) {
    zorva::sha_detail::ForcePortableSha256(true);
    BM_Digest<zorva::SHA256Hash>(state);
    zorva::sha_detail::ForcePortableSha256(false);
}
BENCHMARK(BM_SHA256Portable)->Arg(16384);

}  // namespace

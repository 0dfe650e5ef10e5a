// Flate through the engine's wrapper against plain zlib on the same buffer, and
// digest throughput (compare with `openssl speed -evp md5` / `sha256`).
#include <benchmark/benchmark.h>
#include <zlib.h>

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

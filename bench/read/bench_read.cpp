// Opening a large file, resolving every object and decoding every stream,
// beside qpdf --check on the same file, which does the same work. The input
// comes from
//   bench/make_merged_input.sh ../shared/corpus /tmp/zorva_bench_read.pdf 5000 --object-streams
// and ZORVA_BENCH_PDF names another file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "reader/source_doc.h"

namespace {

std::string InputPath() {
    const char* env = std::getenv("ZORVA_BENCH_PDF");
    return env ? env : "/tmp/zorva_bench_read.pdf";
}

void BM_OpenResolveDecode(benchmark::State& state) {
    const std::string path = InputPath();
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("no input: run bench/make_merged_input.sh (see bench/read/bench_read.cpp)");
        return;
    }
    size_t objects = 0, decoded = 0;
    int32_t pages = 0;
    for (auto _ : state) {
        zorva::PdfSourceDoc doc(zorva::NewFileStream(path, 0), "", false);
        std::vector<uint32_t> numbers;
        for (const auto& [num, entry] : doc.XRef()->entries) numbers.push_back(num);
        objects = decoded = 0;
        for (uint32_t num : numbers) {
            zorva::IPtr<zorva::IPdfObj> obj = doc.Resolve(num);
            objects += obj ? 1 : 0;
            if (obj && obj->Kind() == zorva::PdfObjKind::Stream) decoded += doc.DecodeContentStream(obj).size();
        }
        pages = doc.PageCount();
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["pages"] = pages;
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["decodedMB"] = static_cast<double>(decoded) / (1 << 20);
}
BENCHMARK(BM_OpenResolveDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QpdfCheck(benchmark::State& state) {
    const std::string path = InputPath();
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("no input: run bench/make_merged_input.sh (see bench/read/bench_read.cpp)");
        return;
    }
    const std::string command = "qpdf --check '" + path + "' >/dev/null 2>&1";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_QpdfCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

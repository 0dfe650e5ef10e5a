// Parsing every page's content of a large merged file into programs, beside
// `mutool draw -F trace`, which tokenizes and interprets the same content.
// The input comes from
//   bench/make_merged_input.sh ../shared/corpus /tmp/zorva_bench_content.pdf 500
// and ZORVA_BENCH_PDF names another file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "reader/psr_content.h"
#include "reader/source_doc.h"

namespace {

std::string InputPath() {
    const char* env = std::getenv("ZORVA_BENCH_PDF");
    return env ? env : "/tmp/zorva_bench_content.pdf";
}

void BM_ParseContent(benchmark::State& state) {
    const std::string path = InputPath();
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("no input: run bench/make_merged_input.sh (see bench/content/bench_content.cpp)");
        return;
    }
    // Decoding is the reader's work, not the parser's: done once, outside the timing.
    std::vector<std::string> contents;
    {
        zorva::PdfSourceDoc doc(zorva::NewFileStream(path, 0), "", false);
        for (int32_t i = 0; i < doc.PageCount(); ++i) {
            std::string bytes;
            if (doc.GetPageContentDecoded(i, bytes)) contents.push_back(std::move(bytes));
        }
    }
    size_t bytes = 0, ops = 0;
    for (const auto& c : contents) bytes += c.size();
    for (auto _ : state) {
        ops = 0;
        for (const auto& c : contents) {
            zorva::PsrContentParser parser(c);
            ops += parser.Parse().size();
        }
        benchmark::DoNotOptimize(ops);
    }
    state.counters["pages"] = static_cast<double>(contents.size());
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / (1 << 20) * state.iterations(),
                                                benchmark::Counter::kIsRate);
    state.counters["ops/s"] =
        benchmark::Counter(static_cast<double>(ops) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseContent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MutoolTrace(benchmark::State& state) {
    const std::string path = InputPath();
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("no input: run bench/make_merged_input.sh (see bench/content/bench_content.cpp)");
        return;
    }
    const std::string command = "mutool draw -F trace -o /dev/null '" + path + "' >/dev/null 2>&1";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_MutoolTrace)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

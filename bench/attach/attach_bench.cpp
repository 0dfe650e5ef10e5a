// Saving attachments at the default compression level: many small files and
// one large one. Compare the bytes/s with `gzip -6` on the data the bench
// writes to attach_bench_data.bin; max_rss_mib is the process peak.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "zorva.h"

namespace {

// Record-like text (a CSV export): compresses about 3:1.
std::string CsvData(size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s;
    s.reserve(size + 64);
    while (s.size() < size)
        s += std::to_string(gen() % 100000) + ";item " + std::to_string(gen() % 977) + ";" +
             std::to_string(gen() % 10000 / 100.0).substr(0, 5) + ";EUR\n";
    s.resize(size);
    return s;
}

double MaxRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

std::string OutPath() { return (std::filesystem::temp_directory_path() / "attach_bench.pdf").string(); }

void SaveWith(benchmark::State& state, const std::string& data, int files) {
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, OutPath().c_str());
        pdfAppend(pdf);
        pdfEndPage(pdf);
        for (int i = 0; i < files; ++i)
            pdfAttachFileExA(pdf, data.data(), static_cast<uint32_t>(data.size()),
                             ("file" + std::to_string(i) + ".csv").c_str(), "");
        if (pdfCloseFile(pdf) == 0) state.SkipWithError("save failed");
        pdfDeletePDF(pdf);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()) * files);
    state.counters["max_rss_mib"] = MaxRssMiB();
    std::ofstream(std::filesystem::temp_directory_path() / "attach_bench_data.bin", std::ios::binary) << data;
    std::remove(OutPath().c_str());
}

void BM_Attach1000Files64KiB(benchmark::State& state) { SaveWith(state, CsvData(64 << 10, 1), 1000); }

void BM_AttachOneFile256MiB(benchmark::State& state) { SaveWith(state, CsvData(size_t{256} << 20, 2), 1); }

}  // namespace

BENCHMARK(BM_Attach1000Files64KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttachOneFile256MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

// Saving attachments at the default compression level: many small files and
// one large one. Compare the bytes/s with `gzip -6` on the data the bench
// writes to attach_bench_data.bin.
//
// The 256 MiB runs report the peak memory of attaching and saving above the
// resident size just before (peak_above_base_mib; the peak is reset through
// /proc/self/clear_refs) beside the budget of one copy of the file plus twice
// its compressed size (budget_mib), for a file that compresses about 3:1 and
// one that does not compress, attached from a path or from the host's buffer,
// saved to a file or to memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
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

// Bytes no compressor shrinks, as in photos or archives.
std::string RandomData(size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(size, '\0');
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const uint32_t v = gen();
        std::memcpy(&s[i], &v, 4);
    }
    return s;
}

double MaxRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// A field of /proc/self/status in MiB; -1 when it cannot be read.
double StatusMiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::stod(line.substr(n + 1)) / 1024.0;
    return -1;
}

// Starts a new peak at the current resident size; false where that is not possible.
bool ResetPeak() {
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return refs.good();
}

std::filesystem::path Temp(const char* name) { return std::filesystem::temp_directory_path() / name; }

std::string OutPath() { return Temp("attach_bench.pdf").string(); }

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
    std::ofstream(Temp("attach_bench_data.bin"), std::ios::binary) << data;
    std::remove(OutPath().c_str());
}

void BM_Attach1000Files64KiB(benchmark::State& state) { SaveWith(state, CsvData(64 << 10, 1), 1000); }

enum Source { kFromPath, kFromBuffer };
enum Target { kToFile, kToMemory };

// One 256 MiB file attached and saved; the host's own copy of a buffer
// is part of the baseline.
void OneLargeFile(benchmark::State& state, bool compressible, Source source, Target target) {
    const size_t size = size_t{256} << 20;
    std::string data = compressible ? CsvData(size, 2) : RandomData(size, 3);
    const std::string input = Temp("attach_bench_input.bin").string();
    if (source == kFromPath) {
        std::ofstream(input, std::ios::binary) << data;
        std::string().swap(data);
    }
    double peak = 0, base = 0;
    size_t saved = 0;
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, target == kToFile ? OutPath().c_str() : "");
        pdfAppend(pdf);
        pdfEndPage(pdf);
        base = StatusMiB("VmRSS:");
        if (!ResetPeak()) state.SkipWithError("the peak resident size cannot be reset");
        const int32_t handle =
            source == kFromPath
                ? pdfAttachFileA(pdf, input.c_str(), "")
                : pdfAttachFileExA(pdf, data.data(), static_cast<uint32_t>(data.size()), "data.bin", "");
        if (handle <= 0) state.SkipWithError("attaching failed");
        if (target == kToFile) {
            if (pdfCloseFile(pdf) == 0) state.SkipWithError("save failed");
            saved = std::filesystem::file_size(OutPath());
        } else {
            uint32_t bytes = 0;
            if (!pdfGetBuffer(pdf, &bytes)) state.SkipWithError("save failed");
            saved = bytes;
        }
        peak = StatusMiB("VmHWM:");
        pdfDeletePDF(pdf);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    state.counters["peak_above_base_mib"] = peak - base;
    // The saved file bounds the compressed size from above.
    state.counters["budget_mib"] = 256 + 2 * static_cast<double>(saved) / (1 << 20);
    state.counters["saved_mib"] = static_cast<double>(saved) / (1 << 20);
    std::remove(OutPath().c_str());
    std::remove(input.c_str());
}

void BM_Attach256MiBCsvFromPathToFile(benchmark::State& s) { OneLargeFile(s, true, kFromPath, kToFile); }
void BM_Attach256MiBRandomFromPathToFile(benchmark::State& s) { OneLargeFile(s, false, kFromPath, kToFile); }
void BM_Attach256MiBCsvFromBufferToFile(benchmark::State& s) { OneLargeFile(s, true, kFromBuffer, kToFile); }
void BM_Attach256MiBRandomFromBufferToFile(benchmark::State& s) {
    OneLargeFile(s, false, kFromBuffer, kToFile);
}
void BM_Attach256MiBCsvFromPathToMemory(benchmark::State& s) { OneLargeFile(s, true, kFromPath, kToMemory); }
void BM_Attach256MiBRandomFromPathToMemory(benchmark::State& s) {
    OneLargeFile(s, false, kFromPath, kToMemory);
}

}  // namespace

BENCHMARK(BM_Attach1000Files64KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Attach256MiBCsvFromPathToFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Attach256MiBRandomFromPathToFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Attach256MiBCsvFromBufferToFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Attach256MiBRandomFromBufferToFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Attach256MiBCsvFromPathToMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Attach256MiBRandomFromPathToMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

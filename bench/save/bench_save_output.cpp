// The output side of a save: a classic save to a file (run it under
// `strace -c -f` to count its system calls) and a save to memory as a host
// makes it, pdfCloseFile then pdfGetBuffer, with the resident memory the
// save adds at its peak.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/doc.h"
#include "save_workload.h"
#include "zorva.h"

namespace {

using benchsave::DrawPage;

void* BuildPages(const std::string& path, int pages, bool objectStreams) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, path.c_str());
    pdfSetUseObjectStreams(pdf, objectStreams ? 1 : 0);
    auto& doc = *zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf);
    for (int p = 0; p < pages; ++p) {
        pdfAppend(pdf);
        DrawPage(*doc.EnsureCurrentContent(), p);
        pdfEndPage(pdf);
    }
    return pdf;
}

// A field of /proc/self/status in KB; -1 when it cannot be read.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    return -1;
}

// Starts the resident peak over at the present size.
bool ResetPeak() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool written = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && written;
}

void BM_SaveClassicToFile(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string path = (std::filesystem::temp_directory_path() / "zorva_bench_classic.pdf").string();
    for (auto _ : state) {
        state.PauseTiming();
        void* pdf = BuildPages(path, pages, false);
        state.ResumeTiming();
        if (!pdfCloseFile(pdf)) state.SkipWithError("save failed");
        state.PauseTiming();
        pdfDeletePDF(pdf);
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::remove(path.c_str());
}

void BM_SaveToMemory(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    long peak = 0;
    uint32_t size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        void* pdf = BuildPages("", pages, state.range(1) != 0);
        const bool measured = ResetPeak();
        const long before = StatusKb("VmRSS");
        state.ResumeTiming();
        const bool ok = pdfCloseFile(pdf) == -1 && pdfGetBuffer(pdf, &size) != nullptr;
        state.PauseTiming();
        if (!ok) state.SkipWithError("save failed");
        if (measured) peak = StatusKb("VmHWM") - before;
        pdfDeletePDF(pdf);
        state.ResumeTiming();
    }
    state.counters["bytes"] = size;
    state.counters["save_peak_kb"] = static_cast<double>(peak);
}

BENCHMARK(BM_SaveClassicToFile)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveToMemory)->Args({3000, 0})->Args({3000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Barcode insertion through pdfInsertBarcodeStrA beside the peer encoder's
// encode-and-vector of the same data: 100,000 symbols each of EAN-13,
// Code 128 (30 characters) and Interleaved 2 of 5. Ours go onto pages of 50
// barcodes with their text lines, and every 1,000 barcodes the document is
// saved to memory and emptied. The time is the encoding and drawing; the
// save is timed apart (save_us_per_symbol), and rss_growth_kb, the resident
// size gained between the tenth save and the end of the run, shows whether
// anything stays behind per barcode.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include "../peers/barcode_peer.h"
#include "zorva.h"

namespace {

constexpr int64_t kSymbols = 100000;
constexpr int kPerPage = 50;
constexpr int kPerDocument = 1000;

struct Workload {
    const char* name;
    int32_t type;
    const char* data;
};

const Workload kWorkloads[] = {
    {"ean13", 13, "400638133393"},
    {"code128", 20, "ZORVA-ORDER-2026/12/17-000123"},
    {"itf", 3, "12345678901234"},
};

int64_t ResidentKb() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE) / 1024;
}

void Ours(benchmark::State& state) {
    const Workload& w = kWorkloads[state.range(0)];
    void* pdf = pdfNewPDF();
    int64_t done = 0, firstSaveKb = 0;
    uint64_t bytes = 0;
    double saveSeconds = 0;
    for (auto _ : state) {
        if (done % kPerDocument == 0) pdfCreateNewPDFA(pdf, "");
        if (done % kPerPage == 0) {
            pdfAppend(pdf);
            pdfSetFontA(pdf, "Helvetica", 0, 0, 8);  // the human-readable lines
        }
        const int n = static_cast<int>(done % kPerPage);
        const double x = 20 + (n % 5) * 112, y = 20 + (n / 5) * 80;
        if (pdfInsertBarcodeStrA(pdf, 0, 0, w.type, w.data, 0, x, y, 105, 70) != 0) state.SkipWithError("refused");
        ++done;
        if (done % kPerPage == 0) pdfEndPage(pdf);
        if (done % kPerDocument == 0) {
            // Saving deflates and writes the pages: timed apart, as the
            // peer writes no file.
            state.PauseTiming();
            const auto saveStart = std::chrono::steady_clock::now();
            pdfCloseFile(pdf);
            uint32_t size = 0;
            pdfGetBuffer(pdf, &size);
            bytes += size;
            pdfFreePDF(pdf);
            saveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - saveStart).count();
            if (done == 10 * kPerDocument) firstSaveKb = ResidentKb();
            state.ResumeTiming();
        }
    }
    state.counters["rss_growth_kb"] = static_cast<double>(ResidentKb() - firstSaveKb);
    state.counters["save_us_per_symbol"] = saveSeconds * 1e6 / static_cast<double>(done);
    state.counters["pdf_bytes_per_symbol"] = static_cast<double>(bytes) / static_cast<double>(done);
    state.SetLabel(w.name);
    pdfDeletePDF(pdf);
}

void Peer(benchmark::State& state) {
    const Workload& w = kWorkloads[state.range(0)];
    int64_t rects = 0;
    for (auto _ : state) {
        const int r = PeerBarcodeVector(w.type, w.data);
        if (r < 0) state.SkipWithError("refused");
        rects += r;
    }
    benchmark::DoNotOptimize(rects);
    state.SetLabel(w.name);
}

}  // namespace

BENCHMARK(Ours)->DenseRange(0, 2)->Iterations(kSymbols)->Unit(benchmark::kMicrosecond);
BENCHMARK(Peer)->DenseRange(0, 2)->Iterations(kSymbols)->Unit(benchmark::kMicrosecond);

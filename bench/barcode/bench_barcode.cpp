// Barcode insertion through pdfInsertBarcode beside the peer encoder's
// encode-and-vector of the same data: 100,000 symbols each of EAN-13,
// Code 128 (30 characters) and Interleaved 2 of 5, and 10,000 each of QR
// Code (100 bytes, level M), PDF417 (300 bytes), Data Matrix (40
// characters) and Aztec (100 bytes); and QR encoding alone beside the peer
// QR library. Ours go onto pages of 50
// barcodes with their text lines, and every 1,000 barcodes the document is
// saved to memory and emptied. The time is the encoding and drawing; the
// save is timed apart (save_us_per_symbol), and rss_growth_kb, the resident
// size gained between the tenth save and the end of the run, shows whether
// anything stays behind per barcode.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "../peers/barcode_peer.h"
#include "drawing/qr_encode.h"
#include "zorva.h"

namespace {

constexpr int64_t kSymbols = 100000;
constexpr int64_t kMatrixSymbols = 10000;
constexpr int kPerPage = 50;
constexpr int kPerDocument = 1000;

struct Workload {
    const char* name;
    int32_t type;
    std::string data;
    int32_t option1;  // ours; the peer's below
    int peerOption1, peerOption2;
};

std::string Text(size_t n) {
    static const char kWords[] = "Zorva draws barcodes into PDF pages, 0123456789; ";
    std::string s;
    while (s.size() < n) s += kWords[s.size() % (sizeof kWords - 1)];
    return s;
}

// Linear symbols first (ranges 0 to 2, 100,000 each), then the
// two-dimensional ones (3 to 6, 10,000 each): QR at level M, PDF417 at
// level 2, both libraries choosing the columns, Data Matrix and Aztec.
const Workload kWorkloads[] = {
    {"ean13", 13, "400638133393", -1, 0, 0},
    {"code128", 20, "ZORVA-ORDER-2026/12/17-000123", -1, 0, 0},
    {"itf", 3, "12345678901234", -1, 0, 0},
    {"qr100", 58, Text(100), 2, 2, 0},
    {"pdf417_300", 55, Text(300), 2, 2, 0},
    {"datamatrix40", 71, Text(40), -1, 0, 0},
    {"aztec100", 92, Text(100), -1, 0, 0},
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
        ZorvaBarcodeParams rec{};
        rec.structSize = sizeof rec;
        pdfInitBarcode2(&rec);
        rec.barcodeType = w.type;
        rec.data = w.data.c_str();
        rec.option1 = w.option1;
        if (pdfInsertBarcode(pdf, 0, 0, &rec, x, y, 105, 70) != 0) state.SkipWithError(pdfGetErrorMessage(pdf));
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
        const int r = PeerBarcodeVector(w.type, w.data.c_str(), w.peerOption1, w.peerOption2);
        if (r < 0) state.SkipWithError("refused");
        rects += r;
    }
    benchmark::DoNotOptimize(rects);
    state.SetLabel(w.name);
}

}  // namespace

// The QR encoder alone beside the peer QR library.
void QrEncodeOurs(benchmark::State& state) {
    const std::string data = Text(100);
    for (auto _ : state) {
        zorva::QRMatrix m;
        if (!zorva::QREncode(data, 1, -1, -1, m)) state.SkipWithError("refused");
        benchmark::DoNotOptimize(m.size);
    }
}

void QrEncodePeer(benchmark::State& state) {
    const std::string data = Text(100);
    for (auto _ : state) {
        const int side = PeerQrMatrix(data.c_str());
        if (side < 0) state.SkipWithError("refused");
        benchmark::DoNotOptimize(side);
    }
}

BENCHMARK(Ours)->DenseRange(0, 2)->Iterations(kSymbols)->Unit(benchmark::kMicrosecond);
BENCHMARK(Peer)->DenseRange(0, 2)->Iterations(kSymbols)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours)->DenseRange(3, 6)->Iterations(kMatrixSymbols)->Unit(benchmark::kMicrosecond);
BENCHMARK(Peer)->DenseRange(3, 6)->Iterations(kMatrixSymbols)->Unit(benchmark::kMicrosecond);
BENCHMARK(QrEncodeOurs)->Iterations(kMatrixSymbols)->Unit(benchmark::kMicrosecond);
BENCHMARK(QrEncodePeer)->Iterations(kMatrixSymbols)->Unit(benchmark::kMicrosecond);

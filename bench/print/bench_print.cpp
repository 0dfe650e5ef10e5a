// Printing a 100-page document on the private CUPS scheduler of the tests:
// the whole document twenty times through pdfPrintPDFFileA and one page
// through pdfPrintPageA, beside `lp -d <queue>` of the same saved file and
// the document's save to memory, in one run. Counters: the peak memory of
// the prints beyond the document, the file's size, and the temporary files
// left behind (0 is the only right answer).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "document/doc.h"
#include "save/close_file.h"
#include "support/local_cups.h"
#include "support/oracle.h"
#include "support/peak_memory.h"
#include "zorva.h"

namespace {

constexpr int kPages = 100;
constexpr int kPrints = 20;

struct Stage {
    std::unique_ptr<testsupport::LocalCups> cups;
    void* pdf = nullptr;
    std::string savedFile;  // the same document, saved, for lp
    double fileBytes = 0;
};

// One scheduler and one document for the whole run.
Stage& TheStage() {
    static Stage stage = [] {
        Stage s;
        s.cups = std::make_unique<testsupport::LocalCups>();
        if (!s.cups->Problem().empty()) return s;
        s.pdf = pdfNewPDF();
        pdfCreateNewPDFA(s.pdf, "");
        for (int p = 0; p < kPages; ++p) {
            pdfAppend(s.pdf);
            pdfSetFontA(s.pdf, "Helvetica", 0, 0, 10);
            for (int line = 0; line < 60; ++line) {
                const std::string text = "Page " + std::to_string(p + 1) + ", line " +
                                         std::to_string(line + 1) +
                                         ": the quick brown fox jumps over the lazy dog";
                pdfWriteTextA(s.pdf, text.c_str(), 50, 780 - 12.0 * line);
            }
            pdfEndPage(s.pdf);
        }
        std::vector<uint8_t> bytes;
        zorva::SnapshotToBuffer(*zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(s.pdf), bytes);
        s.savedFile = s.cups->ClientTempDir() + "/../lp-input.pdf";
        testsupport::WriteFile(s.savedFile, std::string(bytes.begin(), bytes.end()));
        s.fileBytes = static_cast<double>(bytes.size());
        return s;
    }();
    return stage;
}

bool Ready(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.cups->Problem().empty()) state.SkipWithError(s.cups->Problem().c_str());
    return s.cups->Problem().empty();
}

void BM_SaveToMemory(benchmark::State& state) {
    if (!Ready(state)) return;
    Stage& s = TheStage();
    std::vector<uint8_t> bytes;
    for (auto _ : state)
        if (!zorva::SnapshotToBuffer(*zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(s.pdf), bytes))
            state.SkipWithError("snapshot failed");
    state.counters["file_bytes"] = s.fileBytes;
}

void BM_PrintWholeDocument(benchmark::State& state) {
    if (!Ready(state)) return;
    Stage& s = TheStage();
    // One print first, so that what lives on after it (the compression
    // threads, CUPS's connection) is not counted as the prints' peak.
    pdfPrintPDFFileA(s.pdf, nullptr, "warm-up");
    const long long before = testsupport::StatusBytes("VmRSS");
    testsupport::ResetPeak();
    for (auto _ : state)
        for (int i = 0; i < kPrints; ++i)
            if (pdfPrintPDFFileA(s.pdf, nullptr, "bench") != -1)
                state.SkipWithError(pdfGetErrorMessage(s.pdf));
    state.counters["peak_beyond_doc_bytes"] = static_cast<double>(testsupport::StatusBytes("VmHWM") - before);
    state.counters["file_bytes"] = s.fileBytes;
    state.counters["temp_files_left"] = static_cast<double>(s.cups->ClientTempFiles().size());
}

void BM_LpSameFile(benchmark::State& state) {
    if (!Ready(state)) return;
    Stage& s = TheStage();
    for (auto _ : state)
        for (int i = 0; i < kPrints; ++i)
            if (testsupport::RunTool(
                    {"lp", "-d", testsupport::LocalCups::kDefaultQueue, "-t", "bench", s.savedFile})
                    .status != 0)
                state.SkipWithError("lp failed");
}

void BM_PrintOnePage(benchmark::State& state) {
    if (!Ready(state)) return;
    Stage& s = TheStage();
    for (auto _ : state)
        if (pdfPrintPageA(s.pdf, 50, "bench page") != -1) state.SkipWithError(pdfGetErrorMessage(s.pdf));
    state.counters["temp_files_left"] = static_cast<double>(s.cups->ClientTempFiles().size());
}

BENCHMARK(BM_SaveToMemory)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PrintWholeDocument)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LpSameFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrintOnePage)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

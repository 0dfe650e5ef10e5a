// The reference creation workload: 2,000 A4 pages of rectangles and
// Helvetica lines, saved with the default settings, against the peer
// library writing the same pages. Both run alternately in one process, so
// the ratios hold on a busy machine where the absolute times do not.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/bench_timing.h"
#include "../peers/create_peer.h"
#include "zorva.h"

namespace {

using benchtiming::FileSize;
using benchtiming::Median;
using benchtiming::Seconds;

// With 200 rectangles and 40 lines a page, one file holds 400,000 rectangles and 80,000 lines of
// text.
constexpr int kPages = 2000;
constexpr int kRuns = 5;

// A negative level leaves the library's default compression in place. The result is true only when
// creating the file, setting the level and closing all succeed.
bool ZorvaCreateReference(const std::string& path, int pages, int level) {
    void* pdf = pdfNewPDF();
    if (!pdf) return false;
    bool ok = pdfCreateNewPDFA(pdf, path.c_str()) != 0;
    // Once ok is false, the chain skips the level, the pages and the close, but the handle is
    // still deleted at the end.
    if (level >= 0) ok = ok && pdfSetCompressionLevel(pdf, level) != 0;
    char line[128];
    for (int p = 0; p < pages && ok; ++p) {
        pdfAppend(pdf);
        pdfSetLineWidth(pdf, 0.5);
        for (int i = 0; i < 200; ++i) {
            // Red sits in the low byte, then green, then blue. For i = 8 the parts are 36, 153 and
            // 170, giving 0xAA9924.
            const uint32_t color = static_cast<uint32_t>((i % 7) * 255 / 7) |
                                   static_cast<uint32_t>((i % 5) * 255 / 5) << 8 |
                                   static_cast<uint32_t>((i % 3) * 255 / 3) << 16;
            // Twenty columns 27 points apart: x runs from 20 to 533, so the last rectangle ends at
            // 553.
            const double x = 20 + (i % 20) * 27;
            // The layout is measured from the top of an 842-point page and turned into the lower
            // edge of a 30-point-high rectangle. The first row lands at 412, the tenth at 52.
            const double y = 842 - (400 + (i / 20) * 40) - 30;
            // Odd rectangles are filled and even ones stroked, so the colour set must match the
            // way each is painted.
            if (i % 2 == 1) {
                pdfSetFillColor(pdf, color);
                pdfRectangle(pdf, 0, x, y, 20, 30);
            } else {
                pdfSetStrokeColor(pdf, color);
                pdfRectangle(pdf, 1, x, y, 20, 30);
            }
        }
        // The last rectangle, i = 199, is a filled one and leaves its colour behind; the text
        // needs black again.
        pdfSetFillColor(pdf, 0);
        pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
        for (int l = 0; l < 40; ++l) {
            // The page and line numbers make each line differ. The longest text is 74 characters,
            // well inside the buffer.
            std::snprintf(line, sizeof line,
                          "Page %d line %d: The quick brown fox jumps over the lazy dog 0123456789.", p + 1,
                          l + 1);
            // Baselines run from 802 down to 451, just above the top rectangles, whose upper edge
            // is at 442.
            pdfWriteTextA(pdf, line, 40, 842 - (40 + l * 9));
        }
        pdfEndPage(pdf);
    }
    ok = ok && pdfCloseFile(pdf) != 0;
    pdfDeletePDF(pdf);
    return ok;
}

void BM_CreateReference(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path();
    // The process id keeps two benchmarks running at once from overwriting each other's files.
    const std::string tag = std::to_string(static_cast<long>(getpid()));
    const std::string ours = (dir / ("bench_create_zorva_" + tag + ".pdf")).string();
    const std::string peer = (dir / ("bench_create_peer_" + tag + ".pdf")).string();
    const std::string ours9 = (dir / ("bench_create_zorva9_" + tag + ".pdf")).string();
    const std::string qpdf9 = (dir / ("bench_create_qpdf9_" + tag + ".pdf")).string();
    for (auto _ : state) {
        // Zorva with its default compression threads, with one thread
        // (ZORVA_SAVE_THREADS=1), and the peer, one after the other.
        std::vector<double> zorvaTimes, oneThreadTimes, peerTimes;
        bool ok = true;
        for (int run = 0; run < kRuns && ok; ++run) {
            bool done = false;
            zorvaTimes.push_back(Seconds([&] { return ZorvaCreateReference(ours, kPages, -1); }, done));
            ok = done;
            // This works only because the variable is set before the save starts; it is removed
            // straight afterwards so that the next round's default run does not inherit it.
            setenv("ZORVA_SAVE_THREADS", "1", 1);
            // This run writes over the file of the run before it, so the size reported for Zorva
            // is taken from the last one-thread file.
            oneThreadTimes.push_back(Seconds([&] { return ZorvaCreateReference(ours, kPages, -1); }, done));
            unsetenv("ZORVA_SAVE_THREADS");
            ok = ok && done;
            peerTimes.push_back(Seconds([&] { return PeerCreateReference(peer, kPages); }, done));
            ok = ok && done;
        }
        // A failed writer ends the rounds early, and medians of a partial set are not reported.
        // The break leads to the cleanup below the loop.
        if (!ok) {
            state.SkipWithError("a writer failed");
            break;
        }
        // Level 9 against what qpdf makes of the same file at level 9.
        if (!ZorvaCreateReference(ours9, kPages, 9)) {
            state.SkipWithError("the level-9 save failed");
            break;
        }
        // The single quotes keep a temporary folder with spaces in its name as one argument.
        const std::string command =
            "qpdf --recompress-flate --compression-level=9 --object-streams=generate '" + ours9 + "' '" +
            qpdf9 + "'";
        // The status is printed but does not fail the benchmark; without a positive size from qpdf
        // the ratio is given as 0.
        const int qpdfStatus = std::system(command.c_str());

        const double zt = Median(zorvaTimes), z1 = Median(oneThreadTimes), pt = Median(peerTimes);
        const double zs = FileSize(ours), ps = FileSize(peer), z9 = FileSize(ours9), q9 = FileSize(qpdf9);
        state.counters["zorva_s"] = zt;
        state.counters["zorva_1thread_s"] = z1;
        state.counters["peer_s"] = pt;
        // Below 1 Zorva is faster: 1.2 s against 1.5 s gives 0.8.
        state.counters["time_ratio"] = zt / pt;
        state.counters["size_ratio"] = zs / ps;
        state.counters["level9_vs_qpdf"] = q9 > 0 ? z9 / q9 : 0;
        std::printf("reference workload, %d pages, median of %d alternating runs\n", kPages, kRuns);
        std::printf("  Zorva   %.3f s  %.0f bytes\n", zt, zs);
        std::printf("  Zorva   %.3f s  with ZORVA_SAVE_THREADS=1 (ratio %.3f)\n", z1, z1 / pt);
        std::printf("  peer    %.3f s  %.0f bytes (everything compressed)\n", pt, ps);
        std::printf("  time ratio Zorva/peer %.3f, size ratio %.3f\n", zt / pt, zs / ps);
        std::printf(
            "  level 9: Zorva %.0f bytes, qpdf recompressed %.0f bytes (qpdf status %d), ratio %.4f\n", z9,
            q9, qpdfStatus, q9 > 0 ? z9 / q9 : 0.0);
    }
    // Runs after success and failure alike; removing a file that was never written simply fails
    // without effect.
    for (const std::string& p : {ours, peer, ours9, qpdf9}) std::remove(p.c_str());
}

// One iteration already holds all the alternating rounds, the level-9 save and qpdf, so the
// library's own time covers everything together; the counters carry the comparison.
BENCHMARK(BM_CreateReference)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

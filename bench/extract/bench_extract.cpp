// Page text of text-heavy files: the engine's pdfSplitPageTextW against
// `pdftotext -raw -enc UTF-8` on the same pages; and, as a second workload,
// each page taken apart by a parser context and searched once
// (--psr-child, psr_timing.h) against the same pdftotext runs.
//
// Workload: the first kMaxPages pages of three manuals of the corpus
// (ZORVA_CORPUS), of a 14-page guide with 51 link annotations, and of the
// file bench/make_merged_input.sh merges from the corpus (made in /tmp when
// it is missing); and, as a third, every file of the corpus and of the
// sweep folder (BM_ExtractRealFiles).
//
// Protocol: every run is a fresh child process pinned to one core
// (ZORVA_BENCH_CPU, default the last core this process may use). The
// engine's child is this program again with --extract-child: it opens the
// file as import file of an empty document and asks pdfSplitPageTextW for
// each page, writing the UTF-16 text to /dev/null as pdftotext writes its
// own. One warm-up run is discarded; the median of 5 counts; peaks come
// from the child's rusage ("floor_MB" is the peak of a child that does
// nothing, see bench/support/child_runner.h).
//
// Per file: seconds of each, the engine's ratio to pdftotext and the peak
// MB of each; over all files the geometric mean of the ratios and the
// worst file, beside the goals; the peak memory of each file also as a
// multiple of pdftotext's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/bench_inputs.h"
#include "../support/child_runner.h"
#include "psr_timing.h"
#include "zorva.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxPages = 500;

std::string CorpusDir() {
    const char* env = std::getenv("ZORVA_CORPUS");
    return env ? env : ZORVA_CORPUS_DEFAULT;
}

// The engine's child: the text of the first pages of the file, written
// where pdftotext writes its own.
int ExtractChild(const char* path, int maxPages) {
    void* pdf = pdfNewPDF();
    if (!pdf || pdfCreateNewPDFA(pdf, "") != -1 || pdfOpenImportFileA(pdf, path, 0, nullptr) != 0) return 2;
    const int pages = std::min<int>(pdfGetInPageCount(pdf), maxPages);
    FILE* out = std::fopen("/dev/null", "wb");
    if (!out) return 3;
    const uint16_t formFeed = 0x0C;
    for (int p = 1; p <= pages; ++p) {
        const uint16_t* text = pdfSplitPageTextW(pdf, p);
        size_t n = 0;
        while (text && text[n]) ++n;
        if (n) std::fwrite(text, sizeof(uint16_t), n, out);
        std::fwrite(&formFeed, sizeof formFeed, 1, out);
    }
    std::fclose(out);
    pdfDeletePDF(pdf);
    return 0;
}

std::vector<std::string> Inputs() {
    const std::string corpus = CorpusDir();
    std::vector<std::string> files = {
        corpus + "/podofo/adobe_supplement_iso32000.pdf", corpus + "/podofo/XMPSpecificationPart1.pdf",
        corpus + "/podofo/DC-010-2012_E.pdf", corpus + "/podofo/Acrobat_DigitalSignatures_in_PDF.pdf"};
    const std::string merged = "/tmp/zorva_bench_content.pdf";
    if (!fs::exists(merged)) {
        const std::string script = std::string(ZORVA_SOURCE_DIR) + "/bench/make_merged_input.sh";
        benchtiming::RunQuiet({"sh", script, corpus, merged, std::to_string(kMaxPages)});
    }
    files.push_back(merged);
    std::vector<std::string> present;
    for (const std::string& f : files)
        if (fs::exists(f)) present.push_back(f);
    return present;
}

// One workload of the engine's child beside pdftotext on the same pages.
struct Workload {
    const char* childFlag;
    const char* title;
    const char* goals;
};

void RunBesidePdftotext(benchmark::State& state, const Workload& work) {
    const std::string self = benchrun::SelfPath();
    const std::vector<std::string> inputs = Inputs();
    if (self.empty() || inputs.empty()) {
        state.SkipWithError("no inputs");
        return;
    }
    benchrun::ChildOptions opt;
    opt.cpu = benchrun::PinnedCpu();
    struct Row {
        std::string file;
        benchrun::Measurement ours, peer;
    };
    std::vector<Row> rows;
    for (auto _ : state) {
        rows.clear();
        double oursTotal = 0;
        const long floorKiB = benchrun::BaselinePeakKiB();
        for (const std::string& file : inputs) {
            Row row;
            row.file = file;
            row.ours = benchrun::Measure({self, work.childFlag, file, std::to_string(kMaxPages)}, opt);
            row.peer = benchrun::Measure({"pdftotext", "-q", "-raw", "-enc", "UTF-8", "-f", "1", "-l",
                                          std::to_string(kMaxPages), file, "/dev/null"},
                                         opt);
            oursTotal += row.ours.seconds;
            rows.push_back(row);
        }
        state.SetIterationTime(oursTotal);

        std::printf("\n%s of the first %d pages, pinned to cpu %d, child floor %.1f MB (load %s)\n",
                    work.title, kMaxPages, opt.cpu, floorKiB / 1024.0,
                    benchtiming::ReadWhole("/proc/loadavg").substr(0, 14).c_str());
        std::printf("%-40s %9s %11s %7s %8s %8s %8s\n", "file", "ours_s", "pdftotext_s", "ratio", "MB",
                    "MB_peer", "MB_ratio");
        double logSum = 0, worst = 0;
        long peak = 0;
        int counted = 0;
        std::string worstName;
        for (const Row& row : rows) {
            const std::string name = fs::path(row.file).filename().string();
            if (!row.ours.ok || !row.peer.ok) {
                std::printf("%-40s failed (ours status %d, pdftotext status %d)\n", name.c_str(),
                            row.ours.status, row.peer.status);
                continue;
            }
            const double ratio = row.ours.seconds / std::max(row.peer.seconds, 1e-9);
            std::printf(
                "%-40s %9.3f %11.3f %7.2f %8.1f %8.1f %8.2f\n", name.c_str(), row.ours.seconds,
                row.peer.seconds, ratio, row.ours.peakKiB / 1024.0, row.peer.peakKiB / 1024.0,
                static_cast<double>(row.ours.peakKiB) / static_cast<double>(std::max(row.peer.peakKiB, 1L)));
            logSum += std::log(ratio);
            ++counted;
            peak = std::max(peak, row.ours.peakKiB);
            if (ratio > worst) {
                worst = ratio;
                worstName = name;
            }
        }
        if (counted) {
            const double gm = std::exp(logSum / counted);
            std::printf(
                "geometric mean over %d files: %.2f x pdftotext; worst %s at %.2f x; peak %.1f MB (goals: "
                "%s)\n",
                counted, gm, worstName.c_str(), worst, peak / 1024.0, work.goals);
            state.counters["gm_x_pdftotext"] = gm;
            state.counters["worst_x_pdftotext"] = worst;
            state.counters["peak_MB"] = peak / 1024.0;
        }
        state.counters["floor_MB"] = floorKiB / 1024.0;
    }
}

void BM_ExtractText(benchmark::State& state) {
    RunBesidePdftotext(state, {"--extract-child", "Page text",
                               "geometric mean <= 1, worst <= 1.5, memory <= 2 x pdftotext"});
}

// A parser context over each page with one search, the editing interface's
// reading path, against the same pdftotext runs.
void BM_ParseAndFind(benchmark::State& state) {
    RunBesidePdftotext(state,
                       {"--psr-child", "Parser context and one search", "geometric mean <= 1, worst <= 1.5"});
}

// The real files of other tools, not only the manuals above: every file of
// the corpus and of the sweep folder (ZORVA_SWEEP, else ../shared/sweep
// beside the source tree), each as a fresh child beside pdftotext in turn,
// median of 3. Per folder: the sum of the medians of each, their ratio, the
// geometric mean of the per-file ratios and the slowest files against
// pdftotext. Files either side refuses are counted apart.
std::string SweepDir() {
    const char* env = std::getenv("ZORVA_SWEEP");
    return env && *env ? env : std::string(ZORVA_SOURCE_DIR) + "/../shared/sweep";
}

std::vector<std::string> PdfFilesUnder(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".pdf") files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    return files;
}

void BM_ExtractRealFiles(benchmark::State& state) {
    // ZORVA_BENCH_ENGINE names another build of this program as the
    // engine's child, so that two builds are measured beside one peer.
    const char* engine = std::getenv("ZORVA_BENCH_ENGINE");
    const std::string self = engine && *engine ? std::string(engine) : benchrun::SelfPath();
    benchrun::ChildOptions opt;
    opt.cpu = benchrun::PinnedCpu();
    opt.limitSeconds = 60;
    for (auto _ : state) {
        double oursAll = 0;
        std::printf("\nPage text of whole real files (at most %d pages), pinned to cpu %d (load %s)\n",
                    kMaxPages, opt.cpu, benchtiming::ReadWhole("/proc/loadavg").substr(0, 14).c_str());
        for (const std::string& dir : {CorpusDir(), SweepDir()}) {
            const std::vector<std::string> files = PdfFilesUnder(dir);
            double ours = 0, peer = 0, logSum = 0;
            int counted = 0, refused = 0;
            std::vector<std::pair<double, std::string>> ratios;
            for (const std::string& file : files) {
                const std::vector<benchrun::Measurement> m = benchrun::MeasureInTurn(
                    {{{self, "--extract-child", file, std::to_string(kMaxPages)}, opt},
                     {{"pdftotext", "-q", "-raw", "-enc", "UTF-8", "-l", std::to_string(kMaxPages), file,
                       "/dev/null"},
                      opt}},
                    3, 1);
                if (!m[0].ok || !m[1].ok) {
                    ++refused;
                    continue;
                }
                ours += m[0].seconds;
                peer += m[1].seconds;
                const double ratio = m[0].seconds / std::max(m[1].seconds, 1e-9);
                logSum += std::log(ratio);
                ++counted;
                ratios.push_back({ratio, fs::relative(file, dir).string()});
            }
            oursAll += ours;
            std::sort(ratios.rbegin(), ratios.rend());
            std::printf(
                "%s: %d files (%d refused by either): ours %.2f s, pdftotext %.2f s, sum ratio %.2f, "
                "geometric mean %.2f x pdftotext\n",
                dir.c_str(), counted, refused, ours, peer, ours / std::max(peer, 1e-9),
                counted ? std::exp(logSum / counted) : 0.0);
            for (size_t i = 0; i < ratios.size() && i < 5; ++i)
                std::printf("  %.2f x  %s\n", ratios[i].first, ratios[i].second.c_str());
        }
        state.SetIterationTime(oursAll);
    }
}

BENCHMARK(BM_ExtractText)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndFind)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractRealFiles)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmark's own main, so that the engine's child can be this program.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--extract-child") == 0)
        return ExtractChild(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--psr-child") == 0)
        return RunPsrPages(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

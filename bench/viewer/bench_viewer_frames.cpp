// Frames of the viewer's pixel source over a long manual: the first frame
// of a fresh process, frames while scrolling page by page, warm frames
// over pages already rendered, and a zoom change, at zoom 1 and 2.
//
// Workload: podofo/adobe_supplement_iso32000.pdf under the corpus
// (ZORVA_CORPUS, else the corpus beside the project), 140 pages, opened as
// the viewer opens a file; page area 1000 x 780 (a 1000 x 820 window with
// its toolbar), red-green-blue frames on the viewer's grey.
//
// Protocol: every run is a fresh child process pinned to one core
// (ZORVA_BENCH_CPU, default the last core this process may use): this
// program again with --frames-child. One warm-up run is discarded; each
// figure is the median of 5 runs (ZORVA_BENCH_REPEATS changes the count).
//
// Figures per zoom:
// - first frame: the wall time of a child that opens the file, composes
//   the first frame and exits, against `mutool draw -r <72 x zoom> -c rgb
//   -F pnm -o /dev/null <file> 1` (page 1 whole at the same size, which is
//   what the first frame renders too: the source caches whole pages);
//   goal within 1.5x;
// - scrolling: one frame per page (each page brought to the top), which
//   renders every page once: median and slowest frame;
// - warm frames: 40-pixel steps back over the last pages rendered, all in
//   the page budget: median and slowest frame; goal under 16 ms;
// - zoom change by 1.25 and the frame after it;
// - the largest number of bytes the cached page pixels held after any
//   frame; goal within the 64 MiB budget.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/bench_inputs.h"
#include "../support/bench_timing.h"
#include "../support/child_figures.h"
#include "../support/child_runner.h"
#include "viewer/viewer_document.h"
#include "viewer/viewer_pixels.h"
#include "viewer/viewer_rules.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;
namespace vc = zorva::viewercore;

constexpr const char* kFile = "podofo/adobe_supplement_iso32000.pdf";
constexpr const char* kTag = "frames-figures";
constexpr int kWidth = 1000;
constexpr int kHeight = 780;

std::string CorpusFile() {
    const char* env = std::getenv("ZORVA_CORPUS");
    return std::string(env ? env : ZORVA_CORPUS_DEFAULT) + "/" + kFile;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double MaxOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// ---- The child --------------------------------------------------------------

struct Viewer {
    vc::Document doc;
    vc::PixelSource* source = nullptr;
    int x = 0;
    int y = 0;
    uint64_t peakBytes = 0;

    bool Frame() {
        vc::Frame f;
        const bool ok = vc::PixelSourceRender(source, &x, &y, &f);
        peakBytes = std::max(peakBytes, vc::PixelSourceCachedBytes(source));
        return ok;
    }
};

bool OpenViewer(Viewer& v, const char* input, float zoom) {
    if (!vc::OpenDocument(input, false, &v.doc)) return false;
    int sx = 0, sy = 0;
    rasZoom(v.doc.cache, &sx, &sy, zoom);
    vc::ViewSize(v.doc.cache, kWidth, kHeight, &v.x, &v.y);
    v.source = vc::PixelSourceCreate(v.doc.cache, vc::PixelOrder::RGB, 0x808080);
    return v.source && vc::PixelSourceResize(v.source, kWidth, kHeight);
}

int FirstFrameChild(const char* input, float zoom) {
    Viewer v;
    if (!OpenViewer(v, input, zoom) || !v.Frame()) return 3;
    vc::PixelSourceDestroy(&v.source);
    vc::CloseDocument(&v.doc);
    return 0;
}

int FramesChild(const char* input, float zoom) {
    Viewer v;
    const double t0 = Now();
    if (!OpenViewer(v, input, zoom) || !v.Frame()) return 3;
    const double first = Now() - t0;
    const int pages = v.doc.pageCount;

    std::vector<double> scroll;
    for (int page = 2; page <= pages; ++page) {
        const double s = Now();
        vc::GoPage(v.doc.cache, page, pages, false, &v.x, &v.y);
        if (!v.Frame()) return 4;
        scroll.push_back(Now() - s);
    }
    // Back up over the pages just shown, which the budget still holds.
    std::vector<double> warm;
    const int bottom = v.y;
    for (int i = 1; i <= 60; ++i) {
        const double s = Now();
        v.y = bottom - i * 40;
        if (!v.Frame()) return 5;
        warm.push_back(Now() - s);
    }
    const double z0 = Now();
    vc::ZoomBy(v.doc.cache, 1.25, kWidth, kHeight, &v.x, &v.y);
    if (!v.Frame()) return 6;
    const double zoomChange = Now() - z0;

    std::printf(
        "%s pages=%d first_ms=%.3f scroll_median_ms=%.3f scroll_max_ms=%.3f warm_median_ms=%.3f "
        "warm_max_ms=%.3f zoom_change_ms=%.3f peak_mib=%.3f\n",
        kTag, pages, first * 1e3, benchtiming::Median(scroll) * 1e3, MaxOf(scroll) * 1e3,
        benchtiming::Median(warm) * 1e3, MaxOf(warm) * 1e3, zoomChange * 1e3, v.peakBytes / 1048576.0);
    vc::PixelSourceDestroy(&v.source);
    vc::CloseDocument(&v.doc);
    return 0;
}

// ---- The parent ---------------------------------------------------------------

void BM_ViewerFrames(benchmark::State& state) {
    const std::string input = CorpusFile();
    const std::string self = benchrun::SelfPath();
    if (!fs::exists(input) || self.empty()) {
        state.SkipWithError(("missing " + input).c_str());
        return;
    }
    const std::string zoom = std::to_string(state.range(0));
    const std::string scratch =
        fs::temp_directory_path().string() + "/bench_viewer_frames_" + std::to_string(getpid());
    fs::create_directories(scratch);
    benchrun::ChildOptions opt;
    opt.cpu = benchrun::PinnedCpu();
    opt.stdoutPath = scratch + "/child_out.txt";
    opt.stderrPath = scratch + "/child_err.txt";
    const int repeats = benchtiming::Repeats();
    for (auto _ : state) {
        std::map<std::string, std::vector<double>> runs;
        bool ok = true;
        for (int i = 0; ok && i <= repeats; ++i) {
            const benchrun::ChildRun r = benchrun::RunChild({self, "--frames-child", input, zoom}, opt);
            const std::map<std::string, double> f = benchtiming::ReadFigures(opt.stdoutPath, kTag);
            ok = r.ok && !f.empty();
            if (!ok) {
                state.SkipWithError(("child failed, status " + std::to_string(r.status)).c_str());
                break;
            }
            if (i == 0) continue;
            for (const auto& [k, v] : f) runs[k].push_back(v);
        }
        if (!ok) break;
        std::map<std::string, double> m;
        for (auto& [k, v] : runs) m[k] = benchtiming::Median(v);
        // Peak bytes: the largest of all runs, not the median.
        m["peak_mib"] = MaxOf(runs["peak_mib"]);

        const benchrun::Measurement first =
            benchrun::Measure({self, "--first-frame-child", input, zoom}, opt, repeats);
        const std::string dpi = std::to_string(72 * state.range(0));
        const benchrun::Measurement mu = benchrun::Measure(
            {"mutool", "draw", "-q", "-r", dpi, "-c", "rgb", "-F", "pnm", "-o", "/dev/null", input, "1"}, opt,
            repeats);
        const double ratio = first.ok && mu.ok && mu.seconds > 0 ? first.seconds / mu.seconds : 0;

        std::printf("\nViewer frames of %s at zoom %s, page area %d x %d, %.0f pages, cpu %d, median of %d\n",
                    kFile, zoom.c_str(), kWidth, kHeight, m["pages"], opt.cpu, repeats);
        std::printf("  first frame (process)  %9.2f ms; mutool page 1 %9.2f ms%s; ratio %.2f (goal <= 1.5)\n",
                    first.seconds * 1e3, mu.seconds * 1e3, mu.ok ? "" : " (FAILED)", ratio);
        std::printf("  first frame (in child) %9.2f ms\n", m["first_ms"]);
        std::printf("  page-by-page frames    median %.2f ms, slowest %.2f ms\n", m["scroll_median_ms"],
                    m["scroll_max_ms"]);
        std::printf("  warm frames            median %.3f ms, slowest %.3f ms (goal < 16 ms)\n",
                    m["warm_median_ms"], m["warm_max_ms"]);
        std::printf("  zoom change + frame    %9.2f ms\n", m["zoom_change_ms"]);
        std::printf("  cached page pixels     peak %.2f MiB (budget 64 MiB)\n", m["peak_mib"]);
        state.SetIterationTime(m["warm_median_ms"] / 1e3);
        for (const char* k :
             {"first_ms", "scroll_median_ms", "warm_median_ms", "warm_max_ms", "zoom_change_ms", "peak_mib"})
            state.counters[k] = m[k];
        state.counters["x_mutool_first"] = ratio;
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

BENCHMARK(BM_ViewerFrames)->Arg(1)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmark's own main, so that the children can be this program.
int main(int argc, char** argv) {
    if (argc == 4 &&
        (std::strcmp(argv[1], "--frames-child") == 0 || std::strcmp(argv[1], "--first-frame-child") == 0)) {
        int zoom = 0;
        const char* end = argv[3] + std::strlen(argv[3]);
        if (std::from_chars(argv[3], end, zoom).ptr != end || zoom < 1 || zoom > 8) return 2;
        if (std::strcmp(argv[1], "--first-frame-child") == 0) return FirstFrameChild(argv[2], float(zoom));
        return FramesChild(argv[2], float(zoom));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A viewer scrolling a long manual through the page cache: 256 x 256 tiles
// at zoom 1 and 2, first cold (a fresh process), then warm (the same
// scroll again in that process).
//
// Workload: podofo/adobe_supplement_iso32000.pdf under the corpus
// (ZORVA_CORPUS, else the corpus beside the project), 140 pages, imported
// as pages of a new document; the import is not timed. Each page is
// covered by scale-mode tiles, row by row, into one 256 x 256 RGB host
// buffer. In the cold scroll the page painter also renders each page whole
// into the bitmap cache, as a host painting the page in the background
// would; the warm scroll renders tiles only.
//
// Protocol: every run is a fresh child process pinned to one core
// (ZORVA_BENCH_CPU, default the last core this process may use): this
// program again with --viewer-child. One warm-up run is discarded; each
// figure is the median of 5 runs (ZORVA_BENCH_REPEATS changes the count).
// The child times its own steps and prints them; the parent takes the
// medians.
//
// Figures per zoom:
// - the cold first tile (page 1's bundle assembled, its fonts read);
// - tiles per second over the cold and the warm scroll;
// - a warm repaint of one tile against one whole-page render of the same
//   page at the same zoom by pdfRenderPage, on every tenth page: the
//   median of three repaints of the page's middle tile over the median of
//   three page renders, the median of those ratios (goal <= 0.2);
// - the render-resource cache hit rate: before each assembly (each tile,
//   each painter render) the child looks the page's key up itself, outside
//   the timing; a found key is a hit (goal >= 95%);
// - the bitmap cache's peak bytes and the number of pages after which it
//   held more than its cap beyond the four newest (goal 0), and the
//   render-resource cache's peak bytes (goal <= 96 MiB);
// - the ratio to `mutool draw -r <72 x zoom> -c rgb -F pnm -o /dev/null`
//   of the whole file in its own pinned child (median of 5 after a
//   warm-up): our warm scroll's tile time over mutool's wall time. mutool
//   draws the crop box (594 x 792) where the tiles cover the media box
//   (612 x 792), and its time includes opening the file, which ours does
//   not.
//
// For profiling one phase alone, ZORVA_BENCH_VIEWER_PHASE=tiles drops the
// painter renders and the repaint figures (the scrolls are tiles only), and
// =painter renders every page whole once through the painter, no tiles.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "../support/bench_inputs.h"
#include "../support/bench_timing.h"
#include "../support/child_figures.h"
#include "../support/child_runner.h"
#include "document/doc.h"
#include "document/optional_content.h"
#include "document/page.h"
#include "foundation/zorva_memory.h"
#include "render/cache/page_cache.h"
#include "render/cache/render_cache.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFile = "podofo/adobe_supplement_iso32000.pdf";
constexpr int kTile = 256;
constexpr const char* kTag = "viewer-figures";

std::string CorpusFile() {
    const char* env = std::getenv("ZORVA_CORPUS");
    return std::string(env ? env : ZORVA_CORPUS_DEFAULT) + "/" + kFile;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- The child --------------------------------------------------------------

// Whether the render-resource cache holds the bundle the next tile or
// painter render of the page asks for: the key the page cache uses (all
// stages, no annotations hidden, the document's layer states).
bool CacheHolds(zorva::TRuzuvAduDoc& doc, int32_t pageIndex) {
    const zorva::TRuzuvAduPage* page = doc.content.pages[size_t(pageIndex)].get();
    zorva::RenderCacheKey key{pageIndex, page->ChangeCount(), false, false, {}};
    key.documentLayers = true;
    const zorva::OptionalContentTables& tables = doc.Part<zorva::OptionalContent>().tables;
    for (size_t i = 0; i < tables.groups.size(); ++i)
        if (!tables.groups[i].state) key.hiddenOcgs.push_back(uint32_t(i) + 1);
    std::shared_ptr<const std::string> content;
    std::shared_ptr<const zorva::RenderBundle> bundle;
    return doc.Part<zorva::RenderResourceCache>().Find(key, content, bundle);
}

struct PageSize {
    int w = 0, h = 0;         // pixels at the zoom
    double wPt = 0, hPt = 0;  // points
};

struct Scroll {
    double tileSeconds = 0;
    double painterSeconds = 0;
    double firstTile = 0;
    long tiles = 0;
    long lookups = 0, hits = 0;
};

struct ChildState {
    void* pdf = nullptr;
    void* handle = nullptr;
    zorva::ZorvaPageCache* cache = nullptr;
    zorva::TRuzuvAduDoc* doc = nullptr;
    float zoom = 1;
    std::vector<PageSize> sizes;
    std::vector<uint8_t> buffer;
    uint64_t bitmapPeak = 0, bundlePeak = 0;
    long bitmapOver = 0;
};

bool RenderTileAt(ChildState& s, int page, int tx, int ty) {
    const PageSize& ps = s.sizes[size_t(page - 1)];
    ZorvaRasTile tile{};
    tile.scale = s.zoom;
    tile.tileWidth = std::min(kTile, ps.w - tx);
    tile.tileHeight = std::min(kTile, ps.h - ty);
    tile.originX = float(tx / s.zoom);
    tile.originY = float((ps.h - ty - tile.tileHeight) / s.zoom);
    return rasRenderTile(s.handle, page, 0, 0, 0, 0, &tile) == -1;
}

void NoteCaches(ChildState& s) {
    uint64_t held = 0;
    for (const zorva::ZorvaCachedPage& p : s.cache->pages) held += p.pixels.size();
    s.bitmapPeak = std::max(s.bitmapPeak, held);
    if (s.cache->pages.size() > zorva::ZorvaPageCache::kAlwaysKept &&
        held > zorva::ZorvaPageCache::kCacheCapBytes)
        ++s.bitmapOver;
    s.bundlePeak = std::max(s.bundlePeak, s.doc->Part<zorva::RenderResourceCache>().Bytes());
}

// The painter's render of one whole page, timed into out.
bool PaintPage(ChildState& s, int page, const PageSize& ps, Scroll& out) {
    int w = 0, h = 0;
    const uint8_t* pixels = nullptr;
    std::lock_guard<std::recursive_mutex> guard(s.cache->cacheMutex);
    const double t0 = Now();
    if (!s.cache->CacheRenderPage(page - 1, ps.w, ps.h, w, h, pixels)) return false;
    out.painterSeconds += Now() - t0;
    return true;
}

bool ScrollOnce(ChildState& s, bool painter, Scroll& out) {
    const int pages = int(s.sizes.size());
    for (int page = 1; page <= pages; ++page) {
        const PageSize& ps = s.sizes[size_t(page - 1)];
        for (int ty = 0; ty < ps.h; ty += kTile)
            for (int tx = 0; tx < ps.w; tx += kTile) {
                ++out.lookups;
                out.hits += CacheHolds(*s.doc, page - 1);
                const double t0 = Now();
                if (!RenderTileAt(s, page, tx, ty)) return false;
                const double t = Now() - t0;
                if (out.tiles == 0) out.firstTile = t;
                out.tileSeconds += t;
                ++out.tiles;
            }
        if (painter) {
            ++out.lookups;
            out.hits += CacheHolds(*s.doc, page - 1);
            if (!PaintPage(s, page, ps, out)) return false;
        }
        NoteCaches(s);
    }
    return true;
}

// Every page rendered whole by the painter, as in the cold scroll but
// without the tiles before it (so each render assembles its bundle).
bool PaintOnly(ChildState& s, Scroll& out) {
    for (int page = 1; page <= int(s.sizes.size()); ++page) {
        if (!PaintPage(s, page, s.sizes[size_t(page - 1)], out)) return false;
        NoteCaches(s);
    }
    return true;
}

double MedianOr0(const std::vector<double>& v) { return v.empty() ? 0 : benchtiming::Median(v); }

double MedianOf3(const std::vector<double>& v) { return benchtiming::Median(v); }

// Warm repaint of the middle tile of page against pdfRenderPage of the
// whole page at the same zoom: seconds of each, medians of three.
bool RepaintAgainstPage(ChildState& s, int page, double& tile, double& whole) {
    const PageSize& ps = s.sizes[size_t(page - 1)];
    const int tx = (ps.w / 2 / kTile) * kTile, ty = (ps.h / 2 / kTile) * kTile;
    if (!RenderTileAt(s, page, tx, ty)) return false;  // the bundle is now in the cache
    std::vector<double> t;
    for (int i = 0; i < 3; ++i) {
        const double t0 = Now();
        if (!RenderTileAt(s, page, tx, ty)) return false;
        t.push_back(Now() - t0);
    }
    tile = MedianOf3(t);

    std::vector<uint8_t> bits(size_t(ps.w) * size_t(ps.h) * 3, 0);
    void* ras = rasCreateRasterizer(s.pdf, 0, bits.data(), ps.w, ps.h, ps.w * 3, ZORVA_RAS_RGB);
    if (!ras) return false;
    void* pageObj = pdfGetPageObject(s.pdf, page);
    ZorvaRasterImg record{};
    record.structSize = int32_t(sizeof record);
    record.matrix[0] = record.matrix[3] = 1;
    t.clear();
    bool ok = pdfRenderPage(s.pdf, pageObj, ras, &record) == -1;  // warms it as the tile was
    for (int i = 0; ok && i < 3; ++i) {
        const double t0 = Now();
        ok = pdfRenderPage(s.pdf, pageObj, ras, &record) == -1;
        t.push_back(Now() - t0);
    }
    rasDeleteRasterizer(&ras);
    whole = MedianOf3(t);
    return ok;
}

int ViewerChild(const char* input, float zoom) {
    ChildState s;
    s.zoom = zoom;
    s.pdf = pdfNewPDF();
    if (!s.pdf || !pdfCreateNewPDFA(s.pdf, "") || pdfOpenImportFileA(s.pdf, input, 0, "") != 0) return 2;
    pdfSetImportFlags(s.pdf, pdfGetImportFlags(s.pdf) | ZORVA_IMPORT_AS_PAGE);
    if (pdfImportPDFFile(s.pdf) <= 0) return 2;
    pdfCloseImportFile(s.pdf);
    const int pages = pdfGetPageCount(s.pdf);
    for (int p = 1; p <= pages; ++p) {
        float box[4] = {0, 0, 0, 0};
        if (pdfGetPageBBox(pdfGetPageObject(s.pdf, p), ZORVA_BOX_MEDIA, box) != -1) return 2;
        PageSize ps;
        ps.wPt = std::fabs(box[2] - box[0]);
        ps.hPt = std::fabs(box[3] - box[1]);
        ps.w = int(std::lround(ps.wPt * zoom));
        ps.h = int(std::lround(ps.hPt * zoom));
        s.sizes.push_back(ps);
    }
    s.doc = zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(s.pdf);
    s.handle = rasCreatePageCacheV3(s.pdf, 0, zoom);
    s.cache = zorva::FindPageCache(s.handle);
    if (!s.doc || !s.cache || rasSetAsyncPaint(s.handle, 0) != -1) return 3;
    s.buffer.assign(size_t(kTile) * kTile * 3, 0);
    if (rasInitMainTile(s.handle, s.buffer.data(), kTile, kTile, kTile * 3, ZORVA_RAS_RGB) != -1) return 3;

    const char* phaseEnv = std::getenv("ZORVA_BENCH_VIEWER_PHASE");
    const std::string phase = phaseEnv ? phaseEnv : "";
    Scroll cold, warm;
    if (phase == "painter") {
        if (!PaintOnly(s, cold)) return 4;
    } else if (!ScrollOnce(s, phase != "tiles", cold) || !ScrollOnce(s, false, warm)) {
        return 4;
    }
    std::vector<double> ratios, tiles, wholes;
    for (int page = 1; phase.empty() && page <= pages; page += 10) {
        double tile = 0, whole = 0;
        if (!RepaintAgainstPage(s, page, tile, whole)) return 5;
        tiles.push_back(tile);
        wholes.push_back(whole);
        ratios.push_back(whole > 0 ? tile / whole : 0);
    }
    rasDeletePageCache(&s.handle);
    pdfDeletePDF(s.pdf);

    std::printf(
        "%s pages=%d tiles=%ld cold_first_ms=%.3f cold_tiles_s=%.4f warm_tiles_s=%.4f painter_s=%.4f "
        "cold_tps=%.2f warm_tps=%.2f repaint_ms=%.4f page_ms=%.4f repaint_ratio=%.4f hit_cold=%.4f "
        "hit_warm=%.4f bitmap_peak_mib=%.2f bitmap_over=%ld bundle_peak_mib=%.2f\n",
        kTag, pages, cold.tiles, cold.firstTile * 1e3, cold.tileSeconds, warm.tileSeconds,
        cold.painterSeconds, cold.tiles / std::max(cold.tileSeconds, 1e-9),
        warm.tiles / std::max(warm.tileSeconds, 1e-9), MedianOr0(tiles) * 1e3, MedianOr0(wholes) * 1e3,
        MedianOr0(ratios), double(cold.hits) / double(std::max(cold.lookups, 1L)),
        double(warm.hits) / double(std::max(warm.lookups, 1L)), s.bitmapPeak / 1048576.0, s.bitmapOver,
        s.bundlePeak / 1048576.0);
    return 0;
}

// ---- The parent ---------------------------------------------------------------

void BM_ViewerScroll(benchmark::State& state) {
    const float zoom = float(state.range(0));
    const std::string input = CorpusFile();
    const std::string self = benchrun::SelfPath();
    if (!fs::exists(input) || self.empty()) {
        state.SkipWithError(("missing " + input).c_str());
        return;
    }
    const std::string scratch =
        fs::temp_directory_path().string() + "/bench_viewer_" + std::to_string(getpid());
    fs::create_directories(scratch);
    benchrun::ChildOptions opt;
    opt.cpu = benchrun::PinnedCpu();
    opt.stdoutPath = scratch + "/child_out.txt";
    opt.stderrPath = scratch + "/child_err.txt";
    const int repeats = benchtiming::Repeats();
    for (auto _ : state) {
        std::map<std::string, std::vector<double>> runs;
        std::vector<double> walls;
        bool ok = true;
        for (int i = 0; ok && i <= repeats; ++i) {
            const benchrun::ChildRun r =
                benchrun::RunChild({self, "--viewer-child", input, std::to_string(state.range(0))}, opt);
            const std::map<std::string, double> f = benchtiming::ReadFigures(opt.stdoutPath, kTag);
            ok = r.ok && !f.empty();
            if (!ok) {
                state.SkipWithError(("child failed, status " + std::to_string(r.status) + ": " +
                                     benchtiming::ReadWhole(opt.stderrPath))
                                        .c_str());
                break;
            }
            if (i == 0) continue;  // warm-up
            walls.push_back(r.seconds);
            for (const auto& [k, v] : f) runs[k].push_back(v);
        }
        if (!ok) break;
        std::map<std::string, double> m;
        for (const auto& [k, v] : runs) m[k] = benchtiming::Median(v);

        const std::string dpi = std::to_string(int(std::lround(72 * zoom)));
        const benchrun::Measurement mu = benchrun::Measure(
            {"mutool", "draw", "-q", "-r", dpi, "-c", "rgb", "-F", "pnm", "-o", "/dev/null", input}, opt,
            repeats);
        const double xMutool = mu.ok && mu.seconds > 0 ? m["warm_tiles_s"] / mu.seconds : 0;

        std::printf(
            "\nViewer scroll of %s at zoom %.0f (%s dpi), %.0f pages, %.0f tiles of %d x %d per scroll, "
            "pinned to "
            "cpu %d, median of %d\n",
            kFile, double(zoom), dpi.c_str(), m["pages"], m["tiles"], kTile, kTile, opt.cpu, repeats);
        std::printf("  cold first tile          %9.2f ms\n", m["cold_first_ms"]);
        std::printf("  cold scroll tiles        %9.3f s  (%.1f tiles/s)\n", m["cold_tiles_s"], m["cold_tps"]);
        std::printf("  cold painter renders     %9.3f s\n", m["painter_s"]);
        std::printf("  warm scroll tiles        %9.3f s  (%.1f tiles/s)\n", m["warm_tiles_s"], m["warm_tps"]);
        std::printf(
            "  warm repaint of one tile %9.3f ms; whole page by pdfRenderPage %.3f ms; median ratio %.3f "
            "(goal <= 0.2)\n",
            m["repaint_ms"], m["page_ms"], m["repaint_ratio"]);
        std::printf("  render-resource hit rate cold %.2f%%, warm %.2f%% (goal >= 95%%)\n",
                    100 * m["hit_cold"], 100 * m["hit_warm"]);
        std::printf(
            "  bitmap cache peak %.1f MiB (cap %.0f MiB), pages over the cap beyond the four newest: %.0f\n",
            m["bitmap_peak_mib"], zorva::ZorvaPageCache::kCacheCapBytes / 1048576.0, m["bitmap_over"]);
        std::printf("  render-resource cache peak %.1f MiB (cap 96 MiB)\n", m["bundle_peak_mib"]);
        std::printf("  child wall %.3f s; mutool draw of the whole file %.3f s%s; warm tiles / mutool %.2f\n",
                    benchtiming::Median(walls), mu.seconds, mu.ok ? "" : " (FAILED)", xMutool);
        state.SetIterationTime(m["warm_tiles_s"]);
        for (const char* k : {"cold_first_ms", "cold_tps", "warm_tps", "repaint_ratio", "hit_cold",
                              "hit_warm", "bitmap_peak_mib", "bundle_peak_mib"})
            state.counters[k] = m[k];
        state.counters["x_mutool"] = xMutool;
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

BENCHMARK(BM_ViewerScroll)->Arg(1)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmark's own main, so that the child can be this program.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--viewer-child") == 0) {
        int zoom = 0;
        const char* end = argv[3] + std::strlen(argv[3]);
        if (std::from_chars(argv[3], end, zoom).ptr != end || zoom < 1 || zoom > 8) return 2;
        return ViewerChild(argv[2], float(zoom));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

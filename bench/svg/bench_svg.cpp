// SVG drawings to one-page PDF files: the engine against rsvg-convert.
//
// Per file, ours: a new document in memory, one page of the drawing's size
// (the plain width and height of its root element), the file's bytes
// inserted over the whole page with pdfInsertSVGEx, the page closed and the
// document saved to its memory buffer. The file is read before the clock
// starts. Theirs: `rsvg-convert -f pdf -o out.pdf file.svg` as a child
// process, less its start-up, measured as the same command on a drawing of
// one element.
//
// Files: the drawings of the oracle table (tests/vector/svg) and seven
// generated large ones, written into a scratch folder: 50,000 paths (about
// 5 MB), 20,000 half-transparent circles, 5,000 transformed groups with
// dashed strokes, 200 "use" of a 50-element symbol; and three more,
// 2,000 gradient-filled shapes, 200 clipped and masked groups and 500 text
// lines.
//
// Protocol: this process is pinned to one core (ZORVA_BENCH_CPU, default
// the last core it may use) while it measures, and rsvg-convert inherits
// the pin, so each side has one core. One warm-up run of each is
// discarded; the median of 5 counts.
//
// Per file: both times (rsvg-convert's also before the subtraction), the
// ratio ours / theirs (goal at most 1), both output sizes and their ratio
// (goal at most 1). A net rsvg-convert time within the spread of its
// start-up runs gives no ratio: the small drawings convert in less time
// than the start-up varies.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "../support/bench_timing.h"
#include "../support/child_runner.h"
#include "zorva.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRepeats = 5;

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The root's plain-number width and height; 0 when either is missing.
void RootSize(const std::string& svg, double& width, double& height) {
    width = height = 0;
    const size_t open = svg.find("<svg");
    const size_t close = open == std::string::npos ? open : svg.find('>', open);
    if (close == std::string::npos) return;
    const std::string tag = svg.substr(open, close - open);
    auto read = [&tag](const char* name) {
        const std::string key = std::string(" ") + name + "=\"";
        const size_t at = tag.find(key);
        return at == std::string::npos ? 0.0 : std::atof(tag.c_str() + at + key.size());
    };
    width = read("width");
    height = read("height");
}

// One conversion as a host makes it: new document, page, insertion, save
// to memory. bytes receives the saved size.
bool ConvertOnce(const std::string& svg, double width, double height, uint32_t& bytes) {
    void* pdf = pdfNewPDF();
    if (!pdf) return false;
    bool ok = pdfCreateNewPDFA(pdf, nullptr) == -1 && pdfSetPageWidth(pdf, width) == -1 &&
              pdfSetPageHeight(pdf, height) == -1 && pdfAppend(pdf) == -1 &&
              pdfInsertSVGEx(pdf, reinterpret_cast<const uint8_t*>(svg.data()), static_cast<uint32_t>(svg.size()), 0,
                             0, width, height) == -1 &&
              pdfEndPage(pdf) == -1 && pdfCloseFile(pdf) != 0;
    bytes = 0;
    ok = ok && pdfGetBuffer(pdf, &bytes) != nullptr;
    pdfDeletePDF(pdf);
    return ok;
}

// A small deterministic generator, so that every run draws the same files.
struct Lcg {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

std::string Colour(Lcg& r) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(r.Next() & 0xFFFFFF));
    return text;
}

std::string Root(int width, int height) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
           std::to_string(width) + " " + std::to_string(height) + "\">\n";
}

std::string ManyPaths() {
    Lcg r;
    std::string s = Root(1000, 1000);
    char line[256];
    for (int i = 0; i < 50000; ++i) {
        const int x = r.Below(960), y = r.Below(960);
        std::snprintf(line, sizeof line,
                      "<path d=\"M%d %d C%d %d %d %d %d %d L%d %d Q%d %d %d %d Z\" fill=\"%s\" stroke=\"%s\"/>\n",
                      x, y, x + r.Below(20), y - r.Below(20), x + 20 + r.Below(20), y + r.Below(20), x + 40, y,
                      x + 35, y + 30, x + 20, y + 40 + r.Below(10), x + 5, y + 30, Colour(r).c_str(),
                      Colour(r).c_str());
        s += line;
    }
    return s + "</svg>\n";
}

std::string ManyCircles() {
    Lcg r;
    std::string s = Root(1000, 1000);
    char line[160];
    for (int i = 0; i < 20000; ++i) {
        std::snprintf(line, sizeof line, "<circle cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"%s\" fill-opacity=\"0.5\"/>\n",
                      r.Below(1000), r.Below(1000), 3 + r.Below(30), Colour(r).c_str());
        s += line;
    }
    return s + "</svg>\n";
}

std::string ManyGroups() {
    Lcg r;
    std::string s = Root(1000, 1000);
    char line[512];
    for (int i = 0; i < 5000; ++i) {
        std::snprintf(line, sizeof line,
                      "<g transform=\"translate(%d %d) rotate(%d) scale(%.2f)\">\n"
                      "  <rect x=\"-15\" y=\"-10\" width=\"30\" height=\"20\" fill=\"none\" stroke=\"%s\" "
                      "stroke-width=\"2\" stroke-dasharray=\"4 2\" stroke-dashoffset=\"1\"/>\n"
                      "  <line x1=\"-15\" y1=\"0\" x2=\"15\" y2=\"0\" stroke=\"%s\" stroke-dasharray=\"6,3,1,3\"/>\n"
                      "</g>\n",
                      r.Below(1000), r.Below(1000), r.Below(360), 0.5 + r.Below(100) / 100.0, Colour(r).c_str(),
                      Colour(r).c_str());
        s += line;
    }
    return s + "</svg>\n";
}

std::string ManyUses() {
    Lcg r;
    std::string s = Root(1000, 1000);
    s += "<defs><symbol id=\"tile\" viewBox=\"0 0 100 100\">\n";
    char line[256];
    for (int i = 0; i < 50; ++i) {
        const int x = r.Below(80), y = r.Below(80);
        if (i % 2)
            std::snprintf(line, sizeof line, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", x, y,
                          5 + r.Below(15), 5 + r.Below(15), Colour(r).c_str());
        else
            std::snprintf(line, sizeof line,
                          "<circle cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"/>\n",
                          x + 10, y + 10, 3 + r.Below(8), Colour(r).c_str());
        s += line;
    }
    s += "</symbol></defs>\n";
    for (int i = 0; i < 200; ++i) {
        std::snprintf(line, sizeof line, "<use xlink:href=\"#tile\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/>\n",
                      (i % 14) * 70, (i / 14) * 70, 60 + r.Below(20), 60 + r.Below(20));
        s += line;
    }
    return s + "</svg>\n";
}

// 2,000 shapes, each filled with its own gradient: linear and radial in
// turn, half in bounding-box and half in user-space units.
std::string ManyGradients() {
    Lcg r;
    std::string s = Root(1000, 1000);
    std::string shapes;
    s += "<defs>\n";
    char line[512];
    for (int i = 0; i < 2000; ++i) {
        const int x = r.Below(950), y = r.Below(950), w = 10 + r.Below(40), h = 10 + r.Below(40);
        const bool user = i % 4 >= 2;
        if (i % 2 == 0)
            std::snprintf(line, sizeof line,
                          "<linearGradient id=\"g%d\"%s x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\">"
                          "<stop offset=\"0\" stop-color=\"%s\"/><stop offset=\"1\" stop-color=\"%s\"/>"
                          "</linearGradient>\n",
                          i, user ? " gradientUnits=\"userSpaceOnUse\"" : "", user ? x : 0, user ? y : 0,
                          user ? x + w : 1, user ? y + h : 1, Colour(r).c_str(), Colour(r).c_str());
        else
            std::snprintf(line, sizeof line,
                          "<radialGradient id=\"g%d\"%s cx=\"%d\" cy=\"%d\" r=\"%d\">"
                          "<stop offset=\"0\" stop-color=\"%s\"/><stop offset=\"1\" stop-color=\"%s\"/>"
                          "</radialGradient>\n",
                          i, user ? " gradientUnits=\"userSpaceOnUse\"" : "", user ? x + w / 2 : 0,
                          user ? y + h / 2 : 0, user ? w / 2 : 1, Colour(r).c_str(), Colour(r).c_str());
        // Bounding-box radial gradients keep their default centre and radius.
        if (i % 2 == 1 && !user)
            std::snprintf(line, sizeof line,
                          "<radialGradient id=\"g%d\"><stop offset=\"0\" stop-color=\"%s\"/>"
                          "<stop offset=\"1\" stop-color=\"%s\"/></radialGradient>\n",
                          i, Colour(r).c_str(), Colour(r).c_str());
        s += line;
        if (i % 3 == 0)
            std::snprintf(line, sizeof line, "<circle cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"url(#g%d)\"/>\n",
                          x + w / 2, y + h / 2, w / 2, i);
        else
            std::snprintf(line, sizeof line,
                          "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"url(#g%d)\"/>\n", x, y, w,
                          h, i);
        shapes += line;
    }
    return s + "</defs>\n" + shapes + "</svg>\n";
}

// 200 groups, each clipped (user-space and bounding-box clip paths in
// turn) and masked (a white-to-black gradient or a grey rectangle).
std::string ManyClippedMasked() {
    Lcg r;
    std::string s = Root(1000, 1000);
    s += "<defs>\n"
         "<linearGradient id=\"fade\"><stop offset=\"0\" stop-color=\"#ffffff\"/>"
         "<stop offset=\"1\" stop-color=\"#000000\"/></linearGradient>\n"
         "<mask id=\"fadeMask\" maskContentUnits=\"objectBoundingBox\">"
         "<rect width=\"1\" height=\"1\" fill=\"url(#fade)\"/></mask>\n"
         "<mask id=\"greyMask\" maskContentUnits=\"objectBoundingBox\">"
         "<rect width=\"1\" height=\"1\" fill=\"#808080\"/></mask>\n"
         "<clipPath id=\"oval\" clipPathUnits=\"objectBoundingBox\">"
         "<ellipse cx=\"0.5\" cy=\"0.5\" rx=\"0.5\" ry=\"0.4\"/></clipPath>\n";
    std::string groups;
    char line[640];
    for (int i = 0; i < 200; ++i) {
        const int x = (i % 14) * 70, y = (i / 14) * 70;
        if (i % 2 == 0) {
            std::snprintf(line, sizeof line,
                          "<clipPath id=\"c%d\"><circle cx=\"%d\" cy=\"%d\" r=\"28\"/>"
                          "<rect x=\"%d\" y=\"%d\" width=\"20\" height=\"20\"/></clipPath>\n",
                          i, x + 30, y + 30, x + 40, y + 40);
            s += line;
        }
        const std::string clip = i % 2 == 0 ? "c" + std::to_string(i) : "oval";
        std::snprintf(line, sizeof line,
                      "<g clip-path=\"url(#%s)\" mask=\"url(#%s)\">\n"
                      "  <rect x=\"%d\" y=\"%d\" width=\"60\" height=\"60\" fill=\"%s\"/>\n"
                      "  <circle cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n"
                      "  <path d=\"M%d %d L%d %d L%d %d Z\" fill=\"%s\"/>\n"
                      "</g>\n",
                      clip.c_str(), i % 4 < 2 ? "fadeMask" : "greyMask", x, y,
                      Colour(r).c_str(), x + 30, y + 30, 10 + r.Below(15), Colour(r).c_str(), Colour(r).c_str(), x + 5,
                      y + 55, x + 30, y + 5, x + 55, y + 55, Colour(r).c_str());
        groups += line;
    }
    return s + "</defs>\n" + groups + "</svg>\n";
}

// 500 lines of text in several sizes, colours and transforms.
std::string ManyTextLines() {
    Lcg r;
    std::string s = Root(1000, 2000);
    static const char* const kWords[] = {"gradient", "pattern", "clip",   "mask",   "text",  "image", "caf\xC3\xA9",
                                         "\xE2\x82\xAC 12",  "page",    "vector", "stroke", "fill",  "tile",  "group"};
    char line[512];
    for (int i = 0; i < 500; ++i) {
        std::string words;
        const int n = 4 + r.Below(8);
        for (int k = 0; k < n; ++k) words += std::string(k ? " " : "") + kWords[r.Below(static_cast<int>(std::size(kWords)))];
        const int size = 5 + r.Below(8);
        const char* transform = i % 5 == 0 ? " transform=\"rotate(-3 500 1000)\"" : (i % 7 == 0 ? " transform=\"scale(1.2 1)\"" : "");
        std::snprintf(line, sizeof line,
                      "<text x=\"%d\" y=\"%d\" font-family=\"Helvetica\" font-size=\"%d\" fill=\"%s\"%s>%s</text>\n",
                      5 + (i % 2) * 480, 12 + (i / 2) * 8, size, Colour(r).c_str(), transform, words.c_str());
        s += line;
    }
    return s + "</svg>\n";
}

const char kOneElement[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
    "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>\n";

struct Input {
    std::string name;
    std::string path;
};

// The oracle drawings of the tests, then the generated ones.
std::vector<Input> Inputs(const fs::path& scratch) {
    std::vector<Input> inputs;
    const fs::path fixtures = fs::path(ZORVA_SOURCE_DIR) / "tests" / "vector" / "svg";
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fixtures, ec))
        // A ".reference.svg" is what rsvg-convert draws for a fixture whose
        // property it lacks, not a drawing of its own.
        if (entry.path().extension() == ".svg" && entry.path().stem().extension() != ".reference")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) inputs.push_back({f.stem().string(), f.string()});
    const struct {
        const char* name;
        std::string (*make)();
    } generated[] = {
        {"50000_paths", ManyPaths},
        {"20000_circles_alpha", ManyCircles},
        {"5000_groups_dashed", ManyGroups},
        {"200_use_symbol50", ManyUses},
        {"2000_gradient_shapes", ManyGradients},
        {"200_clipped_masked", ManyClippedMasked},
        {"500_text_lines", ManyTextLines},
    };
    for (const auto& g : generated) {
        const std::string path = (scratch / (std::string(g.name) + ".svg")).string();
        if (WriteWhole(path, g.make())) inputs.push_back({g.name, path});
    }
    return inputs;
}

struct Row {
    std::string name;
    double svgBytes = 0;
    bool oursOk = false, theirsOk = false;
    double oursSeconds = 0, theirsSeconds = 0, theirsRawSeconds = 0;
    double oursBytes = 0, theirsBytes = 0;
};

void BM_SvgToPdf(benchmark::State& state) {
    const fs::path scratch = fs::temp_directory_path() / ("bench_svg_" + std::to_string(static_cast<long>(getpid())));
    std::error_code ec;
    fs::create_directories(scratch, ec);
    const std::vector<Input> inputs = Inputs(scratch);
    const std::string outPdf = (scratch / "out.pdf").string();
    const std::string small = (scratch / "one_element.svg").string();
    WriteWhole(small, kOneElement);

    // Both sides on one core: rsvg-convert inherits this process's pin.
    cpu_set_t saved;
    const bool pinned = sched_getaffinity(0, sizeof saved, &saved) == 0;
    const int cpu = benchrun::PinnedCpu();
    if (pinned && cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }

    for (auto _ : state) {
        const benchrun::Measurement startUp =
            benchrun::Measure({"rsvg-convert", "-f", "pdf", "-o", outPdf, small}, {}, kRepeats);
        if (!startUp.ok) {
            state.SkipWithError("rsvg-convert does not run (scripts/setup installs librsvg2-bin)");
            break;
        }
        std::vector<Row> rows;
        double oursTotal = 0;
        for (const Input& in : inputs) {
            Row row;
            row.name = in.name;
            const std::string svg = ReadWhole(in.path);
            row.svgBytes = static_cast<double>(svg.size());
            double width = 0, height = 0;
            RootSize(svg, width, height);
            uint32_t bytes = 0;
            row.oursOk = width > 0 && height > 0 && ConvertOnce(svg, width, height, bytes);
            std::vector<double> times;
            for (int i = 0; i < kRepeats && row.oursOk; ++i) {
                bool ok = false;
                times.push_back(benchtiming::Seconds([&] { return ConvertOnce(svg, width, height, bytes); }, ok));
                row.oursOk = ok;
            }
            if (row.oursOk) {
                row.oursSeconds = benchtiming::Median(times);
                row.oursBytes = bytes;
                oursTotal += row.oursSeconds;
            }
            const benchrun::Measurement theirs =
                benchrun::Measure({"rsvg-convert", "-f", "pdf", "-o", outPdf, in.path}, {}, kRepeats);
            row.theirsOk = theirs.ok;
            if (theirs.ok) {
                row.theirsRawSeconds = theirs.seconds;
                row.theirsSeconds = std::max(0.0, theirs.seconds - startUp.seconds);
                row.theirsBytes = benchtiming::FileSize(outPdf);
            }
            rows.push_back(row);
        }
        state.SetIterationTime(std::max(oursTotal, 1e-9));
        // A net time within the spread of the start-up runs is noise: no
        // ratio is drawn from it.
        const auto [fastest, slowest] = std::minmax_element(startUp.runs.begin(), startUp.runs.end());
        const double noise = *slowest - *fastest;

        std::printf("\nSVG to a one-page PDF, pinned to cpu %d; rsvg-convert start-up %.1f ms subtracted "
                    "(its runs spread over %.1f ms)\n",
                    cpu, startUp.seconds * 1e3, noise * 1e3);
        std::printf("%-22s %10s %9s %9s %9s %7s %10s %10s %7s\n", "file", "svg_bytes", "ours_ms", "rsvg_ms",
                    "rsvg_raw", "time_x", "ours_bytes", "rsvg_bytes", "size_x");
        int timeMisses = 0, sizeMisses = 0;
        for (const Row& row : rows) {
            if (!row.oursOk || !row.theirsOk) {
                std::printf("%-22s failed (%s)\n", row.name.c_str(),
                            row.oursOk ? "rsvg-convert" : "pdfInsertSVGEx or the save");
                continue;
            }
            const bool timed = row.theirsSeconds > noise;
            const double timeRatio = timed ? row.oursSeconds / row.theirsSeconds : 0;
            const double sizeRatio = row.oursBytes / std::max(row.theirsBytes, 1.0);
            const bool miss = (timed && timeRatio > 1) || sizeRatio > 1;
            timeMisses += timed && timeRatio > 1;
            sizeMisses += sizeRatio > 1;
            char ratio[16] = "noise";
            if (timed) std::snprintf(ratio, sizeof ratio, "%.2f", timeRatio);
            std::printf("%-22s %10.0f %9.2f %9.2f %9.2f %7s %10.0f %10.0f %7.2f%s\n", row.name.c_str(), row.svgBytes,
                        row.oursSeconds * 1e3, row.theirsSeconds * 1e3, row.theirsRawSeconds * 1e3, ratio,
                        row.oursBytes, row.theirsBytes, sizeRatio, miss ? "  miss" : "");
        }
        std::printf("goals per file: time_x <= 1 and size_x <= 1; %d time misses, %d size misses "
                    "(\"noise\": rsvg-convert's net time lies within its start-up spread)\n",
                    timeMisses, sizeMisses);
        state.counters["time_misses"] = timeMisses;
        state.counters["size_misses"] = sizeMisses;
        state.counters["startup_ms"] = startUp.seconds * 1e3;
    }
    if (pinned) sched_setaffinity(0, sizeof saved, &saved);
    fs::remove_all(scratch, ec);
}

BENCHMARK(BM_SvgToPdf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

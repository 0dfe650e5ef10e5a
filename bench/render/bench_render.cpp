// Rendering whole pages at 150 dpi: the engine against `mutool draw -q -r
// 150 -F pnm` (one thread) and `pdftoppm -r 150` on the same files.
//
// Workload:
// - the 20 corpus pages (ZORVA_CORPUS) with the most path-painting
//   operators, counted with the content parser, each extracted by qpdf
//   into a file of its own with its /Rotate set to 0 (the peers turn
//   pages, the engine's whole-page renders do not);
// - the text-heaviest pages (most text-showing operators) of three
//   manuals in the corpus, kTextPagesPerFile of each file extracted by qpdf
//   into one file, so that fonts are shared across its pages;
// - generated vector pages: 10,000 curves, thick dashed strokes, nested
//   clips;
// - the 10 image-heaviest corpus pages: the most pixels of image XObjects
//   drawn (each use counted), at most one page per file so that the image
//   formats vary, none with JBIG2 images (which the engine does not
//   decode), extracted by qpdf as the path pages are;
// - 5 generated transparency pages over vector art: a full-page group at
//   alpha 0.5, a luminosity soft mask, nested groups, a knockout group and
//   every blend mode;
// - 3 generated shading pages: 24 axial and radial shadings (sh, with and
//   without /Extend, over stitching functions) and shading-pattern fills;
//   free-form, lattice, Coons and tensor meshes; coloured, uncoloured,
//   turned and stroked tiling patterns;
// - a blank A4 page: the floor of the 3 x 3 surface, 36 bytes per output
//   pixel cleared and averaged once.
//
// ZORVA_BENCH_ONLY (comma-separated words) keeps only the generated pages
// whose names hold one of them and skips the corpus pages, to try new
// entries quickly. ZORVA_BENCH_CORPUS (comma-separated: paths, text,
// images) keeps only those corpus classes and no generated page but the
// blank one; with ZORVA_BENCH_ONLY as well, the named generated pages too.
//
// mutool writes RGB (-c rgb) so that grey pages compare too.
//
// Protocol: every run is a fresh child process pinned to one core
// (ZORVA_BENCH_CPU, default the last core this process may use). The
// engine's child is this program again with --render-child: it opens the
// file as import file and writes every page with pdfRenderPDFFileExA as
// BMP into a scratch folder in /dev/shm. One warm-up run is discarded; the
// median of 5 counts. The engine, mutool and pdftoppm take their runs in
// turn, one of each per round. Peaks come from the child's rusage; "floor_MB" is
// the peak of a child that does nothing (see bench/support/child_runner.h).
// The pictures are compared after all timing, so this process stays small
// while it measures.
//
// The engine's child also prints its glyph rasterizer's counters; the
// table shows, per file, the share of face lookups that found an open face
// and of glyph requests that found a kept bitmap ("-" when no glyph was
// asked for).
//
// Per file: seconds of each tool, the engine's ratio to each peer, peak
// MB of each, and each page's PSNR (engine against mutool) beside PSNR
// (mutool against pdftoppm), capped at 40 dB, over the crop box (which
// mutool draws; the engine and pdftoppm draw the media box). Over all files: geometric means of the ratios
// and the worst file; the text, image and transparency pages also get
// geometric means of their own, beside their goals (image pages at most 2 x
// mutool, transparency pages at most 3 x). Generated pages are compared
// with mutool's colour management off (-N), as the tests do for device
// colours.
//
// BM_RenderRealFiles renders real files instead, one page each: every
// one-page file of the sweep folder (ZORVA_SWEEP) and, of the one-page
// files of the corpus (ZORVA_CORPUS), up to ZORVA_BENCH_REAL_PER_CLASS
// (default 8) per class, the middles of equal stretches of their sorted
// paths. Pages count as qpdf --show-npages reads them. Both folders
// default to ../shared beside the project, which a worktree elsewhere has
// to name. Each file gets the class of what its page draws, read with the
// engine's parser through the content, the forms it draws (each once) and
// their resources, and the page's annotations; the first that applies
// wins, rarest and costliest first:
//   jbig2        an image XObject drawn with a JBIG2Decode filter
//   meshes       sh or a shading pattern of shading type 4 to 7
//   patterns     a tiling pattern set with scn / SCN
//   shadings     sh or a shading pattern of shading type 1 to 3
//   softmasks    an ExtGState with an /SMask dictionary set with gs (an
//                image's own /SMask is an image with alpha: images)
//   cjk          text shown in a Type0 font with a predefined CMap other
//                than Identity-H/V or a Japan1, GB1, CNS1 or Korea1
//                collection
//   images       an image XObject drawn with Do, or an inline image
//   annotations  an annotation with a normal appearance
//   vector       path-painting operators, at least as many as
//                text-showing ones and at least 20 when there is text
//   text         text-showing operators
//   other        none of these (empty, damaged or unreadable content)
// The protocol is the one above (fresh pinned children, the three tools in
// turn, one warm-up, median of ZORVA_BENCH_REPEATS, default 5, peaks from
// rusage), plus the blank A4 page, measured first and alone on the first
// core of the list. As the set takes minutes on one core,
// ZORVA_BENCH_CPUS (a list such as "2-14" or "2,4,6") measures that many
// files at once, each file's runs all on one core of the list; the
// default is one core (ZORVA_BENCH_CPU, else the last this process may
// use). Files running side by side
// share the memory bus and the last cache level, alike for the three tools.
// ZORVA_BENCH_REAL_ONLY (comma-separated words) keeps the files whose
// class is one of them or whose path holds one. Printed: per class and
// over all files the count and the geometric means of the engine's time
// over mutool's and pdftoppm's and of its peak over mutool's; the blank
// page's ratios; the ten files worst in time and the ten worst in memory
// against mutool; files a peer or the engine cannot render (left out of
// the means); /proc/loadavg at start and end. ZORVA_BENCH_REAL_TABLE names
// a file for the table of every file. Run it alone with
// --benchmark_filter=RealFiles, e.g. (one command line)
//   ZORVA_SWEEP=../shared/sweep ZORVA_CORPUS=../shared/corpus
//   ZORVA_BENCH_CPUS=2-14 taskset -c 2-14 build/bench/bench_render
//   --benchmark_filter=RealFiles

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "../support/bench_inputs.h"
#include "../support/child_figures.h"
#include "../support/child_runner.h"
#include "foundation/byte_stream.h"
#include "reader/psr_content.h"
#include "reader/source_doc.h"
#include "render/glyph_rasterizer.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 150;
constexpr size_t kCorpusPages = 20;
// Pages per corpus file that are parsed when choosing the workload.
constexpr int32_t kScanPagesPerFile = 400;
// Manuals whose text-heaviest pages join the workload, under the corpus.
const char* const kTextFiles[] = {"podofo/adobe_supplement_iso32000.pdf", "podofo/pdf_implementation.pdf",
                                  "podofo/XMPSpecificationPart1.pdf"};
constexpr size_t kTextPagesPerFile = 5;
constexpr size_t kImagePages = 10;

// ---- The engine's child ---------------------------------------------------

// The counters line the child prints and the parent reads back.
constexpr const char* kStatsTag = "glyph-cache";

int RenderChild(const char* input, const char* output) {
    void* pdf = pdfNewPDF();
    if (!pdf) return 2;
    int rc = 1;
    if (pdfCreateNewPDFA(pdf, "") && pdfOpenImportFileA(pdf, input, 0, "") == 0) {
        if (pdfRenderPDFFileExA(pdf, output, kDpi, 0, 0, 0, 0, 0) == -1)
            rc = 0;
        else
            std::fprintf(stderr, "%s: %s\n", input, pdfGetErrorMessage(pdf));
    } else {
        std::fprintf(stderr, "%s: %s\n", input, pdfGetErrorMessage(pdf));
    }
    pdfDeletePDF(pdf);
    const zorva::GlyphCacheStats stats = zorva::GetGlyphCacheStats();
    std::printf("%s %llu %llu %llu %llu\n", kStatsTag, static_cast<unsigned long long>(stats.faceHits),
                static_cast<unsigned long long>(stats.faceMisses),
                static_cast<unsigned long long>(stats.glyphHits),
                static_cast<unsigned long long>(stats.glyphMisses));
    return rc;
}

// The counters of the child's last run, read from its output.
struct CacheCounts {
    bool present = false;
    uint64_t faceHits = 0, faceMisses = 0, glyphHits = 0, glyphMisses = 0;
};

CacheCounts ReadCacheCounts(const std::string& path) {
    CacheCounts counts;
    const std::string text = benchtiming::ReadWhole(path);
    const size_t at = text.rfind(kStatsTag);
    if (at == std::string::npos) return counts;
    const char* p = text.data() + at + std::strlen(kStatsTag);
    const char* end = text.data() + text.size();
    for (uint64_t* field : {&counts.faceHits, &counts.faceMisses, &counts.glyphHits, &counts.glyphMisses}) {
        while (p < end && *p == ' ') ++p;
        const auto [next, ec] = std::from_chars(p, end, *field);
        if (ec != std::errc()) return CacheCounts{};
        p = next;
    }
    counts.present = true;
    return counts;
}

// "12.3" percent of hits, or "-" when there was nothing to look up.
std::string HitRate(uint64_t hits, uint64_t misses) {
    if (hits + misses == 0) return "-";
    char cell[16];
    std::snprintf(cell, sizeof cell, "%.1f", 100.0 * double(hits) / double(hits + misses));
    return cell;
}

// ---- Pictures -------------------------------------------------------------

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;  // rows from the top
};

// P6 with maxval 255 (mutool -F pnm, pdftoppm).
bool ReadPnm(const std::string& path, Picture& pic) {
    const std::string bytes = benchtiming::ReadWhole(path);
    size_t pos = 0;
    auto token = [&]() {
        while (pos < bytes.size()) {
            if (bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
            } else if (std::isspace(static_cast<unsigned char>(bytes[pos]))) {
                ++pos;
            } else {
                break;
            }
        }
        const size_t start = pos;
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
        return bytes.substr(start, pos - start);
    };
    if (token() != "P6") return false;
    const int w = std::atoi(token().c_str()), h = std::atoi(token().c_str());
    const int maxval = std::atoi(token().c_str());
    ++pos;  // the one blank before the samples
    if (w <= 0 || h <= 0 || maxval != 255) return false;
    const size_t n = size_t(w) * size_t(h) * 3;
    if (bytes.size() < pos + n) return false;
    pic.w = w;
    pic.h = h;
    pic.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                   bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
    return true;
}

uint32_t Le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// Uncompressed 24-bit BMP, as pdfRenderPDFFileExA writes it.
bool ReadBmp24(const std::string& path, Picture& pic) {
    const std::string b = benchtiming::ReadWhole(path);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    const uint32_t offset = Le32(b, 10);
    const int32_t w = static_cast<int32_t>(Le32(b, 18));
    const int32_t hRaw = static_cast<int32_t>(Le32(b, 22));
    const uint16_t bpp = static_cast<uint16_t>(uint8_t(b[28]) | uint8_t(b[29]) << 8);
    if (w <= 0 || hRaw == 0 || bpp != 24 || Le32(b, 30) != 0) return false;
    const bool bottomUp = hRaw > 0;
    const int h = bottomUp ? hRaw : -hRaw;
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    if (b.size() < offset + stride * size_t(h)) return false;
    pic.w = w;
    pic.h = h;
    pic.rgb.resize(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        const size_t row = offset + stride * size_t(bottomUp ? h - 1 - y : y);
        for (int x = 0; x < w; ++x) {
            const size_t s = row + size_t(x) * 3, d = (size_t(y) * size_t(w) + size_t(x)) * 3;
            pic.rgb[d] = uint8_t(b[s + 2]);
            pic.rgb[d + 1] = uint8_t(b[s + 1]);
            pic.rgb[d + 2] = uint8_t(b[s]);
        }
    }
    return true;
}

Picture Crop(const Picture& p, int x0, int y0, int w, int h) {
    Picture out;
    x0 = std::clamp(x0, 0, p.w);
    y0 = std::clamp(y0, 0, p.h);
    w = std::clamp(w, 0, p.w - x0);
    h = std::clamp(h, 0, p.h - y0);
    out.w = w;
    out.h = h;
    out.rgb.resize(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out.rgb[size_t(y) * size_t(w) * 3],
                    &p.rgb[(size_t(y0 + y) * size_t(p.w) + size_t(x0)) * 3], size_t(w) * 3);
    return out;
}

// PSNR over the common top-left area, capped at 40 dB; -1 when either
// picture is empty or their sizes differ by more than 2 pixels.
double Psnr(const Picture& a, const Picture& b) {
    if (a.w == 0 || b.w == 0 || std::abs(a.w - b.w) > 2 || std::abs(a.h - b.h) > 2) return -1;
    const int w = std::min(a.w, b.w), h = std::min(a.h, b.h);
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) {
            const double d = double(a.rgb[size_t(y) * size_t(a.w) * 3 + size_t(x)]) -
                             double(b.rgb[size_t(y) * size_t(b.w) * 3 + size_t(x)]);
            sum += d * d;
        }
    const double mse = sum / (double(w) * double(h) * 3);
    if (mse <= 0) return 40;
    return std::min(40.0, 10 * std::log10(255.0 * 255.0 / mse));
}

// ---- Workload -------------------------------------------------------------

struct Input {
    std::string name;  // for the table
    std::string path;  // the extracted or generated file
    bool generated = false;
    bool text = false;          // pages chosen for their text
    bool images = false;        // pages chosen for their images
    bool transparency = false;  // generated groups, soft masks and blend modes
    long ops = 0;               // path-painting or text-showing operators, or image kilopixels, that chose it
};

bool IsPathPaint(const std::string& op) {
    static const char* const kOps[] = {"B", "B*", "b", "b*", "f", "f*", "F", "S", "s"};
    for (const char* k : kOps)
        if (op == k) return true;
    return false;
}

bool IsTextShow(const std::string& op) { return op == "Tj" || op == "TJ" || op == "'" || op == "\""; }

struct Candidate {
    long count = 0;
    std::string file;
    int32_t page = 0;
};

// Scores one parsed page of a source file; 0 or less leaves it out.
using PageScore = long (*)(zorva::PdfSourceDoc& doc, int32_t page, const std::vector<zorva::PsrOp>& ops);

template <bool (*counts)(const std::string&)>
long CountOps(zorva::PdfSourceDoc&, int32_t, const std::vector<zorva::PsrOp>& ops) {
    long n = 0;
    for (const zorva::PsrOp& op : ops) n += counts(op.op) ? 1 : 0;
    return n;
}

// The page's resources, inherited from the page tree when the page has none.
zorva::IPtr<zorva::IPdfDict> PageResources(zorva::PdfSourceDoc& doc, int32_t page) {
    zorva::IPtr<zorva::IPdfDict> node = doc.GetPage(page);
    for (int depth = 0; node && depth < 32; ++depth) {
        if (auto res = doc.DerefDict(doc.DerefKey(node, "Resources"))) return res;
        node = doc.DerefDict(doc.DerefKey(node, "Parent"));
    }
    return nullptr;
}

bool NamesJbig2(zorva::PdfSourceDoc& doc, const zorva::IPtr<zorva::IPdfObj>& filter) {
    if (zorva::PdfGetName(filter) == "JBIG2Decode") return true;
    const auto list = zorva::DynamicIPtrCast<zorva::IPdfArray>(doc.Deref(filter));
    for (int32_t i = 0; list && i < list->Count(); ++i)
        if (zorva::PdfGetName(doc.Deref(list->Items(i))) == "JBIG2Decode") return true;
    return false;
}

// Kilopixels of the image XObjects the page's content draws with Do, each
// use counted; pages with a JBIG2 image are left out.
long ImageKilopixels(zorva::PdfSourceDoc& doc, int32_t page, const std::vector<zorva::PsrOp>& ops) {
    const zorva::IPtr<zorva::IPdfDict> res = PageResources(doc, page);
    const zorva::IPtr<zorva::IPdfDict> xobjects = res ? doc.DerefDict(doc.DerefKey(res, "XObject")) : nullptr;
    if (!xobjects) return 0;
    double pixels = 0;
    for (const zorva::PsrOp& op : ops) {
        if (op.op != "Do" || op.operands.empty()) continue;
        const zorva::IPtr<zorva::IPdfDict> x = doc.DerefDict(doc.DerefKey(xobjects, op.operands.back().str));
        if (!x || zorva::PdfGetName(doc.DerefKey(x, "Subtype")) != "Image") continue;
        if (NamesJbig2(doc, doc.DerefKey(x, "Filter"))) return 0;
        const double w = zorva::PdfGetReal(doc.DerefKey(x, "Width"), 0);
        const double h = zorva::PdfGetReal(doc.DerefKey(x, "Height"), 0);
        if (w > 0 && h > 0) pixels += w * h;
    }
    return static_cast<long>(std::min(pixels / 1000, 1e12));
}

// The corpus PDF files under a folder, sorted.
std::vector<std::string> CorpusFiles(const std::string& corpus) {
    std::error_code ec;
    std::vector<std::string> files;
    for (fs::recursive_directory_iterator it(corpus, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == ".pdf") files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The pages of the files with the highest scores, best first (at most
// `keep`, and at most perFile of one file). Encrypted files count only
// when asked for (qpdf writes the pages it extracts from them
// unencrypted). Parsing the files raises this process's memory peak, which
// every later child would inherit: it runs in a child of its own that
// hands back text lines.
std::vector<Candidate> RankPages(const std::vector<std::string>& files, PageScore score, bool encrypted,
                                 const std::string& listPath, size_t keep, size_t perFile = SIZE_MAX) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<Candidate> all;
        for (const std::string& f : files) {
            try {
                zorva::PdfSourceDoc doc(zorva::NewFileStream(f, 0), "", false);
                if (!doc.usable || (doc.encrypted && !encrypted)) continue;
                const int32_t pages = std::min(doc.PageCount(), kScanPagesPerFile);
                for (int32_t p = 0; p < pages; ++p) {
                    std::string content;
                    if (!doc.GetPageContentDecoded(p, content)) continue;
                    zorva::PsrContentParser parser(content);
                    const long n = score(doc, p, parser.Parse());
                    if (n > 0) all.push_back({n, f, p});
                }
            } catch (...) {
            }
        }
        std::stable_sort(all.begin(), all.end(),
                         [](const Candidate& a, const Candidate& b) { return a.count > b.count; });
        std::ofstream out(listPath);
        std::map<std::string, size_t> taken;
        size_t written = 0;
        for (size_t i = 0; i < all.size() && written < keep; ++i) {
            if (taken[all[i].file]++ >= perFile) continue;
            out << all[i].count << ' ' << all[i].page << ' ' << all[i].file << '\n';
            ++written;
        }
        out.close();
        _exit(out ? 0 : 1);
    }
    int status = 0;
    std::vector<Candidate> ranked;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ranked;
    std::ifstream in(listPath);
    Candidate c;
    while (in >> c.count >> c.page) {
        in.get();
        std::getline(in, c.file);
        ranked.push_back(c);
    }
    return ranked;
}

// A one-page PDF with the content drawn on a w x h page; the resources
// may name the extra objects, which are numbered from 5 on.
std::string OnePagePdf(const std::string& content, double w, double h, const std::string& resources = "<< >>",
                       const std::vector<std::string>& extra = {}) {
    std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    char box[128];
    std::snprintf(box, sizeof box, "[0 0 %.2f %.2f]", w, h);
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box + " /Resources " + resources +
           " /Contents 4 0 R >>");
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    for (const std::string& body : extra) object(body);
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Deterministic numbers for the generated pages.
struct Lcg {
    uint64_t s = 0x2545F4914F6CDD1DULL;
    double Next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(s >> 11) / double(1ULL << 53);
    }
    double In(double lo, double hi) { return lo + (hi - lo) * Next(); }
};

std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// 10,000 curves: 1,000 paths of 10 curves, filled and stroked in turn.
std::string CurvesContent() {
    Lcg r;
    std::string c = "0.6 w\n";
    for (int p = 0; p < 1000; ++p) {
        c += Num(r.Next()) + " " + Num(r.Next()) + " " + Num(r.Next()) + (p % 2 ? " RG\n" : " rg\n");
        c += Num(r.In(20, 575)) + " " + Num(r.In(20, 822)) + " m\n";
        for (int i = 0; i < 10; ++i) {
            for (int k = 0; k < 3; ++k) c += Num(r.In(20, 575)) + " " + Num(r.In(20, 822)) + " ";
            c += "c\n";
        }
        c += p % 2 ? "S\n" : "f\n";
    }
    return c;
}

// Thick dashed polylines with every cap and join.
std::string DashesContent() {
    Lcg r;
    std::string c;
    static const char* const kDashes[] = {"[12 6] 0 d", "[0 8] 0 d", "[20 5 3 5] 2 d", "[4] 1 d"};
    for (int i = 0; i < 400; ++i) {
        c += Num(r.Next()) + " " + Num(r.Next()) + " " + Num(r.Next()) + " RG\n";
        c += Num(r.In(2, 18)) + " w " + std::to_string(i % 3) + " J " + std::to_string((i / 3) % 3) + " j " +
             kDashes[i % 4] + "\n";
        c += Num(r.In(20, 575)) + " " + Num(r.In(20, 822)) + " m\n";
        for (int k = 0; k < 6; ++k) c += Num(r.In(20, 575)) + " " + Num(r.In(20, 822)) + " l\n";
        c += "S\n";
    }
    return c;
}

// Groups of 20 nested clips (rotated squares and curved shapes), each
// level filling the page with its own colour.
std::string ClipsContent() {
    Lcg r;
    std::string c;
    for (int g = 0; g < 12; ++g) {
        const double cx = r.In(120, 475), cy = r.In(120, 722);
        for (int level = 0; level < 20; ++level) {
            const double s = 110 - 5 * level, a = r.In(0, 3.14159);
            c += "q\n" + Num(std::cos(a)) + " " + Num(std::sin(a)) + " " + Num(-std::sin(a)) + " " +
                 Num(std::cos(a)) + " " + Num(cx) + " " + Num(cy) + " cm\n";
            if (level % 2) {
                c += Num(-s) + " 0 m " + Num(-s) + " " + Num(s) + " " + Num(s) + " " + Num(s) + " " + Num(s) +
                     " 0 c " + Num(s) + " " + Num(-s) + " " + Num(-s) + " " + Num(-s) + " " + Num(-s) +
                     " 0 c h W* n\n";
            } else {
                c += Num(-s) + " " + Num(-s) + " " + Num(2 * s) + " " + Num(2 * s) + " re W n\n";
            }
            c += Num(r.Next()) + " " + Num(r.Next()) + " " + Num(r.Next()) + " rg -300 -300 600 600 re f\n";
        }
        for (int level = 0; level < 20; ++level) c += "Q\n";
    }
    return c;
}

// ---- Transparency pages ----------------------------------------------------

constexpr double kA4W = 595.28, kA4H = 841.89;

// A form XObject over the whole A4 page; group is its /Group entry (empty:
// none) and resources its /Resources.
std::string FormObj(const std::string& content, const std::string& group, const std::string& resources) {
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 " + Num(kA4W) + " " + Num(kA4H) + "]" +
           (group.empty() ? "" : " /Group " + group) + " /Resources " + resources + " /Length " +
           std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

const char* const kGroupRgb = "<< /S /Transparency /CS /DeviceRGB >>";

// A circle of radius rad around (cx, cy) as four curves.
std::string Circle(double cx, double cy, double rad) {
    const double k = 0.5523 * rad;
    return Num(cx + rad) + " " + Num(cy) + " m " + Num(cx + rad) + " " + Num(cy + k) + " " + Num(cx + k) +
           " " + Num(cy + rad) + " " + Num(cx) + " " + Num(cy + rad) + " c " + Num(cx - k) + " " +
           Num(cy + rad) + " " + Num(cx - rad) + " " + Num(cy + k) + " " + Num(cx - rad) + " " + Num(cy) +
           " c " + Num(cx - rad) + " " + Num(cy - k) + " " + Num(cx - k) + " " + Num(cy - rad) + " " +
           Num(cx) + " " + Num(cy - rad) + " c " + Num(cx + k) + " " + Num(cy - rad) + " " + Num(cx + rad) +
           " " + Num(cy - k) + " " + Num(cx + rad) + " " + Num(cy) + " c h\n";
}

// Vertical bands of colour under diagonal strokes: a backdrop that shows
// what the transparency above it does.
std::string Backdrop() {
    Lcg r;
    std::string c;
    for (int i = 0; i < 12; ++i)
        c += Num(r.Next()) + " " + Num(r.Next()) + " " + Num(r.Next()) + " rg " + Num(i * kA4W / 12) + " 0 " +
             Num(kA4W / 12 + 0.5) + " " + Num(kA4H) + " re f\n";
    c += "0.1 0.1 0.1 RG 3 w\n";
    for (int i = -20; i < 20; ++i)
        c += Num(i * 40.0) + " 0 m " + Num(i * 40.0 + kA4H) + " " + Num(kA4H) + " l S\n";
    return c;
}

// paths shapes of vector art, filled and stroked in turn, from the seed.
std::string Art(uint64_t seed, int paths) {
    Lcg r;
    r.s ^= seed * 0x9E3779B97F4A7C15ULL;
    std::string c = "1.5 w\n";
    for (int p = 0; p < paths; ++p) {
        c += Num(r.Next()) + " " + Num(r.Next()) + " " + Num(r.Next()) + (p % 3 ? " rg\n" : " RG\n");
        if (p % 2) {
            c += Circle(r.In(30, kA4W - 30), r.In(30, kA4H - 30), r.In(8, 60));
        } else {
            c += Num(r.In(20, kA4W - 20)) + " " + Num(r.In(20, kA4H - 20)) + " m\n";
            for (int i = 0; i < 4; ++i) {
                for (int k = 0; k < 3; ++k)
                    c += Num(r.In(20, kA4W - 20)) + " " + Num(r.In(20, kA4H - 20)) + " ";
                c += "c\n";
            }
        }
        c += p % 3 ? "f\n" : "S\n";
    }
    return c;
}

// The backdrop under a full-page transparency group of art, at alpha 0.5.
std::string GroupAlphaPdf() {
    return OnePagePdf(Backdrop() + "/GS0 gs /Fm0 Do\n", kA4W, kA4H,
                      "<< /XObject << /Fm0 5 0 R >> /ExtGState << /GS0 6 0 R >> >>",
                      {FormObj(Art(1, 600), kGroupRgb, "<< >>"), "<< /Type /ExtGState /ca 0.5 /CA 0.5 >>"});
}

// A full-page group of art over the backdrop through a luminosity soft
// mask of grey rings. The group is one object, so the mask is evaluated
// once, as a page of vectors under one mask is usually drawn.
std::string SoftMaskPdf() {
    std::string mask = "0 g 0 0 " + Num(kA4W) + " " + Num(kA4H) + " re f\n";
    for (int i = 0; i < 24; ++i)
        mask += Num((i + 1) / 24.0) + " g " + Circle(kA4W / 2, kA4H / 2, 500 - 20 * i) + "f\n";
    return OnePagePdf(Backdrop() + "q /GS0 gs /Fm0 Do Q\n", kA4W, kA4H,
                      "<< /XObject << /Fm0 7 0 R >> /ExtGState << /GS0 6 0 R >> >>",
                      {FormObj(mask, kGroupRgb, "<< >>"),
                       "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 5 0 R >> >>",
                       FormObj(Art(2, 800), kGroupRgb, "<< >>")});
}

// Four full-page groups inside each other, each with its own art and
// drawing the next at alpha 0.7; every other one isolated.
std::string NestedGroupsPdf() {
    constexpr int kLevels = 4;
    std::vector<std::string> objects;
    for (int level = 0; level < kLevels; ++level) {
        const bool last = level == kLevels - 1;
        const std::string next = std::to_string(6 + level);  // the next form's object number
        const std::string group =
            level % 2 ? "<< /S /Transparency /CS /DeviceRGB /I true >>" : std::string(kGroupRgb);
        objects.push_back(FormObj(Art(10 + uint64_t(level), 200) + (last ? "" : "/GS0 gs /Fm0 Do\n"), group,
                                  last ? "<< >>"
                                       : "<< /XObject << /Fm0 " + next + " 0 R >> /ExtGState << /GS0 " +
                                             std::to_string(5 + kLevels) + " 0 R >> >>"));
    }
    objects.push_back("<< /Type /ExtGState /ca 0.7 /CA 0.7 >>");
    return OnePagePdf(
        Backdrop() + "/GS0 gs /Fm0 Do\n", kA4W, kA4H,
        "<< /XObject << /Fm0 5 0 R >> /ExtGState << /GS0 " + std::to_string(5 + kLevels) + " 0 R >> >>",
        objects);
}

// A knockout group of overlapping discs at alpha 0.6: each disc shows the
// backdrop through itself, not the discs drawn before it.
std::string KnockoutPdf() {
    Lcg r;
    std::string discs = "/GS0 gs\n";
    for (int i = 0; i < 300; ++i)
        discs += Num(r.Next()) + " " + Num(r.Next()) + " " + Num(r.Next()) + " rg " +
                 Circle(r.In(40, kA4W - 40), r.In(40, kA4H - 40), r.In(20, 80)) + "f\n";
    return OnePagePdf(
        Backdrop() + "/Fm0 Do\n", kA4W, kA4H, "<< /XObject << /Fm0 5 0 R >> >>",
        {FormObj(discs, "<< /S /Transparency /CS /DeviceRGB /K true >>", "<< /ExtGState << /GS0 6 0 R >> >>"),
         "<< /Type /ExtGState /ca 0.6 >>"});
}

// Art in 16 cells over the backdrop, one blend mode per cell.
std::string BlendModesPdf() {
    static const char* const kModes[] = {"Normal",    "Multiply",   "Screen",     "Overlay",
                                         "Darken",    "Lighten",    "ColorDodge", "ColorBurn",
                                         "HardLight", "SoftLight",  "Difference", "Exclusion",
                                         "Hue",       "Saturation", "Color",      "Luminosity"};
    std::string content = Backdrop(), states;
    std::vector<std::string> objects;
    Lcg r;
    const double cw = kA4W / 4, ch = kA4H / 4;
    for (int i = 0; i < 16; ++i) {
        const double x = (i % 4) * cw, y = (3 - i / 4) * ch;
        content += "q " + Num(x) + " " + Num(y) + " " + Num(cw) + " " + Num(ch) + " re W n /GS" +
                   std::to_string(i) + " gs\n";
        for (int k = 0; k < 25; ++k)
            content += Num(r.Next()) + " " + Num(r.Next()) + " " + Num(r.Next()) + " rg " +
                       Circle(x + r.In(0, cw), y + r.In(0, ch), r.In(10, 45)) + "f\n";
        content += "Q\n";
        states += "/GS" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R ";
        objects.push_back(std::string("<< /Type /ExtGState /BM /") + kModes[i] + " >>");
    }
    return OnePagePdf(content, kA4W, kA4H, "<< /ExtGState << " + states + ">> >>", objects);
}

// ---- Shading and pattern pages ---------------------------------------------

const char* const kStitched =
    "<< /FunctionType 3 /Domain [0 1] /Bounds [0.35 0.7] /Encode [0 1 0 1 0 1] /Functions ["
    "<< /FunctionType 2 /Domain [0 1] /C0 [0.9 0.1 0.1] /C1 [1 0.8 0] /N 1 >> "
    "<< /FunctionType 2 /Domain [0 1] /C0 [1 0.8 0] /C1 [0.1 0.6 0.3] /N 1 >> "
    "<< /FunctionType 2 /Domain [0 1] /C0 [0.1 0.6 0.3] /C1 [0.1 0.2 0.8] /N 1.5 >>] >>";

std::string StreamObj(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// 24 cells of axial and radial shadings painted by sh inside their clips,
// every fourth one not extended, and 12 discs filled with shading patterns.
std::string ShadingsPdf() {
    Lcg r;
    std::string content, shadings, patterns;
    std::vector<std::string> objects;
    const double cw = kA4W / 4, ch = kA4H / 6;
    for (int i = 0; i < 24; ++i) {
        const double x = (i % 4) * cw, y = (i / 4) * ch;
        const bool radial = i % 2 == 1;
        const char* extend = i % 4 == 3 ? "[false false]" : i % 4 == 2 ? "[true false]" : "[true true]";
        std::string coords;
        if (radial) {
            coords = Num(x + r.In(20, cw - 20)) + " " + Num(y + r.In(20, ch - 20)) + " " + Num(r.In(0, 10)) +
                     " " + Num(x + cw / 2) + " " + Num(y + ch / 2) + " " + Num(r.In(40, 90));
        } else {
            coords = Num(x + r.In(0, cw / 3)) + " " + Num(y + r.In(0, ch)) + " " +
                     Num(x + r.In(cw * 2 / 3, cw)) + " " + Num(y + r.In(0, ch));
        }
        shadings += "/Sh" + std::to_string(i) + " " + std::to_string(5 + objects.size()) + " 0 R ";
        objects.push_back(std::string("<< /ShadingType ") + (radial ? "3" : "2") +
                          " /ColorSpace /DeviceRGB /Coords [" + coords + "] /Function " + kStitched +
                          " /Extend " + extend + " >>");
        content += "q " + Num(x + 2) + " " + Num(y + 2) + " " + Num(cw - 4) + " " + Num(ch - 4) +
                   " re W n /Sh" + std::to_string(i) + " sh Q\n";
    }
    for (int i = 0; i < 12; ++i) {
        const double cx = r.In(60, kA4W - 60), cy = r.In(60, kA4H - 60), rad = r.In(25, 55);
        patterns += "/P" + std::to_string(i) + " " + std::to_string(5 + objects.size()) + " 0 R ";
        objects.push_back("<< /PatternType 2 /Matrix [1 0 0 1 " + Num(cx) + " " + Num(cy) +
                          "] /Shading << /ShadingType " + (i % 2 ? "3" : "2") +
                          " /ColorSpace /DeviceRGB /Coords [" +
                          (i % 2 ? "-10 5 0 0 0 " + Num(rad) : Num(-rad) + " 0 " + Num(rad) + " 0") +
                          "] /Function " + kStitched + " /Extend [true true] >> >>");
        content += "/Pattern cs /P" + std::to_string(i) + " scn " + Circle(cx, cy, rad) + "f\n";
    }
    return OnePagePdf(content, kA4W, kA4H,
                      "<< /Shading << " + shadings + ">> /Pattern << " + patterns + ">> >>", objects);
}

// Packs values most significant bit first, each record ending on a byte.
struct Bits {
    std::string bytes;
    int used = 8;
    void Put(uint64_t v, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used == 8) {
                bytes += '\0';
                used = 0;
            }
            if ((v >> i) & 1) bytes.back() = char(bytes.back() | (0x80 >> used));
            ++used;
        }
    }
    void Align() { used = 8; }
};

// Meshes over the page: a lattice of 40 x 50 vertices, 600 free-form
// triangles, 8 x 10 Coons patches sharing their edges and 12 tensor
// patches, 16-bit coordinates over the page and 8-bit RGB.
std::string MeshesPdf() {
    Lcg r;
    const double w = kA4W, h = kA4H;
    auto point = [&](Bits& b, double x, double y) {
        b.Put(uint64_t(std::lround(std::clamp(x / w, 0.0, 1.0) * 65535)), 16);
        b.Put(uint64_t(std::lround(std::clamp(y / h, 0.0, 1.0) * 65535)), 16);
    };
    auto colour = [&](Bits& b) {
        for (int k = 0; k < 3; ++k) b.Put(uint64_t(r.In(0, 255)), 8);
    };
    const std::string dict = "/BitsPerCoordinate 16 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [0 " +
                             Num(w) + " 0 " + Num(h) + " 0 1 0 1 0 1]";
    std::vector<std::string> objects;
    Bits lattice;
    for (int row = 0; row < 50; ++row)
        for (int col = 0; col < 40; ++col) {
            point(lattice, col * (w / 2) / 39 + r.In(-3, 3), h / 2 + row * (h / 2) / 49 + r.In(-3, 3));
            colour(lattice);
            lattice.Align();
        }
    objects.push_back(StreamObj("/ShadingType 5 /VerticesPerRow 40 " + dict, lattice.bytes));
    Bits tris;
    for (int t = 0; t < 600; ++t) {
        const double cx = r.In(w / 2, w), cy = r.In(h / 2, h);
        for (int v = 0; v < 3; ++v) {
            tris.Put(0, 8);
            point(tris, cx + r.In(-40, 40), cy + r.In(-40, 40));
            colour(tris);
            tris.Align();
        }
    }
    objects.push_back(StreamObj("/ShadingType 4 /BitsPerFlag 8 " + dict, tris.bytes));
    Bits coons;
    const double pw = (w / 2) / 8, ph = (h / 2) / 10;
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 8; ++col) {
            // Each patch on its own (flag 0), sides bulging by the seed.
            const double x0 = col * pw, y0 = row * ph;
            const double b = r.In(-6, 6);
            coons.Put(0, 8);
            const double pts[12][2] = {
                {x0, y0},           {x0 + b, y0 + ph / 3},          {x0 - b, y0 + 2 * ph / 3},
                {x0, y0 + ph},      {x0 + pw / 3, y0 + ph + b},     {x0 + 2 * pw / 3, y0 + ph - b},
                {x0 + pw, y0 + ph}, {x0 + pw + b, y0 + 2 * ph / 3}, {x0 + pw - b, y0 + ph / 3},
                {x0 + pw, y0},      {x0 + 2 * pw / 3, y0 + b},      {x0 + pw / 3, y0 - b}};
            for (const auto& p : pts) point(coons, p[0], p[1]);
            for (int c = 0; c < 4; ++c) colour(coons);
            coons.Align();
        }
    objects.push_back(StreamObj("/ShadingType 6 /BitsPerFlag 8 " + dict, coons.bytes));
    Bits tensor;
    for (int i = 0; i < 12; ++i) {
        const double x0 = w / 2 + (i % 3) * (w / 6), y0 = (i / 3) * (h / 8), sw = w / 6, sh = h / 8;
        tensor.Put(0, 8);
        static const int kBorder[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                           {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
        static const int kInner[4][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};
        for (const auto& p : kBorder) point(tensor, x0 + p[0] * sw / 3, y0 + p[1] * sh / 3);
        for (const auto& p : kInner)
            point(tensor, x0 + p[0] * sw / 3 + r.In(-20, 20), y0 + p[1] * sh / 3 + r.In(-20, 20));
        for (int c = 0; c < 4; ++c) colour(tensor);
        tensor.Align();
    }
    objects.push_back(StreamObj("/ShadingType 7 /BitsPerFlag 8 " + dict, tensor.bytes));
    return OnePagePdf("/M0 sh /M1 sh /M2 sh /M3 sh\n", w, h,
                      "<< /Shading << /M0 5 0 R /M1 6 0 R /M2 7 0 R /M3 8 0 R >> >>", objects);
}

// Tiling patterns over vector art: a coloured cell filling the page, the
// same cell turned and scaled in 40 discs, an uncoloured cell in 30 colours
// and pattern strokes.
std::string PatternsPdf() {
    Lcg r;
    const std::string cell = "0.9 0.3 0.1 rg 2 2 10 10 re f 0.1 0.4 0.8 rg " + Circle(18, 18, 5) +
                             "f 0 0.5 0.2 RG 1 w 0 0 m 24 24 l S\n";
    const std::string stencil = Circle(6, 6, 4) + "f 0 11 m 12 11 l 12 12 l 0 12 l f\n";
    std::string content = "/Pattern cs /P0 scn 0 0 " + Num(kA4W) + " " + Num(kA4H) + " re f\n";
    for (int i = 0; i < 40; ++i)
        content +=
            "/Pattern cs /P1 scn " + Circle(r.In(40, kA4W - 40), r.In(40, kA4H - 40), r.In(15, 45)) + "f\n";
    for (int i = 0; i < 30; ++i)
        content += "/CS0 cs " + Num(r.Next()) + " " + Num(r.Next()) + " " + Num(r.Next()) + " /P2 scn " +
                   Circle(r.In(40, kA4W - 40), r.In(40, kA4H - 40), r.In(15, 45)) + "f\n";
    for (int i = 0; i < 20; ++i)
        content += "/Pattern CS /P1 SCN " + Num(r.In(4, 14)) + " w " + Num(r.In(20, kA4W - 20)) + " " +
                   Num(r.In(20, kA4H - 20)) + " m " + Num(r.In(20, kA4W - 20)) + " " +
                   Num(r.In(20, kA4H - 20)) + " l S\n";
    return OnePagePdf(
        content, kA4W, kA4H,
        "<< /ColorSpace << /CS0 [/Pattern /DeviceRGB] >> /Pattern << /P0 5 0 R /P1 6 0 R /P2 7 0 R >> >>",
        {StreamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 24 24] /XStep 24 /YStep 24", cell),
         StreamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 24 24] /XStep 24 /YStep 24 "
                   "/Matrix [0.5 0.3 -0.3 0.5 7 3]",
                   cell),
         StreamObj("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 12 12] /XStep 12 /YStep 12",
                   stencil)});
}

// ---- Measurement ----------------------------------------------------------

struct Row {
    Input in;
    benchrun::Measurement ours, mutool, poppler;
    CacheCounts cache;                            // of the engine's last run
    std::vector<std::pair<double, double>> psnr;  // per page: (ours vs mutool, mutool vs pdftoppm)
    double floorMB = 0;                           // 36 bytes per output pixel
};

// The figures of one set of files against its goal: geometric means of
// the time ratios, the highest peak as a multiple of mutool's, and how many
// pages meet the fidelity rule (PSNR against mutool at least 20 dB and at
// most 2 dB below mutool's against pdftoppm).
struct SetSummary {
    double logMu = 0, logPp = 0, worstMem = 0;
    int files = 0, failed = 0, pages = 0, faithful = 0;

    void Add(const Row& row, bool ok, double xMu, double xPp) {
        if (!ok) {
            ++failed;
            return;
        }
        logMu += std::log(xMu);
        logPp += std::log(xPp);
        ++files;
        worstMem = std::max(worstMem, row.ours.peakKiB / double(std::max(row.mutool.peakKiB, 1L)));
        for (const auto& [ours, peers] : row.psnr) {
            ++pages;
            faithful += ours >= 20 && ours >= peers - 2 ? 1 : 0;
        }
    }

    void Print(const char* what, double goal, benchmark::State& state, const std::string& key) const {
        if (files == 0 && failed == 0) return;
        const double gmMu = files ? std::exp(logMu / files) : 0, gmPp = files ? std::exp(logPp / files) : 0;
        std::printf(
            "%s, geometric mean over %d files (%d failed): x_mutool %.2f (goal at most %.0f), x_pdftoppm "
            "%.2f; "
            "peak at most %.2f x mutool's; fidelity met on %d of %d pages\n",
            what, files, failed, gmMu, goal, gmPp, worstMem, faithful, pages);
        state.counters[key + "_gm_x_mutool"] = gmMu;
        state.counters[key + "_worst_mem_x_mutool"] = worstMem;
        state.counters[key + "_faithful_pages"] = faithful;
    }
};

// Pages of the file as the peers number their pictures, each with its
// crop box placed in the media box, in pixels at kDpi.
struct PageBox {
    int x = 0, y = 0, w = 0, h = 0;
};
std::vector<PageBox> CropBoxes(const std::string& path) {
    std::vector<PageBox> boxes;
    try {
        zorva::PdfSourceDoc doc(zorva::NewFileStream(path, 0), "", false);
        if (!doc.usable) return boxes;
        const double s = kDpi / 72.0;
        for (int32_t p = 0; p < doc.PageCount(); ++p) {
            double mx0 = 0, my0 = 0, mx1 = 0, my1 = 0, cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
            if (!doc.GetPageMediaBox(p, mx0, my0, mx1, my1)) return {};
            if (!doc.GetPageBox(p, "CropBox", cx0, cy0, cx1, cy1)) {
                cx0 = mx0, cy0 = my0, cx1 = mx1, cy1 = my1;
            }
            cx0 = std::max(cx0, mx0), cy0 = std::max(cy0, my0), cx1 = std::min(cx1, mx1),
            cy1 = std::min(cy1, my1);
            PageBox b;
            b.x = int(std::lround((cx0 - mx0) * s));
            b.y = int(std::lround((my1 - cy1) * s));
            b.w = int(std::lround((cx1 - cx0) * s));
            b.h = int(std::lround((cy1 - cy0) * s));
            boxes.push_back(b);
        }
    } catch (...) {
    }
    return boxes;
}

// The engine's picture of page i (from 0) of the output base name.
std::string OursPage(const std::string& base, size_t i) {
    return i == 0 ? base + ".bmp" : base + "_" + std::to_string(i + 1) + ".bmp";
}

class Workload {
public:
    Workload() {
        char pattern[] = "/dev/shm/zorva_bench_render_XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = pattern;
        const char* env = std::getenv("ZORVA_CORPUS");
        // The corpus sits beside the project: bench/render/ is two levels down.
        const std::string corpus =
            env ? env
                : (fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "shared" / "corpus").string();
        const char* classes = std::getenv("ZORVA_BENCH_CORPUS");
        const char* only = std::getenv("ZORVA_BENCH_ONLY");
        if (classes && !only) only = "blankA4";
        auto corpusClass = [&](const char* word) {
            return classes ? std::strstr(classes, word) != nullptr : only == nullptr;
        };
        const std::vector<std::string> files =
            corpusClass("paths") || corpusClass("images") ? CorpusFiles(corpus) : std::vector<std::string>{};
        // Extra candidates stand in for pages that qpdf cannot extract.
        if (corpusClass("paths")) {
            const std::vector<Candidate> ranked =
                RankPages(files, CountOps<IsPathPaint>, false, dir_ + "/ranked.txt", kCorpusPages * 3);
            AddCorpusPages(ranked, kCorpusPages, false);
        }
        for (const char* rel : kTextFiles) {
            const std::string file = (fs::path(corpus) / rel).string();
            if (!corpusClass("text") || !fs::exists(file)) continue;
            std::vector<Candidate> pages =
                RankPages({file}, CountOps<IsTextShow>, true, dir_ + "/ranked_text.txt", kTextPagesPerFile);
            if (pages.empty()) continue;
            // In reading order, as a viewer would draw them.
            std::sort(pages.begin(), pages.end(),
                      [](const Candidate& a, const Candidate& b) { return a.page < b.page; });
            Input in;
            in.path = dir_ + "/text" + std::to_string(inputs_.size()) + ".pdf";
            in.name = rel;
            in.text = true;
            std::string range;
            for (const Candidate& c : pages) {
                range += (range.empty() ? "" : ",") + std::to_string(c.page + 1);
                in.ops += c.count;
            }
            in.name += "#" + range;
            if (!benchtiming::RunQuiet(
                    {"qpdf", "--empty", "--pages", file, range, "--", "--rotate=0", in.path}) &&
                !fs::exists(in.path))
                continue;
            inputs_.push_back(in);
        }
        if (corpusClass("images"))
            AddCorpusPages(
                RankPages(files, ImageKilopixels, false, dir_ + "/ranked_images.txt", kImagePages * 3, 1),
                kImagePages, true);
        auto generated = [&](const char* name, const std::string& pdf, bool transparency) {
            if (only && std::strcmp(name, "blankA4") != 0) {
                bool wanted = false;
                std::string words = only;
                for (size_t at = 0; at <= words.size();) {
                    const size_t end = std::min(words.find(',', at), words.size());
                    const std::string word = words.substr(at, end - at);
                    if (!word.empty() && std::strstr(name, word.c_str())) wanted = true;
                    at = end + 1;
                }
                if (!wanted) return;
            }
            Input in;
            in.name = name;
            in.path = dir_ + "/" + name + ".pdf";
            in.generated = true;
            in.transparency = transparency;
            std::ofstream(in.path, std::ios::binary) << pdf;
            inputs_.push_back(in);
        };
        generated("curves10k", OnePagePdf(CurvesContent(), kA4W, kA4H), false);
        generated("dashes", OnePagePdf(DashesContent(), kA4W, kA4H), false);
        generated("clips", OnePagePdf(ClipsContent(), kA4W, kA4H), false);
        generated("group_alpha", GroupAlphaPdf(), true);
        generated("softmask_luminosity", SoftMaskPdf(), true);
        generated("nested_groups", NestedGroupsPdf(), true);
        generated("knockout_group", KnockoutPdf(), true);
        generated("blend_modes", BlendModesPdf(), true);
        generated("shadings", ShadingsPdf(), false);
        generated("meshes", MeshesPdf(), false);
        generated("patterns", PatternsPdf(), false);
        // Last: the summary takes the final row as the floor.
        generated("blankA4", OnePagePdf("", kA4W, kA4H), false);
    }
    ~Workload() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    const std::string& Dir() const { return dir_; }
    const std::vector<Input>& Inputs() const { return inputs_; }

private:
    // Up to count of the ranked pages, each extracted by qpdf into a file of
    // its own; pages qpdf cannot extract are skipped.
    void AddCorpusPages(const std::vector<Candidate>& ranked, size_t count, bool images) {
        size_t added = 0;
        for (const Candidate& c : ranked) {
            if (added == count) break;
            Input in;
            in.path = dir_ + "/corpus" + std::to_string(inputs_.size()) + ".pdf";
            in.name = fs::path(c.file).parent_path().filename().string() + "/" +
                      fs::path(c.file).filename().string() + "#" + std::to_string(c.page + 1);
            in.ops = c.count;
            in.images = images;
            // A page already in the workload is not timed twice.
            if (std::any_of(inputs_.begin(), inputs_.end(),
                            [&](const Input& i) { return i.name == in.name; }))
                continue;
            if (!benchtiming::RunQuiet({"qpdf", "--empty", "--pages", c.file, std::to_string(c.page + 1),
                                        "--", "--rotate=0", in.path}) &&
                !fs::exists(in.path))
                continue;
            inputs_.push_back(in);
            ++added;
        }
    }

    std::string dir_;
    std::vector<Input> inputs_;
};

void ClearOutputs(const std::string& dir, const std::string& stem) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(stem, 0) == 0) fs::remove(e.path(), ec);
}

void BM_RenderPages150(benchmark::State& state) {
    static Workload work;
    const std::string self = benchrun::SelfPath();
    if (work.Dir().empty() || self.empty()) {
        state.SkipWithError("no scratch folder in /dev/shm");
        return;
    }
    benchrun::ChildOptions opt;
    opt.cpu = benchrun::PinnedCpu();
    opt.stderrPath = work.Dir() + "/child_stderr.txt";
    std::vector<Row> rows;
    for (auto _ : state) {
        rows.clear();
        double oursTotal = 0;
        const long floorKiB = benchrun::BaselinePeakKiB();
        for (size_t i = 0; i < work.Inputs().size(); ++i) {
            Row row;
            row.in = work.Inputs()[i];
            const std::string stem = "out" + std::to_string(i);
            const std::string base = work.Dir() + "/" + stem;
            ClearOutputs(work.Dir(), stem);
            benchrun::ChildOptions oursOpt = opt;
            oursOpt.stdoutPath = base + "_counts.txt";
            // In turn: the machine's speed can move by tens of percent
            // within seconds, and it must move alike for all three.
            const std::vector<benchrun::Measurement> m = benchrun::MeasureInTurn(
                {{{self, "--render-child", row.in.path, base + ".bmp"}, oursOpt},
                 {{"mutool", "draw", "-q", "-r", std::to_string(kDpi), "-c", "rgb", "-F", "pnm", "-o",
                   base + "_mu%d.pnm", row.in.path},
                  opt},
                 {{"pdftoppm", "-r", std::to_string(kDpi), row.in.path, base + "_pp"}, opt}});
            row.ours = m[0];
            row.mutool = m[1];
            row.poppler = m[2];
            row.cache = ReadCacheCounts(oursOpt.stdoutPath);
            oursTotal += row.ours.seconds;
            rows.push_back(row);
        }
        state.SetIterationTime(oursTotal);

        // Pictures, after every child has run.
        for (size_t i = 0; i < rows.size(); ++i) {
            Row& row = rows[i];
            const std::string stem = "out" + std::to_string(i);
            const std::string base = work.Dir() + "/" + stem;
            if (row.in.generated) {
                // Device colours: mutool's picture without colour management.
                benchtiming::RunQuiet({"mutool", "draw", "-q", "-N", "-r", std::to_string(kDpi), "-c", "rgb",
                                       "-F", "pnm", "-o", base + "_mu%d.pnm", row.in.path});
            }
            const std::vector<PageBox> boxes = CropBoxes(row.in.path);
            for (size_t p = 0; p < boxes.size(); ++p) {
                Picture ours, mu, pp;
                const bool haveOurs = ReadBmp24(OursPage(base, p), ours);
                ReadPnm(base + "_mu" + std::to_string(p + 1) + ".pnm", mu);
                // pdftoppm numbers with as many digits as the page count has.
                const std::string digits = std::to_string(boxes.size());
                char num[16];
                std::snprintf(num, sizeof num, "%0*zu", int(digits.size()), p + 1);
                ReadPnm(base + "_pp-" + num + ".ppm", pp);
                if (p == 0 && haveOurs) row.floorMB = 36.0 * ours.w * ours.h / 1e6;
                // mutool draws the crop box, the engine and pdftoppm the media box.
                const PageBox& b = boxes[p];
                const Picture oursCrop = haveOurs ? Crop(ours, b.x, b.y, b.w, b.h) : ours;
                const Picture ppCrop = pp.w ? Crop(pp, b.x, b.y, b.w, b.h) : pp;
                row.psnr.push_back({Psnr(oursCrop, mu), Psnr(mu, ppCrop)});
            }
        }

        std::printf("\nRender at %d dpi, pinned to cpu %d, child floor %.1f MB (load %s)\n", kDpi, opt.cpu,
                    floorKiB / 1024.0, benchtiming::ReadWhole("/proc/loadavg").substr(0, 14).c_str());
        std::printf("%-52s %6s %8s %8s %8s %6s %6s %7s %7s %7s %7s %6s %6s  %s\n", "file", "ops", "ours_s",
                    "mutool_s", "pdftoppm", "x_mu", "x_pp", "MB", "MB_mu", "MB_pp", "floorMB", "face%",
                    "glyph%", "PSNR ours/mu | mu/pp per page");
        double logMu = 0, logPp = 0;
        int counted = 0;
        double textLogMu = 0, textLogPp = 0;
        int textCounted = 0;
        CacheCounts textCache;
        double worst = 0;
        std::string worstName;
        SetSummary imageSet, transparencySet;
        for (const Row& row : rows) {
            const bool ok = row.ours.ok && row.mutool.ok && row.poppler.ok;
            const double xMu = ok ? row.ours.seconds / row.mutool.seconds : 0;
            const double xPp = ok ? row.ours.seconds / row.poppler.seconds : 0;
            std::string ps;
            for (const auto& [a, b] : row.psnr) {
                char cell[40];
                std::snprintf(cell, sizeof cell, " %.1f|%.1f", a, b);
                ps += cell;
            }
            const std::string faceRate =
                row.cache.present ? HitRate(row.cache.faceHits, row.cache.faceMisses) : std::string("?");
            const std::string glyphRate =
                row.cache.present ? HitRate(row.cache.glyphHits, row.cache.glyphMisses) : std::string("?");
            std::printf("%-52.52s %6ld %8.3f %8.3f %8.3f %6.2f %6.2f %7.1f %7.1f %7.1f %7.1f %6s %6s %s%s\n",
                        row.in.name.c_str(), row.in.ops, row.ours.seconds, row.mutool.seconds,
                        row.poppler.seconds, xMu, xPp, row.ours.peakKiB / 1024.0, row.mutool.peakKiB / 1024.0,
                        row.poppler.peakKiB / 1024.0, row.floorMB, faceRate.c_str(), glyphRate.c_str(),
                        ps.c_str(),
                        ok ? "" : (" FAILED (status " + std::to_string(row.ours.status) + ")").c_str());
            if (row.in.images) imageSet.Add(row, ok, xMu, xPp);
            if (row.in.transparency) transparencySet.Add(row, ok, xMu, xPp);
            if (ok && row.in.text) {
                textLogMu += std::log(xMu);
                textLogPp += std::log(xPp);
                ++textCounted;
                textCache.faceHits += row.cache.faceHits;
                textCache.faceMisses += row.cache.faceMisses;
                textCache.glyphHits += row.cache.glyphHits;
                textCache.glyphMisses += row.cache.glyphMisses;
            }
            if (ok && row.in.name != "blankA4") {
                logMu += std::log(xMu);
                logPp += std::log(xPp);
                ++counted;
                if (xMu > worst) {
                    worst = xMu;
                    worstName = row.in.name;
                }
            }
        }
        if (textCounted) {
            std::printf(
                "text pages, geometric mean over %d files: x_mutool %.2f, x_pdftoppm %.2f; face hit%% %s, "
                "glyph hit%% %s\n",
                textCounted, std::exp(textLogMu / textCounted), std::exp(textLogPp / textCounted),
                HitRate(textCache.faceHits, textCache.faceMisses).c_str(),
                HitRate(textCache.glyphHits, textCache.glyphMisses).c_str());
            state.counters["text_gm_x_mutool"] = std::exp(textLogMu / textCounted);
        }
        imageSet.Print("image pages", 2, state, "images");
        transparencySet.Print("group and soft-mask pages", 3, state, "groups");
        if (counted) {
            std::printf(
                "geometric mean over %d files: x_mutool %.2f, x_pdftoppm %.2f; worst %s at x_mutool %.2f\n",
                counted, std::exp(logMu / counted), std::exp(logPp / counted), worstName.c_str(), worst);
            // The same above the floor: the blank page's time and peak
            // (the surface cleared and averaged) taken off the engine's.
            const Row& blank = rows.back();
            if (blank.ours.ok) {
                // Sums rather than a mean of ratios: many pages take hardly
                // more than the floor, and a ratio near 0 says nothing.
                double above = 0, peer = 0, worstMemRatio = 0;
                for (const Row& row : rows) {
                    if (&row == &blank || !row.ours.ok || !row.mutool.ok) continue;
                    above += std::max(row.ours.seconds - blank.ours.seconds, 0.0);
                    peer += row.mutool.seconds;
                    const double memAbove = std::max(row.ours.peakKiB - blank.ours.peakKiB, 0L) + floorKiB;
                    worstMemRatio =
                        std::max(worstMemRatio, memAbove / double(std::max(row.mutool.peakKiB, 1L)));
                }
                std::printf(
                    "blank A4: ours %.3f s %.1f MB, mutool %.3f s %.1f MB; above that floor the engine "
                    "takes %.2f x mutool's total time, and at most %.2f x mutool's peak\n",
                    blank.ours.seconds, blank.ours.peakKiB / 1024.0, blank.mutool.seconds,
                    blank.mutool.peakKiB / 1024.0, peer > 0 ? above / peer : 0.0, worstMemRatio);
                state.counters["blank_s"] = blank.ours.seconds;
                state.counters["blank_MB"] = blank.ours.peakKiB / 1024.0;
            }
            state.counters["gm_x_mutool"] = std::exp(logMu / counted);
            state.counters["gm_x_pdftoppm"] = std::exp(logPp / counted);
            state.counters["worst_x_mutool"] = worst;
        }
        state.counters["files"] = double(rows.size());
        state.counters["floor_MB"] = floorKiB / 1024.0;
    }
}

BENCHMARK(BM_RenderPages150)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Real files -------------------------------------------------------------

// What a page draws, the rarest and costliest first: a page belongs to the
// first class whose feature it shows (see the header comment).
enum PageClass : int {
    kClassJbig2,
    kClassMeshes,
    kClassPatterns,
    kClassShadings,
    kClassSoftMasks,
    kClassCjk,
    kClassImages,
    kClassAnnotations,
    kClassVector,
    kClassText,
    kClassOther,
    kClassCount
};
const char* const kClassNames[kClassCount] = {"jbig2",     "meshes", "patterns", "shadings",
                                              "softmasks", "cjk",    "images",   "annotations",
                                              "vector",    "text",   "other"};

// Below this many path-painting operators a page that also shows text is
// a text page: rules and boxes around text are not vector art.
constexpr long kVectorMinPaths = 20;

struct PageTraits {
    bool jbig2 = false, mesh = false, tiling = false, shading = false, softMask = false, cjk = false,
         image = false, annots = false;
    long paths = 0, texts = 0;

    PageClass Class() const {
        if (jbig2) return kClassJbig2;
        if (mesh) return kClassMeshes;
        if (tiling) return kClassPatterns;
        if (shading) return kClassShadings;
        if (softMask) return kClassSoftMasks;
        if (cjk) return kClassCjk;
        if (image) return kClassImages;
        if (annots) return kClassAnnotations;
        if (paths > 0 && (texts == 0 || (paths >= texts && paths >= kVectorMinPaths))) return kClassVector;
        if (texts > 0) return kClassText;
        return kClassOther;
    }
};

// The traits of one page: its content and every form it draws (each once,
// nested at most kMaxDepth deep), looked up in their resources, and its
// annotations.
class TraitScan {
public:
    explicit TraitScan(zorva::PdfSourceDoc& doc) : doc_(doc) {}

    PageTraits Page(int32_t page) {
        traits_ = PageTraits{};
        forms_.clear();
        budget_ = kFormBudget;
        std::string content;
        if (doc_.GetPageContentDecoded(page, content)) Content(content, PageResources(doc_, page), 0);
        const zorva::IPtr<zorva::IPdfDict> dict = doc_.GetPage(page);
        const auto annots = zorva::DynamicIPtrCast<zorva::IPdfArray>(doc_.DerefKey(dict, "Annots"));
        for (int32_t i = 0; annots && i < annots->Count() && !traits_.annots; ++i) {
            const zorva::IPtr<zorva::IPdfDict> annot = doc_.DerefDict(annots->Items(i));
            const zorva::IPtr<zorva::IPdfDict> ap =
                annot ? doc_.DerefDict(doc_.DerefKey(annot, "AP")) : nullptr;
            if (ap && doc_.DerefKey(ap, "N")) traits_.annots = true;
        }
        return traits_;
    }

private:
    static constexpr int kMaxDepth = 12;
    static constexpr int kFormBudget = 400;

    zorva::IPtr<zorva::IPdfDict> Named(const zorva::IPtr<zorva::IPdfDict>& res, const char* category,
                                       const std::string& name) {
        if (!res || name.empty()) return nullptr;
        const zorva::IPtr<zorva::IPdfDict> d = doc_.DerefDict(doc_.DerefKey(res, category));
        return d ? doc_.DerefDict(doc_.DerefKey(d, name)) : nullptr;
    }

    void Shading(const zorva::IPtr<zorva::IPdfDict>& sh) {
        const int64_t type = sh ? zorva::PdfGetInt(doc_.DerefKey(sh, "ShadingType"), 0) : 0;
        if (type >= 4 && type <= 7)
            traits_.mesh = true;
        else if (type >= 1 && type <= 3)
            traits_.shading = true;
    }

    void Pattern(const zorva::IPtr<zorva::IPdfDict>& pattern) {
        if (!pattern) return;
        const int64_t type = zorva::PdfGetInt(doc_.DerefKey(pattern, "PatternType"), 0);
        if (type == 1)
            traits_.tiling = true;
        else if (type == 2)
            Shading(doc_.DerefDict(doc_.DerefKey(pattern, "Shading")));
    }

    // A composite font whose glyphs are Chinese, Japanese or Korean by its
    // character collection, or by a predefined CMap (every predefined CMap
    // but the identity ones belongs to one of those collections).
    bool CjkFont(const zorva::IPtr<zorva::IPdfDict>& font) {
        if (!font || zorva::PdfGetName(doc_.DerefKey(font, "Subtype")) != "Type0") return false;
        const std::string encoding = zorva::PdfGetName(doc_.DerefKey(font, "Encoding"));
        if (!encoding.empty() && encoding != "Identity-H" && encoding != "Identity-V") return true;
        const auto descendants =
            zorva::DynamicIPtrCast<zorva::IPdfArray>(doc_.DerefKey(font, "DescendantFonts"));
        const zorva::IPtr<zorva::IPdfDict> cid =
            descendants && descendants->Count() > 0 ? doc_.DerefDict(descendants->Items(0)) : nullptr;
        const zorva::IPtr<zorva::IPdfDict> info =
            cid ? doc_.DerefDict(doc_.DerefKey(cid, "CIDSystemInfo")) : nullptr;
        const std::string ordering = info ? zorva::PdfGetStr(doc_.DerefKey(info, "Ordering")) : std::string();
        for (const char* k : {"Japan1", "Japan2", "GB1", "CNS1", "Korea1", "KR"})
            if (ordering == k) return true;
        return false;
    }

    void XObject(const zorva::IPtr<zorva::IPdfDict>& res, const std::string& name, int depth) {
        const zorva::IPtr<zorva::IPdfDict> xobjects =
            res ? doc_.DerefDict(doc_.DerefKey(res, "XObject")) : nullptr;
        if (!xobjects || name.empty()) return;
        const zorva::IPtr<zorva::IPdfObj> entry = xobjects->Get(name);
        const zorva::IPtr<zorva::IPdfDict> x = doc_.DerefDict(entry);
        if (!x) return;
        const std::string subtype = zorva::PdfGetName(doc_.DerefKey(x, "Subtype"));
        if (subtype == "Image") {
            traits_.image = true;
            if (NamesJbig2(doc_, doc_.DerefKey(x, "Filter"))) traits_.jbig2 = true;
            return;
        }
        if (subtype != "Form" || depth >= kMaxDepth || budget_ <= 0) return;
        // A form drawn many times shows the same traits each time.
        const uint32_t num = zorva::PdfGetRefNum(entry);
        if (num != 0 && !forms_.insert(num).second) return;
        --budget_;
        const zorva::IPtr<zorva::IPdfDict> own = doc_.DerefDict(doc_.DerefKey(x, "Resources"));
        Content(doc_.DecodeContentStream(x), own ? own : res, depth + 1);
    }

    void Content(const std::string& bytes, const zorva::IPtr<zorva::IPdfDict>& res, int depth) {
        zorva::PsrContentParser parser(bytes);
        bool cjkFont = false;
        for (const zorva::PsrOp& op : parser.Parse()) {
            const std::string name = !op.operands.empty() && op.operands.back().kind == zorva::kPsrName
                                         ? op.operands.back().str
                                         : std::string();
            if (op.inlineImage) {
                traits_.image = true;
            } else if (IsPathPaint(op.op)) {
                ++traits_.paths;
            } else if (IsTextShow(op.op)) {
                ++traits_.texts;
                if (cjkFont) traits_.cjk = true;
            } else if (op.op == "Tf") {
                cjkFont = !op.operands.empty() && op.operands[0].kind == zorva::kPsrName &&
                          CjkFont(Named(res, "Font", op.operands[0].str));
            } else if (op.op == "sh") {
                Shading(Named(res, "Shading", name));
            } else if (op.op == "scn" || op.op == "SCN") {
                Pattern(Named(res, "Pattern", name));
            } else if (op.op == "gs") {
                const zorva::IPtr<zorva::IPdfDict> gs = Named(res, "ExtGState", name);
                if (gs && doc_.DerefDict(doc_.DerefKey(gs, "SMask"))) traits_.softMask = true;
            } else if (op.op == "Do") {
                XObject(res, name, depth);
            }
        }
    }

    zorva::PdfSourceDoc& doc_;
    PageTraits traits_;
    std::set<uint32_t> forms_;
    int budget_ = kFormBudget;
};

struct RealFile {
    std::string path;
    std::string name;  // the path under the shared folder, for the tables
    PageClass cls = kClassOther;
    bool sweep = false;
};

// The PDF files under root, sorted, each with its page count as qpdf reads
// it (0 when it reads none). qpdf runs on several cores at once.
std::vector<std::pair<std::string, int>> PageCounts(const std::string& root, size_t threads) {
    std::vector<std::pair<std::string, int>> files;
    for (const std::string& f : CorpusFiles(root)) files.push_back({f, 0});
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < files.size(); i = next++) {
            std::string quoted = "'";
            for (char c : files[i].first) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            quoted += "'";
            std::FILE* p = ::popen(("qpdf --show-npages " + quoted + " 2>/dev/null").c_str(), "r");
            if (!p) continue;
            char buf[64] = {};
            const size_t n = std::fread(buf, 1, sizeof buf - 1, p);
            ::pclose(p);
            buf[n] = 0;
            files[i].second = std::atoi(buf);
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 0; t < std::max<size_t>(threads, 1); ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    return files;
}

// Every one-page file of the sweep folder and, per class, up to perClass
// one-page files of the corpus spread evenly over their sorted paths. The
// parsing runs in a child of its own (see RankPages), which writes the
// classes to listPath.
std::vector<RealFile> ChooseRealFiles(const std::string& sweep, const std::string& corpus, size_t perClass,
                                      size_t threads, const std::string& listPath,
                                      std::array<size_t, kClassCount>& corpusCounts) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::ofstream out(listPath);
        for (const auto& [root, isSweep] : {std::pair<std::string, bool>{sweep, true}, {corpus, false}}) {
            for (const auto& [file, pages] : PageCounts(root, threads)) {
                if (pages != 1) continue;
                PageClass cls = kClassOther;
                try {
                    zorva::PdfSourceDoc doc(zorva::NewFileStream(file, 0), "", false);
                    if (doc.usable && doc.PageCount() >= 1) cls = TraitScan(doc).Page(0).Class();
                } catch (...) {
                }
                out << int(cls) << ' ' << (isSweep ? 1 : 0) << ' ' << file << '\n';
            }
        }
        out.close();
        _exit(out ? 0 : 1);
    }
    int status = 0;
    std::vector<RealFile> chosen;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return chosen;
    std::ifstream in(listPath);
    std::vector<RealFile> corpusByClass[kClassCount];
    int cls = 0, isSweep = 0;
    std::string path;
    while (in >> cls >> isSweep) {
        in.get();
        std::getline(in, path);
        if (cls < 0 || cls >= kClassCount) continue;
        RealFile f;
        f.path = path;
        f.cls = PageClass(cls);
        f.sweep = isSweep != 0;
        const fs::path root = fs::path(f.sweep ? sweep : corpus);
        f.name = std::string(f.sweep ? "sweep/" : "corpus/") + fs::relative(path, root).string();
        if (f.sweep)
            chosen.push_back(f);
        else
            corpusByClass[cls].push_back(f);
    }
    for (int c = 0; c < kClassCount; ++c) {
        const std::vector<RealFile>& list = corpusByClass[c];
        const size_t n = list.size(), k = std::min(perClass, n);
        corpusCounts[size_t(c)] = n;
        // The middles of k equal stretches of the list.
        for (size_t i = 0; i < k; ++i) chosen.push_back(list[(2 * i + 1) * n / (2 * k)]);
    }
    return chosen;
}

// The files whose class or path holds one of the comma-separated words.
std::vector<RealFile> KeepNamed(std::vector<RealFile> files, const char* words) {
    if (!words || !*words) return files;
    std::vector<std::string> list;
    for (std::string w, all = words; !all.empty();) {
        const size_t comma = std::min(all.find(','), all.size());
        w = all.substr(0, comma);
        all = comma < all.size() ? all.substr(comma + 1) : std::string();
        if (!w.empty()) list.push_back(w);
    }
    std::vector<RealFile> kept;
    for (const RealFile& f : files)
        for (const std::string& w : list)
            if (w == kClassNames[f.cls] || f.path.find(w) != std::string::npos) {
                kept.push_back(f);
                break;
            }
    return kept;
}

struct RealRow {
    RealFile file;
    benchrun::Measurement ours, mutool, poppler;
    int cpu = -1;
    bool PeersOk() const { return mutool.ok && poppler.ok; }
    bool Ok() const { return ours.ok && PeersOk(); }
    double XMu() const { return ours.seconds / std::max(mutool.seconds, 1e-9); }
    double XPp() const { return ours.seconds / std::max(poppler.seconds, 1e-9); }
    double MemXMu() const { return double(ours.peakKiB) / double(std::max(mutool.peakKiB, 1L)); }
};

// One file measured on one core: the three tools in turn, their pictures
// removed afterwards so that /dev/shm stays small.
RealRow MeasureRealFile(const RealFile& file, const std::string& self, const std::string& dir, int cpu,
                        int repeats) {
    RealRow row;
    row.file = file;
    row.cpu = cpu;
    benchrun::ChildOptions opt;
    opt.cpu = cpu;
    opt.limitSeconds = 120;
    const std::string stem = "c" + std::to_string(cpu) + "_";
    const std::string base = dir + "/" + stem;
    const std::vector<benchrun::Measurement> m =
        benchrun::MeasureInTurn({{{self, "--render-child", file.path, base + ".bmp"}, opt},
                                 {{"mutool", "draw", "-q", "-r", std::to_string(kDpi), "-c", "rgb", "-F",
                                   "pnm", "-o", base + "mu%d.pnm", file.path},
                                  opt},
                                 {{"pdftoppm", "-r", std::to_string(kDpi), file.path, base + "pp"}, opt}},
                                repeats);
    row.ours = m[0];
    row.mutool = m[1];
    row.poppler = m[2];
    ClearOutputs(dir, stem);
    return row;
}

struct GeoMean {
    double logMu = 0, logPp = 0, logMem = 0;
    int n = 0;
    void Add(const RealRow& r) {
        logMu += std::log(r.XMu());
        logPp += std::log(r.XPp());
        logMem += std::log(r.MemXMu());
        ++n;
    }
    double Mu() const { return n ? std::exp(logMu / n) : 0; }
    double Pp() const { return n ? std::exp(logPp / n) : 0; }
    double Mem() const { return n ? std::exp(logMem / n) : 0; }
};

void PrintRealRow(std::FILE* out, const RealRow& r) {
    std::fprintf(out, "%-11s %7.3f %7.3f %7.3f %6.2f %6.2f %7.1f %7.1f %7.1f %6.2f  %s\n",
                 kClassNames[r.file.cls], r.ours.seconds, r.mutool.seconds, r.poppler.seconds, r.XMu(),
                 r.XPp(), r.ours.peakKiB / 1024.0, r.mutool.peakKiB / 1024.0, r.poppler.peakKiB / 1024.0,
                 r.MemXMu(), r.file.name.c_str());
}

const char* const kRealRowHeader = "%-11s %7s %7s %7s %6s %6s %7s %7s %7s %6s  %s\n";

void PrintRealHeader(std::FILE* out) {
    std::fprintf(out, kRealRowHeader, "class", "ours_s", "mu_s", "pp_s", "x_mu", "x_pp", "MB", "MB_mu",
                 "MB_pp", "MBx_mu", "file");
}

void BM_RenderRealFiles(benchmark::State& state) {
    char pattern[] = "/dev/shm/zorva_bench_real_XXXXXX";
    const std::string self = benchrun::SelfPath();
    if (!mkdtemp(pattern) || self.empty()) {
        state.SkipWithError("no scratch folder in /dev/shm");
        return;
    }
    const std::string dir = pattern;
    // The shared folders sit beside the project: bench/render/ is two levels down.
    const fs::path shared = fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "shared";
    const char* sweepEnv = std::getenv("ZORVA_SWEEP");
    const char* corpusEnv = std::getenv("ZORVA_CORPUS");
    const std::string sweep = sweepEnv ? sweepEnv : (shared / "sweep").string();
    const std::string corpus = corpusEnv ? corpusEnv : (shared / "corpus").string();
    const char* perEnv = std::getenv("ZORVA_BENCH_REAL_PER_CLASS");
    const size_t perClass = perEnv && std::atoi(perEnv) >= 0 ? size_t(std::atoi(perEnv)) : 8;
    const std::vector<int> cpus = benchrun::PinnedCpus();
    const int repeats = benchtiming::Repeats();
    const std::string loadStart = benchtiming::ReadWhole("/proc/loadavg");

    std::array<size_t, kClassCount> corpusCounts{};
    std::vector<RealFile> files =
        KeepNamed(ChooseRealFiles(sweep, corpus, perClass, cpus.size(), dir + "/classes.txt", corpusCounts),
                  std::getenv("ZORVA_BENCH_REAL_ONLY"));
    if (files.empty())
        std::fprintf(stderr, "no one-page files chosen under %s and %s (set ZORVA_SWEEP and ZORVA_CORPUS)\n",
                     sweep.c_str(), corpus.c_str());
    RealFile blankFile;
    blankFile.path = dir + "/blankA4.pdf";
    blankFile.name = "blankA4";
    std::ofstream(blankFile.path, std::ios::binary) << OnePagePdf("", kA4W, kA4H);
    std::vector<RealRow> rows(files.size());
    RealRow blank;
    const long floorKiB = benchrun::BaselinePeakKiB();
    for (auto _ : state) {
        // The floor alone, before the files keep the other cores busy.
        blank = MeasureRealFile(blankFile, self, dir, cpus.front(), repeats);
        const auto start = std::chrono::steady_clock::now();
        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        for (int cpu : cpus)
            workers.emplace_back([&, cpu] {
                for (size_t i = next++; i < files.size(); i = next++)
                    rows[i] = MeasureRealFile(files[i], self, dir, cpu, repeats);
            });
        for (std::thread& t : workers) t.join();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const std::string loadEnd = benchtiming::ReadWhole("/proc/loadavg");
    std::error_code ec;
    fs::remove_all(dir, ec);

    std::vector<const RealRow*> ok, peerFailed, oursFailed;
    GeoMean byClass[kClassCount], all;
    size_t sweepCount = 0;
    for (const RealRow& r : rows) {
        sweepCount += r.file.sweep ? 1 : 0;
        if (!r.PeersOk()) {
            peerFailed.push_back(&r);
        } else if (!r.ours.ok) {
            oursFailed.push_back(&r);
        } else {
            ok.push_back(&r);
            byClass[r.file.cls].Add(r);
            all.Add(r);
        }
    }
    std::string cpuText;
    for (int c : cpus) cpuText += (cpuText.empty() ? "" : ",") + std::to_string(c);
    std::printf(
        "\nReal one-page files at %d dpi: %zu files (%zu of the sweep, %zu of the corpus, up to %zu per "
        "class), %zu at a time on cpus %s, median of %d, child floor %.1f MB\n",
        kDpi, rows.size(), sweepCount, rows.size() - sweepCount, perClass, cpus.size(), cpuText.c_str(),
        repeats, floorKiB / 1024.0);
    std::printf("one-page corpus files by class:");
    for (int c = 0; c < kClassCount; ++c) std::printf(" %s %zu", kClassNames[c], corpusCounts[size_t(c)]);
    std::printf("\nload average at start: %s", loadStart.c_str());
    std::printf("%-11s %5s %8s %10s %11s   (geometric means of the engine over the peer)\n", "class", "files",
                "x_mutool", "x_pdftoppm", "MB_x_mutool");
    for (int c = 0; c < kClassCount; ++c)
        std::printf("%-11s %5d %8.2f %10.2f %11.2f\n", kClassNames[c], byClass[c].n, byClass[c].Mu(),
                    byClass[c].Pp(), byClass[c].Mem());
    std::printf("%-11s %5d %8.2f %10.2f %11.2f\n", "all", all.n, all.Mu(), all.Pp(), all.Mem());
    if (blank.Ok())
        std::printf(
            "blank A4: ours %.3f s %.1f MB, mutool %.3f s %.1f MB, pdftoppm %.3f s %.1f MB: x_mutool %.2f, "
            "x_pdftoppm %.2f, MB_x_mutool %.2f\n",
            blank.ours.seconds, blank.ours.peakKiB / 1024.0, blank.mutool.seconds,
            blank.mutool.peakKiB / 1024.0, blank.poppler.seconds, blank.poppler.peakKiB / 1024.0, blank.XMu(),
            blank.XPp(), blank.MemXMu());
    else
        std::printf("blank A4: a run failed (status ours %d, mutool %d, pdftoppm %d)\n", blank.ours.status,
                    blank.mutool.status, blank.poppler.status);
    auto worst = [&](const char* what, double (RealRow::*ratio)() const) {
        std::vector<const RealRow*> sorted = ok;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const RealRow* a, const RealRow* b) { return (a->*ratio)() > (b->*ratio)(); });
        std::printf("worst ten by %s:\n", what);
        PrintRealHeader(stdout);
        for (size_t i = 0; i < sorted.size() && i < 10; ++i) PrintRealRow(stdout, *sorted[i]);
    };
    worst("time against mutool", &RealRow::XMu);
    worst("peak memory against mutool", &RealRow::MemXMu);
    auto failures = [](const char* what, const std::vector<const RealRow*>& list) {
        std::printf("%s: %zu\n", what, list.size());
        for (const RealRow* r : list)
            std::printf("  %-11s status ours %d, mutool %d, pdftoppm %d  %s\n", kClassNames[r->file.cls],
                        r->ours.status, r->mutool.status, r->poppler.status, r->file.name.c_str());
    };
    failures("files a peer cannot open (left out of the means)", peerFailed);
    failures("files the engine failed on (left out of the means)", oursFailed);
    std::printf("load average at end: %s", loadEnd.c_str());
    if (const char* table = std::getenv("ZORVA_BENCH_REAL_TABLE")) {
        if (std::FILE* out = std::fopen(table, "w")) {
            PrintRealHeader(out);
            for (const RealRow& r : rows)
                if (r.Ok()) PrintRealRow(out, r);
            std::fclose(out);
        }
    }
    state.counters["files"] = double(all.n);
    state.counters["gm_x_mutool"] = all.Mu();
    state.counters["gm_x_pdftoppm"] = all.Pp();
    state.counters["gm_MB_x_mutool"] = all.Mem();
    state.counters["blank_x_mutool"] = blank.Ok() ? blank.XMu() : 0;
    state.counters["blank_MB_x_mutool"] = blank.Ok() ? blank.MemXMu() : 0;
}

BENCHMARK(BM_RenderRealFiles)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmark's own main, so that the engine's child can be this program.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--render-child") == 0) return RenderChild(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// EMF and WMF drawings to one-page PDF files: how the converters scale, with
// the independent converters on the same files as reference.
//
// Files, written with the tests' metafile writer into a scratch folder: an
// EMF of about 100,000 records (polygons, polylines, rectangles, ellipses,
// text runs with a font selected per run, pens and brushes created,
// selected and deleted, hatched brushes, a few bitmaps) and a WMF of the same
// drawing; then both again with twice the records.
//
// Ours, per file: a new document in memory, one page of the drawing's size,
// the bytes inserted over the whole page with pdfInsertMetafileEx, the page
// closed and the document saved to its memory buffer; the file is read
// before the clock starts. Theirs: `emf2svg-conv -i file -o out.svg` and
// `wmf2svg -o out.svg file` as child processes, for reference only (they
// write SVG, not PDF).
//
// Protocol: this process is pinned to one core (ZORVA_BENCH_CPU, default
// the last core it may use) and the children inherit the pin. One warm-up
// run of each is discarded; the median of 3 counts.
//
// Per file: records, our time and records per second, our output size, the
// reference converter's time. Goal: twice the records take at most 2.2
// times as long.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "../../tests/support/metafile_writer.h"
#include "../support/bench_timing.h"
#include "../support/child_runner.h"
#include "zorva.h"

namespace fs = std::filesystem;
using testsupport::ColorRef;
using testsupport::EmfWriter;
using testsupport::MfPoint;
using testsupport::WmfWriter;
namespace mf = testsupport::mf;

namespace {

constexpr int kRepeats = 3;
constexpr int kRecords = 100000;
constexpr int kSide = 1000;

bool WriteWhole(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A small deterministic generator, so that every run draws the same files.
struct Lcg {
    uint64_t state = 0x2545F4914F6CDD1Dull;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    uint32_t Colour() { return Next() & 0xFFFFFF; }
};

// One step of the drawing, written to both files: a few records each.
// The EMF keeps three object slots in turn, the WMF deletes what it made.
struct Drawing {
    EmfWriter emf{0, 0, kSide, kSide};
    WmfWriter wmf = WmfWriter::Placeable(0, 0, kSide, kSide, 96);
    size_t wmfRecords = 0;
    Lcg r;
    testsupport::Dib bitmap = testsupport::MakeRgbDib(32, 32, Pixels());

    static std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> px;
        for (int i = 0; i < 32 * 32; ++i) px.push_back(ColorRef(i % 32 * 8, i / 32 * 8, 128));
        return px;
    }

    Drawing() {
        emf.SetHandleCount(8).SetBkMode(mf::TRANSPARENT);
        emf.ExtCreateFontIndirectW(1, "DejaVu Sans", -12).SelectObject(1);
        uint16_t font = 0;
        wmf.SetWindowOrg(0, 0)
            .SetWindowExt(kSide, kSide)
            .CreateFontIndirect(-12, "Arial", 400, false, 0, &font);
        wmf.SelectObject(font);
        wmfRecords += 4;
    }

    void Step(int i) {
        const int x = r.Below(kSide - 60), y = r.Below(kSide - 60);
        switch (i % 8) {
            case 0: {  // a new pen and brush
                const uint32_t pen = ColorRef(r.Below(256), r.Below(256), r.Below(256)), brush = r.Colour();
                const bool hatched = r.Below(10) == 0;
                emf.DeleteObject(2).DeleteObject(3);
                emf.CreatePen(2, i % 3 == 0 ? mf::PS_DASH : mf::PS_SOLID, r.Below(3), pen).SelectObject(2);
                emf.CreateBrushIndirect(3, hatched ? mf::BS_HATCHED : mf::BS_SOLID, brush, r.Below(6));
                emf.SelectObject(3);
                uint16_t p = 0, b = 0;
                wmf.CreatePenIndirect(mf::PS_SOLID, int16_t(r.Below(3)), pen, &p).SelectObject(p);
                wmf.CreateBrushIndirect(mf::BS_SOLID, brush, 0, &b).SelectObject(b);
                wmf.DeleteObject(p).DeleteObject(b);
                wmfRecords += 6;
                break;
            }
            case 1:
            case 2: {
                std::vector<MfPoint> pts;
                for (int k = 0; k < 3 + r.Below(6); ++k) pts.push_back({x + r.Below(60), y + r.Below(60)});
                emf.Polygon(pts, i % 2 == 0);
                wmf.Polygon(pts);
                wmfRecords += 1;
                break;
            }
            case 3:
                emf.Rectangle(x, y, x + 10 + r.Below(50), y + 10 + r.Below(50));
                wmf.Rectangle(int16_t(x), int16_t(y), int16_t(x + 30), int16_t(y + 20));
                wmfRecords += 1;
                break;
            case 4:
                emf.Ellipse(x, y, x + 10 + r.Below(50), y + 10 + r.Below(50));
                wmf.Ellipse(int16_t(x), int16_t(y), int16_t(x + 30), int16_t(y + 20));
                wmfRecords += 1;
                break;
            case 5: {
                const std::vector<MfPoint> pts = {{x, y}, {x + 20, y + 40}, {x + 50, y + 5}};
                emf.Polyline(pts);
                wmf.Polyline(pts);
                wmfRecords += 1;
                break;
            }
            case 6: {
                static const char* const kWords[] = {"metafile", "record", "page", "caf\xC3\xA9",
                                                     "\xE2\x82\xAC 5"};
                const std::string word = kWords[r.Below(5)];
                emf.SetTextColor(r.Colour()).ExtTextOutW(x, y, word);
                wmf.SetTextColor(r.Colour()).TextOut(int16_t(x), int16_t(y), word);
                wmfRecords += 2;
                break;
            }
            default:
                // A bitmap now and then; otherwise a line.
                if (i % 4000 == 7) {
                    emf.StretchDIBits(x, y, 48, 48, bitmap);
                    wmf.StretchDib(int16_t(x), int16_t(y), 48, 48, bitmap);
                } else {
                    emf.MoveToEx(x, y).LineTo(x + r.Below(60), y + r.Below(60));
                    wmf.MoveTo(int16_t(x), int16_t(y)).LineTo(int16_t(x + 40), int16_t(y + 30));
                    ++wmfRecords;
                }
                ++wmfRecords;
                break;
        }
    }
};

struct Pair {
    std::string emf, wmf;
    size_t emfRecords = 0, wmfRecords = 0;
};

Pair Make(int records) {
    Drawing d;
    for (int i = 0; d.emf.RecordCount() < size_t(records); ++i) d.Step(i);
    return {d.emf.Finish(), d.wmf.Finish(), d.emf.RecordCount() + 2, d.wmfRecords + 1};
}

bool ConvertOnce(const std::string& bytes, uint32_t& size) {
    void* pdf = pdfNewPDF();
    if (!pdf) return false;
    bool ok = pdfCreateNewPDFA(pdf, nullptr) == -1 && pdfSetPageWidth(pdf, kSide) == -1 &&
              pdfSetPageHeight(pdf, kSide) == -1 && pdfAppend(pdf) == -1 &&
              pdfInsertMetafileEx(pdf, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  static_cast<uint32_t>(bytes.size()), 0, 0, kSide, kSide) == -1 &&
              pdfEndPage(pdf) == -1 && pdfCloseFile(pdf) != 0;
    size = 0;
    ok = ok && pdfGetBuffer(pdf, &size) != nullptr;
    pdfDeletePDF(pdf);
    return ok;
}

struct Row {
    std::string name;
    size_t records = 0;
    double inBytes = 0, oursSeconds = 0, oursBytes = 0, theirsSeconds = 0;
    bool oursOk = false, theirsOk = false;
};

void BM_MetafileToPdf(benchmark::State& state) {
    const fs::path scratch =
        fs::temp_directory_path() / ("bench_metafile_" + std::to_string(static_cast<long>(getpid())));
    std::error_code ec;
    fs::create_directories(scratch, ec);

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
        std::vector<Row> rows;
        double oursTotal = 0;
        for (int scale : {1, 2}) {
            const Pair files = Make(kRecords * scale);
            const std::string tag = scale == 1 ? "1x" : "2x";
            for (bool emf : {true, false}) {
                Row row;
                row.name = (emf ? "emf_" : "wmf_") + tag;
                const std::string& bytes = emf ? files.emf : files.wmf;
                row.records = emf ? files.emfRecords : files.wmfRecords;
                row.inBytes = static_cast<double>(bytes.size());
                const std::string path = (scratch / (row.name + (emf ? ".emf" : ".wmf"))).string();
                WriteWhole(path, bytes);
                uint32_t size = 0;
                row.oursOk = ConvertOnce(bytes, size);
                std::vector<double> times;
                for (int i = 0; i < kRepeats && row.oursOk; ++i) {
                    bool ok = false;
                    times.push_back(benchtiming::Seconds([&] { return ConvertOnce(bytes, size); }, ok));
                    row.oursOk = ok;
                }
                if (row.oursOk) {
                    row.oursSeconds = benchtiming::Median(times);
                    row.oursBytes = size;
                    oursTotal += row.oursSeconds;
                }
                const std::string svg = (scratch / "out.svg").string();
                const benchrun::Measurement theirs =
                    emf ? benchrun::Measure({"emf2svg-conv", "-i", path, "-o", svg}, {}, kRepeats)
                        : benchrun::Measure({"wmf2svg", "-o", svg, path}, {}, kRepeats);
                row.theirsOk = theirs.ok;
                row.theirsSeconds = theirs.seconds;
                rows.push_back(row);
            }
        }
        state.SetIterationTime(std::max(oursTotal, 1e-9));

        std::printf("\nMetafiles to a one-page PDF, pinned to cpu %d\n", cpu);
        std::printf("%-8s %8s %10s %9s %11s %11s %12s\n", "file", "records", "in_bytes", "ours_ms",
                    "records_s", "ours_bytes", "reference_ms");
        for (const Row& row : rows) {
            char reference[24] = "failed";
            if (row.theirsOk) std::snprintf(reference, sizeof reference, "%.1f", row.theirsSeconds * 1e3);
            if (!row.oursOk) {
                std::printf("%-8s %8zu %10.0f  ours failed; reference %s ms\n", row.name.c_str(), row.records,
                            row.inBytes, reference);
                continue;
            }
            std::printf("%-8s %8zu %10.0f %9.1f %11.0f %11.0f %12s\n", row.name.c_str(), row.records,
                        row.inBytes, row.oursSeconds * 1e3,
                        static_cast<double>(row.records) / row.oursSeconds, row.oursBytes, reference);
        }
        // rows: emf_1x, wmf_1x, emf_2x, wmf_2x.
        for (int k = 0; k < 2 && rows.size() == 4; ++k) {
            const Row &once = rows[size_t(k)], &twice = rows[size_t(k) + 2];
            if (!once.oursOk || !twice.oursOk) continue;
            const double growth = twice.oursSeconds / once.oursSeconds;
            std::printf("%s: twice the records take %.2f times as long (goal at most 2.2)%s\n",
                        k == 0 ? "emf" : "wmf", growth, growth > 2.2 ? "  miss" : "");
            state.counters[k == 0 ? "emf_growth" : "wmf_growth"] = growth;
        }
    }
    if (pinned) sched_setaffinity(0, sizeof saved, &saved);
    fs::remove_all(scratch, ec);
}

BENCHMARK(BM_MetafileToPdf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

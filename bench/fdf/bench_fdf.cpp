// FDF import into forms of 1,000, 4,000 and 16,000 text fields (50 a
// page), and into forms of as many check boxes, made at start by the
// library and imported into a fresh document for each run (its widgets
// imported before the clock starts); the FDF names every field once (the
// check boxes each switched on). Only pdfLoadFDFDataEx is timed: it reads
// the FDF, indexes the form's fields by name and writes each value or
// button state. The time is the thread's CPU time, which other work on a
// shared machine does not stretch; the median of 9 runs after one warm-up
// counts (5 at 16,000). Goal: linear, so 4,000 values take at most 5 times
// as long as 1,000 and 16,000 at most 20 times.
//
// The second case times the making of those forms: 1,000, 4,000 and
// 16,000 check boxes (or text fields) created one by one and saved, in
// thread CPU time, the median of 3 runs after one warm-up. Goal: linear
// as well.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "zorva.h"

namespace {

constexpr int kRuns = 9;
constexpr int kPerPage = 50;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A saved form of count text fields (or check boxes) f0, f1, ...; empty
// when a step failed.
std::string MakeForm(int count, bool buttons) {
    void* pdf = pdfNewPDF();
    if (!pdf) return {};
    bool ok = pdfCreateNewPDFA(pdf, "") == -1;
    char name[16];
    for (int i = 0; ok && i < count; ++i) {
        if (i % kPerPage == 0) ok = (i == 0 || pdfEndPage(pdf) == -1) && pdfAppend(pdf) == -1;
        std::snprintf(name, sizeof name, "f%d", i);
        const double y = 760 - 15 * (i % kPerPage);
        ok = ok && (buttons ? pdfCreateCheckBox(pdf, name, "Yes", 0, 0, 36, y, 12, 12)
                            : pdfCreateTextField(pdf, name, 0, 0, 0, 36, y, 264, 12)) > 0;
    }
    ok = ok && pdfEndPage(pdf) == -1 && pdfCloseFile(pdf) == -1;
    uint32_t size = 0;
    const uint8_t* bytes = ok ? pdfGetBuffer(pdf, &size) : nullptr;
    std::string out = bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
    pdfDeletePDF(pdf);
    return out;
}

// The FDF of every field's value (or on state), in the shape the library
// writes it.
std::string MakeFdf(int count, bool buttons) {
    std::string fdf = "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n";
    for (int i = 0; i < count; ++i)
        fdf += "<< /T (f" + std::to_string(i) + ") /V " +
               (buttons ? std::string("/Yes") : "(value " + std::to_string(i) + ")") + " >>\n";
    return fdf + "] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

// Seconds of one import of fdf into a fresh import of form, or -1 when a
// step failed.
double ImportOnce(const std::string& form, const std::string& fdf) {
    void* pdf = pdfNewPDF();
    bool ok = pdf && pdfCreateNewPDFA(pdf, "") == -1 &&
              pdfOpenImportBuffer(pdf, form.data(), static_cast<uint32_t>(form.size())) == 0 &&
              pdfImportPDFFile(pdf) > 0;
    double seconds = -1;
    if (ok) {
        pdfImportPendingAnnots(pdf, 0);
        const double start = ThreadSeconds();
        ok = pdfLoadFDFDataEx(pdf, fdf.data(), static_cast<uint32_t>(fdf.size())) == -1;
        seconds = ThreadSeconds() - start;
    }
    if (pdf) pdfDeletePDF(pdf);
    return ok ? seconds : -1;
}

// The median seconds of runs calls of once after one warm-up call, or -1
// as soon as a call fails (answers below 0).
template <typename Once>
double MedianAfterWarmUp(int runs, Once once) {
    std::vector<double> seconds;
    for (int r = 0; r <= runs; ++r) {
        const double t = once();
        if (t < 0) return -1;
        if (r > 0) seconds.push_back(t);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

void BM_FdfImport(benchmark::State& state) {
    const bool buttons = state.range(0) != 0;
    const int sizes[] = {1000, 4000, 16000};
    for (auto _ : state) {
        double median[3] = {0, 0, 0};
        for (int s = 0; s < 3; ++s) {
            const std::string form = MakeForm(sizes[s], buttons);
            const std::string fdf = MakeFdf(sizes[s], buttons);
            if (form.empty()) {
                state.SkipWithError("making the form failed");
                return;
            }
            median[s] = MedianAfterWarmUp(sizes[s] > 4000 ? 5 : kRuns, [&] { return ImportOnce(form, fdf); });
            if (median[s] < 0) {
                state.SkipWithError("the FDF import failed");
                return;
            }
        }
        const double ratio4 = median[0] > 0 ? median[1] / median[0] : 0;
        const double ratio16 = median[0] > 0 ? median[2] / median[0] : 0;
        state.SetIterationTime(median[2]);
        state.counters["fdf_1000_s"] = median[0];
        state.counters["fdf_4000_s"] = median[1];
        state.counters["fdf_16000_s"] = median[2];
        state.counters["ratio_4000"] = ratio4;
        state.counters["ratio_16000"] = ratio16;
        std::printf(
            "\nFDF import of %s: 1,000 %.4f s, 4,000 %.4f s, 16,000 %.4f s, ratios %.2f and %.2f "
            "(goal at most 5 and 20)\n",
            buttons ? "imported check boxes" : "text values", median[0], median[1], median[2], ratio4,
            ratio16);
    }
}

void BM_CreateFields(benchmark::State& state) {
    const bool buttons = state.range(0) != 0;
    const int sizes[] = {1000, 4000, 16000};
    for (auto _ : state) {
        double median[3] = {0, 0, 0};
        for (int s = 0; s < 3; ++s) {
            median[s] = MedianAfterWarmUp(3, [&] {
                const double start = ThreadSeconds();
                return MakeForm(sizes[s], buttons).empty() ? -1 : ThreadSeconds() - start;
            });
            if (median[s] < 0) {
                state.SkipWithError("making the form failed");
                return;
            }
        }
        const double ratio16 = median[0] > 0 ? median[2] / median[0] : 0;
        state.SetIterationTime(median[2]);
        state.counters["create_1000_s"] = median[0];
        state.counters["create_4000_s"] = median[1];
        state.counters["create_16000_s"] = median[2];
        state.counters["ratio_16000"] = ratio16;
        std::printf(
            "\ncreate and save %s: 1,000 %.4f s, 4,000 %.4f s, 16,000 %.4f s, ratio %.2f (goal at most 20)\n",
            buttons ? "check boxes" : "text fields", median[0], median[1], median[2], ratio16);
    }
}

BENCHMARK(BM_CreateFields)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FdfImport)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

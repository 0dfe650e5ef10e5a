// FDF import into forms of 1,000, 4,000 and 16,000 text fields (50 a
// page), and into forms of as many check boxes, made at start by the
// library and imported into a fresh document for each import (its widgets
// imported before the clock starts); the FDF names every field once (the
// check boxes each switched on). Only pdfLoadFDFDataEx is timed: it reads
// the FDF, indexes the form's fields by name and writes each value or
// button state. The time is the thread's CPU time, which other work on a
// shared machine does not stretch.
//
// One sample of a size imports 16,000 fields in all: 16 imports of 1,000
// fields, 4 of 4,000 or one of 16,000, each into its own document, all of
// them prepared before the clock starts. So a 1,000-field sample is not a
// 2 ms call that one stray interrupt doubles, and no size finds its form
// fresh in the cache from preparing it while another does not. Samples
// are taken in rounds that visit every size in turn, so a busy spell of
// the machine falls on all sizes alike; the median of 15 rounds after one
// warm-up round counts. Goal: linear, so 4,000 values take at most 5 times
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

constexpr int kRuns = 15;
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

// A fresh document holding an import of form with its widgets imported;
// null when a step failed.
void* PreparedDoc(const std::string& form) {
    void* pdf = pdfNewPDF();
    if (pdf && pdfCreateNewPDFA(pdf, "") == -1 &&
        pdfOpenImportBuffer(pdf, form.data(), static_cast<uint32_t>(form.size())) == 0 &&
        pdfImportPDFFile(pdf) > 0) {
        pdfImportPendingAnnots(pdf, 0);
        return pdf;
    }
    if (pdf) pdfDeletePDF(pdf);
    return nullptr;
}

// Seconds of count imports of fdf, each into its own fresh import of form,
// or -1 when a step failed.
double ImportBatch(const std::string& form, const std::string& fdf, int count) {
    std::vector<void*> docs;
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        docs.push_back(PreparedDoc(form));
        ok = docs.back() != nullptr;
    }
    double seconds = 0;
    for (void* pdf : docs) {
        if (!ok) break;
        const double start = ThreadSeconds();
        ok = pdfLoadFDFDataEx(pdf, fdf.data(), static_cast<uint32_t>(fdf.size())) == -1;
        seconds += ThreadSeconds() - start;
    }
    for (void* pdf : docs)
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
    constexpr int kSizes = 3;
    constexpr int kFieldsPerSample = 16000;
    const int sizes[kSizes] = {1000, 4000, 16000};
    for (auto _ : state) {
        std::string forms[kSizes], fdfs[kSizes];
        for (int s = 0; s < kSizes; ++s) {
            forms[s] = MakeForm(sizes[s], buttons);
            fdfs[s] = MakeFdf(sizes[s], buttons);
            if (forms[s].empty()) {
                state.SkipWithError("making the form failed");
                return;
            }
        }
        // Per-import seconds of each round; the first round warms up.
        std::vector<double> seconds[kSizes];
        for (int round = 0; round <= kRuns; ++round) {
            for (int k = 0; k < kSizes; ++k) {
                // Every other round runs the sizes the other way round.
                const int s = round % 2 == 0 ? k : kSizes - 1 - k;
                const int batch = kFieldsPerSample / sizes[s];
                const double t = ImportBatch(forms[s], fdfs[s], batch);
                if (t < 0) {
                    state.SkipWithError("the FDF import failed");
                    return;
                }
                if (round > 0) seconds[s].push_back(t / batch);
            }
        }
        double median[kSizes];
        for (int s = 0; s < kSizes; ++s) {
            std::sort(seconds[s].begin(), seconds[s].end());
            median[s] = seconds[s][seconds[s].size() / 2];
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

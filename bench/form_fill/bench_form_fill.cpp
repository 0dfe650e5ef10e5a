// Filling a form: 1,000 text fields on 20 pages, made at start by a python3
// pikepdf script.
//
// Ours: a new document imports every page of the form, finds each field by
// name (pdfFindFieldA) and sets its value (pdfSetTextFieldValueA), then
// saves to a file. The peer: pikepdf opens the same file, sets the same /V
// values and saves, timed inside its own script (interpreter start-up left
// out). Both run pinned to one core (ZORVA_BENCH_CPU, default the first
// core this process may use); one warm-up run is discarded and the median
// of 5 counts. Goal: ours not slower than the peer.
//
// The second case fills 1,000, 4,000 and 16,000 fields (50 a page) and saves them
// with the appearances the save rebuilds for every filled field, beside the
// same fill saved without them (the fields' marks cleared before the save,
// so each keeps its old appearance). The rebuild should cost about the same
// per field at every size.
//
// The third fills and saves 1,000, 4,000 and 16,000 fields with their
// rebuilt appearances. Goal: linear, so 16,000 fields take at most 20
// times as long as 1,000. Beside the wall time it counts the thread's CPU
// time, which other work on a shared machine does not stretch.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "../support/bench_inputs.h"
#include "../support/child_runner.h"
#include "document/doc.h"
#include "forms/form_fields.h"
#include "zorva.h"

namespace {

constexpr int kFields = 1000;
constexpr int kRuns = 5;

// form.pdf with the fields f0 .. f999, and fill.py, the peer, which prints
// the seconds of each of its runs.
constexpr const char* kScript = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array, String
out = sys.argv[1]
def form(pages, name):
    pdf = pikepdf.new()
    fields = []
    for p in range(pages):
        pdf.add_blank_page(page_size=(612, 792))
        page = pdf.pages[p]
        annots = []
        for i in range(50):
            n = p * 50 + i
            w = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=String("f%d" % n),
                                             Rect=[36, 760 - 15 * i, 300, 772 - 15 * i],
                                             DA=String("/Helv 0 Tf 0 g"), P=page.obj))
            annots.append(w)
            fields.append(w)
        page.obj.Annots = Array(annots)
    pdf.Root.AcroForm = Dictionary(Fields=Array(fields), DA=String("/Helv 0 Tf 0 g"))
    pdf.save(out + "/" + name)
form(20, "form.pdf")
form(80, "form4000.pdf")
form(320, "form16000.pdf")
open(out + "/fill.py", "w").write('''
import sys, time, pikepdf
from pikepdf import String
src, dst, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
for r in range(runs):
    t = time.perf_counter()
    pdf = pikepdf.open(src)
    for f in pdf.Root.AcroForm.Fields:
        f.V = String("value " + str(f.T)[1:])
    pdf.save(dst)
    pdf.close()
    print(time.perf_counter() - t)
''')
)PY";

void Pin() {
    int cpu = benchrun::FirstAllowedCpu();
    if (const char* env = std::getenv("ZORVA_BENCH_CPU")) cpu = std::atoi(env);
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// One fill of count fields by the engine; seconds, or -1 when a step
// failed. Without rebuild the fields' marks are cleared before the save, so
// it writes them with their old appearances.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double FillOnce(const std::string& form, const std::string& out, int count = kFields, bool rebuild = true,
                double* cpuSeconds = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadSeconds();
    void* pdf = pdfNewPDF();
    bool ok = pdf && pdfCreateNewPDFA(pdf, out.c_str()) == -1 &&
              pdfOpenImportFileA(pdf, form.c_str(), 0, nullptr) == 0 && pdfImportPDFFile(pdf) > 0;
    char name[16];
    char value[32];
    for (int i = 0; ok && i < count; ++i) {
        std::snprintf(name, sizeof name, "f%d", i);
        std::snprintf(value, sizeof value, "value f%d", i);
        const uint32_t field = pdfFindFieldA(pdf, name);
        ok = field != 0 && pdfSetTextFieldValueA(pdf, field, value, "", 0) == -1;
    }
    if (ok && !rebuild) {
        zorva::TRuzuvAduDoc* doc = zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf);
        ok = doc != nullptr;
        if (doc)
            for (zorva::AcroField& f : doc->Part<zorva::FormFields>().importedFields) f.apDirty = false;
    }
    ok = ok && pdfCloseFile(pdf) == -1;
    if (pdf) pdfDeletePDF(pdf);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (cpuSeconds) *cpuSeconds = ThreadSeconds() - cpuStart;
    return ok ? seconds : -1;
}

// The generated form with at least count fields.
const char* FormOf(int count) {
    return count > 4000 ? "form16000.pdf" : count > kFields ? "form4000.pdf" : "form.pdf";
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_FormFill(benchmark::State& state) {
    Pin();
    benchtiming::ScriptInputs inputs("zorva_form_fill", kScript);
    if (!inputs.Made()) {
        state.SkipWithError("the pikepdf script failed");
        return;
    }
    const std::string form = inputs.Path("form.pdf");
    for (auto _ : state) {
        std::vector<double> ours;
        for (int r = 0; r <= kRuns; ++r) {
            const double s = FillOnce(form, inputs.Path("ours.pdf"));
            if (s < 0) {
                state.SkipWithError("the engine's fill failed");
                return;
            }
            if (r > 0) ours.push_back(s);  // the first is the warm-up
        }
        const std::string peerOut = inputs.Path("peer.txt");
        const std::string command = "/usr/bin/python3 " + inputs.Path("fill.py") + " " + form + " " +
                                    inputs.Path("peer.pdf") + " " + std::to_string(kRuns + 1) + " > " +
                                    peerOut;
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the peer failed");
            return;
        }
        std::vector<double> peer;
        const std::string text = benchtiming::ReadWhole(peerOut);
        size_t pos = 0;
        for (int r = 0; pos < text.size(); ++r) {
            const size_t end = text.find('\n', pos);
            const double s = std::atof(text.substr(pos, end - pos).c_str());
            if (r > 0) peer.push_back(s);
            pos = end == std::string::npos ? text.size() : end + 1;
        }
        const double o = Median(ours);
        const double p = Median(peer);
        state.SetIterationTime(o);
        state.counters["ours_s"] = o;
        state.counters["pikepdf_s"] = p;
        state.counters["ratio"] = p > 0 ? o / p : 0;
        std::printf("\nfill %d text fields: ours %.4f s, pikepdf %.4f s, ratio %.2f (goal at most 1)\n",
                    kFields, o, p, p > 0 ? o / p : 0.0);
    }
}

BENCHMARK(BM_FormFill)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// state.range(0) fields filled and saved, with and without the rebuilt
// appearances; the median of 5 runs each after one warm-up.
void BM_FormFillAppearances(benchmark::State& state) {
    Pin();
    const int count = static_cast<int>(state.range(0));
    benchtiming::ScriptInputs inputs("zorva_form_fill_ap", kScript);
    if (!inputs.Made()) {
        state.SkipWithError("the pikepdf script failed");
        return;
    }
    const std::string form = inputs.Path(FormOf(count));
    for (auto _ : state) {
        std::vector<double> with, without;
        for (int r = 0; r <= kRuns; ++r) {
            const double a = FillOnce(form, inputs.Path("with.pdf"), count, true);
            const double b = FillOnce(form, inputs.Path("without.pdf"), count, false);
            if (a < 0 || b < 0) {
                state.SkipWithError("the engine's fill failed");
                return;
            }
            if (r > 0) {
                with.push_back(a);
                without.push_back(b);
            }
        }
        const double w = Median(with);
        const double wo = Median(without);
        state.SetIterationTime(w);
        state.counters["with_s"] = w;
        state.counters["without_s"] = wo;
        state.counters["rebuild_us_per_field"] = (w - wo) * 1e6 / count;
        std::printf(
            "\nfill %d imported text fields and save: with rebuilt appearances %.4f s, without %.4f s, "
            "rebuild %.1f us a field\n",
            count, w, wo, (w - wo) * 1e6 / count);
    }
}

BENCHMARK(BM_FormFillAppearances)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 1,000, 4,000 and 16,000 fields filled and saved; the median of 3 runs
// each after one warm-up, and the growth from the smallest to the largest.
void BM_FormFillGrowth(benchmark::State& state) {
    Pin();
    benchtiming::ScriptInputs inputs("zorva_form_fill_ap", kScript);
    if (!inputs.Made()) {
        state.SkipWithError("the pikepdf script failed");
        return;
    }
    const int sizes[] = {1000, 4000, 16000};
    for (auto _ : state) {
        double median[3] = {0, 0, 0};
        double cpu[3] = {0, 0, 0};
        for (int s = 0; s < 3; ++s) {
            std::vector<double> runs, cpuRuns;
            for (int r = 0; r <= 3; ++r) {
                double c = 0;
                const double t =
                    FillOnce(inputs.Path(FormOf(sizes[s])), inputs.Path("grow.pdf"), sizes[s], true, &c);
                if (t < 0) {
                    state.SkipWithError("the engine's fill failed");
                    return;
                }
                if (r > 0) {
                    runs.push_back(t);
                    cpuRuns.push_back(c);
                }
            }
            median[s] = Median(runs);
            cpu[s] = Median(cpuRuns);
        }
        const double growth = median[0] > 0 ? median[2] / median[0] : 0;
        const double cpuGrowth = cpu[0] > 0 ? cpu[2] / cpu[0] : 0;
        state.SetIterationTime(median[2]);
        state.counters["fill_1000_s"] = median[0];
        state.counters["fill_4000_s"] = median[1];
        state.counters["fill_16000_s"] = median[2];
        state.counters["growth"] = growth;
        state.counters["cpu_growth"] = cpuGrowth;
        std::printf(
            "\nfill and save: 1,000 fields %.4f s, 4,000 %.4f s, 16,000 %.4f s, growth %.1fx (goal at most "
            "20); CPU %.4f s, %.4f s, %.4f s, growth %.1fx\n",
            median[0], median[1], median[2], growth, cpu[0], cpu[1], cpu[2], cpuGrowth);
    }
}

BENCHMARK(BM_FormFillGrowth)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Measuring the painted box of a page of 100,000 content operators.

#include <benchmark/benchmark.h>

#include <string>

#include "content/content_bbox_doc.h"
#include "document/doc.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "text/doc_fonts.h"

namespace {

// Pairs of groups of ten operators each: paths and colours, then text.
std::string PageContent(int pairs) {
    // The matrix maps the rectangle's 10 to 60 span to 6 to 31 (0.5 * 10 + 1, 0.5 * 60 + 1). Q
    // undoes it, so repeated pairs do not compound the scale, and 0 Tc clears the spacing, which
    // would outlast ET.
    const std::string pair =
        "q 0.5 0 0 0.5 1 1 cm 0 0 1 rg 10 10 50 50 re f 20 20 m 80 30 l S 2 w Q\n"
        "BT /F1 12 Tf 100 100 Td (Hello) Tj 0 -14 Td (World) Tj 2 Tc (!) Tj 0 Tc ET\n";
    std::string text;
    text.reserve(pair.size() * static_cast<size_t>(pairs));
    for (int i = 0; i < pairs; ++i) text += pair;
    return text;
}

void BM_ComputeContentBBox(benchmark::State& state) {
    zorva::TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    doc.AppendPage();
    doc.Part<zorva::DocFonts>().LoadFont("Helvetica", 0, 12, false);
    // Assigned straight to the page's buffer, replacing what it held, and built once so the loop
    // times only the measuring.
    doc.CurrentPagePtr()->EnsureContent()->Buffer() = PageContent(5000);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zorva::ComputeContentBBoxH(doc, 0, x1, y1, x2, y2));
        benchmark::DoNotOptimize(x2);
    }
    state.counters["boxes_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // 5,000 pairs of 20 operators; a fixed figure that must follow PageContent and its argument.
    state.counters["operators"] = 100000;
}
BENCHMARK(BM_ComputeContentBBox)->Unit(benchmark::kMillisecond);

}  // namespace

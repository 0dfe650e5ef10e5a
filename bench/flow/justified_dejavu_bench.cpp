// Justified flowing text in embedded DejaVu Sans: about 1 MB of accented
// Latin text poured into a 495 x 742 point frame on A4 pages the engine
// adds, saved to memory; beside it, when the build has pango and cairo, a
// pango + cairo program laying out the same paragraphs, justified, in the
// same frame at 72 dpi with the same line pitch. Both run alternately in one
// benchmark; it reports bytes per page of each and the median time ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "flow_text_source.h"
#include "foundation/unicode_text.h"
#include "zorva.h"

#if __has_include(<pango/pangocairo.h>)
#include <cairo-pdf.h>
#include <pango/pangocairo.h>
// Set only when the header is found; it gates FlowCairo, Median and the peer's counters together,
// so a build without pango still times the engine.
#define ZORVA_BENCH_CAIRO 1
#endif

namespace {

using Clock = std::chrono::steady_clock;

// One run's result; ok stays false until the saved file is complete, so a run that stops early
// counts as failed.
struct Output {
    size_t bytes = 0;
    int pages = 0;
    bool ok = false;
};

Output FlowZorva(const std::u16string& text) {
    Output out;
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, nullptr);
    pdfAppend(pdf);
    // The text is flowed only once the font has loaded with a handle above 0; either call failing
    // leaves out at its defaults, and the document is still deleted.
    if (pdfLoadFontExA(pdf, flowbench::kDejaVuSans, flowbench::kFontSize) > 0 &&
        pdfWriteFTextExW(pdf, 3, reinterpret_cast<const uint16_t*>(text.c_str()), flowbench::kFrameX,
                         flowbench::kFrameTop, flowbench::kFrameWidth, flowbench::kFrameHeight) == -1) {
        out.pages = pdfGetPageCount(pdf);
        pdfEndPage(pdf);
        uint32_t size = 0;
        out.ok = pdfCloseFile(pdf) && pdfGetBuffer(pdf, &size);
        out.bytes = size;
    }
    pdfDeletePDF(pdf);
    return out;
}

#ifdef ZORVA_BENCH_CAIRO
// Cairo hands over the PDF in pieces, so each is appended to the string passed as closure, which
// must outlive the surface.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

Output FlowCairo(const std::string& text) {
    Output out;
    std::string file;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(AppendBytes, &file, flowbench::kPageWidth, flowbench::kPageHeight);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoContext* context = pango_layout_get_context(layout);
    // At 72 dpi one point is one cairo unit, so the 10-point font matches the engine's; at pango's
    // usual 96 it would come out at 13.3 units.
    pango_cairo_context_set_resolution(context, 72);
    // Unhinted metrics, as a PDF engine measures: widths from the font's units.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // The layout caches what it derived from its context, so it has to be told that the resolution
    // and font options changed.
    pango_layout_context_changed(layout);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 10");
    pango_layout_set_font_description(layout, font);
    // Pango measures in 1/1024 units, so 495 points become 506,880.
    pango_layout_set_width(layout, static_cast<int>(flowbench::kFrameWidth * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_justify(layout, TRUE);
    // No kerning or ligatures: the same glyphs and advances as the engine draws.
    PangoAttrList* attributes = pango_attr_list_new();
    // The list takes over the attribute, and the layout holds its own reference to the list, so
    // only the local reference is dropped below.
    pango_attr_list_insert(attributes, pango_attr_font_features_new("kern 0, liga 0"));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    // Cairo's y grows downwards from the page top, while kFrameTop is measured from the bottom:
    // 842 - 792 gives 50, and the frame ends at 792.
    const double top = flowbench::kPageHeight - flowbench::kFrameTop;  // from the page top
    const double bottom = top + flowbench::kFrameHeight;
    double baseline = top;
    out.pages = 1;
    size_t start = 0;
    while (start < text.size()) {
        // Each paragraph is laid out alone, so justification never runs across a line feed. Text
        // without a final line feed ends at its last byte.
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        pango_layout_set_text(layout, text.data() + start, static_cast<int>(end - start));
        const int lines = pango_layout_get_line_count(layout);
        for (int i = 0; i < lines; ++i) {
            baseline += flowbench::kFontSize;
            // The first baseline is 60 and the 74th is 790; the 75th would be 800, past 792, so it
            // opens a new page at 60 again.
            if (baseline > bottom) {
                cairo_show_page(cr);
                ++out.pages;
                baseline = top + flowbench::kFontSize;
            }
            cairo_move_to(cr, flowbench::kFrameX, baseline);
            // Draws with the baseline at the current point, so the pitch is the fixed 10 points
            // and not pango's own line height.
            pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, i));
        }
        start = end + 1;
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    // Finishing writes the rest of the PDF through AppendBytes, so the status and the file's size
    // are only final after it.
    cairo_surface_finish(surface);
    out.ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    out.bytes = file.size();
    return out;
}

// Sorts its own copy, leaving the caller's samples in order; an even count yields the upper of the
// two middle values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
#endif


void BM_FlowJustifiedDejaVu(benchmark::State& state) {
    const std::string utf8 = flowbench::AccentedText();
    // Converted once outside the loop, so neither side is charged for changing the encoding.
    const std::u16string text = zorva::u16_from_utf8(utf8);
    std::vector<double> zorvaTimes, peerTimes;
    Output zorva;
#ifdef ZORVA_BENCH_CAIRO
    Output peer;
#endif
    for (auto _ : state) {
        // The span covers the whole engine run, from creating the document and loading the font to
        // deleting it.
        const auto t0 = Clock::now();
        zorva = FlowZorva(text);
        const auto t1 = Clock::now();
        zorvaTimes.push_back(std::chrono::duration<double>(t1 - t0).count());
        if (!zorva.ok) state.SkipWithError("flow or save failed");
#ifdef ZORVA_BENCH_CAIRO
        const auto t2 = Clock::now();
        peer = FlowCairo(utf8);
        peerTimes.push_back(std::chrono::duration<double>(Clock::now() - t2).count());
        if (!peer.ok) state.SkipWithError("cairo failed");
#endif
    }
    state.counters["pages"] = zorva.pages;
    state.counters["bytes/page"] = zorva.pages ? static_cast<double>(zorva.bytes) / zorva.pages : 0;
#ifdef ZORVA_BENCH_CAIRO
    state.counters["cairo pages"] = peer.pages;
    state.counters["cairo bytes/page"] = peer.pages ? static_cast<double>(peer.bytes) / peer.pages : 0;
    // Above 1 means the engine took longer than the peer.
    state.counters["time ratio"] = Median(zorvaTimes) / Median(peerTimes);
#endif
}

// Five iterations give five samples a side, so the median is the third. With the peer built in,
// the benchmark's own wall time covers both programs; only the ratio separates them.
BENCHMARK(BM_FlowJustifiedDejaVu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

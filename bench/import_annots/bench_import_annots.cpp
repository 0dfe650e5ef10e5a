// Merging many copies of one form page: every copy brings 50 fields (40
// text fields and 10 radio groups of two widgets), whose names must be
// made unique against all fields merged before. Run with 200 and 400
// copies; linear work keeps ms_per_copy level between the two. Counters
// split the time between the imports and the save to memory.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

// FormPage gives every text field one widget and every radio group two, so a page carries 40 + 20
// = 60 annotations but only 40 + 10 = 50 entries in the form's field list.
constexpr int kTextFields = 40;
constexpr int kRadioGroups = 10;

// One page; objects 1 catalog, 2 page tree, 3 page, 4 content, 5 font,
// 6 and 7 appearance streams, 8 form, then the fields.
std::string FormPage() {
    // The first eight slots are held for objects 1 to 8, whose text depends on the field lists
    // built below. An object's number is its index plus one, so the first text field becomes
    // object 9.
    std::vector<std::string> bodies(8);
    std::string annots, fields;
    // Appends a body and returns its reference. Taking the size after the push gives the one-based
    // number.
    auto add = [&bodies](const std::string& body) {
        bodies.push_back(body);
        return std::to_string(bodies.size()) + " 0 R";
    };
    for (int i = 0; i < kTextFields; ++i) {
        // Four columns and ten rows: field 0 sits at 40, 740 and field 39 at 460, 380, so its
        // right edge at 580 stays inside the 612 wide page.
        const int x = 40 + (i % 4) * 140, y = 740 - (i / 4) * 40;
        const std::string ref =
            add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (text" + std::to_string(i) +
                ") /V (value) /F 4 /Rect [" + std::to_string(x) + " " + std::to_string(y) + " " +
                std::to_string(x + 120) + " " + std::to_string(y + 20) +
                "] /DA (/F1 10 Tf 0 g) /P 3 0 R /AP << /N 6 0 R >> >>");
        // A text field is its own widget, so the same reference goes into both the page's
        // annotations and the form's fields.
        annots += ref + " ";
        fields += ref + " ";
    }
    for (int g = 0; g < kRadioGroups; ++g) {
        // The kids must name their parent before its body can be written, so its number is worked
        // out first. Group 0 is object 49 with kids 50 and 51, group 1 is object 52.
        const size_t parent = bodies.size() + 1;
        const std::string parentRef = std::to_string(parent) + " 0 R";
        bodies.push_back("");  // filled once the kids have numbers
        std::string kids;
        for (int k = 0; k < 2; ++k) {
            const int x = 40 + k * 40 + (g % 5) * 110, y = 300 - (g / 5) * 40;
            const std::string ref =
                add("<< /Type /Annot /Subtype /Widget /Parent " + parentRef + " /F 4 /Rect [" +
                    std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 20) + " " +
                    std::to_string(y + 20) + "] /AS /" + (k == 0 ? "On" : "Off") +
                    " /P 3 0 R /AP << /N << /On 7 0 R /Off 6 0 R >> >> >>");
            kids += ref + " ";
            annots += ref + " ";
        }
        // The slot is reached by index, since the pushes in add may have moved the vector's
        // storage.
        bodies[parent - 1] =
            "<< /FT /Btn /Ff 49152 /T (group" + std::to_string(g) + ") /V /On /Kids [" + kids + "] >>";
        // Only the parent is listed as a field; its two widgets are reached through Kids and
        // appear in the page's annotations.
        fields += parentRef + " ";
    }
    // From here the held slots are filled, now that the reference lists are complete.
    bodies[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 8 0 R >>";
    bodies[1] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    bodies[2] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R /Annots [" +
        annots + "] >>";
    bodies[3] = testsupport::StreamObj("", "BT /F1 18 Tf 40 770 Td (Fifty fields) Tj ET");
    bodies[4] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    bodies[5] = testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 120 20] /Resources << >>",
                                       "0.9 g 0 0 120 20 re f");
    bodies[6] = testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << >>",
                                       "0 g 4 4 12 12 re f");
    bodies[7] = "<< /Fields [" + fields + "] /DA (/F1 0 Tf 0 g) /DR << /Font << /F1 5 0 R >> >> >>";
    return testsupport::BuildPdf(bodies);
}

// Only the open, the page imports and the import close count as import time, and only pdfGetBuffer
// as save time. Creating and deleting the document fall into the benchmark's own time but into
// neither counter.
void BM_MergeFormCopies(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    const std::string input = FormPage();
    double importSeconds = 0, saveSeconds = 0;
    uint32_t bytes = 0;
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, "");
        pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
        const auto start = std::chrono::steady_clock::now();
        bool ok = pdfOpenImportBuffer(pdf, input.data(), static_cast<uint32_t>(input.size())) == 0;
        // Page 1 is imported again and again, and each call must return the next page number. Any
        // other result ends the loop and skips the save.
        for (int i = 0; ok && i < copies; ++i) ok = pdfImportPage(pdf, 1) == i + 1;
        pdfCloseImportFile(pdf);
        const auto imported = std::chrono::steady_clock::now();
        // The pointer is only tested for null after pdfDeletePDF, never read, so the order of
        // deletion and test does not matter.
        const uint8_t* out = ok ? pdfGetBuffer(pdf, &bytes) : nullptr;
        const auto saved = std::chrono::steady_clock::now();
        importSeconds += std::chrono::duration<double>(imported - start).count();
        saveSeconds += std::chrono::duration<double>(saved - imported).count();
        pdfDeletePDF(pdf);
        if (!out) {
            state.SkipWithError("merge or save failed");
            break;
        }
    }
    // The seconds are sums over all iterations. With 2 runs of 200 copies taking 4 s in total,
    // ms_per_copy is 1000 * 4 / 2 / 200 = 10.
    const double runs = static_cast<double>(state.iterations());
    state.counters["import_s"] = importSeconds / runs;
    state.counters["save_s"] = saveSeconds / runs;
    state.counters["ms_per_copy"] = 1000 * (importSeconds + saveSeconds) / runs / copies;
    state.counters["out_bytes"] = bytes;
}

// At 400 copies the merged names come from 20,000 fields, against 10,000 at 200, which is where a
// cost that grows with the fields already present would show.
BENCHMARK(BM_MergeFormCopies)->Arg(200)->Arg(400)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

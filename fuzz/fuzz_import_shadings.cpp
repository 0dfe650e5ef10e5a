// Shadings and patterns of imported pages over hostile bytes. The input is
// read twice: opened as the import file, whose first pages give their
// /Shading and /Pattern dictionaries to the readers; then placed as the
// text of one shading (/Sh) and one pattern (/P) inside a small valid
// file, so that mutations reach the readers' steps (functions, ramps, mesh
// streams, extends, cells with resources) without first having to keep a
// whole file readable. Objects 5 to 9 of that file are streams the input
// may point at. Every bundle read is then painted on a small page.
//
//   build-fuzz-T/fuzz/fuzz_import_shadings -max_total_time=300 /tmp/shadings-found fuzz/import_shadings
// Inputs that once crashed go into fuzz/import_shadings/, replayed by the
// test suite.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "import_pages.h"
#include "render/assembly/import_page_shadings.h"
#include "render/page_renderer.h"

namespace {

// Streams the input may name as 5 0 R to 9 0 R: empty, a free-form mesh of
// 8-bit values, every byte value, a cell that uses its own pattern, and a
// sampled function.
std::string Stream(int i) {
    std::string dict, data;
    switch (i) {
        case 0:
            break;
        case 1:
            dict =
                "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                "/BitsPerFlag 8 /Decode [0 10 0 10 0 1 0 1 0 1]";
            data = std::string("\0\0\0\xff\0\0\0\xff\0\0\xff\0\0\0\xff\xff\0\0", 18);
            break;
        case 2:
            for (int b = 0; b < 256; ++b) data += static_cast<char>(b);
            break;
        case 3:
            dict = "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [-2 -2 4 4] /XStep 4 /YStep 4";
            data = "1 0 0 rg 0 0 2 2 re f /Pattern cs /P scn 2 2 2 2 re f";
            break;
        default:
            dict = "/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 8";
            data = "\x00\x80\xff\xff\x80\x00";
            break;
    }
    return testsupport::StreamObj(dict, data);
}

// A one-page file whose /Shading holds the input as /Sh and whose /Pattern
// holds it as /P.
std::string FileAround(const std::string& entry) {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R /Resources << /Shading << /Sh " +
            entry + " >> /Pattern << /P " + entry + " /Q 8 0 R >> >> >>",
        "<< /Length 0 >>\nstream\n\nendstream"};
    for (int i = 0; i < 5; ++i) bodies.push_back(Stream(i));
    return testsupport::BuildPdf(bodies);
}

void ReadAndPaint(zorva::TRuzuvAduDoc& doc, int32_t page) {
    zorva::RenderBundle bundle;
    zorva::AddImportPageShadings(&doc, page, bundle);
    zorva::AddImportPagePatterns(&doc, page, bundle);
    std::string content;
    for (const zorva::RShading& s : bundle.Shadings) content += "q /" + s.Name + " sh Q ";
    for (const zorva::RPattern& p : bundle.Patterns)
        content +=
            "/Pattern cs 0.2 0.4 0.6 /" + p.Name + " scn /Pattern CS /" + p.Name + " SCN 0 0 7 7 re B ";
    const std::string out = zorva::RenderPageToRGB(content, 10, 10, 12, 12, bundle);
    if (out.size() != 12u * 12u * 3u) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzsupport::ReadAsFileAndAsPart(data, size, FileAround, ReadAndPaint);
}

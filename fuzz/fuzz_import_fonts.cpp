// Fonts of imported pages over hostile bytes. The input is read twice:
// opened as the import file, whose first pages give their /Font
// dictionaries to the font dispatch; then placed as the text of one font
// dictionary inside a small valid file, so that mutations reach the
// dispatch's steps (embedded programs, composite descendants, Type 3
// procedures) without first having to keep a whole file readable. The
// second file's objects 5 to 9 are streams the input may point its
// programs at.
//
// Seeds are font dictionaries and small files with fonts, for example:
//   mkdir -p /tmp/fonts-found
//   build-fuzz/fuzz/fuzz_import_fonts -max_total_time=300 /tmp/fonts-found fuzz/import_fonts
// Inputs that once crashed go into fuzz/import_fonts/, replayed by the
// test suite.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import_pages.h"
#include "render/assembly/import_page_fonts.h"

namespace {

// Streams the font dictionary under test may name as 5 0 R to 9 0 R:
// empty, short, a TrueType header, a CFF header and bytes of every value.
std::string ProgramStream(int i) {
    std::string data;
    switch (i) {
        case 0:
            break;
        case 1:
            data = std::string("\0\1\0\0\0\0\0\0\0\0\0", 11);
            break;
        case 2:
            data = std::string("\0\1\0\0\0\1\0\0\0\0\0\0", 12) + "head" + std::string(12, '\0');
            break;
        case 3:
            data = std::string("\1\0\4\4\0\0", 6);
            break;
        default:
            for (int b = 0; b < 256; ++b) data += static_cast<char>(b);
            break;
    }
    return "<< /Length " + std::to_string(data.size()) + " /Length1 4 /Length2 4 >>\nstream\n" + data +
           "\nendstream";
}

// A one-page file whose /Font dictionary holds the input as entry /F.
std::string FileAround(const std::string& font) {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R /Resources << /Font << /F " +
            font + " >> >> >>",
        "<< /Length 0 >>\nstream\n\nendstream"};
    for (int i = 0; i < 5; ++i) bodies.push_back(ProgramStream(i));
    return testsupport::BuildPdf(bodies);
}

void ReadFonts(zorva::TRuzuvAduDoc& doc, int32_t page) {
    zorva::RenderBundle bundle;
    zorva::AddImportPageFonts(&doc, page, bundle, nullptr, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzsupport::ReadAsFileAndAsPart(data, size, FileAround, ReadFonts);
}

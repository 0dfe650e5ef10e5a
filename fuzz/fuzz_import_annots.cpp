// Annotation appearances of imported pages over hostile bytes. The input is
// read twice: opened as the import file, whose first pages' annotations are
// listed, extracted and added to a bundle; then placed as the text of one
// annotation dictionary inside a small valid file, so that mutations reach
// the state choice, the synthesised shapes and the placement without first
// having to keep a whole file readable. The second file's objects 5 to 8
// are appearance streams the input may point at: plain, with resources
// (a graphics state, a nested form, a shading), with a reversed box, and
// one that draws itself.
//
// Seeds are annotation dictionaries and small files with annotations:
//   mkdir -p /tmp/annots-found
//   build-fuzz/fuzz/fuzz_import_annots -max_total_time=300 /tmp/annots-found fuzz/import_annots
// Inputs that once crashed go into fuzz/import_annots/, replayed by the
// test suite.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import_pages.h"
#include "render/assembly/import_page_annots.h"

namespace {

// A one-page file whose /Annots holds the input as its only entry.
std::string FileAround(const std::string& annot) {
    const std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Annots [" + annot + "] >>",
        testsupport::StreamObj("", "0 0 1 rg 0 0 10 10 re f"),
        testsupport::StreamObj("/BBox [0 0 10 10]", "0 0 10 10 re f"),
        testsupport::StreamObj(
            "/BBox [0 0 10 10] /Matrix [0 1 -1 0 10 0] /Resources << /ExtGState << /G << /ca 0.5 /BM /Screen "
            ">> >> /XObject << /F 5 0 R /S 8 0 R >> /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB "
            "/Coords [0 0 10 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> "
            ">> "
            ">> >>",
            "/G gs /F Do /S Do /Sh sh"),
        testsupport::StreamObj("/BBox [10 10 0 0]", "1 0 0 rg 0 0 10 10 re f"),
        testsupport::StreamObj("/Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /S 8 0 R >> >>",
                               "/S Do")};
    return testsupport::BuildPdf(bodies);
}

void ReadAnnots(zorva::TRuzuvAduDoc& doc, int32_t page) {
    zorva::RenderBundle bundle;
    std::string content = "q Q";
    zorva::AddImportPageAnnotAP(&doc, page, bundle, content, page * 1000);
    zorva::ImportAnnotAP ap;
    const int32_t listed = zorva::GetImportPageAnnotAPCountH(doc, page);
    for (int32_t n = 0; n < listed && n < 8; ++n) {
        zorva::GetImportPageAnnotAPH(doc, page, n, ap);
        zorva::RImage image;
        for (int32_t j = 0; j < zorva::GetImportAnnotAPImageCountH(doc, page, n) && j < 4; ++j)
            zorva::GetImportAnnotAPImageH(doc, page, n, j, image);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzsupport::ReadAsFileAndAsPart(data, size, FileAround, ReadAnnots);
}

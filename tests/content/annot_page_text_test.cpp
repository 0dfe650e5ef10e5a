// Page text with the text of the page's displayed annotation appearances
// after the page's own, on a page of the open import file and on the same
// page after whole-file import, judged against pdftotext -raw.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/page_text_routes.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using namespace testsupport;

namespace {

// Page 1 read from the open import file, and after whole-file import.
struct Routes {
    std::vector<std::string> importFile;  // pdfSplitPageTextW on the open import file
    std::vector<std::string> extract;     // pdfImportPDFFile, then pdfExtractText
    std::vector<std::string> split;       // pdfImportPDFFile, then pdfSplitPageTextW
};

Routes ReadRoutes(const std::string& path) {
    Routes r;
    r.importFile = ImportFilePageWords(path);
    WithWholeImport(path, [&](void* pdf) {
        r.extract = ExtractTextWords(pdf, 1);
        r.split = SplitPageTextWords(pdf, 1);
    });
    return r;
}

// A page whose own font /F1 is Helvetica, with the annotations given
// (objects from 7 on; the page lists refs). Appearance fonts reuse the
// name /F1 for a font whose codes A to C name x, y and z, so text that
// reads those letters was decoded in the appearance's own font.
std::string PageWithAnnots(const std::string& annotRefs, const std::vector<std::string>& objects) {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> /Annots [" +
            annotRefs + "] >>",
        StreamObj("", "BT /F1 12 Tf 72 720 Td (Page heading) Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding << /Differences [65 /x /y /z] >> >>"};
    bodies.insert(bodies.end(), objects.begin(), objects.end());
    return BuildPdf(bodies);
}

// An appearance stream drawing text at origin with the remapped font
// (object 6).
std::string Appearance(const std::string& bbox, const std::string& extra, const std::string& text,
                       const std::string& origin = "2 4") {
    return StreamObj("/Type /XObject /Subtype /Form /BBox [" + bbox + "] " + extra +
                         " /Resources << /Font << /F1 6 0 R >> >>",
                     "/Tx BMC BT /F1 10 Tf " + origin + " Td (" + text + ") Tj ET EMC");
}

}  // namespace

// The words of widget appearances join the page's, hidden ones stay out,
// a state dictionary shows the state /AS names, and an appearance lands on
// its rectangle through its box and matrix.
TEST(AnnotPageText, DisplayedAppearancesJoinThePageText) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"text field in its own font",
         PageWithAnnots("7 0 R", {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [72 600 272 620] "
                                  "/F 4 /AP << /N 8 0 R >> >>",
                                  Appearance("0 0 200 20", "", "Filled ABC value")})},
        {"hidden and not-viewed annotations",
         PageWithAnnots("7 0 R 9 0 R 11 0 R",
                        {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [72 600 272 620] "
                         "/F 2 /AP << /N 8 0 R >> >>",
                         Appearance("0 0 200 20", "", "Hidden words"),
                         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (b) /Rect [72 560 272 580] "
                         "/F 32 /AP << /N 10 0 R >> >>",
                         Appearance("0 0 200 20", "", "Unseen words"),
                         "<< /Type /Annot /Subtype /FreeText /Rect [72 520 272 540] "
                         "/F 4 /AP << /N 12 0 R >> >>",
                         Appearance("0 0 200 20", "", "Shown note")})},
        {"state chosen by /AS",
         PageWithAnnots("7 0 R", {"<< /Type /Annot /Subtype /Widget /FT /Btn /T (box) /Rect [72 600 172 620] "
                                  "/F 4 /AS /Yes /AP << /N << /Off 8 0 R /Yes 9 0 R >> >> >>",
                                  Appearance("0 0 100 20", "", "Unchosen"),
                                  Appearance("0 0 100 20", "", "Chosen CAB")})},
        {"box and matrix placed on the rectangle",
         PageWithAnnots("7 0 R 9 0 R",
                        {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (up) /Rect [300 100 320 300] "
                         "/F 4 /AP << /N 8 0 R >> >>",
                         Appearance("0 0 200 20", "/Matrix [0 1 -1 0 0 0]", "Turned text"),
                         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (far) /Rect [72 400 272 420] "
                         "/F 4 /AP << /N 10 0 R >> >>",
                         Appearance("500 500 700 520", "", "Moved box", "502 504")})},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Path("annots.pdf");
        WriteFile(path, c.bytes);
        bool ok = false;
        const std::vector<std::string> reference = PdftotextRawWords(path, 1, 1, &ok);
        if (!ok) {
            if (std::getenv("CI")) ADD_FAILURE() << "pdftotext cannot read " << c.name;
            continue;
        }
        ASSERT_FALSE(reference.empty()) << c.name;
        const Routes r = ReadRoutes(path);
        EXPECT_EQ(r.importFile, reference) << c.name << ": the open import file";
        EXPECT_EQ(r.extract, reference) << c.name << ": pdfExtractText after whole-file import";
        EXPECT_EQ(r.split, reference) << c.name << ": pdfSplitPageTextW after whole-file import";
    }
}

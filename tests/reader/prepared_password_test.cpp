// AES-256 files whose password is typed in another form than the one its
// writer hashed: other spaces, invisible marks, compatibility characters or
// decomposed letters open the file as their prepared form does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/pdf_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

struct Case {
    const char* name;
    std::string written;  // the prepared password the file is encrypted with
    std::string typed;    // what the host gives
};

TEST(PreparedPassword, OtherFormsOfThePasswordOpenAes256Files) {
    const std::string longTail(127, 'x');
    const std::vector<Case> cases = {
        {"soft hyphen mapped to nothing", "IX", "I\xC2\xADX"},
        {"Roman numeral nine", "IX", "\xE2\x85\xA8"},
        {"no-break space", "open sesame", "open\xC2\xA0sesame"},
        {"decomposed accent", "caf\xC3\xA9", "cafe\xCC\x81"},
        {"fullwidth letters and ligature", "file", "\xEF\xAC\x81l\xEF\xBD\x85"},
        // Prepared, then cut to 127 bytes.
        {"prepared form past 127 bytes", longTail, "\xC2\xAD" + longTail + "yy"},
    };
    testsupport::TempDir dir;
    const std::string plain = dir.Path("plain.pdf");
    testsupport::WriteFile(plain, fixture::BuildPdf(fixture::PagesBodies(2)).bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool asOwner : {false, true}) {
            SCOPED_TRACE(asOwner ? "owner" : "user");
            const std::string path =
                dir.Path(std::string(asOwner ? "o-" : "u-") + std::to_string(&c - cases.data()));
            const std::string user = asOwner ? "someone else" : c.written;
            const testsupport::ToolResult made =
                testsupport::RunTool({"qpdf", "--encrypt", user, c.written, "256", "--", plain, path});
            ASSERT_EQ(made.status, 0) << made.output;
            // The prepared form is the file's password for the readers
            // (qpdf: poppler's tools cut passwords at 32 bytes).
            const testsupport::ToolResult pages =
                testsupport::RunTool({"qpdf", "--password=" + c.written, "--show-npages", path});
            ASSERT_EQ(pages.status, 0) << pages.output;
            ASSERT_EQ(pages.output, "2\n");

            void* pdf = pdfNewPDF();
            ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
            EXPECT_EQ(pdfOpenImportFileA(pdf, path.c_str(), 0, c.typed.c_str()), 0)
                << pdfGetErrorMessage(pdf);
            EXPECT_EQ(pdfGetInPageCount(pdf), 2);
            pdfDeletePDF(pdf);
        }
    }
}

}  // namespace

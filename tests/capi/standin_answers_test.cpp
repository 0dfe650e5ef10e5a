// Exports of table sizes, document facts and field settings answer from the
// tables and fields they name: counts count, and the field setters change
// imported fields as the hide action already accepts them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::RunTool;
using testsupport::Start;
using testsupport::TempDir;

// Runs small scenarios against the C API and compares the returned integers, the logged message or
// the text of the saved widget with expected values. The two table tests give each row a new
// document, so rows cannot influence one another, and SCOPED_TRACE puts the row name into a
// failure. Tests on fields first import a one-page form, after which its single field answers to
// handle 1. Where the saved result is inspected, the document must be closed before qpdf reads the
// file from disk.
const uint16_t* W(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

// One page with a text field "agree" whose widget is the field itself.
std::string FormFile() {
    // The strings become objects numbered by position from 1, so the references depend on their
    // order: the widget is the fourth string, and both /Fields and /Annots name it as 4 0 R.
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (agree) /Rect [100 100 200 120] /P 3 0 R "
        "/DA (/Helv 12 Tf 0 0 1 rg) >>",
    });
}

// This export answers 0 for success, while many others used here answer -1, so the wrapper turns
// it into a plain bool.
bool OpenImport(void* pdf, const std::string& bytes) {
    return pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())) == 0;
}

// Imports the form page with its field; the field's handle is 1.
void ImportFormPage(void* pdf) {
    pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
    // ASSERT macros need a function that returns void, and a failure leaves only this helper; the
    // calling test continues after it.
    ASSERT_TRUE(OpenImport(pdf, FormFile()));
    ASSERT_GT(pdfImportPage(pdf, 1), 0) << pdfGetErrorMessage(pdf);
    ASSERT_EQ(pdfEndPage(pdf), -1);
}

// qpdf's own text of the first annotation of page 1.
std::string FirstAnnotAsQpdfShowsIt(const std::string& path) {
    // Walks trailer, /Root, /Pages, the first kid and its first annotation. A reference such as "4
    // 0 R" is split and only "4" printed, without a newline, so that the output can be joined
    // straight into the next qpdf option.
    const std::string number = testsupport::RunPython(
        "import json, re, subprocess, sys\n"
        "out = subprocess.run(['qpdf', '--json=2', '--json-key=qpdf', sys.argv[1]],\n"
        "                     capture_output=True, check=True).stdout\n"
        "# qpdf prints some reals as '595.' which JSON does not allow.\n"
        "out = re.sub(rb'(?<=[0-9])\\.(?=[\\s,\\]}])', b'.0', out)\n"
        "objs = json.loads(out)['qpdf'][1]\n"
        "get = lambda ref: objs['obj:' + ref]['value']\n"
        "root = get(objs['trailer']['value']['/Root'])\n"
        "page = get(get(root['/Pages'])['/Kids'][0])\n"
        "print(page['/Annots'][0].split()[0], end='')\n",
        {path});
    const testsupport::ToolResult r = RunTool({"qpdf", "--show-object=" + number, path});
    // A function returning a string cannot use ASSERT, so a failed run is recorded and its output
    // is still returned.
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

float kWhite[3] = {0.9505f, 1.0f, 1.089f};

// Each row makes something on a new document with one page open, then asks.
TEST(StandInAnswers, CountsAndFactsFollowTheirTables) {
    // Both functions get the same handle. A row's make step returns nothing, so its own ASSERT
    // failures end only that lambda and ask still runs.
    struct Row {
        const char* name;
        std::function<void(void*)> make;
        std::function<int32_t(void*)> ask;
        int32_t expected;
    };
    // The rows using this rely on a new document: the first template gets handle 1, which they
    // then pass as a literal and look for as /Tpl1.
    const auto templateMade = [](void* pdf) {
        const int32_t t = pdfBeginTemplate(pdf, 20, 20);
        ASSERT_GT(t, 0);
        pdfRectangle(pdf, ZORVA_FILL, 0, 0, 10, 10);
        ASSERT_EQ(pdfEndTemplate(pdf), -1);
    };
    // Ends the page that was open during setup and starts another, because the effect of an auto
    // template is looked for in the content of a page begun after it was set.
    const auto nextPageDrawsTemplate = [](void* pdf) {
        pdfEndPage(pdf);
        pdfAppend(pdf);
        return testsupport::ContentOf(pdf).find("/Tpl1 Do") != std::string::npos ? 1 : 0;
    };
    const Row rows[] = {
        {"two colour spaces",
         [](void* pdf) {
             // The results are not checked here; the expected count of 2 fails if either colour
             // space is not registered.
             pdfCreateCIEColorSpace(pdf, 3, kWhite, nullptr, nullptr, nullptr);
             pdfCreateCIEColorSpace(pdf, 5, kWhite, nullptr, nullptr, nullptr);
         },
         pdfGetColorSpaceCount, 2},
        {"no colour space", [](void*) {}, pdfGetColorSpaceCount, 0},
        {"one template, as its handle says", templateMade,
         [](void* pdf) { return pdfGetTemplHandle(pdf) == 1 ? pdfGetTemplCount(pdf) : -99; }, 1},
        {"no template", [](void*) {}, pdfGetTemplCount, 0},
        {"violations of an import file without metadata",
         [](void* pdf) {
             // The /EmbeddedFiles name tree is present but empty, and that alone must produce the
             // attachment violation. The file is only opened, with no page imported from it.
             ASSERT_TRUE(OpenImport(pdf, testsupport::BuildPdf({
                                             "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles "
                                             "<< /Names [] >> >> >>",
                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                                         })));
             pdfEndPage(pdf);
             pdfCheckConformance(pdf, ZORVA_CT_PDFA_1B, 0, nullptr, nullptr, nullptr);
         },
         // As many as the list hands out, one of them the attachment's.
         [](void* pdf) {
             // The variable listed is both the next index and the number of entries read. With
             // three violations, indexes 0 to 2 answer -1, index 3 ends the loop, and listed stays
             // at 3.
             int32_t code = 0, listed = 0, files = 0;
             char text[256];
             while (pdfGetConformanceViolationA(pdf, listed, &code, text, sizeof text) == -1) {
                 if (std::string(text) == "Embedded files are forbidden by PDF/A-1") ++files;
                 ++listed;
             }
             EXPECT_EQ(files, 1);
             // Without this check an empty list would pass too, since 0 - 0 is also the expected
             // 0.
             EXPECT_GT(listed, 1);
             // Returning the difference ties the count to the list without fixing how many
             // violations the checker finds.
             return pdfGetConformanceViolationCount(pdf) - listed;
         },
         0},
        {"structure tree and a tag",
         [](void* pdf) {
             // The tree has to come first, because opening a tag without one is refused.
             ASSERT_EQ(pdfCreateStructureTree(pdf), -1);
             ASSERT_EQ(pdfOpenTagA(pdf, ZORVA_TAG_ANNOT, nullptr, nullptr, nullptr), -1);
         },
         pdfGetIsTaggingEnabled, -1},
        {"no tag", [](void*) {}, pdfGetIsTaggingEnabled, 0},
        {"rights while an import file is open",
         [](void* pdf) {
             ASSERT_TRUE(OpenImport(pdf, testsupport::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                                "<< /Type /Pages /Kids [] /Count 0 >>"})));
         },
         pdfGetUserRights, 0},
        {"rights without an import file", [](void*) {}, pdfGetUserRights, -1},
        {"auto template kept",
         [&](void* pdf) {
             templateMade(pdf);
             ASSERT_EQ(pdfAutoTemplate(pdf, 1, 0, 0, 20, 20), -1);
         },
         nextPageDrawsTemplate, 1},
        {"auto template cleared",
         [&](void* pdf) {
             // Same preparation as the row above, so the clearing call alone accounts for the
             // different answer.
             templateMade(pdf);
             ASSERT_EQ(pdfAutoTemplate(pdf, 1, 0, 0, 20, 20), -1);
             ASSERT_EQ(pdfClearAutoTemplates(pdf), -1);
         },
         nextPageDrawsTemplate, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PdfHandle doc(Start::kPage);
        row.make(doc.h);
        EXPECT_EQ(row.ask(doc.h), row.expected)
            << (pdfGetErrorMessage(doc.h) ? pdfGetErrorMessage(doc.h) : "");
    }
}

// Each setter changes the imported field, and the saved widget shows it.
// The expected default appearances follow the rules of the font part of
// /DA: the font token and the colour operators after Tf are kept.
TEST(StandInAnswers, FieldSettersChangeImportedFields) {
    // The success value is kept per row because the exports differ: setting a font by name answers
    // 1, the other setters here -1.
    struct Row {
        const char* name;
        std::function<int32_t(void*)> set;
        int32_t success;
        std::string expected;  // in qpdf's text of the widget (string parentheses escaped)
    };
    // The starting value is "/Helv 12 Tf 0 0 1 rg". A name with size 9.5 replaces both font parts,
    // a name with size 0 keeps the 12, and the size-only setters keep /Helv. The signature row can
    // only show that the field name is still there.
    const Row rows[] = {
        {"font by name", [](void* p) { return pdfSetFieldFontA(p, 1, "Cour", 9.5); }, 1,
         "/DA (/Cour 9.5 Tf 0 0 1 rg)"},
        {"font by UTF-16 name, size kept", [](void* p) { return pdfSetFieldFontW(p, 1, W(u"TiRo"), 0); }, 1,
         "/DA (/TiRo 12 Tf 0 0 1 rg)"},
        {"font size (Ex)", [](void* p) { return pdfSetFieldFontEx(p, 1, 7); }, -1,
         "/DA (/Helv 7 Tf 0 0 1 rg)"},
        {"font size", [](void* p) { return pdfSetFieldFontSize(p, 1, 9.5); }, -1,
         "/DA (/Helv 9.5 Tf 0 0 1 rg)"},
        {"number format", [](void* p) { return pdfSetNumberFormat(p, 1, 0, 2, 0, "$", 1); }, -1,
         "AFNumber_Format\\(2,0,0,0,\"$\",true\\);"},
        {"date format", [](void* p) { return pdfSetDateTimeFormat(p, 1, 1); }, -1,
         "AFDate_FormatEx\\(\"mm/dd/yyyy\"\\);"},
        {"signature field", [](void* p) { return pdfSetActiveSigField(p, 1); }, -1, "/T (agree)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.Path("field.pdf");
        {
            // The inner scope destroys the handle before qpdf opens the file.
            PdfHandle doc(Start::kDocument, path);
            ImportFormPage(doc.h);
            // A wrong result does not stop the row, so the saved widget is still compared and
            // shows what the setter did.
            EXPECT_EQ(row.set(doc.h), row.success) << pdfGetErrorMessage(doc.h);
            ASSERT_EQ(pdfCloseFile(doc.h), -1) << pdfGetErrorMessage(doc.h);
        }
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        const std::string widget = FirstAnnotAsQpdfShowsIt(path);
        EXPECT_NE(widget.find(row.expected), std::string::npos) << widget;
    }
}

// Handles that name no field keep their refusals.
TEST(StandInAnswers, FieldSettersRefuseHandlesOfNoField) {
    PdfHandle doc(Start::kDocument);
    ImportFormPage(doc.h);
    // The form has one field, so handles 0 and 2 name none.
    const std::function<int32_t(void*)> calls[] = {
        [](void* p) { return pdfSetFieldFontA(p, 2, "Cour", 9); },
        [](void* p) { return pdfSetFieldFontSize(p, 0, 9); },
        [](void* p) { return pdfSetNumberFormat(p, 2, 0, 2, 0, "$", 1); },
        [](void* p) { return pdfSetDateTimeFormat(p, 2, 1); },
        [](void* p) { return pdfSetActiveSigField(p, 2); },
    };
    for (const auto& call : calls) {
        // Clearing before each call keeps an earlier refusal from supplying the message checked
        // below.
        pdfClearErrorLog(doc.h);
        EXPECT_EQ(call(doc.h), 0);
        const std::string message = pdfGetErrorMessage(doc.h) ? pdfGetErrorMessage(doc.h) : "";
        // Only the end of the message is compared, since the part before the colon differs between
        // exports.
        EXPECT_NE(message.find(": Invalid handle!"), std::string::npos) << message;
    }
}

// An import file whose trailer has no /Size answers its highest object
// number; one with /Size answers /Size - 1, as qpdf reads it.
TEST(StandInAnswers, MaxObjectNumberWithoutSize) {
    // Three objects plus the reserved entry 0 give /Size 4.
    std::string withSize = testsupport::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
    std::string withoutSize = withSize;
    const size_t at = withoutSize.find("/Size 4 ");
    ASSERT_NE(at, std::string::npos);
    // Eight is the length of "/Size 4 " with its trailing blank.
    withoutSize.erase(at, 8);
    // Both ways lead to 3: 4 - 1 from /Size, and the highest object number when /Size is gone.
    for (const auto& [bytes, expected] : {std::pair{withSize, 3}, std::pair{withoutSize, 3}}) {
        PdfHandle doc(Start::kDocument);
        ASSERT_TRUE(OpenImport(doc.h, bytes));
        EXPECT_EQ(pdfGetMaxObjectNumber(doc.h), expected);
    }
}

}  // namespace

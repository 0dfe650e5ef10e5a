// Imported forms keep the field names a reader sees in the source: a form
// merged page by page or whole, saved and read back by pdftk, lists the
// same fields with the same fully qualified names and values, and a field
// found by that name takes a new value.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "import/import_test_files.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::TempDir;

constexpr int32_t kFieldFlags = ZORVA_IMPORT_ANNOTATIONS | ZORVA_IMPORT_FIELDS;

// Two pages of a nested form: form[0] > page1[0] > name[0] and a push button
// under page1[0], form[0] > page2[0] > other[0] on page 2, a.b (a parent with
// a single named kid), a radio group, and "both", one field whose widgets
// lie on both pages.
std::string NestedForm() {
    const std::string widget = "/Type /Annot /Subtype /Widget ";
    return importtest::BuildPdf(
        {
            /* 1 */ "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 9 0 R 11 0 R 15 0 R] "
                    "/DA (/Helv 0 Tf 0 g) >> >>",
            /* 2 */ "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
            /* 3 */
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] "
            "/Annots [7 0 R 10 0 R 12 0 R 13 0 R 14 0 R 16 0 R] >>",
            /* 4 */ "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [17 0 R 19 0 R] >>",
            /* 5 */ "<< /T (form[0]) /Kids [6 0 R 18 0 R] >>",
            /* 6 */ "<< /T (page1[0]) /Parent 5 0 R /Kids [7 0 R 14 0 R] >>",
            /* 7 */ "<< /T (name[0]) /FT /Tx /V (Ann) /Parent 6 0 R " + widget + "/Rect [10 10 100 30] >>",
            /* 8 */ importtest::StreamObj("/BBox [0 0 20 20]", ""),
            /* 9 */ "<< /T (a) /Kids [10 0 R] >>",
            /* 10 */ "<< /T (b) /FT /Tx /V (bee) /Parent 9 0 R " + widget + "/Rect [10 40 100 60] >>",
            /* 11 */ "<< /T (choice) /FT /Btn /Ff 49152 /V /two /Kids [12 0 R 13 0 R] >>",
            /* 12 */ "<< /Parent 11 0 R " + widget +
                "/Rect [10 70 30 90] /AS /Off /AP << /N << /one 8 0 R >> >> >>",
            /* 13 */ "<< /Parent 11 0 R " + widget +
                "/Rect [40 70 60 90] /AS /two /AP << /N << /two 8 0 R >> >> >>",
            /* 14 */ "<< /T (push[0]) /FT /Btn /Ff 65536 /Parent 6 0 R " + widget +
                "/Rect [10 100 60 120] >>",
            /* 15 */ "<< /T (both) /FT /Tx /V (shared) /Kids [16 0 R 17 0 R] >>",
            /* 16 */ "<< /Parent 15 0 R " + widget + "/Rect [10 130 100 150] >>",
            /* 17 */ "<< /Parent 15 0 R " + widget + "/Rect [10 130 100 150] >>",
            /* 18 */ "<< /T (page2[0]) /Parent 5 0 R /Kids [19 0 R] >>",
            /* 19 */ "<< /T (other[0]) /FT /Tx /V (two) /Parent 18 0 R " + widget + "/Rect [10 10 100 30] >>",
        });
}

bool PdftkAvailable() { return testsupport::RunTool({"pdftk", "--version"}).status == 0; }

#define REQUIRE_PDFTK()                                               \
    do {                                                              \
        if (!PdftkAvailable()) {                                      \
            if (testsupport::UnderCi()) FAIL() << "pdftk is missing"; \
            GTEST_SKIP() << "pdftk is missing";                       \
        }                                                             \
    } while (0)

// "name=value" for every field pdftk lists, sorted (the order of /Fields
// is the writer's).
std::vector<std::string> PdftkFields(const std::string& path) {
    const testsupport::ToolResult r = testsupport::RunTool({"pdftk", path, "dump_data_fields_utf8"});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> fields;
    for (const std::string& line : testsupport::SplitLines(r.output)) {
        if (line == "---") fields.emplace_back();
        if (fields.empty()) continue;
        if (line.rfind("FieldName: ", 0) == 0) fields.back() = line.substr(11) + "=" + fields.back();
        if (line.rfind("FieldValue: ", 0) == 0) fields.back() += line.substr(12);
    }
    std::sort(fields.begin(), fields.end());
    return fields;
}

struct Route {
    const char* what;
    int32_t flags;
    bool wholeFile;
};

const Route kRoutes[] = {
    {"page mode, page by page", ZORVA_IMPORT_AS_PAGE | kFieldFlags, false},
    {"page mode, whole file", ZORVA_IMPORT_AS_PAGE | kFieldFlags, true},
    {"template mode, page by page", kFieldFlags, false},
    {"template mode, whole file", kFieldFlags, true},
};

// Imports the source by the route into a new document at out; the
// document stays open for the caller.
void* ImportByRoute(const Route& route, const std::string& source, const std::string& out) {
    void* pdf = pdfNewPDF();
    EXPECT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
    pdfSetImportFlags(pdf, route.flags);
    EXPECT_EQ(pdfOpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
    if (route.wholeFile) {
        EXPECT_EQ(pdfImportPDFFile(pdf), 2);
    } else {
        for (int32_t page = 1; page <= 2; ++page) {
            if (route.flags & ZORVA_IMPORT_AS_PAGE) {
                EXPECT_GT(pdfImportPageEx(pdf, page), 0) << page;
                continue;
            }
            // A template lands on a page of the document with its fields.
            EXPECT_EQ(pdfAppend(pdf), -1);
            EXPECT_GT(pdfImportPageEx(pdf, page), 0) << page;
            EXPECT_EQ(pdfEndPage(pdf), -1);
        }
    }
    return pdf;
}

TEST(ImportedFieldNames, SavedImportListsTheSourceFieldsUnderTheirFullNames) {
    REQUIRE_PDFTK();
    TempDir dir;
    const std::string source = dir.Path("source.pdf");
    testsupport::WriteFile(source, NestedForm());
    const std::vector<std::string> want = PdftkFields(source);
    ASSERT_EQ(want, (std::vector<std::string>{"a.b=bee", "both=shared", "choice=two",
                                              "form[0].page1[0].name[0]=Ann",
                                              "form[0].page1[0].push[0]=", "form[0].page2[0].other[0]=two"}));
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.what);
        const std::string out = dir.Path(std::string("out-") + std::to_string(&route - kRoutes) + ".pdf");
        void* pdf = ImportByRoute(route, source, out);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        pdfDeletePDF(pdf);
        EXPECT_EQ(PdftkFields(out), want);
    }
}

TEST(ImportedFieldNames, AFieldFoundByItsFullNameTakesTheValue) {
    REQUIRE_PDFTK();
    TempDir dir;
    const std::string source = dir.Path("source.pdf");
    testsupport::WriteFile(source, NestedForm());
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.what);
        const std::string out = dir.Path(std::string("filled-") + std::to_string(&route - kRoutes) + ".pdf");
        void* pdf = ImportByRoute(route, source, out);
        // The names pdftk gives for the source.
        const std::pair<const char*, const char*> fills[] = {
            {"form[0].page1[0].name[0]", "Bob"},
            {"form[0].page2[0].other[0]", "second page"},
            {"a.b", "cee"},
            {"both", "on two pages"},
        };
        std::vector<uint32_t> found;
        for (const auto& [name, value] : fills) {
            const uint32_t field = pdfFindFieldA(pdf, name);
            EXPECT_NE(field, 0u) << name;
            EXPECT_EQ(std::count(found.begin(), found.end(), field), 0) << name;
            found.push_back(field);
            EXPECT_EQ(pdfSetTextFieldValueExA(pdf, field, value), -1)
                << name << ": " << pdfGetErrorMessage(pdf);
        }
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        pdfDeletePDF(pdf);
        EXPECT_EQ(PdftkFields(out),
                  (std::vector<std::string>{
                      "a.b=cee", "both=on two pages", "choice=two", "form[0].page1[0].name[0]=Bob",
                      "form[0].page1[0].push[0]=", "form[0].page2[0].other[0]=second page"}));
    }
}

// A parent without /FT is a field of the tree: its record names it and
// lists its kid (the PDF standard makes /FT optional on non-terminal fields).
TEST(ImportedFieldNames, AParentWithoutTypeHasAFullRecord) {
    TempDir dir;
    const std::string source = dir.Path("source.pdf");
    testsupport::WriteFile(source, NestedForm());
    void* pdf = ImportByRoute(kRoutes[1], source, dir.Path("out.pdf"));
    const uint32_t page1 = pdfFindFieldA(pdf, "form[0].page1[0]");
    ASSERT_NE(page1, 0u);
    ZorvaFieldEx record{};
    ASSERT_EQ(pdfGetFieldEx(pdf, page1, &record), -1) << pdfGetErrorMessage(pdf);
    ASSERT_NE(record.name, nullptr);
    EXPECT_STREQ(record.name, "page1[0]");
    EXPECT_EQ(record.kidCount, 2);  // name[0] and push[0]
    const uint16_t* full = nullptr;
    const int32_t length = pdfGetFullyQualifiedFieldName(pdf, page1, &full);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(full), static_cast<size_t>(length)),
              u"form[0].page1[0]");
    pdfDeletePDF(pdf);
}

}  // namespace

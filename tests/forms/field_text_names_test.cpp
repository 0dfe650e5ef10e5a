// Field names stored as PDF text strings (UTF-16BE or UTF-8 after their
// marks) are names like any other: found by name, reported whole, and
// filled one by one; pdftk reads the saved values under the same names.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using testsupport::TempDir;

struct NamedField {
    const char* hexName;  // the /T as stored
    std::u16string name;
    std::string utf8;  // as pdftk prints it
    std::u16string value;
    std::string valueUtf8;
};

const NamedField kFields[] = {
    {"<FEFF0047007200F600DF0065>", u"Größe", "Größe", u"groß", "groß"},
    {"<FEFF0418043C044F>", u"Имя", "Имя", u"Анна", "Анна"},
    {"<FEFF540D524D>", u"名前", "名前", u"花子", "花子"},
};

// One page holding the three fields above and one named in UTF-8 (Café).
std::string TextNamedForm() {
    const std::string widget = " /FT /Tx /Type /Annot /Subtype /Widget /Rect [10 ";
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R 6 0 R 7 0 R] >>",
        "<< /T " + std::string(kFields[0].hexName) + widget + "10 100 30] >>",
        "<< /T " + std::string(kFields[1].hexName) + widget + "40 100 60] >>",
        "<< /T " + std::string(kFields[2].hexName) + widget + "70 100 90] >>",
        "<< /T <EFBBBF436166C3A9>" + widget + "100 100 120] >>",
    });
}

std::u16string FullName(void* pdf, uint32_t field) {
    const uint16_t* text = nullptr;
    const int32_t length = pdfGetFullyQualifiedFieldName(pdf, field, &text);
    if (!text || length <= 0) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
}

const uint16_t* Host(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

// pdftk's "name -> value" of every field of a file.
std::map<std::string, std::string> PdftkValues(const std::string& path) {
    const testsupport::ToolResult r = testsupport::RunTool({"pdftk", path, "dump_data_fields_utf8"});
    EXPECT_EQ(r.status, 0) << r.output;
    std::map<std::string, std::string> values;
    std::string name;
    for (const std::string& line : testsupport::SplitLines(r.output)) {
        if (line.rfind("FieldName: ", 0) == 0) values[name = line.substr(11)];
        if (line.rfind("FieldValue: ", 0) == 0) values[name] = line.substr(12);
    }
    return values;
}

TEST(FieldTextNames, FieldsNamedInUtf16AreFoundAndFilledOneByOne) {
    if (testsupport::RunTool({"pdftk", "--version"}).status != 0) {
        if (testsupport::UnderCi()) FAIL() << "pdftk is missing";
        GTEST_SKIP() << "pdftk is missing";
    }
    TempDir dir;
    const std::string source = dir.Path("source.pdf");
    const std::string out = dir.Path("filled.pdf");
    testsupport::WriteFile(source, TextNamedForm());
    const std::map<std::string, std::string> before = PdftkValues(source);
    for (const NamedField& f : kFields) ASSERT_EQ(before.count(f.utf8), 1u) << f.utf8;

    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
    pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | ZORVA_IMPORT_ANNOTATIONS | ZORVA_IMPORT_FIELDS);
    ASSERT_EQ(pdfOpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
    ASSERT_EQ(pdfImportPDFFile(pdf), 1);
    std::vector<uint32_t> handles;
    for (const NamedField& f : kFields) {
        SCOPED_TRACE(f.utf8);
        const uint32_t field = pdfFindFieldW(pdf, Host(f.name));
        ASSERT_NE(field, 0u);
        for (uint32_t other : handles) EXPECT_NE(field, other);
        handles.push_back(field);
        EXPECT_EQ(FullName(pdf, field), f.name);
        EXPECT_EQ(pdfSetTextFieldValueExW(pdf, field, Host(f.value)), -1) << pdfGetErrorMessage(pdf);
    }
    // The 8-bit forms: a name Windows-1252 holds is found by it, and the
    // name getters hand it back in that code page ('?' where it cannot).
    EXPECT_EQ(pdfFindFieldA(pdf,
                            "Gr\xF6\xDF"
                            "e"),
              handles[0]);
    const char* name = nullptr;
    EXPECT_EQ(pdfGetFieldName(pdf, handles[0], &name), 5);
    EXPECT_STREQ(name,
                 "Gr\xF6\xDF"
                 "e");
    EXPECT_EQ(pdfGetFieldName(pdf, handles[1], &name), 3);
    EXPECT_STREQ(name, "???");
    ZorvaFieldEx record{};
    ASSERT_EQ(pdfGetFieldEx(pdf, handles[0], &record), -1);
    EXPECT_STREQ(record.name,
                 "Gr\xF6\xDF"
                 "e");
    // PDF 2.0 also allows UTF-8 after its mark.
    const uint32_t cafe = pdfFindFieldW(pdf, Host(u"Café"));
    EXPECT_NE(cafe, 0u);
    EXPECT_EQ(FullName(pdf, cafe), u"Café");
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);

    const std::map<std::string, std::string> after = PdftkValues(out);
    for (const NamedField& f : kFields) {
        ASSERT_EQ(after.count(f.utf8), 1u) << f.utf8;
        EXPECT_EQ(after.at(f.utf8), f.valueUtf8) << f.utf8;
    }
}

}  // namespace

// Field values written as FDF and XFDF: the exact text of a one-field
// form, escapes and text conversion, the field tree (group fields,
// imported parents, widget groups, multiple selections), refusals, and
// two independent readers: pdftk fills a form from the files and xmllint
// parses every XFDF.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "forms/value_form.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using testsupport::LastMessage;
using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;
using namespace std::string_literals;

const uint16_t* U16(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

// The whole FDF and XFDF files around the lines of their fields.
std::string Fdf(const std::string& body) {
    return "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n" + body +
           "] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
}
std::string Xfdf(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" xml:space=\"preserve\">\n<fields>\n" +
           body + "</fields>\n</xfdf>\n";
}

// What pdfSaveFDFDataA writes in that format; "(no file)" when it made none.
std::string Saved(void* pdf, const TempDir& dir, int32_t format, const char* name = "data") {
    const std::string path = dir.Path(name);
    std::filesystem::remove(path);
    const int32_t result = pdfSaveFDFDataA(pdf, path.c_str(), format);
    EXPECT_EQ(result, std::filesystem::exists(path) ? -1 : 0) << LastMessage(pdf);
    return std::filesystem::exists(path) ? testsupport::ReadFile(path) : "(no file)";
}

// A tool an oracle test needs: present, or the test skips (fails under CI).
#define REQUIRE_TOOL(tool)                                            \
    do {                                                              \
        if (testsupport::RunTool({tool, "--version"}).status == -1) { \
            if (testsupport::UnderCi()) FAIL() << tool << " missing"; \
            GTEST_SKIP() << tool << " missing";                       \
        }                                                             \
    } while (0)

TEST(FormData, OneTextFieldGivesTheFixedTexts) {
    TempDir dir;
    PdfHandle doc(Start::kPage);
    const int32_t name = pdfCreateTextField(doc.h, "Name", 0, 0, 0, 20, 700, 150, 20);
    ASSERT_GT(name, 0);
    ASSERT_EQ(pdfSetTextFieldValueExA(doc.h, name, "Smith"), -1);

    const std::string fdf =
        "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n<< /T (Name) /V (Smith) >>\n] >> >>\n"
        "endobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    const std::string xfdf =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" xml:space=\"preserve\">\n<fields>\n"
        "<field name=\"Name\"><value>Smith</value></field>\n</fields>\n</xfdf>\n";
    EXPECT_EQ(Saved(doc.h, dir, ZORVA_FORM_DATA_FDF), fdf);
    EXPECT_EQ(Saved(doc.h, dir, ZORVA_FORM_DATA_XFDF), xfdf);
    EXPECT_EQ(Saved(doc.h, dir, 2), fdf) << "every format but 1 is FDF";

    // The W form opens the file by its real (UTF-8) name and replaces what
    // was there.
    const std::string wide = dir.Path("d\xC3\xA4t\xC3\xA4 \xE2\x9C\x93.xfdf");
    testsupport::WriteFile(wide, std::string(4096, 'x'));
    const std::u16string widePath = std::filesystem::path(wide).u16string();
    ASSERT_EQ(pdfSaveFDFDataW(doc.h, U16(widePath.c_str()), ZORVA_FORM_DATA_XFDF), -1) << LastMessage(doc.h);
    EXPECT_EQ(testsupport::ReadFile(wide), xfdf);
}

// Values as the host stores them (A: bytes as given, W: UTF-16BE text)
// and the line of the field in both files. FDF keeps the bytes; XFDF
// carries the characters as UTF-8, escaped, and what XML cannot carry as
// U+FFFD.
TEST(FormData, ValuesAreEscapedAndXfdfIsUtf8) {
    const struct {
        const char* why;
        std::string a;     // set through pdfSetTextFieldValueExA when w is empty
        std::u16string w;  // else through pdfSetTextFieldValueExW
        std::string fdfValue;
        std::string xfdfValue;
    } cases[] = {
        {"parentheses and backslash", "a(b)c\\d", u"", "a\\(b\\)c\\\\d", "a(b)c\\d"},
        {"markup characters", "a<b&c>", u"", "a<b&c>", "a&lt;b&amp;c&gt;"},
        {"both quotes", "\"q'", u"", "\"q'", "&quot;q&apos;"},
        {"PDFDocEncoding above 0x7F", "caf\xE9 \x80", u"", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x80\xA2"},
        {"UTF-16 text", "", u"\u00C6r\u00F8 \u2713(", "\xFE\xFF\x00\xC6\x00r\x00\xF8\x00 \x27\x13\x00\\("s,
         "\xC3\x86r\xC3\xB8 \xE2\x9C\x93("},
        {"a control byte XML cannot carry", "a\x01z", u"", "a\x01z", "a\xEF\xBF\xBDz"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        PdfHandle doc(Start::kPage);
        const int32_t f = pdfCreateTextField(doc.h, "f", 0, 0, 0, 20, 700, 150, 20);
        ASSERT_GT(f, 0);
        if (c.w.empty())
            ASSERT_EQ(pdfSetTextFieldValueExA(doc.h, f, c.a.c_str()), -1);
        else
            ASSERT_EQ(pdfSetTextFieldValueExW(doc.h, f, U16(c.w.c_str())), -1);
        EXPECT_EQ(Saved(doc.h, dir, ZORVA_FORM_DATA_FDF), Fdf("<< /T (f) /V (" + c.fdfValue + ") >>\n"));
        EXPECT_EQ(Saved(doc.h, dir, ZORVA_FORM_DATA_XFDF),
                  Xfdf("<field name=\"f\"><value>" + c.xfdfValue + "</value></field>\n"));
    }
}

// What the refusals leave on the error channel: the reason and no file.
TEST(FormData, RefusalsSayWhyAndMakeNoFile) {
    TempDir dir;
    const std::string folder = dir.Path("folder");
    std::filesystem::create_directory(folder);
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = dir.Path("none/data.fdf");
    const auto cannot = [](const std::string& path, int error) {
        return "SaveFDFData: Cannot open file \"" + path + "\": " + std::strerror(error) + "!";
    };

    PdfHandle empty(Start::kPage);
    // A field without a name is not written.
    ASSERT_GT(pdfCreateTextField(empty.h, "", 0, 0, 0, 20, 700, 150, 20), 0);
    PdfHandle named(Start::kPage);
    ASSERT_GT(pdfCreateTextField(named.h, "f", 0, 0, 0, 20, 700, 150, 20), 0);

    const struct {
        const char* why;
        const char* path;
        std::string message;
    } cases[] = {
        {"null path", nullptr, "SaveFDFData: String length or value cannot be null!"},
        {"empty path", "", "SaveFDFData: String length or value cannot be null!"},
        {"missing folder", missing.c_str(), cannot(missing, ENOENT)},
        {"a folder", folder.c_str(), cannot(folder, EISDIR)},
        {"a FIFO without reader", fifo.c_str(), cannot(fifo, ENXIO)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(pdfSaveFDFDataA(named.h, c.path, ZORVA_FORM_DATA_FDF), 0);
        EXPECT_EQ(LastMessage(named.h), c.message);
    }
    const std::string nothing = dir.Path("nothing.fdf");
    for (int32_t format : {ZORVA_FORM_DATA_FDF, ZORVA_FORM_DATA_XFDF}) {
        EXPECT_EQ(pdfSaveFDFDataA(empty.h, nothing.c_str(), format), 0);
        EXPECT_EQ(LastMessage(empty.h), "SaveFDFData: The document has no field to export!");
        EXPECT_FALSE(std::filesystem::exists(nothing));
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(pdfSaveFDFDataW(named.h, nullptr, 0), 0);
    EXPECT_EQ(LastMessage(named.h), "SaveFDFData: String length or value cannot be null!");
    EXPECT_EQ(pdfSaveFDFDataA(nullptr, dir.Path("x.fdf").c_str(), 0), 0);
    EXPECT_EQ(pdfSaveFDFDataW(reinterpret_cast<void*>(&empty), U16(u"x.fdf"), 0), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("x.fdf")));
}

// A form to import: a parent a with two named widget kids b and c (a.b and
// a.c), a radio group whose widgets have no names, and a multiple-choice
// list box. With values, the kids and the list box hold some.
std::string SourceForm(bool values) {
    const std::string kidValue[2] = {values ? " /V (one)" : "", values ? " /V (two)" : ""};
    const std::string widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R ";
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 7 0 R 10 0 R]"
        " /DR << /Font << /Helv 13 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [5 0 R 6 0 R 8 0 R 9 0 R 10 0 R] >>",
        "<< /FT /Tx /T (a) /DA (/Helv 0 Tf 0 g) /Kids [5 0 R 6 0 R] >>",
        "<< " + widget + "/Parent 4 0 R /T (b) /Rect [10 350 150 370]" + kidValue[0] + " >>",
        "<< " + widget + "/Parent 4 0 R /T (c) /Rect [10 320 150 340]" + kidValue[1] + " >>",
        "<< /FT /Btn /Ff 49152 /T (choice) /V /Off /Kids [8 0 R 9 0 R] >>",
        "<< " + widget +
            "/Parent 7 0 R /Rect [10 280 24 294] /AS /Off /AP << /N << /A 11 0 R /Off 12 0 R >> >> >>",
        "<< " + widget +
            "/Parent 7 0 R /Rect [40 280 54 294] /AS /Off /AP << /N << /B 11 0 R /Off 12 0 R >> >> >>",
        "<< " + widget +
            "/FT /Ch /Ff 2097152 /T (colors) /DA (/Helv 0 Tf 0 g) /Opt [(Red) (Green) (Blue)]"
            " /Rect [10 200 150 260]" +
            (values ? " /V [(Red) (Blue)]" : "") + " >>",
        testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 14 14]", "0 g 2 2 10 10 re f"),
        testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 14 14]", ""),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
}

// The imported form on page 1 and created fields on page 2: a group field
// g with a text field b under it, a text field t1 with two widgets, a
// radio group r, a check box ok. With values the host fills them and
// picks the second imported radio button.
void MakeForm(void* pdf, const std::string& source, bool values) {
    ASSERT_TRUE(formtest::ImportForm(pdf, source)) << LastMessage(pdf);
    if (values) {
        const uint32_t choice = pdfFindFieldA(pdf, "choice");
        ASSERT_NE(choice, 0u);
        const std::vector<uint32_t> kids = formtest::KidsOf(pdf, choice);
        ASSERT_EQ(kids.size(), 2u);
        ASSERT_EQ(pdfSetCheckBoxState(pdf, kids[1], 1), -1) << LastMessage(pdf);
    }
    ASSERT_EQ(pdfAppend(pdf), -1);
    const int32_t g = pdfCreateGroupField(pdf, "g", 0);
    ASSERT_GT(g, 0) << LastMessage(pdf);
    const int32_t b = pdfCreateTextField(pdf, "b", g, 0, 0, 20, 700, 150, 20);
    const int32_t t1 = pdfCreateTextField(pdf, "t1", 0, 0, 0, 20, 650, 150, 20);
    const int32_t t1b = pdfCreateTextField(pdf, "t1", 0, 0, 0, 200, 650, 150, 20);
    const int32_t rs = pdfCreateRadioButton(pdf, "r", "S", 0, 0, 20, 600, 14, 14);
    const int32_t rl = pdfCreateRadioButton(pdf, "r", "L", 0, 0, 50, 600, 14, 14);
    const int32_t ok = pdfCreateCheckBox(pdf, "ok", "Yes", 0, 0, 20, 550, 14, 14);
    for (int32_t h : {b, t1, t1b, rs, rl, ok}) ASSERT_GT(h, 0) << LastMessage(pdf);
    if (values) {
        ASSERT_EQ(pdfSetTextFieldValueExA(pdf, b, "inner"), -1);
        ASSERT_EQ(pdfSetTextFieldValueExA(pdf, t1b, "shared"), -1);
        ASSERT_EQ(pdfSetCheckBoxState(pdf, rl, 1), -1);
        ASSERT_EQ(pdfSetCheckBoxState(pdf, ok, 1), -1);
    }
    ASSERT_EQ(pdfEndPage(pdf), -1);
}

TEST(FormData, FieldTreeGroupsAndSelections) {
    TempDir dir;
    const std::string source = dir.Path("source.pdf");
    testsupport::WriteFile(source, SourceForm(true));
    PdfHandle doc(Start::kDocument);
    MakeForm(doc.h, source, true);
    if (HasFatalFailure()) return;

    EXPECT_EQ(Saved(doc.h, dir, ZORVA_FORM_DATA_FDF), Fdf("<< /T (g) /Kids [\n"
                                                          "<< /T (b) /V (inner) >>\n"
                                                          "] >>\n"
                                                          "<< /T (t1) /V (shared) >>\n"
                                                          "<< /T (r) /V (L) >>\n"
                                                          "<< /T (ok) /V (Yes) >>\n"
                                                          "<< /T (a) /Kids [\n"
                                                          "<< /T (b) /V (one) >>\n"
                                                          "<< /T (c) /V (two) >>\n"
                                                          "] >>\n"
                                                          "<< /T (choice) /V (B) >>\n"
                                                          "<< /T (colors) /V [(Red) (Blue)] >>\n"));
    EXPECT_EQ(Saved(doc.h, dir, ZORVA_FORM_DATA_XFDF),
              Xfdf("<field name=\"g\">\n"
                   "<field name=\"b\"><value>inner</value></field>\n"
                   "</field>\n"
                   "<field name=\"t1\"><value>shared</value></field>\n"
                   "<field name=\"r\"><value>L</value></field>\n"
                   "<field name=\"ok\"><value>Yes</value></field>\n"
                   "<field name=\"a\">\n"
                   "<field name=\"b\"><value>one</value></field>\n"
                   "<field name=\"c\"><value>two</value></field>\n"
                   "</field>\n"
                   "<field name=\"choice\"><value>B</value></field>\n"
                   "<field name=\"colors\"><value>Red</value><value>Blue</value></field>\n"));
}

// "FieldName: x" and "FieldValue: y" pairs of pdftk's field dump; a name
// with several values keeps them in order.
std::map<std::string, std::vector<std::string>> PdftkValues(const std::string& pdf) {
    const testsupport::ToolResult dump = testsupport::RunTool({"pdftk", pdf, "dump_data_fields_utf8"});
    EXPECT_EQ(dump.status, 0) << dump.output;
    std::map<std::string, std::vector<std::string>> out;
    std::string name;
    for (const std::string& line : testsupport::SplitLines(dump.output)) {
        if (line.rfind("FieldName: ", 0) == 0) {
            name = line.substr(11);
            out[name];
        } else if (line.rfind("FieldValue: ", 0) == 0 && !name.empty()) {
            out[name].push_back(line.substr(12));
        }
    }
    return out;
}

// pdftk fills an empty copy of the form, saved by the engine, from each
// file and reads back the values the host set.
TEST(FormData, PdftkFillsTheFormFromBothFiles) {
    REQUIRE_TOOL("pdftk");
    TempDir dir;
    const std::string blankSource = dir.Path("blank-source.pdf");
    const std::string source = dir.Path("source.pdf");
    testsupport::WriteFile(blankSource, SourceForm(false));
    testsupport::WriteFile(source, SourceForm(true));
    const std::string form = dir.Path("form.pdf");
    {
        PdfHandle doc(Start::kDocument, form);
        MakeForm(doc.h, blankSource, false);
        if (HasFatalFailure()) return;
        ASSERT_EQ(pdfCloseFile(doc.h), -1) << LastMessage(doc.h);
    }
    PdfHandle doc(Start::kDocument);
    MakeForm(doc.h, source, true);
    if (HasFatalFailure()) return;
    const std::map<std::string, std::vector<std::string>> expected = {
        {"g.b", {"inner"}}, {"t1", {"shared"}}, {"r", {"L"}},      {"ok", {"Yes"}},
        {"a.b", {"one"}},   {"a.c", {"two"}},   {"choice", {"B"}}, {"colors", {"Red", "Blue"}},
    };
    for (const char* name : {"out.fdf", "out.xfdf"}) {
        SCOPED_TRACE(name);
        const std::string data = dir.Path(name);
        const int32_t format = std::string(name) == "out.fdf" ? ZORVA_FORM_DATA_FDF : ZORVA_FORM_DATA_XFDF;
        ASSERT_EQ(pdfSaveFDFDataA(doc.h, data.c_str(), format), -1) << LastMessage(doc.h);
        const std::string filled = dir.Path(std::string(name) + ".pdf");
        const testsupport::ToolResult fill =
            testsupport::RunTool({"pdftk", form, "fill_form", data, "output", filled});
        ASSERT_EQ(fill.status, 0) << fill.output;
        const std::map<std::string, std::vector<std::string>> got = PdftkValues(filled);
        for (const auto& [field, values] : expected) {
            const auto found = got.find(field);
            ASSERT_NE(found, got.end()) << field;
            EXPECT_EQ(found->second, values) << field;
        }
    }
}

// xmllint parses the XFDF of every kind of field and value.
TEST(FormData, XfdfIsWellFormedXml) {
    REQUIRE_TOOL("xmllint");
    TempDir dir;
    const std::string source = dir.Path("source.pdf");
    testsupport::WriteFile(source, SourceForm(true));
    PdfHandle doc(Start::kDocument);
    MakeForm(doc.h, source, true);
    if (HasFatalFailure()) return;
    ASSERT_EQ(pdfAppend(doc.h), -1);
    // PDFDocEncoding above 0x7F, controls, markup, a UTF-8 marked text;
    // UTF-16 with a pair above U+FFFF and a lone surrogate.
    const std::string bytes[] = {"caf\xE9 \x80\x9F", "a\x01\x1F<&>\"'", "\xEF\xBB\xBFok"};
    const std::u16string texts[] = {u"\u00C6r\u00F8 \u2713", u"\u65E5\u672C \U0001F600",
                                    std::u16string(1, u'\xDC00')};
    int n = 0;
    for (const std::string& b : bytes) {
        const int32_t f =
            pdfCreateTextField(doc.h, ("a" + std::to_string(n++)).c_str(), 0, 0, 0, 20, 700, 50, 20);
        ASSERT_EQ(pdfSetTextFieldValueExA(doc.h, f, b.c_str()), -1);
    }
    for (const std::u16string& t : texts) {
        const int32_t f =
            pdfCreateTextField(doc.h, ("w" + std::to_string(n++)).c_str(), 0, 0, 0, 20, 700, 50, 20);
        ASSERT_EQ(pdfSetTextFieldValueExW(doc.h, f, U16(t.c_str())), -1);
    }
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    const std::string path = dir.Path("all.xfdf");
    ASSERT_EQ(pdfSaveFDFDataA(doc.h, path.c_str(), ZORVA_FORM_DATA_XFDF), -1) << LastMessage(doc.h);
    const testsupport::ToolResult lint = testsupport::RunTool({"xmllint", "--noout", path});
    EXPECT_EQ(lint.status, 0) << lint.output << testsupport::ReadFile(path);
    EXPECT_EQ(lint.output, "");
}

}  // namespace

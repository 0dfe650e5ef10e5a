// Filling forms from FDF. The FDF texts are written by hand in the shape
// the library's own export writes them (no cross-reference table), or by
// pdftk; what the fields hold afterwards is read back by qpdf from the
// saved file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "document/doc.h"
#include "forms/form_fields.h"
#include "forms/form_reader.h"
#include "foundation/pdf_object.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using formtest::WidgetLine;
using testsupport::LastMessage;
using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

// One FDF file around the entries of its /Fields array, without a
// cross-reference table.
std::string Fdf(const std::string& fields, const std::string& moreObjects = "") {
    return "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [" + fields + "] >> >>\nendobj\n" + moreObjects +
           "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

int32_t LoadEx(void* pdf, const std::string& bytes) {
    return pdfLoadFDFDataEx(pdf, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The /V bytes the field holds (a string's bytes or a name's text).
std::string ValueOf(void* pdf, int32_t field) {
    const zorva::IPtr<zorva::IPdfObj> v =
        testsupport::DocOf(pdf).Part<zorva::FormFields>().FieldGetInh(static_cast<uint32_t>(field), "V");
    const std::string s = zorva::PdfGetStr(v);
    return s.empty() ? zorva::PdfGetName(v) : s;
}

// Full name -> value of every widget qpdf lists; a value that differs
// between widgets of one name shows as "?".
std::map<std::string, std::string> ValuesByName(const std::vector<WidgetLine>& widgets) {
    std::map<std::string, std::string> out;
    for (const WidgetLine& w : widgets) {
        const auto [at, fresh] = out.emplace(w.fullName, w.value);
        if (!fresh && at->second != w.value) at->second = "?";
    }
    return out;
}

// The appearance states of a name's widgets, in qpdf's order.
std::vector<std::string> StatesOf(const std::vector<WidgetLine>& widgets, const std::string& name) {
    std::vector<std::string> out;
    for (const WidgetLine& w : widgets)
        if (w.fullName == name) out.push_back(w.state);
    return out;
}

// A form of created fields on one page: name; with nested, groups a, x
// and y, each with a text field b; a check box agree; radio buttons size
// S, M, L (M selected); a list box colors.
void MakeForm(void* pdf, bool nested = true) {
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_GT(pdfCreateTextField(pdf, "name", 0, 0, 0, 20, 700, 150, 20), 0);
    int32_t y = 660;
    for (const char* group : {"a", "x", "y"}) {
        if (!nested) break;
        const int32_t g = pdfCreateGroupField(pdf, group, 0);
        ASSERT_GT(g, 0);
        ASSERT_GT(pdfCreateTextField(pdf, "b", g, 0, 0, 20, y, 150, 20), 0) << group;
        y -= 30;
    }
    ASSERT_GT(pdfCreateCheckBox(pdf, "agree", "", 0, 0, 20, 540, 14, 14), 0);
    int32_t x = 20;
    for (const char* on : {"S", "M", "L"}) {
        ASSERT_GT(pdfCreateRadioButton(pdf, "size", on, on[0] == 'M', 0, x, 510, 14, 14), 0) << on;
        x += 30;
    }
    ASSERT_GT(pdfCreateListBox(pdf, "colors", 0, 20, 420, 100, 60), 0);
    ASSERT_EQ(pdfEndPage(pdf), -1);
}

// Imports page 1 of the form into pdf (a document without pages) with its
// fields; false when the import failed.
bool ImportForm(void* pdf, const std::string& source) {
    pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
    if (pdfOpenImportFileA(pdf, source.c_str(), 0, nullptr) != 0) return false;
    return pdfImportPage(pdf, 1) > 0 && pdfEndPage(pdf) == -1;
}

// The widgets qpdf lists in the saved file, which qpdf must find clean.
std::vector<WidgetLine> SavedWidgets(const std::string& path) {
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    return formtest::Widgets(formtest::AcroFormLines(path));
}

// A created form filled from fdf and saved: the widgets qpdf reads.
std::vector<WidgetLine> FillCreated(const std::string& fdf, const TempDir& dir) {
    const std::string path = dir.Path("filled.pdf");
    {
        PdfHandle doc(Start::kDocument, path);
        MakeForm(doc.h);
        EXPECT_EQ(LoadEx(doc.h, fdf), -1) << LastMessage(doc.h);
        EXPECT_EQ(pdfCloseFile(doc.h), -1) << LastMessage(doc.h);
    }
    return SavedWidgets(path);
}

TEST(FdfImport, FullNamesFirstPartialNamesOnlyWhenUnique) {
    const struct {
        const char* what;
        std::string fields;
        std::map<std::string, std::string> expected;  // full name -> value qpdf reads ("None": no value)
    } cases[] = {
        {"nested a.b and x.b fill their own fields",
         "<< /T (a) /Kids [<< /T (b) /V (one) >>] >> << /T (x) /Kids [<< /T (b) /V (two) >>] >>",
         {{"a.b", "u:one"}, {"x.b", "u:two"}, {"y.b", "None"}}},
        {"a dotted partial name is a full name",
         "<< /T (y.b) /V (three) >>",
         {{"a.b", "None"}, {"x.b", "None"}, {"y.b", "u:three"}}},
        {"b alone is shared by three fields and fills none",
         "<< /T (b) /V (lone) >>",
         {{"a.b", "None"}, {"x.b", "None"}, {"y.b", "None"}}},
        {"an unknown parent falls back to a partial name no other field has",
         "<< /T (q) /Kids [<< /T (name) /V (Smith) >>] >>",
         {{"name", "u:Smith"}}},
        {"a node with kids applies only its kids' values",
         "<< /T (a) /V (parent) /Kids [<< /T (b) /V (kid) >>] >>",
         {{"a.b", "u:kid"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::map<std::string, std::string> values = ValuesByName(FillCreated(Fdf(c.fields), dir));
        for (const auto& [name, value] : c.expected) {
            ASSERT_TRUE(values.count(name)) << name;
            EXPECT_EQ(values.at(name), value) << name;
        }
    }
}

TEST(FdfImport, ButtonsSwitchTheirWidgetsAndListsTakeEveryValue) {
    const struct {
        const char* what;
        std::string fields;
        std::string size, agree;                           // values qpdf reads
        std::vector<std::string> sizeStates, agreeStates;  // /AS of the widgets
    } cases[] = {
        {"group value L: only the L widget shows its on state",
         "<< /T (size) /V /L >> << /T (agree) /V /Yes >>",
         "/L",
         "/Yes",
         {"/Off", "/Off", "/L"},
         {"/Yes"}},
        {"Off switches every widget off",
         "<< /T (size) /V /Off >> << /T (agree) /V /Off >>",
         "/Off",
         "/Off",
         {"/Off", "/Off", "/Off"},
         {"/Off"}},
        {"no value is Off",
         "<< /T (size) >> << /T (agree) >>",
         "/Off",
         "/Off",
         {"/Off", "/Off", "/Off"},
         {"/Off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::vector<WidgetLine> widgets =
            FillCreated(Fdf(c.fields + " << /T (colors) /V [(a) (b)] >>"), dir);
        const std::map<std::string, std::string> values = ValuesByName(widgets);
        EXPECT_EQ(values.at("size"), c.size);
        EXPECT_EQ(values.at("agree"), c.agree);
        EXPECT_EQ(StatesOf(widgets, "size"), c.sizeStates);
        EXPECT_EQ(StatesOf(widgets, "agree"), c.agreeStates);
        EXPECT_EQ(values.at("colors"), "['u:a', 'u:b']");
    }
}

// Damaged and hostile FDF: the result, what the text field name holds
// afterwards (it starts as "before"), and the message of a refusal.
TEST(FdfImport, BadDataIsRefusedOrReadWithinBounds) {
    std::string deep = "<< /T (name) /V (deep) >>";
    std::string fine = deep;
    for (int level = 0; level < 40; ++level) deep = "<< /T (l) /Kids [" + deep + "] >>";
    for (int level = 0; level < 30; ++level) fine = "<< /T (l) /Kids [" + fine + "] >>";
    const std::string megabyte(1 << 20, 'm');
    const std::string good = Fdf("<< /T (name) /V (Smith) >>");
    // A /Kids cycle through indirect objects, with a cross-reference table
    // this time: a -> b -> a, and b's second kid is the field.
    const std::string cycle = testsupport::BuildPdf({
        "<< /FDF << /Fields [2 0 R] >> >>",
        "<< /T (a) /Kids [3 0 R] >>",
        "<< /T (b) /Kids [2 0 R 4 0 R 3 0 R] >>",
        "<< /T (name) /V (cycled) >>",
    });
    // A /Kids array that is an object of its own and lists a direct field
    // that lists the array again.
    const std::string sharedKids = testsupport::BuildPdf({
        "<< /FDF << /Fields [2 0 R] >> >>",
        "<< /T (a) /Kids 3 0 R >>",
        "[<< /T (b) /Kids 3 0 R >> << /T (name) /V (shared) >>]",
    });
    const struct {
        const char* what;
        std::string bytes;
        int32_t result;
        std::string value;
        const char* message;  // for a refusal
    } cases[] = {
        {"XFDF bytes",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xfdf xmlns=\"http://ns.adobe.com/xfdf/\">"
         "<fields><field name=\"name\"><value>Smith</value></field></fields></xfdf>\n",
         0, "before", "LoadFDFDataEx: The data is no FDF file: it holds no readable objects!"},
        {"a file cut in the middle of its field", good.substr(0, good.find("Smith") + 2), 0, "before",
         "LoadFDFDataEx: The data is no FDF file: it holds no readable objects!"},
        {"no /FDF in the catalog",
         "%FDF-1.2\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n", 0, "before",
         "LoadFDFDataEx: The FDF data has no /FDF dictionary!"},
        {"/Fields not an array",
         "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields << /T (name) /V (x) >> >> >>\nendobj\n"
         "trailer\n<< /Root 1 0 R >>\n",
         0, "before", "LoadFDFDataEx: The /FDF dictionary has no /Fields array!"},
        {"the library's own shape, no cross-reference table", good, -1, "Smith", ""},
        {"an indirect /V gives no text", Fdf("<< /T (name) /V 2 0 R >>", "2 0 obj\n(Smith)\nendobj\n"), -1,
         "", ""},
        {"a value of 1 MB", Fdf("<< /T (name) /V (" + megabyte + ") >>"), -1, megabyte, ""},
        {"a /Kids cycle", cycle, -1, "cycled", ""},
        {"a /Kids cycle through an array of its own", sharedKids, -1, "shared", ""},
        {"40 levels of /Kids: the deep field is not reached", Fdf(deep), -1, "before", ""},
        {"30 levels of /Kids are walked", Fdf(fine), -1, "deep", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PdfHandle doc(Start::kPage);
        const int32_t name = pdfCreateTextField(doc.h, "name", 0, 0, 0, 20, 700, 150, 20);
        ASSERT_GT(name, 0);
        ASSERT_EQ(pdfSetTextFieldValueA(doc.h, static_cast<uint32_t>(name), "before", "", 0), -1);
        pdfClearErrorLog(doc.h);
        EXPECT_EQ(LoadEx(doc.h, c.bytes), c.result);
        EXPECT_EQ(ValueOf(doc.h, name), c.value);
        EXPECT_EQ(LastMessage(doc.h), c.message);
    }
}

TEST(FdfImport, RefusalsTellWhy) {
    TempDir dir;
    const std::string fdf = Fdf("<< /T (name) /V (Smith) >>");
    // A name with bytes above 0x7F opens by its real (UTF-8) name from the W form.
    const std::string unicodePath = dir.Path("f\xC3\xBCr.fdf");
    testsupport::WriteFile(unicodePath, fdf);
    const std::string missing = dir.Path("missing.fdf");

    PdfHandle doc(Start::kPage);
    void* pdf = doc.h;
    const int32_t name = pdfCreateTextField(pdf, "name", 0, 0, 0, 20, 700, 150, 20);
    ASSERT_GT(name, 0);

    EXPECT_EQ(pdfLoadFDFDataA(pdf, nullptr), 0);
    EXPECT_EQ(LastMessage(pdf), "LoadFDFData: String length or value cannot be null!");
    EXPECT_EQ(pdfLoadFDFDataA(pdf, missing.c_str()), 0);
    EXPECT_EQ(LastMessage(pdf),
              "LoadFDFData: Cannot open file \"" + missing + "\": No such file or directory!");
    EXPECT_EQ(pdfLoadFDFDataA(pdf, dir.Path("").c_str()), 0);
    EXPECT_NE(LastMessage(pdf).find("is not a regular file"), std::string::npos) << LastMessage(pdf);
    EXPECT_EQ(pdfLoadFDFDataEx(pdf, fdf.data(), 0), 0);
    EXPECT_EQ(LastMessage(pdf), "LoadFDFDataEx: The buffer is null or empty!");
    EXPECT_EQ(pdfLoadFDFDataEx(pdf, nullptr, 10), 0);
    EXPECT_EQ(LastMessage(pdf), "LoadFDFDataEx: The buffer is null or empty!");
    EXPECT_EQ(ValueOf(pdf, name), "");

    const std::string folder = dir.Path("");
    const std::u16string wide = std::u16string(folder.begin(), folder.end()) + u"f\u00FCr.fdf";
    EXPECT_EQ(pdfLoadFDFDataW(pdf, reinterpret_cast<const uint16_t*>(wide.c_str())), -1) << LastMessage(pdf);
    EXPECT_EQ(ValueOf(pdf, name), "Smith");

    // Without a document the reason waits for pdfGetErrorMessage(NULL); an
    // empty buffer is refused before the handle is looked at.
    int bogus = 0;
    EXPECT_EQ(pdfLoadFDFDataEx(&bogus, fdf.data(), 0), 0);
    EXPECT_STREQ(pdfGetErrorMessage(nullptr), "LoadFDFDataEx: The buffer is null or empty!");
    EXPECT_EQ(LoadEx(&bogus, fdf), 0);
    EXPECT_STREQ(pdfGetErrorMessage(nullptr), "LoadFDFDataEx: Invalid document handle!");
    EXPECT_EQ(pdfLoadFDFDataA(&bogus, unicodePath.c_str()), 0);
    EXPECT_STREQ(pdfGetErrorMessage(nullptr), "LoadFDFData: Invalid document handle!");
}

// pdftk fills the form and writes its values as FDF; that FDF, loaded into
// a fresh import of the same form, gives the values pdftk's own file holds.
// (Page import names a lone nested widget by its partial name, so this form
// has no nested fields.)
TEST(FdfImport, FdfOfAnIndependentProducerFillsAnImportedForm) {
    if (testsupport::RunTool({"pdftk", "--version"}).status != 0) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "pdftk is missing";
        GTEST_SKIP() << "pdftk is missing";
    }
    TempDir dir;
    const std::string form = dir.Path("form.pdf");
    {
        PdfHandle doc(Start::kDocument, form);
        MakeForm(doc.h, false);
        ASSERT_EQ(pdfCloseFile(doc.h), -1) << LastMessage(doc.h);
    }
    const std::string handWritten = dir.Path("in.fdf");
    testsupport::WriteFile(handWritten,
                           Fdf("<< /T (name) /V (Smith) >> << /T (agree) /V /Yes >> << /T (size) /V /L >>"));
    const std::string filled = dir.Path("pdftk.pdf");
    const std::string generated = dir.Path("gen.fdf");
    testsupport::ToolResult run =
        testsupport::RunTool({"pdftk", form, "fill_form", handWritten, "output", filled});
    ASSERT_EQ(run.status, 0) << run.output;
    run = testsupport::RunTool({"pdftk", filled, "generate_fdf", "output", generated});
    ASSERT_EQ(run.status, 0) << run.output;

    const std::string ours = dir.Path("ours.pdf");
    {
        PdfHandle doc(Start::kDocument, ours);
        ASSERT_TRUE(ImportForm(doc.h, form)) << LastMessage(doc.h);
        ASSERT_EQ(pdfLoadFDFDataA(doc.h, generated.c_str()), -1) << LastMessage(doc.h);
        ASSERT_EQ(pdfCloseFile(doc.h), -1) << LastMessage(doc.h);
    }
    const std::vector<WidgetLine> theirs = SavedWidgets(filled);
    const std::vector<WidgetLine> mine = SavedWidgets(ours);
    const std::map<std::string, std::string> values = ValuesByName(mine);
    const std::map<std::string, std::string> expected = {
        {"name", "u:Smith"}, {"agree", "/Yes"}, {"size", "/L"}};
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(ValuesByName(theirs).at(name), value) << name;
        ASSERT_TRUE(values.count(name)) << name;
        EXPECT_EQ(values.at(name), value) << name;
    }
    // The imported radio kids switched: M, selected in the form, is off now.
    EXPECT_EQ(StatesOf(mine, "size"), (std::vector<std::string>{"/Off", "/Off", "/L"}));
    EXPECT_EQ(StatesOf(mine, "size"), StatesOf(theirs, "size"));
    EXPECT_EQ(StatesOf(mine, "agree"), (std::vector<std::string>{"/Yes"}));
}

// What the library's own export writes loads back into the same form: every
// field kind, nested names, escapes, and the group rule of buttons. Both
// saved files are read by qpdf and must hold the same values.
TEST(FdfImport, OwnExportLoadsBack) {
    const TempDir dir;
    const std::string fdfPath = dir.Path("own.fdf");
    const std::string firstPath = dir.Path("first.pdf");
    const std::string secondPath = dir.Path("second.pdf");
    {
        PdfHandle doc(Start::kDocument, firstPath);
        MakeForm(doc.h);
        const std::string fill = Fdf(
            "<< /T (name) /V (Sm\\(i\\)th\\\\) >> << /T (a) /Kids [<< /T (b) /V (one) >>] >> "
            "<< /T (x) /Kids [<< /T (b) /V (two) >>] >> << /T (y) /Kids [<< /T (b) /V <FEFF00FC> >>] >> "
            "<< /T (agree) /V /Yes >> << /T (size) /V /L >> "
            "<< /T (colors) /V [(red) (blue)] >>");
        ASSERT_EQ(LoadEx(doc.h, fill), -1) << LastMessage(doc.h);
        ASSERT_EQ(pdfSaveFDFDataA(doc.h, fdfPath.c_str(), 0), -1) << LastMessage(doc.h);
        ASSERT_EQ(pdfCloseFile(doc.h), -1) << LastMessage(doc.h);
    }
    {
        PdfHandle doc(Start::kDocument, secondPath);
        MakeForm(doc.h);
        ASSERT_EQ(pdfLoadFDFDataA(doc.h, fdfPath.c_str()), -1) << LastMessage(doc.h);
        ASSERT_EQ(pdfCloseFile(doc.h), -1) << LastMessage(doc.h);
    }
    const std::vector<WidgetLine> first = SavedWidgets(firstPath);
    const std::vector<WidgetLine> second = SavedWidgets(secondPath);
    const std::map<std::string, std::string> values = ValuesByName(second);
    EXPECT_EQ(values, ValuesByName(first));
    EXPECT_EQ(values.at("name"), "u:Sm(i)th\\");
    EXPECT_EQ(values.at("a.b"), "u:one");
    EXPECT_EQ(values.at("x.b"), "u:two");
    EXPECT_EQ(values.at("y.b"), "u:\u00fc");
    EXPECT_EQ(StatesOf(second, "size"), StatesOf(first, "size"));
    EXPECT_EQ(StatesOf(second, "agree"), StatesOf(first, "agree"));
}

}  // namespace

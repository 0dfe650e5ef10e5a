// Flattened fields judged by independent readers: pdftotext finds each value
// where a hand-written page of the expected size and place puts it, pdftoppm
// shows values and marks whatever state the page's content left, and qpdf
// reads a clean file without a form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "content/flatten_by_index.h"
#include "document/doc.h"
#include "forms/form_fields.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

constexpr double kPageW = 400;
constexpr double kPageH = 800;

// A document writing to path with a 400 x 800 page open.
void OpenPage(void* pdf) {
    pdfSetPageWidth(pdf, kPageW);
    pdfSetPageHeight(pdf, kPageH);
    ASSERT_EQ(pdfAppend(pdf), -1);
}

void Save(void* pdf) {
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << testsupport::LastMessage(pdf);
}

// Pixels darker than mid grey in a rectangle of page points (origin at the
// bottom left) of page 1 drawn by pdftoppm at 72 dpi.
int DarkPixels(const testsupport::Picture& page, double x, double y, double w, double h) {
    int dark = 0;
    for (int row = static_cast<int>(kPageH - y - h); row < static_cast<int>(kPageH - y); ++row)
        for (int col = static_cast<int>(x); col < static_cast<int>(x + w); ++col) {
            if (row < 0 || col < 0 || row >= page.height || col >= page.width) continue;
            const size_t at =
                (static_cast<size_t>(row) * static_cast<size_t>(page.width) + static_cast<size_t>(col)) * 3;
            if (page.rgb[at] < 128 && page.rgb[at + 1] < 128 && page.rgb[at + 2] < 128) ++dark;
        }
    return dark;
}

// What qpdf reads of the form and page 1, three lines: "form <has a
// form> <field count>", "sigflags <present>", "annots <subtypes>".
std::string FormSummary(const std::string& path) {
    return testsupport::RunPython(R"PY(
import json, re, subprocess, sys
out = subprocess.run(["qpdf", "--json=2", sys.argv[1]], capture_output=True, check=True).stdout
out = json.loads(re.sub(rb"(?<=[0-9])\.(?=[\s,\]}])", b".0", out))
objs = out["qpdf"][1]
def get(ref):
    v = objs["obj:" + ref]
    return v.get("value", v)
root = get(objs["trailer"]["value"]["/Root"])
form = get(root["/AcroForm"]) if "/AcroForm" in root else {}
print("form", out["acroform"]["hasacroform"], len(out["acroform"]["fields"]))
print("sigflags", "/SigFlags" in form)
page = get(out["pages"][0]["object"])
print("annots", " ".join(get(a)["/Subtype"] for a in page.get("/Annots", [])))
)PY",
                                  {path});
}

// The saved file is clean for qpdf and holds no form, no field and no
// annotation on its page.
void ExpectFormGone(const std::string& path) {
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::vector<std::string> summary = testsupport::SplitLines(FormSummary(path));
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[0], "form False 0");
    EXPECT_EQ(summary[2], "annots ");
}

TEST(FieldFlatten, ValuesAndMarksStayOnThePageAndTheFormGoes) {
    TempDir dir;
    const std::string path = dir.Path("flat.pdf");
    PdfHandle doc(Start::kDocument, path);
    void* pdf = doc.h;
    OpenPage(pdf);
    // The host's content ends with white, invisible, widely spaced text.
    const int32_t courier = pdfSetFontA(pdf, "Courier", 0, 0, 9);
    ASSERT_GT(courier, 0);
    ASSERT_EQ(pdfSetFillColor(pdf, 0xFFFFFF), -1);
    ASSERT_EQ(pdfSetTextDrawMode(pdf, 3), -1);
    ASSERT_EQ(pdfSetCharacterSpacing(pdf, 40), -1);
    ASSERT_EQ(pdfWriteTextA(pdf, "host", 10, 10), -1);
    const std::string hostContent = testsupport::ContentOf(pdf);
    ASSERT_NE(hostContent.find("3 Tr"), std::string::npos) << hostContent;

    struct Field {
        const char* what;
        int32_t handle;
        double x, y, w, h;
        bool marked;
    };
    const int32_t smith = pdfCreateTextField(pdf, "name", 0, 0, 0, 100, 700, 200, 20);
    ASSERT_EQ(pdfSetTextFieldValueExA(pdf, static_cast<uint32_t>(smith), "Smith"), -1);
    // Two widgets of one name: the value lives in their group.
    const int32_t city1 = pdfCreateTextField(pdf, "city", 0, 0, 0, 100, 640, 200, 20);
    const int32_t city2 = pdfCreateTextField(pdf, "city", 0, 0, 0, 100, 600, 200, 20);
    ASSERT_EQ(pdfSetTextFieldValueExA(pdf, static_cast<uint32_t>(city1), "Paris"), -1);
    const std::vector<Field> fields = {
        {"text field", smith, 100, 700, 200, 20, true},
        {"first widget of a group", city1, 100, 640, 200, 20, true},
        {"second widget of a group", city2, 100, 600, 200, 20, true},
        {"checked check box", pdfCreateCheckBox(pdf, "agree", "", 1, 0, 100, 500, 20, 20), 100, 500, 20, 20,
         true},
        {"unchecked check box", pdfCreateCheckBox(pdf, "spam", "", 0, 0, 200, 500, 20, 20), 200, 500, 20, 20,
         false},
        {"push button", pdfCreateButtonA(pdf, "ok", "OK", 100, 400, 80, 30), 100, 400, 80, 30, false},
        {"signature field", static_cast<int32_t>(pdfCreateSigField(pdf, "sig", 200, 400, 80, 30)), 200, 400,
         80, 30, false},
    };
    for (const Field& f : fields) ASSERT_GT(f.handle, 0) << f.what;

    const int32_t pageBefore = pdfGetPageNum(pdf);
    ASSERT_EQ(pdfFlattenForm(pdf), -1);
    EXPECT_EQ(pdfGetActiveFont(pdf), courier);
    EXPECT_EQ(pdfGetFontSize(pdf), 9);
    EXPECT_EQ(pdfGetPageNum(pdf), pageBefore);
    EXPECT_EQ(pdfGetFieldCount(pdf), 0);
    const std::string flattened = testsupport::ContentOf(pdf);
    ASSERT_EQ(pdfFlattenForm(pdf), -1);
    EXPECT_EQ(testsupport::ContentOf(pdf), flattened) << "a second flattening writes nothing";
    Save(pdf);

    ExpectFormGone(path);

    std::vector<std::string> words;
    for (const testsupport::BBoxWord& w : testsupport::PdftotextBBoxWords(path, 1))
        if (w.yMax < kPageH / 2) words.push_back(w.text);  // the host's text is at the bottom
    // The check box leaves ZapfDingbats "4", a check mark.
    EXPECT_EQ(words, (std::vector<std::string>{"Smith", "Paris", "Paris", "\u2714"}));

    testsupport::Picture page;
    ASSERT_TRUE(testsupport::RenderPagePoppler(path, 1, 72, page));
    for (const Field& f : fields) {
        const int dark = DarkPixels(page, f.x, f.y, f.w, f.h);
        if (f.marked) {
            EXPECT_GE(dark, 10) << f.what;
        } else {
            EXPECT_EQ(dark, 0) << f.what;
        }
    }
}

// The text's size follows the field's height (less 4, from 4 to 12) and
// sits in its middle 2 points from the left edge: pdftotext finds each word
// where a page written by hand at that size and place has it.
TEST(FieldFlatten, TextSizeAndPlaceFollowTheFieldHeight) {
    struct Case {
        const char* word;
        double height;
        double size;  // expected
    };
    const std::vector<Case> cases = {
        {"six", 6, 4},  // 6 - 4 = 2 is raised to 4
        {"ten", 10, 6},
        {"fourteen", 14, 10},
        {"twenty", 20, 12},  // 20 - 4 = 16 is capped at 12
    };
    TempDir dir;
    const std::string path = dir.Path("sizes.pdf");
    std::string reference;
    {
        PdfHandle doc(Start::kDocument, path);
        OpenPage(doc.h);
        double y = 700;
        for (const Case& c : cases) {
            const int32_t f = pdfCreateTextField(doc.h, c.word, 0, 0, 0, 100, y, 200, c.height);
            ASSERT_GT(f, 0) << c.word;
            ASSERT_EQ(pdfSetTextFieldValueExA(doc.h, static_cast<uint32_t>(f), c.word), -1);
            char line[128];
            std::snprintf(line, sizeof line, "BT /F1 %g Tf %g %g Td (%s) Tj ET\n", c.size, 102.0,
                          y + (c.height - c.size) / 2, c.word);
            reference += line;
            y -= 50;
        }
        ASSERT_EQ(pdfFlattenForm(doc.h), -1);
        Save(doc.h);
    }
    const std::string expectedPath = dir.Path("expected.pdf");
    testsupport::WriteFile(
        expectedPath,
        testsupport::OnePagePdf(
            kPageW, kPageH, "<< /Font << /F1 5 0 R >> >>", reference,
            {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}));
    const std::vector<testsupport::BBoxWord> ours = testsupport::PdftotextBBoxWords(path, 1);
    const std::vector<testsupport::BBoxWord> expected = testsupport::PdftotextBBoxWords(expectedPath, 1);
    ASSERT_EQ(ours.size(), cases.size());
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ours[i].text, expected[i].text);
        EXPECT_NEAR(ours[i].xMin, 102, 0.01) << cases[i].word;
        EXPECT_NEAR(ours[i].xMax, expected[i].xMax, 0.01) << cases[i].word;
        EXPECT_NEAR(ours[i].yMin, expected[i].yMin, 0.01) << cases[i].word;
        EXPECT_NEAR(ours[i].yMax, expected[i].yMax, 0.01) << cases[i].word;
    }
}

// Check boxes and radio buttons leave the mark their on appearance shows:
// the character, or under a conformance target the drawn tick and dot. In
// a group only the widget whose state the group's value names is marked.
TEST(FieldFlatten, CheckedButtonsLeaveTheirMark) {
    for (const bool conformance : {false, true}) {
        SCOPED_TRACE(conformance ? "under a conformance target" : "plain");
        TempDir dir;
        const std::string path = dir.Path("marks.pdf");
        {
            PdfHandle doc(Start::kDocument, path);
            void* pdf = doc.h;
            if (conformance) {
                ASSERT_GE(pdfCheckConformance(pdf, ZORVA_CT_PDFA_2B, 0, nullptr, nullptr, nullptr), 0);
            }
            OpenPage(pdf);
            ASSERT_GT(pdfCreateCheckBox(pdf, "box", "", 1, 0, 100, 700, 20, 20), 0);
            ASSERT_GT(pdfCreateRadioButton(pdf, "size", "S", 0, 0, 100, 600, 20, 20), 0);
            ASSERT_GT(pdfCreateRadioButton(pdf, "size", "L", 1, 0, 200, 600, 20, 20), 0);
            ASSERT_GT(pdfCreateCheckBox(pdf, "pick", "A", 0, 0, 100, 500, 20, 20), 0);
            ASSERT_GT(pdfCreateCheckBox(pdf, "pick", "B", 1, 0, 200, 500, 20, 20), 0);
            ASSERT_EQ(pdfFlattenForm(pdf), -1);
            Save(pdf);
        }
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        testsupport::Picture page;
        ASSERT_TRUE(testsupport::RenderPagePoppler(path, 1, 72, page));
        EXPECT_GE(DarkPixels(page, 100, 700, 20, 20), 10) << "check box";
        EXPECT_EQ(DarkPixels(page, 100, 600, 20, 20), 0) << "radio S, off";
        EXPECT_GE(DarkPixels(page, 200, 600, 20, 20), 10) << "radio L, on";
        EXPECT_EQ(DarkPixels(page, 100, 500, 20, 20), 0) << "group member A, off";
        EXPECT_GE(DarkPixels(page, 200, 500, 20, 20), 10) << "group member B, on";
    }
}

// One object by index: on a page its authored annotations count first,
// then its fields; the annotation is drawn before it goes, the indexes
// close up, and an index past the end is refused.
TEST(FieldFlatten, OneObjectByIndexDrawsItThenTakesItOff) {
    TempDir dir;
    const std::string path = dir.Path("one.pdf");
    {
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        OpenPage(pdf);
        ASSERT_NE(pdfSquareAnnotA(pdf, 0x402010, 0x000000, 0, "", "", "", 100, 500, 60, 40, 1), 0u);
        const int32_t field = pdfCreateTextField(pdf, "name", 0, 0, 0, 100, 700, 200, 14);
        ASSERT_EQ(pdfSetTextFieldValueExA(pdf, static_cast<uint32_t>(field), "Smith"), -1);
        ASSERT_GT(pdfSetFontA(pdf, "Courier", 0, 0, 9), 0);
        ASSERT_EQ(pdfFlattenAnnotOrField(pdf, 0), -1) << "the square";
        ASSERT_EQ(pdfFlattenAnnotOrField(pdf, 0), -1) << "then the field";
        EXPECT_EQ(pdfGetFontSize(pdf), 10) << "the field's Helvetica stays active";
        EXPECT_EQ(pdfGetPageNum(pdf), 1);
        EXPECT_EQ(pdfFlattenAnnotOrField(pdf, 0), 0);
        EXPECT_EQ(testsupport::LastMessage(pdf), "FlattenAnnotOrField: Invalid index!");
        Save(pdf);
    }
    ExpectFormGone(path);
    std::vector<std::string> words;
    for (const testsupport::BBoxWord& w : testsupport::PdftotextBBoxWords(path, 1)) words.push_back(w.text);
    EXPECT_EQ(words, std::vector<std::string>{"Smith"});
    testsupport::Picture page;
    ASSERT_TRUE(testsupport::RenderPagePoppler(path, 1, 72, page));
    EXPECT_GE(DarkPixels(page, 110, 510, 40, 20), 40 * 20) << "the square's dark fill";
}

// Deleting the form forgets the signature field too: a form made afterwards
// is written without /SigFlags.
TEST(FieldFlatten, DeletingTheFormClearsTheSignatureFlags) {
    TempDir dir;
    const std::string path = dir.Path("deleted.pdf");
    {
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        OpenPage(pdf);
        const uint32_t sig = pdfCreateSigField(pdf, "sig", 100, 600, 200, 50);
        ASSERT_NE(sig, 0u);
        ASSERT_EQ(pdfCreateSigFieldAP(pdf, sig), 1);
        ASSERT_EQ(pdfEndTemplate(pdf), -1);
        ASSERT_GT(pdfCreateTextField(pdf, "name", 0, 0, 0, 100, 700, 200, 20), 0);
        pdfDeleteAcroForm(pdf);
        EXPECT_EQ(pdfGetFieldCount(pdf), 0);
        ASSERT_GT(pdfCreateTextField(pdf, "later", 0, 0, 0, 100, 500, 200, 20), 0);
        Save(pdf);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::vector<std::string> summary = testsupport::SplitLines(FormSummary(path));
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[0], "form True 1");
    EXPECT_EQ(summary[1], "sigflags False");
}

TEST(FieldFlatten, RefusalsSayWhy) {
    PdfHandle doc(Start::kPage);
    int marker = 0;
    struct Case {
        const char* what;
        void* pdf;
        int32_t index;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"negative index", doc.h, -1, "FlattenAnnotOrField: Invalid index!"},
        {"index past the last object", doc.h, 0, "FlattenAnnotOrField: Invalid index!"},
        {"null document", nullptr, 0, "FlattenAnnotOrField: Invalid document handle!"},
        {"no document", &marker, 0, "FlattenAnnotOrField: Invalid document handle!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pdfFlattenAnnotOrField(c.pdf, c.index), 0) << c.what;
        const char* m = pdfGetErrorMessage(c.pdf == doc.h ? doc.h : nullptr);
        EXPECT_EQ(std::string(m ? m : ""), c.message) << c.what;
    }
    EXPECT_EQ(pdfFlattenForm(&marker), 0);
    EXPECT_EQ(std::string(pdfGetErrorMessage(nullptr)), "FlattenForm: Invalid document handle!");
    pdfDeleteAcroForm(nullptr);
    EXPECT_EQ(std::string(pdfGetErrorMessage(nullptr)), "DeleteAcroForm: Invalid document handle!");
}

// A picked field record without a dictionary is passed over, not read.
TEST(FieldFlatten, ByIndexSkipsARecordWithoutADictionary) {
    PdfHandle doc(Start::kPage);
    const int32_t field = pdfCreateTextField(doc.h, "name", 0, 0, 0, 100, 700, 200, 20);
    ASSERT_EQ(pdfSetTextFieldValueExA(doc.h, static_cast<uint32_t>(field), "Smith"), -1);
    zorva::FormFields& fields = testsupport::DocOf(doc.h).Part<zorva::FormFields>();
    zorva::AcroField empty;
    empty.hasWidget = true;
    empty.pageIndex = 0;
    fields.createdFields.insert(fields.createdFields.begin(), empty);
    ASSERT_TRUE(zorva::FlattenByIndex(testsupport::DocOf(doc.h), 0));
    ASSERT_EQ(fields.createdFields.size(), 1u);
    EXPECT_FALSE(fields.createdFields[0].fieldDict);
    EXPECT_NE(testsupport::ContentOf(doc.h).find("(Smith) Tj"), std::string::npos);
}

}  // namespace

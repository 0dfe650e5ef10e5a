// Signature fields with a host-drawn appearance: the template the engine
// opens for the field, the validation mark added when it closes, the
// generated frame of the other signature fields, and what a saved file
// shows to independent readers.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "forms/form_fields.h"
#include "serializer/field_appearances.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::LastMessage;
using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Returned by pdfGetTemplHandle while the document has no template.
constexpr int32_t kNoTemplate = static_cast<int32_t>(0xFBFFFF65u);

// What pikepdf reads from a saved file: the /SigFlags and the fields with
// their type, then for each field's normal appearance its raw content, the
// base font of each font alias and every string shown, with the origin
// the text operators give it.
constexpr const char* kSigReader = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
form = pdf.Root.AcroForm
print("sigflags", int(form.get("/SigFlags", 0)))
for i, f in enumerate(form.Fields):
    print("field", i, str(f.T), str(f.FT))
    ap = f.get("/AP")
    if ap is None or "/N" not in ap:
        print("ap", i, "none")
        continue
    n = ap.N
    print("ap", i, "form" if n.get("/Subtype") == "/Form" else "other", list(n.BBox))
    print("content", i, repr(n.read_bytes().decode("latin-1")))
    fonts = n.get("/Resources", {}).get("/Font", {})
    for alias in fonts.keys():
        print("font", i, alias, str(fonts[alias].BaseFont))
    x = y = 0.0
    for operands, op in pikepdf.parse_content_stream(n):
        op = str(op)
        if op == "BT":
            x = y = 0.0
        elif op == "Td":
            x, y = x + float(operands[0]), y + float(operands[1])
        elif op == "Tm":
            x, y = float(operands[4]), float(operands[5])
        elif op == "Tj":
            print("show", i, bytes(operands[0]).decode("latin-1"), "%.2f %.2f" % (x, y))
)PY";

std::vector<std::string> ReadSig(const std::string& path) {
    return testsupport::SplitLines(testsupport::RunPython(kSigReader, {path}));
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

std::string LineStarting(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& l : lines)
        if (l.rfind(start, 0) == 0) return l;
    return "";
}

// The steps of the example: on a 300 x 200 page a 200 x 50 signature field
// at (20, 120) with its template, a line of host text and a mark at
// (170, 20, 20, 20); below it at (20, 40) a field without a template.
void WriteExampleFields(const std::string& path) {
    PdfHandle doc(Start::kDocument, path);
    void* pdf = doc.h;
    pdfSetPageWidth(pdf, 300);
    pdfSetPageHeight(pdf, 200);
    ASSERT_EQ(pdfAppend(pdf), -1);
    const uint32_t first = pdfCreateSigField(pdf, "Approval", 20, 120, 200, 50);
    ASSERT_GT(first, 0u);
    ASSERT_EQ(pdfCreateSigFieldAP(pdf, first), 1) << pdfGetErrorMessage(pdf);
    ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 8), 0);
    ASSERT_EQ(pdfWriteTextA(pdf, "Signed by the host", 80, 30), -1);
    ASSERT_EQ(pdfPlaceSigFieldValidateIcon(pdf, first, 170, 20, 20, 20), -1) << pdfGetErrorMessage(pdf);
    ASSERT_EQ(pdfEndTemplate(pdf), -1);
    ASSERT_GT(pdfCreateSigField(pdf, "Witness", 20, 40, 200, 50), 0u);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
}

TEST(SigFields, SavedTemplateMarkAndGeneratedFrame) {
    TempDir dir;
    const std::string path = dir.Path("sig.pdf");
    WriteExampleFields(path);
    if (HasFailure()) return;
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    // qpdf lists both as signature fields; mutool finds the flags.
    const std::vector<std::string> listed = testsupport::SplitLines(testsupport::RunPython(
        "import json, subprocess, sys\n"
        "out = subprocess.run(['qpdf', '--json=2', '--json-key=acroform', sys.argv[1]], capture_output=True,"
        " check=True).stdout\n"
        "for f in json.loads(out)['acroform']['fields']: print(f['fullname'], f['fieldtype'])\n",
        {path}));
    EXPECT_EQ(listed, (std::vector<std::string>{"Approval /Sig", "Witness /Sig"}));
    EXPECT_TRUE(Contains(testsupport::MutoolShowCompact(path, "trailer/Root/AcroForm"), "/SigFlags 3"));
    // mutool counts array entries from 1.
    const std::string firstAP = testsupport::MutoolShowCompact(path, "trailer/Root/AcroForm/Fields/1/AP/N");
    EXPECT_TRUE(Contains(firstAP, "/Subtype /Form")) << firstAP;
    EXPECT_TRUE(Contains(firstAP, "/BBox [ 0 0 200 50 ]")) << firstAP;

    const std::vector<std::string> lines = ReadSig(path);
    EXPECT_TRUE(HasLine(lines, "sigflags 3"));
    // The template: frame, label at (4, 50 / 2 - 4) in Helvetica, the
    // host's line, then the mark last.
    const std::string content = LineStarting(lines, "content 0 ");
    EXPECT_TRUE(Contains(content, "0.5 0.5 199 49 re\\nS\\n")) << content;
    EXPECT_TRUE(HasLine(lines, "show 0 Signature 4.00 21.00"));
    EXPECT_TRUE(HasLine(lines, "show 0 Signed by the host 80.00 30.00"));
    EXPECT_TRUE(HasLine(lines, "show 0 ? 174.40 22.00"));
    std::string markFont;
    for (const std::string& l : lines)
        if (l.rfind("font 0 ", 0) == 0 && l.size() > 7 && Contains(l, " /Helvetica"))
            markFont = l.substr(8, l.find(' ', 8) - 8);
    ASSERT_FALSE(markFont.empty()) << content;
    EXPECT_TRUE(Contains(content, "q 1 0.82 0 rg BT /" + markFont + " 19.00 Tf 174.40 22.00 Td (?) Tj ET Q\\n"))
        << content;
    const size_t mark = content.find("(?) Tj");
    EXPECT_GT(mark, content.find("Signed by the host"));
    // The other field: the generated grey frame and label.
    EXPECT_TRUE(Contains(LineStarting(lines, "ap 1 "), "form"));
    const std::string generated = LineStarting(lines, "content 1 ");
    EXPECT_TRUE(Contains(generated, "0.6 0.6 0.6 RG 1 w\\n0.5 0.5 199 49 re S\\n")) << generated;
    EXPECT_TRUE(HasLine(lines, "show 1 Signature 3.00 19.00"));

    // pdftoppm at 72 dpi: the template's black frame at x = 20, rows 30..80
    // of the 200-high page, and the grey generated frame at rows 110..160.
    testsupport::Picture page;
    ASSERT_TRUE(testsupport::RenderPagePoppler(path, 1, 72, page));
    ASSERT_EQ(page.width, 300);
    ASSERT_EQ(page.height, 200);
    const auto at = [&](int x, int y, int c) { return page.rgb[(static_cast<size_t>(y) * 300 + x) * 3 + c]; };
    for (int y : {40, 55, 70}) EXPECT_LT(at(20, y, 0), 80) << "template frame, row " << y;
    for (int y : {120, 135, 150}) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(at(20, y, c), 153, 8) << "generated frame, row " << y;
    }
    // Inside the frames, away from any text, the page stays white.
    EXPECT_GT(at(60, 37, 1), 240);
    // The mark is yellow: red and green high, blue low, somewhere in its box.
    bool yellow = false;
    for (int y = 80 - 40; y < 80 - 20; ++y)
        for (int x = 20 + 170; x < 20 + 190; ++x)
            if (at(x, y, 0) > 200 && at(x, y, 1) > 150 && at(x, y, 2) < 80) yellow = true;
    EXPECT_TRUE(yellow);
}

TEST(SigFields, ResetForgetsTheTemplateAndTheMark) {
    TempDir dir;
    const std::string path = dir.Path("second.pdf");
    PdfHandle doc(Start::kPage);
    void* pdf = doc.h;
    const uint32_t old = pdfCreateSigField(pdf, "old", 10, 10, 100, 40);
    ASSERT_EQ(old, 1u);
    ASSERT_EQ(pdfCreateSigFieldAP(pdf, old), 1);
    ASSERT_EQ(pdfPlaceSigFieldValidateIcon(pdf, old, 1, 1, 10, 10), -1);
    ASSERT_EQ(pdfFreePDF(pdf), -1);

    // Handles start again at 1: the new field and the host's own template
    // take the numbers the old ones had.
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfCreateSigField(pdf, "new", 10, 10, 100, 40), 1u);
    ASSERT_EQ(pdfBeginTemplate(pdf, 100, 40), 1);
    ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 10), 0);
    ASSERT_EQ(pdfWriteTextA(pdf, "host", 5, 5), -1);
    ASSERT_EQ(pdfEndTemplate(pdf), -1);
    ASSERT_EQ(pdfPlaceTemplate(pdf, 1, 200, 200, 100, 40), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);

    const std::vector<std::string> lines = ReadSig(path);
    EXPECT_TRUE(HasLine(lines, "field 0 new /Sig"));
    EXPECT_TRUE(HasLine(lines, "ap 0 none"));
    const std::string page = testsupport::RunPython(
        "import sys, pikepdf\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "for name, x in pdf.pages[0].Resources.XObject.items(): print(x.read_bytes().decode('latin-1'))\n",
        {path});
    EXPECT_TRUE(Contains(page, "(host) Tj")) << page;
    EXPECT_FALSE(Contains(page, "(?) Tj")) << page;
}

// A document with an open page holding a link (handle 1), a text field (2)
// and a signature field (3): field handles run past the field count.
struct SigPage : PdfHandle {
    SigPage() : PdfHandle(Start::kPage) {
        pdfWebLinkA(h, "http://example.org/", 10, 10, 50, 20);
        text = static_cast<uint32_t>(pdfCreateTextField(h, "t", 0, 0, 0, 10, 40, 100, 20));
        sig = pdfCreateSigField(h, "s", 10, 80, 120, 30);
        pdfClearErrorLog(h);
    }
    uint32_t text = 0;
    uint32_t sig = 0;
};

TEST(SigFields, RefusalsAndAcceptedHandles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::function<int64_t(SigPage&)> call;
        int64_t result;
        const char* message;  // "" for none
    } cases[] = {
        {"field with a NaN corner", [&](SigPage& p) { return pdfCreateSigField(p.h, "n", nan, 0, 10, 10); }, 0,
         "CreateSigField: Invalid value!"},
        {"field 1e9 wide", [](SigPage& p) { return pdfCreateSigField(p.h, "w", 0, 0, 1e9, 10); }, 0,
         "CreateSigField: Invalid value!"},
        {"appearance of a text field", [](SigPage& p) { return pdfCreateSigFieldAP(p.h, p.text); }, 0,
         "CreateSigFieldAP: The field is not a signature field!"},
        {"appearance of an unknown handle", [](SigPage& p) { return pdfCreateSigFieldAP(p.h, 99); }, 0,
         "CreateSigFieldAP: Invalid handle!"},
        {"appearance of the link's handle", [](SigPage& p) { return pdfCreateSigFieldAP(p.h, 1); }, 0,
         "CreateSigFieldAP: Invalid handle!"},
        {"mark with a NaN corner",
         [&](SigPage& p) { return pdfPlaceSigFieldValidateIcon(p.h, p.sig, nan, 0, 10, 10); }, 0,
         "PlaceSigFieldValidateIcon: Invalid value!"},
        {"mark 1e9 high", [](SigPage& p) { return pdfPlaceSigFieldValidateIcon(p.h, p.sig, 0, 0, 10, 1e9); }, 0,
         "PlaceSigFieldValidateIcon: Invalid value!"},
        {"mark 0 wide", [](SigPage& p) { return pdfPlaceSigFieldValidateIcon(p.h, p.sig, 0, 0, 0, 10); }, 0,
         "PlaceSigFieldValidateIcon: Invalid value!"},
        {"mark 0 high", [](SigPage& p) { return pdfPlaceSigFieldValidateIcon(p.h, p.sig, 0, 0, 10, 0); }, 0,
         "PlaceSigFieldValidateIcon: Invalid value!"},
        {"mark for handle 0", [](SigPage& p) { return pdfPlaceSigFieldValidateIcon(p.h, 0, 0, 0, 10, 10); }, 0,
         "PlaceSigFieldValidateIcon: Invalid handle!"},
        {"mark for a negative handle",
         [](SigPage& p) { return pdfPlaceSigFieldValidateIcon(p.h, 0xFFFFFFFFu, 0, 0, 10, 10); }, 0,
         "PlaceSigFieldValidateIcon: Invalid handle!"},
        // Handle 2 is within the field count and names no field once the
        // field count is 2; handle 1 is the link.
        {"mark for the link", [](SigPage& p) { return pdfPlaceSigFieldValidateIcon(p.h, 1, 0, 0, 10, 10); }, 0,
         "PlaceSigFieldValidateIcon: Invalid handle!"},
        {"mark for a handle past every field",
         [](SigPage& p) { return pdfPlaceSigFieldValidateIcon(p.h, 4, 0, 0, 10, 10); }, 0,
         "PlaceSigFieldValidateIcon: Invalid handle!"},
        // Accepted: the signature field's handle 3 lies above the field
        // count 2, and any field may carry the request.
        {"mark for the signature field",
         [](SigPage& p) { return pdfPlaceSigFieldValidateIcon(p.h, p.sig, 1, 1, 10, 10); }, -1, ""},
        {"mark for the text field",
         [](SigPage& p) { return pdfPlaceSigFieldValidateIcon(p.h, p.text, 1, 1, 10, 10); }, -1, ""},
    };
    for (const auto& c : cases) {
        SigPage p;
        ASSERT_EQ(p.text, 2u);
        ASSERT_EQ(p.sig, 3u);
        ASSERT_EQ(pdfGetFieldCount(p.h), 2);
        EXPECT_EQ(c.call(p), c.result) << c.what;
        EXPECT_EQ(LastMessage(p.h), c.message) << c.what;
        EXPECT_EQ(pdfGetErrLogMessageCount(p.h), c.message[0] ? 1 : 0) << c.what;
        // A refusal opens no template.
        EXPECT_EQ(pdfGetTemplHandle(p.h), kNoTemplate) << c.what;
    }
    // No open document: refused before anything is looked at.
    PdfHandle bare(Start::kHandle);
    EXPECT_EQ(pdfPlaceSigFieldValidateIcon(bare.h, 1, 0, 0, 10, 10), 0);
    EXPECT_EQ(LastMessage(bare.h), "PlaceSigFieldValidateIcon: No open document!");
    EXPECT_EQ(pdfCreateSigFieldAP(bare.h, 1), 0);
    EXPECT_EQ(LastMessage(bare.h), "CreateSigFieldAP: Invalid handle!");
}

TEST(SigFields, TemplateSizeAndHostFont) {
    SigPage p;
    // Rect with two entries: a 1 x 1 template.
    zorva::FormFields& fields = testsupport::DocOf(p.h).Part<zorva::FormFields>();
    zorva::IPtr<zorva::IPdfArray> shortRect = zorva::PdfArray();
    shortRect->Add(zorva::PdfInt(10));
    shortRect->Add(zorva::PdfInt(80));
    fields.ResolveFieldDictH(p.sig)->Put("Rect", shortRect);
    ASSERT_EQ(pdfCreateSigFieldAP(p.h, p.sig), 1);
    const int32_t tiny = pdfGetTemplHandle(p.h);
    EXPECT_EQ(pdfGetTemplWidth(p.h, tiny), 1);
    EXPECT_EQ(pdfGetTemplHeight(p.h, tiny), 1);
    ASSERT_EQ(pdfEndTemplate(p.h), -1);

    // A 120 x 30 field: the template matches it. Closing it with a mark
    // keeps the font the host chose inside the template.
    zorva::IPtr<zorva::IPdfArray> rect = zorva::PdfArray();
    for (double v : {10.0, 110.0, 130.0, 80.0}) rect->Add(zorva::PdfReal(v));
    fields.ResolveFieldDictH(p.sig)->Put("Rect", rect);
    ASSERT_EQ(pdfCreateSigFieldAP(p.h, p.sig), 1);
    const int32_t tmpl = pdfGetTemplHandle(p.h);
    EXPECT_NE(tmpl, tiny);
    EXPECT_EQ(pdfGetTemplWidth(p.h, tmpl), 120);
    EXPECT_EQ(pdfGetTemplHeight(p.h, tmpl), 30);
    const int32_t courier = pdfSetFontA(p.h, "Courier", 0, 0, 14);
    ASSERT_GT(courier, 0);
    ASSERT_EQ(pdfPlaceSigFieldValidateIcon(p.h, p.sig, 90, 5, 20, 20), -1);
    ASSERT_EQ(pdfEndTemplate(p.h), -1);
    EXPECT_EQ(pdfGetActiveFont(p.h), courier);
    EXPECT_EQ(pdfGetFontSize(p.h), 14);
    // The request was used: closing the template again draws no second mark.
    ASSERT_EQ(pdfEditTemplate2(p.h, tmpl), -1);
    ASSERT_EQ(pdfEndTemplate(p.h), -1);
    zorva::GraphicsResources& res = testsupport::DocOf(p.h).Part<zorva::GraphicsResources>();
    std::string alias, content;
    std::array<double, 4> box{};
    std::array<double, 6> matrix{};
    int32_t source = 0;
    ASSERT_TRUE(res.GetRenderTemplateH(res.FindTemplateH(tmpl), alias, content, box, matrix, source));
    // 0.95 h = 19, x + w / 2 - 0.28 h = 94.4, y + 0.1 h = 7.
    const size_t mark = content.find(" 19.00 Tf 94.40 7.00 Td (?) Tj ET Q\n");
    EXPECT_NE(mark, std::string::npos) << content;
    EXPECT_EQ(content.find("(?) Tj", mark + 30), std::string::npos) << content;
}

TEST(SigFields, GeneratedAppearanceFollowsTheHeight) {
    // Label size 0.4 h between 4 and 12, vertically centred, 3 from the left.
    const struct {
        double w, h;
        const char* piece;
    } cases[] = {
        {120, 30, "BT\n/Helv 12 Tf\n0.3 0.3 0.3 rg\n3 9 Td\n(Signature) Tj\nET\nQ\n"},
        {120, 20, "/Helv 8 Tf\n0.3 0.3 0.3 rg\n3 6 Td\n"},
        {120, 5, "/Helv 4 Tf\n0.3 0.3 0.3 rg\n3 0.5 Td\n"},
        {200, 50, "q\n0.6 0.6 0.6 RG 1 w\n0.5 0.5 199 49 re S\nBT\n/Helv 12 Tf\n0.3 0.3 0.3 rg\n3 19 Td\n"},
    };
    for (const auto& c : cases) {
        const std::string content = zorva::SignatureAppearance(c.w, c.h);
        EXPECT_TRUE(Contains(content, c.piece)) << c.w << " x " << c.h << ": " << content;
    }
}

}  // namespace

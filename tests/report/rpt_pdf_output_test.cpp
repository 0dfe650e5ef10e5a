// A hand-built laid-out report exported to PDF and judged by qpdf, poppler
// and zbar.

#include "report/rpt_pdf_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "foundation/unicode_text.h"
#include "report/rpt_lir.h"
#include "report/rpt_measure.h"
#include "report/rpt_model.h"
#include "support/oracle.h"
#include "zorva/document.h"
#include "zorva/text.h"

namespace zorva {
namespace {

using testsupport::RunTool;

constexpr double kPtPerMm = 72 / 25.4;

TRptLirNode TextNode(double x, double y, double w, double h, const std::string& text,
                     const TRptStyle* style) {
    return RptLirTextNode(x, y, w, h, text, style, true);
}

// Uncompressed content of every page, as qpdf writes it in QDF form.
std::string QdfContent(const std::string& pdf, testsupport::TempDir& dir) {
    const std::string out = dir.Path("qdf.pdf");
    RunTool({"qpdf", "--qdf", "--object-streams=disable", pdf, out});
    return testsupport::ReadFile(out);
}

std::string PdfInfo(const std::string& pdf) { return RunTool({"pdfinfo", pdf}).output; }

TEST(RptPdfOutput, TwoPagesOfTextShapesLinesAndBarcode) {
    testsupport::TempDir dir;
    TRptLirDoc doc;
    doc.pageWidth = 210;
    doc.pageHeight = 297;
    auto style = std::make_unique<TRptStyle>();
    style->fontSize = 12;
    TRptStyle* s = doc.AdoptOwned(std::move(style));
    auto red = std::make_unique<TRptStyle>();
    red->backColor = 0x0000FF;  // byte 0 is red
    TRptStyle* filled = doc.AdoptOwned(std::move(red));

    TRptLirPage* p1 = doc.NewPage();
    p1->Add(TextNode(20, 20, 120, 8, "Łukasz Żółć", s));
    p1->Add(TextNode(20, 30, 120, 8, "Ελένη", s));
    p1->Add(RptLirRectNode(20, 50, 60, 20, nullptr, kRptShapeRectangle));
    p1->Add(RptLirRectNode(100, 150, 20, 10, filled, kRptShapeRectangle));
    TRptLirNode dashed = RptLirLineNode(20, 200, 190, 200, nullptr);
    dashed.dash = kRptDashDash;
    dashed.lineWidth = 0.5;
    p1->Add(dashed);
    TRptLirNode dotted = RptLirLineNode(20, 210, 190, 210, nullptr);
    dotted.dash = kRptDashDot;
    dotted.lineWidth = 0.1;
    p1->Add(dotted);
    TRptLirNode unknown = RptLirBlankNode();
    unknown.kind = 7;
    p1->Add(unknown);
    TRptLirNode emptyImage = RptLirBlankNode();
    emptyImage.kind = kRptLirImage;
    p1->Add(emptyImage);

    TRptLirPage* p2 = doc.NewPage();
    p2->Add(TextNode(20, 20, 150, 8, "Second page Ελένη", nullptr));
    TRptLirNode code = RptLirBlankNode();
    code.kind = kRptLirBarcode;
    code.barcodeType = 3;  // not QR: still drawn as a QR code
    code.text = "RPT-0042 order";
    code.x = 40;
    code.y = 60;
    code.w = 60;
    code.h = 60;
    p2->Add(code);

    const std::string path = dir.Path("report.pdf");
    std::string message;
    ASSERT_TRUE(RptExportPdfFile(doc, path, message)) << message;

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::string info = PdfInfo(path);
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    // 210 x 297 mm = 595.28 x 841.89 pt.
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +595\\.2[78]\\d* x 841\\.8[89]\\d* pts")))
        << info;

    const std::string page1 = RunTool({"pdftotext", "-enc", "UTF-8", "-f", "1", "-l", "1", path, "-"}).output;
    EXPECT_NE(page1.find("Łukasz Żółć"), std::string::npos) << page1;
    EXPECT_NE(page1.find("Ελένη"), std::string::npos) << page1;
    const std::string page2 = RunTool({"pdftotext", "-enc", "UTF-8", "-f", "2", "-l", "2", path, "-"}).output;
    EXPECT_NE(page2.find("Second page Ελένη"), std::string::npos) << page2;
    EXPECT_EQ(page1.find('?'), std::string::npos) << "no character may turn into a question mark: " << page1;

    // The filled rectangle at 100..120 mm x 150..160 mm is red; the outlined one is white inside.
    testsupport::Picture pic;
    ASSERT_TRUE(testsupport::RenderPagePoppler(path, 1, 72, pic));
    auto pixel = [&](double xmm, double ymm) {
        const int x = static_cast<int>(xmm * kPtPerMm), y = static_cast<int>(ymm * kPtPerMm);
        const size_t at =
            (static_cast<size_t>(y) * static_cast<size_t>(pic.width) + static_cast<size_t>(x)) * 3;
        return std::vector<int>{pic.rgb.at(at), pic.rgb.at(at + 1), pic.rgb.at(at + 2)};
    };
    EXPECT_EQ(pixel(110, 155), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(97, 155), (std::vector<int>{255, 255, 255})) << "nothing is filled left of the rectangle";
    EXPECT_EQ(pixel(50, 60), (std::vector<int>{255, 255, 255}))
        << "a rectangle without fill is only outlined";

    // Dash patterns: dashed 0.5 mm wide uses unit 1.417 pt (4.5 d, 2.8 d); a
    // dotted line of 0.1 mm uses the unit 0.6 (0.6, 1.32) with round caps.
    const std::string qdf = QdfContent(path, dir);
    EXPECT_TRUE(std::regex_search(qdf, std::regex("\\[6\\.37\\d* 3\\.96\\d*\\] 0 d"))) << "dashed pattern";
    EXPECT_TRUE(std::regex_search(qdf, std::regex("\\[0\\.6\\d* 1\\.32\\d*\\] 0 d"))) << "dotted pattern";
    EXPECT_TRUE(std::regex_search(qdf, std::regex("\\b1 J\\b"))) << "round caps for dots";

    // The barcode of page 2 reads back as a QR code.
    const std::string png = dir.Path("p2");
    ASSERT_EQ(
        RunTool({"pdftoppm", "-png", "-r", "150", "-f", "2", "-l", "2", "-singlefile", path, png}).status, 0);
    const testsupport::ToolResult zbar = RunTool({"zbarimg", "-q", png + ".png"});
    EXPECT_NE(zbar.output.find("QR-Code:RPT-0042 order"), std::string::npos) << zbar.output;

    const std::string fonts = RunTool({"pdffonts", path}).output;
    EXPECT_NE(fonts.find("yes"), std::string::npos) << "fonts are embedded: " << fonts;
}

TEST(RptPdfOutput, EmptyDocumentAndInMemoryOutput) {
    TRptLirDoc doc;
    doc.pageWidth = 100;
    doc.pageHeight = 50;
    void* pdf = nullptr;
    std::string message;
    ASSERT_TRUE(RptExportPdfCore(doc, "", &pdf, message)) << message;
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdfGetPageCount(pdf), 0);
    EXPECT_NE(pdfCloseFile(pdf), 0);
    uint32_t size = 0;
    const uint8_t* bytes = pdfGetBuffer(pdf, &size);
    ASSERT_NE(bytes, nullptr);
    testsupport::TempDir dir;
    const std::string path = dir.Path("empty.pdf");
    testsupport::WriteFile(path, std::string(reinterpret_cast<const char*>(bytes), size));
    pdfFreePDF(pdf);
    pdfDeletePDF(pdf);
    const testsupport::ToolResult pages = RunTool({"qpdf", "--show-npages", path});
    EXPECT_EQ(pages.output, "0\n");
}

TEST(RptPdfOutput, UnwritablePathFailsWhenTheFileIsWritten) {
    // The output file is only opened when the document is written, so the
    // close reports the failure.
    TRptLirDoc doc;
    doc.pageWidth = 100;
    doc.pageHeight = 50;
    doc.NewPage();
    std::string message;
    EXPECT_FALSE(RptExportPdfFile(doc, "/nonexistent-dir/sub/out.pdf", message));
    EXPECT_EQ(message, "pdfCloseFile failed");
}

// Width in points of text in the font the output selects for a style.
class WidthProbe {
public:
    explicit WidthProbe(const TRptStyle& style) : pdf_(pdfNewPDF()) {
        pdfCreateNewPDFA(pdf_, nullptr);
        pdfAppend(pdf_);
        const std::u16string name = RptUtf8ToUtf16(style.fontName);
        pdfSetFontExW(pdf_, reinterpret_cast<const uint16_t*>(name.c_str()), 0, 1, 2, style.fontSize);
    }
    ~WidthProbe() {
        pdfFreePDF(pdf_);
        pdfDeletePDF(pdf_);
    }
    double operator()(const std::string& text) const {
        const std::u16string t = RptUtf8ToUtf16(text);
        return pdfGetTextWidthW(pdf_, reinterpret_cast<const uint16_t*>(t.c_str()));
    }

private:
    void* pdf_;
};

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (c == ' ' || c == '\n') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// The measurer and the output agree: a text element as tall as the measurer
// says shows, in poppler's reading, every word in order on exactly the lines
// the words wrap to, and nothing below the element.
TEST(RptPdfOutput, MeasuredTextsShowEveryLineWhereTheMeasurerCounted) {
    TRptStyle style;  // Helvetica 10, 0.5 mm padding on each side
    style.padTop = 1;
    const double sizePt = style.fontSize;
    const WidthProbe width(style);
    const double greek = width("Ελένη"), name = width("Łukasz Żółć");
    ASSERT_GT(greek, 0);
    ASSERT_GT(name, 0);
    const double pad = (style.padLeft + style.padRight) * kPtPerMm;

    struct Case {
        const char* why;
        std::string text;
        double usablePt;  // the box for the text, padding excluded
        // Expected lines, top down: words wrap at blanks and never split, so
        // the box widths below fix the breaks whatever the exact metrics.
        std::vector<std::string> lines;
    } cases[] = {
        {"four Greek words, one a line: two do not fit 1.9 words",
         "Ελένη Ελένη Ελένη Ελένη",
         1.9 * greek,
         {"Ελένη", "Ελένη", "Ελένη", "Ελένη"}},
        {"Polish name twice, one name a line",
         "Łukasz Żółć Łukasz Żółć",
         name + 1,
         {"Łukasz Żółć", "Łukasz Żółć"}},
        {"explicit line feeds and an empty line between",
         "Ελένη\nŁukasz Żółć\n\nΕλένη",
         3 * name,
         {"Ελένη", "Łukasz Żółć", "", "Ελένη"}},
        {"a leading empty line takes its room", "\nŁukasz", 3 * name, {"", "Łukasz"}},
        {"a word wider than the box stays whole on one line", "ΕλένηΕλένηΕλένη", greek, {"ΕλένηΕλένηΕλένη"}},
        {"an element narrower than its padding still shows its words, one a line",
         "Ελένη Żółć",
         -pad / 2,
         {"Ελένη", "Żółć"}},
        {"backslashes are text, not flow commands", "C:\\temp \\el# x", 3 * name, {"C:\\temp \\el# x"}},
    };

    testsupport::TempDir dir;
    TRptPdfMeasurer measurer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const double wmm = (c.usablePt + pad) / kPtPerMm;
        const double h = measurer.MeasureHeight(c.text, wmm, &style, true);
        EXPECT_NEAR(h, static_cast<double>(c.lines.size()) * RptLineHeight(&style), 1e-9);

        TRptLirDoc doc;
        doc.pageWidth = 210;
        doc.pageHeight = 297;
        doc.NewPage()->Add(TextNode(20, 20, wmm, h, c.text, &style));
        const std::string path = dir.Path("measured.pdf");
        std::string message;
        ASSERT_TRUE(RptExportPdfFile(doc, path, message)) << message;
        EXPECT_EQ(RunTool({"qpdf", "--show-npages", path}).output, "1\n");

        // Poppler's words, grouped into lines by their distance below the
        // first line: the flow steps one font size per line.
        std::vector<testsupport::BBoxWord> words = testsupport::PdftotextBBoxWords(path, 1);
        ASSERT_FALSE(words.empty());
        std::stable_sort(words.begin(), words.end(), [](const auto& a, const auto& b) {
            return std::lround(a.yMin) != std::lround(b.yMin) ? a.yMin < b.yMin : a.xMin < b.xMin;
        });
        size_t firstLine = 0;
        while (firstLine < c.lines.size() && c.lines[firstLine].empty()) ++firstLine;
        const double firstTop = words.front().yMin - static_cast<double>(firstLine) * sizePt;
        std::vector<std::string> shown(c.lines.size());
        std::vector<std::string> order;
        for (const auto& w : words) {
            const long line = std::lround((w.yMin - firstTop) / sizePt);
            ASSERT_GE(line, 0) << w.text;
            ASSERT_LT(line, static_cast<long>(shown.size())) << "a line beyond the measured ones: " << w.text;
            std::string& s = shown[static_cast<size_t>(line)];
            s += (s.empty() ? "" : " ") + w.text;
            order.push_back(w.text);
            // Lines are a font size apart from below the top padding, so each
            // stays inside the element but for the last one's descenders
            // (under a quarter of the size in these fonts).
            EXPECT_LE(w.yMax, (20 + style.padTop + h) * kPtPerMm + 0.25 * sizePt) << w.text;
            EXPECT_LT(w.yMin, (20 + h) * kPtPerMm) << w.text;
        }
        EXPECT_EQ(shown, c.lines);
        EXPECT_EQ(order, Words(c.text)) << "every word, in order, unchanged";
    }
}

// A text taller than its fixed element is cut at the element's bottom; it
// never opens a page of its own that would take the later elements along.
TEST(RptPdfOutput, OverlongTextStopsAtItsElement) {
    TRptLirDoc doc;
    doc.pageWidth = 210;
    doc.pageHeight = 297;
    TRptLirPage* page = doc.NewPage();
    page->Add(TextNode(20, 20, 100, RptLineHeight(nullptr), "Firstline\nSecondline\nThirdline", nullptr));
    page->Add(TextNode(20, 60, 100, 8, "Afterwards", nullptr));
    testsupport::TempDir dir;
    const std::string path = dir.Path("overlong.pdf");
    std::string message;
    ASSERT_TRUE(RptExportPdfFile(doc, path, message)) << message;
    EXPECT_EQ(RunTool({"qpdf", "--show-npages", path}).output, "1\n");
    const std::string text = RunTool({"pdftotext", "-enc", "UTF-8", path, "-"}).output;
    EXPECT_NE(text.find("Firstline"), std::string::npos) << text;
    EXPECT_EQ(text.find("Secondline"), std::string::npos) << text;
    EXPECT_NE(text.find("Afterwards"), std::string::npos) << text;
}

}  // namespace
}  // namespace zorva

namespace zorva {
namespace {

// The content of page n (1-based) from qpdf's QDF form.
std::string PageContent(const std::string& qdf, int n) {
    const std::string mark = "%% Contents for page " + std::to_string(n);
    const size_t at = qdf.find(mark);
    if (at == std::string::npos) return {};
    const size_t end = qdf.find("endstream", at);
    return qdf.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(RptPdfOutput, FontsAlignmentShapesAndClippedContinuation) {
    testsupport::TempDir dir;
    TRptLirDoc doc;
    doc.pageWidth = 210;
    doc.pageHeight = 297;
    auto odd = std::make_unique<TRptStyle>();
    odd->hAlign = static_cast<TRptHAlign>(5);
    TRptStyle* oddAlign = doc.AdoptOwned(std::move(odd));
    auto right = std::make_unique<TRptStyle>();
    right->hAlign = kRptHAlignRight;
    TRptStyle* rightAlign = doc.AdoptOwned(std::move(right));
    auto shape = std::make_unique<TRptStyle>();
    shape->backColor = 0x00FF00;
    shape->borderWidth = 0.5;
    shape->borderColor = 0;
    TRptStyle* filledBordered = doc.AdoptOwned(std::move(shape));

    TRptLirPage* p1 = doc.NewPage();
    p1->Add(TextNode(20, 20, 150, 8, "Leftword", oddAlign));
    p1->Add(TextNode(20, 30, 150, 8, "Rightword", rightAlign));
    p1->Add(RptLirRectNode(20, 100, 40, 20, filledBordered, kRptShapeEllipse));
    // The second line of a two-line block whose first line was shown before.
    TRptLirNode rest = TextNode(20, 150, 150, 4.2336, "Hiddenline\nShownline", nullptr);
    rest.textSkip = 4.2336;
    p1->Add(rest);
    TRptLirPage* p2 = doc.NewPage();
    p2->Add(TextNode(20, 20, 150, 8, "Again", oddAlign));

    const std::string path = dir.Path("misc.pdf");
    std::string message;
    ASSERT_TRUE(RptExportPdfFile(doc, path, message)) << message;
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    const std::string qdf = QdfContent(path, dir);
    const std::string c1 = PageContent(qdf, 1);
    ASSERT_FALSE(c1.empty());
    // Ellipse with fill and border: filled and stroked in one operator.
    EXPECT_TRUE(std::regex_search(c1, std::regex("\\bB\\b"))) << c1;
    EXPECT_TRUE(std::regex_search(c1, std::regex("\\bre\\s+W\\s+n\\b"))) << "the continuation is clipped";

    const std::vector<testsupport::BBoxWord> words = testsupport::PdftotextBBoxWords(path, 1);
    auto find = [&](const std::string& t) {
        for (const auto& w : words)
            if (w.text == t) return w;
        return testsupport::BBoxWord{};
    };
    const double padL = (20 + 0.5) * kPtPerMm, padR = (20 + 150 - 0.5) * kPtPerMm;
    EXPECT_NEAR(find("Leftword").xMin, padL, 1.5) << "an unknown alignment is left";
    EXPECT_NEAR(find("Rightword").xMax, padR, 1.5) << "right alignment";
    const auto shown = find("Shownline");
    ASSERT_FALSE(shown.text.empty());
    EXPECT_NEAR(shown.yMin, 150 * kPtPerMm, 2.5) << "the shown line starts at the node's top";
    // Nothing of the skipped line shows above the node: the clip cuts it off.
    testsupport::Picture pic;
    ASSERT_TRUE(testsupport::RenderPagePoppler(path, 1, 100, pic));
    const double px = 100 / 25.4;
    int inked = 0;
    for (int y = static_cast<int>(145.5 * px); y < static_cast<int>(149.5 * px); ++y)
        for (int x = static_cast<int>(20 * px); x < static_cast<int>(60 * px); ++x) {
            const size_t at =
                (static_cast<size_t>(y) * static_cast<size_t>(pic.width) + static_cast<size_t>(x)) * 3;
            if (pic.rgb.at(at) < 200) ++inked;
        }
    EXPECT_EQ(inked, 0) << "the skipped line is clipped away";
    const auto hidden = find("Hiddenline");
    if (!hidden.text.empty()) {
        EXPECT_LT(hidden.yMax, 150 * kPtPerMm + 1) << "the skipped line lies above the node";
    }
}

}  // namespace
}  // namespace zorva

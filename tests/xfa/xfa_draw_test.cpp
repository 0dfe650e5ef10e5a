// Laid-out XFA pages drawn onto PDF pages, judged by poppler (text and
// pixels) and qpdf; the colour, edge and UTF-8 rules against the values the
// XFA conventions give.

#include "xfa/xfa_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/xml_tree.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "xfa/box_tree_support.h"
#include "xfa/xfa_node.h"
#include "zorva.h"

using namespace testsupport;
using namespace zorva::boxtest;

namespace zorva {
namespace {

constexpr double kPageW = 400, kPageH = 300;

// Draws the page box on a page of kPageW x kPageH and writes the file.
void DrawPage(const std::string& path, const TXfaLayoutBox& page, int32_t mode, const XfaRunSettings& run,
              bool topDown = false) {
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    pdfSetPageWidth(pdf, kPageW);
    pdfSetPageHeight(pdf, kPageH);
    if (topDown) pdfSetPageCoords(pdf, 1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    XfaRenderBoxTree(DocOf(pdf), page, kPageH, mode, run);
    pdfEndPage(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
}

std::string Text(const std::string& path) { return SqueezeBlanks(RunTool({"pdftotext", path, "-"}).output); }

// A pixel at 72 dpi: one point, y from the top of the page.
struct Pixels {
    int width = 0, height = 0;
    std::vector<Rgb> rgb;
    Rgb At(int x, int y) const { return rgb.at(static_cast<size_t>(y) * static_cast<size_t>(width) + x); }
};
Pixels Render(const std::string& path) {
    Pixels p;
    EXPECT_TRUE(RenderPage(path, 1, 72, p.width, p.height, p.rgb));
    return p;
}
bool Near(const Rgb& p, int r, int g, int b) {
    return std::abs(p.r - r) < 40 && std::abs(p.g - g) < 40 && std::abs(p.b - b) < 40;
}
std::string Show(const Rgb& p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
}

TEST(XfaDrawRules, ColoursEdgesAndUtf8) {
    struct ColorCase {
        const char* text;
        uint32_t expected;
    } colors[] = {
        {"255,0", 0},                                     // fewer than three parts: black
        {"300,-5,128", 255 | (0 << 8) | (128u << 16)},    // clamped
        {" 12 ,34,56,78", 12 | (34 << 8) | (56u << 16)},  // blanks before digits; a fourth part ignored
        {"0,128,255", (128 << 8) | (255u << 16)},
        {"a,b,c", 0},
        {",,9", 9u << 16},
    };
    for (const ColorCase& c : colors) EXPECT_EQ(ColorFromRgbAttr(c.text), c.expected) << c.text;

    // 0.5mm = 0.5 / 25.4 * 72 points; a percentage has nothing to refer to.
    struct EdgeCase {
        const char* edge;
        double width;
        uint32_t color;
    } edges[] = {
        {"<edge thickness='0.5mm'/>", 1.41732, 0},
        {"<edge thickness='2%'/>", 0, 0},
        {"<edge><color value='0,0,255'/></edge>", 1, 0xFF0000},
        {"<edge thickness='bogus'/>", 1, 0},
    };
    for (const EdgeCase& c : edges) {
        const auto tpl = Template(std::string("<subform><field name='f'><border>") + c.edge +
                                  "</border></field></subform>");
        const XfaNode* border = Named(tpl.get(), "f")->border;
        ASSERT_NE(border, nullptr);
        uint32_t color = 7;
        double width = -1;
        EdgeColorAndWidth(border->FindChildCls(TXfaClass::Edge), color, width);
        EXPECT_NEAR(width, c.width, 1e-4) << c.edge;
        EXPECT_EQ(color, c.color) << c.edge;
    }

    struct Utf8Case {
        std::string bytes;
        std::u16string units;
    } texts[] = {
        {"Caf\xC3\xA9 \xE2\x82\xAC", u"Caf\u00E9 \u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a pair above U+FFFF
        {"ab\xE2\x82", u"ab\u00E2\u0082"},    // a cut sequence stays bytes
        {"\x80x", u"\u0080x"},                // a stray continuation byte
    };
    for (const Utf8Case& c : texts) EXPECT_EQ(Utf8ToU16(c.bytes), c.units) << c.bytes;
}

// A form with a bordered field, a draw and a table of two rows, its texts
// accented: all reach the page as those characters, in table cells too.
TEST(XfaDraw, AccentedTextsBordersAndFillsReachThePage) {
    if (ToolsMissing({"pdftotext", "pdftoppm", "qpdf"})) GTEST_SKIP() << "poppler or qpdf missing";
    const auto tpl = Template(
        "<subform name='form'>"
        "<field name='name'><ui><textEdit/></ui>"
        "<border><edge thickness='2pt'><color value='255,0,0'/></edge><fill><color "
        "value='0,0,255'/></fill></border>"
        "<caption reserve='60pt'><value><text>Pr\xC3\xA9nom</text></value></caption></field>"
        "<draw name='title'><value><text>Caf\xC3\xA9</text></value></draw>"
        "<subform name='grid' layout='table'>"
        "<subform name='r0' layout='row'><draw name='c0'><para "
        "hAlign='CENTER'/><value><text>x</text></value></draw>"
        "<field name='c1'><border><fill><color value='0,255,0'/></fill></border></field></subform>"
        "</subform>"
        "<subform name='empty' layout='table'><border><fill><color "
        "value='255,0,0'/></fill></border></subform>"
        "</subform>");
    const XfaNode* root = tpl.get();
    TXfaLayoutBox page = Box(nullptr, kXfaBoxContainer, 0, 0, kPageW, kPageH);
    page.children.push_back(Box(Named(root, "name"), kXfaBoxField, 20, 20, 240, 30,
                                "Gr\xC3\xBC\xC3\x9F"
                                "e"));
    page.children.push_back(Box(Named(root, "title"), kXfaBoxText, 20, 70, 200, 20,
                                "Caf\xC3\xA9 \xE2\x82\xAC"
                                "5"));
    TXfaLayoutBox grid = Box(Named(root, "grid"), kXfaBoxContainer, 20, 120, 300, 40);
    TXfaLayoutBox row = Box(Named(root, "r0"), kXfaBoxContainer, 20, 120, 300, 40);
    row.children.push_back(Box(Named(root, "c0"), kXfaBoxText, 20, 120, 150, 40, "Zo\xC3\xAB"));
    row.children.push_back(Box(Named(root, "c1"), kXfaBoxField, 170, 120, 150, 40,
                               "\xC3\x9C"
                               "ber"));
    grid.children.push_back(std::move(row));
    page.children.push_back(std::move(grid));
    // A table subform without rows draws nothing, not even its red fill.
    page.children.push_back(Box(Named(root, "empty"), kXfaBoxContainer, 20, 200, 100, 50));

    TempDir dir;
    const std::string path = dir.Path("accents.pdf");
    DrawPage(path, page, kXfaRenderStatic, XfaRunSettings{});
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(path, &report)) << report;
    const std::string text = Text(path);
    for (const char* word : {"Pr\xC3\xA9nom",
                             "Gr\xC3\xBC\xC3\x9F"
                             "e",
                             "Caf\xC3\xA9",
                             "\xE2\x82\xAC"
                             "5",
                             "Zo\xC3\xAB",
                             "\xC3\x9C"
                             "ber"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " missing from: " << text;

    const Pixels px = Render(path);
    ASSERT_EQ(px.width, 400);
    EXPECT_TRUE(Near(px.At(250, 25), 0, 0, 255)) << "field fill " << Show(px.At(250, 25));
    EXPECT_TRUE(Near(px.At(20, 35), 255, 0, 0)) << "field edge " << Show(px.At(20, 35));
    EXPECT_TRUE(Near(px.At(310, 125), 0, 255, 0)) << "cell fill " << Show(px.At(310, 125));
    EXPECT_TRUE(Near(px.At(70, 225), 255, 255, 255)) << "empty table " << Show(px.At(70, 225));

    // The CENTER cell's word sits about the middle of its 150-point column.
    bool found = false;
    for (const BBoxWord& w : PdftotextBBoxWords(path, 1)) {
        if (w.text != "Zo\xC3\xAB") continue;
        found = true;
        EXPECT_NEAR((w.xMin + w.xMax) / 2, 95, 3);
    }
    EXPECT_TRUE(found);
}

// Render mode 1 leaves to the widgets what they show; mode 0 draws it all.
TEST(XfaDraw, RenderModesLeaveWidgetValuesOut) {
    if (ToolsMissing({"pdftotext", "pdftoppm"})) GTEST_SKIP() << "poppler missing";
    const auto tpl = Template(
        "<subform name='form'>"
        "<field name='edit'><ui><textEdit/></ui><caption reserve='50pt'><value><text>Label</text></value>"
        "</caption></field>"
        "<field name='plain'/>"
        "<field name='image'><ui><imageEdit/></ui></field>"
        "<field name='go'><ui><button/></ui><caption><value><text>Send</text></value></caption></field>"
        "<field "
        "name='tick'><ui><checkButton/></ui><caption><value><text>Agree</text></value></caption></field>"
        "</subform>");
    const XfaNode* root = tpl.get();
    TXfaLayoutBox page = Box(nullptr, kXfaBoxContainer, 0, 0, kPageW, kPageH);
    page.children.push_back(Box(Named(root, "edit"), kXfaBoxField, 20, 20, 250, 20, "EditValue"));
    page.children.push_back(Box(Named(root, "plain"), kXfaBoxField, 20, 50, 250, 20, "PlainValue"));
    page.children.push_back(Box(Named(root, "image"), kXfaBoxField, 20, 80, 250, 20, "ImageValue"));
    page.children.push_back(Box(Named(root, "go"), kXfaBoxField, 20, 110, 100, 30));
    page.children.push_back(Box(Named(root, "tick"), kXfaBoxField, 20, 160, 30, 30, "1"));

    struct Case {
        int32_t mode;
        std::vector<const char*> shown, hidden;
        bool buttonFace, checkMark;
    } cases[] = {
        {kXfaRenderStatic,
         {"Label", "EditValue", "PlainValue", "ImageValue", "Send", "Agree"},
         {},
         true,
         true},
        {kXfaRenderWidgets,
         {"Label", "PlainValue", "ImageValue", "Agree"},
         {"EditValue", "Send"},
         false,
         false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.Path("modes.pdf");
        DrawPage(path, page, c.mode, XfaRunSettings{});
        const std::string text = Text(path);
        for (const char* w : c.shown) EXPECT_NE(text.find(w), std::string::npos) << c.mode << " lacks " << w;
        for (const char* w : c.hidden) EXPECT_EQ(text.find(w), std::string::npos) << c.mode << " shows " << w;
        const Pixels px = Render(path);
        // The face is grey (0xC0) away from the caption; the bevel and outline elsewhere.
        EXPECT_EQ(Near(px.At(28, 135), 0xC0, 0xC0, 0xC0), c.buttonFace)
            << c.mode << " " << Show(px.At(28, 135));
        // The check mark fills part of the middle of its 30-point box.
        int dark = 0;
        for (int y = 165; y < 185; ++y)
            for (int x = 25; x < 45; ++x) dark += px.At(x, y).r < 100 ? 1 : 0;
        EXPECT_EQ(dark > 20, c.checkMark) << c.mode << " dark " << dark;
    }
}

// A value wider than its box keeps the longest prefix that fits w - 2
// points; in expand mode it is whole. Helvetica widths (font metrics,
// 1/1000 em): A 667, B 667, C 722, D 722, E 667, F 611, G 778, H 722,
// I 278, so at 10 points ABCDEFGH is 55.56 and ABCDEFGHI 58.34 > 58.
TEST(XfaDraw, LongValuesAreCutUnlessExpanding) {
    if (ToolsMissing({"pdftotext"})) GTEST_SKIP() << "pdftotext missing";
    const auto tpl =
        Template("<subform><field name='f'/><draw name='d'><value><text>x</text></value></draw></subform>");
    struct Case {
        int32_t expand;
        const char* field;
        const char* draw;  // a draw text has no pad: 60 points hold ABCDEFGHI (58.34)
    } cases[] = {
        {0, "ABCDEFGH", "ABCDEFGHI"},
        {1, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
    };
    for (const Case& c : cases) {
        TXfaLayoutBox page = Box(nullptr, kXfaBoxContainer, 0, 0, kPageW, kPageH);
        page.children.push_back(Box(Named(tpl.get(), "f"), kXfaBoxField, 20, 20, 60, 20, "ABCDEFGHIJKLMNOP"));
        page.children.push_back(Box(Named(tpl.get(), "d"), kXfaBoxText, 20, 60, 60, 20, "ABCDEFGHIJKLMNOP"));
        TempDir dir;
        const std::string path = dir.Path("cut.pdf");
        XfaRunSettings run;
        run.expandMode = c.expand;
        // Top-down host coordinates must not move the drawing.
        DrawPage(path, page, kXfaRenderStatic, run, c.expand != 0);
        std::vector<std::string> words;
        for (const BBoxWord& w : PdftotextBBoxWords(path, 1)) {
            words.push_back(w.text);
            EXPECT_LT(w.yMin, 90) << w.text << " drawn off its box";
        }
        EXPECT_EQ(words, (std::vector<std::string>{c.field, c.draw})) << "expand " << c.expand;
    }
}

// A box tree far deeper than any form nests is drawn without exhausting
// the stack.
TEST(XfaDraw, DeepBoxTreesDoNotRecurse) {
    TXfaLayoutBox root;
    TXfaLayoutBox* at = &root;
    for (int i = 0; i < 100000; ++i) {
        at->children.emplace_back();
        at = &at->children.back();
    }
    at->kind = kXfaBoxText;
    at->text = "deep";
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, "");
    pdfAppend(pdf);
    XfaRenderBoxTree(DocOf(pdf), root, 792, kXfaRenderStatic, XfaRunSettings{});
    pdfEndPage(pdf);
    pdfDeletePDF(pdf);
}

}  // namespace
}  // namespace zorva

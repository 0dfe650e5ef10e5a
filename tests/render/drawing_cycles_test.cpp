// Hostile pages that draw an object inside itself (a form, two forms each
// drawing the other, a tiling pattern, a Type 3 glyph, a soft mask), and a
// fan-out of forms that multiplies to 10^20 drawings: rendering, text
// extraction and the content walk each finish, bounded, and tell what they
// left out. The work is judged by counts, not time: a render budget far
// below the default would be reported as used up if the cycle were
// followed, and the content walk's callbacks are counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "support/peak_memory.h"
#include "zorva.h"

using namespace testsupport;

namespace {

const std::string kForm = "/Type /XObject /Subtype /Form /BBox [0 0 200 200]";

// Ten drawings of the next form per level, twenty levels: 10^20 leaves.
// Each level names the next form differently, so nothing repeats on the
// chain; the first level also paints a square of one point at the corner.
std::string FanOutPdf() {
    std::vector<std::string> objects;
    constexpr int kLevels = 20;
    for (int i = 0; i < kLevels; ++i) {
        const std::string next = "/X" + std::to_string(i + 1);
        std::string draws = i == 0 ? "0 0 1 1 re f " : "";
        for (int k = 0; k < 10 && i + 1 < kLevels; ++k) draws += next + " Do ";
        if (i + 1 == kLevels) draws = "0 0 1 1 re f BT /F1 9 Tf (leaf) Tj ET";
        const std::string resources = i + 1 < kLevels ? " /Resources << /XObject << " + next + " " +
                                                            std::to_string(6 + i) + " 0 R >> >>"
                                                      : "";
        objects.push_back(StreamObj(kForm + resources, draws));
    }
    return OnePagePdf(200, 200, "<< /XObject << /X0 5 0 R >> >>", "/X0 Do", objects);
}

struct Hostile {
    const char* label;
    std::string pdf;
    const char* cut;  // the name the warnings of the cycle give
};

std::vector<Hostile> HostilePages() {
    const std::string font = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
    return {
        {"form drawing itself twice",
         OnePagePdf(200, 200, "<< /XObject << /Fm0 5 0 R >> >>", "/Fm0 Do",
                    {StreamObj(kForm + " /Resources << " + font + " /XObject << /Fm0 5 0 R >> >>",
                               "0 0 10 10 re f BT /F1 12 Tf 20 20 Td (self) Tj ET /Fm0 Do /Fm0 Do")}),
         "Fm0"},
        {"two forms drawing each other",
         OnePagePdf(
             200, 200, "<< /XObject << /A 5 0 R >> >>", "/A Do",
             {StreamObj(kForm + " /Resources << " + font + " /XObject << /B 6 0 R >> >>",
                        "0 0 10 10 re f BT /F1 12 Tf 20 20 Td (a) Tj ET /B Do /B Do"),
              StreamObj(kForm + " /Resources << /XObject << /A 5 0 R >> >>", "5 5 10 10 re f /A Do /A Do")}),
         "A"},
        {"tiling pattern painting with itself",
         OnePagePdf(200, 200, "<< /Pattern << /P 5 0 R >> >>", "/Pattern cs /P scn 0 0 200 200 re f",
                    {StreamObj("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] "
                               "/XStep 20 /YStep 20 /Resources << /Pattern << /P 5 0 R >> >>",
                               "0 0 10 10 re f /Pattern cs /P scn 0 0 20 20 re f /P scn 5 5 5 5 re f")}),
         "P"},
        {"Type 3 glyph showing itself",
         OnePagePdf(
             200, 200, "<< /Font << /T 5 0 R >> >>", "BT /T 40 Tf 10 10 Td (AA) Tj ET",
             {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
              "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [65 /a] >> "
              "/FirstChar 65 /LastChar 65 /Widths [1000] /Resources << /Font << /T 5 0 R >> >> >>",
              StreamObj("", "1000 0 0 0 1000 1000 d1 0 0 500 500 re f BT /T 1 Tf (AA) Tj ET")}),
         "T"},
        {"soft mask drawn with itself",
         OnePagePdf(200, 200, "<< /ExtGState << /GS 5 0 R >> >>", "/GS gs 0 0 100 100 re f",
                    {"<< /Type /ExtGState /SMask << /S /Luminosity /G 6 0 R >> >>",
                     StreamObj(kForm + " /Group << /S /Transparency /CS /DeviceRGB >> "
                                       "/Resources << /ExtGState << /GS 5 0 R >> >>",
                               "1 g /GS gs 0 0 50 50 re f")}),
         "GS"},
    };
}

// The document's log, one message per entry.
std::vector<std::string> Log(void* pdf) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < pdfGetErrLogMessageCount(pdf); ++i) {
        ZorvaErrLogRecord record{};
        if (pdfGetErrLogMessage(pdf, i, &record) == -1 && record.message) out.push_back(record.message);
    }
    return out;
}

bool Has(const std::vector<std::string>& log, const std::string& a, const std::string& b = "") {
    return std::any_of(log.begin(), log.end(), [&](const std::string& m) {
        return m.find(a) != std::string::npos && m.find(b) != std::string::npos;
    });
}

std::string Joined(const std::vector<std::string>& log) {
    std::string all;
    for (const std::string& m : log) all += m + "\n";
    return all;
}

// A new document with every page of pdf imported; null when that fails.
void* Imported(const std::string& pdf) {
    void* doc = pdfNewPDF();
    if (pdfCreateNewPDFA(doc, "") != -1 ||
        pdfOpenImportBuffer(doc, pdf.data(), static_cast<uint32_t>(pdf.size())) != 0 ||
        pdfImportPDFFile(doc) < 1) {
        pdfDeletePDF(doc);
        return nullptr;
    }
    pdfClearErrorLog(doc);
    return doc;
}

struct Walked {
    std::vector<std::string> render, text, parse, edit;
    bool rendered = false, extracted = false, parsed = false, taken = false;
    int64_t rectangles = 0;  // re operators the content walk passed on
};

// The page rendered, its text extracted, its content walked and taken apart
// by a parser context, each with the log it left.
Walked WalkAll(const std::string& pdf, const TempDir& dir, int32_t renderBudget) {
    Walked w;
    void* doc = Imported(pdf);
    if (!doc) return w;
    if (renderBudget > 0) pdfSetRenderBudget(doc, renderBudget);
    w.rendered = pdfRenderPageToImageA(doc, 1, dir.Path("page.bmp").c_str(), 72, 0, 0, 0, 0, 0, 3) == -1;
    w.render = Log(doc);
    pdfClearErrorLog(doc);
    const uint16_t* text = nullptr;
    uint32_t length = 0;
    w.extracted = pdfExtractText(doc, 1, 0, nullptr, &text, &length) == -1;
    w.text = Log(doc);
    pdfClearErrorLog(doc);
    ZorvaParseInterface parser{};
    parser.rectangle = [](void* user, const void*, double, double, double, double) {
        ++*static_cast<int64_t*>(user);
    };
    if (pdfEditPage(doc, 1) == -1) {
        w.parsed = pdfParseContent(doc, &w.rectangles, &parser) == -1;
        pdfEndPage(doc);
    }
    w.parse = Log(doc);
    pdfClearErrorLog(doc);
    void* ctx = psrCreateParserContext();
    ZorvaContent content{};
    w.taken = psrParsePage(doc, ctx, nullptr, nullptr, 1, 0, nullptr, &content) == -1;
    w.edit = Log(doc);
    psrDeleteParserContext(&ctx);
    pdfDeletePDF(doc);
    return w;
}

TEST(DrawingCycles, ObjectDrawnInsideItselfIsSkippedWithAWarning) {
    TempDir dir;
    for (const Hostile& h : HostilePages()) {
        SCOPED_TRACE(h.label);
        // Followed to the stack's end, each of these pages needs millions of
        // operators; skipped where it repeats, a few thousand.
        const Walked w = WalkAll(h.pdf, dir, 200000);
        ASSERT_TRUE(w.rendered) << Joined(w.render);
        EXPECT_TRUE(Has(w.render, "RenderPageToImage: Warning: page 1: ", std::string("\"") + h.cut + "\""))
            << Joined(w.render);
        EXPECT_FALSE(Has(w.render, "render budget")) << Joined(w.render);
        EXPECT_TRUE(w.extracted);
        EXPECT_TRUE(w.parsed);
        EXPECT_TRUE(w.taken) << Joined(w.edit);
        // Only forms are walked for text and content; their cycles are told.
        // The tiling pattern, glyph and mask are not entered there.
        const bool form = std::string(h.cut) == "Fm0" || std::string(h.cut) == "A";
        if (form) {
            EXPECT_TRUE(Has(w.text, "ExtractText: Warning: page 1: form \"", "drawn inside itself; skipped"))
                << Joined(w.text);
            EXPECT_TRUE(
                Has(w.parse, "ParseContent: Warning: page 1: form \"", "drawn inside itself; skipped"))
                << Joined(w.parse);
            EXPECT_TRUE(Has(w.edit, "psrParsePage: Warning: page 1: form \"", "drawn inside itself; skipped"))
                << Joined(w.edit);
            EXPECT_LT(w.rectangles, 100000);
        }
    }
}

TEST(DrawingCycles, FanOutEndsAtTheBudgetWithWhatWasDrawn) {
    TempDir dir;
    const std::string pdf = FanOutPdf();
    const Walked w = WalkAll(pdf, dir, 1000000);
    ASSERT_TRUE(w.rendered) << Joined(w.render);
    EXPECT_TRUE(Has(w.render, "RenderPageToImage: Warning: page 1: drawing stopped after 1000000 operators"))
        << Joined(w.render);
    EXPECT_TRUE(Has(w.text, "ExtractText: Warning: page 1: forms past ", "skipped")) << Joined(w.text);
    EXPECT_TRUE(Has(w.parse, "ParseContent: Warning: page 1: forms past ", "skipped")) << Joined(w.parse);
    EXPECT_LT(w.rectangles, 3000000);
    // What was drawn before the budget ran out stays: the first level's
    // black square of one point at the page's corner, the bottom left pixel
    // (the first of an uncompressed BMP's bottom-up rows).
    const std::string bmp = ReadFile(dir.Path("page.bmp"));
    ASSERT_GE(bmp.size(), 58u);
    const uint32_t data = static_cast<uint8_t>(bmp[10]) | static_cast<uint8_t>(bmp[11]) << 8 |
                          static_cast<uint8_t>(bmp[12]) << 16 |
                          static_cast<uint32_t>(static_cast<uint8_t>(bmp[13])) << 24;
    ASSERT_LT(data + 2, bmp.size());
    EXPECT_EQ(bmp.substr(data, 3), std::string(3, '\0'));
}

TEST(DrawingCycles, TheDefaultBudgetEndsTheFanOutWithinItsMemory) {
    // In a child with its address space capped: 64 MB, 1.5 times the file
    // and the page surface (200 x 200 pixels, nine sub-pixels of four bytes).
    const std::string pdf = FanOutPdf();
    const rlim_t extra = 64u * 1024 * 1024 + pdf.size() * 3 / 2 + 200u * 200 * 9 * 4;
    TempDir dir;
    const int result = RunInChild(
        [&] {
            void* doc = Imported(pdf);
            if (!doc) return 1;
            const bool rendered =
                pdfRenderPageToImageA(doc, 1, dir.Path("page.png").c_str(), 72, 0, 0, 0, 0, 0, 2) == -1;
            const bool told = Has(Log(doc), "page 1: drawing stopped after " +
                                                std::to_string(pdfGetRenderBudget(doc)) + " operators");
            pdfDeletePDF(doc);
            return rendered && told ? 0 : 2;
        },
        [&] { LimitAddressSpaceAbove(extra); });
    EXPECT_EQ(result, 0);
}

TEST(DrawingCycles, BudgetSetting) {
    void* doc = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(doc, ""), -1);
    const int32_t standard = pdfGetRenderBudget(doc);
    EXPECT_EQ(standard, 20000000);
    struct Case {
        int32_t set;
        int32_t got;
    };
    for (const Case& c : {Case{5000, 5000}, Case{0, standard}, Case{-3, standard}, Case{1, 1}})
        EXPECT_TRUE(pdfSetRenderBudget(doc, c.set) == -1 && pdfGetRenderBudget(doc) == c.got) << c.set;
    pdfDeletePDF(doc);
    EXPECT_EQ(pdfSetRenderBudget(nullptr, 10), 0);
    EXPECT_EQ(pdfGetRenderBudget(nullptr), 0);
}

}  // namespace

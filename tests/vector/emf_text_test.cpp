#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/metafile_writer.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "vector/emf/emf_conv.h"
#include "vector/emf/emf_converter.h"

// The content text of the EMF text writer for one ExtTextOut record, driven
// on a converter with hand-set state. Expected lines are worked out from the
// documented rules (derivations beside the rows). Unless a row says
// otherwise: reference (100, 200), no transform, font height 12, TA_TOP (the
// baseline 0.8 x 12 = 9.6 below the reference), black text, TRANSPARENT
// background, font resource F1 from the host, no glyph strings.

namespace {

using testsupport::EmfWriter;
using testsupport::MfPoint;
namespace mf = testsupport::mf;
using testsupport::RunTool;
using testsupport::UnderCi;
using zorva::EmfConv;

struct Harness {
    Harness(std::string b, std::string defFont, uint32_t flags = 0)
        : bytes(std::move(b)),
          font(std::move(defFont)),
          conv(bytes, font, imageCb, fontCb, glyphCb, flags, 4) {}
    std::string bytes;
    std::string font;
    zorva::MetafileImageCallback imageCb;
    zorva::MetafileFontCallback fontCb;
    zorva::MetafileGlyphCallback glyphCb;
    EmfConv conv;
};

uint32_t U32At(const std::string& s, size_t at) { return testsupport::mfbytes::GetU32(s, at); }

// "<" and four upper-case hex digits per unit, ">": a glyph string as a
// host font would give it.
std::string HexUnits(const std::string&, std::u16string_view units) {
    std::string s = "<";
    char buf[8];
    for (const char16_t u : units) {
        std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(u));
        s += buf;
    }
    return s + ">";
}

// The fill colour and text state lines before the matrix.
const std::string kBlackF1 = "0.000 0.000 0.000 rg\nBT\n0 Tr\n/F1 12.000 Tf\n";

// The upright matrix at scale 1 and a position.
std::string Tm(const char* x, const char* y) {
    return std::string("1.000 0.000 0.000 -1.000 ") + x + " " + y + " Tm\n";
}

using Prepare = std::function<void(Harness&)>;

struct Row {
    const char* name;
    std::function<void(EmfWriter&)> write;  // the text record, last
    Prepare prepare;
    std::string expected;
    int mode = 0;
    // Changes to the finished bytes, given the record's offset.
    std::function<void(std::string&, size_t)> patch = nullptr;
};

void W(EmfWriter& w, const std::u16string& text, const std::vector<int32_t>& dx = {}, uint32_t options = 0) {
    w.ExtTextOutW(100, 200, text, options, dx);
}

void RunRows(const std::vector<Row>& rows, const std::string& defFont = "F0", uint32_t flags = 0) {
    for (const Row& row : rows) {
        EmfWriter w(0, 0, 1000, 1000);
        row.write(w);
        const size_t pos = w.LastRecordOffset();
        std::string bytes = w.Finish();
        if (row.patch) row.patch(bytes, pos);
        Harness h(bytes, defFont, flags);
        h.conv.fontRes = "F1";
        h.conv.fontResolved = true;
        h.conv.bkMode = 1;
        if (row.prepare) row.prepare(h);
        // As the record loop does: the record's end bounds its reads.
        h.conv.recEnd = static_cast<int64_t>(pos + U32At(h.bytes, pos + 4));
        const bool wide = U32At(h.bytes, pos) == mf::EMR_EXTTEXTOUTW;
        h.conv.EmitText(static_cast<int64_t>(pos), wide, row.mode);
        EXPECT_EQ(h.conv.content, row.expected) << row.name;
    }
}

void Unresolved(Harness& h) {
    h.conv.fontRes.clear();
    h.conv.fontResolved = false;
}

TEST(EmfText, ExtTextOutPlacesAndPaintsItsRun) {
    const std::vector<Row> rows = {
        {"two units, top aligned", [](EmfWriter& w) { W(w, u"Ab"); }, nullptr,
         kBlackF1 + Tm("100.000", "209.600") + "(Ab) Tj\nET\n"},
        {"advances 7 7 place each glyph",
         [](EmfWriter& w) {
             W(w, u"Ab", {7, 7});
         },
         nullptr,
         kBlackF1 + Tm("100.000", "209.600") + "(A) Tj\n" + Tm("107.000", "209.600") + "(b) Tj\nET\n"},
        // Scale 2: the reference maps to (200, 400); right alignment moves it
        // 2 x 50 left; the baseline is 0.8 x 12 x 2 below.
        {"right aligned at scale 2",
         [](EmfWriter& w) {
             W(w, u"Ab", {20, 30});
         },
         [](Harness& h) {
             h.conv.hasXform = true;
             h.conv.m11 = h.conv.m22 = 2;
             h.conv.textAlign = mf::TA_RIGHT;
         },
         kBlackF1 + "2.000 0.000 0.000 -2.000 100.000 419.200 Tm\n(A) Tj\n" +
             "2.000 0.000 0.000 -2.000 140.000 419.200 Tm\n(b) Tj\nET\n"},
        // Half the run of 14 to the left.
        {"centred",
         [](EmfWriter& w) {
             W(w, u"Ab", {7, 7});
         },
         [](Harness& h) { h.conv.textAlign = mf::TA_CENTER; },
         kBlackF1 + Tm("93.000", "209.600") + "(A) Tj\n" + Tm("100.000", "209.600") + "(b) Tj\nET\n"},
        // Without advances the run has no width to align.
        {"right aligned without advances", [](EmfWriter& w) { W(w, u"Ab"); },
         [](Harness& h) { h.conv.textAlign = mf::TA_RIGHT; },
         kBlackF1 + Tm("100.000", "209.600") + "(Ab) Tj\nET\n"},
        {"baseline", [](EmfWriter& w) { W(w, u"Ab"); },
         [](Harness& h) { h.conv.textAlign = mf::TA_BASELINE; },
         kBlackF1 + Tm("100.000", "200.000") + "(Ab) Tj\nET\n"},
        // 0.2 x 12 above the bottom.
        {"bottom", [](EmfWriter& w) { W(w, u"Ab"); }, [](Harness& h) { h.conv.textAlign = mf::TA_BOTTOM; },
         kBlackF1 + Tm("100.000", "197.600") + "(Ab) Tj\nET\n"},
        // The baseline points up the page; the second glyph is 7 up (device y - 7).
        {"escapement 900",
         [](EmfWriter& w) {
             W(w, u"Ab", {7, 7});
         },
         [](Harness& h) { h.conv.fontEsc = 900; },
         kBlackF1 + "0.000 -1.000 -1.000 0.000 100.000 209.600 Tm\n(A) Tj\n" +
             "0.000 -1.000 -1.000 0.000 100.000 202.600 Tm\n(b) Tj\nET\n"},
        // The box: 0.85 x 12 above the baseline, 14 wide, 1.05 x 12 tall; the
        // bold outline is max(0.1, 0.025 x 12) wide.
        {"bold without a resource, opaque",
         [](EmfWriter& w) {
             W(w, u"Ab", {7, 7});
         },
         [](Harness& h) {
             Unresolved(h);
             h.conv.fontBold = true;
             h.conv.bkMode = 2;
         },
         "1.000 1.000 1.000 rg\n100.000 199.400 14.000 12.600 re f\n0.000 0.000 0.000 rg\n0.000 0.000 0.000 "
         "RG\n"
         "0.300 w\n[] 0 d\nBT\n2 Tr\n/F0 12.000 Tf\n" +
             Tm("100.000", "209.600") + "(A) Tj\n" + Tm("107.000", "209.600") + "(b) Tj\nET\n"},
        // 0.025 x 2 = 0.05 is below the floor. Height 2: baseline 1.6 below.
        {"thin bold", [](EmfWriter& w) { W(w, u"Ab"); },
         [](Harness& h) {
             Unresolved(h);
             h.conv.fontBold = true;
             h.conv.fontHeight = 2;
         },
         "0.000 0.000 0.000 rg\n0.000 0.000 0.000 RG\n0.100 w\n[] 0 d\nBT\n2 Tr\n/F0 2.000 Tf\n" +
             Tm("100.000", "201.600") + "(Ab) Tj\nET\n"},
        {"bold from the host", [](EmfWriter& w) { W(w, u"Ab"); }, [](Harness& h) { h.conv.fontBold = true; },
         kBlackF1 + Tm("100.000", "209.600") + "(Ab) Tj\nET\n"},
        // The background colour is grey; the record's own rectangle is not used.
        {"opaque option in transparent mode",
         [](EmfWriter& w) {
             W(w, u"Ab", {7, 7}, mf::ETO_OPAQUE);
         },
         [](Harness& h) { h.conv.bkR = h.conv.bkG = h.conv.bkB = 0.5; },
         "0.500 0.500 0.500 rg\n100.000 199.400 14.000 12.600 re f\n" + kBlackF1 + Tm("100.000", "209.600") +
             "(A) Tj\n" + Tm("107.000", "209.600") + "(b) Tj\nET\n"},
        {"opaque without advances has no box", [](EmfWriter& w) { W(w, u"Ab", {}, mf::ETO_OPAQUE); },
         [](Harness& h) { h.conv.bkMode = 2; }, kBlackF1 + Tm("100.000", "209.600") + "(Ab) Tj\nET\n"},
        // The slant adds 0.21 x a to c.
        {"italic without a resource", [](EmfWriter& w) { W(w, u"Ab"); },
         [](Harness& h) {
             Unresolved(h);
             h.conv.fontItalic = true;
         },
         "0.000 0.000 0.000 rg\nBT\n0 Tr\n/F0 12.000 Tf\n1.000 0.000 0.210 -1.000 100.000 209.600 Tm\n(Ab) "
         "Tj\nET\n"},
        {"italic from the host", [](EmfWriter& w) { W(w, u"Ab"); },
         [](Harness& h) { h.conv.fontItalic = true; }, kBlackF1 + Tm("100.000", "209.600") + "(Ab) Tj\nET\n"},
        // 0.06 x 12 wide, 0.15 x 12 below the baseline, as long as the advances.
        {"underline",
         [](EmfWriter& w) {
             W(w, u"Ab", {7, 7});
         },
         [](Harness& h) {
             h.conv.fontUnderline = true;
             h.conv.txR = 1;
         },
         "1.000 0.000 0.000 rg\nBT\n0 Tr\n/F1 12.000 Tf\n" + Tm("100.000", "209.600") + "(A) Tj\n" +
             Tm("107.000", "209.600") + "(b) Tj\nET\n" +
             "1.000 0.000 0.000 RG\n0.720 w\n[] 0 d\n100.000 211.400 m\n114.000 211.400 l S\n"},
        {"underline without advances", [](EmfWriter& w) { W(w, u"Ab"); },
         [](Harness& h) { h.conv.fontUnderline = true; },
         kBlackF1 + Tm("100.000", "209.600") + "(Ab) Tj\nET\n"},
        // A world transform moves the reference; the size stays the font's.
        {"translated", [](EmfWriter& w) { W(w, u"Ab"); },
         [](Harness& h) {
             h.conv.hasXform = true;
             h.conv.dx = -50;
             h.conv.dy = 10;
         },
         kBlackF1 + Tm("50.000", "219.600") + "(Ab) Tj\nET\n"},
    };
    RunRows(rows);
}

TEST(EmfText, CharactersAreWrittenAsGlyphStringsOrEncodedLiterals) {
    const auto glyphs = [](Harness& h) { h.glyphCb = HexUnits; };
    const std::string run = kBlackF1 + Tm("100.000", "209.600");
    const std::vector<Row> rows = {
        // 8-bit records keep their bytes.
        {"A byte E9", [](EmfWriter& w) { w.ExtTextOutA(100, 200, "\xE9"); }, nullptr,
         run + "(\xE9) Tj\nET\n"},
        {"A byte 80", [](EmfWriter& w) { w.ExtTextOutA(100, 200, "\x80"); }, nullptr,
         run + "(\x80) Tj\nET\n"},
        // Wide text in WinAnsi: é E9, € 80, “ 93, ” 94; what it lacks is "?".
        {"W accents, euro and curly quotes", [](EmfWriter& w) { W(w, u"é€“”"); }, nullptr,
         run + "(\xE9\x80\x93\x94) Tj\nET\n"},
        {"W unit 4E2D", [](EmfWriter& w) { W(w, u"\u4E2D"); }, nullptr, run + "(?) Tj\nET\n"},
        {"A escapes", [](EmfWriter& w) { w.ExtTextOutA(100, 200, "a(b)\\c\t\n\r"); }, nullptr,
         run + "(a\\(b\\)\\\\c\\t\\n\\r) Tj\nET\n"},
        {"W escapes", [](EmfWriter& w) { W(w, u"a(b)\\c\t\n\r"); }, nullptr,
         run + "(a\\(b\\)\\\\c\\t\\n\\r) Tj\nET\n"},
        {"glyph string", [](EmfWriter& w) { W(w, u"Ab"); }, glyphs, run + "<00410062> Tj\nET\n"},
        {"glyph strings per positioned glyph",
         [](EmfWriter& w) {
             W(w, u"\u4E2Db", {7, 7});
         },
         glyphs, run + "<4E2D> Tj\n" + Tm("107.000", "209.600") + "<0062> Tj\nET\n"},
        {"glyph service without a string", [](EmfWriter& w) { W(w, u"Ab"); },
         [](Harness& h) {
             h.glyphCb = [](const std::string&, std::u16string_view) { return std::string(); };
         },
         run + "(Ab) Tj\nET\n"},
        // Without a font of its own the default font has no glyph strings.
        {"glyph service for an unresolved font", [](EmfWriter& w) { W(w, u"Ab"); },
         [](Harness& h) {
             h.glyphCb = HexUnits;
             Unresolved(h);
         },
         "0.000 0.000 0.000 rg\nBT\n0 Tr\n/F0 12.000 Tf\n" + Tm("100.000", "209.600") + "(Ab) Tj\nET\n"},
        {"8192 characters", [](EmfWriter& w) { w.ExtTextOutA(100, 200, std::string(8192, 'x')); }, nullptr,
         run + "(" + std::string(8192, 'x') + ") Tj\nET\n"},
        {"8193 characters", [](EmfWriter& w) { w.ExtTextOutA(100, 200, std::string(8193, 'x')); }, nullptr,
         ""},
        {"no characters", [](EmfWriter& w) { W(w, u""); }, nullptr, ""},
        // "Ab" claims four units: the last two would lie past the record,
        // in the end record that follows.
        {"characters past the record", [](EmfWriter& w) { W(w, u"Ab"); }, nullptr, "", 0,
         [](std::string& b, size_t pos) { testsupport::mfbytes::PutU32(b, pos + 44, 4); }},
        // The record ends before its advance array: one run.
        {"advances past the record",
         [](EmfWriter& w) {
             W(w, u"Ab", {7, 7});
         },
         nullptr, run + "(Ab) Tj\nET\n", 0,
         [](std::string& b, size_t pos) { testsupport::mfbytes::PutU32(b, pos + 4, 80); }},
    };
    RunRows(rows);
}

TEST(EmfText, PathPaintingModesChooseColourAndRendering) {
    // Text colour green, brush red, pen blue 2 units wide.
    const auto colours = [](Harness& h) {
        h.conv.txG = 1;
        h.conv.brush.isNull = false;
        h.conv.brush.r = 1;
        h.conv.pen.b = 1;
        h.conv.pen.width = 2;
        h.conv.bkMode = 2;  // no background box outside mode 0
    };
    const auto ab = [](EmfWriter& w) { W(w, u"Ab", {7, 7}); };
    const std::string glyphs =
        "/F1 12.000 Tf\n" + Tm("100.000", "209.600") + "(A) Tj\n" + Tm("107.000", "209.600") + "(b) Tj\nET\n";
    const std::string pen = "0.000 0.000 1.000 RG\n2.000 w\n[] 0 d\n";
    const std::vector<Row> rows = {
        {"fill", ab, colours, "1.000 0.000 0.000 rg\nBT\n0 Tr\n" + glyphs, 1},
        {"stroke", ab, colours, "0.000 1.000 0.000 rg\n" + pen + "BT\n1 Tr\n" + glyphs, 2},
        {"stroke and fill", ab, colours, "1.000 0.000 0.000 rg\n" + pen + "BT\n2 Tr\n" + glyphs, 3},
    };
    RunRows(rows);
}

TEST(EmfText, NothingIsWrittenWithoutADefaultFontOrWithTextLeftOut) {
    const std::vector<Row> rows = {{"Ab", [](EmfWriter& w) { W(w, u"Ab"); }, nullptr, ""}};
    RunRows(rows, "");
    RunRows(rows, "F0", zorva::kMetafileNoText);
}

TEST(EmfText, TextInAPathBracketIsHeldBackAndReadWithinItsOwnRecord) {
    EmfWriter w(0, 0, 1000, 1000);
    W(w, u"Ab");
    const size_t first = w.LastRecordOffset();
    w.ExtTextOutA(10, 20, "cd");
    const size_t second = w.LastRecordOffset();
    std::string bytes = w.Finish();
    // The first record claims four units, two of them in the record after it.
    testsupport::mfbytes::PutU32(bytes, first + 44, 4);
    Harness h(bytes, "F0");
    h.conv.fontRes = "F1";
    h.conv.fontResolved = true;
    h.conv.bkMode = 1;

    h.conv.inPath = true;
    h.conv.EmitText(static_cast<int64_t>(first), true, 0);
    h.conv.EmitText(static_cast<int64_t>(second), false, 0);
    EXPECT_EQ(h.conv.content, "");
    ASSERT_EQ(h.conv.pathTextCount, 2);
    EXPECT_EQ(h.conv.pathTexts[0].recPos, static_cast<int32_t>(first));
    EXPECT_TRUE(h.conv.pathTexts[0].wide);
    EXPECT_EQ(h.conv.pathTexts[1].recPos, static_cast<int32_t>(second));
    EXPECT_FALSE(h.conv.pathTexts[1].wide);

    // Painted later, while a record further on is being executed: each text
    // record is read within its own end, and the bound in force comes back.
    h.conv.inPath = false;
    const int64_t later = static_cast<int64_t>(bytes.size());
    h.conv.recEnd = later;
    h.conv.EmitText(static_cast<int64_t>(first), true, 2);
    EXPECT_EQ(h.conv.content, "");
    EXPECT_EQ(h.conv.recEnd, later);
    h.conv.recEnd = static_cast<int64_t>(first) + 8;  // a bound tighter than the record's own
    h.conv.EmitText(static_cast<int64_t>(second), false, 1);
    EXPECT_EQ(h.conv.content,
              "0.000 0.000 0.000 rg\nBT\n0 Tr\n/F1 12.000 Tf\n" + Tm("10.000", "29.600") + "(cd) Tj\nET\n");
    EXPECT_EQ(h.conv.recEnd, static_cast<int64_t>(first) + 8);
}

// Whole metafiles through the converter: the record loop selects fonts
// through the font service and hands text records over, at once or when a
// path is painted.
TEST(EmfText, ThroughTheRecordLoop) {
    struct Row {
        const char* name;
        std::function<void(EmfWriter&)> write;
        std::vector<std::string> has;  // in this order
        std::vector<std::string> lacks = {};
        uint32_t flags = 0;
    };
    const Row rows[] = {
        // Written once, stroked (1 Tr), before the path's own stroke.
        {"text in a path painted by STROKEPATH",
         [](EmfWriter& w) {
             w.BeginPath();
             w.MoveToEx(0, 0);
             w.LineTo(50, 0);
             W(w, u"Ab");
             w.EndPath();
             w.StrokePath();
         },
         {"0.000 0.000 0.000 rg\n0.000 0.000 0.000 RG\n1.000 w\n[] 0 d\nBT\n1 Tr\n/F0 12.000 Tf\n" +
              Tm("100.000", "209.600") + "(Ab) Tj\nET\n",
          "0.000 0.000 m\n50.000 0.000 l\nS\n"},
         {"0 Tr", "2 Tr"}},
        {"text in a path never painted",
         [](EmfWriter& w) {
             w.BeginPath();
             W(w, u"Ab");
             w.EndPath();
         },
         {},
         {"BT"}},
        // Height 20 (from -20), bold from the host: the baseline 16 below 30,
        // no simulated bold; the underline 1.2 wide, 3 below, 20 long.
        {"selected font, underline and WinAnsi text",
         [](EmfWriter& w) {
             w.ExtCreateFontIndirectW(1, "Arial", -20, 700, false, true);
             w.SelectObject(1);
             w.SetBkMode(mf::TRANSPARENT);
             w.ExtTextOutW(10, 30, u"é€", 0, {10, 10});
         },
         {"BT\n0 Tr\n/F7 20.000 Tf\n", Tm("10.000", "46.000") + "(\xE9) Tj\n",
          Tm("20.000", "46.000") + "(\x80) Tj\nET\n",
          "0.000 0.000 0.000 RG\n1.200 w\n[] 0 d\n10.000 49.000 m\n30.000 49.000 l S\n"}},
        {"text left out", [](EmfWriter& w) { W(w, u"Ab"); }, {}, {"BT"}, zorva::kMetafileNoText},
    };
    for (const Row& row : rows) {
        EmfWriter w(0, 0, 1000, 1000);
        row.write(w);
        const std::string bytes = w.Finish();
        const std::string font = "F0";
        std::vector<std::string> asked;
        const zorva::MetafileFontCallback fontCb = [&asked](const std::string& face, bool bold, bool italic) {
            asked.push_back(face + (bold ? " bold" : "") + (italic ? " italic" : ""));
            return std::string("F7");
        };
        const zorva::MetafileGlyphCallback glyphCb = [](const std::string&, std::u16string_view) {
            return std::string();
        };
        std::string out;
        ASSERT_TRUE(zorva::EMFToPDF(bytes, 0, 0, 0, 0, font, nullptr, row.flags, out, fontCb, glyphCb, 4))
            << row.name;
        size_t at = 0;
        for (const std::string& part : row.has) {
            const size_t found = out.find(part, at);
            EXPECT_NE(found, std::string::npos) << row.name << ": missing (in order) " << part << "\nin\n"
                                                << out;
            if (found != std::string::npos) at = found + part.size();
        }
        for (const std::string& part : row.lacks)
            EXPECT_EQ(out.find(part), std::string::npos) << row.name << ": " << part;
        EXPECT_EQ(out.find("Tr"), out.rfind("Tr")) << row.name << ": text written more than once";
        if (std::string(row.name).find("selected font") == 0) {
            EXPECT_EQ(asked, std::vector<std::string>{"Arial bold"});
        }
    }
}

// Independent readers read back the fallback literals: wide text is
// encoded for the WinAnsiEncoding the fallback fonts carry, 8-bit text keeps
// its bytes, and the escapes survive.
TEST(EmfText, ReadersFindTheTextOfTheFallbackFont) {
    for (const char* tool : {"pdftotext", "mutool", "qpdf"}) {
        if (RunTool({tool, tool == std::string("qpdf") ? "--version" : "-v"}).status != 0) {
            if (UnderCi()) FAIL() << tool << " is missing under CI (scripts/setup installs it)";
            GTEST_SKIP() << tool << " is missing";
        }
    }
    EmfWriter w(0, 0, 1000, 1000);
    w.ExtCreateFontIndirectW(1, "Arial", -40);
    w.SelectObject(1);
    w.SetBkMode(mf::TRANSPARENT);
    w.ExtTextOutW(100, 100, u"Café");
    w.ExtTextOutW(100, 300, u"€5 “quoted” x—y (a)\\b");
    w.ExtTextOutA(100, 500, "na\xEFve");
    const std::string font = "F0";
    std::string content;
    ASSERT_TRUE(zorva::EMFToPDF(w.Finish(), 0, 0, 600, 600, font, nullptr, 0, content, nullptr, nullptr, 4));
    const std::string pdf = testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Resources << /Font << /F0 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        testsupport::StreamObj("", content),
    });
    testsupport::TempDir dir;
    const std::string path = dir.Path("text.pdf");
    testsupport::WriteFile(path, pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::vector<std::string> expected = {"Café", "€5", "“quoted”", "x—y", "(a)\\b", "naïve"};
    bool ok = false;
    EXPECT_EQ(testsupport::PdftotextRawWords(path, 1, 1, &ok), expected);
    EXPECT_TRUE(ok);
    EXPECT_EQ(testsupport::MutoolTextWords(path, 1, 1, &ok), expected);
    EXPECT_TRUE(ok);
}

}  // namespace

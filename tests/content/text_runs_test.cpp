// The text interpreter: shown strings of content programs as positioned
// runs, judged by the numbers the operators fix.

#include "content/text_runs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "reader/psr_content.h"

using namespace zorva;

namespace {

// Runs short content programs through ExtractRuns and compares the text runs with positions and
// widths worked out by hand. Program turns the content into operators, HalfEm supplies the widths,
// and FormsOf answers the Do operator with a named form's program and matrix. Small lambdas stand
// in for the decoder and the vertical-font test where a case needs them, and a null callback
// selects the built-in behaviour. The later tests cover how text state passes into and out of
// forms, and the limits on recursion, depth and total work.
std::vector<PsrOp> Program(const std::string& content) { return PsrContentParser(content).Parse(); }

// Half an em per byte, as a font of equal widths would measure.
double HalfEm(const std::string&, const std::string& bytes) {
    // The result is in ems; the interpreter multiplies it by the font size, so five bytes at size
    // 12 give 2.5 * 12 = 30. It counts bytes, not codes, so a two-byte code measures a full em.
    return 0.5 * static_cast<double>(bytes.size());
}

// Forms by name, with their matrices.
struct Form {
    std::string content;
    PsrMatrix matrix;
};

LookupFormFn FormsOf(const std::map<std::string, Form>& forms) {
    // The map is captured by copy because callers pass temporaries and FormChain passes a local; a
    // reference would dangle by the time the interpreter calls back.
    return [forms](const std::string& name, std::vector<PsrOp>& program, double& a, double& b, double& c,
                   double& d, double& e, double& f) {
        auto it = forms.find(name);
        // An unknown name returns before any output is written.
        if (it == forms.end()) return false;
        program = Program(it->second.content);
        const PsrMatrix& m = it->second.matrix;
        a = m.a, b = m.b, c = m.c, d = m.d, e = m.e, f = m.f;
        return true;
    };
}

TEST(TextRuns, FiveLetterShowGivesTheRunItsOperatorsFix) {
    const auto runs = ExtractRuns(Program("BT /F1 12 Tf 100 700 Td (Hello) Tj ET"), nullptr, nullptr, HalfEm,
                                  nullptr, nullptr);
    ASSERT_EQ(runs.size(), 1u);
    const PsrTextRun& r = runs[0];
    EXPECT_EQ(r.text, u"Hello");
    EXPECT_DOUBLE_EQ(r.x, 100);
    EXPECT_DOUBLE_EQ(r.y, 700);
    EXPECT_DOUBLE_EQ(r.advance, 30);
    // The start at 100 plus the advance of 30, as the matrix is the identity here.
    EXPECT_DOUBLE_EQ(r.xEnd, 130);
    EXPECT_DOUBLE_EQ(r.size, 12);
    EXPECT_DOUBLE_EQ(r.fontSize, 12);
    EXPECT_DOUBLE_EQ(r.dirX, 1);
    EXPECT_DOUBLE_EQ(r.dirY, 0);
    EXPECT_DOUBLE_EQ(r.upX, 0);
    EXPECT_DOUBLE_EQ(r.upY, 1);
    // One more entry than there are characters: each start, then the end of the last one.
    EXPECT_EQ(r.charPos, (std::vector<double>{0, 6, 12, 18, 24, 30}));
    EXPECT_EQ(r.font, "F1");
    EXPECT_EQ(r.raw, "Hello");
    EXPECT_EQ(r.showIndex, 1);
}

TEST(TextRuns, TJKerningSplitsRunsOfOneShowOperator) {
    const auto runs = ExtractRuns(Program("BT /F1 10 Tf [(AB) -250 (CD)] TJ ET"), nullptr, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_EQ(runs.size(), 2u);
    // Both pieces come from one TJ, so they share an index although the kerning splits them.
    EXPECT_EQ(runs[0].showIndex, runs[1].showIndex);
    // 2 bytes at half an em of size 10 end at 10; -250/1000 * 10 moves 2.5 on.
    EXPECT_DOUBLE_EQ(runs[0].xEnd, 10);
    EXPECT_DOUBLE_EQ(runs[1].x, runs[0].xEnd + 2.5);
}

TEST(TextRuns, MatrixScalesUserSpaceButNotTextSpace) {
    const auto plain =
        ExtractRuns(Program("BT /F1 10 Tf 5 6 Td (ab) Tj ET"), nullptr, nullptr, HalfEm, nullptr, nullptr);
    const auto scaled = ExtractRuns(Program("2 0 0 2 0 0 cm BT /F1 10 Tf 5 6 Td (ab) Tj ET"), nullptr,
                                    nullptr, HalfEm, nullptr, nullptr);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(scaled.size(), 1u);
    // The doubled matrix takes the point 5, 6 to 10, 12.
    EXPECT_DOUBLE_EQ(scaled[0].x, 2 * plain[0].x);
    EXPECT_DOUBLE_EQ(scaled[0].y, 2 * plain[0].y);
    EXPECT_DOUBLE_EQ(scaled[0].size, 2 * plain[0].size);
    // The direction vectors are not normalised; they carry the scale of the matrix.
    EXPECT_DOUBLE_EQ(scaled[0].dirX, 2 * plain[0].dirX);
    EXPECT_DOUBLE_EQ(scaled[0].upY, 2 * plain[0].upY);
    // Advance and character positions stay in text space, so both programs give 10 here.
    EXPECT_DOUBLE_EQ(scaled[0].advance, plain[0].advance);
    EXPECT_EQ(scaled[0].charPos, plain[0].charPos);
}

TEST(TextRuns, WordSpacingCountsPerSpaceByte) {
    const auto spaces =
        ExtractRuns(Program("BT /F1 10 Tf 5 Tw (  ) Tj ET"), nullptr, nullptr, HalfEm, nullptr, nullptr);
    ASSERT_EQ(spaces.size(), 1u);
    // Two bytes at half an em of size 10 make 10, and two spaces at 5 each add another 10.
    EXPECT_DOUBLE_EQ(spaces[0].advance, 10 + 10);
    // A two-byte code holding 0x20 gets word spacing in the advance only.
    auto oneUnit = [](const std::string&, const std::string& bytes) {
        return std::u16string(bytes.size() / 2, u'x');
    };
    const auto wide =
        ExtractRuns(Program("BT /F1 10 Tf 5 Tw <0020> Tj ET"), nullptr, oneUnit, HalfEm, nullptr, nullptr);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_DOUBLE_EQ(wide[0].advance, 10 + 5);
    // The code measures 10 and its 0x20 byte adds 5 to the advance, so the last position falls 5
    // short of it. Code that takes the last position for the end of the run would be wrong here.
    EXPECT_EQ(wide[0].charPos, (std::vector<double>{0, 10}));
}

TEST(TextRuns, UndecodableStringStillGivesARun) {
    auto nothing = [](const std::string&, const std::string&) { return std::u16string(); };
    const auto runs =
        ExtractRuns(Program("BT /F1 10 Tf (ab) Tj ET"), nullptr, nothing, HalfEm, nullptr, nullptr);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].text.empty());
    // With no characters there is only the starting position, so the list is never empty even when
    // the text is.
    EXPECT_EQ(runs[0].charPos, std::vector<double>{0});
}

TEST(TextRuns, WithoutProvidersBytesReadAsWindows1252) {
    const auto runs =
        ExtractRuns(Program("BT /F1 8 Tf <636166E9> Tj ET"), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, u"caf\u00E9");
    // With no width callback a byte also counts as half an em: four bytes at size 8 give 16.
    EXPECT_DOUBLE_EQ(runs[0].advance, 2 * 8);
    EXPECT_EQ(runs[0].charPos, (std::vector<double>{0, 4, 8, 12, 16}));
}

TEST(TextRuns, TwoByteCodesRecordTheirUnits) {
    auto pairs = [](const std::string&, const std::string& bytes) {
        std::u16string out;
        // Stepping by two with this bound ignores a lone last byte.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            out.push_back(u'a');
            if (bytes[i + 1] == 'L') out.push_back(u'b');  // a ligature code gives two units
        }
        return out;
    };
    const auto runs =
        ExtractRuns(Program("BT /F1 10 Tf <0041004C> Tj ET"), nullptr, pairs, nullptr, nullptr, nullptr);
    ASSERT_EQ(runs.size(), 1u);
    // One count per code, not per character: 0041 gives "a" and 004C gives "ab", and the counts
    // add up to the three units of the text.
    EXPECT_EQ(runs[0].codeUnits, (std::vector<uint16_t>{1, 2}));
}

// What one run of a program should show.
struct Expected {
    std::u16string text;
    double x, y, fontSize;
    std::string font;
    int32_t showIndex;
    // In text space, before the matrix is applied.
    double advance;
};

struct Case {
    const char* name;
    std::string content;
    std::map<std::string, Form> forms;
    std::vector<Expected> runs;
};

// The expected numbers follow from half an em per byte. In the caller-and-form case the form shows
// first and takes index 1, so the caller's string has index 2; z starts at 0, 0 because Td moves
// the text position and not the matrix that the form inherits. For the double-quote operator the
// three bytes give 15, one space adds 3 and three characters add 1 each, while the leading of 12
// lowers the line from 100 to 88. The form matrix adds 50, 60 to the caller's 10, 20.
TEST(TextRuns, StateAndFormsTable) {
    // Default construction gives the identity, so these forms draw in the caller's space.
    const PsrMatrix id;
    const std::vector<Case> cases = {
        {"q and Q restore the text state",
         "BT /F1 10 Tf q /F2 20 Tf Q (a) Tj ET",
         {},
         {{u"a", 0, 0, 10, "F1", 1, 5}}},
        {"Q before any q changes nothing", "BT /F1 10 Tf Q (a) Tj ET", {}, {{u"a", 0, 0, 10, "F1", 1, 5}}},
        {"a form leaves no trace in its caller",
         "BT /F1 10 Tf 2 Tc 0 50 Td /X Do (ab) Tj ET",
         {{"X", {"BT /F2 30 Tf 7 Tc (z) Tj ET", id}}},
         {{u"z", 0, 0, 30, "F2", 1, 15 + 7}, {u"ab", 0, 50, 10, "F1", 2, 10 + 4}}},
        {"a form without Tf shows with no font and size 0",
         "/X Do",
         {{"X", {"BT (q) Tj ET", id}}},
         {{u"q", 0, 0, 0, "", 1, 0}}},
        {"the form matrix follows the caller's CTM",
         "1 0 0 1 10 20 cm /X Do",
         {{"X", {"BT /F1 10 Tf (a) Tj ET", PsrMatrix{1, 0, 0, 1, 50, 60}}}},
         {{u"a", 60, 80, 10, "F1", 1, 5}}},
        {"' moves to the next line first",
         "BT /F1 10 Tf 14 TL 0 100 Td (a) ' ET",
         {},
         {{u"a", 0, 86, 10, "F1", 1, 5}}},
        {"\" sets word and character spacing first",
         "BT /F1 10 Tf 12 TL 0 100 Td 3 1 (a b) \" ET",
         {},
         {{u"a b", 0, 88, 10, "F1", 1, 15 + 3 + 3}}},
        {"Tz without a number scales to nothing",
         "BT /F1 10 Tf Tz (ab) Tj ET",
         {},
         {{u"ab", 0, 0, 10, "F1", 1, 0}}},
        {"TJ without an array shows nothing but counts",
         "BT /F1 10 Tf (ab) TJ (c) Tj ET",
         {},
         {{u"c", 0, 0, 10, "F1", 2, 5}}},
        {"Tf with a number for a name keeps the font",
         "BT /F1 10 Tf 5 12 Tf (a) Tj ET",
         {},
         {{u"a", 0, 0, 12, "F1", 1, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto runs =
            ExtractRuns(Program(c.content), nullptr, nullptr, HalfEm, nullptr, FormsOf(c.forms));
        // A wrong count ends the whole test here, since the loop below indexes both lists by the
        // same position.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            EXPECT_DOUBLE_EQ(runs[i].x, c.runs[i].x);
            EXPECT_DOUBLE_EQ(runs[i].y, c.runs[i].y);
            EXPECT_DOUBLE_EQ(runs[i].fontSize, c.runs[i].fontSize);
            EXPECT_EQ(runs[i].font, c.runs[i].font);
            EXPECT_EQ(runs[i].showIndex, c.runs[i].showIndex);
            EXPECT_DOUBLE_EQ(runs[i].advance, c.runs[i].advance);
        }
    }
}

TEST(TextRuns, FormThatDrawsItselfIsWalkedOnce) {
    const auto runs = ExtractRuns(Program("/X Do"), nullptr, nullptr, HalfEm, nullptr,
                                  FormsOf({{"X", {"BT /F1 10 Tf (s) Tj ET /X Do /X Do", PsrMatrix{}}}}));
    // Both inner Do operators name the form being walked and are skipped, so only its own string
    // is shown.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].showIndex, 1);
}

// Forms X0, X1, ... each showing a string and drawing the next `draws`
// times.
LookupFormFn FormChain(int count, int draws) {
    std::map<std::string, Form> forms;
    for (int i = 0; i < count; ++i) {
        std::string body = "BT /F1 10 Tf (s) Tj ET";
        // The last form names one that has no entry, for which the lookup answers false.
        for (int k = 0; k < draws; ++k) body += " /X" + std::to_string(i + 1) + " Do";
        forms["X" + std::to_string(i)] = {body, PsrMatrix{}};
    }
    return FormsOf(forms);
}

TEST(TextRuns, FormsNestAtMostTwelveLevels) {
    const auto runs = ExtractRuns(Program("/X0 Do"), nullptr, nullptr, HalfEm, nullptr, FormChain(20, 1));
    // The chain has 20 forms, so it is the depth limit and not a missing form that stops the walk,
    // after X0 to X11.
    ASSERT_EQ(runs.size(), 12u);
    // The index keeps counting across nested forms instead of restarting in each one.
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].showIndex, static_cast<int32_t>(i + 1));
}

TEST(TextRuns, FormsDrawingFormsManyTimesOverStayBounded) {
    // Each level draws the next eight times: 8^12 runs unless the work is
    // bounded. The interpreter must come back with a bounded result.
    const auto runs = ExtractRuns(Program("/X0 Do"), nullptr, nullptr, HalfEm, nullptr, FormChain(20, 8));
    // Both bounds are loose on purpose: more runs than a single path of twelve levels gives, yet
    // far below the 68,719,476,736 of 8^12.
    EXPECT_GT(runs.size(), 12u);
    EXPECT_LT(runs.size(), 4'000'000u);
}

TEST(TextRuns, VerticalFontsMoveDownTheTextYAxis) {
    auto vertical = [](const std::string&) { return true; };
    const auto runs =
        ExtractRuns(Program("BT /F1 10 Tf (ab) Tj (c) Tj ET"), nullptr, nullptr, HalfEm, vertical, nullptr);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_DOUBLE_EQ(runs[1].x, 0);
    // The two bytes of the first string measure 10, which a vertical font takes off y while x
    // stays put.
    EXPECT_DOUBLE_EQ(runs[1].y, -10);
}

}  // namespace

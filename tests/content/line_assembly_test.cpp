// Line assembly: runs joined into lines, words and the same-line test.

#include "content/line_assembly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zorva;

namespace {

// A horizontal run of size 10 at (x, y), advance in text space at scale 1.
PsrTextRun MakeRun(std::u16string text, double x, double y, double advance, double size = 10,
                   int32_t show = 0) {
    PsrTextRun r;
    r.text = std::move(text);
    r.x = x;
    r.y = y;
    r.size = size;
    r.fontSize = size;
    r.dirX = 1;
    r.upY = 1;
    r.advance = advance;
    // Holds only for a run going straight along x; Rotated leaves x, advance and xEnd as they are
    // set here.
    r.xEnd = x + advance;
    // Runs with the same number count as parts of one TJ and so as one group in the assembly
    // cases. The RunsToText cases leave it at 0 for all runs.
    r.showIndex = show;
    return r;
}

// Works on its own copy, so a case table can wrap a MakeRun call in it. The origin stays put and
// only the two direction vectors turn.
PsrTextRun Rotated(PsrTextRun r, double degrees) {
    const double a = degrees * M_PI / 180;
    r.dirX = std::cos(a);
    r.dirY = std::sin(a);
    // The up vector stays a quarter turn ahead of the direction: at 90 degrees the direction is
    // (0, 1) and up is (-1, 0).
    r.upX = -std::sin(a);
    r.upY = std::cos(a);
    return r;
}

struct TextCase {
    const char* name;
    std::vector<PsrTextRun> runs;
    // lineFactor times the size is how far apart two baselines may be on one line: 0.5 at size 10
    // allows 5, so 4 apart joins and 6 splits. With size 0 the 12 stands in, giving 6, and
    // baselines 5 apart still join. A minGap above 0 decides the word gap even with gapFactor set,
    // as the 1.9 row shows; with both at 0 every pair on a line gets a space.
    double lineFactor, minGap, gapFactor;
    std::u16string expected;
};

TEST(LineAssembly, RunsToTextTable) {
    const std::vector<TextCase> cases = {
        {"one run comes back unchanged", {MakeRun(u"only", 5, 5, 20)}, 0.5, 0, 0.5, u"only"},
        {"empty runs give nothing", {MakeRun(u"", 0, 0, 5), MakeRun(u"", 0, 50, 5)}, 0.5, 0, 0.5, u""},
        {"0.4 size apart is one line, ordered by x",
         {MakeRun(u"b", 50, 104, 5), MakeRun(u"a", 0, 100, 5)},
         0.5,
         0,
         0.5,
         u"a b"},
        {"0.6 size apart is two lines, the higher first",
         {MakeRun(u"low", 0, 100, 5), MakeRun(u"high", 50, 106, 5)},
         0.5,
         0,
         0.5,
         u"high\nlow"},
        {"sizes of 0 use a tolerance of 12 x factor",
         {MakeRun(u"a", 0, 100, 5, 0), MakeRun(u"b", 20, 95, 5, 0)},
         0.5,
         0,
         0.5,
         u"a b"},
        {"minimum gap 2 is reached by a gap of 2",
         {MakeRun(u"a", 0, 0, 10), MakeRun(u"b", 12, 0, 5)},
         0.5,
         2,
         0.5,
         u"a b"},
        {"minimum gap 2 is not reached by 1.9",
         {MakeRun(u"a", 0, 0, 10), MakeRun(u"b", 11.9, 0, 5)},
         0.5,
         2,
         0.5,
         u"ab"},
        {"gap factor on size 0 takes 1.5",
         {MakeRun(u"a", 0, 0, 10, 0), MakeRun(u"b", 11.5, 0, 5, 0)},
         0.5,
         0,
         0.5,
         u"a b"},
        {"gap factor on size 0, 1.4 is no word gap",
         {MakeRun(u"a", 0, 0, 10, 0), MakeRun(u"b", 11.4, 0, 5, 0)},
         0.5,
         0,
         0.5,
         u"ab"},
        {"without gap rules overlapping runs still get a space",
         {MakeRun(u"a", 0, 0, 10), MakeRun(u"b", 5, 0, 5)},
         0.5,
         0,
         0,
         u"a b"},
        {"an empty run does not become the previous one",
         {MakeRun(u"a", 0, 0, 10), MakeRun(u"", 10, 0, 50), MakeRun(u"b", 13, 0, 5)},
         0.5,
         0,
         0.5,
         u"a b"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // In the empty-run row the gap must be taken from the end of "a" at 10 to "b" at 13, which
        // is 3 and a space. Measured from the empty run's end at 60 it would be negative and the
        // words would join.
        EXPECT_EQ(RunsToText(c.runs, c.lineFactor, c.minGap, c.gapFactor), c.expected);
    }
}

struct AssembleCase {
    const char* name;
    // The order matters here: unlike RunsToText, the assembly does not sort by position.
    std::vector<PsrTextRun> runs;
    std::u16string expected;
};

TEST(LineAssembly, AssembleInGivenOrderTable) {
    const std::vector<AssembleCase> cases = {
        {"TJ parts join without a space",
         {MakeRun(u"ab", 0, 0, 10, 10, 1), MakeRun(u"cd", 11, 0, 10, 10, 1)},
         u"abcd"},
        {"a TJ gap beyond half a space is a word break",
         {MakeRun(u"ab", 0, 0, 10, 10, 1), MakeRun(u"cd", 11.5, 0, 10, 10, 1)},
         u"ab cd"},
        {"the given order is kept",
         {MakeRun(u"second", 100, 0, 30, 10, 1), MakeRun(u"first", 0, 0, 25, 10, 2)},
         u"second first"},
        {"a new baseline is a new line",
         {MakeRun(u"a", 0, 100, 5, 10, 1), MakeRun(u"b", 0, 80, 5, 10, 2)},
         u"a\nb"},
        {"a turn of direction is a new line",
         {MakeRun(u"a", 0, 0, 5, 10, 1), Rotated(MakeRun(u"b", 5, 0, 5, 10, 2), 90)},
         u"a\nb"},
        {"groups further apart than a space width get a space",
         {MakeRun(u"a", 0, 0, 5, 10, 1), MakeRun(u"b", 10, 0, 5, 10, 2)},
         u"a b"},
        {"adjacent groups join", {MakeRun(u"a", 0, 0, 5, 10, 1), MakeRun(u"b", 5, 0, 5, 10, 2)}, u"ab"},
        {"an empty group leaves no trace",
         {MakeRun(u"a", 0, 0, 5, 10, 1), MakeRun(u"", 0, 50, 5, 10, 2), MakeRun(u"b", 5, 0, 5, 10, 3)},
         u"ab"},
    };
    for (const AssembleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With no advance function and both limits 0, a space is a quarter of the size, 2.5 at
        // size 10. Inside one TJ half of that, 1.25, is the limit, so a gap of 1 joins and 1.5
        // breaks. The empty group sits at y 50, so it would add line breaks if it counted.
        EXPECT_EQ(TefAssembleRunsH(c.runs, nullptr, 0, 0), c.expected);
    }
}

TEST(LineAssembly, AdvanceFunctionAndFactorsSetTheWordGap) {
    const std::vector<PsrTextRun> runs = {MakeRun(u"a", 0, 0, 5, 10, 1), MakeRun(u"b", 8.5, 0, 5, 10, 2)};
    // A space of 0.25 em is 2.5; the next group is expected half a space
    // back from the end, at 3.75, so the gap is 4.75.
    EXPECT_EQ(TefAssembleRunsH(runs, nullptr, 0, 0), u"a b");
    auto wideSpace = [](const std::string&, const std::string&) { return 1.0; };  // a space of 10
    // Half of the wider space moves the expected start back to 0, so the gap grows to 8.5 but
    // stays under the space of 10.
    EXPECT_EQ(TefAssembleRunsH(runs, wideSpace, 0, 0), u"ab");
    EXPECT_EQ(TefAssembleRunsH(runs, nullptr, 5, 0), u"ab");  // a word gap of 5 beats 4.75
    // Two spaces of 2.5 make a limit of 5, again just above 4.75.
    EXPECT_EQ(TefAssembleRunsH(runs, nullptr, 0, 2), u"ab");  // two space widths
}

struct SameLineCase {
    const char* name;
    PsrTextRun first, second;
    bool same;
    // Negative when the second run starts before the first one ends; not compared when same is
    // false.
    double gap;  // from the end of first to the start of second, when on one line
};

// The first run is 20 long at size 10: h = 10.
TEST(LineAssembly, SameLineTest) {
    // Ends at x = 20, the point the gaps below are counted from. A start may lie back by up to
    // about h, so -9 passes and -11 does not.
    const PsrTextRun a = MakeRun(u"a", 0, 0, 20);
    PsrTextRun flat = MakeRun(u"b", 25, 0, 5);
    // MakeRun sets no other direction component, so clearing this one leaves the run with no
    // direction at all.
    flat.dirX = 0;
    const std::vector<SameLineCase> cases = {
        {"5 past the end", a, MakeRun(u"b", 25, 0, 5), true, 5},
        {"0.9 h before the end", a, MakeRun(u"b", 20 - 9, 0, 5), true, -9},
        {"1.1 h before the end", a, MakeRun(u"b", 20 - 11, 0, 5), false, 0},
        {"off the baseline by more than h / 2", a, MakeRun(u"b", 25, 6, 5), false, 0},
        {"turned 30 degrees", a, Rotated(MakeRun(u"b", 25, 0, 5), 30), false, 0},
        // Measured along the first run's direction: 25 - 20.
        {"turned 20 degrees", a, Rotated(MakeRun(u"b", 25, 0, 5), 20), true, 5},
        {"second without a direction", a, flat, false, 0},
        {"first without a direction", flat, a, false, 0},
    };
    for (const SameLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker no case expects as a gap, so a write on a refused pair shows up.
        double gap = 123;
        EXPECT_EQ(PsrSameLine(c.first, c.second, &gap), c.same);
        if (c.same)
            EXPECT_DOUBLE_EQ(gap, c.gap);
        else
            EXPECT_EQ(gap, 123);  // left alone
        // The gap pointer is optional, and leaving it out must not change the answer.
        EXPECT_EQ(PsrSameLine(c.first, c.second, nullptr), c.same);
    }
}

}  // namespace

// Search, selection and extraction on a parsed page, judged against
// pdftotext: its word boxes (-bbox) and its text in content order (-raw).
// The pages use a font whose descriptor puts the ascent at one em and the
// descent at a thousandth, so pdftotext's boxes reach from the baseline up
// by the font size, as a hit's box does.

#include "content/psr_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "content/psr_context.h"
#include "content/psr_extract.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using namespace zorva;
using testsupport::RunTool;

namespace {

constexpr double kPageHeight = 792;

// A page of text in an equal-width font of 600 units per character.
std::string TextPdf(const std::vector<std::string>& contents) {
    std::string widths;
    // One width for each code from 32 to 126, 95 in all, to match FirstChar and LastChar below. At
    // 12 points a character is 0.6 * 12 = 7.2 wide, the number the box tests count with.
    for (int i = 32; i <= 126; ++i) widths += "600 ";
    // Object 1 is the catalog. Object 2, the page tree, starts empty because the page references
    // are not known until the loop has run; Set fills it afterwards.
    testsupport::PdfObjects o({"<< /Type /Catalog /Pages 2 0 R >>", ""});
    // The font refers to its descriptor before that exists: with two bodies present, the font
    // becomes object 3 and the descriptor object 4, hence size() + 2. The descriptor must
    // therefore be the very next object added.
    const std::string font = o.Add(
        "<< /Type /Font /Subtype /Type1 /BaseFont /ZorvaMono /FirstChar 32 /LastChar 126 /Widths [" + widths +
        "] /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(o.bodies.size() + 2) + " 0 R >>");
    o.Add(
        "<< /Type /FontDescriptor /FontName /ZorvaMono /Flags 33 /FontBBox [0 -1 600 1000] /ItalicAngle 0 "
        "/Ascent 1000 /Descent -1 /CapHeight 700 /StemV 80 >>");
    std::string kids;
    for (const std::string& c : contents) {
        const std::string stream = o.Add(testsupport::StreamObj("", c));
        kids += o.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + stream +
                      " /Resources << /Font << /F1 " + font + " >> >> >>") +
                " ";
    }
    o.Set("2 0 R", "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
    return o.Bytes();
}

class SearchDoc {
public:
    // The same bytes go to a file for pdftotext and into the import, so both sides read one
    // document. bytes is a member and so outlives the import opened on it.
    explicit SearchDoc(const std::vector<std::string>& contents) : bytes(TextPdf(contents)) {
        path = dir.Path("page.pdf");
        testsupport::WriteFile(path, bytes);
        pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, "");
        EXPECT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
        EXPECT_EQ(pdfImportPDFFile(pdf), static_cast<int32_t>(contents.size()));
        ctx = psrCreateParserContext();
    }
    ~SearchDoc() {
        psrDeleteParserContext(&ctx);
        pdfDeletePDF(pdf);
    }
    SearchDoc(const SearchDoc&) = delete;
    SearchDoc& operator=(const SearchDoc&) = delete;

    // Walk and Extract work on the page the context parsed last, so a test calls Parse again to
    // change pages. The record list itself is dropped.
    bool Parse(int32_t page = 1) {
        ZorvaContent content{};
        return psrParsePage(pdf, ctx, nullptr, nullptr, page, 0, nullptr, &content) == -1;
    }
    // Every hit of word, each search starting behind the previous one.
    std::vector<ZorvaFoundText> Walk(const std::u16string& word, int32_t flags) {
        std::vector<ZorvaFoundText> hits;
        ZorvaFoundText hit{};
        const ZorvaFoundText* start = nullptr;
        // A return of -1 means a hit. start points into hits, which push_back may move, so it is
        // taken anew after each append. The limit of 100 ends the walk should a search fail to get
        // past its start.
        while (hits.size() < 100 && psrFindText(nullptr, ctx, nullptr, flags, start,
                                                reinterpret_cast<const uint16_t*>(word.data()),
                                                static_cast<uint32_t>(word.size()), &hit) == -1) {
            hits.push_back(hit);
            start = &hits.back();
        }
        return hits;
    }
    // Copies the text right away, so the result does not depend on the buffer the call handed out.
    // A null area sets no limit, and length counts UTF-16 units.
    std::u16string Extract(int32_t flags, const ZorvaBBox* area = nullptr) {
        const uint16_t* text = nullptr;
        int32_t length = -1;
        EXPECT_EQ(psrExtractText(nullptr, ctx, flags, area, &text, &length), -1);
        EXPECT_NE(text, nullptr);
        return std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
    }

    testsupport::TempDir dir;
    std::string bytes;
    std::string path;
    void* pdf = nullptr;
    void* ctx = nullptr;
};

struct WordBox {
    std::string word;
    double x1, y1, x2, y2;  // y upward
};

// pdftotext measures y from the top of the page, so the values are taken from 792 and change
// places: yMax gives the lower edge y1. Text of 12 points on baseline 700 runs from about 80 to 92
// there, which becomes 712 down to 700.
std::vector<WordBox> PdftotextWords(const std::string& path, int page) {
    const testsupport::ToolResult r =
        RunTool({"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page), path, "-"});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<WordBox> out;
    const std::regex word(
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
        "yMax=\"([-0-9.]+)\">([^<]*)</word>");
    for (std::sregex_iterator it(r.output.begin(), r.output.end(), word), end; it != end; ++it) {
        const std::smatch& m = *it;
        out.push_back({m[5].str(), std::stod(m[1].str()), kPageHeight - std::stod(m[4].str()),
                       std::stod(m[3].str()), kPageHeight - std::stod(m[2].str())});
    }
    return out;
}

// Splitting at white space drops line breaks and the number of blanks, so comparing such lists
// judges the words and their order; line breaks need a check of their own.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t u : s) out += u < 128 ? static_cast<char>(u) : '?';
    return out;
}

// The crop options have to stand before the file name, and the final "-" sends the text to
// standard output. Without crop options the whole page is read.
std::vector<std::string> RawWords(const std::string& path, int page,
                                  const std::vector<std::string>& crop = {}) {
    std::vector<std::string> argv = {"pdftotext",          "-raw", "-f",
                                     std::to_string(page), "-l",   std::to_string(page)};
    argv.insert(argv.end(), crop.begin(), crop.end());
    argv.push_back(path);
    argv.push_back("-");
    const testsupport::ToolResult r = RunTool(argv);
    EXPECT_EQ(r.status, 0) << r.output;
    return Words(r.output);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// The page holds cat, concat, CAT, cats, Cat, aCat and cAt: seven occurrences, four of them whole
// words. The -3000 moves 3 em, 36 points, and so separates CAT from cats, while (a) and (Cat)
// touch and read as one word.
const char* kSearchPage =
    "BT /F1 12 Tf 72 700 Td (The cat sat on the concat mat.) Tj 0 -20 Td [(CAT) -3000 (cats)] TJ "
    "0 -20 Td (Cat) Tj 0 -20 Td (a) Tj (Cat) Tj ( ) Tj (cAt) Tj ET";

// Hits of "cat" as pdftotext's words give them: every occurrence, or the
// words that are "cat" but for case and punctuation.
TEST(PsrSearch, WalksEveryHitIgnoringCase) {
    SearchDoc d({kSearchPage});
    ASSERT_TRUE(d.Parse());
    const std::vector<WordBox> words = PdftotextWords(d.path, 1);
    size_t anywhere = 0;
    std::vector<WordBox> whole;
    for (const WordBox& w : words) {
        const std::string lower = Lower(w.word);
        for (size_t at = lower.find("cat"); at != std::string::npos; at = lower.find("cat", at + 1))
            ++anywhere;
        if (std::regex_match(lower, std::regex("[^a-z0-9]*cat[^a-z0-9]*"))) whole.push_back(w);
    }
    ASSERT_GE(whole.size(), 4u);
    ASSERT_GT(anywhere, whole.size());

    // Flags 0 finds the word anywhere and flag 1 finds whole words; neither minds case, as the
    // mixed spelling in this call shows.
    const std::vector<ZorvaFoundText> all = d.Walk(u"cAT", 0);
    EXPECT_EQ(all.size(), anywhere);
    const std::vector<ZorvaFoundText> hits = d.Walk(u"cat", 1);
    ASSERT_EQ(hits.size(), whole.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        const uint16_t* text = nullptr;
        int32_t length = 0;
        ASSERT_EQ(psrGetSelText(nullptr, &hits[i], &text, &length), -1);
        EXPECT_EQ(Lower(Narrow(std::u16string(reinterpret_cast<const char16_t*>(text), length))), "cat");
        EXPECT_EQ(hits[i].structSize, 112);
        ZorvaBBox box{};
        ASSERT_EQ(psrGetSelBBox(nullptr, d.ctx, &hits[i], &box), -1);
        // Hits and words are paired by index, so both lists have to run down the page in the same
        // order. Each character past the third takes off 7.2 points; a plain "cat" subtracts
        // nothing.
        const WordBox& w = whole[i];
        // pdftotext's word may carry punctuation behind the hit.
        const double x2 = w.x2 - 7.2 * static_cast<double>(w.word.size() - 3);
        EXPECT_NEAR(box.x1, w.x1, 1.5) << i;
        EXPECT_NEAR(box.x2, x2, 1.5) << i;
        EXPECT_NEAR(box.y1, w.y1, 1.5) << i;
        EXPECT_NEAR(box.y2, w.y2, 1.5) << i;
    }
    // The records stay readable after the walk: each text is its own.
    EXPECT_NE(hits[0].text, hits[1].text);
}

TEST(PsrSearch, ScaledBoxesFollowTheExtractionScaling) {
    SearchDoc d({kSearchPage});
    // The scaling is set before the page is parsed. x doubles and y halves, so a word at 72, 700
    // is expected at 144, 350.
    ASSERT_EQ(pdfSetTextExtractionScaling(d.pdf, 0, 2, 0.5), 1);
    ASSERT_TRUE(d.Parse());
    std::vector<WordBox> whole;
    for (const WordBox& w : PdftotextWords(d.path, 1))
        if (Lower(w.word) == "cat") whole.push_back(w);
    const std::vector<ZorvaFoundText> hits = d.Walk(u"cat", 1);
    ASSERT_EQ(hits.size(), whole.size());
    ASSERT_FALSE(hits.empty());
    for (size_t i = 0; i < hits.size(); ++i) {
        ZorvaBBox box{};
        ASSERT_EQ(psrGetSelBBox(nullptr, d.ctx, &hits[i], &box), -1);
        EXPECT_NEAR(box.x1, 2 * whole[i].x1, 1.5) << i;
        EXPECT_NEAR(box.x2, 2 * whole[i].x2, 1.5) << i;
        EXPECT_NEAR(box.y1, 0.5 * whole[i].y1, 1.5) << i;
        EXPECT_NEAR(box.y2, 0.5 * whole[i].y2, 1.5) << i;
        // The quadrilateral measures the same span in the same space.
        ZorvaFoundText copy = hits[i];
        // Found again, so the hit is the context's selection.
        ASSERT_EQ(psrFindText(nullptr, d.ctx, nullptr, 1, i ? &hits[i - 1] : nullptr,
                              reinterpret_cast<const uint16_t*>(u"cat"), 3, &copy),
                  -1);
        // Corners 3 and 2 are the lower left and the lower right, which is why they are held
        // against x1, x2 and y1 of the box.
        ZorvaFltPoint q[4];
        ASSERT_EQ(psrGetSelBBox2(nullptr, &copy, q), -1);
        EXPECT_NEAR(q[3].x, box.x1, 0.01);
        EXPECT_NEAR(q[2].x, box.x2, 0.01);
        EXPECT_NEAR(q[3].y, box.y1, 0.01);
    }
}

TEST(PsrSearch, HitAcrossRunsAndItsQuadrilateral) {
    // Runs count from 0: "Hel", "lo" and " World". The hit starts in run 0 and ends in run 1 after
    // two characters, so selLastEnd is 2, one past the last character matched.
    SearchDoc d({"BT /F1 12 Tf 72 700 Td (Hel) Tj (lo) Tj ( World) Tj ET"});
    ASSERT_TRUE(d.Parse());
    const std::vector<ZorvaFoundText> hits = d.Walk(u"hello", 0);
    ASSERT_EQ(hits.size(), 1u);
    const PSRContext& ctx = *FindPsrContext(d.ctx);
    EXPECT_TRUE(ctx.selSpansRuns);
    EXPECT_EQ(ctx.selFirstRun, 0);
    EXPECT_EQ(ctx.selLastRun, 1);
    EXPECT_EQ(ctx.selLastEnd, 2);
    ZorvaFoundText hit = hits[0];
    ZorvaFltPoint q[4];
    ASSERT_EQ(psrGetSelBBox2(nullptr, &hit, q), -1);
    WordBox hello{};
    for (const WordBox& w : PdftotextWords(d.path, 1))
        if (w.word == "Hello") hello = w;
    ASSERT_EQ(hello.word, "Hello");
    const float want[4][2] = {{static_cast<float>(hello.x1), static_cast<float>(hello.y2)},
                              {static_cast<float>(hello.x2), static_cast<float>(hello.y2)},
                              {static_cast<float>(hello.x2), static_cast<float>(hello.y1)},
                              {static_cast<float>(hello.x1), static_cast<float>(hello.y1)}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q[i].x, want[i][0], 1.5) << i;
        EXPECT_NEAR(q[i].y, want[i][1], 1.5) << i;
    }
    EXPECT_EQ(hit.x, q[3].x);
    // The box of the first run alone ends where that run ends.
    ZorvaBBox box{};
    // psrGetSelBBox covers "Hel", three characters of 7.2 points, and ends at 93.6. The
    // quadrilateral spans both runs and ends at 72 + 36 = 108.
    ASSERT_EQ(psrGetSelBBox(nullptr, d.ctx, &hits[0], &box), -1);
    EXPECT_NEAR(box.x2, 72 + 3 * 7.2, 0.01);
    // A start record past the last run finds nothing and changes nothing.
    ZorvaFoundText start{};
    start.runIndex = 3;
    ZorvaFoundText untouched{};
    untouched.runIndex = 77;
    EXPECT_EQ(psrFindText(nullptr, d.ctx, nullptr, 0, &start, reinterpret_cast<const uint16_t*>(u"o"), 1,
                          &untouched),
              0);
    EXPECT_EQ(untouched.runIndex, 77);
    // A failed search leaves the earlier selection in place. After psrClearSelection there is
    // nothing left to measure, and psrGetSelBBox2 returns 0.
    EXPECT_EQ(FindPsrContext(d.ctx)->selFirstRun, 0);
    psrClearSelection(d.ctx);
    EXPECT_EQ(psrGetSelBBox2(nullptr, &hit, q), 0);
}

TEST(PsrSearch, FindSubAndWholeWords) {
    struct Case {
        std::u16string hay, needle;
        int64_t start;
        bool ignoreCase, wholeWord;
        int64_t want;
    };
    // Positions count from 0: in "concat cat" the match inside concat is at 3 and the free one at
    // 7, so a start of 4 skips the first. -1 stands for no match, and also for an empty needle, a
    // start outside the text and a needle longer than the text.
    const Case cases[] = {
        {u"concat cat", u"cat", 0, true, true, 7},
        {u"concat cat", u"cat", 0, true, false, 3},
        {u"concat cat", u"cat", 4, true, false, 7},
        {u"concat cat", u"CAT", 0, false, false, -1},
        {u"concat CAT", u"cat", 0, true, true, 7},
        {u"\u00C4rger", u"\u00E4rger", 0, true, false, -1},  // ASCII folding only
        {u"cat_cat", u"cat", 0, true, true, 0},              // '_' is no word character
        {u"cat", u"", 0, true, false, -1},
        {u"cat", u"cat", -1, true, false, -1},
        {u"cat", u"cat", 4, true, false, -1},
        {u"ca", u"cat", 0, true, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PsrFindSub(c.hay, c.needle, c.start, c.ignoreCase, c.wholeWord), c.want)
            << Narrow(c.hay) << " / " << Narrow(c.needle);
    // Positions here count from 1, unlike those of PsrFindSub: 8 is the free cat that PsrFindSub
    // reports as 7, and 4 is the one inside concat. A length past the end, 5 in a text of 3, still
    // gives a whole word.
    EXPECT_TRUE(PsrIsWholeWord(u"concat cat", 8, 3));
    EXPECT_FALSE(PsrIsWholeWord(u"concat cat", 4, 3));
    EXPECT_FALSE(PsrIsWholeWord(u"cats", 1, 3));
    EXPECT_TRUE(PsrIsWholeWord(u"cat", 1, 5));
    EXPECT_EQ(LowerAsciiU16(u"AbZ\u00C4"), u"abz\u00C4");
}

TEST(PsrSearch, BlanksBetweenRunsFollowTheGap) {
    // Hello and World as two runs: 10 points apart they read "hello world",
    // touching they read "helloworld".
    SearchDoc d({"BT /F1 12 Tf 72 700 Td (Hello) Tj 46 0 Td (World) Tj ET",
                 "BT /F1 12 Tf 72 700 Td (Hello) Tj 36 0 Td (World) Tj ET"});
    // "Hello" is 5 * 7.2 = 36 wide and Td moves from the start of the line, not from the end of
    // the text, so 46 leaves a gap of 10 and 36 leaves none.
    ASSERT_TRUE(d.Parse(1));
    EXPECT_EQ(d.Walk(u"hello world", 0).size(), 1u);
    ASSERT_TRUE(d.Parse(2));
    EXPECT_EQ(d.Walk(u"hello world", 0).size(), 0u);
    EXPECT_EQ(d.Walk(u"helloworld", 0).size(), 1u);
}

// Two columns of six rows; page 1 draws them row by row, page 2 the same
// words right column first, bottom up.
std::vector<std::string> TwoColumns() {
    std::string ordered = "BT /F1 10 Tf ";
    std::string scrambled = "BT /F1 10 Tf ";
    const char* left[] = {"Alpha one",  "Bravo two", "Charlie three",
                          "Delta four", "Echo five", "Foxtrot six"};
    const char* right[] = {"golf 1", "hotel 2", "india 3", "juliett 4", "kilo 5", "lima 6"};
    char line[128];
    // Tm sets an absolute position, so the drawing order can change without moving a word. The
    // rows have the baselines 700, 680 and so on down to 600.
    for (int i = 0; i < 6; ++i) {
        std::snprintf(line, sizeof line, "1 0 0 1 72 %d Tm (%s) Tj 1 0 0 1 330 %d Tm (%s) Tj ", 700 - 20 * i,
                      left[i], 700 - 20 * i, right[i]);
        ordered += line;
    }
    for (int i = 5; i >= 0; --i) {
        std::snprintf(line, sizeof line, "1 0 0 1 330 %d Tm (%s) Tj ", 700 - 20 * i, right[i]);
        scrambled += line;
    }
    for (int i = 5; i >= 0; --i) {
        std::snprintf(line, sizeof line, "1 0 0 1 72 %d Tm (%s) Tj ", 700 - 20 * i, left[i]);
        scrambled += line;
    }
    return {ordered + "ET", scrambled + "ET"};
}

TEST(PsrExtract, RowsAgreeWithPdftotextWordForWord) {
    SearchDoc d(TwoColumns());
    // Twelve entries of two words make 24. Page 1 is drawn row by row, so its content order is
    // also its row order, and the rows of page 2 can be judged against the same list.
    const std::vector<std::string> raw = RawWords(d.path, 1);
    ASSERT_EQ(raw.size(), 24u);
    ASSERT_TRUE(d.Parse(1));
    EXPECT_EQ(Words(Narrow(d.Extract(0))), raw);
    EXPECT_EQ(Words(Narrow(d.Extract(ZORVA_PSRTEXT_ROWS))), raw);
    // Drawn in another order, rows still come top to bottom.
    ASSERT_TRUE(d.Parse(2));
    const std::u16string rows = d.Extract(ZORVA_PSRTEXT_ROWS);
    EXPECT_EQ(Words(Narrow(rows)), raw);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), u'\n'), 5);
    // Left to right: the whole left column before the right one.
    const std::vector<std::string> byX = Words(Narrow(d.Extract(ZORVA_PSRTEXT_LEFT_TO_RIGHT)));
    ASSERT_EQ(byX.size(), 24u);
    EXPECT_EQ(byX.front(), "Alpha");

    // The left column alone, as pdftotext crops it (top-left origin).
    ASSERT_TRUE(d.Parse(1));
    // The box runs from x 60 to 300 and stops short of the right column at 330; -x 60 with -W 240
    // is the same strip.
    const ZorvaBBox left{60, 0, 300, 792};
    const std::vector<std::string> cropped =
        RawWords(d.path, 1, {"-x", "60", "-y", "0", "-W", "240", "-H", "792"});
    ASSERT_EQ(cropped.size(), 12u);
    EXPECT_EQ(Words(Narrow(d.Extract(0, &left))), cropped);
    EXPECT_EQ(Words(Narrow(d.Extract(ZORVA_PSRTEXT_ROWS, &left))), cropped);
    // The upper three rows of both columns.
    const ZorvaBBox top{0, 650, 612, 792};
    // The area starts at y 650, so the baselines 700, 680 and 660 are in and 640 is out. Counted
    // from the top, 792 - 650 = 142 is the height to crop.
    EXPECT_EQ(Words(Narrow(d.Extract(ZORVA_PSRTEXT_ROWS, &top))),
              RawWords(d.path, 1, {"-x", "0", "-y", "0", "-W", "612", "-H", "142"}));
    // A reversed area holds nothing, and an empty text is still a text.
    const ZorvaBBox reversed{300, 0, 60, 792};
    EXPECT_EQ(d.Extract(0, &reversed), u"");
}

// In logical order a run joins the line when its baseline lies within 0.75
// of the larger run height (12 here) of the line's baselines: 8 points
// apart is one line, 10 points apart two.
TEST(PsrExtract, LogicalOrderJoinsBaselinesWithinThreeQuartersOfTheHeight) {
    const struct {
        int drop;
        std::u16string text;
    } cases[] = {{8, u"Upper Lower"}, {10, u"Upper\nLower"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drop);
        // "Upper" ends at 72 + 36 = 108 and "Lower" starts at 200, so a blank stands between them
        // on a shared line. The limit is 0.75 * 12 = 9, between the two drops.
        SearchDoc d({"BT /F1 12 Tf 1 0 0 1 72 700 Tm (Upper) Tj 1 0 0 1 200 " + std::to_string(700 - c.drop) +
                     " Tm (Lower) Tj ET"});
        ASSERT_TRUE(d.Parse(1));
        EXPECT_EQ(d.Extract(ZORVA_PSRTEXT_LOGICAL), c.text);
    }
}

// Builds a level run without the parser: the baseline goes along x, and xEnd has to agree with x +
// advance. The cases leave codeUnits empty for one-byte codes.
PsrTextRun MakeRun(const std::u16string& text, double x, double y, double advance,
                   std::vector<uint16_t> codeUnits = {}) {
    PsrTextRun r;
    r.text = text;
    r.x = x;
    r.y = y;
    r.advance = advance;
    r.xEnd = x + advance;
    r.fontSize = 12;
    r.size = 12;
    r.dirX = 1;
    r.upY = 1;
    r.codeUnits = std::move(codeUnits);
    return r;
}

TEST(PsrExtract, LogicalOrderLines) {
    const std::u16string alefBetGimel = u"\u05D0\u05D1\u05D2";
    struct Case {
        const char* name;
        std::vector<PsrTextRun> runs;
        std::u16string want;
    };
    // Runs are given as they stand from left to right, and a mostly Hebrew line comes out
    // reversed, so the run at 40 is read before the one at 0. Their gap of 10 is above a quarter
    // of the size 12, which is 3, and gives a blank; 9.1 - 6 = 3.1 does too, while touching runs
    // join. 2024 keeps the order of its digits.
    const Case cases[] = {
        {"two-byte codes turn letter by letter",
         {MakeRun(alefBetGimel, 0, 100, 30, {1, 1, 1})},
         u"\u05D2\u05D1\u05D0"},
        // Drawn in visual order, one-byte codes read from the right too.
        {"one-byte runs turn letter by letter as well",
         {MakeRun(alefBetGimel, 0, 100, 30), MakeRun(u"\u05D3\u05D4", 40, 100, 20)},
         u"\u05D4\u05D3 \u05D2\u05D1\u05D0"},
        {"numbers in a right-to-left line stay left to right",
         {MakeRun(u"\u05D0\u05D1 2024 \u05D2", 0, 100, 60)},
         u"\u05D2 2024 \u05D1\u05D0"},
        {"more ASCII letters keep their order",
         {MakeRun(u"abc\u05D0", 0, 100, 40), MakeRun(u"de", 60, 100, 20)},
         u"abc\u05D0 de"},
        {"a baseline 10 apart starts a line", {MakeRun(u"a", 0, 100, 6), MakeRun(u"b", 6, 90, 6)}, u"a\nb"},
        {"8 apart stays on the line", {MakeRun(u"a", 0, 100, 6), MakeRun(u"b", 6, 92, 6)}, u"ab"},
        {"a gap above a quarter em gives a blank",
         {MakeRun(u"a", 0, 100, 6), MakeRun(u"b", 9.1, 100, 6)},
         u"a b"},
        {"nothing", {}, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(RunsToTextRtlLogicalH(c.runs), c.want) << c.name;
}

}  // namespace

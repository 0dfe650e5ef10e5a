// Header and footer lines: their token language, the save-time lines, the
// immediate stamping with its refusals, and the settings it keeps, judged
// by pdftotext, qpdf and mutool.

#include "text/header_footer.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "save/close_file.h"
#include "support/oracle.h"
#include "text/decorations.h"
#include "zorva.h"

namespace zorva {
namespace {

using testsupport::RunTool;
using testsupport::TempDir;

// Copies one UTF-16 unit into one char, so the result is right only for plain ASCII text, which is
// what the tests pass in.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
const uint16_t* Host(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

// An open document with `pages` blank pages of 300 x 400 points.
void* NewDoc(const std::string& path, int pages) {
    // The page size is set before the first append so that the pages made by the loop take it. The
    // caller owns the handle and ends it with pdfDeletePDF, directly or through CloseAndCheck. An
    // empty path serves documents that are deleted without being closed.
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, path.c_str());
    pdfSetPageWidth(pdf, 300);
    pdfSetPageHeight(pdf, 400);
    for (int i = 0; i < pages; ++i) {
        pdfAppend(pdf);
        pdfEndPage(pdf);
    }
    return pdf;
}

// Closing writes the file and deleting ends the handle, so a test must be done with the document,
// and with references into it, before calling this. A failing ASSERT leaves only this helper, not
// the calling test.
void CloseAndCheck(void* pdf, const std::string& path) {
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

// The same number goes to -f and -l, so the text comes from that one page and a match on a
// neighbouring page cannot satisfy a check.
std::string PageText(const std::string& path, int page) {
    const std::string p = std::to_string(page);
    return RunTool({"pdftotext", "-layout", "-f", p, "-l", p, path, "-"}).output;
}

// Counts matches that do not overlap, because the search resumes behind the last hit: "aa" occurs
// twice in "aaaa". The word must not be empty, or the search would never advance.
size_t Occurrences(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
    return n;
}

TEST(HeaderFooterTokens, ExpandOnPageThreeOfTen) {
    struct Case {
        const char16_t* text;
        int32_t page;
        const char* expected;
    };
    // A number k in a page expression becomes k + page - 1, so <<5>> on page 3 gives 7, and n
    // becomes the page count. In <<Bates#11#5>> both numbers shift: page 3 gives 13 and 7. The
    // largest signed 64-bit value stays as written on page 3, where adding 2 would overflow, while
    // the value one below it passes on page 1, where nothing is added.
    const Case cases[] = {
        {u"Page <<1>> of <<n>>", 3, "Page 3 of 10"},
        {u"<<1/n>>", 3, "3/10"},
        {u"<<5>>", 3, "7"},
        {u"<<(n)>>", 3, "(10)"},
        {u"a << b", 3, "a << b"},
        {u"<<>> and <<abc>>", 3, "<<>> and <<abc>>"},
        {u"<<ddd>>", 3, "<<ddd>>"},
        // Not free-standing: only the digits change.
        {u"<<n-1>>", 3, "n-3"},
        // Not Bates numbers, so page expressions.
        {u"<<Bates#11#5>>", 1, "Bates#11#5"},
        {u"<<Bates#11#5>>", 3, "Bates#13#7"},
        {u"<<Bates#6#0>>", 1, "Bates#6#0"},
        {u"<<Bates#6#2147483649>>", 1, "Bates#6#2147483649"},
        // Digit runs beyond 64 bits leave the token as written.
        {u"<<99999999999999999999>>", 3, "<<99999999999999999999>>"},
        {u"<<Bates#6#99999999999999999999>>", 3, "<<Bates#6#99999999999999999999>>"},
        {u"<<9223372036854775807>>", 3, "<<9223372036854775807>>"},
        {u"<<9223372036854775806>>", 1, "9223372036854775806"},
    };
    // The last argument is the running number of the stamped page, which counts for Bates numbers
    // only. No case here is one, so passing the page again has no effect on the results.
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(HFExpandTokens(c.text, c.page, 10, c.page)), c.expected) << Narrow(c.text);
}

// The value is start + stamped page - 1, filled with zeros to the given width: 1000 + 3 - 1 gives
// 001002. The first two calls share page 9 and differ only in the stamped count, which shows that
// the page number itself plays no part. Width 0 means no padding.
TEST(HeaderFooterTokens, BatesNumbersCountStampedPages) {
    EXPECT_EQ(Narrow(HFExpandTokens(u"<<Bates#6#1000>>", 9, 10, 1)), "001000");
    EXPECT_EQ(Narrow(HFExpandTokens(u"<<Bates#6#1000>>", 9, 10, 3)), "001002");
    EXPECT_EQ(Narrow(HFExpandTokens(u"<<Bates#0#7>>", 1, 10, 1)), "7");
    // The start lies just above the signed 32-bit range, and the second stamped page adds one
    // more, so the arithmetic has to be wider than 32 bits.
    EXPECT_EQ(Narrow(HFExpandTokens(u"<<Bates#10#2147483648>>", 1, 10, 2)), "2147483649");
}

TEST(HeaderFooterTokens, DatesFollowTodayAndRefuseOtherFields) {
    // The clock is read by another program; fields without padding use "-".
    const std::string full = RunTool({"date", "+%d.%m.%Y"}).output;
    const std::string shortForm = RunTool({"date", "+%-d/%-m/%y"}).output;
    // The date program ends its output with a newline, which the expanded text lacks, so one is
    // added before comparing.
    EXPECT_EQ(Narrow(HFExpandTokens(u"<<dd.mm.yyyy>>", 1, 1, 1)) + "\n", full);
    EXPECT_EQ(Narrow(HFExpandTokens(u"<<d/m/yy>>", 1, 1, 1)) + "\n", shortForm);

    std::u16string out;
    // A field is a single unit, and its letter count selects the form. Three letters, a lone y and
    // two units run together are refused, so the caller can tell them from a date.
    for (const char16_t* bad : {u"ddd", u"mmm", u"y", u"yyy", u"dm", u""})
        EXPECT_FALSE(HFFormatDateField(bad, 2024, 3, 5, out)) << Narrow(bad);
    // The numbers are year, month and day. One letter gives the bare number, two letters pad it to
    // two digits, and yy keeps the last two digits of the year, so 2007 becomes 07 and not 7.
    ASSERT_TRUE(HFFormatDateField(u"d", 2024, 3, 5, out));
    EXPECT_EQ(Narrow(out), "5");
    ASSERT_TRUE(HFFormatDateField(u"dd", 2024, 3, 5, out));
    EXPECT_EQ(Narrow(out), "05");
    ASSERT_TRUE(HFFormatDateField(u"yy", 2007, 3, 5, out));
    EXPECT_EQ(Narrow(out), "07");
}

// Left and right edges of the words of a page, from pdftotext -bbox.
struct WordBox {
    std::string word;
    double xMin = 0, xMax = 0;
};

// Picks the words out of the -bbox output by plain string search, in the order pdftotext lists
// them. The word text is taken as it stands in the HTML, so escaped characters stay escaped.
std::vector<WordBox> Words(const std::string& path, int page) {
    const std::string p = std::to_string(page);
    const std::string html = RunTool({"pdftotext", "-bbox", "-f", p, "-l", p, path, "-"}).output;
    std::vector<WordBox> words;
    for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
        WordBox w;
        // Searches forward from the current word tag, so it finds the attribute of this word and
        // not of an earlier one. The 2 skips the equals sign and the opening quote, and stod stops
        // at the closing one.
        const auto attr = [&](const char* name) {
            const size_t k = html.find(std::string(name) + "=\"", at);
            return std::stod(html.substr(k + std::string(name).size() + 2));
        };
        w.xMin = attr("xMin");
        w.xMax = attr("xMax");
        const size_t gt = html.find('>', at), end = html.find("</word>", at);
        w.word = html.substr(gt + 1, end - gt - 1);
        words.push_back(w);
    }
    return words;
}

TEST(SaveTimeLines, PageNumbersFirstPageAndEdges) {
    TempDir dir;
    const std::string path = dir.Path("lines.pdf");
    void* pdf = NewDoc(path, 10);
    // The three numbers are colour, first page and font size, and a size of 0 selects the default.
    // The footer in the next call starts on page 3 instead.
    ASSERT_EQ(pdfSetPageHeaderA(pdf, "L", "Page <<1>> of <<n>>", "R", 0, 1, 0), -1);
    ASSERT_EQ(pdfSetPageFooterA(pdf, "", "Footer <<1>>", "", 0xFF, 3, 9), -1);
    CloseAndCheck(pdf, path);

    EXPECT_NE(PageText(path, 3).find("Page 3 of 10"), std::string::npos);
    EXPECT_NE(PageText(path, 10).find("Page 10 of 10"), std::string::npos);
    // Page 2 lies before the footer's first page and stays without it. Page 3 then reads "Footer
    // 3", since the token follows the document's page number and not the count of pages with a
    // footer.
    EXPECT_EQ(PageText(path, 2).find("Footer"), std::string::npos);
    EXPECT_NE(PageText(path, 3).find("Footer 3"), std::string::npos);
    // The left text starts at the page edge, the right one ends at the other.
    int edges = 0;
    for (const WordBox& w : Words(path, 1)) {
        if (w.word == "L") {
            EXPECT_NEAR(w.xMin, 0, 0.5);
            ++edges;
        }
        if (w.word == "R") {
            EXPECT_NEAR(w.xMax, 300, 0.5);
            ++edges;
        }
    }
    // The checks in the loop run only when a word is found, so without this count a page that lost
    // both texts would pass.
    EXPECT_EQ(edges, 2);
    const std::string fonts = RunTool({"pdffonts", path}).output;
    EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;
}

// Lines are placed in page space whatever coordinates the host draws in.
TEST(SaveTimeLines, TopDownDocumentsKeepTheHeaderOnTop) {
    TempDir dir;
    const std::string path = dir.Path("topdown.pdf");
    void* pdf = NewDoc(path, 1);
    // The page is already finished here. The switch matters because the lines are drawn at save
    // time, when this coordinate setting is still in force.
    pdfSetPageCoords(pdf, 1);
    pdfSetPageHeaderA(pdf, "", "Top", "", 0, 1, 10);
    pdfSetPageFooterA(pdf, "", "Bottom", "", 0, 1, 10);
    CloseAndCheck(pdf, path);
    const std::string html = RunTool({"pdftotext", "-bbox", path, "-"}).output;
    const auto yMinOf = [&](const std::string& word) {
        // The attributes stand in front of the word's text, so the search goes back from the text
        // to the nearest yMin. The 6 below skips the name, the equals sign and the quote.
        const size_t at = html.rfind("yMin=\"", html.find(">" + word + "<"));
        return at == std::string::npos ? -1.0 : std::stod(html.substr(at + 6));
    };
    EXPECT_LT(yMinOf("Top"), 30) << html;  // pdftotext measures from the top
    // The page is 400 points high, so the footer has to begin within the last 30 points.
    EXPECT_GT(yMinOf("Bottom"), 370) << html;
}

TEST(SaveTimeLines, SettersStoreDefaultsAndSwitchOff) {
    void* pdf = pdfNewPDF();
    // A reference into the open document, so later setter calls show through it. It is not to be
    // used after pdfDeletePDF.
    const DecorSettings& decor = ResolveHandleAs<TRuzuvAduDoc>(pdf)->Part<Decorations>().settings;
    // One text is enough to switch the header on. The first page of -5 is raised to 1 and the size
    // of 0 becomes 10.
    ASSERT_EQ(pdfSetPageHeaderW(pdf, nullptr, Host(u"x"), nullptr, 5, -5, 0), -1);
    EXPECT_EQ(decor.header.size, 10);
    EXPECT_EQ(decor.header.firstPage, 1);
    EXPECT_TRUE(decor.header.set);
    // A call with three null texts succeeds but leaves the footer off. Success of the setter
    // therefore does not mean that a line will be drawn.
    EXPECT_EQ(pdfSetPageFooterA(pdf, nullptr, nullptr, nullptr, 0, 1, 12), -1);
    EXPECT_FALSE(decor.footer.set);
    EXPECT_EQ(pdfSetPageHeaderA(nullptr, "a", "b", "c", 0, 1, 1), 0);
    pdfDeletePDF(pdf);
}

// Decoded content of a page, for counting text operators: text extraction
// drops text drawn twice at one place.
std::string PageContent(const std::string& path, int page) {
    return RunTool({"mutool", "show", "-b", path, "pages/" + std::to_string(page) + "/Contents"}).output;
}

// Writes the document's present state to a file while the document stays open, so it can be called
// repeatedly and pages can still follow. It uses EXPECT because a gtest ASSERT cannot be used in a
// function that returns a value.
std::string SnapshotFile(void* pdf, const std::string& path) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(SnapshotToBuffer(*ResolveHandleAs<TRuzuvAduDoc>(pdf), bytes));
    testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    return path;
}

// A snapshot takes its header and footer lines out of the pages again, so
// that pages added after it get theirs and the page count is the final one.
TEST(SaveTimeLines, SnapshotsLeaveNoLinesBehind) {
    TempDir dir;
    const std::string path = dir.Path("final.pdf");
    void* pdf = NewDoc(path, 2);
    ASSERT_EQ(pdfSetPageHeaderA(pdf, "", "Head <<1>> of <<n>>", "", 0, 1, 10), -1);
    ASSERT_EQ(pdfSetPageFooterA(pdf, "", "Foot <<1>>", "", 0, 1, 9), -1);
    const std::string first = SnapshotFile(pdf, dir.Path("first.pdf"));
    const std::string second = SnapshotFile(pdf, dir.Path("second.pdf"));
    for (const std::string& file : {first, second}) {
        SCOPED_TRACE(file);
        EXPECT_NE(PageText(file, 1).find("Head 1 of 2"), std::string::npos);
        // One Tj for the header and one for the footer. Lines left behind by the first snapshot
        // would show up as extra operators in the second.
        EXPECT_EQ(Occurrences(PageContent(file, 2), "Tj"), 2u) << PageContent(file, 2);
    }
    EXPECT_EQ(PageContent(first, 1), PageContent(second, 1));
    // This page comes after both snapshots, so the close has to expand the tokens anew: page 1 now
    // reads "Head 1 of 3" where the snapshots had "of 2".
    pdfAppend(pdf);
    pdfEndPage(pdf);
    CloseAndCheck(pdf, path);
    for (int page = 1; page <= 3; ++page) {
        const std::string n = std::to_string(page);
        EXPECT_NE(PageText(path, page).find("Head " + n + " of 3"), std::string::npos)
            << PageText(path, page);
        EXPECT_NE(PageText(path, page).find("Foot " + n), std::string::npos);
        EXPECT_EQ(Occurrences(PageContent(path, page), "Tj"), 2u) << PageContent(path, page);
    }
}

// A watermark alone stays drawn after a snapshot, and the save finds it
// there: the pages carry it once.
TEST(SaveTimeLines, WatermarkDrawnBySnapshotIsNotDrawnAgain) {
    TempDir dir;
    const std::string path = dir.Path("twice.pdf");
    void* pdf = NewDoc(path, 2);
    pdfSetWatermarkTextA(pdf, "Stamp", 0x808080, 30, 0, 0.5);
    SnapshotFile(pdf, dir.Path("snapshot.pdf"));
    CloseAndCheck(pdf, path);
    for (int page = 1; page <= 2; ++page) {
        const std::string content = PageContent(path, page);
        // The first count finds the stamp exactly once, and the second shows that no other text
        // operator is on the page.
        EXPECT_EQ(Occurrences(content, "(Stamp) Tj"), 1u) << content;
        EXPECT_EQ(Occurrences(content, "Tj"), 1u) << content;
    }
}

// Builds one stamping call. The items point into the stored texts, which is why these sit in a
// deque: push_back there leaves existing strings where they are, while a growing vector would move
// them. A copied request would still point into the original's texts, so requests are passed by
// reference.
struct StampRequest {
    ZorvaHeaderFooter settings{};
    std::vector<ZorvaHeaderFooterItem> items;
    std::deque<std::u16string> texts;  // keeps the item texts in place

    StampRequest() {
        settings.structSize = 112;
        pdfInitHeaderFooter(&settings, nullptr, 0);
    }
    // The returned reference is good only until the next Add, which may move the items. The item
    // starts zeroed, and its colour space of -1 makes it take the colour of the settings.
    ZorvaHeaderFooterItem& Add(const std::u16string& text, bool header, int32_t position) {
        texts.push_back(text);
        ZorvaHeaderFooterItem item{};
        item.colorSpace = -1;
        item.isHeader = header ? 1 : 0;
        item.position = position;
        item.textW = reinterpret_cast<const uint16_t*>(texts.back().c_str());
        // The length counts UTF-16 units without the terminating zero.
        item.textLength = static_cast<uint32_t>(texts.back().size());
        items.push_back(item);
        return items.back();
    }
    int32_t Stamp(void* pdf) {
        return pdfAddHeaderFooter(pdf, &settings, items.data(), static_cast<uint32_t>(items.size()));
    }
};

TEST(Stamping, BatesParityAndFirstPage) {
    TempDir dir;
    const std::string path = dir.Path("stamped.pdf");
    void* pdf = NewDoc(path, 5);
    StampRequest bates;
    // Stamping starts on page 2, so that page is the first stamped one and gets 1000, and page 5
    // gets 1000 + 4 - 1 = 1003.
    bates.settings.firstPage = 2;
    bates.Add(u"No. <<Bates#6#1000>>", false, 2);
    ASSERT_EQ(bates.Stamp(pdf), -1);
    StampRequest even;
    // Flag 1 selects the even pages and flag 2, used below, the odd ones. The requests are drawn
    // one after another on the same pages, so the later ones must leave the earlier text in place.
    even.settings.flags = 1;
    even.Add(u"even <<1>>", true, 0);
    ASSERT_EQ(even.Stamp(pdf), -1);
    StampRequest odd;
    odd.settings.flags = 2;
    odd.Add(u"odd <<1>>", true, 2);
    ASSERT_EQ(odd.Stamp(pdf), -1);
    CloseAndCheck(pdf, path);

    const char* const numbers[] = {nullptr, "001000", "001001", "001002", "001003"};
    for (int page = 1; page <= 5; ++page) {
        const std::string text = PageText(path, page);
        if (numbers[page - 1])
            EXPECT_NE(text.find(std::string("No. ") + numbers[page - 1]), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("No."), std::string::npos) << text;
        const bool isEven = page % 2 == 0;
        EXPECT_EQ(text.find("even " + std::to_string(page)) != std::string::npos, isEven) << text;
        EXPECT_EQ(text.find("odd " + std::to_string(page)) != std::string::npos, !isEven) << text;
    }
}

// Each case takes one valid request, a header text in the middle, and spoils a single aspect of
// it. Besides returning 0, a refusal must leave the pages undrawn and store no settings.
TEST(Stamping, RefusedRequestsDrawNothing) {
    struct Case {
        const char* name;
        void (*change)(StampRequest&);
        uint32_t count;  // 0 = the items given
    };
    const Case cases[] = {
        {"seven items", [](StampRequest&) {}, 7},
        {"record size 111", [](StampRequest& r) { r.settings.structSize = 111; }, 0},
        {"no parity bit", [](StampRequest& r) { r.settings.flags = 4; }, 0},
        {"position 3", [](StampRequest& r) { r.items[0].position = 3; }, 0},
        {"two slots at one place", [](StampRequest& r) { r.Add(u"again", true, 1); }, 0},
        {"slot font without size",
         [](StampRequest& r) {
             r.items[0].fontNameA = "Helvetica";
             r.items[0].fontSize = 0;
         },
         0},
        {"no font at all",
         [](StampRequest& r) {
             // Both names are cleared because the initialised settings bring a font of their own,
             // and either name could supply one.
             r.settings.fontNameA = nullptr;
             r.settings.fontNameW = nullptr;
         },
         0},
        {"unknown font", [](StampRequest& r) { r.settings.fontNameA = "NoSuchFamilyAnywhere"; }, 0},
    };
    for (const Case& c : cases) {
        // A new document for each case keeps the text or settings of one from hiding the result of
        // another. It is deleted without being closed, so it needs no path.
        void* pdf = NewDoc("", 2);
        auto* doc = ResolveHandleAs<TRuzuvAduDoc>(pdf);
        StampRequest r;
        r.Add(u"Title <<1>>", true, 1);
        c.change(r);
        std::vector<ZorvaHeaderFooterItem> items = r.items;
        // The array really holds seven records, so the case that passes a count of 7 never points
        // past its end. The other cases pass the number of items they filled.
        items.resize(7);
        const uint32_t count = c.count ? c.count : static_cast<uint32_t>(r.items.size());
        EXPECT_EQ(pdfAddHeaderFooter(pdf, &r.settings, items.data(), count), 0) << c.name;
        for (const auto& page : doc->content.pages) {
            const RuzuvAduContent* content = page->Content();
            // A page on which nothing was drawn may have no content object, which is as good as
            // content without a text operator.
            EXPECT_TRUE(!content || content->Buffer().find("Tj") == std::string::npos) << c.name;
        }
        ZorvaHeaderFooter back{};
        back.structSize = 112;
        EXPECT_EQ(pdfLoadHeaderFooterSettings(pdf, &back, nullptr), 0) << c.name;
        pdfDeletePDF(pdf);
    }
}

TEST(StampingSettings, RoundTripThroughRecordsAndCatalog) {
    TempDir dir;
    const std::string path = dir.Path("settings.pdf");
    void* pdf = NewDoc(path, 2);
    StampRequest r;
    r.settings.marginLeft = 36;
    r.settings.marginBottom = 20;
    r.settings.color = 0xFF000000;  // CMYK black needs all 32 bits
    r.settings.colorSpace = 1;
    r.Add(u"Quote \" amp & lt < gt > it's", true, 0);
    ZorvaHeaderFooterItem& bates = r.Add(u"<<Bates#4#7>> \u00e9", false, 2);
    // An item with a colour space of its own keeps its own colour, unlike the first item, which
    // falls back to the settings.
    bates.colorSpace = 0;
    bates.color = 0x0000FF;
    bates.offsetX = -5;
    bates.offsetY = 3;
    ASSERT_EQ(r.Stamp(pdf), -1);

    ZorvaHeaderFooter back{};
    back.structSize = 112;
    // This flag turns the call into a query that returns a number and fills nothing in. It has to
    // be cleared before the real load below.
    back.flags = 0x80;
    EXPECT_EQ(pdfLoadHeaderFooterSettings(pdf, &back, nullptr), 96);
    EXPECT_EQ(back.firstPage, 0) << "a query leaves the record alone";

    // Room for the six places, since the load fills them by place and not in sequence: header
    // positions 0 to 2 come first, then the footer at 3 + position. The footer text at position 2
    // is thus item 5, although only two items are reported.
    std::vector<ZorvaHeaderFooterItem> items(6);
    back.flags = 0;
    ASSERT_EQ(pdfLoadHeaderFooterSettings(pdf, &back, items.data()), 2);
    EXPECT_EQ(back.firstPage, 1);
    // The request named no last page, and what comes back is the last page of the two-page
    // document.
    EXPECT_EQ(back.lastPage, 2);
    EXPECT_EQ(back.flags, 3u);
    EXPECT_EQ(back.color, 0xFF000000u);
    EXPECT_EQ(back.colorSpace, 1);
    EXPECT_EQ(back.fontSize, 8.0f);
    EXPECT_EQ(back.marginLeft, 36.0f);
    EXPECT_STREQ(back.fontNameA, "Helvetica");
    EXPECT_STREQ(back.fontType, "TrueType");
    EXPECT_EQ(back.reserved2[0], 39);
    const ZorvaHeaderFooterItem& left = items[0];
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(left.textW), left.textLength),
              u"Quote \" amp & lt < gt > it's");
    // A header item reads back as -1 although the request passed 1, so callers should test for
    // non-zero.
    EXPECT_EQ(left.isHeader, -1);
    EXPECT_EQ(left.color, 0xFF000000u) << "inherits the settings' colour";
    EXPECT_EQ(left.colorSpace, 1);
    const ZorvaHeaderFooterItem& right = items[5];
    EXPECT_EQ(right.isHeader, 0);
    EXPECT_EQ(right.position, 2);
    EXPECT_EQ(right.offsetX, -5.0f);
    EXPECT_EQ(right.offsetY, 3.0f);
    EXPECT_EQ(right.color, 0x0000FFu);

    // 8-bit texts are UTF-8: the accented letter takes two bytes.
    back.flags = 0x08;
    // With this flag the texts come back through textA, textW is null, and the length counts
    // bytes: 16 here against 15 UTF-16 units for the same text.
    ASSERT_EQ(pdfLoadHeaderFooterSettings(pdf, &back, items.data()), 2);
    EXPECT_EQ(items[5].textW, nullptr);
    EXPECT_EQ(std::string(items[5].textA, items[5].textLength), "<<Bates#4#7>> \xC3\xA9");
    EXPECT_EQ(back.flags & 0x08u, 0x08u);

    CloseAndCheck(pdf, path);
    const std::string shown =
        RunTool({"mutool", "show", "-b", path, "Root/PieceInfo/ZorvaHeaderFooter/Private"}).output;
    EXPECT_NE(shown.find("<zorvahf first=\"1\" last=\"2\" flags=\"3\""), std::string::npos) << shown;
    // The stored text is escaped for an attribute in double quotes, so the apostrophe may stay as
    // it is.
    EXPECT_NE(shown.find("Quote &quot; amp &amp; lt &lt; gt &gt; it's"), std::string::npos) << shown;
    const std::string date =
        RunTool({"mutool", "show", path, "Root/PieceInfo/ZorvaHeaderFooter/LastModified"}).output;
    EXPECT_NE(date.find("(D:"), std::string::npos) << date;
    // Page 2 is the second stamped page, so the number is 7 + 2 - 1, padded to four digits.
    EXPECT_NE(PageText(path, 2).find("0008"), std::string::npos);
}

TEST(StampingSettings, ReaderSwitchesAndDefaults) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    const Decorations& decor = doc.Part<Decorations>();
    HdrFtrLoadedCpp out;
    EXPECT_EQ(decor.LoadHeaderFooterSettingsH(true, false, false, {}, out), 0) << "nothing stored";
    // Only indexes 0 to 5 name a place, so the entries with 6 and -1 are passed over and two
    // remain. The sizes try a number followed by a unit, which reads as 12, and a text without a
    // number, which reads as 0.
    const std::string plain = R"(<zorvahf first="2" size="12pt"><r i="1" text="a"/><r i="6" text="x"/>)"
                              R"(<r i="-1"/><r i="4" text="b" size="x"/></zorvahf>)";
    EXPECT_EQ(decor.LoadHeaderFooterSettingsH(true, false, false, plain, out), 64);
    // The same text gives 0 here and 2 below, where only the third switch differs.
    EXPECT_EQ(decor.LoadHeaderFooterSettingsH(false, true, false, plain, out), 0);
    ASSERT_EQ(decor.LoadHeaderFooterSettingsH(false, true, true, plain, out), 2);
    EXPECT_EQ(out.first, 2);
    EXPECT_EQ(out.size, 12);
    // The text carries no flags attribute, so this is the default, with both parity bits set.
    EXPECT_EQ(out.flags, 3);
    EXPECT_TRUE(out.slots[1].used);
    EXPECT_TRUE(out.slots[4].used);
    EXPECT_FALSE(out.slots[5].used);
    EXPECT_EQ(out.slots[4].size, 0);
    // Index 4 is 3 + 1, the middle of the footer.
    EXPECT_FALSE(out.slots[4].header);
    EXPECT_EQ(out.slots[4].position, 1);

    // A fresh record, so that no value from the load above can pass for one read here. The return
    // value of 0 counts places only: the root's attribute is still read, and the missing size
    // falls back to 8.
    HdrFtrLoadedCpp root;
    EXPECT_EQ(decor.LoadHeaderFooterSettingsH(false, false, false, "<zorvahf ml=\"3\"/>", root), 0);
    EXPECT_EQ(root.ml, 3);
    EXPECT_EQ(root.size, 8);
}

}  // namespace
}  // namespace zorva

// Deleting text in an area and replacing selected text through a parser
// context. Every result is written to the page, saved and judged by
// independent readers: pdftotext for the words (whole page and inside the
// area), pdftoppm for pixels that must survive, qpdf for the file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "document/doc.h"
#include "document/page_content_bytes.h"
#include "support/child_process.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "text/doc_fonts.h"
#include "zorva.h"

using namespace zorva;

namespace {

// Height of the MediaBox that PageFile writes. Page space counts y upwards while pdftotext and
// rendered pictures count it from the top, so TextInside and the pixel lookup subtract y from
// this. At 72 dpi a point is a pixel, so it is also the number of picture rows.
constexpr double kHeight = 792;

// A one-page file with content and font /F1 from its entries.
std::string PageFile(const std::string& content, const std::string& fontEntries =
                                                     "/Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding",
                     const std::string& toUnicode = "") {
    // The catalog must name the page tree before any page exists, so object 2 is reserved empty
    // here and filled by Set at the end, once the page's reference is known. Add answers the
    // reference text, which is pasted straight into the object that uses it.
    testsupport::PdfObjects o({"<< /Type /Catalog /Pages 2 0 R >>", ""});
    std::string entries = fontEntries;
    if (!toUnicode.empty()) entries += " /ToUnicode " + o.Add(testsupport::StreamObj("", toUnicode));
    const std::string font = o.Add("<< /Type /Font " + entries + " >>");
    const std::string stream = o.Add(testsupport::StreamObj("", content));
    const std::string page = o.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + stream +
                                   " /Resources << /Font << /F1 " + font + " >> >> >>");
    o.Set("2 0 R", "<< /Type /Pages /Kids [" + page + "] /Count 1 >>");
    return o.Bytes();
}

// A Type0 font whose codes are the ASCII values in two bytes, readable
// only through its ToUnicode map.
const char kType0[] =
    "/Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-H /DescendantFonts [<< /Type /Font /Subtype "
    "/CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
    ">> /DW 500 >>]";
// The range maps 0020 to 007E onto the same values, so code 0041 reads as U+0041. Codes outside it
// have no reading.
const char kAsciiCMap[] =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) "
    "/Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n1 beginbfrange <0020> <007E> <0020> endbfrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end";

// Two-byte codes of ASCII text for that font, as a hexadecimal string.
std::string Hex2(const std::string& ascii) {
    std::string out = "<";
    char buf[8];
    for (char c : ascii) {
        // "cat" becomes <006300610074>. Without the cast a negative char would be widened and
        // print as eight digits instead of two.
        std::snprintf(buf, sizeof buf, "00%02X", static_cast<unsigned char>(c));
        out += buf;
    }
    return out + ">";
}

// Owns a document, a parser context and the directory for both files. A test imports or builds a
// page, calls Parse, edits through pdf and ctx directly, writes the page back with psrWriteToPage,
// and may then look at Content before Save closes the file.
class EditedPage {
public:
    EditedPage() {
        pdf = pdfNewPDF();
        ctx = psrCreateParserContext();
        // EXPECT and not ASSERT, because a fatal assertion returns from its function in a way a
        // constructor does not allow.
        EXPECT_EQ(pdfCreateNewPDFA(pdf, dir.Path("out.pdf").c_str()), -1);
    }
    // The delegated constructor has finished before Import runs, so both handles exist by then.
    explicit EditedPage(const std::string& bytes) : EditedPage() { Import(bytes); }
    ~EditedPage() {
        // The context is released first, while the document it was used with still exists.
        psrDeleteParserContext(&ctx);
        pdfDeletePDF(pdf);
    }
    // The destructor releases both handles, so a copy would release them twice.
    EditedPage(const EditedPage&) = delete;
    EditedPage& operator=(const EditedPage&) = delete;

    // Adds the file's pages to the document and leaves the same bytes in in.pdf, so that the
    // untouched original can be read by the same tools as the result. A second call adds another
    // page and overwrites in.pdf. A fatal failure only leaves this method; the caller goes on
    // unless it checks HasFatalFailure.
    void Import(const std::string& bytes) {
        testsupport::WriteFile(In(), bytes);
        // Opening answers 0 on success, unlike the calls here that answer -1.
        ASSERT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        // The flag is added to those already set, and must be in place before the import below.
        pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
        ASSERT_GT(pdfImportPDFFile(pdf), 0);
        pdfCloseImportFile(pdf);
    }
    // Answers -1 on success. The records are dropped: later searches and edits work from ctx,
    // which has to be parsed again before it can serve another page.
    int32_t Parse(int32_t page = 1) {
        ZorvaContent content{};
        return psrParsePage(pdf, ctx, nullptr, nullptr, page, 0, nullptr, &content);
    }
    // Reads the document's current content directly, without saving, so a test can compare it
    // before and after an edit. Pages count from 1 here and from 0 in the call.
    std::string Content(int32_t page = 1) const {
        std::string text;
        GetPageContentBytes(*ResolveHandleAs<TRuzuvAduDoc>(pdf), page - 1, text);
        return text;
    }
    // Closing writes out.pdf, whose path was given in the constructor, so edits must have gone
    // through psrWriteToPage by now.
    std::string Save() {
        EXPECT_EQ(pdfCloseFile(pdf), -1);
        return dir.Path("out.pdf");
    }
    std::string In() const { return dir.Path("in.pdf"); }

    testsupport::TempDir dir;
    void* pdf = nullptr;
    void* ctx = nullptr;
};

// Reads page 1 only; words come in the order in which the content draws them.
std::vector<std::string> Words(const std::string& path) { return testsupport::PdftotextRawWords(path, 1, 1); }

// pdftotext over a page-space rectangle (it counts y from the top).
std::string TextInside(const std::string& path, double x1, double y1, double x2, double y2) {
    // With no resolution given, pdftotext takes these numbers at 72 dpi, so they are points. The
    // area 60 690 150 720 becomes -x 60 -y 72 -W 90 -H 30. Corners must come in ascending order or
    // the width or height turns negative, and fractions are cut off.
    const testsupport::ToolResult r =
        testsupport::RunTool({"pdftotext", "-raw", "-x", std::to_string(static_cast<int>(x1)), "-y",
                              std::to_string(static_cast<int>(kHeight - y2)), "-W",
                              std::to_string(static_cast<int>(x2 - x1)), "-H",
                              std::to_string(static_cast<int>(y2 - y1)), path, "-"});
    EXPECT_EQ(r.status, 0) << r.output;
    // The tool ends a page with white space even when it finds no word; squeezing it lets an empty
    // area compare equal to "".
    return testsupport::SqueezeBlanks(r.output);
}

// Takes one occurrence away for each entry of gone and keeps the order of the rest: Alpha Beta
// Gamma Delta without Gamma Delta leaves Alpha Beta. A word that is not there is passed over.
std::vector<std::string> Without(std::vector<std::string> all, const std::vector<std::string>& gone) {
    for (const std::string& g : gone) {
        for (auto it = all.begin(); it != all.end(); ++it)
            if (*it == g) {
                // Erasing invalidates the iterator, so the loop must end here; that also keeps
                // further copies of the same word.
                all.erase(it);
                break;
            }
    }
    return all;
}

// A blue rectangle, an inline image whose data are "(" and "<" (grey 40
// and 60), a comment with a parenthesis, and words on two lines.
const char kDrawing[] =
    "0 0 1 rg 400 100 80 60 re f\n"
    "q 40 0 0 20 400 300 cm BI /W 2 /H 1 /BPC 8 /CS /G ID (<\nEI Q\n"
    "% a comment (with a parenthesis\n";
// Alpha stands at 72 700, Beta at 272 700, Gamma at 72 500 and Delta at 72 470. The 10 in the TJ
// array pulls "ma" back by 10/1000 of 14 points, 0.14, so both strings read as one word.
const std::string kPlain = std::string(kDrawing) +
                           "BT /F1 14 Tf 72 700 Td (Alpha) Tj 200 0 Td (Beta) Tj ET\n"
                           "BT /F1 14 Tf 72 500 Td [(Gam) 10 (ma)] TJ 0 -30 Td (Delta) Tj ET\n";
// The same words at the same places under a halving matrix.
const std::string kScaled = std::string(kDrawing) +
                            "q 0.5 0 0 0.5 0 0 cm BT /F1 1 Tf 28 0 0 28 144 1400 Tm (Alpha) Tj "
                            "28 0 0 28 544 1400 Tm (Beta) Tj ET\n"
                            "BT /F1 28 Tf 144 1000 Td [(Gam) 10 (ma)] TJ 0 -60 Td (Delta) Tj ET Q\n";

// The same words placed by ' and ", which move to the next line before
// they show: cutting one must keep its move, or the lines after it rise.
const std::string kQuoted = std::string(kDrawing) +
                            "BT /F1 14 Tf 20 TL 72 720 Td (Alpha) ' 200 0 Td (Beta) Tj ET\n"
                            "BT /F1 14 Tf 30 TL 72 530 Td 0 0 (Gamma) \" (Delta) ' ET\n";

// Each of the three contents goes through each of the five areas. The expected words are not
// listed: pdftotext reads the area in the input, and what it finds there must be just what the
// output lacks.
TEST(PsrDeleteText, TextInsideTheAreaGoesEverythingElseStays) {
    struct Area {
        const char* name;
        bool all;
        double x1, y1, x2, y2;
    };
    // The edges stand clear of the words. The first area holds Alpha at x 72 but ends at 150, well
    // before Beta at 272; the second spans y 490 to 520, around Gamma at 500 and above Delta at
    // 470. For "no area" the numbers only tell pdftotext to read the whole page, as the call gets
    // a null box.
    const Area areas[] = {
        {"one word of a line", false, 60, 690, 150, 720},
        {"a TJ array", false, 150, 520, 60, 490},  // corners in any order
        {"two lines", false, 0, 450, 300, 530},
        {"nothing", false, 10, 10, 20, 20},
        {"no area", true, 0, 0, 612, 792},
    };
    // All three put the words at the same places, so one table of areas serves them. In kScaled
    // 144 1400 is halved to 72 700, and size 28 to 14. In kQuoted the first ' moves from 720 down
    // by the leading of 20 to 700; the " goes from 530 by 30 to 500, and the last ' on to 470.
    for (const std::string& content : {kPlain, kScaled, kQuoted}) {
        for (const Area& a : areas) {
            const std::string name = std::string(a.name) + (content == kPlain    ? ""
                                                             : content == kScaled ? " (scaled)"
                                                                                  : " (quoted)");
            // A new document for every area, so no cut builds on an earlier one.
            EditedPage p(PageFile(content));
            const std::vector<std::string> before = Words(p.In());
            ASSERT_EQ(before, (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Delta"})) << name;
            // The corners are sorted for pdftotext only. The box given to psrDeleteText below
            // keeps them as written, which tests that it takes them in any order.
            const std::vector<std::string> inside = testsupport::WordsOf(TextInside(
                p.In(), std::min(a.x1, a.x2), std::min(a.y1, a.y2), std::max(a.x1, a.x2), std::max(a.y1, a.y2)));

            ASSERT_EQ(p.Parse(), -1);
            const ZorvaBBox box{static_cast<float>(a.x1), static_cast<float>(a.y1), static_cast<float>(a.x2),
                                static_cast<float>(a.y2)};
            ASSERT_EQ(psrDeleteText(p.pdf, p.ctx, a.all ? nullptr : &box), -1) << name;
            ASSERT_EQ(psrWriteToPage(p.pdf, p.ctx), -1) << name;
            const std::string content2 = p.Content();
            // The image data and the comment each hold an opening parenthesis that is never
            // closed. Taken for the start of a string, it would swallow the operators after it, so
            // both must come through unaltered.
            EXPECT_NE(content2.find("ID (<\nEI"), std::string::npos) << name;
            EXPECT_NE(content2.find("% a comment (with a parenthesis\n"), std::string::npos) << name;
            const std::string out = p.Save();

            std::string report;
            EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << name << report;
            EXPECT_EQ(TextInside(out, std::min(a.x1, a.x2), std::min(a.y1, a.y2), std::max(a.x1, a.x2),
                                 std::max(a.y1, a.y2)),
                      "")
                << name;
            // Together with the empty area above, this shows that no word outside was lost,
            // altered or moved out of order.
            EXPECT_EQ(Words(out), Without(before, inside)) << name;
            testsupport::Picture pic;
            ASSERT_TRUE(testsupport::RenderPagePoppler(out, 1, 72, pic));
            auto at = [&](int x, int y) {
                // Rows run from the top, three bytes to a pixel. On a picture 612 wide, point 440
                // 130 is row 662, so its red byte is at (662 * 612 + 440) * 3 = 1216752.
                const size_t i = (static_cast<size_t>(kHeight - y) * static_cast<size_t>(pic.width) +
                                  static_cast<size_t>(x)) * 3;
                return std::vector<int>{pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]};
            };
            EXPECT_EQ(at(440, 130), (std::vector<int>{0, 0, 255})) << name << ": the rectangle";
            // The image covers x 400 to 440 and y 300 to 320, so each of its two samples is 20
            // points wide. 410 and 430 are their middles, away from edges where a renderer may
            // blend colours.
            EXPECT_EQ(at(410, 310), (std::vector<int>{40, 40, 40})) << name << ": the image's left sample";
            EXPECT_EQ(at(430, 310), (std::vector<int>{60, 60, 60})) << name << ": the image's right sample";
        }
    }
}

// A refusal answers 0. The file is imported twice so that page 2 can be parsed and deleted while
// page 1 remains to show that nothing was written to the wrong page.
TEST(PsrDeleteText, RefusalsLeaveThePageAsItWas) {
    EditedPage p(PageFile(kPlain));
    p.Import(PageFile(kPlain));
    const ZorvaBBox box{0, 0, 612, 792};
    // Never parsed.
    EXPECT_EQ(psrDeleteText(p.pdf, p.ctx, &box), 0);
    EXPECT_EQ(psrDeleteText(p.pdf, nullptr, &box), 0);
    EXPECT_EQ(psrDeleteText(nullptr, p.ctx, &box), 0);
    // The parsed page deleted since.
    ASSERT_EQ(p.Parse(2), -1);
    ASSERT_NE(pdfDeletePage(p.pdf, 2), 0);
    // Taken after the deletion, so it is the content of the page that is left.
    const std::string before = p.Content();
    EXPECT_EQ(psrDeleteText(p.pdf, p.ctx, &box), 0);
    EXPECT_EQ(psrWriteToPage(p.pdf, p.ctx), 0);
    EXPECT_EQ(p.Content(), before);
}

// Parse, find needle (the n-th hit), replace it, write, save: the words of
// the saved page, or a failure of the replacement (page then unchanged).
struct Replacement {
    // What psrReplaceSelText answered: -1 for done, 0 for refused.
    int32_t result = 0;
    std::vector<std::string> words;
    // Whether the page content after the write attempt equals that before the replacement.
    bool unchanged = false;
};

// hit counts from 1. The page is saved at the end, so an EditedPage serves for one call.
Replacement Replace(EditedPage& p, const std::u16string& needle, int hit, const std::u16string& text) {
    Replacement r;
    EXPECT_EQ(p.Parse(), -1);
    ZorvaFoundText found{};
    const ZorvaFoundText* start = nullptr;
    // Each search starts from the hit before it, the first from null. With three "cat" and hit 2,
    // the second round is given the first find and stops at the middle word.
    for (int i = 0; i < hit; ++i) {
        ZorvaFoundText next{};
        EXPECT_EQ(psrFindText(nullptr, p.ctx, nullptr, 0, start, reinterpret_cast<const uint16_t*>(needle.data()),
                              static_cast<uint32_t>(needle.size()), &next),
                  -1);
        // start points at found, so the search fills a separate record and its input is not
        // overwritten while in use.
        found = next;
        start = &found;
    }
    const std::string before = p.Content();
    r.result = psrReplaceSelText(p.pdf, p.ctx, nullptr, &found, reinterpret_cast<const uint16_t*>(text.data()),
                                 static_cast<int32_t>(text.size()));
    if (r.result == -1) {
        EXPECT_EQ(psrWriteToPage(p.pdf, p.ctx), -1);
    } else {
        // After a refused replacement there must be nothing to write, so the write is refused too.
        EXPECT_EQ(psrWriteToPage(p.pdf, p.ctx), 0);
    }
    r.unchanged = p.Content() == before;
    const std::string out = p.Save();
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    r.words = Words(out);
    return r;
}

// The page's fixtures: a line of one string and a TJ of three strings.
struct Fixture {
    const char* name;
    // Fills a page the caller made, since an EditedPage cannot be copied out of a function.
    std::function<void(EditedPage&)> make;
};

// The same two lines in three kinds of font. The -5 between strings shifts by 0.07 points at size
// 14, too little to read as a space, so the second line is "Hello brave world" although its
// strings break inside words.
std::vector<Fixture> Fixtures() {
    const std::string helvetica = "BT /F1 14 Tf 72 700 Td (The cat sat) Tj 0 -30 Td [(Hello b) -5 (rave wo) -5 (rld)] TJ ET";
    const std::string type0 = "BT /F1 14 Tf 72 700 Td " + Hex2("The cat sat") + " Tj 0 -30 Td [" + Hex2("Hello b") +
                              " -5 " + Hex2("rave wo") + " -5 " + Hex2("rld") + "] TJ ET";
    // The lambdas run after this function has returned, so they capture the strings by copy.
    return {
        {"Helvetica", [helvetica](EditedPage& p) { p.Import(PageFile(helvetica)); }},
        {"imported Type0 font with ToUnicode",
         [type0](EditedPage& p) { p.Import(PageFile(type0, kType0, kAsciiCMap)); }},
        {"embedded TrueType subset",
         [](EditedPage& p) {
             // This page is built in place instead of imported. The order matters: open the page,
             // load the font, write a letter with it, read its alias and glyph codes, replace the
             // content, and only then end the page.
             ASSERT_EQ(pdfAppend(p.pdf), -1);
             ASSERT_GT(pdfLoadFontExA(p.pdf, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 14),
                       0);
             ASSERT_EQ(pdfWriteTextA(p.pdf, "x", 72, 100), -1);  // the page uses the font
             DocFonts& fonts = ResolveHandleAs<TRuzuvAduDoc>(p.pdf)->Part<DocFonts>();
             const FontEntry& font = *fonts.ActiveFontEntry();
             auto gids = [&](const std::u16string& s) {
                 std::string hex = "<";
                 char buf[4];
                 // Codes are glyph numbers of this font, not characters, so the content has to be
                 // spelled out in hexadecimal from what the font itself encodes.
                 for (char c : fonts.EncodeGIDs(font.ttIndex, s)) {
                     std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(c));
                     hex += buf;
                 }
                 return hex + ">";
             };
             const std::string content = "BT /" + font.alias + " 14 Tf 72 700 Td " + gids(u"The cat sat") +
                                         " Tj 0 -30 Td [" + gids(u"Hello b") + " -5 " + gids(u"rave wo") + " -5 " +
                                         gids(u"rld") + "] TJ ET";
             ASSERT_EQ(pdfSetContent(p.pdf, reinterpret_cast<const uint8_t*>(content.data()),
                                     static_cast<uint32_t>(content.size())),
                       -1);
             ASSERT_EQ(pdfEndPage(p.pdf), -1);
         }},
    };
}

TEST(PsrReplaceSelText, NewTextInThePagesOwnFonts) {
    struct Case {
        const char* name;
        std::u16string needle;
        std::u16string text;
        int32_t result;
        std::vector<std::string> words;
    };
    const std::vector<std::string> original{"The", "cat", "sat", "Hello", "brave", "world"};
    // "o brave wor" begins in "Hello b", covers "rave wo" and ends in "rld". Replaced by "O brave
    // woR" it gives HellO brave woRld, the untouched "Hell" and "ld" joining on. Deleting "lo
    // brave wo" leaves "Hel" and "rld", read as Helrld. In the last case one character that cannot
    // be shown refuses the whole text, though c and t could be.
    const Case cases[] = {
        {"inside one run", u"cat", u"dog", -1, {"The", "dog", "sat", "Hello", "brave", "world"}},
        {"across three runs", u"o brave wor", u"O brave woR", -1, {"The", "cat", "sat", "HellO", "brave", "woRld"}},
        {"across three runs, middle only", u"o brave wor", u"o bold wor", -1,
         {"The", "cat", "sat", "Hello", "bold", "world"}},
        {"deleted across runs", u"lo brave wo", u"", -1, {"The", "cat", "sat", "Helrld"}},
        {"a character no font here can show", u"cat", u"c\u4E00t", 0, original},
    };
    for (const Fixture& f : Fixtures()) {
        for (const Case& c : cases) {
            EditedPage p;
            f.make(p);
            // A failed ASSERT inside make only leaves the lambda; this ends the test before it
            // works on a half-built page.
            if (::testing::Test::HasFatalFailure()) return;
            const Replacement r = Replace(p, c.needle, 1, c.text);
            EXPECT_EQ(r.result, c.result) << f.name << ": " << c.name;
            EXPECT_EQ(r.words, c.words) << f.name << ": " << c.name;
            if (c.result == 0) {
                EXPECT_TRUE(r.unchanged) << f.name << ": " << c.name;
            }
        }
    }
}

// The middle one of three equal words is chosen, so a replacement that takes the first match, the
// last or all of them gives other words.
TEST(PsrReplaceSelText, OnlyTheSelectedOccurrenceChanges) {
    EditedPage p(PageFile("BT /F1 14 Tf 72 700 Td (cat) Tj 0 -30 Td (cat) Tj 0 -30 Td (cat) Tj ET"));
    const Replacement r = Replace(p, u"cat", 2, u"dog");
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.words, (std::vector<std::string>{"cat", "dog", "cat"}));
}

TEST(PsrReplaceSelText, AUnitBeyondLatin1WhileAnAlternativeFontIsChosen) {
    EditedPage p(PageFile("BT /F1 14 Tf 72 700 Td (cat) Tj ET"));
    // The answer 1 is the number that psrChangeAltFont is then given to choose this font.
    ASSERT_EQ(psrSetAltFontA(nullptr, p.ctx, "Helvetica"), 1);
    ASSERT_EQ(psrChangeAltFont(nullptr, p.ctx, 1), -1);
    // U+20AC does not fit in one byte; cut down to AC it would be another character. The call must
    // refuse it, and Replace also checks that the write is refused and the saved file passes qpdf.
    EXPECT_EQ(Replace(p, u"cat", 1, u"\u20AC").result, 0);
}

TEST(PsrReplaceSelText, RefusalsLeaveThePageAsItWas) {
    EditedPage p(PageFile("BT /F1 14 Tf 72 700 Td (cat) Tj ET"));
    p.Import(PageFile("BT /F1 14 Tf 72 700 Td (dog) Tj ET"));
    const uint16_t text[] = {'x'};
    const std::string before = p.Content();
    // Never parsed, and an empty search result.
    ZorvaFoundText empty{};
    EXPECT_EQ(psrReplaceSelText(p.pdf, p.ctx, nullptr, &empty, text, 1), 0);
    EXPECT_EQ(psrReplaceSelText(p.pdf, p.ctx, nullptr, nullptr, text, 1), 0);
    ASSERT_EQ(p.Parse(), -1);
    // The page is parsed now, so the empty hit itself is the reason for the refusal.
    EXPECT_EQ(psrReplaceSelText(p.pdf, p.ctx, nullptr, &empty, text, 1), 0);
    EXPECT_EQ(psrReplaceSelText(p.pdf, p.ctx, nullptr, nullptr, text, -1), 0);
    // The parsed page deleted since.
    ASSERT_EQ(p.Parse(2), -1);
    ZorvaFoundText found{};
    const uint16_t needle[] = {'d', 'o', 'g'};
    // The hit is a real one, found while page 2 still existed, so only the deletion can explain
    // the refusals below. Page 1 says "cat" and must keep its content.
    ASSERT_EQ(psrFindText(nullptr, p.ctx, nullptr, 0, nullptr, needle, 3, &found), -1);
    ASSERT_NE(pdfDeletePage(p.pdf, 2), 0);
    EXPECT_EQ(psrReplaceSelText(p.pdf, p.ctx, nullptr, &found, text, 1), 0);
    EXPECT_EQ(psrWriteToPage(p.pdf, p.ctx), 0);
    EXPECT_EQ(p.Content(), before);
}

// Runs a replacement in a child whose environment sets the trace variable,
// with its standard output and error sent to files.
TEST(PsrReplaceSelText, TracesGoToStandardErrorOnly) {
    testsupport::TempDir dir;
    const std::string outPath = dir.Path("stdout"), errPath = dir.Path("stderr");
    struct Case {
        const char* name;
        std::u16string needle, text;
        bool traced;
    };
    const Case cases[] = {
        {"across runs", u"o brave wor", u"O brave woR", true},
        {"inside one run", u"cat", u"dog", false},
    };
    for (const Case& c : cases) {
        // A child starts with a copy of the parent's unwritten stdio buffers; flushed here, they
        // cannot turn up in the child's files.
        std::fflush(nullptr);
        const int status = testsupport::RunInChild(
            [&] {
                EditedPage p(PageFile(
                    "BT /F1 14 Tf 72 700 Td (The cat sat) Tj 0 -30 Td [(Hello b) -5 (rave wo) -5 (rld)] TJ ET"));
                ZorvaContent content{};
                // The child has its own copy of the test state, so failures come back as exit
                // codes: 1 for the parse, 2 for the search, 3 for the replacement.
                if (psrParsePage(p.pdf, p.ctx, nullptr, nullptr, 1, 0, nullptr, &content) != -1) return 1;
                ZorvaFoundText found{};
                if (psrFindText(nullptr, p.ctx, nullptr, 0, nullptr, reinterpret_cast<const uint16_t*>(c.needle.data()),
                                static_cast<uint32_t>(c.needle.size()), &found) != -1)
                    return 2;
                const int32_t r = psrReplaceSelText(p.pdf, p.ctx, nullptr, &found,
                                                    reinterpret_cast<const uint16_t*>(c.text.data()),
                                                    static_cast<int32_t>(c.text.size()));
                // Pushes buffered output into the files before the child ends, so that a trace on
                // the wrong stream is seen.
                std::fflush(nullptr);
                return r == -1 ? 0 : 3;
            },
            [&] {
                setenv("ZORVA_PSR_DEBUG", "", 1);
                // Both cases use the same two files, so each run empties them first.
                const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                // Replacing the descriptors themselves catches stdio output and direct writes
                // alike.
                dup2(out, 1);
                dup2(err, 2);
            });
        // Fatal, because the files prove nothing if the replacement did not succeed.
        ASSERT_EQ(status, 0) << c.name;
        EXPECT_EQ(testsupport::ReadFile(outPath), "") << c.name;
        const std::vector<std::string> lines = testsupport::SplitLines(testsupport::ReadFile(errPath));
        // The variable is set for both cases, yet only the replacement across several strings may
        // trace.
        EXPECT_EQ(!lines.empty(), c.traced) << c.name;
        // rfind from position 0 can match only at the start, so this is a prefix test; a line from
        // any other source fails it.
        for (const std::string& line : lines) EXPECT_EQ(line.rfind("[psr] ", 0), 0u) << c.name << ": " << line;
    }
}

}  // namespace

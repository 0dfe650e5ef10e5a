// The content rewriter from device RGB to CMYK: its token handling on a
// table of content texts, its colours against an independent colour engine
// (transicc) on the same profile and intent, and a page carrying the
// rewritten content judged by qpdf, ghostscript and mupdf.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/icc_profile.h"
#include "save/rgb_to_cmyk.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::WriteFile;

// Both engines read this one file: transicc by its path, the converter through LoadOutputProfile.
// A different profile on either side would make the comparison meaningless.
const char* const kProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
// An absolute difference on the 0..1 scale, so one percent of ink. It applies to the numbers in
// rewritten content and to ghostscript's coverage alike.
constexpr double kTolerance = 0.01;

struct Rgb3 {
    double r, g, b;
    // Orders by r, then g, then b, comparing exactly. A lookup therefore succeeds only with the
    // very same doubles, which is why the tests derive keys and expected texts from the same
    // decimal numbers.
    bool operator<(const Rgb3& o) const {
        if (r != o.r) return r < o.r;
        if (g != o.g) return g < o.g;
        return b < o.b;
    }
};

struct Cmyk {
    // Cyan, magenta, yellow, black, in the order transicc prints them and the k operator takes
    // them.
    double v[4];
};

// CMYK of sRGB colours (0..1) from transicc: built-in sRGB in, the profile
// out, relative colorimetric, no precalculation; its values are 0..100.
std::map<Rgb3, Cmyk> TransiccCmyk(const std::vector<Rgb3>& colours) {
    std::map<Rgb3, Cmyk> result;
    TempDir dir;
    std::ostringstream in;
    in.precision(10);
    // transicc takes RGB on a 0..255 scale, one colour a line: 0.1 0.2 0.3 is sent as 25.5 51
    // 76.5.
    for (const Rgb3& c : colours) in << c.r * 255 << ' ' << c.g * 255 << ' ' << c.b * 255 << '\n';
    WriteFile(dir.Path("in.txt"), in.str());
    const testsupport::ToolResult r = RunTool({"sh", "-c",
                                               std::string("transicc -c0 -t1 -n -i '*sRGB' -o ") + kProfile +
                                                   " < " + dir.Path("in.txt") + " 2>/dev/null"});
    EXPECT_EQ(r.status, 0) << r.output;
    std::istringstream out(r.output);
    std::string line;
    // Counts the answers understood so far. It moves only with a parsed line, so the n-th answer
    // is stored under the n-th colour even when other text stands between them.
    size_t i = 0;
    while (std::getline(out, line) && i < colours.size()) {
        std::istringstream ls(line);
        Cmyk c{};
        // A line that does not start with four numbers is no answer and is passed over without
        // using up a colour.
        if (!(ls >> c.v[0] >> c.v[1] >> c.v[2] >> c.v[3])) continue;
        for (double& v : c.v) v /= 100;
        result[colours[i++]] = c;
    }
    // A missing answer would shift the later ones onto wrong colours; the count reveals that.
    // Colours listed twice are counted twice here, although the map keeps one entry for them.
    EXPECT_EQ(i, colours.size()) << "transicc answered: " << r.output;
    return result;
}

bool HaveOracles() {
    // Tests that compare colours skip themselves when this is false, so a machine without the tool
    // or the profile reports a skip and not a failure.
    return std::filesystem::exists(kProfile) && RunTool({"sh", "-c", "command -v transicc"}).status == 0;
}

zorva::TIccProfile LoadOutputProfile() { return zorva::IccParseInverse(ReadFile(kProfile), 1); }

// Expected texts write a rewritten colour as {r g b}: it stands for the four
// CMYK numbers of that sRGB colour, "c m y k", which must agree with transicc
// within the tolerance and have at most four decimals. Everything else must
// match byte for byte.
struct Piece {
    std::string literal;  // before the colour
    // False only in the last piece, which holds whatever text follows the last colour.
    bool hasColour = false;
    Rgb3 colour{};
};

// Cuts an expected text at its colours. "1 0 rg {0 0 1} K " becomes the literal "1 0 rg " with
// colour 0 0 1, then the literal " K " without a colour.
std::vector<Piece> SplitExpected(std::string_view text) {
    std::vector<Piece> pieces;
    Piece cur;
    size_t i = 0;
    while (i < text.size()) {
        // A brace has no escape here, so an expected text cannot ask for a literal '{', and each
        // '{' needs its '}'.
        if (text[i] != '{') {
            cur.literal += text[i++];
            continue;
        }
        const size_t close = text.find('}', i);
        std::istringstream s(std::string(text.substr(i + 1, close - i - 1)));
        s >> cur.colour.r >> cur.colour.g >> cur.colour.b;
        cur.hasColour = true;
        pieces.push_back(cur);
        // A fresh piece clears the literal and hasColour, so the text after this colour does not
        // inherit it.
        cur = Piece{};
        i = close + 1;
    }
    // Pushed even when empty, so the list is never empty and text without colours comes back as
    // one literal.
    pieces.push_back(cur);
    return pieces;
}

// True when s is plain PDF number text in 0..1 with at most four decimals.
bool IsMaskNumber(std::string_view s) {
    // The whole values have just one accepted spelling each; "1.0" and "0.0" are refused.
    if (s == "0" || s == "1") return true;
    // Three to six characters are "0." and one to four decimals: "0.25" fits, while ".5" and
    // "0.12345" do not.
    if (s.size() < 3 || s.size() > 6 || s.substr(0, 2) != "0.") return false;
    for (char c : s.substr(2))
        if (c < '0' || c > '9') return false;
    // A trailing zero means the number was not shortened: "0.50" is refused, "0.5" accepted.
    return s.back() != '0';
}

// Matches actual against the expected pieces; the reason on failure.
std::string Mismatch(const std::string& actual, const std::vector<Piece>& pieces,
                     const std::map<Rgb3, Cmyk>& oracle) {
    // The position in actual up to which everything has matched. It moves past a literal only
    // after that literal compared equal, so it never exceeds the text's length.
    size_t pos = 0;
    for (const Piece& p : pieces) {
        if (actual.compare(pos, p.literal.size(), p.literal) != 0)
            return "text differs at byte " + std::to_string(pos);
        pos += p.literal.size();
        if (!p.hasColour) continue;
        // Throws when the colour was not given to TransiccCmyk first, so callers must collect the
        // colours of all their pieces beforehand.
        const Cmyk& want = oracle.at(p.colour);
        for (int k = 0; k < 4; ++k) {
            size_t end = pos;
            while (end < actual.size() && actual[end] != ' ') ++end;
            const std::string_view num(actual.data() + pos, end - pos);
            // Checking the spelling first also guarantees that from_chars below reads the whole
            // number, since only digits and one point can get this far.
            if (!IsMaskNumber(num)) return "not a 0.#### number: '" + std::string(num) + "'";
            double v = -1;
            std::from_chars(num.data(), num.data() + num.size(), v);
            if (std::fabs(v - want.v[k]) > kTolerance)
                return "component " + std::to_string(k) + " is " + std::string(num) + ", transicc gives " +
                       std::to_string(want.v[k]);
            pos = end;
            // Only the blanks between the four numbers are consumed here. The one after the fourth
            // belongs to the next literal, as in " k ".
            if (k < 3) {
                if (pos >= actual.size() || actual[pos] != ' ') return "numbers not separated by one blank";
                ++pos;
            }
        }
    }
    // Without this, output that continues after the last expected piece would count as a match.
    if (pos != actual.size()) return "extra text at byte " + std::to_string(pos);
    return "";
}

struct ContentCase {
    const char* name;
    std::string input;
    std::string expected;  // with {r g b} for rewritten colours
    // How many colour settings are rewritten. Renaming the space is not counted: "/DeviceRGB cs 0
    // 1 0 scn" changes in two places but expects 1.
    int32_t count;
};

// Repeats a piece of text n times, here to nest the graphics state 100 levels deep without writing
// it out.
std::string Deep(const char* open, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    return s;
}

// Inline image data with bytes that read like tokens: a string opener, a
// colour operator, "EI" glued to other bytes, a comment sign and NUL.
constexpr char kImageBytes[] = "\x00\xff) 1 0 0 rg (xEI EIx %\x01\x02\n";
// The length is given because the data start with a NUL: built from the bare pointer, the string
// would be empty. The -1 drops the literal's own terminator. It must be defined before the table,
// which copies it while being initialised.
const std::string kImageData(kImageBytes, sizeof kImageBytes - 1);

// The rows fix the converter's rules. Fill and stroke each have a flag saying whether plain sc or
// SC numbers are RGB; rg and RG need no flag. In "/DeviceRGB cs 0 1 0 sc 0.5 g 0.1 0.2 0.3 sc", cs
// sets the fill flag, the first sc becomes a CMYK scn, g clears the flag, and the second sc stays
// as it was. Once a colour is rewritten, the blanks between tokens are normalised; with nothing to
// rewrite, the input comes back unchanged, line ends included.
const std::vector<ContentCase> kContentCases = {
    {"rg becomes k", "1 0 0 rg", "{1 0 0} k ", 1},
    {"RG becomes K", "0 0 1 RG", "{0 0 1} K ", 1},
    {"blanks and line ends between tokens become one blank", "0.2\t0.4\r\n0.6  rg\nf", "{0.2 0.4 0.6} k f ",
     1},
    {"only the last three numbers of rg are the colour", "0.9 0.1 0.2 0.3 rg", "0.9 {0.1 0.2 0.3} k ", 1},
    {"rg with too few numbers stays", "1 0 rg 0 0 1 RG", "1 0 rg {0 0 1} K ", 1},
    {"DeviceRGB fill space with sc", "/DeviceRGB cs 0.2 0.4 0.6 sc", "/DeviceCMYK cs {0.2 0.4 0.6} scn ", 1},
    {"DeviceRGB stroke space with SC and SCN", "/DeviceRGB CS .2 .4 .6 SC 1 1 1 SCN",
     "/DeviceCMYK CS {0.2 0.4 0.6} SCN {1 1 1} SCN ", 2},
    {"DeviceRGB fill space with scn", "/DeviceRGB cs 0 1 0 scn", "/DeviceCMYK cs {0 1 0} scn ", 1},
    {"named space left alone", "/CS0 cs 0.2 0.4 0.6 sc /CS1 CS 1 0 0 SC 1 0 0 rg",
     "/CS0 cs 0.2 0.4 0.6 sc /CS1 CS 1 0 0 SC {1 0 0} k ", 1},
    {"a named space ends an RGB fill space", "/DeviceRGB cs /CS0 cs 0.2 0.4 0.6 sc 1 0 0 rg",
     "/DeviceCMYK cs /CS0 cs 0.2 0.4 0.6 sc {1 0 0} k ", 1},
    {"a longer name is not DeviceRGB", "/DeviceRGBX cs 1 0 0 sc 0 0 1 rg",
     "/DeviceRGBX cs 1 0 0 sc {0 0 1} k ", 1},
    {"cs without a name changes nothing", "/DeviceRGB cs 2 cs 1 0 0 sc", "/DeviceCMYK cs 2 cs {1 0 0} scn ",
     1},
    {"g switches the fill flag off", "/DeviceRGB cs 0 1 0 sc 0.5 g 0.1 0.2 0.3 sc",
     "/DeviceCMYK cs {0 1 0} scn 0.5 g 0.1 0.2 0.3 sc ", 1},
    {"k switches the fill flag off", "/DeviceRGB cs 0 1 0 sc 0 0 0 1 k 0 0 0 0.5 sc",
     "/DeviceCMYK cs {0 1 0} scn 0 0 0 1 k 0 0 0 0.5 sc ", 1},
    {"G and K switch the stroke flag off, not the fill flag",
     "/DeviceRGB CS /DeviceRGB cs 0.5 G 0.1 0.2 0.3 SC 0 0 0 1 K 0 0 1 0 SC 1 1 0 sc",
     "/DeviceCMYK CS /DeviceCMYK cs 0.5 G 0.1 0.2 0.3 SC 0 0 0 1 K 0 0 1 0 SC {1 1 0} scn ", 1},
    {"an rg after a comment line stays outside the comment", "% 1 0 0 rg\n0 1 0 rg", "% 1 0 0 rg\n{0 1 0} k ",
     1},
    {"a comment ends at a carriage return too", "1 0 0 rg%x rg\r0 0 1 RG", "{1 0 0} k %x rg\n{0 0 1} K ", 2},
    {"nested and escaped strings", "BT (a (1 0 0 rg) \\) 0 1 0 rg) Tj (\\\\) Tj (x\\(y) Tj ET 0 0 1 rg",
     "BT (a (1 0 0 rg) \\) 0 1 0 rg) Tj (\\\\) Tj (x\\(y) Tj ET {0 0 1} k ", 1},
    {"hex strings", "<30 31>Tj<>Tj 1 0 0 rg", "<30 31> Tj <> Tj {1 0 0} k ", 1},
    {"dictionaries and arrays", "/P<</MCID 0/A<</B 1>>>>BDC 1 0 0 rg[1 2]0 d EMC",
     "/P << /MCID 0 /A << /B 1 >> >> BDC {1 0 0} k [ 1 2 ] 0 d EMC ", 1},
    {"a name before the numbers is written first", "/GS1 gs 1 0 0 rg", "/GS1 gs {1 0 0} k ", 1},
    {"inline image data byte for byte",
     "1 0 0 rg BI /W 2 /H 1 /CS /RGB /BPC 8 ID " + kImageData + "EI 0 1 0 rg",
     "{1 0 0} k BI /W 2 /H 1 /CS /RGB /BPC 8 ID " + kImageData + "EI {0 1 0} k ", 2},
    {"only one blank after ID is skipped", "0 1 0 rg BI ID\n \x01\nEI", "{0 1 0} k BI ID  \x01\nEI ", 1},
    {"text without colour stays byte for byte", "BT\r\n/F1  12 Tf\n(Hi)Tj  ET\n",
     "BT\r\n/F1  12 Tf\n(Hi)Tj  ET\n", 0},
    {"malformed numbers are kept as read", "1.2.3 5e w 0.5 0.5 0.5 rg", "1.2.3 5e w {0.5 0.5 0.5} k ", 1},
    {"malformed numbers have the value 0", "1.2.3 1 1 rg 5e 1 0 RG", "{0 1 1} k {0 1 0} K ", 2},
    {"signs and leading points", "+.5 -0 1e0 rg", "{0.5 0 1} k ", 1},
    {"unterminated string runs to the end", "1 0 0 rg (abc 0 1 0 rg", "{1 0 0} k (abc 0 1 0 rg ", 1},
    {"inline image without EI keeps the rest", "0 0 1 rg BI /W 1 ID \x01\x02 1 0 0 rg",
     "{0 0 1} k BI /W 1 ID \x01\x02 1 0 0 rg", 1},
    // The fill and stroke flags follow the graphics state stack.
    {"Q restores a fill space that was not RGB", "q /DeviceRGB cs 1 0 0 sc Q 0.1 0.2 0.3 sc",
     "q /DeviceCMYK cs {1 0 0} scn Q 0.1 0.2 0.3 sc ", 1},
    {"Q restores an RGB stroke space", "/DeviceRGB CS q 0 0 0 1 K Q 1 0 0 SC",
     "/DeviceCMYK CS q 0 0 0 1 K Q {1 0 0} SCN ", 1},
    {"Q without q leaves the flags", "Q /DeviceRGB cs Q 1 0 0 sc", "Q /DeviceCMYK cs Q {1 0 0} scn ", 1},
    {"nesting deeper than the saved levels still restores the outer state",
     "/DeviceRGB cs " + Deep("q ", 100) + "0 g " + Deep("Q ", 100) + "1 0 0 sc",
     "/DeviceCMYK cs " + Deep("q ", 100) + "0 g " + Deep("Q ", 100) + "{1 0 0} scn ", 1},
};

TEST(RgbToCmykContent, TokenTable) {
    if (!HaveOracles()) GTEST_SKIP() << "transicc or the profile is not installed";
    const zorva::TIccProfile profile = LoadOutputProfile();
    ASSERT_EQ(profile.valid, 1);
    // The colours of all rows are gathered first, so transicc starts once for the whole table and
    // not once for each row.
    std::vector<Rgb3> colours;
    for (const ContentCase& c : kContentCases)
        for (const Piece& p : SplitExpected(c.expected))
            if (p.hasColour) colours.push_back(p.colour);
    const std::map<Rgb3, Cmyk> oracle = TransiccCmyk(colours);
    for (const ContentCase& c : kContentCases) {
        // -1 is no possible result, so a converter that leaves the count unset fails even in the
        // rows expecting 0.
        int32_t count = -1;
        const std::string out = zorva::ConvertContentRGBtoCMYK(c.input, profile, count);
        EXPECT_EQ(count, c.count) << c.name;
        // Mismatch returns an empty string on success; comparing with "" puts its reason into the
        // failure message.
        EXPECT_EQ(Mismatch(out, SplitExpected(c.expected), oracle), "") << c.name << "\n got: " << out;
    }
}

TEST(RgbToCmykContent, NothingToDoGivesTheInput) {
    const zorva::TIccProfile invalid;  // valid == 0
    // The double blank after rg is deliberate: passing the text through the token writer would
    // shrink it to one, so equality shows that the input itself came back.
    const std::string content = "1 0 0 rg  0 0 10 10 re f";
    int32_t count = -1;
    EXPECT_EQ(zorva::ConvertContentRGBtoCMYK(content, invalid, count), content);
    EXPECT_EQ(count, 0);
    // The skip comes only now because the first half needs no profile file and is worth running
    // everywhere.
    if (!std::filesystem::exists(kProfile)) GTEST_SKIP() << "no profile";
    const zorva::TIccProfile profile = LoadOutputProfile();
    // Set back to -1, or the 0 left by the first call would satisfy the check below.
    count = -1;
    EXPECT_EQ(zorva::ConvertContentRGBtoCMYK("", profile, count), "");
    EXPECT_EQ(count, 0);
}

TEST(RgbToCmykContent, ColoursAgreeWithTransicc) {
    if (!HaveOracles()) GTEST_SKIP() << "transicc or the profile is not installed";
    const zorva::TIccProfile profile = LoadOutputProfile();
    ASSERT_EQ(profile.valid, 1);
    // The corners of the RGB cube but black and white included, two greys, and mixed colours
    // inside it, where the profile's tables have to be interpolated.
    const std::vector<Rgb3> colours = {
        {0, 0, 0},       {1, 1, 1},       {1, 0, 0},        {0, 1, 0},        {0, 0, 1},
        {1, 1, 0},       {0, 1, 1},       {1, 0, 1},        {0.5, 0.5, 0.5},  {0.25, 0.25, 0.25},
        {0.8, 0.4, 0.2}, {0.1, 0.2, 0.3}, {0.9, 0.85, 0.7}, {0.3, 0.6, 0.45}, {0.6, 0.2, 0.8},
    };
    const std::map<Rgb3, Cmyk> oracle = TransiccCmyk(colours);
    for (const Rgb3& c : colours) {
        std::ostringstream in;
        in.precision(10);
        in << c.r << ' ' << c.g << ' ' << c.b << " rg";
        // The expected text prints the same doubles in the same way as the input, so SplitExpected
        // reads back keys the oracle holds: 0.8 0.4 0.2 gives "{0.8 0.4 0.2} k ".
        std::ostringstream expected;
        expected.precision(10);
        expected << '{' << c.r << ' ' << c.g << ' ' << c.b << "} k ";
        int32_t count = 0;
        const std::string out = zorva::ConvertContentRGBtoCMYK(in.str(), profile, count);
        EXPECT_EQ(count, 1) << in.str();
        EXPECT_EQ(Mismatch(out, SplitExpected(expected.str()), oracle), "") << in.str() << " -> " << out;
    }
}

// The CMYK ink_cov line of ghostscript, as fractions 0..1 (it prints percent).
bool InkCoverage(const std::string& pdf, int page, double cmyk[4], std::string& report) {
    const testsupport::ToolResult r =
        RunTool({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-o", "-", "-sDEVICE=ink_cov",
                 "-dFirstPage=" + std::to_string(page), "-dLastPage=" + std::to_string(page), pdf});
    // Filled in before the first return, so a caller can print ghostscript's own words whichever
    // step fails.
    report = r.output;
    if (r.status != 0) return false;
    std::istringstream s(r.output);
    // The page range holds a single page, so the first four numbers of the output are that page's.
    // Output that starts with anything else counts as a failure.
    if (!(s >> cmyk[0] >> cmyk[1] >> cmyk[2] >> cmyk[3])) return false;
    for (int k = 0; k < 4; ++k) cmyk[k] /= 100;
    return true;
}

// Reads a binary PPM with 8-bit samples into rgb, three bytes a pixel, row by row. Other formats
// and depths return false, and w and h may already be changed by then.
bool ReadPnm(const std::string& path, int& w, int& h, std::vector<unsigned char>& rgb) {
    const std::string data = ReadFile(path);
    std::istringstream s(data);
    std::string magic;
    int maxv = 0;
    if (!(s >> magic >> w >> h >> maxv) || magic != "P6" || maxv != 255) return false;
    // Exactly one whitespace byte separates the header from the samples. Skipping more would be
    // wrong, since a first sample of 10 or 32 looks like whitespace too.
    s.get();
    const size_t offset = static_cast<size_t>(s.tellg());
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
    // Checked before copying, so a truncated file returns false and the iterators below stay
    // inside the data.
    if (data.size() < offset + n) return false;
    rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(offset),
               data.begin() + static_cast<std::ptrdiff_t>(offset + n));
    return true;
}

// Page 1 is drawn in RGB through the exports; page 2 gets page 1's content
// rewritten to CMYK. Both are full-page fills, so the whole page shows one
// colour.
TEST(RgbToCmykContent, RewrittenPageInASavedFile) {
    if (!HaveOracles()) GTEST_SKIP() << "transicc or the profile is not installed";
    const zorva::TIccProfile profile = LoadOutputProfile();
    ASSERT_EQ(profile.valid, 1);
    TempDir dir;
    const std::string path = dir.Path("cmyk.pdf");
    const Rgb3 colour{0.8, 0.4, 0.2};  // packed below: red 204, green 102, blue 51

    void* pdf = pdfNewPDF();
    ASSERT_NE(pdf, nullptr);
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    // Red is in the lowest byte: 0xCC is 204, 0x66 is 102 and 0x33 is 51, which are 0.8, 0.4 and
    // 0.2 of 255.
    pdfSetFillColor(pdf, 0x3366CC);
    ASSERT_EQ(pdfRectangle(pdf, 0, 0, 0, 10000, 10000), -1);
    const uint8_t* buf = nullptr;
    const int32_t len = pdfGetContent(pdf, &buf);
    ASSERT_GT(len, 0);
    // Copied while page 1 is still open, so nothing later depends on the library's buffer staying
    // as it is.
    const std::string authored(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
    ASSERT_EQ(pdfEndPage(pdf), -1);

    int32_t count = 0;
    const std::string rewritten = zorva::ConvertContentRGBtoCMYK(authored, profile, count);
    // At least one colour has to be found, or page 2 would repeat page 1 and the comparisons below
    // would say nothing about the rewriting.
    ASSERT_GE(count, 1) << authored;
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(rewritten.data()),
                            static_cast<uint32_t>(rewritten.size())),
              -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    // The document is closed and released before the outside tools open the file.
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    // The second page's decoded content, as mupdf reads it (its paths count from 1).
    const testsupport::ToolResult shown =
        RunTool({"mutool", "show", "-b", path, "trailer/Root/Pages/Kids/2/Contents"});
    ASSERT_EQ(shown.status, 0) << shown.output;
    EXPECT_NE(shown.output.find(" k"), std::string::npos) << shown.output;
    // The leading blank makes these match operators standing after a number, and the space name
    // covers colours set through cs or CS.
    for (const char* banned : {" rg", " RG", "/DeviceRGB"})
        EXPECT_EQ(shown.output.find(banned), std::string::npos) << banned << " in " << shown.output;

    const std::map<Rgb3, Cmyk> oracle = TransiccCmyk({colour});
    double ink[4] = {};
    ASSERT_TRUE(InkCoverage(path, 2, ink, report)) << report;
    // One colour covers the whole page, so the coverage of each ink equals that component of the
    // colour.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(ink[k], oracle.at(colour).v[k], kTolerance) << "ink " << k << ": " << report;

    // mupdf as installed here renders DeviceCMYK without colour management,
    // by the complement rule of PDF (red = 1 - min(1, C + K), ...). On this
    // in-gamut orange that rule departs from the colorimetric colour by 51
    // levels of 255 in green and blue, so the two pages agree within 64
    // levels; the exact check is that page 2 shows the complement of
    // transicc's CMYK.
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<unsigned char> p1, p2;
    // 9 dpi gives one pixel for 8 points, plenty for pages of one flat colour. mutool replaces %d
    // with the page number, which yields the two names read below.
    const testsupport::ToolResult drawn =
        RunTool({"mutool", "draw", "-r", "9", "-o", dir.Path("page%d.ppm"), path, "1,2"});
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    ASSERT_TRUE(ReadPnm(dir.Path("page1.ppm"), w1, h1, p1));
    ASSERT_TRUE(ReadPnm(dir.Path("page2.ppm"), w2, h2, p2));
    // Equal sizes are required, not just expected: the loop below uses p1's length to index p2.
    ASSERT_EQ(w1, w2);
    ASSERT_EQ(h1, h2);
    // The largest difference of any one sample over the whole page, so a single stray pixel is
    // enough to fail.
    int worst = 0;
    for (size_t i = 0; i < p1.size(); ++i) worst = std::max(worst, std::abs(int(p1[i]) - int(p2[i])));
    EXPECT_LE(worst, 64);
    // The authored page is the colour itself, so the comparison is not two blanks.
    EXPECT_NEAR(p1[0], 204, 2);
    EXPECT_NEAR(p1[1], 102, 2);
    EXPECT_NEAR(p1[2], 51, 2);
    // The complement rule is checked only when mutool reports that it lacks ICC support; with
    // colour management page 2 would not have to follow it.
    if (drawn.output.find("ICC support is not available") != std::string::npos) {
        // Cyan lowers red, magenta green and yellow blue, each together with black: a cyan of 0.2
        // and a black of 0.1 would give a red of 255 * 0.7 = 178.5.
        const double* v = oracle.at(colour).v;
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(p2[static_cast<size_t>(ch)], 255 * (1 - std::min(1.0, v[ch] + v[3])), 3) << ch;
    }
}

}  // namespace

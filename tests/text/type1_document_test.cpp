// Documents with Type 1 fonts loaded from PFB and PFA files (with and
// without AFM metrics) and a font loaded from memory, judged by qpdf and
// poppler: checked clean, fonts listed as embedded Type 1, text extracted
// exactly, accents drawn and widths as the font's metrics give them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::TempDir;
namespace fs = std::filesystem;

// Loads real font programs from the system's font folders, writes pages with them and has outside
// tools judge the saved file. The fixture copies the programs into a temporary folder, which
// controls whether an AFM file lies beside a program, and skips the test if a needed font is not
// installed. A test appends a page, loads a font, writes and ends the page; Save then names the
// output file and closes the document, after which the helpers read it back. Load errors do not
// stop anything by themselves: they collect in the fixture's vector for the test to inspect.
const std::string kType1Dir = "/usr/share/fonts/X11/Type1/";
// Holds Type 1 programs as well as metrics: the bold .t1 file is taken from here.
const std::string kAfmDir = "/usr/share/fonts/type1/urw-base35/";
const std::string kTtf = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

const char16_t kCafe[] = u"Café über Zoë";

// Only reinterprets the pointer, so the literal's terminating zero still ends the text for the
// callee.
const uint16_t* U16(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

struct Error {
    int32_t code;
    int32_t flags;
    std::string message;
};

// Copies the message, so it stays readable after the callback returns. A null message becomes an
// empty string, since a std::string cannot be built from a null pointer.
int32_t CollectError(void* data, int32_t code, const char* message, int32_t flags) {
    static_cast<std::vector<Error>*>(data)->push_back({code, flags, message ? message : ""});
    return 0;
}

void Copy(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    // Overwriting lets a target be copied to again; by default copy_file fails on an existing
    // file.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Stops at the first absent file and reports it through missing, which is left alone when all are
// present.
bool HaveFiles(std::initializer_list<std::string> files, std::string& missing) {
    for (const std::string& f : files)
        if (!fs::exists(f)) {
            missing = f;
            return false;
        }
    return true;
}

class Type1Document : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        // GTEST_SKIP returns from SetUp at once. TearDown still runs, with pdf still null, hence
        // its null check.
        if (!HaveFiles({kType1Dir + "NimbusSans-Regular.pfb", kAfmDir + "NimbusSans-Regular.afm",
                        kType1Dir + "NimbusRoman-Regular.pfb", kAfmDir + "NimbusSans-Bold.t1", kTtf, kSerif},
                       missing))
            GTEST_SKIP() << "missing " << missing;
        // The loader finds an AFM beside the program: one folder with both,
        // one with the program alone.
        Copy(kType1Dir + "NimbusSans-Regular.pfb", dir.Path("afm/NimbusSans-Regular.pfb"));
        Copy(kAfmDir + "NimbusSans-Regular.afm", dir.Path("afm/NimbusSans-Regular.afm"));
        // The capital extension is deliberate input: the loader has to recognise it like .pfb. No
        // AFM is placed in this folder.
        Copy(kType1Dir + "NimbusRoman-Regular.pfb", dir.Path("bare/NimbusRoman-Regular.PFB"));
        // A PFA whose eexec section is binary.
        Copy(kAfmDir + "NimbusSans-Bold.t1", dir.Path("bare/NimbusSans-Bold.pfa"));
        pdf = pdfNewPDF();
        // Installed before the document is created, so that errors from that step are collected as
        // well.
        pdfSetOnErrorProc(pdf, &errors, CollectError);
        ASSERT_EQ(pdfCreateNewPDFA(pdf, nullptr), -1);
    }
    void TearDown() override {
        if (pdf) pdfDeletePDF(pdf);
    }
    // Uses EXPECT because ASSERT needs a function returning void. The path is the same on each
    // call, and the pages have to be ended before it.
    std::string Save() {
        const std::string path = dir.Path("out.pdf");
        EXPECT_EQ(pdfOpenOutputFileA(pdf, path.c_str()), -1);
        EXPECT_NE(pdfCloseFile(pdf), 0);
        return path;
    }
    TempDir dir;
    // The document holds this vector's address as callback data; TearDown deletes the document
    // before the members are destroyed.
    std::vector<Error> errors;
    void* pdf = nullptr;
};

// A failing tool marks the test as failed, but its output is still returned and the caller goes
// on.
std::string Tool(std::initializer_list<std::string> argv) {
    const auto result = testsupport::RunTool(argv);
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

// Width of each word of a page as poppler measures it.
std::map<std::string, double> WordWidths(const std::string& pdfPath, int page) {
    // The page number is both first and last page, and "-" sends the result to standard output.
    const std::string html =
        Tool({"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page), pdfPath, "-"});
    std::map<std::string, double> widths;
    const std::regex word(
        R"re(<word xMin="([-0-9.]+)" yMin="[-0-9.]+" xMax="([-0-9.]+)" yMax="[-0-9.]+">([^<]*)</word>)re");
    // The map is keyed by the word as it stands in the markup, so escaped characters stay escaped
    // and a repeated word keeps only its last width.
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        widths[(*it)[3]] = std::stod((*it)[2]) - std::stod((*it)[1]);
    return widths;
}

// Dark pixels of a page between two heights above the baseline (points).
int DarkPixelsAbove(const std::string& pdfPath, int page, double baseline, double from, double to) {
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> pixels;
    // At 72 dots per inch one pixel is one point, so heights in points can be used as row counts.
    EXPECT_TRUE(testsupport::RenderPage(pdfPath, page, 72, w, h, pixels));
    int dark = 0;
    // Rows count down from the top while heights count up from the baseline, so the upper bound
    // "to" gives the first row. On a page 842 high with baseline 400, heights 43.2 to 54.72 become
    // rows 387 to 397.
    for (int row = static_cast<int>(h - baseline - to); row < static_cast<int>(h - baseline - from); ++row)
        for (int x = 0; x < w; ++x)
            if (row >= 0 && row < h && pixels[static_cast<size_t>(row * w + x)].r < 128) ++dark;
    return dark;
}

}  // namespace

// Page 1 mixes four fonts, one line each, to check embedding and extraction. Pages 2 and 3 hold
// the same three letters without and with accents, so that a difference in the rendering can come
// only from the accents.
TEST_F(Type1Document, ReadersDrawAndExtractType1AndBufferFonts) {
    const std::string program = testsupport::ReadFile(kTtf);
    ASSERT_EQ(pdfAppend(pdf), -1);
    const int32_t withAfm = pdfLoadFontExA(pdf, dir.Path("afm/NimbusSans-Regular.pfb").c_str(), 18);
    ASSERT_GT(withAfm, 0);
    pdfWriteTextW(pdf, U16(kCafe), 72, 720);
    const int32_t bare = pdfLoadFontExA(pdf, dir.Path("bare/NimbusRoman-Regular.PFB").c_str(), 18);
    ASSERT_GT(bare, 0);
    // Distinct handles show that the second program was not taken for the first.
    EXPECT_NE(bare, withAfm);
    pdfWriteTextW(pdf, U16(u"Roman without metrics: déjà vu"), 72, 690);
    ASSERT_GT(pdfLoadFontExA(pdf, dir.Path("bare/NimbusSans-Bold.pfa").c_str(), 18), 0);
    pdfWriteTextW(pdf, U16(u"Bold from a PFA: naïve"), 72, 660);
    ASSERT_GT(pdfLoadFont(pdf, program.data(), static_cast<uint32_t>(program.size()), 18), 0);
    pdfWriteTextW(pdf, U16(u"From memory: Grüße"), 72, 630);
    ASSERT_EQ(pdfEndPage(pdf), -1);

    // Accents: the same letters with and without them, on pages of their own.
    for (const char16_t* text : {u"eue", u"éüë"}) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_GT(pdfLoadFontExA(pdf, dir.Path("afm/NimbusSans-Regular.pfb").c_str(), 72), 0);
        pdfWriteTextW(pdf, U16(text), 72, 400);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
    const std::string path = Save();
    // The streamed message is evaluated only on failure, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(errors.empty()) << errors.front().message;

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    // After the encoding, pdffonts prints the columns embedded, subset and Unicode map. The
    // pattern therefore expects the program embedded, not as a subset, and without a ToUnicode
    // map.
    const std::string fonts = Tool({"pdffonts", path});
    for (const char* name : {"NimbusSans-Regular", "NimbusRoman-Regular", "NimbusSans-Bold"})
        EXPECT_TRUE(
            std::regex_search(fonts, std::regex(std::string(name) + " +Type 1 +WinAnsi +yes +no +no")))
            << name << "\n"
            << fonts;
    EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
    std::istringstream lines(Tool({"pdftotext", "-f", "1", "-l", "1", path, "-"}));
    std::vector<std::string> got;
    // Blank lines and the form feed that ends a page in pdftotext output are dropped, leaving just
    // the written lines.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line != "\f") got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"Café über Zoë", "Roman without metrics: déjà vu",
                                             "Bold from a PFA: naïve", "From memory: Grüße"}));

    // x-height of the font is 524/1000 em, its accents reach 740/1000.
    EXPECT_EQ(DarkPixelsAbove(path, 2, 400, 0.60 * 72, 0.76 * 72), 0);
    // The band from 0.60 to 0.76 em, 43.2 to 54.72 points at size 72, starts above the x-height,
    // so plain letters leave it empty and dark pixels there are accents.
    EXPECT_GT(DarkPixelsAbove(path, 3, 400, 0.60 * 72, 0.76 * 72), 100);
}

// The font is written with WinAnsiEncoding, so each code must carry the
// width of the glyph WinAnsi names there, not of the glyph the font's own
// encoding puts at that code.
TEST_F(Type1Document, WidthsFollowTheWinAnsiGlyphNames) {
    // The metrics are read by a separate script, so the expected widths do not come from the
    // library under test.
    const auto oracle = testsupport::RunTool({"/usr/bin/python3",
                                              std::string(ZORVA_SOURCE_DIR) + "/tests/fonts/type1_oracle.py",
                                              "afm", kAfmDir + "NimbusSans-Regular.afm"});
    ASSERT_EQ(oracle.status, 0) << oracle.output;
    std::map<std::string, double> afm;
    std::istringstream in(oracle.output);
    for (std::string key; in >> key;) {
        std::string rest;
        // Only lines starting with C describe a glyph; the rest of any other line is skipped so
        // that its words are not taken for keys.
        if (key != "C") {
            std::getline(in, rest);
            continue;
        }
        int code = 0, width = 0;
        std::string name;
        in >> code >> width >> name;
        // Keyed by name and not by code, because the code in the AFM is that of the font's own
        // encoding. Accented letters often have none there.
        afm[name] = width;
    }
    // Words of one character each, at 100 points: the width is the advance.
    const struct {
        const char16_t* text;
        const char* glyph;
    } words[] = {{u"é", "eacute"}, {u"ü", "udieresis"},   {u"ë", "edieresis"}, {u"€", "Euro"},
                 {u"Œ", "OE"},     {u"'", "quotesingle"}, {u"`", "grave"},     {u"ß", "germandbls"}};
    for (const char* folder : {"afm", "bare"}) {
        // The second pass uses the same program without its AFM, so the widths must then come from
        // the program itself.
        if (std::string(folder) == "bare")
            Copy(kType1Dir + "NimbusSans-Regular.pfb", dir.Path("bare/NimbusSans-Regular.pfb"));
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_GT(pdfLoadFontExA(pdf, dir.Path(std::string(folder) + "/NimbusSans-Regular.pfb").c_str(), 100),
                  0);
        double y = 700;
        for (const auto& w : words) {
            pdfWriteTextW(pdf, U16(w.text), 72, y);
            // Eight words, 80 points apart, run from y 700 down to 140. The distance keeps them on
            // lines of their own, so poppler does not join them into one word.
            y -= 80;
        }
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
    const std::string path = Save();
    // A known value confirms that the script's output was parsed before the comparisons rely on
    // it.
    EXPECT_EQ(afm.at("eacute"), 556);
    for (int page : {1, 2}) {
        const std::map<std::string, double> widths = WordWidths(path, page);
        for (const auto& w : words) {
            std::string utf8;
            // Encodes the character as UTF-8 to match the tool's output. é, U+00E9, takes the
            // two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9. The euro, U+20AC, takes the
            // three-byte branch and gives E2 82 AC. The words hold no surrogate pairs, so three
            // bytes are enough.
            for (char16_t c : std::u16string(w.text)) {
                if (c < 0x80) {
                    utf8 += static_cast<char>(c);
                } else if (c < 0x800) {
                    utf8 += static_cast<char>(0xC0 | (c >> 6));
                    utf8 += static_cast<char>(0x80 | (c & 0x3F));
                } else {
                    utf8 += static_cast<char>(0xE0 | (c >> 12));
                    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                    utf8 += static_cast<char>(0x80 | (c & 0x3F));
                }
            }
            // The box output is markup in which the apostrophe is escaped, and the map keys keep
            // that form.
            if (utf8 == "'") utf8 = "&apos;";
            ASSERT_TRUE(widths.count(utf8)) << "page " << page << " word " << utf8;
            // At size 100 a width of 556 thousandths is 55.6 points, hence the division by 10.
            EXPECT_NEAR(widths.at(utf8), afm.at(w.glyph) / 10, 0.05) << "page " << page << " " << w.glyph;
        }
    }
}

TEST_F(Type1Document, FailuresNameThePath) {
    ASSERT_EQ(pdfAppend(pdf), -1);
    // The folder "none" is not created, so the load fails on the path and not on the content.
    const std::string missing = dir.Path("none/Missing.pfb");
    EXPECT_EQ(pdfLoadFontExA(pdf, missing.c_str(), 12), 0);
    // A program whose eexec part decrypts to no CharStrings.
    std::string broken = testsupport::ReadFile(kType1Dir + "NimbusSans-Regular.pfb");
    // Bytes 2000 to 2999 are altered in place, which needs a program of at least 3000 bytes. The
    // start of the file stays intact, so it still looks like a PFB.
    for (size_t i = 2000; i < 3000; ++i) broken[i] = static_cast<char>(broken[i] ^ 0x5A);
    testsupport::WriteFile(dir.Path("broken.pfb"), broken);
    // A plausible header that ends right after eexec, with no encrypted part behind it.
    testsupport::WriteFile(dir.Path("notafont.pfa"), "%!PS-AdobeFont-1.0: X\ncurrentfile eexec\n");
    testsupport::WriteFile(dir.Path("notafont.ttf"), "definitely not a font program");
    const std::vector<std::string> bad = {dir.Path("broken.pfb"), dir.Path("notafont.pfa"),
                                          dir.Path("notafont.ttf")};
    for (const std::string& path : bad) EXPECT_EQ(pdfLoadFontExA(pdf, path.c_str(), 12), 0) << path;
    // One report for each failed load: the absent file first, then the three bad ones in order,
    // which is why the loop below reads errors[i + 1].
    ASSERT_EQ(errors.size(), 1 + bad.size());
    EXPECT_EQ(errors[0].message, "Font file not found: " + missing);
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_EQ(errors[i + 1].message, "Invalid or unsupported font: " + bad[i]);
    for (const Error& e : errors) {
        EXPECT_EQ(e.code, 0);
        EXPECT_EQ(static_cast<uint32_t>(e.flags), 0x10000000u);
    }
    // A failed load leaves no entry in the font list.
    EXPECT_EQ(pdfGetFontCount(pdf), 0);
}

// Files of one name in different folders are different fonts unless their
// bytes are equal.
TEST_F(Type1Document, ProgramsAreSharedOnlyWhenTheirBytesAreEqual) {
    // x and y share a file name but not their bytes; z has the bytes of x under a name in other
    // case. Matching by name alone would merge the wrong pair.
    Copy(kTtf, dir.Path("x/font.ttf"));
    Copy(kSerif, dir.Path("y/font.ttf"));
    Copy(kTtf, dir.Path("z/FONT.ttf"));
    ASSERT_EQ(pdfAppend(pdf), -1);
    const int32_t sans = pdfLoadFontExA(pdf, dir.Path("x/font.ttf").c_str(), 12);
    const int32_t serif = pdfLoadFontExA(pdf, dir.Path("y/font.ttf").c_str(), 12);
    const int32_t sansAgain = pdfLoadFontExA(pdf, dir.Path("z/FONT.ttf").c_str(), 12);
    ASSERT_GT(sans, 0);
    EXPECT_NE(serif, sans);
    EXPECT_EQ(sansAgain, sans);
    // The last load returned the sans handle, so the serif font is selected explicitly before
    // writing.
    pdfChangeFont(pdf, serif);
    pdfWriteTextA(pdf, "Serif", 72, 700);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    const std::string fonts = Tool({"pdffonts", Save()});
    // Finding the serif name shows that its own program reached the file, not the sans one of the
    // same file name.
    EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
}

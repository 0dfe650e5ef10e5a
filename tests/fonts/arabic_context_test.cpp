// Arabic forms that fonts give through substitutions in context: a real
// font judged against an independent shaper, small tables for each way a
// context can be written, and tables that try to make the work explode.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "fonts/arabic_shaping.h"
#include "fonts/tt_font.h"
#include "foundation/unicode_text.h"
#include "support/oracle.h"
#include "support/sfnt_builder.h"
#include "text/flow_test_util.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::Put16;
using testsupport::Put32;

const char kAmiri[] = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
const char kNaskh[] = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
const char kShaper[] = "/usr/bin/hb-shape";

// Glyph ids in visual order as the independent shaper prints them: "[a|b]".
std::string Visual(const std::vector<uint16_t>& logical) {
    std::string out = "[";
    for (size_t i = logical.size(); i-- > 0;) out += std::to_string(logical[i]) + (i ? "|" : "");
    return out + "]";
}

std::vector<uint16_t> ShapeIds(const ZorvaTTFont& font, const std::u16string& text) {
    const std::vector<uint16_t> units(text.begin(), text.end());
    std::vector<uint16_t> glyphs, sources;
    const int count = ArabicShapeRun(font, units, glyphs, sources);
    glyphs.resize(static_cast<size_t>(count));
    return glyphs;
}

// Both fonts join lam and alef through substitutions in context.
TEST(ArabicContext, FontsMatchAnIndependentShaper) {
    if (!std::filesystem::exists(kShaper)) GTEST_SKIP() << kShaper << " missing";
    for (const char* path : {kAmiri, kNaskh}) {
        const std::string program = testsupport::ReadFile(path);
        if (program.empty()) GTEST_SKIP() << path << " missing";
        ZorvaTTFont font;
        ASSERT_TRUE(LoadTTFontFromMemory(program, font));
        // lam-alef alone, after a letter and inside a word, plain joining
        // next to them, and Allah (which the second font forms as an
        // optional ligature, a feature the shaper does not run).
        std::vector<const char*> texts = {"\xD9\x84\xD8\xA7", "\xD8\xA8\xD9\x84\xD8\xA7",
                                          "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xA8\xD9\x8A\xD8\xAA"};
        if (path == kAmiri) texts.push_back("\xD8\xA7\xD9\x84\xD9\x84\xD9\x87");
        for (const char* text : texts) {
            const auto oracle = testsupport::RunTool(
                {kShaper, "--no-clusters", "--no-positions", "--no-glyph-names", path, text});
            ASSERT_EQ(oracle.status, 0) << oracle.output;
            const std::string expected = oracle.output.substr(0, oracle.output.find('\n'));
            EXPECT_EQ(Visual(ShapeIds(font, u16_from_utf8(text))), expected) << path << ": " << text;
        }
    }
}

// Advances in visual order, in thousandths of the size: from the
// independent shaper's positions (the font has 1000 units to the em), or
// from mupdf's trace of a page.
std::vector<long> Advances(const std::string& output, const std::regex& re, double scale) {
    std::vector<long> out;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(std::lround(std::strtod((*it)[1].str().c_str(), nullptr) * scale));
    return out;
}

// Lam-alef and Allah written through the exports read back as the text, in
// the forms whose advances the independent shaper gives.
TEST(ArabicContext, AmiriDocumentReadsBack) {
    if (!std::filesystem::exists(kAmiri) || !std::filesystem::exists(kShaper))
        GTEST_SKIP() << "Amiri or hb-shape missing";
    testsupport::TempDir dir;
    const std::string pdf = dir.Path("lamalef.pdf");
    const std::string arabic =
        "\xD9\x84\xD8\xA7 \xD8\xA7\xD9\x84\xD9\x84\xD9\x87 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
    void* h = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(h, pdf.c_str()), -1);
    ASSERT_EQ(pdfAppend(h), -1);
    ASSERT_GT(pdfLoadFontExA(h, kAmiri, 14), 0);
    const std::u16string text = u16_from_utf8(arabic.c_str());
    ASSERT_EQ(pdfWriteFTextExW(h, 0, reinterpret_cast<const uint16_t*>(text.c_str()), 50, 780, 400, 700), -1);
    ASSERT_TRUE(flowtest::Finish(h));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(pdf, &report)) << report;
    std::string read = testsupport::RunTool({"pdftotext", "-enc", "UTF-8", pdf, "-"}).output;
    for (const char* mark : {"\xE2\x80\xAB", "\xE2\x80\xAC"})  // embedding marks around right-to-left lines
        for (size_t at; (at = read.find(mark)) != std::string::npos;) read.erase(at, 3);
    EXPECT_EQ(flowtest::Words(read), flowtest::Words(arabic));
    const auto shaped = testsupport::RunTool({kShaper, "--no-clusters", "--no-glyph-names", kAmiri, arabic});
    const auto traced = testsupport::RunTool({"mutool", "trace", pdf, "1"});
    const std::vector<long> expected = Advances(shaped.output, std::regex(R"(\+(\d+))"), 1);
    EXPECT_EQ(expected.size(), 12u) << shaped.output;
    EXPECT_EQ(Advances(traced.output, std::regex(R"re(<g [^>]*adv="([0-9.]+)")re"), 1000), expected)
        << traced.output;
}

// --- Small substitution tables ---------------------------------------------

// Characters and their glyphs: lam 10, alef 20, beh 30. The positional
// lookups give lam 11/13/12 and beh 31/33/32 (init/medi/fina), alef 21 final.
// Lookup 3 is the contextual one under test (feature calt); lookup 4, in no
// feature, adds 100 to any glyph from 10 to 40.
constexpr uint16_t kContext = 3, kPlus100 = 4;

std::string Words16(std::initializer_list<uint32_t> words) {
    std::string out;
    for (uint32_t w : words) Put16(out, w);
    return out;
}

std::string Coverage(std::initializer_list<uint32_t> glyphs) {
    std::string out = Words16({1, static_cast<uint32_t>(glyphs.size())});
    for (uint32_t g : glyphs) Put16(out, g);
    return out;
}

// A single substitution, format 2, of sorted (from, to) pairs.
std::string SingleMap(std::initializer_list<std::pair<uint16_t, uint16_t>> pairs) {
    std::string head =
        Words16({2, 6 + 2 * static_cast<uint32_t>(pairs.size()), static_cast<uint32_t>(pairs.size())});
    std::string cov = Words16({1, static_cast<uint32_t>(pairs.size())});
    for (const auto& [from, to] : pairs) {
        Put16(head, to);
        Put16(cov, from);
    }
    return head + cov;
}

std::string Lookup(uint16_t type, const std::string& subtable) { return Words16({type, 0, 1, 8}) + subtable; }

// The same subtable behind an extension lookup.
std::string Extension(uint16_t type, const std::string& subtable) {
    std::string ext = Words16({1, type});
    Put32(ext, 8);
    return Lookup(7, ext + subtable);
}

// A program whose GSUB has script arab with init, medi, fina and calt, and
// rlig (lookup 5) when a required lookup is given.
ZorvaTTFont FontWithContext(const std::string& contextLookup, const std::string& requiredLookup = {}) {
    std::vector<std::string> lookups = {Lookup(1, SingleMap({{10, 11}, {30, 31}})),
                                        Lookup(1, SingleMap({{10, 13}, {30, 33}})),
                                        Lookup(1, SingleMap({{10, 12}, {20, 21}, {30, 32}})), contextLookup,
                                        Lookup(1, Words16({1, 6, 100, 2, 1, 10, 40, 0}))};
    std::vector<const char*> tags = {"init", "medi", "fina", "calt"};
    if (!requiredLookup.empty()) {
        lookups.push_back(requiredLookup);
        tags.push_back("rlig");
    }
    const uint32_t features = static_cast<uint32_t>(tags.size());
    const uint32_t scriptList = 10, featureList = scriptList + 18 + 2 * features;
    const uint32_t lookupList = featureList + 2 + 12 * features;
    std::string gsub = Words16({1, 0, scriptList, featureList, lookupList});
    gsub += Words16({1}) + "arab" + Words16({8, 4, 0, 0, 0xFFFF, features});
    for (uint32_t f = 0; f < features; ++f) Put16(gsub, f);
    Put16(gsub, features);
    for (uint32_t f = 0; f < features; ++f) gsub += tags[f] + Words16({2 + 6 * features + 6 * f});
    for (uint32_t f = 0; f < features; ++f) gsub += Words16({0, 1, f < 4 ? f : 5});
    std::string list = Words16({static_cast<uint32_t>(lookups.size())});
    uint32_t at = 2 + 2 * static_cast<uint32_t>(lookups.size());
    for (const std::string& l : lookups) {
        Put16(list, at);
        at += static_cast<uint32_t>(l.size());
    }
    for (const std::string& l : lookups) list += l;
    gsub += list;
    testsupport::SfntBuilder builder;
    builder.tables["GSUB"] = gsub;
    ZorvaTTFont font;
    font.program = builder.Build();
    font.charToGlyph.assign(65536, 0);
    font.charToGlyph[0x0644] = 10;
    font.charToGlyph[0x0627] = 20;
    font.charToGlyph[0x0628] = 30;
    return font;
}

// Chained context format 3 subtable: coverages of one glyph each.
std::string Chain3(std::initializer_list<uint32_t> back, std::initializer_list<uint32_t> input,
                   std::initializer_list<uint32_t> ahead,
                   std::initializer_list<std::pair<uint16_t, uint16_t>> records) {
    const uint32_t coverages = static_cast<uint32_t>(back.size() + input.size() + ahead.size());
    uint32_t at = 2 + 2 + 2 + 2 + 2 * coverages + 2 + 4 * static_cast<uint32_t>(records.size());
    std::string head = Words16({3}), tail;
    for (auto seq : {back, input, ahead}) {
        Put16(head, static_cast<uint32_t>(seq.size()));
        for (uint32_t g : seq) {
            Put16(head, at + static_cast<uint32_t>(tail.size()));
            tail += Coverage({g});
        }
    }
    Put16(head, static_cast<uint32_t>(records.size()));
    for (const auto& [seq, lookup] : records) head += Words16({seq, lookup});
    return head + tail;
}

const std::u16string kLamAlef = u"\u0644\u0627", kBehLamAlef = u"\u0628\u0644\u0627";

TEST(ArabicContext, EachFormOfContextApplies) {
    struct Case {
        const char* what;
        std::string lookup;
        std::u16string text;
        std::vector<uint16_t> glyphs;
    };
    const std::vector<Case> cases = {
        {"positional forms only, no context matches",
         Lookup(6, Chain3({}, {99}, {}, {{0, kPlus100}})),
         kLamAlef,
         {11, 21}},
        {"context of glyphs",
         Lookup(5, Words16({1, 8, 1, 14, 1, 1, 11, 1, 4, 2, 2, 21, 0, kPlus100, 1, kPlus100})),
         kLamAlef,
         {111, 121}},
        {"context of classes",
         Lookup(5, Words16({2,  12, 18, 2,  0, 34, 1, 1, 11, 2, 2, 11,
                            11, 1,  21, 21, 2, 1,  4, 2, 1,  2, 1, kPlus100})),
         kLamAlef,
         {11, 121}},
        {"context of coverages behind an extension",
         Extension(5, Words16({3, 2, 1, 14, 20, 0, kPlus100, 1, 1, 11, 1, 1, 21})),
         kLamAlef,
         {111, 21}},
        {"chained glyphs with backtrack",
         Lookup(6, Words16({1, 8, 1, 14, 1, 1, 13, 1, 4, 1, 31, 2, 21, 0, 2, 0, kPlus100, 1, kPlus100})),
         kBehLamAlef,
         {31, 113, 121}},
        {"chained glyphs, backtrack missing",
         Lookup(6, Words16({1, 8, 1, 14, 1, 1, 13, 1, 4, 1, 31, 2, 21, 0, 2, 0, kPlus100, 1, kPlus100})),
         u"\u0644\u0644\u0627",
         {11, 13, 21}},
        {"chained classes with backtrack",
         Lookup(6, Words16({2,  16, 22, 32, 48, 2, 0, 54, 1, 1, 13, 2, 1, 31, 31, 1, 2, 2,       13,
                            13, 1,  21, 21, 2,  1, 0, 0,  1, 4, 1,  1, 2, 2,  0,  1, 1, kPlus100})),
         kBehLamAlef,
         {31, 13, 121}},
        {"chained coverages with lookahead",
         Lookup(6, Chain3({}, {11}, {21}, {{0, kPlus100}})),
         kLamAlef,
         {111, 21}},
        {"chained coverages behind an extension",
         Extension(6, Chain3({31}, {13, 21}, {}, {{1, kPlus100}})),
         kBehLamAlef,
         {31, 13, 121}},
        {"a record past the input is ignored",
         Lookup(6, Chain3({}, {11}, {21}, {{1, kPlus100}})),
         kLamAlef,
         {11, 21}},
    };
    for (const Case& c : cases) {
        const ZorvaTTFont font = FontWithContext(c.lookup);
        EXPECT_EQ(ShapeIds(font, c.text), c.glyphs) << c.what;
    }
}

// A required ligature forms before an optional context could change its
// parts, and keeps standing for both characters.
TEST(ArabicContext, RequiredLigatureComesBeforeOptionalContexts) {
    // Ligature of lam 11 and alef 21 into 99.
    const std::string ligature = Lookup(4, Words16({1, 8, 1, 14, 1, 1, 11, 1, 4, 99, 2, 21}));
    const std::string both = Lookup(6, Chain3({}, {11, 21}, {}, {{0, kPlus100}, {1, kPlus100}}));
    const ZorvaTTFont font = FontWithContext(both, ligature);
    const std::vector<uint16_t> units = {0x0644, 0x0627};
    std::vector<uint16_t> glyphs, sources, spans;
    ASSERT_EQ(ArabicShapeRun(font, units, glyphs, sources, &spans), 1);
    EXPECT_EQ(glyphs[0], 99);
    EXPECT_EQ(sources[0], 0x0644);
    EXPECT_EQ(spans[0], 2);
    // Without the ligature the context takes both.
    EXPECT_EQ(ShapeIds(FontWithContext(both), kLamAlef), (std::vector<uint16_t>{111, 121}));
}

// Tables written to make the shaper loop or run away: contexts calling
// themselves, many times per match, and counts reaching past the table.
TEST(ArabicContext, HostileContextsStayBounded) {
    std::string selfMany = Words16({3, 1, 200, 8 + 4 * 200});
    for (int r = 0; r < 200; ++r) selfMany += Words16({0, kContext});
    selfMany += Coverage({11});
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"calls itself once", Lookup(5, Words16({3, 1, 1, 12, 0, kContext}) + Coverage({11}))},
        {"calls itself many times", Lookup(5, selfMany)},
        {"backtrack count past the table", Lookup(6, Words16({3, 0xFFFF, 0}))},
        {"record count past the table", Lookup(6, Words16({3, 0, 1, 16, 0, 0xFFFF, 0, 0}) + Coverage({11}))},
        {"rule set count past the table", Lookup(6, Words16({1, 6, 0xFFFF}) + Coverage({11}))},
        {"class rule past the table",
         Lookup(5, Words16({2, 12, 18, 2, 0, 0xFFF0}) + Coverage({11}) + Words16({2, 1, 11, 11, 1}))},
    };
    for (const auto& [what, lookup] : cases) {
        const ZorvaTTFont font = FontWithContext(lookup);
        EXPECT_EQ(ShapeIds(font, kLamAlef), (std::vector<uint16_t>{11, 21})) << what;
    }
}

}  // namespace

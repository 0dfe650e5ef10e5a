// Damaged copies of real Type 1 programs and AFM files: every reader, the
// interpreter and the loader finish without reading outside their data
// (run under the sanitizers) and refuse or keep what they could read.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fonts/afm.h"
#include "fonts/type1_charstring.h"
#include "fonts/type1_program.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace zorva;
namespace fs = std::filesystem;

// Feeds cut, scrambled and edited copies of an installed font and its metrics to the readers and
// to the library's loader. ReadEverything takes a damaged program through each reading step and
// returns its glyph count, which must agree with whether pdfLoadFontExA accepts the same bytes
// from a temporary file. Damage meant for the encrypted part goes through WithPrivate, which
// decrypts, edits and encrypts again, so that it reaches the parsers behind the cipher. Both tests
// skip when the host lacks the files.
const std::string kPfb = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";
const std::string kPfa = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const std::string kAfm = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm";

struct Damage {
    std::string what;
    std::function<void(std::string&)> apply;
};

// Overwrites bytes with generator output and stops at the end of the string, so the length never
// changes. The fixed seed gives the same damage on every run.
std::string Flip(std::string s, size_t from, size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    for (size_t i = 0; i < count && from + i < s.size(); ++i) s[from + i] = static_cast<char>(rng());
    return s;
}

// Lowest byte first, as PFB headers store lengths: 0x7FFFFFFF becomes FF FF FF 7F. Bytes that
// would fall past the end are dropped.
void Put32LE(std::string& s, size_t at, uint32_t v) {
    for (int k = 0; k < 4 && at + k < s.size(); ++k) s[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// Every reader over one file, as the loader and the renderer use them.
size_t ReadEverything(const std::string& file) {
    std::string program;
    int32_t l1 = 0, l2 = 0, l3 = 0;
    // PFB segments start with byte 128. The cast is needed because a signed char would hold it as
    // -128 and the test would never match.
    const bool pfb = !file.empty() && static_cast<uint8_t>(file[0]) == 128;
    const bool parsed = pfb ? ParsePFB(file, program, l1, l2, l3) : ParsePFA(file, program, l1, l2, l3);
    if (!parsed) return 0;
    // The parts are cut out of the program by these lengths below, so they must add up to exactly
    // its size.
    EXPECT_EQ(program.size(), static_cast<size_t>(l1) + l2 + l3);
    (void)ExtractType1Name(program);
    std::vector<std::string> encoding, standard, names, charStrings, widthNames;
    ParseT1Encoding(program.substr(0, static_cast<size_t>(l1)), encoding);
    FillStandardEncoding(standard);
    const std::string priv =
        Type1Decrypt(program.substr(static_cast<size_t>(l1), static_cast<size_t>(l2)), kEexecKey, 4);
    const int32_t lenIV = ReadLenIV(priv);
    ParseT1CharStrings(priv, lenIV, names, charStrings);
    const std::vector<std::string> subrs = ParseT1Subrs(priv, lenIV);
    std::vector<int32_t> widths;
    ParseT1CharWidths(priv, lenIV, widthNames, widths);
    for (const std::string& cs : charStrings) {
        const T1Glyph g = InterpretCharstring(cs, subrs);
        // Even a scrambled charstring has to finish with ok set; damage may change only what is
        // drawn.
        EXPECT_TRUE(g.ok);
        if (g.isSeac) (void)ComposeSeacGlyph(g, names, standard, charStrings, subrs);
    }
    return names.size();
}

// The decrypted private part edited and encrypted again.
std::string WithPrivate(const std::string& pfb, const std::function<void(std::string&)>& edit) {
    std::string program;
    int32_t l1 = 0, l2 = 0, l3 = 0;
    if (!ParsePFB(pfb, program, l1, l2, l3)) return {};
    // Skipping 0 bytes keeps the four lead bytes of the encrypted part in the text. They must go
    // back in, since readers drop four bytes after decrypting.
    std::string priv =
        Type1Decrypt(program.substr(static_cast<size_t>(l1), static_cast<size_t>(l2)), kEexecKey, 0);
    edit(priv);
    std::string encrypted;
    // Each encrypted byte feeds the key for the next one, so an edit changes everything behind it
    // and the whole part is encrypted anew from the first byte.
    uint32_t r = kEexecKey;
    for (char ch : priv) {
        const uint32_t c = (static_cast<uint8_t>(ch) ^ (r >> 8)) & 0xFF;
        encrypted += static_cast<char>(c);
        r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
    }
    // Type 1 is text and type 2 binary. The length is taken from the data itself, so an edit that
    // grows or shrinks the private part still gets a matching header.
    auto segment = [](int type, const std::string& data) {
        std::string out{static_cast<char>(128), static_cast<char>(type)};
        for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((data.size() >> shift) & 0xFF);
        return out + data;
    };
    return segment(1, program.substr(0, static_cast<size_t>(l1))) + segment(2, encrypted) +
           segment(1, program.substr(static_cast<size_t>(l1 + l2)));
}

// Replaces length characters right after the first key; a length of 0 inserts, and a missing key
// leaves the text as it was.
void ReplaceAfter(std::string& s, const std::string& key, const std::string& with, size_t length) {
    const size_t at = s.find(key);
    if (at != std::string::npos) s.replace(at + key.size(), length, with);
}

}  // namespace

TEST(Type1Damaged, ReadersAndLoaderStayInsideTheirData) {
    if (!fs::exists(kPfb) || !fs::exists(kPfa)) GTEST_SKIP() << "missing " << kPfb << " or " << kPfa;
    const std::string pfb = testsupport::ReadFile(kPfb);
    const std::string pfa = testsupport::ReadFile(kPfa);
    // Only the low two of the four length bytes are read, so the clear text part must be shorter
    // than 65536 bytes.
    const size_t firstLength = static_cast<uint8_t>(pfb[2]) | (static_cast<uint8_t>(pfb[3]) << 8);
    const size_t secondHeader = 6 + firstLength;

    struct Case {
        std::string what;
        std::string file;
    };
    std::vector<Case> cases;
    // Cuts at 1, 2 and 5 end inside the first six-byte header and 6 right behind it; secondHeader
    // + 3 ends inside the second header, and + 7 leaves one byte of its data.
    for (size_t cut :
         {size_t{1}, size_t{2}, size_t{5}, size_t{6}, size_t{100}, secondHeader, secondHeader + 3,
          secondHeader + 7, secondHeader + 4000, pfb.size() / 2, pfb.size() - 20, pfb.size() - 1})
        cases.push_back({"PFB cut at " + std::to_string(cut), pfb.substr(0, cut)});
    // As signed 32-bit numbers these are the largest value, -16, the smallest value and 0.
    for (uint32_t length : {0x7FFFFFFFu, 0xFFFFFFF0u, 0x80000000u, 0u}) {
        std::string s = pfb;
        Put32LE(s, secondHeader + 2, length);
        cases.push_back({"binary segment length " + std::to_string(length), s});
    }
    // The segment header stays intact and the damage moves and grows with the seed: seed 6
    // overwrites 384 bytes from offset 6000 of the data.
    for (uint32_t seed = 1; seed <= 6; ++seed)
        cases.push_back({"PFB binary scrambled, seed " + std::to_string(seed),
                         Flip(pfb, secondHeader + 6 + 1000 * seed, 64 * seed, seed)});
    for (size_t cut : {size_t{8}, size_t{40}, pfa.find("eexec") + 6, pfa.size() / 2, pfa.size() - 600})
        cases.push_back({"PFA cut at " + std::to_string(cut), pfa.substr(0, cut)});
    cases.push_back({"PFA without cleartomark", pfa.substr(0, pfa.rfind("cleartomark"))});
    cases.push_back({"PFA binary scrambled", Flip(pfa, pfa.find("eexec") + 40, 5000, 7)});

    const std::vector<Damage> privates = {
        {"CharStrings count huge", [](std::string& p) { ReplaceAfter(p, "/A ", "4294967295", 3); }},
        {"CharStrings count past the end", [](std::string& p) { ReplaceAfter(p, "/Z ", "999999", 3); }},
        {"Subrs number huge", [](std::string& p) { ReplaceAfter(p, "dup 0 ", "2147483647 ", 0); }},
        {"Subrs count huge", [](std::string& p) { ReplaceAfter(p, "dup 1 ", "99999999 ", 0); }},
        {"Subrs without CharStrings",
         [](std::string& p) { ReplaceAfter(p, "/CharStrings", "/CharStringz", 0); }},
        {"private part cut in a charstring", [](std::string& p) { p.resize(p.find("/B ") + 12); }},
        {"lenIV larger than every charstring",
         [](std::string& p) { ReplaceAfter(p, "/Private", " /lenIV 200 def", 0); }},
        {"lenIV negative", [](std::string& p) { ReplaceAfter(p, "/Private", " /lenIV -9 def", 0); }},
        {"charstrings scrambled", [](std::string& p) { p = Flip(p, p.find("/CharStrings") + 40, 20000, 3); }},
    };
    for (const Damage& d : privates) cases.push_back({d.what, WithPrivate(pfb, d.apply)});

    testsupport::TempDir dir;
    // All cases load into this one document, so a damaged font must also leave it fit for the next
    // case and for closing.
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, nullptr), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const size_t glyphs = ReadEverything(cases[i].file);
        const std::string path =
            dir.Path("damaged" + std::to_string(i) + (cases[i].file[0] == '%' ? ".pfa" : ".pfb"));
        testsupport::WriteFile(path, cases[i].file);
        const int32_t handle = pdfLoadFontExA(pdf, path.c_str(), 12);
        // A program is loaded exactly when its glyphs could be read.
        EXPECT_EQ(handle > 0, glyphs > 0) << glyphs;
        if (handle > 0) pdfWriteTextA(pdf, "Abc", 72, 700);
    }
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfOpenOutputFileA(pdf, dir.Path("out.pdf").c_str()), -1);
    EXPECT_NE(pdfCloseFile(pdf), 0);
    pdfDeletePDF(pdf);
}

TEST(Type1Damaged, AfmReaderStaysInsideItsData) {
    if (!fs::exists(kAfm)) GTEST_SKIP() << "missing " << kAfm;
    const std::string afm = testsupport::ReadFile(kAfm);
    std::vector<std::string> inputs;
    // The third cut ends after "C 6", inside the code, and the fourth after "C 65 ; WX", before
    // the width.
    for (size_t cut : {size_t{0}, size_t{1}, afm.find("C 65") + 3, afm.find("C 65") + 9, afm.size() - 1})
        inputs.push_back(afm.substr(0, cut));
    for (uint32_t seed = 1; seed <= 4; ++seed) inputs.push_back(Flip(afm, 500 * seed, 300, seed));
    // A width beyond 64 bits, an angle beyond the range of a double, and a minus sign put in place
    // of the first characters of the box.
    std::string huge = afm;
    ReplaceAfter(huge, "C 65 ; WX ", "99999999999999999999", 3);
    ReplaceAfter(huge, "ItalicAngle ", "1e999", 3);
    ReplaceAfter(huge, "FontBBox ", "-", 4);
    inputs.push_back(huge);
    inputs.push_back(std::string(1000, ';'));
    inputs.push_back(std::string("C ") + std::string(3000, ' ') + "\n\n\r\r");
    for (const std::string& text : inputs) {
        AFMInfo info;
        // The reader refuses none of these texts, not even the empty one, and the code range must
        // stay in order.
        EXPECT_TRUE(ParseAFM(text, info));
        EXPECT_TRUE(info.loaded);
        EXPECT_LE(info.firstChar, info.lastChar);
    }
}

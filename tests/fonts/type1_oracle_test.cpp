// Type 1 programs and AFM files of the host read by us and by independent
// readers (fontTools and FreeType): every glyph's advance and outline box,
// accented glyphs built with seac included, and every AFM metric.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/afm.h"
#include "fonts/freetype_oracle.h"
#include FT_OUTLINE_H

#include "fonts/type1_charstring.h"
#include "fonts/type1_program.h"
#include "fonts/type1_test_util.h"
#include "support/oracle.h"

namespace {

using namespace zorva;
using testsupport::FtFace;
namespace fs = std::filesystem;

// Checks our Type 1 and AFM readers against fontTools, run as a Python script, and FreeType,
// linked in. A font file goes through ReadProgram to names, charstrings and subroutines, Glyph
// turns one entry into segments, and ControlBox reduces these to a box that FreeType can confirm.
// WithSeacGlyph rewrites the host's font so that composed accents pass through the same
// comparison. Fonts and metrics come from the host, and a test skips when its files are missing.
const char* const kPfb = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";
// The same font as a PFA whose eexec section is binary.
const char* const kPfaBinary = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const char* const kAfmDir = "/usr/share/fonts/type1/urw-base35";

// A failed run gives an empty string and does not fail the test by itself, so callers must check
// that they got any data.
std::string Oracle(const std::string& mode, const std::string& path) {
    const auto result = testsupport::RunTool(
        {"/usr/bin/python3", std::string(ZORVA_SOURCE_DIR) + "/tests/fonts/type1_oracle.py", mode, path});
    return result.status == 0 ? result.output : std::string();
}

// names[i] and charStrings[i] describe the same glyph; the subroutines are shared by all of them.
struct Program {
    std::vector<std::string> names, charStrings, subrs;
};

// The result tells only whether the container and the charstrings could be read; missing
// subroutines do not make it false.
bool ReadProgram(const std::string& file, Program& out) {
    std::string program;
    int32_t l1 = 0, l2 = 0, l3 = 0;
    const bool pfb = !file.empty() && static_cast<uint8_t>(file[0]) == 128;
    if (!(pfb ? ParsePFB(file, program, l1, l2, l3) : ParsePFA(file, program, l1, l2, l3))) return false;
    const std::string priv = Type1Decrypt(
        std::string_view(program).substr(static_cast<size_t>(l1), static_cast<size_t>(l2)), kEexecKey, 4);
    // Must be known before the next two calls: it is the number of lead bytes to drop from each
    // decrypted charstring and subroutine.
    const int32_t lenIV = ReadLenIV(priv);
    out.subrs = ParseT1Subrs(priv, lenIV);
    return ParseT1CharStrings(priv, lenIV, out.names, out.charStrings);
}

struct Box {
    // A flag of its own, since four zeros are also the box of a single point at the origin.
    bool empty = true;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    void Add(double x, double y) {
        // The first point sets all four limits. Starting from the zeros instead would give a glyph
        // between x = 50 and x = 90 an xMin of 0.
        if (empty) {
            xMin = xMax = x;
            yMin = yMax = y;
            empty = false;
        }
        xMin = std::min(xMin, x);
        yMin = std::min(yMin, y);
        xMax = std::max(xMax, x);
        yMax = std::max(yMax, y);
    }
};

// The control box of the drawn segments; a move counts once something is
// drawn from it, as outline readers keep no lone points.
Box ControlBox(const std::vector<T1Seg>& segs) {
    Box box;
    const T1Seg* pendingMove = nullptr;
    for (const T1Seg& s : segs) {
        if (s.kind == kT1Move) {
            // A second move replaces the first, and a move with nothing drawn after it is never
            // added.
            pendingMove = &s;
            continue;
        }
        if (s.kind == kT1Close) continue;
        if (pendingMove) box.Add(pendingMove->x3, pendingMove->y3);
        pendingMove = nullptr;
        // Control points count although the curve may not reach them, because FT_Outline_Get_CBox
        // counts them too. A curve from (0, 0) through (0, 100) and (100, 100) to (100, 0) rises
        // only to 75, but its box reaches 100.
        if (s.kind == kT1Curve) {
            box.Add(s.x1, s.y1);
            box.Add(s.x2, s.y2);
        }
        box.Add(s.x3, s.y3);
    }
    return box;
}

T1Glyph Glyph(const Program& p, size_t i, const std::vector<std::string>& standard) {
    // A seac charstring yields no segments of its own, so without the composing step its box would
    // be empty.
    const T1Glyph g = InterpretCharstring(p.charStrings[i], p.subrs);
    return g.isSeac ? ComposeSeacGlyph(g, p.names, standard, p.charStrings, p.subrs) : g;
}

// The length follows the marker and type lowest byte first: 300 bytes of data give 2C 01 00 00.
std::string PfbSegment(int type, const std::string& data) {
    std::string out{static_cast<char>(128), static_cast<char>(type)};
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((data.size() >> shift) & 0xFF);
    return out + data;
}

// The font with its Aacute rebuilt as a seac of A and acute, written back
// as a PFB: the host's fonts draw every accented glyph in full.
std::string WithSeacGlyph(const std::string& file) {
    std::string program;
    int32_t l1 = 0, l2 = 0, l3 = 0;
    if (!ParsePFB(file, program, l1, l2, l3)) return {};
    // Nothing is skipped here, so the four lead bytes survive and are encrypted again with the
    // rest; ReadProgram drops them later.
    std::string priv =
        Type1Decrypt(program.substr(static_cast<size_t>(l1), static_cast<size_t>(l2)), kEexecKey, 0);
    Program parsed;
    if (!ReadProgram(file, parsed)) return {};
    auto sbxOf = [&](const std::string& name) {
        const size_t i = static_cast<size_t>(std::find(parsed.names.begin(), parsed.names.end(), name) -
                                             parsed.names.begin());
        return i < parsed.names.size()
                   ? static_cast<int32_t>(InterpretCharstring(parsed.charStrings[i], parsed.subrs).sbx)
                   : 0;
    };
    // Operator 13 is hsbw and 12 6 is seac. The accent moves by 230 minus its own bearing plus
    // that of A, so its bearing cancels out: a point d units right of the accent's bearing lands
    // at 230 + d plus A's bearing. The width of 667 is checked against the rebuilt file.
    const std::string seac =
        type1test::Op({sbxOf("A"), 667}, 13) + type1test::Op({sbxOf("acute"), 230, 210, 65, 194}, 12, 6);
    // The space after the name keeps a longer name that begins the same way from matching; the key
    // is eight characters long with it.
    const size_t key = priv.find("/Aacute ");
    if (key == std::string::npos) return {};
    size_t i = key + 8;
    // An entry reads name, length, token, one space and then that many raw bytes.
    const size_t count = std::stoul(priv.substr(i));
    i = priv.find(' ', i) + 1;  // the token
    // Only one space may be skipped, because the bytes behind it are binary and can hold spaces
    // themselves.
    const size_t data = priv.find(' ', i) + 1;
    const std::string stored = type1test::Stored(seac);
    // The data goes first, while its offset still holds. A new length with fewer digits, say 30
    // for 120, would move the data one byte to the left.
    priv.replace(data, count, stored);
    priv.replace(key + 8, priv.find(' ', key + 8) - key - 8, std::to_string(stored.size()));
    // The clear text and the trailer are copied unchanged around the new binary segment. The end
    // marker, 128 and 3, has no length field.
    return PfbSegment(1, program.substr(0, static_cast<size_t>(l1))) +
           PfbSegment(2, type1test::Encrypt(priv, kEexecKey)) +
           PfbSegment(1, program.substr(static_cast<size_t>(l1 + l2))) + std::string("\x80\x03", 2);
}

void ExpectAgreesWithFontToolsAndFreeType(const std::string& path) {
    SCOPED_TRACE(path);
    const std::string file = testsupport::ReadFile(path);
    Program program;
    ASSERT_TRUE(ReadProgram(file, program));
    std::vector<std::string> standard;
    FillStandardEncoding(standard);

    // Keyed by name, so the order of the glyphs may differ between the readers. Equal counts
    // together with the lookup of each name show that neither side has extra glyphs.
    std::map<std::string, long> toolAdvances;
    std::istringstream lines(Oracle("glyphs", path));
    std::string name;
    long advance = 0;
    while (lines >> name >> advance) toolAdvances[name] = advance;
    ASSERT_FALSE(toolAdvances.empty()) << "fontTools could not read the font";
    EXPECT_EQ(program.names.size(), toolAdvances.size());

    FtFace face(file);
    ASSERT_TRUE(face);
    for (size_t i = 0; i < program.names.size(); ++i) {
        const std::string& glyphName = program.names[i];
        SCOPED_TRACE(glyphName);
        const T1Glyph glyph = Glyph(program, i, standard);
        // Checked before the [] below, which would quietly insert an advance of 0 for a missing
        // name.
        ASSERT_TRUE(toolAdvances.count(glyphName));
        EXPECT_EQ(glyph.width, toolAdvances[glyphName]);

        const FT_UInt index = FT_Get_Name_Index(face.get(), glyphName.c_str());
        // Without scaling FreeType answers in font units, which is what the charstrings use, and
        // no size has to be set.
        ASSERT_EQ(FT_Load_Glyph(face.get(), index, FT_LOAD_NO_SCALE), 0);
        EXPECT_EQ(glyph.width, face->glyph->metrics.horiAdvance);
        FT_BBox ft{};
        FT_Outline_Get_CBox(&face->glyph->outline, &ft);
        const Box ours = ControlBox(glyph.segs);
        EXPECT_EQ(ours.empty, face->glyph->outline.n_points == 0);
        // The limits of an empty box carry no meaning, so they are not compared.
        if (ours.empty) continue;
        // FreeType's box holds integers while ours holds doubles, so one unit of difference is
        // allowed.
        EXPECT_LE(std::fabs(ours.xMin - ft.xMin), 1);
        EXPECT_LE(std::fabs(ours.yMin - ft.yMin), 1);
        EXPECT_LE(std::fabs(ours.xMax - ft.xMax), 1);
        EXPECT_LE(std::fabs(ours.yMax - ft.yMax), 1);
    }
}

}  // namespace

TEST(Type1Oracle, EveryGlyphAgreesWithFontToolsAndFreeType) {
    if (!fs::exists(kPfb)) GTEST_SKIP() << "missing " << kPfb;
    ExpectAgreesWithFontToolsAndFreeType(kPfb);
}

TEST(Type1Oracle, SeacGlyphsAgreeWithFontToolsAndFreeType) {
    if (!fs::exists(kPfb)) GTEST_SKIP() << "missing " << kPfb;
    const std::string seacFont = WithSeacGlyph(testsupport::ReadFile(kPfb));
    ASSERT_FALSE(seacFont.empty());
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("seac.pfb"), seacFont);
    Program program;
    ASSERT_TRUE(ReadProgram(seacFont, program));
    const size_t aacute = static_cast<size_t>(
        std::find(program.names.begin(), program.names.end(), "Aacute") - program.names.begin());
    ASSERT_LT(aacute, program.names.size());
    // Without this check the comparison could pass on a fully drawn Aacute and never reach the
    // composing code.
    ASSERT_TRUE(InterpretCharstring(program.charStrings[aacute], program.subrs).isSeac);
    ExpectAgreesWithFontToolsAndFreeType(dir.Path("seac.pfb"));
}

TEST(Type1Oracle, BinaryPfaHoldsTheSameProgramAsThePfb) {
    if (!fs::exists(kPfb) || !fs::exists(kPfaBinary)) GTEST_SKIP() << "missing " << kPfaBinary;
    Program fromPfb, fromPfa;
    ASSERT_TRUE(ReadProgram(testsupport::ReadFile(kPfb), fromPfb));
    ASSERT_TRUE(ReadProgram(testsupport::ReadFile(kPfaBinary), fromPfa));
    // The vectors are compared in order, so both files must also list their glyphs in the same
    // sequence.
    EXPECT_EQ(fromPfa.names, fromPfb.names);
    EXPECT_EQ(fromPfa.charStrings, fromPfb.charStrings);
    EXPECT_EQ(fromPfa.subrs, fromPfb.subrs);
}

TEST(Type1Oracle, AfmFilesAgreeWithFontTools) {
    // Upright, italic, symbolic and dingbat metrics.
    std::vector<std::string> files;
    for (const char* name : {"NimbusSans-Regular", "NimbusRoman-Italic", "NimbusMonoPS-BoldItalic",
                             "StandardSymbolsPS", "D050000L"}) {
        const std::string path = std::string(kAfmDir) + "/" + name + ".afm";
        if (fs::exists(path)) files.push_back(path);
    }
    if (files.empty()) GTEST_SKIP() << "missing " << kAfmDir;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        AFMInfo info;
        ASSERT_TRUE(ParseAFM(testsupport::ReadFile(path), info));
        std::istringstream lines(Oracle("afm", path));
        std::string key;
        std::map<std::string, int32_t> named;
        std::array<int32_t, 256> widths;
        // A code that no character line names stays at -1, and ParseAFM has to leave the same mark
        // because the arrays are compared whole.
        widths.fill(-1);
        while (lines >> key) {
            if (key == "C") {
                int32_t code = 0, width = 0;
                std::string name;
                lines >> code >> width >> name;
                named[name] = width;
                // Unencoded glyphs carry the code -1. They count only by name and must not become
                // an index.
                if (code >= 0 && code <= 255) widths[static_cast<size_t>(code)] = width;
                continue;
            }
            if (key == "FontBBox") {
                std::array<int32_t, 4> box{};
                lines >> box[0] >> box[1] >> box[2] >> box[3];
                EXPECT_EQ(info.fontBBox, box);
                continue;
            }
            int32_t value = 0;
            lines >> value;
            const std::map<std::string, int32_t> ours = {{"Ascender", info.ascender},
                                                         {"Descender", info.descender},
                                                         {"CapHeight", info.capHeight},
                                                         {"ItalicAngle", info.italicAngle}};
            // A key outside these four stops the test instead of being passed over.
            ASSERT_TRUE(ours.count(key)) << key;
            EXPECT_EQ(ours.at(key), value) << key;
        }
        // With no output from the tool the loop above runs zero times and checks nothing, so an
        // empty map has to fail here.
        ASSERT_FALSE(named.empty()) << "fontTools could not read " << path;
        EXPECT_EQ(info.widths, widths);
        // Copied into the same kind of map as the tool's widths, so both sides are compared by
        // name.
        const std::map<std::string, int32_t> ourNamed(info.namedWidths.begin(), info.namedWidths.end());
        EXPECT_EQ(ourNamed, named);
    }
}

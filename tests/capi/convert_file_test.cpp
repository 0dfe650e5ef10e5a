// Converting whole files: a generated source with a non-embedded standard
// font and an LZW image comes out as a PDF/A-2b file whose claim
// independent tools accept; a font no repair can embed withholds the claim
// but still writes the file; the host's callbacks see what the check finds.
// Claims are read by tests/save/xmp_check.py (pdfinfo -meta and xml.etree),
// fonts by pdffonts, text by pdftotext, structure by qpdf.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/handle_checks.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

const std::string kChecker = std::string(ZORVA_SOURCE_DIR) + "/tests/save/xmp_check.py";
const std::string kIccDir = "/usr/share/color/icc/ghostscript/";

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// LZW as a decoder of any make reads it: 9-bit literal codes only, with a
// clear code before the table would need 10 bits, then the end code.
std::string LzwLiterals(const std::string& data) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    const auto put = [&](uint32_t code) {
        acc = (acc << 9) | code;
        bits += 9;
        while (bits >= 8) {
            out.push_back(static_cast<char>((acc >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    };
    put(256);
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0 && i % 250 == 0) put(256);
        put(static_cast<uint8_t>(data[i]));
    }
    put(257);
    if (bits > 0) out.push_back(static_cast<char>((acc << (8 - bits)) & 0xFF));
    return out;
}

// A 4 x 2 RGB picture, LZW-encoded.
std::string LzwImage() {
    std::string pixels;
    for (int i = 0; i < 8; ++i) pixels += std::string{char(40 * i), char(200 - 20 * i), char(90)};
    return testsupport::StreamObj(
        "/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Filter /LZWDecode",
        LzwLiterals(pixels));
}

// A one-page file: text in the font object 5 (a grey box without a font)
// and, when given, the image object 6; extra objects follow from 7 on. catalogExtra goes into the
// catalog.
std::string SourceFile(const std::string& font, const std::string& text, const std::string& image,
                       const std::vector<std::string>& extra = {}, const std::string& catalogExtra = "") {
    std::string resources = font.empty() ? "" : "/Font << /F1 5 0 R >>";
    std::string content =
        font.empty() ? "0.5 g 20 120 100 60 re f" : "BT /F1 18 Tf 20 150 Td (" + text + ") Tj ET";
    if (!image.empty()) {
        resources += " /XObject << /Im1 6 0 R >>";
        content += " q 80 0 0 40 20 40 cm /Im1 Do Q";
    }
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << " + resources +
            " >> /Contents 4 0 R >>",
        testsupport::StreamObj("", content),
        font.empty() ? "null" : font,
        image.empty() ? "null" : image,
    };
    bodies.insert(bodies.end(), extra.begin(), extra.end());
    return testsupport::BuildPdf(bodies);
}

const std::string kHelvetica =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
// A Type 3 font has no program a repair could embed; object 7 is its glyph.
const std::string kType3 =
    "<< /Type /Font /Subtype /Type3 /BaseFont /Stamps /FontBBox [0 0 1000 1000] "
    "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 7 0 R >> "
    "/Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] "
    "/Resources << >> >>";
const std::string kType3Glyph = testsupport::StreamObj("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f");

// One written source, and its text as pdftotext sees it.
struct Source {
    std::string path;
    std::string text;
};

Source WriteSource(const testsupport::TempDir& dir, const std::string& name, const std::string& bytes) {
    Source s{dir.Path(name), ""};
    testsupport::WriteFile(s.path, bytes);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(s.path, &report)) << name << ": " << report;
    s.text = RunTool({"pdftotext", s.path, "-"}).output;
    return s;
}

std::string Text(const std::string& path) { return RunTool({"pdftotext", path, "-"}).output; }

bool ClaimsPdfA(const std::string& path) {
    return RunTool({"pdfinfo", "-meta", path}).output.find("pdfaid") != std::string::npos;
}

// What the host's callbacks were given.
struct Calls {
    struct Violation {
        void* userData;
        void* reserved;
        std::string message;
        int32_t a, b, c;
    };
    std::vector<Violation> violations;
    struct Intent {
        void* userData;
        int32_t model, value;
    };
    std::vector<Intent> intents;
};

int32_t OnViolation(void* userData, void* reserved, const char* message, int32_t a, int32_t b, int32_t c) {
    static_cast<Calls*>(userData)->violations.push_back(
        {userData, reserved, message ? message : "", a, b, c});
    return 0;
}

int32_t OnIntent(void* userData, int32_t model, int32_t value) {
    static_cast<Calls*>(userData)->intents.push_back({userData, model, value});
    return 0;
}

TEST(ConvertFile, RepairedImportKeepsThePdfA2Claim) {
    testsupport::TempDir dir;
    const Source src = WriteSource(dir, "letter.pdf", SourceFile(kHelvetica, "Hello convert", LzwImage()));
    ASSERT_NE(src.text.find("Hello convert"), std::string::npos) << src.text;
    const std::string out = dir.Path("letter-a2b.pdf");
    testsupport::BareHandle h;
    ASSERT_EQ(pdfConvertFileA(h.h, src.path.c_str(), out.c_str(), 2, 0, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
              0)
        << pdfGetErrorMessage(h.h);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    const std::vector<testsupport::FontRow> fonts = testsupport::PdfFonts(out);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].flags.substr(0, 3), "yes") << fonts[0].name;
    // Also every font embedded, the packet's part and level, Info mirrored.
    const auto checked = RunTool({"python3", kChecker, out, "--pdfa", "2", "B"});
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(Text(out), src.text);
    EXPECT_EQ(RunTool({"mutool", "show", out, "grep"}).output.find("LZWDecode"), std::string::npos);
}

TEST(ConvertFile, UnrepairableFontWithholdsTheClaimButWritesTheFile) {
    testsupport::TempDir dir;
    const Source src = WriteSource(dir, "stamps.pdf", SourceFile(kType3, "aaa", "", {kType3Glyph}));
    for (const int32_t target : {2, 24}) {  // a PDF/A and a PDF/X claim
        SCOPED_TRACE(target);
        const std::string out = dir.Path("stamps-" + std::to_string(target) + ".pdf");
        testsupport::BareHandle h;
        EXPECT_EQ(pdfConvertFileA(h.h, src.path.c_str(), out.c_str(), target, 0, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr),
                  -354);
        EXPECT_EQ(testsupport::LastLogged(h.h).code, 354);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
        const std::string meta = RunTool({"pdfinfo", "-meta", out}).output;
        for (const char* id : {"pdfaid", "pdfxid"}) EXPECT_EQ(meta.find(id), std::string::npos) << meta;
        const auto info = RunTool({"pdfinfo", out});
        EXPECT_EQ(info.status, 0) << info.output;
        EXPECT_EQ(info.output.find("PDF/X"), std::string::npos) << info.output;
    }
}

TEST(ConvertFile, NoTargetCopiesThePagesWithoutAClaim) {
    testsupport::TempDir dir;
    const Source src = WriteSource(dir, "plain.pdf", SourceFile(kType3, "aaa", LzwImage(), {kType3Glyph}));
    const std::string out = dir.Path("plain-out.pdf");
    testsupport::BareHandle h;
    ASSERT_EQ(pdfConvertFile(h.h, src.path.c_str(), out.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
              0)
        << pdfGetErrorMessage(h.h);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    EXPECT_FALSE(ClaimsPdfA(out));
    EXPECT_EQ(RunTool({"qpdf", "--show-npages", out}).output, "1\n");
    // The page's pixels stay the source's: nothing was flattened or lost.
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<testsupport::Rgb> before, after;
    ASSERT_TRUE(testsupport::RenderPage(src.path, 1, 36, w1, h1, before));
    ASSERT_TRUE(testsupport::RenderPage(out, 1, 36, w2, h2, after));
    ASSERT_EQ(w1, w2);
    ASSERT_EQ(h1, h2);
    size_t differ = 0;
    for (size_t i = 0; i < before.size(); ++i)
        differ += before[i].r != after[i].r || before[i].g != after[i].g || before[i].b != after[i].b;
    EXPECT_EQ(differ, 0u);
}

TEST(ConvertFile, CallbacksGetWhatTheCheckFinds) {
    testsupport::TempDir dir;
    // The source's output intent names a four-component profile.
    const std::string intent =
        "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (CMYK) "
        "/DestOutputProfile 8 0 R >>]";
    const Source src = WriteSource(
        dir, "callbacks.pdf",
        SourceFile(kType3, "aaa", "", {kType3Glyph, testsupport::StreamObj("/N 4", "profile")}, intent));
    const std::string out = dir.Path("callbacks-out.pdf");
    testsupport::BareHandle h;
    Calls calls;
    EXPECT_EQ(pdfConvertFileA(h.h, src.path.c_str(), out.c_str(), 2, 0, nullptr, nullptr, nullptr, &calls,
                              OnViolation, OnIntent),
              -354);
    ASSERT_EQ(calls.violations.size(), 1u);
    const Calls::Violation& v = calls.violations[0];
    EXPECT_EQ(v.userData, &calls);
    EXPECT_EQ(v.reserved, nullptr);
    EXPECT_EQ(v.message, "Stamps");
    EXPECT_EQ(v.a, 0);
    EXPECT_EQ(v.b, -1);
    EXPECT_EQ(v.c, 0);
    ASSERT_EQ(calls.intents.size(), 1u);
    EXPECT_EQ(calls.intents[0].userData, &calls);
    EXPECT_EQ(calls.intents[0].model, 2);  // CMYK
    EXPECT_EQ(calls.intents[0].value, -1);
}

// The profile that becomes the output intent: a CMYK target prefers the
// CMYK profile, other targets the output-intent profile; each falls back
// to the other path.
TEST(ConvertFile, OutputIntentProfileFollowsTheTarget) {
    testsupport::TempDir dir;
    const Source src = WriteSource(dir, "intent.pdf", SourceFile("", "", ""));
    const std::string rgb = kIccDir + "srgb.icc", cmyk = kIccDir + "default_cmyk.icc";
    ASSERT_TRUE(Exists(rgb) && Exists(cmyk));
    const struct {
        int32_t target;
        const char* intentProfile;
        const char* cmykProfile;
        const std::string& expected;
        const char* components;
    } cases[] = {
        {2, rgb.c_str(), cmyk.c_str(), rgb, "3"},    // PDF/A-2b
        {2, nullptr, cmyk.c_str(), cmyk, "4"},       // the CMYK profile, though nothing is converted
        {24, rgb.c_str(), cmyk.c_str(), cmyk, "4"},  // PDF/X-4
        {24, rgb.c_str(), "", rgb, "3"},
    };
    for (const auto& c : cases) {
        const std::string out = dir.Path("intent-" + std::to_string(&c - cases) + ".pdf");
        SCOPED_TRACE(out);
        testsupport::BareHandle h;
        ASSERT_EQ(pdfConvertFileA(h.h, src.path.c_str(), out.c_str(), c.target, 0, c.intentProfile,
                                  c.cmykProfile, nullptr, nullptr, nullptr, nullptr),
                  0)
            << pdfGetErrorMessage(h.h);
        // mutool counts array elements from 1.
        const std::string intent = "trailer/Root/OutputIntents/1/";
        EXPECT_EQ(testsupport::MutoolShowCompact(out, intent + "DestOutputProfile/N"),
                  std::string(c.components) + " ");
        const auto desc =
            RunTool({"python3", std::string(ZORVA_SOURCE_DIR) + "/tests/save/icc_desc.py", c.expected});
        EXPECT_EQ(testsupport::MutoolShowCompact(out, intent + "OutputConditionIdentifier"),
                  "(" + desc.output.substr(0, desc.output.find('\n')) + ") ");
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    }
}

// The W form opens its files by their UTF-16 names, outside Latin-1 too,
// and hands the password on.
TEST(ConvertFile, WideFormOpensPathsOutsideLatin1) {
    testsupport::TempDir dir;
    const std::string name =
        "\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE-\xE6\x96\x87\xE6\x9B\xB8";  // письмо-文書
    const Source plain = WriteSource(dir, "plain.pdf", SourceFile(kHelvetica, "Wide names", LzwImage()));
    const std::string in = dir.Path(name + ".pdf"), out = dir.Path(name + "-out.pdf");
    const auto locked = RunTool({"qpdf", "--encrypt", "secret", "owner", "256", "--", plain.path, in});
    ASSERT_EQ(locked.status, 0) << locked.output;
    const std::string base = dir.Path("");
    const std::u16string dir16(base.begin(), base.end());  // the temporary directory is ASCII
    const std::u16string inW = dir16 + u"\u043F\u0438\u0441\u044C\u043C\u043E-\u6587\u66F8.pdf";
    const std::u16string outW = dir16 + u"\u043F\u0438\u0441\u044C\u043C\u043E-\u6587\u66F8-out.pdf";
    const std::u16string password = u"secret";
    testsupport::BareHandle h;
    ASSERT_EQ(pdfConvertFileW(h.h, reinterpret_cast<const uint16_t*>(inW.c_str()),
                              reinterpret_cast<const uint16_t*>(outW.c_str()), -1, 0, nullptr, nullptr,
                              reinterpret_cast<const uint16_t*>(password.c_str()), nullptr, nullptr, nullptr),
              0)
        << pdfGetErrorMessage(h.h);
    ASSERT_TRUE(Exists(out));
    EXPECT_EQ(Text(out), plain.text);
}

// An input that opens as no PDF, or not with the password given: -2, the
// export named in the error channel, and no output file.
TEST(ConvertFile, UnreadableInputWritesNothing) {
    testsupport::TempDir dir;
    const Source plain = WriteSource(dir, "plain.pdf", SourceFile(kHelvetica, "Locked", ""));
    const std::string locked = dir.Path("locked.pdf"), text = dir.Path("note.pdf");
    const auto encrypted = RunTool({"qpdf", "--encrypt", "secret", "owner", "256", "--", plain.path, locked});
    ASSERT_EQ(encrypted.status, 0) << encrypted.output;
    testsupport::WriteFile(text, "just some text, no PDF at all\n");
    const struct {
        const char* name;
        std::string in;
        const char* password;
    } cases[] = {
        {"not a PDF", text, nullptr},
        {"no password", locked, nullptr},
        {"wrong password", locked, "guess"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.Path("out.pdf");
        testsupport::BareHandle h;
        EXPECT_EQ(pdfConvertFileA(h.h, c.in.c_str(), out.c_str(), 2, 0, nullptr, nullptr, c.password, nullptr,
                                  nullptr, nullptr),
                  -2);
        EXPECT_EQ(testsupport::LastLogged(h.h).message,
                  "ConvertFile: The input file cannot be imported: " + c.in + "!");
        EXPECT_FALSE(Exists(out));
    }
}

// Failures after the input opened: -1, the export named in the error
// channel, and the handle makes and saves a new document afterwards.
TEST(ConvertFile, UnwritableOutputGivesMinusOne) {
    testsupport::TempDir dir;
    const Source src = WriteSource(dir, "in.pdf", SourceFile(kHelvetica, "Nowhere", ""));
    const struct {
        const char* name;
        std::string out;
    } cases[] = {
        {"no directory", dir.Path("missing/out.pdf")},
        {"empty name", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::BareHandle h;
        EXPECT_EQ(pdfConvertFileA(h.h, src.path.c_str(), c.out.c_str(), 2, 0, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr),
                  -1);
        EXPECT_EQ(testsupport::LastLogged(h.h).message.rfind("ConvertFile: ", 0), 0u)
            << testsupport::LastLogged(h.h).message;
        const std::string next = dir.Path("next.pdf");
        ASSERT_EQ(pdfCreateNewPDFA(h.h, next.c_str()), -1);
        ASSERT_EQ(pdfAppend(h.h), -1);
        ASSERT_EQ(pdfEndPage(h.h), -1);
        ASSERT_EQ(pdfCloseFile(h.h), -1) << pdfGetErrorMessage(h.h);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(next, &report)) << report;
    }
    EXPECT_FALSE(Exists(dir.Path("missing")));
}

}  // namespace

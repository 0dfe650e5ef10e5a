// The check of an open import file against a conformance target: what each
// violation needs, which part a target is checked as, the order of the list,
// what the host's callbacks receive, and damaged files taken as absent.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/imported_objects.h"
#include "save/import_sources.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

using importsources::kIntents;
using importsources::kMetadata;
using importsources::Source;

namespace {

using Violations = std::vector<std::pair<int32_t, std::string>>;

// Code and text as pdfGetConformanceViolationA returns them. The tests compare both exactly, so a
// changed wording fails just like a changed code.
const std::pair<int32_t, std::string> kEncrypted{1, "Encryption is forbidden by PDF/A"};
const std::pair<int32_t, std::string> kNoMetadata{2, "Missing catalog /Metadata (XMP) stream"};
const std::pair<int32_t, std::string> kNoIntent{3, "Missing PDF/A /OutputIntents"};
const std::pair<int32_t, std::string> kNoId{4, "Missing trailer /ID"};
const std::pair<int32_t, std::string> kJavaScript{5, "JavaScript actions are forbidden by PDF/A"};
const std::pair<int32_t, std::string> kFiles{6, "Embedded files are forbidden by PDF/A-1"};
const std::pair<int32_t, std::string> kTransparency{7, "Transparency is forbidden by PDF/A-1"};
const std::pair<int32_t, std::string> kLzw{9, "LZWDecode is forbidden by PDF/A"};
// The one violation whose text varies: it ends in the font's /BaseFont name, which the font
// callback receives without the prefix.
std::pair<int32_t, std::string> NotEmbedded(const std::string& name) {
    return {8, "Non-embedded font: " + name};
}

// Differs from the values the tests expect from a callback, which are 0 to 2 for the colour model
// and -1 for the value, so a callback that stayed silent can be told apart.
constexpr int32_t kNotCalled = -9;

// What the host's callbacks received.
struct Calls {
    // One entry per call of the violation callback, in the order of the calls and with repetitions
    // kept.
    std::vector<std::string> fonts;
    bool fontArgsAsDocumented = true;
    int32_t colourModel = kNotCalled;
    int32_t intentValue = kNotCalled;
    int32_t intentCalls = 0;
};

// Folds the argument check into one flag that stays false after the first deviation. A null text
// is stored as a visible marker, since a std::string must not be built from a null pointer.
int32_t OnViolation(void* userData, void* reserved, const char* text, int32_t v1, int32_t v2, int32_t v3) {
    Calls& calls = *static_cast<Calls*>(userData);
    calls.fonts.push_back(text ? text : "(null)");
    calls.fontArgsAsDocumented = calls.fontArgsAsDocumented && !reserved && v1 == 0 && v2 == -1 && v3 == 0;
    return 0;
}

// Keeps the arguments of the last call and counts the calls, so a repeated call would be noticed
// even with equal values.
int32_t OnIntent(void* userData, int32_t colourModel, int32_t value) {
    Calls& calls = *static_cast<Calls*>(userData);
    calls.colourModel = colourModel;
    calls.intentValue = value;
    ++calls.intentCalls;
    return 0;
}

// Reads entries from index 0 on. A result of -1 means the entry was delivered, and another value
// ends the list, so no count is needed beforehand.
Violations Listed(void* pdf) {
    Violations list;
    int32_t code = 0;
    char text[256];
    for (int32_t i = 0; pdfGetConformanceViolationA(pdf, i, &code, text, sizeof text) == -1; ++i)
        list.emplace_back(code, text);
    return list;
}

// result starts at -2, which cannot be mistaken for a number of violations.
struct Checked {
    int32_t result = -2;
    Violations list;
    Calls calls;
    bool verified = false;
};

// Opens bytes as the import file of a new document and checks it.
Checked Check(const testsupport::TempDir& dir, const std::string& bytes, int32_t target, uint32_t flags) {
    // The name is the same for each call and the file is overwritten. That works because the
    // handle below goes out of scope when Check returns, before the next call writes.
    const std::string path = dir.Path("source.pdf");
    testsupport::WriteFile(path, bytes);
    testsupport::PdfHandle pdf;
    Checked out;
    // An EXPECT and not an ASSERT, because GoogleTest's fatal assertions can be used only in
    // functions that return void.
    EXPECT_EQ(pdfOpenImportFileA(pdf.h, path.c_str(), 0, nullptr), 0);
    // The address of out.calls travels through the library as user data, so the callbacks write
    // straight into the result.
    out.result = pdfCheckConformance(pdf.h, target, flags, &out.calls, OnViolation, OnIntent);
    // List and flag are read while the document is still open, since both belong to it.
    out.list = Listed(pdf.h);
    out.verified = testsupport::DocOf(pdf.h).Part<zorva::ImportedObjects>().mergedVerified;
    return out;
}

// The same file encrypted by qpdf with an empty user password.
std::string Encrypted(const testsupport::TempDir& dir, const std::string& bytes) {
    // With an empty user password the file can be opened without giving one, so the check reaches
    // the contents and can report the encryption itself.
    const std::string plain = dir.Path("plain.pdf"), locked = dir.Path("locked.pdf");
    testsupport::WriteFile(plain, bytes);
    const auto run = testsupport::RunTool({"qpdf", "--encrypt", "", "owner", "256", "--", plain, locked});
    EXPECT_EQ(run.status, 0) << run.output;
    return testsupport::ReadFile(locked);
}

// Objects in more are numbered from 11 on, in order, which is what references such as 11 0 R and
// 12 0 R in the cases rely on. The default resources name the font in object 8.
Source With(std::string catalog, std::string resources = "/Font << /F1 8 0 R >>",
            std::vector<std::string> more = {}) {
    Source s;
    s.catalog = std::move(catalog);
    s.resources = std::move(resources);
    s.more = std::move(more);
    return s;
}

// The catalog has metadata and output intents here, so what a case reports stems from its
// resources.
Source Resources(std::string resources, std::vector<std::string> more = {}) {
    return With(kMetadata + " " + kIntents, std::move(resources), std::move(more));
}

// The data is the same whichever filter is named, so the cases show that the check goes by the
// filter's name: /LZWDecode counts, and the short form /LZW does not.
std::string Image(const std::string& filter) {
    return testsupport::StreamObj(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        "/Filter " +
            filter,
        "\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01");
}

// The catalog entries of a file that meets the checks on the catalog. The two trees below start
// with a space so that they can be appended to it.
const std::string kAll = kMetadata + " " + kIntents;
// The name tree is empty, as is the one for files: the presence of the entry is the violation, not
// a script or file inside it.
const std::string kJsTree = " /Names << /JavaScript << /Names [] >> >>";
const std::string kFileTree = " /Names << /EmbeddedFiles << /Names [] >> >>";
const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
// Refers to object 10 of the base file as its font program. A descriptor alone is not enough, as
// the case with a dangling /FontFile2 shows.
const std::string kEmbeddedDescriptor =
    "<< /Type /FontDescriptor /FontName /CIDEmbedded /Flags 32 "
    "/FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 "
    "/CapHeight 700 /StemV 80 /FontFile2 10 0 R >>";

// Puts one state beside the default font, so that no font violation mixes with the one about
// transparency.
std::string State(const std::string& entries) {
    return "/Font << /F1 8 0 R >> /ExtGState << /G << " + entries + " >> >>";
}

}  // namespace

// Each case changes little in a file that otherwise passes, so the expected list names just what
// the change causes. Damaged entries count as absent: a dangling /Metadata is reported as missing,
// while a dangling font or /ExtGState gives nothing to report.
TEST(ImportCheck, EachViolationNeedsItsCauseAndTheTargetsPart) {
    Source noId;
    noId.id = false;
    Source brokenPages = importsources::HelveticaSource();
    brokenPages.kids = "99 0 R 7 5 0 R";  // a dangling kid and a number before the real page
    brokenPages.count = 3;
    const Source helvetica = importsources::HelveticaSource();
    // Left without its closing brackets, so each case can add its own /DescendantFonts before
    // ending the dictionary.
    const std::string type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /CIDFont /Encoding /Identity-H ";
    // Both images are entered, so the cases can put the LZW one first, second or in both places;
    // two of them still give a single violation.
    const std::string lzwXObjects = "/Font << /F1 8 0 R >> /XObject << /I 11 0 R /J 12 0 R >>";
    // Targets 0, 24 and 25 are checked for transparency as part 1, while target 2 lists none.
    // Attachments are listed for 0 and 24 but not for 2 and 3. Flag 8 takes JavaScript off the
    // list.
    const struct Case {
        const char* name;
        int32_t target;
        uint32_t flags;
        Source source;
        bool encrypt;
        Violations expected;
        int32_t colourModel;  // of the output-intent callback, kNotCalled when not called
    } cases[] = {
        {"conformant", 2, 0, Source(), false, {}, 1},
        {"encrypted, otherwise conformant", 2, 0, Source(), true, {kEncrypted}, 1},
        {"no /Metadata", 2, 0, With(kIntents), false, {kNoMetadata}, 1},
        {"/Metadata dangling", 2, 0, With("/Metadata 99 0 R " + kIntents), false, {kNoMetadata}, 1},
        {"/Metadata not a dictionary", 2, 0, With("/Metadata (xmp) " + kIntents), false, {kNoMetadata}, 1},
        {"no /OutputIntents", 2, 0, With(kMetadata), false, {kNoIntent}, kNotCalled},
        {"/OutputIntents empty",
         2,
         0,
         With(kMetadata + " /OutputIntents []"),
         false,
         {kNoIntent},
         kNotCalled},
        {"/OutputIntents entry dangling",
         2,
         0,
         With(kMetadata + " /OutputIntents [99 0 R]"),
         false,
         {kNoIntent},
         kNotCalled},
        {"/OutputIntents a dictionary",
         2,
         0,
         With(kMetadata + " /OutputIntents << >>"),
         false,
         {kNoIntent},
         kNotCalled},
        {"CMYK output profile",
         2,
         0,
         With(kMetadata + " /OutputIntents [<< /S /GTS_PDFA1 /DestOutputProfile 11 0 R >>]",
              "/Font << /F1 8 0 R >>", {testsupport::StreamObj("/N 4", "p")}),
         false,
         {},
         2},
        {"gray output profile",
         2,
         0,
         With(kMetadata + " /OutputIntents [<< /S /GTS_PDFA1 /DestOutputProfile 11 0 R >>]",
              "/Font << /F1 8 0 R >>", {testsupport::StreamObj("/N 1", "p")}),
         false,
         {},
         0},
        {"output profile without /N",
         2,
         0,
         With(kMetadata + " /OutputIntents [<< /S /GTS_PDFA1 /DestOutputProfile 11 0 R >>]",
              "/Font << /F1 8 0 R >>", {testsupport::StreamObj("", "p")}),
         false,
         {},
         1},
        {"output intent without profile",
         2,
         0,
         With(kMetadata + " /OutputIntents [<< /S /GTS_PDFA1 >>]"),
         false,
         {},
         kNotCalled},
        {"no trailer /ID", 2, 0, noId, false, {kNoId}, 1},
        {"JavaScript name tree", 2, 0, With(kAll + kJsTree), false, {kJavaScript}, 1},
        {"JavaScript allowed by flag 8", 2, 8, With(kAll + kJsTree), false, {}, 1},
        {"embedded files, target 0", 0, 0, With(kAll + kFileTree), false, {kFiles}, 1},
        {"embedded files, target 24 as part 1", 24, 0, With(kAll + kFileTree), false, {kFiles}, 1},
        {"embedded files, target 2", 2, 0, With(kAll + kFileTree), false, {}, 1},
        {"embedded files, target 3", 3, 0, With(kAll + kFileTree), false, {}, 1},
        {"/ca 0.5, target 0", 0, 0, Resources(State("/ca 0.5")), false, {kTransparency}, 1},
        {"/ca 0.5, target 24 as part 1", 24, 0, Resources(State("/ca 0.5")), false, {kTransparency}, 1},
        {"/ca 0.5, target 25", 25, 0, Resources(State("/ca 0.5")), false, {kTransparency}, 1},
        {"/ca 0.5, target 2", 2, 0, Resources(State("/ca 0.5")), false, {}, 1},
        {"/CA 0.2", 0, 0, Resources(State("/CA 0.2")), false, {kTransparency}, 1},
        {"/ca 1", 0, 0, Resources(State("/ca 1 /CA 1.0")), false, {}, 1},
        {"/BM /Multiply", 0, 0, Resources(State("/BM /Multiply")), false, {kTransparency}, 1},
        {"/BM /Normal", 0, 0, Resources(State("/BM /Normal")), false, {}, 1},
        {"/BM /Compatible", 0, 0, Resources(State("/BM /Compatible")), false, {}, 1},
        {"/BM as an array", 0, 0, Resources(State("/BM [/Multiply]")), false, {}, 1},
        {"/SMask /None", 0, 0, Resources(State("/SMask /None")), false, {}, 1},
        {"/SMask dictionary",
         0,
         0,
         Resources(State("/SMask << /S /Luminosity /G 7 0 R >>")),
         false,
         {kTransparency},
         1},
        {"/LZWDecode image",
         2,
         0,
         Resources(lzwXObjects, {Image("/LZWDecode"), Image("/FlateDecode")}),
         false,
         {kLzw},
         1},
        {"/LZWDecode in a filter array",
         2,
         0,
         Resources(lzwXObjects, {Image("/FlateDecode"), Image("[/FlateDecode /LZWDecode]")}),
         false,
         {kLzw},
         1},
        {"two LZW images, one violation",
         2,
         0,
         Resources(lzwXObjects, {Image("/LZWDecode"), Image("/LZWDecode")}),
         false,
         {kLzw},
         1},
        {"/LZW short name",
         2,
         0,
         Resources(lzwXObjects, {Image("/LZW"), Image("/FlateDecode")}),
         false,
         {},
         1},
        {"Helvetica without descriptor", 2, 0, helvetica, false, {NotEmbedded("Helvetica")}, 1},
        {"Type0 with embedded descendant",
         2,
         0,
         Resources("/Font << /F1 11 0 R >>",
                   {type0 + "/DescendantFonts [12 0 R] >>",
                    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /CIDEmbedded /FontDescriptor 13 0 R >>",
                    kEmbeddedDescriptor}),
         false,
         {},
         1},
        {"Type0 with /DescendantFonts not an array",
         2,
         0,
         Resources("/Font << /F1 11 0 R >>", {type0 + "/DescendantFonts 12 0 R >>", kEmbeddedDescriptor}),
         false,
         {NotEmbedded("CIDFont")},
         1},
        {"Type0 with a dangling descendant",
         2,
         0,
         Resources("/Font << /F1 11 0 R >>", {type0 + "/DescendantFonts [99 0 R] >>"}),
         false,
         {NotEmbedded("CIDFont")},
         1},
        {"Type0 without descendants",
         2,
         0,
         Resources("/Font << /F1 11 0 R >>", {type0 + ">>"}),
         false,
         {NotEmbedded("CIDFont")},
         1},
        {"descriptor dangling",
         2,
         0,
         Resources("/Font << /F1 11 0 R >>",
                   {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FontDescriptor 99 0 R >>"}),
         false,
         {NotEmbedded("Arial")},
         1},
        {"font program dangling",
         2,
         0,
         Resources("/Font << /F1 11 0 R >>", {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial "
                                              "/FontDescriptor << /FontName /Arial /FontFile2 99 0 R >> >>"}),
         false,
         {NotEmbedded("Arial")},
         1},
        {"font dangling, no font at all", 2, 0, Resources("/Font << /F1 99 0 R >>"), false, {}, 1},
        {"resources dangling",
         0,
         0,
         Resources("/ExtGState 99 0 R /XObject 98 0 R /Font 97 0 R"),
         false,
         {},
         1},
        {"pages that do not resolve are skipped", 2, 0, brokenPages, false, {NotEmbedded("Helvetica")}, 1},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = importsources::Bytes(c.source);
        // Encrypting comes last, on the finished bytes, so the contents equal those of the
        // conformant case and encryption is the single difference.
        if (c.encrypt) bytes = Encrypted(dir, bytes);
        const Checked got = Check(dir, bytes, c.target, c.flags);
        // The return value is the number of violations, so 0 stands for a file without one.
        EXPECT_EQ(got.result, static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(got.list, c.expected);
        // Only fonts, LZW, transparency, JavaScript and attachments block.
        bool blocking = false;
        // These are codes 5 to 9. A file that lacks metadata (code 2) keeps the flag true, while
        // one with a transparent state (code 7) clears it.
        for (const auto& v : c.expected) blocking = blocking || (v.first >= 5 && v.first <= 9);
        EXPECT_EQ(got.verified, !blocking);
        std::vector<std::string> fonts;
        // sizeof counts the terminating zero of the literal, so one is subtracted to get the 19
        // characters of the prefix; "Non-embedded font: Arial" leaves "Arial".
        for (const auto& v : c.expected)
            if (v.first == 8) fonts.push_back(v.second.substr(sizeof "Non-embedded font: " - 1));
        // The violation callback hears of fonts alone. Other violations appear in the list but
        // must not reach it.
        EXPECT_EQ(got.calls.fonts, fonts);
        EXPECT_TRUE(got.calls.fontArgsAsDocumented);
        // The model follows /N of the output profile: 1 gives 0, 4 gives 2, and a profile without
        // /N gives 1. An intent without a profile does not lead to a call.
        EXPECT_EQ(got.calls.colourModel, c.colourModel);
        EXPECT_EQ(got.calls.intentCalls, c.colourModel == kNotCalled ? 0 : 1);
        EXPECT_EQ(got.calls.intentValue, c.colourModel == kNotCalled ? kNotCalled : -1);
    }
}

// Every check on one file: the list follows the check's order, the fonts
// come last page by page, a font on two pages is listed for each.
TEST(ImportCheck, ListOrderIsCheckOrderWithFontsLastPageByPage) {
    Source s;
    // Both names share object 11, a single empty tree, and yet give two violations, one for
    // JavaScript and one for files.
    s.catalog = "/Names << /JavaScript 11 0 R /EmbeddedFiles 11 0 R >>";
    s.id = false;
    // Page 5 belongs to the base file and takes its resources from s.resources; page 12 is the
    // second object in s.more and brings its own.
    s.kids = "5 0 R 12 0 R";
    s.count = 2;
    s.resources = "/Font << /F1 15 0 R >> /XObject << /I 14 0 R >> /ExtGState << /G 13 0 R >>";
    // Numbered from 11: the name tree, the second page, the state, the image, Helvetica and
    // Times-Bold, which is 16. The references above depend on this order.
    s.more = {
        "<< /Names [] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 7 0 R "
        "/Resources << /Font << /F1 15 0 R /F2 16 0 R >> /ExtGState << /G 13 0 R >> >> >>",
        "<< /Type /ExtGState /ca 0.5 >>",
        Image("/LZWDecode"),
        kHelvetica,
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>",
    };
    testsupport::TempDir dir;
    const Checked got = Check(dir, importsources::Bytes(s), 0, 0);
    // The state is used by both pages but listed once, whereas Helvetica appears for each page.
    // LZW has the higher code and still comes before the fonts, so the list is not sorted by code.
    const Violations expected = {kNoMetadata,
                                 kNoIntent,
                                 kNoId,
                                 kJavaScript,
                                 kFiles,
                                 kTransparency,
                                 kLzw,
                                 NotEmbedded("Helvetica"),
                                 NotEmbedded("Helvetica"),
                                 NotEmbedded("Times-Bold")};
    EXPECT_EQ(got.list, expected);
    // Seven violations that concern the file as a whole and three fonts.
    EXPECT_EQ(got.result, 10);
    EXPECT_EQ(got.calls.fonts, (std::vector<std::string>{"Helvetica", "Helvetica", "Times-Bold"}));
    EXPECT_FALSE(got.verified);
    // The catalog has no /OutputIntents, so there is nothing to tell the host about.
    EXPECT_EQ(got.calls.intentCalls, 0);
}

// Without an import file the callbacks stay silent, the document's own
// content is what counts, and the verified flag keeps its value.
TEST(ImportCheck, WithoutImportFileTheVerifiedFlagStays) {
    // Both starting values are tried, since with one alone a check that always wrote that value
    // would go unnoticed.
    for (const bool verified : {false, true}) {
        testsupport::PdfHandle pdf;
        zorva::ImportedObjects& pool = testsupport::DocOf(pdf.h).Part<zorva::ImportedObjects>();
        pool.mergedVerified = verified;
        Calls calls;
        // Nothing has been opened or drawn, so even the strict target 0 finds no violation in the
        // new document.
        EXPECT_EQ(pdfCheckConformance(pdf.h, 0, 0, &calls, OnViolation, OnIntent), 0);
        EXPECT_EQ(pdfGetConformanceViolationCount(pdf.h), 0);
        EXPECT_EQ(pool.mergedVerified, verified);
        EXPECT_EQ(calls.intentCalls, 0);
        EXPECT_TRUE(calls.fonts.empty());
    }
}

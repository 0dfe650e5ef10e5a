// Judging imported content after the import file is closed: only what the
// imported pages left in the pool and in their content counts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "save/conformance.h"
#include "support/doc_access.h"
#include "support/imported_pool.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using importedfixture::Dict;
using importedfixture::ImportedDoc;
using importedfixture::Ref;
using zorva::IPdfObj;
using zorva::IPtr;

// These numbers are passed to RevalidateMergedH as the target. Their order says nothing about
// strictness: in the tests below 0, 23 and 25 reject transparency while 2 and 24, lying between
// them, accept it, so a range comparison on the number cannot choose a rule.
constexpr int32_t kPdfA1b = 0;
constexpr int32_t kPdfA2b = 2;
constexpr int32_t kPdfX3_2003 = 23;
constexpr int32_t kPdfX4 = 24;
constexpr int32_t kPdfA1a = 25;
constexpr int32_t kPdfUA1 = 41;

// Page mode: an imported page carries the source's content and its
// resources in the pool. Lazy: the page is filled on first need.
constexpr int32_t kImportAsPage = static_cast<int32_t>(0x80000000u);
// This bit goes into the second flag word, through pdfSetImportFlags2, while kImportAsPage goes
// into the first. VerdictAfterImport adds each to its own word.
constexpr int32_t kImportLazy = 0x40000000;

// A one-page source: object 4 is the page's resource dictionary, object 5
// its content, extras are objects 6, 7, ...
std::string OnePageSource(const std::string& resources, const std::string& content,
                          const std::vector<std::string>& extras = {}) {
    // An object's number is its position in this list, counted from 1: the catalog is 1, the page
    // tree 2, the page 3. The references inside the strings rely on that, so a body inserted here
    // would shift the numbers that the cases write out by hand.
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources 4 0 R /Contents 5 0 R >>", resources,
        testsupport::StreamObj("", content)};
    // Extras go last so that the five fixed objects keep their numbers and the first extra is
    // object 6, whatever a case adds.
    bodies.insert(bodies.end(), extras.begin(), extras.end());
    return testsupport::BuildPdf(bodies);
}

// Runs the revalidation twice, from either value of the verified flag: the
// verdict must not depend on it and must be what the flag holds afterwards.
bool Verdict(zorva::TRuzuvAduDoc& doc, int32_t target) {
    zorva::ImportedObjects& pool = doc.Part<zorva::ImportedObjects>();
    zorva::Conformance& conformance = doc.Part<zorva::Conformance>();
    // Indexed by the value the flag had before the run: false is slot 0 and true is slot 1.
    bool verdicts[2];
    for (bool before : {false, true}) {
        // Seeding the flag with both values exposes a run that returns early on an old verdict or
        // forgets to store its own. On lazily imported pages the first run also fills them, so the
        // second judges pages already filled.
        pool.mergedVerified = before;
        verdicts[before] = conformance.RevalidateMergedH(target);
        EXPECT_EQ(pool.mergedVerified, verdicts[before]) << "the verdict is stored as the verified flag";
    }
    // Not a fatal check: if the two runs disagree, the failure is recorded and the verdict of the
    // run that began with false is returned to the caller.
    EXPECT_EQ(verdicts[0], verdicts[1]);
    return verdicts[0];
}

// Imports every page of source in page mode into a new document, closes
// the import file and revalidates against target.
bool VerdictAfterImport(const std::string& source, int32_t target, bool lazy = false) {
    // Declared before the document handle, so it is destroyed after it, and the source file's
    // directory outlasts the document that imported from it.
    testsupport::TempDir dir;
    const std::string path = dir.Path("source.pdf");
    testsupport::WriteFile(path, source);
    testsupport::PdfHandle pdf(testsupport::Start::kDocument);
    // The new bit is added to the flags already set, so the defaults of the import stay in force
    // and page mode is the one thing that changes.
    pdfSetImportFlags(pdf.h, pdfGetImportFlags(pdf.h) | kImportAsPage);
    if (lazy) pdfSetImportFlags2(pdf.h, pdfGetImportFlags2(pdf.h) | kImportLazy);
    EXPECT_EQ(pdfOpenImportFileA(pdf.h, path.c_str(), 0, nullptr), 0);
    EXPECT_EQ(pdfImportPDFFile(pdf.h), 1);
    // The import file is closed before the verdict is asked for, so the revalidation has to work
    // from what the document itself holds. In this interface -1 reports success here, whereas
    // opening the file reports it with 0.
    EXPECT_EQ(pdfCloseImportFileEx(pdf.h), -1);
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
    // Without this check a lazy case could pass although the import had filled the page at once,
    // and the filling inside the revalidation would go untested. The at() call throws if the
    // import left no page, instead of reading past the list.
    if (lazy) {
        EXPECT_TRUE(doc.content.pages.at(0)->lazyFlags & zorva::kPageNotMaterialized)
            << "nothing filled it yet";
    }
    return Verdict(doc, target);
}

// One source file and the verdict expected for it. The extras become objects 6, 7 and so on in the
// order given, so references in the resources and among the extras must be written with those
// numbers.
struct Case {
    const char* name;
    std::string resources;
    std::string content;
    std::vector<std::string> extras;
    int32_t target;
    bool verified;
};

// Every case gets a source and a document of its own, so no pool content carries over. The check
// is not fatal, and the trace names the case and target, so one run reports all the cases that
// fail.
void RunImportCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", target " + std::to_string(c.target));
        EXPECT_EQ(VerdictAfterImport(OnePageSource(c.resources, c.content, c.extras), c.target), c.verified);
    }
}

// Paints with DeviceGray and selects no graphics state or XObject, so it breaks none of the rules
// tested here by itself and the resources beside it decide the verdict.
const std::string kGreyFill = "0 g 10 10 50 50 re f";
// The group a soft mask draws. It is passed as the first extra, hence the /G 6 0 R in the state
// that uses it.
const std::string kSoftMaskGroup = testsupport::StreamObj(
    "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceGray >>",
    "0.5 g 0 0 100 100 re f");

// Puts the entries into a single state called GS1. The content used with it, kGreyFill, never runs
// gs, so a state counts because the page's resources list it, not because the page selects it.
std::string States(const std::string& gs) { return "<< /ExtGState << /GS1 << " + gs + " >> >> >>"; }

// Covers both directions: entries that make a state transparent, and entries that look similar but
// leave it opaque, such as an alpha of 1 or a soft mask of None. The last four cases keep the same
// half-transparent state and change the target alone, so a difference in verdict comes from the
// target.
TEST(MergedRevalidation, TransparencyFailsTheTargetsThatForbidIt) {
    // In the case with two states, A sets just a line width and B carries the alpha of 0.9. The
    // verdict is false only if the search goes on after a harmless first state.
    RunImportCases({
        {"ca 0.5", States("/ca 0.5"), kGreyFill, {}, kPdfA1b, false},
        {"CA 0.5", States("/CA 0.5"), kGreyFill, {}, kPdfA1b, false},
        {"blend mode Multiply", States("/BM /Multiply"), kGreyFill, {}, kPdfA1b, false},
        {"soft-mask dictionary",
         States("/SMask << /Type /Mask /S /Luminosity /G 6 0 R >>"),
         kGreyFill,
         {kSoftMaskGroup},
         kPdfA1b,
         false},
        {"state by reference",
         "<< /ExtGState << /GS1 6 0 R >> >>",
         kGreyFill,
         {"<< /ca 0.25 >>"},
         kPdfA1b,
         false},
        {"second state transparent",
         "<< /ExtGState << /A << /LW 2 >> /B << /CA 0.9 >> >> >>",
         kGreyFill,
         {},
         kPdfA1b,
         false},
        {"opaque ca 1", States("/ca 1 /CA 1.0"), kGreyFill, {}, kPdfA1b, true},
        {"soft mask None", States("/SMask /None"), kGreyFill, {}, kPdfA1b, true},
        {"blend mode Normal", States("/BM /Normal"), kGreyFill, {}, kPdfA1b, true},
        {"blend mode Compatible", States("/BM /Compatible"), kGreyFill, {}, kPdfA1b, true},
        {"blend-mode array", States("/BM [/Multiply]"), kGreyFill, {}, kPdfA1b, true},
        // PDF/A-1a forbids transparency as PDF/A-1b does, as do the older
        // PDF/X levels; PDF/A-2b and PDF/X-4 allow it.
        {"PDF/A-1a", States("/ca 0.5"), kGreyFill, {}, kPdfA1a, false},
        {"PDF/X-3:2003", States("/ca 0.5"), kGreyFill, {}, kPdfX3_2003, false},
        {"PDF/A-2b", States("/ca 0.5"), kGreyFill, {}, kPdfA2b, true},
        {"PDF/X-4", States("/ca 0.5"), kGreyFill, {}, kPdfX4, true},
    });
}

// A one-pixel image with three bytes of data, enough for one RGB pixel at 8 bits per component.
// The same bytes stand behind any colour space or filter a case names, so they need not be valid
// for that filter: the expected verdicts follow from the dictionary entries.
std::string Image(const std::string& entries) {
    return testsupport::StreamObj(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 " + entries, "\x80\x80\x80");
}

TEST(MergedRevalidation, RgbFailsPdfXTargets) {
    const std::string noRes = "<< >>";
    // Im1 is object 6, the first extra, so an image case must list its image first. The ICC case
    // adds the profile second, which makes it object 7, as its colour space array says.
    const std::string im = "<< /XObject << /Im1 6 0 R >> >>";
    const std::string drawIm = "q 100 0 0 100 0 0 cm /Im1 Do Q";
    // The bytes are no ICC profile, yet the case expects the image to pass. The verdict rests on
    // the colour space being ICC-based, not on the profile's data, and three components alone do
    // not make it count as DeviceRGB.
    const std::string icc = testsupport::StreamObj("/N 3", "not a real profile");
    // The content cases come in near pairs: "1 0 0 rg" fails, while "1 0 0 1 5 5 cm" has similar
    // operands and passes, and the name /GSRG ends in RG without being the operator. The closing
    // cases repeat RGB under other targets to show where the rule applies.
    RunImportCases({
        {"fill rg", noRes, "1 0 0 rg 10 10 50 50 re f", {}, kPdfX4, false},
        {"stroke RG", noRes, "0 0 1 RG 10 10 m 90 90 l S", {}, kPdfX4, false},
        {"RG at the start before a line feed", noRes, "RG\n10 10 m 90 90 l S", {}, kPdfX4, false},
        {"DeviceRGB named in the content",
         noRes,
         "/DeviceRGB cs 1 0 0 sc 10 10 50 50 re f",
         {},
         kPdfX4,
         false},
        {"cm only", noRes, "q 1 0 0 1 5 5 cm 0 g 10 10 50 50 re f Q", {}, kPdfX4, true},
        {"RG after a letter", noRes, "/GSRG gs 0 g 10 10 50 50 re f", {}, kPdfX4, true},
        {"DeviceRGB image", im, drawIm, {Image("/ColorSpace /DeviceRGB")}, kPdfX4, false},
        {"RGB image (short name)", im, drawIm, {Image("/ColorSpace /RGB")}, kPdfX4, false},
        {"ICC-based image", im, drawIm, {Image("/ColorSpace [/ICCBased 7 0 R]"), icc}, kPdfX4, true},
        {"grey image", im, drawIm, {Image("/ColorSpace /DeviceGray")}, kPdfX4, true},
        // RGB is examined for PDF/X targets only.
        {"PDF/X-3:2003", noRes, "1 0 0 rg 10 10 50 50 re f", {}, kPdfX3_2003, false},
        {"PDF/A-1b", noRes, "1 0 0 rg 10 10 50 50 re f", {}, kPdfA1b, true},
        {"PDF/A-2b image", im, drawIm, {Image("/ColorSpace /DeviceRGB")}, kPdfA2b, true},
    });
}

// The colour operator is found among the program's operators: "rg" or
// "RG" as a keyword of its own, not inside a string, a comment, a name, an
// array or an inline image's bytes. The name /DeviceRGB is still found
// anywhere in the text. The texts are set directly, as an import would end
// them with a line feed.
TEST(MergedRevalidation, RgbOperatorIsFoundAmongTheOperators) {
    // Texts holding a NUL are built with an explicit length, since a plain literal would end at
    // that byte. For "1 0 0\0rg/GS1 gs" it is 5 + 1 + 2 + 4 + 1 + 2 = 15. Whoever edits such a
    // text must count again, or the part that matters is cut off.
    const struct {
        const char* name;
        std::string text;
        bool verified;
    } cases[] = {
        {"whole text rg", "rg", false},
        {"whole text RG", "RG", false},
        {"at the start before a line feed", "RG\n0 0 m", false},
        {"at the end after a tab", "1 0 0\trg", false},
        {"after NUL, before a slash", std::string("1 0 0\0rg/GS1 gs", 15), false},
        {"after a form feed, before a bracket", "1 0 0\frg[1] 0 d", false},
        {"after a carriage return, before NUL", std::string("0 0 1\rRG\0", 10), false},
        {"DeviceRGB, ten bytes", "/DeviceRGB", false},
        {"DeviceRGB inside a longer name", "/CS/DeviceRGBx cs", false},
        {"empty text", "", true},
        {"one byte", "r", true},
        {"nine bytes of DeviceRGB", "/DeviceRG", true},
        {"after a letter", "1 0 0 xrg", true},
        {"after a slash", "/rg gs", true},
        {"after a bracket", "[rg] 0 d", true},
        {"before a letter", "1 0 0 rgb", true},
        {"before a digit", "RG1 0 0 m", true},
        {"mixed case", "1 0 0 Rg 0 0 1 rG", true},
        {"other colour operators", "1 0 0 1 k 0.5 g 0 0 1 sc /Pattern cs", true},
        {"inside a string", "BT /F1 12 Tf (1 0 0 rg now) Tj ET", true},
        {"inside a comment", "% set 1 0 0 rg here\n0 g 0 0 10 10 re f", true},
        {"inside a string with an escaped parenthesis", "BT (a\\) RG b) Tj ET", true},
        {"inside an inline image's bytes", "q BI /W 4 /H 1 /BPC 8 /CS /G ID a rg\nEI Q", true},
        {"after a string", "(x) Tj 1 0 0 rg", false},
        {"after a comment", "% note\n0 0 1 RG 0 0 m 5 5 l S", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportedDoc d;
        // The empty dictionary matters although it names nothing: it gives the page a resources
        // number in the pool. With number 0 the page would not be examined, and the texts expected
        // to fail would pass.
        d.ImportedPage(d.Pool(Dict({})), c.text);
        EXPECT_EQ(Verdict(d.Doc(), kPdfX4), c.verified);
    }
}

// F1 is object 6, so the font has to be the first extra of a case that uses these resources.
const std::string kFontResources = "<< /Font << /F1 6 0 R >> >>";
const std::string kText = "BT /F1 12 Tf 10 10 Td (Hi) Tj ET";
// Four bytes that are no real font, with /Length1 matching them. Cases that expect an embedded
// font pass with this stream, so it is the presence of a program that counts, not whether it can
// be parsed.
const std::string kProgram = testsupport::StreamObj("/Length1 4", "font");

TEST(MergedRevalidation, NonEmbeddedFontsAndLzwFailEveryTarget) {
    const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    // The references in these strings fix the order of the extras. A TrueType case lists font 6,
    // descriptor 7 and program 8. A Type0 case has one link more: font 6, descendant 7, descriptor
    // 8, program 9.
    const std::string trueType =
        "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FontDescriptor 7 0 R >>";
    const std::string type0 =
        "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H /DescendantFonts [7 0 R] >>";
    const std::string cidFont =
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial /FontDescriptor 8 0 R >>";
    // Left open on purpose, because the program's number differs between the chains. The case
    // appends "8 0 R >>" for the TrueType font or "9 0 R >>" for the Type0 font, which also closes
    // the dictionary.
    const std::string descriptor = "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontFile2 ";
    const std::string im = "<< /XObject << /Im1 6 0 R >> >>";
    const std::string drawIm = "q 100 0 0 100 0 0 cm /Im1 Do Q";
    std::vector<Case> cases;
    // Builds the same eight cases for four targets, 32 in all, since these rules do not depend on
    // the target. The images are DeviceGray so that the RGB rule cannot decide the PDF/X-4
    // verdicts in place of the filter.
    for (int32_t target : {kPdfA1b, kPdfA2b, kPdfX4, kPdfUA1}) {
        const std::vector<Case> perTarget = {
            {"Helvetica without descriptor", kFontResources, kText, {helvetica}, target, false},
            {"descriptor without program",
             kFontResources,
             kText,
             {trueType, "<< /Type /FontDescriptor /FontName /Arial /Flags 32 >>"},
             target,
             false},
            {"embedded TrueType",
             kFontResources,
             kText,
             {trueType, descriptor + "8 0 R >>", kProgram},
             target,
             true},
            {"Type0 with embedded descendant",
             kFontResources,
             kText,
             {type0, cidFont, descriptor + "9 0 R >>", kProgram},
             target,
             true},
            {"Type0 without descendants",
             kFontResources,
             kText,
             {"<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H >>"},
             target,
             false},
            {"LZW image", im, drawIm, {Image("/ColorSpace /DeviceGray /Filter /LZWDecode")}, target, false},
            {"LZW in a filter array",
             im,
             drawIm,
             {Image("/ColorSpace /DeviceGray /Filter [/FlateDecode /LZWDecode]")},
             target,
             false},
            {"Flate image",
             im,
             drawIm,
             {Image("/ColorSpace /DeviceGray /Filter /FlateDecode")},
             target,
             true},
        };
        cases.insert(cases.end(), perTarget.begin(), perTarget.end());
    }
    RunImportCases(cases);
}

// A page imported as a template (the default mode) is an authored page
// placing a form of the pool: the form's content and resources are judged
// as imported content, also after the import file closed.
TEST(MergedRevalidation, TemplatesPlacedOnAuthoredPagesAreJudged) {
    const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    // The middle link of a nested chain: the imported page names this form as object 6, and the
    // form's own resources name the LZW image as object 7. Looking at the template's direct
    // resources alone would not find the filter.
    const std::string lzwForm = testsupport::StreamObj(
        "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Im1 7 0 R >> >>",
        "/Im1 Do");
    const Case cases[] = {
        {"non-embedded font", kFontResources, kText, {helvetica}, kPdfA2b, false},
        {"transparency", States("/ca 0.5"), kGreyFill, {}, kPdfA1b, false},
        {"RGB operator", "<< >>", "1 0 0 rg 10 10 50 50 re f", {}, kPdfX4, false},
        {"LZW image one form down",
         "<< /XObject << /Fm1 6 0 R >> >>",
         "/Fm1 Do",
         {lzwForm, Image("/ColorSpace /DeviceGray /Filter /LZWDecode")},
         kPdfA2b,
         false},
        {"clean", States("/ca 1"), kGreyFill, {}, kPdfX4, true},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory and overwrite the same file. That works because the handle
        // of the previous case is destroyed at the end of its loop pass, before the next source is
        // written.
        const std::string path = dir.Path("source.pdf");
        testsupport::WriteFile(path, OnePageSource(c.resources, c.content, c.extras));
        testsupport::PdfHandle pdf(testsupport::Start::kDocument);
        ASSERT_EQ(pdfOpenImportFileA(pdf.h, path.c_str(), 0, nullptr), 0);
        // The authored page must be open before the template is placed and ended afterwards. These
        // steps use fatal checks because each needs the one before it, and a verdict on a
        // half-built page would say nothing.
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        const int32_t tpl = pdfImportPage(pdf.h, 1);
        ASSERT_GT(tpl, 0);
        ASSERT_EQ(pdfPlaceTemplate(pdf.h, tpl, 0, 0, 0, 0), -1);
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        ASSERT_EQ(pdfCloseImportFileEx(pdf.h), -1);
        EXPECT_EQ(Verdict(testsupport::DocOf(pdf.h), c.target), c.verified);
    }
}

// A lazily imported page is filled by the revalidation itself, from the
// source it kept after the import file closed.
TEST(MergedRevalidation, FillsLazilyImportedPagesFirst) {
    // The sources repeat cases already judged after an ordinary import, so a different verdict
    // here points to the lazy filling and not to the rules.
    const struct {
        const char* name;
        std::string source;
        int32_t target;
        bool verified;
    } cases[] = {
        {"transparency", OnePageSource(States("/ca 0.5"), kGreyFill), kPdfA1b, false},
        {"RGB content", OnePageSource("<< >>", "1 0 0 rg 10 10 50 50 re f"), kPdfX4, false},
        {"clean", OnePageSource(States("/ca 1"), kGreyFill), kPdfX4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VerdictAfterImport(c.source, c.target, /*lazy=*/true), c.verified);
    }
}

// Violations of the last check that no repair lifts (JavaScript, embedded
// files) keep the verdict false; the others are judged anew from the pool.
TEST(MergedRevalidation, UnrepairableViolationsOfTheLastCheckStand) {
    // The codes are those a conformance check stores in its violation list. Of the ones tried
    // here, 5 and 6 hold the verdict at false. The mixed case puts 5 behind two codes that do not,
    // so the search must read on past them.
    const struct {
        const char* name;
        std::vector<int32_t> codes;
        bool verified;
    } cases[] = {
        {"none", {}, true},
        {"JavaScript", {5}, false},
        {"embedded files", {6}, false},
        {"file-level findings", {1, 2, 3, 4}, true},
        {"findings the pool answers for", {7, 8, 9}, true},
        {"mixed", {2, 8, 5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::PdfHandle pdf(testsupport::Start::kDocument);
        zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
        // With no pages there is no imported content to judge, so the recorded codes alone decide
        // the verdict.
        ASSERT_TRUE(doc.content.pages.empty());
        // A reference, not a copy: the codes pushed below reach the list the revalidation reads,
        // and the size check afterwards sees that same list.
        std::vector<zorva::ConfViolation>& list = doc.Part<zorva::Conformance>().tables.violations;
        for (int32_t code : c.codes) list.push_back({code, "recorded by a check"});
        // Set beforehand so that the last check can tell whether the revalidation clears it.
        doc.Part<zorva::ImportedObjects>().importedMark = true;
        EXPECT_EQ(Verdict(doc, kPdfA1b), c.verified);
        EXPECT_EQ(list.size(), c.codes.size()) << "the list is left as the check made it";
        EXPECT_TRUE(doc.Part<zorva::ImportedObjects>().importedMark) << "the claim stays pending";
    }
}

IPtr<IPdfObj> Name(const char* name) { return zorva::PdfNameObj(name); }
// It has no font descriptor, so there is nowhere to find an embedded program and the font counts
// as not embedded.
IPtr<IPdfObj> Helvetica() {
    return Dict({{"Type", Name("Font")}, {"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}});
}
IPtr<IPdfObj> Transparent() { return Dict({{"ca", zorva::PdfReal(0.5)}}); }

// Only pages whose imported resources lie in the pool are examined; what
// the document draws itself and pool objects no page reaches do not count.
TEST(MergedRevalidation, OnlyPagesWithImportedResourcesAreExamined) {
    // The builders below are stored as plain function pointers, which a lambda converts to only if
    // it captures nothing. They therefore receive this text as a parameter instead of using the
    // local variable.
    const std::string rgb = "1 0 0 rg 10 10 50 50 re f";
    const struct {
        const char* name;
        // Fills the pool and appends pages.
        void (*build)(ImportedDoc&, const std::string&);
        int32_t target;
        bool verified;
    } cases[] = {
        {"no pages", [](ImportedDoc&, const std::string&) {}, kPdfX4, true},
        {"authored RGB page",
         [](ImportedDoc& d, const std::string& rgb) {
             // Written by the document itself, this page has no resources in the pool, so its RGB
             // operator does not count even for PDF/X-4. A failed assertion here leaves the lambda
             // alone, and the caller still goes on to ask for the verdict.
             ASSERT_EQ(pdfAppend(d.pdf), -1);
             d.Doc().content.pages.back()->EnsureOwnContent()->Buffer() = rgb;
         },
         kPdfX4, true},
        {"imported page without resources",
         [](ImportedDoc& d, const std::string& rgb) { d.ImportedPage(0, rgb); }, kPdfX4, true},
        {"resources number beyond the pool",
         [](ImportedDoc& d, const std::string& rgb) {
             // Pool numbers run from 1 to PoolSize(), so with this one object stored the page asks
             // for number 2, the first that does not exist. The Helvetica and the RGB text would
             // both fail the target if the page were examined.
             d.Pool(Dict({{"Font", Dict({{"F1", Helvetica()}})}}));
             d.ImportedPage(d.Doc().Part<zorva::ImportedObjects>().PoolSize() + 1, rgb);
         },
         kPdfX4, true},
        {"resources entry not a dictionary",
         [](ImportedDoc& d, const std::string& rgb) { d.ImportedPage(d.Pool(zorva::PdfArray()), rgb); },
         kPdfX4, true},
        {"pool objects no page reaches",
         [](ImportedDoc& d, const std::string&) {
             // Both objects would break PDF/A-1b if they were reachable. The page added after them
             // points to an empty dictionary, so no path from a page leads to them.
             d.Pool(Helvetica());
             d.Pool(Dict({{"ExtGState", Dict({{"GS1", Transparent()}})}}));
             d.ImportedPage(d.Pool(Dict({})), "0 g");
         },
         kPdfA1b, true},
        // The transparency and RGB rules look at imported pages only; fonts
        // are judged wherever the pool resources are.
        {"pool resources on a page not marked imported, transparent",
         [](ImportedDoc& d, const std::string&) {
             // ImportedPage returns the page by reference, so the mark can be taken off after the
             // page is set up. Its resources stay in the pool, which separates the two conditions:
             // the same state on a marked page would fail this target.
             d.ImportedPage(d.Pool(Dict({{"ExtGState", Dict({{"GS1", Transparent()}})}})), "/GS1 gs")
                 .imported = 0;
         },
         kPdfA1b, true},
        {"pool resources on a page not marked imported, RGB",
         [](ImportedDoc& d, const std::string& rgb) { d.ImportedPage(d.Pool(Dict({})), rgb).imported = 0; },
         kPdfX4, true},
        {"pool resources on a page not marked imported, Helvetica",
         [](ImportedDoc& d, const std::string&) {
             // Same setup as the two cases before, with the opposite verdict: the font rule
             // follows the pool resources and does not ask for the mark.
             d.ImportedPage(d.Pool(Dict({{"Font", Dict({{"F1", Helvetica()}})}})), "").imported = 0;
         },
         kPdfX4, false},
        {"second imported page fails",
         [](ImportedDoc& d, const std::string& rgb) {
             // The first page breaks no rule and is ended before the second is added. The verdict
             // turns false only if the examination continues past a page that passes.
             d.ImportedPage(d.Pool(Dict({})), "0 g");
             pdfEndPage(d.pdf);
             d.ImportedPage(d.Pool(Dict({})), rgb);
         },
         kPdfX4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportedDoc d;
        c.build(d, rgb);
        EXPECT_EQ(Verdict(d.Doc(), c.target), c.verified);
    }
}

IPtr<IPdfObj> Array(std::initializer_list<IPtr<IPdfObj>> items) {
    IPtr<zorva::IPdfArray> a = zorva::PdfArray();
    for (const IPtr<IPdfObj>& item : items) a->Add(item);
    return a;
}

using Entries = std::initializer_list<std::pair<const char*, IPtr<IPdfObj>>>;

// Resources naming one font /F1, kept in the pool.
IPtr<zorva::IPdfDict> FontResources(ImportedDoc& d, const IPtr<IPdfObj>& font) {
    // The font goes into the pool first because its number is needed for the reference. The
    // resources dictionary returned is not in the pool yet; the test adds it afterwards.
    return Dict({{"Font", Dict({{"F1", Ref(d.Pool(font))}})}});
}
// The descendants may be an object of any kind, so that cases can pass a dictionary, an empty
// array or a dangling reference where a font file would have an array of fonts.
IPtr<zorva::IPdfDict> Type0Resources(ImportedDoc& d, const IPtr<IPdfObj>& descendants) {
    return FontResources(d, Dict({{"Type", Name("Font")},
                                  {"Subtype", Name("Type0")},
                                  {"BaseFont", Name("Arial")},
                                  {"DescendantFonts", descendants}}));
}
IPtr<zorva::IPdfDict> TrueTypeResources(ImportedDoc& d, const IPtr<IPdfObj>& descriptor) {
    return FontResources(d, Dict({{"Type", Name("Font")},
                                  {"Subtype", Name("TrueType")},
                                  {"BaseFont", Name("Arial")},
                                  {"FontDescriptor", descriptor}}));
}
// Resources naming one XObject /X1, a stream in the pool with entries.
IPtr<zorva::IPdfDict> XObjectResources(ImportedDoc& d, Entries entries) {
    // The stream gets no data and no entries beyond those passed in, so a case controls exactly
    // what can be found on it. The list is read during the call and not kept, as an initializer
    // list does not own its elements beyond the caller's expression.
    IPtr<zorva::IPdfStreamObj> xobject = zorva::PdfStreamObj();
    for (const auto& [key, value] : entries) xobject->Put(key, value);
    return Dict({{"XObject", Dict({{"X1", Ref(d.Pool(xobject))}})}});
}

// Damaged pool content: dangling references and entries of the wrong kind
// count as absent, except that a font whose program cannot be found counts
// as not embedded.
TEST(MergedRevalidation, DamagedPoolContentCountsAsAbsent) {
    using Build = IPtr<zorva::IPdfDict> (*)(ImportedDoc&);  // the page's resources
    const struct {
        const char* name;
        Build resources;
        int32_t target;
        bool verified;
    } cases[] = {
        {"font entry dangling",
         [](ImportedDoc&) {
             // No pool in these cases comes near 999 objects, so this reference leads nowhere. The
             // font entry then counts as absent, and an absent font is not a font without a
             // program: the verdict is true.
             return Dict({{"Font", Dict({{"F1", Ref(999)}})}});
         },
         kPdfA2b, true},
        {"font entry reference 0",
         [](ImportedDoc&) {
             // Pool numbers start at 1, so 0 names no object. It needs its own case because a
             // lookup that subtracts 1 without checking would run off the front of the pool.
             return Dict({{"Font", Dict({{"F1", Ref(0)}})}});
         },
         kPdfA2b, true},
        {"font entry an integer",
         [](ImportedDoc&) {
             return Dict({{"Font", Dict({{"F1", zorva::PdfInt(7)}})}});
         },
         kPdfA2b, true},
        {"font dictionary an array",
         [](ImportedDoc&) {
             return Dict({{"Font", zorva::PdfArray()}});
         },
         kPdfA2b, true},
        {"font dictionary dangling",
         [](ImportedDoc&) {
             return Dict({{"Font", Ref(999)}});
         },
         kPdfA2b, true},
        {"Type0 descendants a dictionary",
         [](ImportedDoc& d) {
             // Here the font itself is found, unlike in the cases above, but a dictionary in place
             // of the array yields no descendant and so no program. That makes the font not
             // embedded, and the verdict is false.
             return Type0Resources(d, Dict({{"Type", Name("Font")}}));
         },
         kPdfA2b, false},
        {"Type0 descendants empty", [](ImportedDoc& d) { return Type0Resources(d, zorva::PdfArray()); },
         kPdfA2b, false},
        {"Type0 descendants dangling", [](ImportedDoc& d) { return Type0Resources(d, Ref(999)); }, kPdfA2b,
         false},
        {"Type0 descendant dangling", [](ImportedDoc& d) { return Type0Resources(d, Array({Ref(999)})); },
         kPdfA2b, false},
        {"descriptor dangling", [](ImportedDoc& d) { return TrueTypeResources(d, Ref(999)); }, kPdfA2b,
         false},
        {"descriptor an integer", [](ImportedDoc& d) { return TrueTypeResources(d, zorva::PdfInt(3)); },
         kPdfA2b, false},
        {"font program dangling",
         [](ImportedDoc& d) {
             // The descriptor resolves and has a /FontFile2 key, but the reference behind it leads
             // nowhere. The key alone must not be taken for an embedded program.
             return TrueTypeResources(d, Dict({{"FontFile2", Ref(999)}}));
         },
         kPdfA2b, false},
        {"font program in the pool",
         [](ImportedDoc& d) {
             // The counterpart of the case before: the reference now leads to a stream. The stream
             // is empty and still counts as a program, so the two cases differ just in whether the
             // reference resolves.
             return TrueTypeResources(d, Dict({{"FontFile2", Ref(d.Pool(zorva::PdfStreamObj()))}}));
         },
         kPdfA2b, true},
        {"XObject entry dangling",
         [](ImportedDoc&) {
             return Dict({{"XObject", Dict({{"X1", Ref(999)}})}});
         },
         kPdfX4, true},
        {"XObject dictionary a name",
         [](ImportedDoc&) {
             return Dict({{"XObject", Name("LZWDecode")}});
         },
         kPdfX4, true},
        {"filter dangling",
         [](ImportedDoc& d) {
             return XObjectResources(d, {{"Filter", Ref(999)}});
         },
         kPdfA2b, true},
        {"LZW by reference in a filter array with a dangling element",
         [](ImportedDoc& d) {
             // The dangling element comes first on purpose. It has to be skipped without ending
             // the search, and the second element must be resolved through the pool before its
             // name can be compared.
             return XObjectResources(d, {{"Filter", Array({Ref(999), Ref(d.Pool(Name("LZWDecode")))})}});
         },
         kPdfA2b, false},
        {"colour space dangling",
         [](ImportedDoc& d) {
             return XObjectResources(d, {{"Subtype", Name("Image")}, {"ColorSpace", Ref(999)}});
         },
         kPdfX4, true},
        {"subtype dangling",
         [](ImportedDoc& d) {
             // The colour space is RGB, but with an unresolved subtype the stream is not known to
             // be an image, so the RGB image rule does not apply.
             return XObjectResources(d, {{"Subtype", Ref(999)}, {"ColorSpace", Name("DeviceRGB")}});
         },
         kPdfX4, true},
        {"RGB image not a stream",
         [](ImportedDoc& d) {
             // The entries are those of an RGB image, but the object is a bare dictionary. An
             // XObject has to be a stream, so this one counts as absent.
             return Dict(
                 {{"XObject", Dict({{"X1", Ref(d.Pool(Dict({{"Subtype", Name("Image")},
                                                            {"ColorSpace", Name("DeviceRGB")}})))}})}});
         },
         kPdfX4, true},
        {"graphics state dangling",
         [](ImportedDoc&) {
             return Dict({{"ExtGState", Dict({{"G", Ref(999)}})}});
         },
         kPdfA1b, true},
        {"graphics states an integer",
         [](ImportedDoc&) {
             return Dict({{"ExtGState", zorva::PdfInt(1)}});
         },
         kPdfA1b, true},
        {"alpha dangling",
         [](ImportedDoc&) {
             // The state itself is found and only its alpha is dangling. It must be treated as if
             // /ca were not there, not as an alpha of 0, which would make the state transparent.
             return Dict({{"ExtGState", Dict({{"G", Dict({{"ca", Ref(999)}})}})}});
         },
         kPdfA1b, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportedDoc d;
        // Building the resources may add objects to the pool, so it comes before the resources
        // themselves are added below. The document is new for each case, which keeps the numbers
        // of one case out of the next.
        const IPtr<IPdfObj> resources = c.resources(d);
        // The same text serves all the cases, including those without an XObject. It has no colour
        // operator, so the verdict depends on the resources alone.
        d.ImportedPage(d.Pool(resources), "/X1 Do");
        EXPECT_EQ(Verdict(d.Doc(), c.target), c.verified);
    }
}

}  // namespace

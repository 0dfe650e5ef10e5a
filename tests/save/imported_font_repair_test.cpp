// Non-embedded simple fonts of imported pages replaced by embedded ones.
// Saved files are judged by pdffonts, pdftotext and qpdf; the request a
// source font makes is read back from the font the repair leaves in the pool.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "save/conformance.h"
#include "save/imported_content_rules.h"
#include "support/doc_access.h"
#include "support/imported_pool.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using importedfixture::Dict;
using importedfixture::ImportedDoc;
using importedfixture::Ref;
using zorva::IPdfArray;
using zorva::IPdfDict;
using zorva::IPdfObj;
using zorva::IPtr;
using zorva::PdfInt;
using zorva::PdfNameObj;
using zorva::PdfReal;

// Descriptor flag bits as PDF defines them.
constexpr int64_t kFixed = 1, kSerif = 2, kSymbolic = 4, kNonsymbolic = 32, kItalic = 64,
                  kForceBold = 0x40000;

// One page whose resources name objects 5, 6, ... as /F1, /F2, ...: objects
// holds those fonts first, then what they refer to (numbered on from there).
std::string SourcePage(const std::vector<std::string>& objects, size_t fonts, const std::string& content) {
    // BuildPdf numbers the bodies from 1, and four fixed ones come first, so font k is object 5 +
    // k. With three fonts this gives "/F1 5 0 R /F2 6 0 R /F3 7 0 R ", and the first object after
    // the fonts is 8.
    std::string names;
    for (size_t k = 0; k < fonts; ++k)
        names += "/F" + std::to_string(k + 1) + " " + std::to_string(5 + k) + " 0 R ";
    // The order fixes the object numbers: catalog 1, page tree 2, page 3, content 4. One more body
    // here would shift the fonts away from 5 + k and break literal references in the callers, such
    // as "/FontDescriptor 8 0 R".
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + names +
            ">> >> /Contents 4 0 R >>",
        testsupport::StreamObj("", content)};
    // Objects past the first `fonts` get no resource name; a page reaches them only through
    // references inside the fonts.
    bodies.insert(bodies.end(), objects.begin(), objects.end());
    return testsupport::BuildPdf(bodies);
}

// A line of text per font, /F1 on top.
std::string Lines(const std::vector<std::string>& texts) {
    std::string content;
    // Baselines are 30 units apart: 720, 690, 660 and so on. The arithmetic is unsigned, so 25
    // texts (the last at 0) are the limit before it wraps. The texts go between parentheses
    // unescaped, so they must hold no backslash or unbalanced parenthesis.
    for (size_t k = 0; k < texts.size(); ++k)
        content += "BT /F" + std::to_string(k + 1) + " 14 Tf 72 " + std::to_string(720 - 30 * k) + " Td (" +
                   texts[k] + ") Tj ET\n";
    return content;
}

// Text of the first page only, written by pdftotext to its standard output. A failing tool is
// recorded as a test failure, but whatever it printed is still returned to the caller.
std::string PageText(const std::string& path) {
    const testsupport::ToolResult r = testsupport::RunTool({"pdftotext", "-f", "1", "-l", "1", path, "-"});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

// The result counts the font entries changed, not the fonts built: two fonts shared through four
// entries give 4.
int32_t EmbedFonts(void* pdf) {
    return testsupport::DocOf(pdf).Part<zorva::Conformance>().EmbedImportedFontsH();
}

// Imports every page of the source as pages; lazily when asked.
void ImportAll(void* pdf, const std::string& source, bool lazy) {
    // Both flag sets are in place before the buffer is opened. The function returns void because
    // the ASSERT macros need that; a failed one leaves only this function, and the calling test
    // goes on.
    pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
    pdfSetImportFlags2(pdf, lazy ? ZORVA_IMPORT2_LAZY : 0);
    ASSERT_EQ(pdfOpenImportBuffer(pdf, source.data(), static_cast<uint32_t>(source.size())), 0);
    ASSERT_GT(pdfImportPDFFile(pdf), 0);
}

// The font a page's resource entry names, through the pool.
IPtr<IPdfDict> PageFont(zorva::TRuzuvAduDoc& doc, size_t page, const std::string& key) {
    // Walks from the page's resources to /Font and then to the key, resolving references at both
    // dictionary steps. `page` counts from zero and throws when out of range; a missing or
    // unresolvable step gives an empty pointer, so callers assert on the result before using it.
    const zorva::ImportedObjects& pool = doc.Part<zorva::ImportedObjects>();
    const zorva::ObjectResolver resolve = zorva::PoolResolver(pool);
    const IPtr<IPdfDict> resources = zorva::ImportedPageResources(doc, *doc.content.pages.at(page));
    if (!resources) return {};
    const IPtr<IPdfDict> fonts = zorva::ResolvedDict(resolve, resources->Get("Font"));
    return fonts ? zorva::ResolvedDict(resolve, fonts->Get(key)) : IPtr<IPdfDict>();
}

// The three fonts are objects 5 to 7 and the descriptor is object 8. None has a font program. They
// differ in what they supply: the first has no encoding, the second names one, and the third also
// brings widths and a descriptor.
const std::string kThreeFonts = SourcePage(
    {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
     "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /Encoding /WinAnsiEncoding >>",
     "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,BoldItalic /FirstChar 32 /LastChar 126 /Widths [" +
         [] {
             std::string w;
             // One width for each code from /FirstChar to /LastChar: 126 - 32 + 1 = 95 entries.
             for (int c = 32; c <= 126; ++c) w += "600 ";
             return w;
         }() +
         "] /FontDescriptor 8 0 R /Encoding /WinAnsiEncoding >>",
     "<< /Type /FontDescriptor /FontName /Arial,BoldItalic /Flags 96 /FontBBox [-560 -376 1157 1000] "
     "/ItalicAngle -12 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>"},
    3, Lines({"Helvetica is plain", "Times Bold stands out", "Arial Bold Italic leans"}));

// Runs the same source through both import modes. The number of changed entries, the growth of the
// pool and the revalidation are checked in memory, then the saved file is compared with the source
// by outside tools.
TEST(ImportedFontRepair, EmbeddedFontsKeepThePageTextAndTheClaim) {
    testsupport::TempDir dir;
    const std::string source = dir.Path("source.pdf");
    testsupport::WriteFile(source, kThreeFonts);
    const std::string sourceText = PageText(source);
    // Without this check, an extraction that gave nothing for both files would still pass the
    // comparison of texts at the end.
    ASSERT_NE(sourceText.find("Arial Bold Italic leans"), std::string::npos) << sourceText;

    for (const bool lazy : {false, true}) {
        SCOPED_TRACE(lazy ? "lazily imported page, repaired while the file is open"
                          : "page imported at once");
        const std::string out = dir.Path(lazy ? "lazy.pdf" : "eager.pdf");
        {
            testsupport::PdfHandle pdf(testsupport::Start::kDocument, out);
            ASSERT_EQ(pdfCheckConformance(pdf.h, 2, 0, nullptr, nullptr, nullptr), 0);  // PDF/A-2b
            ImportAll(pdf.h, kThreeFonts, lazy);
            zorva::Conformance& conformance = testsupport::DocOf(pdf.h).Part<zorva::Conformance>();
            // Eager import closes the source first, so the repair has to work from the pool alone.
            // The failed revalidation is the control: the same call must succeed after the repair,
            // which ties the change of verdict to the replaced fonts.
            if (!lazy) {
                ASSERT_EQ(pdfCloseImportFile(pdf.h), -1);
                EXPECT_FALSE(conformance.RevalidateMergedH(2));
            }
            const zorva::ImportedObjects& pool = testsupport::DocOf(pdf.h).Part<zorva::ImportedObjects>();
            // Taken just before the repair, so that the growth is the repair's own. Each of the
            // three fonts must add at least three objects, which makes nine or more.
            const uint32_t before = pool.PoolSize();
            EXPECT_EQ(conformance.EmbedImportedFontsH(), 3);
            EXPECT_GE(pool.PoolSize(), before + 3 * 3);
            // New objects in the pool leave the claim pending and unverified.
            EXPECT_TRUE(pool.importedMark);
            EXPECT_FALSE(pool.mergedVerified);
            // In the lazy run the source stays open during the repair and is closed only now, so
            // both runs reach the revalidation with the import file closed.
            if (lazy) {
                ASSERT_EQ(pdfCloseImportFile(pdf.h), -1);
            }
            EXPECT_TRUE(conformance.RevalidateMergedH(2));
            // Empties the log so that a message left by the import or by the checks above is not
            // taken for one from the save.
            pdfClearErrorLog(pdf.h);
            ASSERT_EQ(pdfCloseFile(pdf.h), -1);
            // The message may be a null pointer, which must not reach the std::string constructor;
            // it counts as an empty message here.
            const char* last = pdfGetErrorMessage(pdf.h);
            EXPECT_EQ(std::string(last ? last : ""), "");
        }
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
        const std::vector<testsupport::FontRow> rows = testsupport::PdfFonts(out);
        EXPECT_EQ(rows.size(), 3u);
        for (const testsupport::FontRow& row : rows) {
            EXPECT_TRUE(testsupport::IsSubsetName(row.name)) << row.name;
            // The flags begin with the emb and sub columns of pdffonts, so the first seven
            // characters "yes yes" mean that the font is embedded and is a subset.
            EXPECT_EQ(row.flags.substr(0, 7), "yes yes") << row.name;
        }
        EXPECT_EQ(PageText(out), sourceText);
        const std::string meta = testsupport::RunTool({"pdfinfo", "-meta", out}).output;
        // A withheld claim would leave no pdfaid entry in the XMP metadata, so finding part 2
        // shows that the claim survived the import.
        EXPECT_NE(meta.find("<pdfaid:part>2</pdfaid:part>"), std::string::npos) << meta;
    }
}

// The expected text is whatever pdftotext reads from the unrepaired source, so no case needs its
// own expected string. The output must read the same after its only font has been replaced.
TEST(ImportedFontRepair, CustomEncodingsKeepTheirText) {
    // ToUnicode maps code 0x41 (A) to U+03A9 and 0x42 (B) to U+00E9, so its
    // text differs from what the glyph names would give.
    const std::string toUnicodeMap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Custom def "
        "1 begincodespacerange <00> <FF> endcodespacerange 2 beginbfchar <41> <03A9> <42> <00E9> endbfchar "
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    // Each `font` string is added to a Helvetica dictionary, object 5. Object 6 is the ToUnicode
    // stream and object 7 the separate encoding; both are in every source file, even when the case
    // does not refer to them. With "differences only", codes 65, 66 and 67 become X, Y and Z, so
    // "ABC" reads as XYZ.
    const struct {
        const char* name;
        std::string font;
    } cases[] = {
        {"differences only", "/Encoding << /Type /Encoding /Differences [65 /X /Y /Z] >>"},
        {"map to Unicode only", "/ToUnicode 6 0 R"},
        {"both",
         "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /Z 67 /Q] >> /ToUnicode 6 0 R"},
        {"differences in an object of their own", "/Encoding 7 0 R"},
    };
    testsupport::TempDir dir;
    // Every case writes the same two paths again, so both files must be read before the next case
    // begins.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes =
            SourcePage({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica " + c.font + " >>",
                        testsupport::StreamObj("", toUnicodeMap),
                        "<< /Type /Encoding /Differences [65 /eacute /ccedilla /germandbls] >>"},
                       1, Lines({"ABC abc"}));
        const std::string source = dir.Path("source.pdf");
        const std::string out = dir.Path("out.pdf");
        testsupport::WriteFile(source, bytes);
        {
            testsupport::PdfHandle pdf(testsupport::Start::kDocument, out);
            ImportAll(pdf.h, bytes, false);
            ASSERT_EQ(pdfCloseImportFile(pdf.h), -1);
            EXPECT_EQ(EmbedFonts(pdf.h), 1);
            ASSERT_EQ(pdfCloseFile(pdf.h), -1);
        }
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
        const std::string expected = PageText(source);
        // Proves that the source really changes the meaning of its codes. If "ABC" still came out
        // as such, a repair that dropped the encoding could pass the comparison below. The
        // lower-case "abc" does not match this search.
        EXPECT_EQ(expected.find("ABC"), std::string::npos) << expected;
        EXPECT_EQ(PageText(out), expected);
        const std::vector<testsupport::FontRow> rows = testsupport::PdfFonts(out);
        // Fatal, because the next line indexes the first row.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].flags.substr(0, 7), "yes yes");
    }
}

// Each case imports one font into a fresh document, repairs it, and reads the new descriptor and
// encoding back through the page's /F1 entry. That shows which name, style and encoding were asked
// for without looking into the repair itself.
TEST(ImportedFontRepair, RequestComesFromTheNameTheDictionaryOrTheDefault) {
    // Flags are the builder's own unless the source descriptor gives them;
    // names are tested with case.
    const struct {
        const char* name;
        std::string font;  // entries after /Type /Font
        // The expected value is a sum of the flag bits. Bold italic gives 32 + 64 + 0x40000. The
        // descriptor case expects 34, which is 2 + 32: the force-bold bit is absent although the
        // name says Times-Bold.
        int64_t flags;
        // An empty string means that the new font has no usable /Encoding. An encoding dictionary
        // is written as its base followed by its differences in brackets.
        std::string encoding;  // the new /Encoding: a name, or base + differences of a dictionary
    } cases[] = {
        {"TrueType bold italic", "/Subtype /TrueType /BaseFont /Arial,BoldItalic",
         kNonsymbolic | kItalic | kForceBold, "WinAnsiEncoding"},
        {"oblique is italic", "/Subtype /Type1 /BaseFont /Helvetica-Oblique", kNonsymbolic | kItalic,
         "WinAnsiEncoding"},
        {"Courier is fixed pitch", "/Subtype /TrueType /BaseFont /CourierNew", kNonsymbolic | kFixed,
         "WinAnsiEncoding"},
        {"Times is serif", "/Subtype /Type1 /BaseFont /Times-Roman", kNonsymbolic | kSerif,
         "WinAnsiEncoding"},
        {"lower-case bold is not bold", "/Subtype /Type1 /BaseFont /Helvetica-bold", kNonsymbolic,
         "WinAnsiEncoding"},
        {"Symbol in the name is symbolic, with no encoding", "/Subtype /TrueType /BaseFont /Arial,Symbol",
         kSymbolic, ""},
        {"descriptor flags win over the name", "/Subtype /Type1 /BaseFont /Times-Bold /FontDescriptor 6 0 R",
         34, "WinAnsiEncoding"},
        {"encoding by name", "/Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding", kNonsymbolic,
         "MacRomanEncoding"},
        {"base encoding of a dictionary",
         "/Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /MacRomanEncoding >>", kNonsymbolic,
         "MacRomanEncoding"},
        {"dictionary without a base", "/Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [] >>",
         kNonsymbolic, "WinAnsiEncoding"},
        {"differences",
         "/Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /X /Y 200 /Aring] >>",
         kNonsymbolic, "WinAnsiEncoding [65 /X /Y 200 /Aring]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The descriptor is object 6 in every source, but it has an effect only in the case whose
        // font refers to 6 0 R.
        const std::string bytes =
            SourcePage({"<< /Type /Font " + c.font + " >>",
                        "<< /Type /FontDescriptor /FontName /Times-Bold /Flags 34 /FontBBox [0 0 1000 1000] "
                        "/ItalicAngle 0 /Ascent 700 /Descent -200 /CapHeight 700 /StemV 80 >>"},
                       1, Lines({"Text"}));
        ImportedDoc d;
        ImportAll(d.pdf, bytes, false);
        ASSERT_EQ(pdfCloseImportFile(d.pdf), -1);
        ASSERT_EQ(EmbedFonts(d.pdf), 1);
        const zorva::ObjectResolver resolve = zorva::PoolResolver(d.Doc().Part<zorva::ImportedObjects>());
        const IPtr<IPdfDict> font = PageFont(d.Doc(), 0, "F1");
        ASSERT_TRUE(font);
        ASSERT_TRUE(zorva::FontIsEmbedded(*font, resolve));
        const IPtr<IPdfDict> descriptor = zorva::FontDescriptorOf(*font, resolve);
        // The fallback -1 equals none of the expected values, so missing flags fail the
        // comparison.
        EXPECT_EQ(zorva::PdfGetInt(descriptor->Get("Flags"), -1), c.flags);
        std::string encoding = zorva::PdfGetName(font->Get("Encoding"));
        // A name has already been read above. A dictionary replaces that string with its base and
        // its list, for example "WinAnsiEncoding [65 /X /Y 200 /Aring]". Even a dictionary without
        // differences would end in " []", so the cases that expect a bare name also prove that a
        // name was written.
        if (const IPtr<IPdfDict> dict = zorva::ResolvedDict(resolve, font->Get("Encoding"))) {
            encoding = zorva::PdfGetName(dict->Get("BaseEncoding")) + " [";
            const auto differences = zorva::DynamicIPtrCast<IPdfArray>(dict->Get("Differences"));
            for (int32_t i = 0; differences && i < differences->Count(); ++i) {
                const IPtr<IPdfObj> item = differences->Items(i);
                // Names get their slash back and everything else is printed as an integer. An item
                // that is neither shows up as -1 and so fails the comparison.
                encoding += (i ? " " : "") + (item->Kind() == zorva::PdfObjKind::Name
                                                  ? "/" + zorva::PdfGetName(item)
                                                  : std::to_string(zorva::PdfGetInt(item, -1)));
            }
            encoding += "]";
        }
        EXPECT_EQ(encoding, c.encoding);
        d.Save();
    }
}

// The names are ones that a repair could otherwise act on, so only the subtype or an existing font
// program can keep these fonts out. The last three differ in the program key: FontFile2, FontFile
// and FontFile3 must each count as embedded.
TEST(ImportedFontRepair, CompositeType3AndEmbeddedFontsStayAsTheyAre) {
    ImportedDoc d;
    const uint32_t program = d.Pool(importedfixture::GrayImage(1, 1, 0));  // any stream resolves
    const IPtr<IPdfObj> fonts[] = {
        Dict({{"Subtype", PdfNameObj("Type3")}, {"BaseFont", PdfNameObj("Helvetica")}}),
        Dict({{"Subtype", PdfNameObj("Type0")},
              {"BaseFont", PdfNameObj("Helvetica")},
              {"DescendantFonts", zorva::PdfArray()}}),
        Dict({{"Subtype", PdfNameObj("TrueType")},
              {"BaseFont", PdfNameObj("Arial")},
              {"FontDescriptor", Dict({{"FontFile2", Ref(program)}})}}),
        Dict({{"Subtype", PdfNameObj("Type1")},
              {"BaseFont", PdfNameObj("Helvetica")},
              {"FontDescriptor", Dict({{"FontFile", Ref(program)}})}}),
        Dict({{"Subtype", PdfNameObj("Type1")},
              {"BaseFont", PdfNameObj("Helvetica")},
              {"FontDescriptor", Dict({{"FontFile3", Ref(program)}})}}),
    };
    // The test keeps its own handle on the dictionary that goes into the pooled resources, so it
    // can read the entries again after the repair.
    IPtr<IPdfDict> fontDict = zorva::PdfDict();
    std::vector<uint32_t> numbers;
    for (size_t k = 0; k < std::size(fonts); ++k) {
        numbers.push_back(d.Pool(fonts[k]));
        fontDict->Put("F" + std::to_string(k + 1), Ref(numbers.back()));
    }
    d.ImportedPage(d.Pool(Dict({{"Font", fontDict}})), "");
    const uint32_t before = d.Doc().Part<zorva::ImportedObjects>().PoolSize();
    EXPECT_EQ(EmbedFonts(d.pdf), 0);
    EXPECT_EQ(d.Doc().Part<zorva::ImportedObjects>().PoolSize(), before);
    // A count of zero alone would not reveal an entry that was changed but not counted, so each
    // reference must still hold its original object number.
    for (size_t k = 0; k < numbers.size(); ++k)
        EXPECT_EQ(zorva::PdfGetRefNum(fontDict->Get("F" + std::to_string(k + 1))), numbers[k]) << k;
}

TEST(ImportedFontRepair, FontSharedByPagesIsBuiltOnce) {
    // Pages 1 and 2 share one resource dictionary; page 3 has its own that
    // names the same pooled font; pages 4 and 5 hold one font dictionary
    // directly. Two fonts are built; four font entries change (page 2's
    // changed with page 1's).
    ImportedDoc d;
    // Two kinds of sharing are tested: this font is shared by object number, the next one by the
    // same dictionary object held directly in two resource dictionaries.
    const uint32_t pooled = d.Pool(Dict({{"Type", PdfNameObj("Font")},
                                         {"Subtype", PdfNameObj("Type1")},
                                         {"BaseFont", PdfNameObj("Helvetica")}}));
    const IPtr<IPdfDict> direct = Dict({{"Type", PdfNameObj("Font")},
                                        {"Subtype", PdfNameObj("Type1")},
                                        {"BaseFont", PdfNameObj("Courier")}});
    const uint32_t sharedResources = d.Pool(Dict({{"Font", Dict({{"F1", Ref(pooled)}})}}));
    const uint32_t resources[] = {
        sharedResources, sharedResources, d.Pool(Dict({{"Font", Dict({{"F1", Ref(pooled)}})}})),
        d.Pool(Dict({{"Font", Dict({{"F1", direct}})}})), d.Pool(Dict({{"Font", Dict({{"F1", direct}})}}))};
    for (const uint32_t r : resources) {
        // The page before must be ended before a new one starts; for the first there is none.
        if (!d.Doc().content.pages.empty()) pdfEndPage(d.pdf);
        d.ImportedPage(r, "BT /F1 12 Tf 20 150 Td (Shared) Tj ET");
    }
    const zorva::ImportedObjects& pool = d.Doc().Part<zorva::ImportedObjects>();
    const uint32_t before = pool.PoolSize();
    EXPECT_EQ(EmbedFonts(d.pdf), 4);
    // Two fonts of three or four objects each add 6 to 8 objects. Building one font per changed
    // entry would add at least 4 * 3 = 12 and exceed the upper bound.
    EXPECT_GE(pool.PoolSize(), before + 2 * 3);
    EXPECT_LE(pool.PoolSize(), before + 2 * 4);
    const IPtr<IPdfDict> first = PageFont(d.Doc(), 0, "F1");
    const IPtr<IPdfDict> second = PageFont(d.Doc(), 3, "F1");
    ASSERT_TRUE(first && second);
    // PageFont counts pages from zero, so index 3 is page 4. The comparisons below then expect
    // indices 1 and 2 to give the first font, and index 4 to give the second.
    EXPECT_NE(first, second);
    for (const size_t page : {1, 2}) EXPECT_EQ(PageFont(d.Doc(), page, "F1"), first) << page;
    EXPECT_EQ(PageFont(d.Doc(), 4, "F1"), second);
    // Repeating the repair must change nothing, because the replacements now count as embedded.
    EXPECT_EQ(EmbedFonts(d.pdf), 0);  // nothing left to repair
    d.Save();
    const std::vector<testsupport::FontRow> rows = testsupport::PdfFonts(d.path);
    EXPECT_EQ(rows.size(), 2u);
    for (const testsupport::FontRow& row : rows) EXPECT_EQ(row.flags.substr(0, 7), "yes yes") << row.name;
}

// Damaged optional entries must not stop a repair, while a font without a usable name or
// dictionary must be left alone and not counted.
TEST(ImportedFontRepair, HostileFontDataIsBoundedAndNeverCountedFalsely) {
    ImportedDoc d;
    // Far above any number this test puts in the pool, so a reference to it resolves to nothing.
    const uint32_t dangling = 1000000;
    // A simple font has only 256 codes, so nearly all of these two million entries lie beyond the
    // last code.
    IPtr<IPdfArray> hugeWidths = zorva::PdfArray();
    for (int i = 0; i < 2000000; ++i) hugeWidths->Add(PdfInt(500));
    IPtr<IPdfArray> wildWidths = zorva::PdfArray();
    for (const double w : {-1e300, -5.5, 2.5, 1e300, -0.0}) wildWidths->Add(PdfReal(w));
    // Covers a name before any code, a negative code, a code above 255, a valid pair (65 /A), a
    // reference among the names, and a last name at the largest 64-bit integer, where stepping to
    // the next code would overflow.
    IPtr<IPdfArray> wildDifferences = zorva::PdfArray();
    for (const IPtr<IPdfObj>& item :
         {PdfNameObj("early"), PdfInt(-5), PdfNameObj("a"), PdfInt(300), PdfNameObj("b"), PdfInt(65),
          PdfNameObj("A"), Ref(dangling), PdfInt(std::numeric_limits<int64_t>::max()), PdfNameObj("z")})
        wildDifferences->Add(item);

    // The extra entries are put in last, so a case can also replace one of the defaults, as the
    // BaseFont cases do.
    auto helvetica = [](std::initializer_list<std::pair<const char*, IPtr<IPdfObj>>> extra) {
        IPtr<IPdfDict> f = Dict({{"Type", PdfNameObj("Font")},
                                 {"Subtype", PdfNameObj("Type1")},
                                 {"BaseFont", PdfNameObj("Helvetica")}});
        for (const auto& [key, value] : extra) f->Put(key, value);
        return f;
    };
    // The 64-bit values catch narrowing: -2147483649 cut to 32 bits would become 2147483647, and
    // the flag 1 << 40 would vanish.
    const struct {
        const char* name;
        IPtr<IPdfObj> font;  // the value of the page's font entry
        bool repaired;
    } cases[] = {
        {"two million widths", helvetica({{"FirstChar", PdfInt(0)}, {"Widths", hugeWidths}}), true},
        {"negative and enormous widths", helvetica({{"FirstChar", PdfInt(32)}, {"Widths", wildWidths}}),
         true},
        {"first and last char beyond 32 bits",
         helvetica({{"FirstChar", PdfInt(-2147483649LL)}, {"LastChar", PdfInt(99999999999LL)}}), true},
        {"first char above the last", helvetica({{"FirstChar", PdfInt(300)}, {"LastChar", PdfInt(10)}}),
         true},
        {"first char a real, widths not an array",
         helvetica({{"FirstChar", PdfReal(3.5)}, {"Widths", PdfNameObj("Widths")}}), true},
        {"dangling descriptor, encoding, map and widths",
         helvetica({{"FontDescriptor", Ref(dangling)},
                    {"Encoding", Ref(dangling)},
                    {"ToUnicode", Ref(dangling)},
                    {"Widths", Ref(dangling)}}),
         true},
        {"descriptor naming a dangling program",
         helvetica({{"FontDescriptor", Dict({{"FontFile2", Ref(dangling)}, {"Flags", PdfInt(1LL << 40)}})}}),
         true},
        {"differences out of range", helvetica({{"Encoding", Dict({{"Differences", wildDifferences}})}}),
         true},
        {"no program for the name", helvetica({{"BaseFont", PdfNameObj("NoSuchFamilyMT")}}), false},
        {"no base font", helvetica({{"BaseFont", PdfInt(1)}}), false},
        {"entry dangling", Ref(dangling), false},
        {"entry not a dictionary", PdfInt(7), false},
    };
    zorva::ImportedObjects& pool = d.Doc().Part<zorva::ImportedObjects>();
    const zorva::ObjectResolver resolve = zorva::PoolResolver(pool);
    // All cases share one document and their pages accumulate. A count of exactly 1 or 0 therefore
    // also shows that fonts repaired earlier are not done again and that refused ones are still
    // not counted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<IPdfDict> fonts = Dict({{"F1", c.font}});
        if (!d.Doc().content.pages.empty()) pdfEndPage(d.pdf);
        d.ImportedPage(d.Pool(Dict({{"Font", fonts}})), "BT /F1 12 Tf 10 10 Td (Hostile) Tj ET");
        const uint32_t before = pool.PoolSize();
        ASSERT_EQ(EmbedFonts(d.pdf), c.repaired ? 1 : 0);
        // A refusal must leave no trace: no half-built objects in the pool, and the page's entry
        // still holds the value it had.
        if (!c.repaired) {
            EXPECT_EQ(pool.PoolSize(), before);
            EXPECT_EQ(fonts->Get("F1"), c.font);
            continue;
        }
        const IPtr<IPdfDict> font = zorva::ResolvedDict(resolve, fonts->Get("F1"));
        ASSERT_TRUE(font);
        EXPECT_TRUE(zorva::FontIsEmbedded(*font, resolve));
        // The only case with a /ToUnicode has a dangling one, which must not be carried over to
        // the new font.
        EXPECT_FALSE(font->HasKey("ToUnicode"));
        // Whatever the source claimed, the new range must lie within 0 to 255 and be in order. A
        // missing entry reads as -1 and fails the test on `first`.
        const int64_t first = zorva::PdfGetInt(font->Get("FirstChar"), -1);
        const int64_t last = zorva::PdfGetInt(font->Get("LastChar"), -1);
        EXPECT_TRUE(first >= 0 && first <= last && last <= 255) << first << " " << last;
        const auto widths = zorva::DynamicIPtrCast<IPdfArray>(font->Get("Widths"));
        ASSERT_TRUE(widths);
        // The widths must match the range exactly: codes 32 to 126, for instance, need 95 entries.
        EXPECT_EQ(widths->Count(), last - first + 1);
    }
    // Pages the repair must pass by: resources beyond the pool, a font
    // dictionary that does not resolve.
    pdfEndPage(d.pdf);
    d.ImportedPage(dangling, "");
    pdfEndPage(d.pdf);
    d.ImportedPage(d.Pool(Dict({{"Font", Ref(dangling)}})), "");
    EXPECT_EQ(EmbedFonts(d.pdf), 0);
    // The two pages just added lose their resource numbers before the save, so that it is handed
    // neither the number beyond the pool nor the dictionary whose /Font resolves to nothing. They
    // are the last two pages, which is why the second is found at size() - 2.
    d.Doc().content.pages.back()->importedResObj = 0;
    d.Doc().content.pages[d.Doc().content.pages.size() - 2]->importedResObj = 0;
    d.Save();
}

}  // namespace

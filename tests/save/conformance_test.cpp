// What a target code sets on a document, the gate that withholds an
// unverified claim, and the small exports around conformance and colour.

#include "save/conformance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page_extras.h"
#include "save/import_sources.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

using namespace zorva;

namespace {

// Gives the tests the document object and its parts behind the exported handle, so a case can
// plant state that no export sets directly and read what a call stored. Both accessors are const
// but return mutable references, which is why set-up code taking a const Pdf& can still change the
// document.
struct Pdf : testsupport::PdfHandle {
    TRuzuvAduDoc& doc() const { return testsupport::DocOf(h); }
    Conformance& conf() const { return doc().Part<Conformance>(); }
};

std::string Packet(const Pdf& pdf) { return pdf.doc().content.metadataPacket; }

// Copies by the reported size because PDF bytes may contain zeros. A null buffer becomes an empty
// string, so a failed save shows up as missing text in the caller's check instead of a crash.
std::string SaveToBuffer(const Pdf& pdf) {
    uint32_t size = 0;
    const uint8_t* bytes = pdfGetBuffer(pdf.h, &size);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
}

}  // namespace

TEST(ConformanceTarget, CodesSetVersionTargetAndTexts) {
    const struct {
        int code;
        int version;
        // Expected conformanceTarget. It stays -1 in the PDF/X and PDF/UA rows, where the claim
        // shows in pdfxVersion or in the packet instead.
        int stored;
        const char* pdfx;
        const char* vt;
        // Expected ConformanceTargetTypeH. It equals the code except in the last two rows, where
        // 39 reads back as 33 and 41 as 3.
        int type;
        const char* packetHas;
    } cases[] = {
        {0, 4, 0, "", "", 0, "<pdfaid:part>1</pdfaid:part>"},
        {20, 8, 20, "", "", 20, "<pdfaid:rev>2020</pdfaid:rev>"},
        {13, 7, 13, "", "", 13, "<fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>"},
        {23, 4, -1, "PDF/X-3:2003", "", 23, ""},
        {28, 3, -1, "PDF/X-1a:2001", "", 28, ""},
        {39, 6, -1, "PDF/X-5pg", "PDF/VT-2", 33, ""},
        {41, 7, -1, "", "", 3, "<pdfuaid:part>1</pdfuaid:part>"},
    };
    for (const auto& c : cases) {
        // Each row needs a fresh document, since an earlier code leaves a packet, a PDF/X text or
        // a version that a later one does not replace.
        Pdf pdf;
        ASSERT_EQ(pdf.conf().CheckConformanceH(c.code), 0) << c.code;
        EXPECT_EQ(pdf.doc().output.pdfVersion, c.version) << c.code;
        EXPECT_EQ(pdf.doc().content.conformanceTarget, c.stored) << c.code;
        EXPECT_EQ(pdf.doc().content.pdfxVersion, c.pdfx) << c.code;
        EXPECT_EQ(pdf.doc().Part<PageExtras>().tables.dparts.vtVersion, c.vt) << c.code;
        EXPECT_EQ(pdf.conf().ConformanceTargetTypeH(), c.type) << c.code;
        if (*c.packetHas) {
            EXPECT_NE(Packet(pdf).find(c.packetHas), std::string::npos) << c.code;
        } else {
            // An empty packetHas demands that there is no packet at all; it does not skip the
            // check.
            EXPECT_EQ(Packet(pdf), "") << c.code;
        }
    }
}

// Codes applied one after another to the same document. The stored target follows the last code,
// while the packet already written stays, so after 2 and then 3 it still says part 2.
TEST(ConformanceTarget, LaterCodesKeepWhatTheyMustKeep) {
    Pdf pdf;
    TRuzuvAduDoc& doc = pdf.doc();
    doc.Part<Conformance>().CheckConformanceH(2);
    doc.Part<Conformance>().CheckConformanceH(3);
    EXPECT_EQ(doc.content.conformanceTarget, 3);
    EXPECT_NE(Packet(pdf).find("<pdfaid:part>2</pdfaid:part>"), std::string::npos);

    Pdf x4;
    x4.conf().CheckConformanceH(24);
    // On a fresh document 39 sets PDF/X-5pg. Here the PDF/X-4 text set first wins, and only the
    // PDF/VT-2 text is added to it.
    x4.conf().CheckConformanceH(39);
    EXPECT_EQ(x4.doc().content.pdfxVersion, "PDF/X-4");
    EXPECT_EQ(x4.doc().Part<PageExtras>().tables.dparts.vtVersion, "PDF/VT-2");
    EXPECT_EQ(x4.doc().output.pdfVersion, 6);

    Pdf ua;
    // On a fresh document 41 sets version 7. A higher version already chosen must not be lowered
    // to it.
    ua.doc().output.pdfVersion = 8;
    ua.conf().CheckConformanceH(41);
    EXPECT_EQ(ua.doc().output.pdfVersion, 8);
}

TEST(ConformanceTarget, RefusedCodesChangeNothing) {
    // The probes are the gap between the accepted codes 0 and 2, the first value past 41, and the
    // largest unsigned value. After the refusal the target and version must still be -1 and the
    // packet empty, as in a new document.
    for (uint32_t code : {1u, 42u, 0xFFFFFFFFu}) {
        Pdf pdf;
        EXPECT_EQ(pdfCheckConformance(pdf.h, code, 0, nullptr, nullptr, nullptr), -1) << code;
        EXPECT_EQ(pdf.doc().content.conformanceTarget, -1);
        EXPECT_EQ(pdf.doc().output.pdfVersion, -1);
        EXPECT_EQ(Packet(pdf), "");
    }
    // The same export with an accepted code, which shows that the refusals above depend on the
    // code. The 0 returned is the number of violations found.
    Pdf pdf;
    EXPECT_EQ(pdfCheckConformance(pdf.h, 2, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(pdf.doc().content.conformanceTarget, 2);
}

TEST(ConformanceTarget, OpenPageIsRefusedWithErrorThree) {
    Pdf pdf;
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    // Here -1 is the refusal, although pdfAppend just above returns -1 for success: this export
    // returns a violation count, so 0 is its good result. The refusal comes before the target is
    // touched, which is why conformanceTarget is still -1 below.
    EXPECT_EQ(pdfCheckConformance(pdf.h, 2, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_STREQ(pdfGetErrorMessage(pdf.h), "CheckConformance: Open page detected! Close it with pdfEndPage");
    EXPECT_EQ(pdf.doc().errors.logCodes.back(), 3);
    EXPECT_EQ(pdf.doc().content.conformanceTarget, -1);
}

TEST(ConformanceTarget, ViolationReadOutIsBoundedAndCut) {
    Pdf pdf;
    int32_t code = 77;
    // Filled with x so that the terminator found after the cut read can only have come from the
    // call.
    char buf[8] = "xxxxxxx";
    // With nothing listed, index 0 is already out of range: the result is 0 and the code is
    // overwritten with 0, so the 77 must not survive.
    EXPECT_EQ(pdfGetConformanceViolationA(pdf.h, 0, &code, buf, sizeof buf), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pdfGetConformanceViolationA(pdf.h, -1, &code, buf, sizeof buf), 0);
    pdf.conf().tables.violations.push_back({4, "Missing trailer /ID"});
    // A size of 4 leaves room for three characters and the terminator, so "Missing trailer /ID" is
    // cut to "Mis" and the call still succeeds.
    EXPECT_EQ(pdfGetConformanceViolationA(pdf.h, 0, &code, buf, 4), -1);
    EXPECT_EQ(code, 4);
    EXPECT_STREQ(buf, "Mis");
    // The index and buffer are valid here, so the missing code pointer alone makes the call return
    // 0.
    EXPECT_EQ(pdfGetConformanceViolationA(pdf.h, 0, nullptr, buf, 4), 0);
    // Index 1 is one past the single entry. The code goes from 4 back to 0, and the null buffer of
    // size 0 is not a problem.
    EXPECT_EQ(pdfGetConformanceViolationA(pdf.h, 1, &code, nullptr, 0), 0);
    EXPECT_EQ(code, 0);
}

// One integer can carry a version in its low bits and a claim in its flag bits. Result 0 is a
// refusal that leaves version and target at -1, as for 9 and 34. Some codes end where a
// conformance code does: 14 gives version 4 and target 0 like code 0, and 0x100000 + 22 gives
// version 7 and target 13 like code 13.
TEST(PdfVersionCode, LowBitsAndFlagBits) {
    const struct {
        int32_t code;
        int32_t result;
        int version;
        int stored;
        const char* packetHas;
    } cases[] = {
        {5, -1, 5, -1, ""},
        {9, 0, -1, -1, ""},
        {34, 0, -1, -1, ""},
        {14, -1, 4, 0, "<pdfaid:part>1</pdfaid:part>"},
        {0x10000 + 21, -1, 7, 4, "<zf:ConformanceLevel>BASIC</zf:ConformanceLevel>"},
        {0x1000000 + 0x80000, -1, 7, 7, "<fx:ConformanceLevel>MINIMUM</fx:ConformanceLevel>"},
        {0x100000 + 22, -1, 7, 13, "<pdfaid:conformance>U</pdfaid:conformance>"},
        {0x20000000 + 3, -1, 7, -1, "<pdfuaid:part>1</pdfuaid:part>"},
    };
    for (const auto& c : cases) {
        Pdf pdf;
        EXPECT_EQ(pdfSetPDFVersion(pdf.h, c.code), c.result) << c.code;
        EXPECT_EQ(pdf.doc().output.pdfVersion, c.version) << c.code;
        EXPECT_EQ(pdf.doc().content.conformanceTarget, c.stored) << c.code;
        // Unlike in the conformance code table, an empty packetHas here only skips the packet
        // check.
        if (*c.packetHas) {
            EXPECT_NE(Packet(pdf).find(c.packetHas), std::string::npos) << c.code;
        }
    }
    // A packet the host stored without a PDF/A identification survives the swap.
    Pdf host;
    const std::string mine = "<x:xmpmeta><rdf:RDF></rdf:RDF></x:xmpmeta>";
    pdfSetMetadata(host.h, 0, 0, reinterpret_cast<const uint8_t*>(mine.data()),
                   static_cast<uint32_t>(mine.size()));
    EXPECT_EQ(pdfSetPDFVersion(host.h, 0x10000 + 5), -1);
    EXPECT_EQ(Packet(host), mine);
    // Only the packet is left alone; the target is stored all the same. Flag 0x10000 gives target
    // 4 here with low value 5, as it does in the table with 21.
    EXPECT_EQ(host.doc().content.conformanceTarget, 4);
}

TEST(Metadata, SetAndGetRoundTripAndDefaultPacket) {
    Pdf pdf;
    const uint8_t* data = nullptr;
    int32_t size = 0;
    // Without a place for the data pointer the call is refused with 0. The next call passes both
    // and gets a default packet, although the document had none stored.
    EXPECT_EQ(pdfGetMetadata(pdf.h, 0, 0, nullptr, &size), 0);
    ASSERT_EQ(pdfGetMetadata(pdf.h, 0, 0, &data, &size), -1);
    const std::string def(reinterpret_cast<const char*>(data), size);
    EXPECT_NE(def.find("<pdf:Producer>Zorva PDF Engine</pdf:Producer>"), std::string::npos);
    // No target has been set yet, so the default packet must not identify itself as PDF/A.
    EXPECT_EQ(def.find("pdfaid"), std::string::npos);
    // The default packet is stored, so a later target keeps it.
    pdf.conf().CheckConformanceH(2);
    EXPECT_EQ(Packet(pdf), def);

    const std::string host = "host bytes";
    // The length argument decides, not the string's end: 4 of the 10 bytes are stored, giving
    // "host".
    EXPECT_EQ(pdfSetMetadata(pdf.h, 0, 0, reinterpret_cast<const uint8_t*>(host.data()), 4), -1);
    EXPECT_EQ(Packet(pdf), "host");
    // A length of 0 clears the packet even though the pointer is valid.
    EXPECT_EQ(pdfSetMetadata(pdf.h, 0, 0, reinterpret_cast<const uint8_t*>(host.data()), 0), -1);
    EXPECT_EQ(Packet(pdf), "");
}

// A claim raised by imported content that nothing verified is withheld:
// the file is written as a plain PDF with notice 354.
TEST(ConformanceGate, PendingClaimIsWithheldWithNotice) {
    Pdf pdf;
    pdfCheckConformance(pdf.h, 2, 0, nullptr, nullptr, nullptr);
    // Clears the stored packet so that the next target call has to build one; an existing packet
    // would be kept.
    pdfSetMetadata(pdf.h, 0, 0, nullptr, 0);
    pdf.conf().CheckConformanceH(2);  // rebuilds the PDF/A packet
    // Adds a PDF/X claim to the PDF/A one, so the gate has to withdraw both.
    pdf.conf().CheckConformanceH(24);
    // Marks imported content without importing any. With an empty pool, no open import file and
    // mergedVerified unset, nothing can vouch for the claim.
    pdf.doc().Part<zorva::ImportedObjects>().importedMark = true;
    pdfAppend(pdf.h);
    pdfEndPage(pdf.h);
    testsupport::TempDir dir;
    const std::string path = dir.Path("gate.pdf");
    pdf.doc().content.outputPath = path;
    // Withholding is not a failed save: the call still returns non-zero and the file is written,
    // and only the log tells that the claim went.
    ASSERT_NE(pdfCloseFile(pdf.h), 0);
    EXPECT_EQ(pdf.doc().errors.logCodes.back(), 354);
    EXPECT_EQ(pdf.doc().errors.logFlags.back(), 0x02000000);
    EXPECT_EQ(
        pdf.doc().errors.logMessages.back(),
        "Conformance claim withheld: the document contains imported content that was not verified "
        "conformant (call CheckConformance BEFORE CloseImportFile, and embed fonts / remove transparency "
        "/ avoid LZW). Saved as a standard PDF.");
    // The claim is removed from the document itself as well as from the file: target, PDF/X text
    // and packet are all back to their empty state.
    EXPECT_EQ(pdf.doc().content.conformanceTarget, -1);
    EXPECT_EQ(pdf.doc().content.pdfxVersion, "");
    EXPECT_EQ(Packet(pdf), "");

    const std::string file = testsupport::ReadFile(path);
    EXPECT_TRUE(testsupport::QpdfCheckClean(path));
    // The last string is the identifier of the default output intent, so this also proves that no
    // intent was written for the withheld claim.
    for (const char* absent : {"/Metadata", "/OutputIntents", "pdfaid", "GTS_PDFX", "sRGB IEC61966-2.1"})
        EXPECT_EQ(file.find(absent), std::string::npos) << absent;

    // Verified, the same claim passes the gate.
    Pdf ok;
    ok.conf().CheckConformanceH(2);
    ok.doc().Part<zorva::ImportedObjects>().importedMark = true;
    ok.doc().Part<zorva::ImportedObjects>().mergedVerified = true;
    // The save must come before the target is read, because a withheld claim would reset the
    // target to -1 during the save.
    EXPECT_NE(SaveToBuffer(ok).find("/Metadata"), std::string::npos);
    EXPECT_EQ(ok.doc().content.conformanceTarget, 2);
}

// Whether a pending claim over imported content may be written: an open
// import file is checked, a closed one leaves the pool to revalidate, and
// with neither there is nothing to vouch for the claim.
TEST(ConformanceGate, ClaimDecisionChecksTheFileOrThePool) {
    testsupport::TempDir dir;
    const std::string good = dir.Path("good.pdf"), helvetica = dir.Path("helvetica.pdf");
    testsupport::WriteFile(good, importsources::Bytes(importsources::Source()));
    testsupport::WriteFile(helvetica, importsources::Bytes(importsources::HelveticaSource()));
    // Imports a whole file with the page flag added to the flags already set. With close false the
    // decision finds an open file to check; with close true only the pooled objects remain. A
    // failed ASSERT leaves just this lambda, not the test.
    const auto import = [](const Pdf& pdf, const std::string& path, bool close) {
        pdfSetImportFlags(pdf.h, pdfGetImportFlags(pdf.h) | ZORVA_IMPORT_AS_PAGE);
        ASSERT_EQ(pdfOpenImportFileA(pdf.h, path.c_str(), 0, nullptr), 0);
        ASSERT_EQ(pdfImportPDFFile(pdf.h), 1);
        if (close) pdfCloseImportFile(pdf.h);
    };
    const struct Case {
        const char* name;
        std::function<void(const Pdf&)> setUp;
        bool allowed;
        int32_t violations;  // left by a check the decision ran, -1 when none ran
    } cases[] = {
        {"nothing imported", [](const Pdf&) {}, true, -1},
        {"pending, verified",
         [](const Pdf& pdf) {
             // A set mergedVerified settles the question, so no check runs and the violation list
             // stays untouched.
             pdf.doc().Part<ImportedObjects>().importedMark = true;
             pdf.doc().Part<ImportedObjects>().mergedVerified = true;
         },
         true, -1},
        {"pending, empty pool and no file",
         [](const Pdf& pdf) { pdf.doc().Part<ImportedObjects>().importedMark = true; }, false, -1},
        // No page carries the pooled object, so the revalidation finds nothing against it.
        {"pending, pool without pages",
         [](const Pdf& pdf) {
             ImportedObjects& pool = pdf.doc().Part<ImportedObjects>();
             pool.StoreObject(pool.AllocObjNum(), PdfInt(1));
         },
         true, -1},
        {"open conformant file", [&](const Pdf& pdf) { import(pdf, good, false); }, true, 0},
        {"open file, font not embedded", [&](const Pdf& pdf) { import(pdf, helvetica, false); }, false, 1},
        {"closed file, font not embedded", [&](const Pdf& pdf) { import(pdf, helvetica, true); }, false, -1},
        {"font file closed, conformant file open",
         [&](const Pdf& pdf) {
             import(pdf, helvetica, true);
             import(pdf, good, false);
         },
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pdf pdf;
        pdf.conf().CheckConformanceH(2);
        // A marker to detect whether the decision ran a file check, which replaces the list. Code
        // 99 still in front means none ran, as when only the pool is revalidated.
        pdf.conf().tables.violations = {{99, "left by an earlier check"}};
        c.setUp(pdf);
        // An open file does not answer for content imported earlier. In the last case the open
        // file passes with 0 violations, yet the claim is refused because the pool still holds the
        // closed file's Helvetica font.
        EXPECT_EQ(pdf.conf().ConformanceClaimAllowedH(), c.allowed);
        const int32_t listed = static_cast<int32_t>(pdf.conf().tables.violations.size());
        if (c.violations < 0) {
            EXPECT_EQ(pdf.conf().tables.violations.front().code, 99);
        } else {
            EXPECT_EQ(listed, c.violations);
        }
    }
}

TEST(ColorManagement, SettingsIntentsAndProfiles) {
    Pdf pdf;
    ZorvaColorManagement record{};
    // The caller's structSize decides whether the record is read: 64 is refused with 0 and leaves
    // colour management off, 88 is accepted.
    record.structSize = 64;
    EXPECT_EQ(pdfInitColorManagementEx(pdf.h, &record, 1, 2), 0);
    EXPECT_FALSE(pdf.conf().colorManagement.colorManaged);
    // Three arbitrary bytes are enough, since this call stores the profile without requiring a
    // valid ICC header.
    const uint8_t profile[3] = {1, 2, 3};
    record.structSize = 88;
    record.iccProfile = profile;
    record.iccProfileSize = 3;
    EXPECT_EQ(pdfInitColorManagementEx(pdf.h, &record, 1, 2), -1);
    EXPECT_EQ(pdf.conf().colorManagement.cmProfile.size(), 3u);
    EXPECT_EQ(pdf.conf().colorManagement.cmSetting2, 2);
    // A null record is accepted and resets the settings, dropping the profile stored by the call
    // before.
    EXPECT_EQ(pdfInitColorManagementEx(pdf.h, nullptr, 5, 6), -1);
    EXPECT_TRUE(pdf.conf().colorManagement.cmProfile.empty());

    ASSERT_EQ(pdfAppend(pdf.h), -1);
    EXPECT_EQ(pdfSetRenderingIntent(pdf.h, 0, 2), -1);
    EXPECT_EQ(pdfSetRenderingIntent(pdf.h, 0, 4), -1);
    const uint8_t* content = nullptr;
    const uint64_t n = pdf.doc().GetContentH(&content);
    // Both intent calls succeed, but the open page carries a single ri operator, while the stored
    // setting is the last value, 4.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(content), n), "/RelativeColorimetric ri\n");
    EXPECT_EQ(pdf.conf().colorManagement.renderingIntent, 4);
    EXPECT_EQ(pdfConvertColors(pdf.h), 1);  // one page, no colour operator
    pdfEndPage(pdf.h);
}

TEST(ColorManagement, ProfileReplacementAndRenderingIntentTakeTheHeaderCount) {
    const std::string rgb = testsupport::ReadFile("/usr/share/color/icc/sRGB.icc");
    if (rgb.empty()) GTEST_SKIP() << "missing /usr/share/color/icc/sRGB.icc";
    std::string cmyk = rgb;  // the same bytes claiming another colour model
    // An ICC header names its colour space in the four bytes at offset 16, so this copy counts as
    // having four components instead of three.
    std::memcpy(&cmyk[16], "CMYK", 4);
    std::string damaged = rgb;
    // Offset 36 holds the signature "acsp" that marks a file as an ICC profile; without it the
    // replacement below is refused.
    std::memcpy(&damaged[36], "xxxx", 4);
    const auto* rgbBytes = reinterpret_cast<const uint8_t*>(rgb.data());
    const auto len = [](const std::string& s) { return static_cast<int32_t>(s.size()); };

    Pdf pdf;
    const int32_t cs = pdfCreateICCBasedColorSpaceEx(pdf.h, rgbBytes, static_cast<uint32_t>(rgb.size()));
    ASSERT_GE(cs, 0);
    EXPECT_EQ(pdfReplaceICCProfileEx(pdf.h, cs, rgbBytes, len(rgb)), 1);
    // The colour space was created with three components, so a four-component profile is refused
    // with 0, as are the damaged profile and the unknown handle below.
    EXPECT_EQ(pdfReplaceICCProfileEx(pdf.h, cs, reinterpret_cast<const uint8_t*>(cmyk.data()), len(cmyk)), 0);
    EXPECT_EQ(
        pdfReplaceICCProfileEx(pdf.h, cs, reinterpret_cast<const uint8_t*>(damaged.data()), len(damaged)), 0);
    EXPECT_EQ(pdfReplaceICCProfileEx(pdf.h, cs + 100, rgbBytes, len(rgb)), 0);
    EXPECT_EQ(pdfReplaceICCProfileA(pdf.h, cs, "/usr/share/color/icc/sRGB.icc"), 1);
    const std::u16string wpath = u"/usr/share/color/icc/sRGB.icc";
    EXPECT_EQ(pdfReplaceICCProfileW(pdf.h, cs, reinterpret_cast<const uint16_t*>(wpath.c_str())), 1);

    // The result is the index of the new output intent, so 0 is success here and the next call
    // returns 1; failures return -1. The component count comes from the header, hence 4 for this
    // altered copy.
    EXPECT_EQ(pdfAddRenderingIntentEx(pdf.h, reinterpret_cast<const uint8_t*>(cmyk.data()), len(cmyk)), 0);
    EXPECT_EQ(pdf.doc().Part<GraphicsResources>().graphics.outputIntents[0].components, 4);
    EXPECT_EQ(pdf.doc().Part<GraphicsResources>().graphics.outputIntents[0].identifier, "Rendering");
    EXPECT_EQ(pdfAddRenderingIntentW(pdf.h, reinterpret_cast<const uint16_t*>(wpath.c_str())), 1);
    EXPECT_EQ(pdf.doc().Part<GraphicsResources>().graphics.outputIntents[1].components, 3);
    // Three ways to fail with -1: no profile bytes despite a length, no document handle, and a
    // file that cannot be read.
    EXPECT_EQ(pdfAddRenderingIntentEx(pdf.h, nullptr, 10), -1);
    EXPECT_EQ(pdfAddRenderingIntentEx(nullptr, rgbBytes, len(rgb)), -1);
    EXPECT_EQ(pdfAddRenderingIntentA(pdf.h, "/nonexistent.icc"), -1);
}

TEST(DefaultOutputIntent, ClaimsGetTheWholeBuiltInProfile) {
    const std::string installed = testsupport::ReadFile("/usr/share/color/icc/sRGB.icc");
    if (installed.empty()) GTEST_SKIP() << "missing /usr/share/color/icc/sRGB.icc";
    const struct {
        int code;
        // Whether the saved document must have an output intent. The PDF/A and PDF/X codes get
        // one, the PDF/UA code 41 does not, and code -1 means that no target is set at all.
        bool intent;
    } cases[] = {{2, true}, {24, true}, {41, false}, {-1, false}};
    for (const auto& c : cases) {
        Pdf pdf;
        if (c.code >= 0) pdf.conf().CheckConformanceH(c.code);
        // The document has no pages and is still expected to save. The intents are looked at only
        // after this save.
        EXPECT_FALSE(SaveToBuffer(pdf).empty());
        const auto& intents = pdf.doc().Part<GraphicsResources>().graphics.outputIntents;
        ASSERT_EQ(intents.size(), c.intent ? 1u : 0u) << c.code;
        if (!c.intent) continue;
        // The built-in profile must be complete: 6922 bytes, identical to the installed sRGB.icc,
        // so the test depends on that exact file being installed.
        EXPECT_EQ(intents[0].profile.size(), 6922u);
        EXPECT_EQ(std::string(intents[0].profile.begin(), intents[0].profile.end()), installed);
        EXPECT_EQ(intents[0].components, 3);
        EXPECT_EQ(intents[0].identifier, "sRGB IEC61966-2.1");
    }
}

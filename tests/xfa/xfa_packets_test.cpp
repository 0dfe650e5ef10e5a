// XFA packets kept by the document: the exports, the lookup by name, and
// what a save makes of them as other readers see it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "forms/xfa_packets.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::RunTool;
using testsupport::Start;

// The W exports take uint16_t text. Both types are 16 bits wide, and the literal keeps its closing
// zero.
const uint16_t* U16(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

// Returns the export's own answer, the index of the new packet counted from 0. The length is
// passed along, so the bytes need no terminator.
int32_t AddPacket(void* pdf, const char* name, const std::string& bytes) {
    return pdfCreateXFAStreamA(pdf, name, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string PacketBytes(void* pdf, int32_t index) {
    ZorvaXfaStream s{};
    // This export reports success as -1 and failure as 0.
    if (pdfGetXFAStream(pdf, index, &s) != -1) return "<none>";
    return std::string(s.data ? s.data : "", s.dataLength);
}

const std::string kTemplate = "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
                              "<subform name=\"form1\"><field name=\"a\"/></subform></template>";
// The XML declaration and the final line end are there to be kept: the save test compares the
// stream byte for byte.
const std::string kDatasets = "<?xml version=\"1.0\"?>\n<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">"
                              "<xfa:data><form1><a>1</a></form1></xfa:data></xfa:datasets>\n";

// A stored name is compared by what follows its first colon: a:b:template is found as b:template,
// and "template:" as the empty name. The asked name is not cut, so xfa:datasets finds nothing. Of
// several equal names the lowest index wins, which is why template gives 1 and not 3.
TEST(XfaPackets, LookupByNameFoldsCaseAfterThePrefix) {
    PdfHandle pdf(Start::kDocument);
    for (const char* name : {"xfa:datasets", ":template", "template:", "template", "a:b:template", "config"})
        AddPacket(pdf.h, name, name);
    // A reference to the document's live packet list, so the packet added further down is found
    // through it.
    const zorva::XfaPackets& packets = testsupport::DocOf(pdf.h).Part<zorva::XfaPackets>();
    struct Case {
        const char* asked;
        int32_t found;
    };
    const Case cases[] = {
        {"datasets", 0},  {"DATASETS", 0},  {"Datasets", 0},   {"xfa:datasets", -1},
        {"template", 1},  {"TEMPLATE", 1},  {"", 2},           {"b:template", 4},
        {"config", 5},    {"confi", -1},    {"configs", -1},   {"sourceSet", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(packets.XfaPacketIndex(c.asked), c.found) << c.asked;
    // Only ASCII folds: a byte above 0x7F must match exactly.
    testsupport::DocOf(pdf.h).Part<zorva::XfaPackets>().AddXFAStream("\xC9t\xC9", "");
    // The T in the middle folds while the bytes around it match exactly.
    EXPECT_EQ(packets.XfaPacketIndex("\xC9T\xC9"), 6);
    EXPECT_EQ(packets.XfaPacketIndex("\xE9t\xE9"), -1);
}

TEST(XfaPackets, ExportsAnswerAsDocumented) {
    PdfHandle pdf(Start::kDocument);
    // A create call returns the new packet's index, so the expected values count up from 0.
    EXPECT_EQ(pdfCreateXFAStreamA(pdf.h, nullptr, nullptr, 0), 0);  // empty name, no bytes
    const char bytes[] = "abcdef";
    EXPECT_EQ(pdfCreateXFAStreamA(pdf.h, "sized", bytes, 0), 1);  // size 0: no bytes
    EXPECT_EQ(pdfCreateXFAStreamA(pdf.h, "three", bytes, 3), 2);
    EXPECT_EQ(pdfCreateXFAStreamW(pdf.h, U16(u"template"), bytes, 6), 3);
    EXPECT_EQ(pdfCreateXFAStreamA(pdf.h, "dup", bytes, 1), 4);
    EXPECT_EQ(pdfGetXFAStreamCount(pdf.h), 5);

    ZorvaXfaStream s;
    // A fill pattern makes any write by a failing call show up in the comparisons below.
    std::memset(&s, 0x5A, sizeof s);
    const ZorvaXfaStream untouched = s;
    EXPECT_EQ(pdfGetXFAStream(pdf.h, -1, &s), 0);
    EXPECT_EQ(std::memcmp(&s, &untouched, sizeof s), 0);
    EXPECT_EQ(pdfGetXFAStream(pdf.h, 5, &s), 0);  // index equal to the count
    EXPECT_EQ(std::memcmp(&s, &untouched, sizeof s), 0);
    EXPECT_EQ(testsupport::LastMessage(pdf.h), "GetXFAStream: Invalid index!");
    EXPECT_EQ(pdfGetXFAStream(pdf.h, 0, nullptr), 0);

    // The struct still holds the fill pattern, so the size, the null pointers and the zero length
    // must all come from this call.
    ASSERT_EQ(pdfGetXFAStream(pdf.h, 0, &s), -1);
    EXPECT_EQ(s.structSize, 32);
    // An empty name comes back as null, not as an empty string, and so do empty data.
    EXPECT_EQ(s.name, nullptr);
    EXPECT_EQ(s.data, nullptr);
    EXPECT_EQ(s.dataLength, 0u);
    ASSERT_EQ(pdfGetXFAStream(pdf.h, 1, &s), -1);
    EXPECT_STREQ(s.name, "sized");
    EXPECT_EQ(s.data, nullptr);
    ASSERT_EQ(pdfGetXFAStream(pdf.h, 3, &s), -1);
    EXPECT_STREQ(s.name, "template");
    EXPECT_EQ(std::string(s.data, s.dataLength), "abcdef");

    EXPECT_EQ(pdfSetXFAStream(pdf.h, 5, bytes, 2), 0);
    EXPECT_EQ(pdfSetXFAStream(pdf.h, -1, bytes, 2), 0);
    // Only the given length counts: 2 of the 3 bytes are stored, and they replace the old abc.
    EXPECT_EQ(pdfSetXFAStream(pdf.h, 2, "xyz", 2), -1);
    EXPECT_EQ(PacketBytes(pdf.h, 2), "xy");
    // The packet after the changed one still has its single byte.
    EXPECT_EQ(PacketBytes(pdf.h, 4), "a");

    // Names are UTF-8: of Windows-1252 for A, of UTF-16 for W (a lone
    // surrogate kept by its own value).
    EXPECT_EQ(pdfCreateXFAStreamA(pdf.h, "\x80\xE9", nullptr, 0), 5);
    // The pair for U+1F600 becomes one four-byte sequence, while the lone D800 becomes ED A0 80.
    // The final x is a letter of the name and also ends the hex escape.
    EXPECT_EQ(pdfCreateXFAStreamW(pdf.h, U16(u"\u4E2D\U0001F600\xD800x"), nullptr, 0), 6);
    ASSERT_EQ(pdfGetXFAStream(pdf.h, 5, &s), -1);
    EXPECT_STREQ(s.name, "\xE2\x82\xAC\xC3\xA9");
    ASSERT_EQ(pdfGetXFAStream(pdf.h, 6, &s), -1);
    EXPECT_STREQ(s.name, "\xE4\xB8\xAD\xF0\x9F\x98\x80\xED\xA0\x80x");

    pdfDeleteXFAForm(pdf.h);
    EXPECT_EQ(pdfGetXFAStreamCount(pdf.h), 0);
    // After the delete, numbering starts again at 0.
    EXPECT_EQ(pdfCreateXFAStreamA(pdf.h, "again", nullptr, 0), 0);
}

// The failure value depends on the export: -1 from the create calls and the border colour getter,
// null from the text getters, 0 from the setters and counts. A caller cannot test for one value
// throughout, since -1 means success in pdfGetXFAStream.
TEST(XfaPackets, HandlesThatAreNoDocumentFail) {
    int notAHandle = 0;
    for (void* bad : {static_cast<void*>(nullptr), static_cast<void*>(&notAHandle)}) {
        // Zeroed first, so a structSize of 0 afterwards shows that the failed call wrote nothing.
        ZorvaXfaStream s{};
        EXPECT_EQ(pdfCreateXFAStreamA(bad, "t", "x", 1), -1);
        EXPECT_EQ(pdfCreateXFAStreamW(bad, U16(u"t"), "x", 1), -1);
        EXPECT_EQ(pdfGetXFAStream(bad, 0, &s), 0);
        EXPECT_EQ(s.structSize, 0);
        EXPECT_EQ(pdfSetXFAStream(bad, 0, "x", 1), 0);
        EXPECT_EQ(pdfGetXFAStreamCount(bad), 0);
        // Returns nothing to check; it only has to come back from a bad handle.
        pdfDeleteXFAForm(bad);
        EXPECT_EQ(pdfGetXFAFormFieldCount(bad), 0);
        EXPECT_EQ(pdfGetXFAFormFieldNameA(bad, 0), nullptr);
        EXPECT_EQ(pdfGetXFAFormFieldNamesW(bad), nullptr);
        EXPECT_EQ(pdfGetXFAFormFieldValueA(bad, "a"), nullptr);
        EXPECT_EQ(pdfGetXFAFormFieldAccessW(bad, U16(u"a")), nullptr);
        EXPECT_EQ(pdfGetXFAFormFieldBorderPresence(bad, "a"), nullptr);
        EXPECT_EQ(pdfGetXFAFormFieldBorderColorA(bad, "a"), -1);
        EXPECT_EQ(pdfGetXFAFormFieldBorderWidthA(bad, "a"), 0.0);
        EXPECT_EQ(pdfSetXFAFormFieldValueA(bad, "a", "1"), 0);
        EXPECT_EQ(pdfSetXFAFormFieldAccessW(bad, U16(u"a"), U16(u"open")), 0);
        EXPECT_EQ(pdfSetXFAFormFieldBorderPresenceA(bad, "a", "hidden"), 0);
        EXPECT_EQ(pdfSetXFAFormFieldBorderColorA(bad, "a", 255), 0);
        EXPECT_EQ(pdfSetXFAFormFieldBorderWidthA(bad, "a", 1), 0);
    }
}

// The packets belong to the document object: a new output document keeps
// them, and so does a reading of another file.
TEST(XfaPackets, KeptForTheNextDocument) {
    // Declared before the handle and so destroyed after it, as the output path lies in this
    // directory.
    testsupport::TempDir dir;
    PdfHandle pdf(Start::kDocument, dir.Path("first.pdf"));
    AddPacket(pdf.h, "template", kTemplate);
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
    ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    // The same handle starts a second output file after the first was closed, with no packet added
    // in between.
    ASSERT_TRUE(pdfCreateNewPDFA(pdf.h, dir.Path("second.pdf").c_str()));
    EXPECT_EQ(pdfGetXFAStreamCount(pdf.h), 1);
    EXPECT_EQ(PacketBytes(pdf.h, 0), kTemplate);
}

// A saved document with packets "template" and "datasets" as qpdf, pdfinfo
// and mutool read it.
std::string SaveForm(const testsupport::TempDir& dir, const char* name, bool withField) {
    // The checks here are EXPECT and not ASSERT, because a fatal gtest check needs a function that
    // returns void.
    const std::string path = dir.Path(name);
    PdfHandle pdf(Start::kDocument, path);
    EXPECT_EQ(AddPacket(pdf.h, "template", kTemplate), 0);
    EXPECT_EQ(AddPacket(pdf.h, "datasets", kDatasets), 1);
    EXPECT_EQ(pdfAppend(pdf.h), -1);
    if (withField) {
        // A created field is reported as a number above 0, unlike the page calls, which report
        // success as -1.
        EXPECT_GT(pdfCreateTextField(pdf.h, "a", 0, 0, 0, 50, 700, 100, 20), 0);
    }
    EXPECT_EQ(pdfEndPage(pdf.h), -1);
    EXPECT_EQ(pdfCloseFile(pdf.h), -1);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    return path;
}

TEST(XfaPackets, SavedAsTheFormsXfaArray) {
    testsupport::TempDir dir;
    // A normal field must neither displace the XFA entry nor be lost to it, so the same checks run
    // with and without one.
    for (const bool withField : {false, true}) {
        SCOPED_TRACE(withField ? "with an AcroForm field" : "XFA only");
        const std::string path = SaveForm(dir, withField ? "both.pdf" : "xfa.pdf", withField);
        const std::string info = RunTool({"pdfinfo", path}).output;
        EXPECT_TRUE(std::regex_search(info, std::regex(R"(\nForm: +XFA\n)"))) << info;
        const std::string xfa = testsupport::MutoolShowCompact(path, "trailer/Root/AcroForm/XFA");
        std::smatch m;
        // The array alternates packet names and stream references, in the order of adding. The two
        // groups capture the object numbers for the stream checks.
        ASSERT_TRUE(std::regex_search(xfa, m, std::regex(R"(\[ ?\(template\) (\d+) 0 R \(datasets\) (\d+) 0 R ?\])")))
            << xfa;
        // Each stream holds its bytes unchanged, with no filter.
        const std::string streams[] = {kTemplate, kDatasets};
        for (int i = 0; i < 2; ++i) {
            // Match 0 is the whole array, so the object numbers start at 1.
            const std::string num = m[i + 1].str();
            // The raw form skips decoding, so equality means that the stored bytes themselves are
            // unchanged.
            EXPECT_EQ(RunTool({"qpdf", "--show-object=" + num, "--raw-stream-data", path}).output, streams[i]);
            EXPECT_EQ(testsupport::MutoolShowCompact(path, num).find("Filter"), std::string::npos);
        }
        const std::string fields = testsupport::MutoolShowCompact(path, "trailer/Root/AcroForm/Fields");
        // A reference inside Fields must appear exactly when a field was created.
        EXPECT_EQ(fields.find(" R") != std::string::npos, withField) << fields;
    }
}

TEST(XfaPackets, PdfATargetWithholdsTheClaim) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("archive.pdf");
    PdfHandle pdf(Start::kDocument, path);
    // The PDF/A target is set before the packet is added; 0 is the expected answer here.
    ASSERT_EQ(pdfCheckConformance(pdf.h, ZORVA_CT_PDFA_2B, 0, nullptr, nullptr, nullptr), 0);
    AddPacket(pdf.h, "template", kTemplate);
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
    // The packet does not stop the save: closing succeeds and the problem is reported as a
    // violation, read from the same handle afterwards.
    ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    int32_t code = 0;
    char message[200] = {};
    ASSERT_EQ(pdfGetConformanceViolationA(pdf.h, 0, &code, message, sizeof message), -1);
    EXPECT_EQ(code, 12);
    EXPECT_STREQ(message, "XFA forms are forbidden by PDF/A");
    // PDF/A files identify themselves in their metadata through the pdfaid prefix, so its absence
    // shows that no such claim was written.
    EXPECT_EQ(RunTool({"pdfinfo", "-meta", path}).output.find("pdfaid"), std::string::npos);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

}  // namespace

// A PDF/A claim is written only when the document's own content keeps it:
// what the claimed part forbids is reported as violations, and the save
// withholds the claim. Packets are read by tests/save/xmp_check.py and
// pdfinfo, the files by qpdf.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

using testsupport::RunTool;
using testsupport::ViolationCodes;

namespace {

const std::string kChecker = std::string(ZORVA_SOURCE_DIR) + "/tests/save/xmp_check.py";

// A null message becomes an empty string, so a caller can compare the result with "" to assert
// that no error was reported.
std::string Message(void* pdf) {
    const char* m = pdfGetErrorMessage(pdf);
    return m ? m : "";
}

// Paints one opaque rectangle in whatever graphics state is current. Callers need an open page or
// template. It uses no font, so a case that draws only this brings nothing else that could count
// as a violation.
void Box(void* pdf) {
    pdfSetFillColor(pdf, 0x3366CC);
    pdfRectangle(pdf, 1, 100, 100, 200, 200);
}

// Sets the state before drawing, so the rectangle is painted with it. pdfInitExtGState comes first
// because only two fields are assigned here and the rest must hold defaults. A failed ASSERT
// leaves this helper only; the calling test goes on with the failure recorded.
void WithState(void* pdf, float alpha, int32_t blend) {
    ZorvaExtGState gs;
    pdfInitExtGState(&gs);
    gs.fillAlpha = alpha;
    gs.blendMode = blend;
    ASSERT_EQ(pdfSetExtGState(pdf, pdfCreateExtGState(pdf, &gs)), -1);
    Box(pdf);
}

// Success is a handle above zero, unlike the -1 that most other calls in these tests return. The
// size is passed explicitly, so bytes may hold zeros, as an embedded PDF does.
void Attach(void* pdf, const std::string& bytes, const char* name) {
    ASSERT_GT(pdfAttachFileExA(pdf, bytes.data(), static_cast<uint32_t>(bytes.size()), name, "attached"), 0);
}

// A file that claims PDF/A-2b (target 2) or PDF/A-3b (target 3);
// xmp_check confirms the claim.
std::string PdfAFile(const testsupport::TempDir& dir, int32_t target) {
    const std::string part = std::to_string(target);
    const std::string path = dir.Path("archive" + part + ".pdf");
    {
        testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
        // EXPECT is used here because gtest's fatal ASSERT macros need a function returning void,
        // and this one returns a string.
        EXPECT_EQ(pdfCheckConformance(pdf.h, target, 0, nullptr, nullptr, nullptr), 0);
        pdfAppend(pdf.h);
        Box(pdf.h);
        pdfEndPage(pdf.h);
        EXPECT_EQ(pdfCloseFile(pdf.h), -1);
    }
    // Runs after the inner block, when pdfCloseFile has written the file. A faulty archive is
    // reported here, before it can confuse the attachment cases that embed it.
    const auto checked = RunTool({"python3", kChecker, path, "--pdfa", part, "B"});
    EXPECT_EQ(checked.status, 0) << checked.output;
    return testsupport::ReadFile(path);
}

// Each case builds one page, adds document content, then compares two reports of the same
// violations: the explicit check before closing and the one made by the save. The written file is
// then read by outside tools, which must find the claim when the list is empty and no PDF/A
// identification when it is not.
TEST(ConformanceContent, ForbiddenContentWithholdsTheClaim) {
    testsupport::TempDir dir;
    // Both archives are made before the table because the attachment lambdas capture them by
    // reference and run later, inside the loop.
    const std::string archive = PdfAFile(dir, 2);
    const std::string archive3 = PdfAFile(dir, 3);
    // target is the code handed to pdfCheckConformance; part and level are what xmp_check must
    // then read from the packet. They are used only for cases without violations.
    struct Case {
        const char* name;
        int32_t target;
        const char* part;
        const char* level;
        std::function<void(void*)> page;      // drawn on the one page
        std::function<void(void*)> document;  // added to the document
        std::vector<int32_t> codes;           // the violations, in order
    };
    const auto none = [](void*) {};
    // Target pairs show where the rules differ. Transparency gives code 7 under part 1 and nothing
    // under part 2. An attachment gives code 6 under part 1; under part 2 a text file or a PDF/A-3
    // file gives code 10, while a PDF/A-2 file passes; part 3 takes the text file. In both1b the
    // page adds transparency before the attachment, yet the list is 6, 7, so the order is not that
    // of adding.
    const std::vector<Case> cases = {
        {"plain1b", 0, "1", "B", Box, none, {}},
        {"alpha1b", 0, "1", "B", [](void* p) { WithState(p, 0.4f, 0); }, none, {7}},
        {"multiply1a", 25, "1", "A", [](void* p) { WithState(p, 1, 12); }, none, {7}},
        {"normal1b", 0, "1", "B", [](void* p) { WithState(p, 1, 1); }, none, {}},
        {"group1b", 0, "1", "B",
         [](void* p) {
             // No alpha or blend mode is set in this case, so its code 7 comes from the group
             // alone.
             const int32_t group = pdfBeginTransparencyGroup(p, 1, 0, 0, 0, 0, 100, 100);
             ASSERT_GT(group, 0);
             Box(p);
             pdfEndTemplate(p);
             pdfPlaceTemplate(p, group, 0, 0, 100, 100);
         },
         none, {7}},
        {"attached1b", 0, "1", "B", Box, [](void* p) { Attach(p, "hello", "note.txt"); }, {6}},
        {"both1b", 0, "1", "B", [](void* p) { WithState(p, 0.4f, 0); }, [](void* p) { Attach(p, "x", "a.txt"); },
         {6, 7}},
        {"alpha2b", 2, "2", "B", [](void* p) { WithState(p, 0.4f, 0); }, none, {}},
        {"text2b", 2, "2", "B", Box, [](void* p) { Attach(p, "hello", "note.txt"); }, {10}},
        {"archive2u", 18, "2", "U", Box, [&](void* p) { Attach(p, archive, "archive.pdf"); }, {}},
        {"archive3in2b", 2, "2", "B", Box, [&](void* p) { Attach(p, archive3, "archive3.pdf"); }, {10}},
        {"text3b", 3, "3", "B", Box, [](void* p) { Attach(p, "hello", "note.txt"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(std::string(c.name) + ".pdf");
        {
            testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
            // The target is chosen first; nothing forbidden is there yet.
            ASSERT_EQ(pdfCheckConformance(pdf.h, c.target, 0, nullptr, nullptr, nullptr), 0);
            ASSERT_EQ(pdfAppend(pdf.h), -1);
            c.page(pdf.h);
            ASSERT_EQ(pdfEndPage(pdf.h), -1);
            // Runs after the page is closed, so attachments are added to a document with no page
            // open.
            c.document(pdf.h);
            // A check now finds what the content brought.
            EXPECT_EQ(pdfCheckConformance(pdf.h, c.target, 0, nullptr, nullptr, nullptr),
                      static_cast<int32_t>(c.codes.size()));
            EXPECT_EQ(ViolationCodes(pdf.h), c.codes);
            // Empties the log so the codes read after the close come from the save and not from
            // the check just made.
            pdfClearErrorLog(pdf.h);
            // The save still writes the file; it tells why the claim went.
            ASSERT_EQ(pdfCloseFile(pdf.h), -1);
            // The close returns -1 whether or not the claim was kept, so the message is what tells
            // the two outcomes apart.
            const std::string message = Message(pdf.h);
            if (c.codes.empty()) {
                EXPECT_EQ(message, "");
            } else {
                // rfind with position 0 can match only at the start, so this tests for a prefix;
                // the rest of the message is left open.
                EXPECT_EQ(message.rfind("Conformance claim withheld: ", 0), 0u) << message;
                EXPECT_EQ(ViolationCodes(pdf.h), c.codes);
            }
        }
        std::string report;
        // Applies to withheld cases too: dropping the claim must still leave a well-formed file.
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        if (c.codes.empty()) {
            const auto checked = RunTool({"python3", kChecker, path, "--pdfa", c.part, c.level});
            EXPECT_EQ(checked.status, 0) << checked.output;
        } else {
            // pdfaid is the prefix of the PDF/A identification schema, so its absence from the
            // packet means that no part or level is stated.
            EXPECT_EQ(RunTool({"pdfinfo", "-meta", path}).output.find("pdfaid"), std::string::npos);
        }
    }
}

// Attaches two files but gives a relationship to one only, then looks for both in the saved file.
TEST(ConformanceContent, ArchiveThreeAssociatesEveryAttachment) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("associated.pdf");
    {
        testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
        ASSERT_EQ(pdfCheckConformance(pdf.h, 3, 0, nullptr, nullptr, nullptr), 0);
        pdfAppend(pdf.h);
        Box(pdf.h);
        pdfEndPage(pdf.h);
        Attach(pdf.h, "plain", "plain.txt");
        Attach(pdf.h, "<data/>", "data.xml");
        ASSERT_EQ(pdfAssociateEmbFile(pdf.h, nullptr, nullptr, 1, 2), -1);  // Data
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::string json = RunTool({"qpdf", "--json=2", "--json-key=qpdf", path}).output;
    // The host's relationship stays; the other file gets the neutral one,
    // and the catalog lists both.
    EXPECT_NE(json.find("\"/AFRelationship\": \"/Data\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"/AFRelationship\": \"/Unspecified\""), std::string::npos) << json;
    // The closing quote in the search text keeps this from matching the longer key
    // /AFRelationship.
    const size_t af = json.find("\"/AF\": [");
    ASSERT_NE(af, std::string::npos) << json;
    const std::string list = json.substr(af, json.find(']', af) - af);
    // qpdf writes an indirect reference as a string such as "9 0 R", so the number of R characters
    // up to the closing bracket is the number of associated files.
    EXPECT_EQ(std::count(list.begin(), list.end(), 'R'), 2) << list;
}

// The ampersand and angle brackets must be escaped in the XML packet but stand as they are in the
// Info string. The two agree only after the packet is parsed, which is why the checker compares
// them and not a text search.
TEST(ConformanceContent, HostProducerReadsTheSameInInfoAndPacket) {
    testsupport::TempDir dir;
    struct Case {
        int32_t target;
        const char* part;
        const char* level;
        const char* producer;
    };
    const std::vector<Case> cases = {
        {2, "2", "B", "Host Producer 7 & <sons>"},
        {0, "1", "B", "Another Producer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.producer);
        const std::string path = dir.Path("producer" + std::to_string(c.target) + ".pdf");
        {
            testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
            ASSERT_EQ(pdfCheckConformance(pdf.h, c.target, 0, nullptr, nullptr, nullptr), 0);
            // Key 3 is the producer entry. It is set after the target is chosen, so the host's
            // text must win over whatever producer the library would write.
            ASSERT_EQ(pdfSetDocInfoA(pdf.h, 3, c.producer), -1);
            pdfAppend(pdf.h);
            Box(pdf.h);
            pdfEndPage(pdf.h);
            ASSERT_EQ(pdfCloseFile(pdf.h), -1);
        }
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        // The checker compares Info /Producer with pdf:Producer.
        const auto checked = RunTool({"python3", kChecker, path, "--pdfa", c.part, c.level});
        EXPECT_EQ(checked.status, 0) << checked.output;
        // pdfinfo prints the Info entry, so this shows that the host's text itself arrived, where
        // the checker shows only that both places agree.
        EXPECT_NE(RunTool({"pdfinfo", path}).output.find(c.producer), std::string::npos);
    }
}

}  // namespace

// Every refusal of the output, analysis, attachment, output-intent,
// colour-management and conformance exports says why, in the document's
// error channel, before the export returns its failure value.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::Start;

// One refusal to provoke: the state the handle starts in, the call to make on it, the value it
// must return and the exact text it must leave in the error channel.
struct Case {
    // kDocument cases run on a handle with an open document. The three kHandle cases need one
    // without, since they expect "No open document!".
    Start start;
    // Returns int64_t so that one table holds exports of different return types. A signed 32-bit
    // -1 widens to -1, so it still compares equal to the result column.
    std::function<int64_t(void*)> call;
    int64_t result;
    // Compared whole, so the export's name prefix and the closing exclamation mark count too.
    std::string message;
};

// Pointers don't convert to int64_t, so exports that return one go through here: null becomes 0,
// the failure value in the table, and anything else becomes 1.
int64_t Ptr(const void* p) { return p ? 1 : 0; }

TEST(SaveFamilyRefusals, EachFailureValueComesWithItsReason) {
    testsupport::TempDir dir;
    // Nothing creates this file, so opening it must fail with ENOENT. The lambdas capture it by
    // reference, which works because it lives in the same scope as the table and the loop.
    const std::string missing = dir.Path("missing.bin");
    // Takes the reason from strerror rather than a literal, because that wording belongs to the C
    // library and may differ between systems.
    const std::string cannotOpen = "cannot open " + missing + ": " + std::strerror(ENOENT) + "!";
    // The tail shared by the portfolio-only exports; each case puts its own export name in front,
    // as in "SetColSortField" + noPortfolio.
    const std::string noPortfolio = ": The document is not a portfolio; call CreateCollection first!";
    // Four bytes that form no ICC profile; the cases pass the length as a literal 4, so changing
    // this text means changing those calls.
    const std::string junk = "junk";
    const auto* junkBytes = reinterpret_cast<const uint8_t*>(junk.data());
    const std::string outPath = dir.Path("out.pdf");
    // The cast matters: as an unsigned value this would widen to 3221225285, while the export's
    // signed 32-bit result widens to -1073742011. Converting first makes both sides agree.
    const int64_t noImport = static_cast<int32_t>(0xBFFFFF45u);

    const std::vector<Case> cases = {
        // Attachments.
        {Start::kDocument, [&](void* p) { return pdfAttachFileA(p, missing.c_str(), "d"); }, 0,
         "AttachFile: " + cannotOpen},
        {Start::kDocument, [](void* p) { return pdfAttachFileA(p, nullptr, "d"); }, 0,
         "AttachFile: The file name must not be null!"},
        {Start::kDocument, [](void* p) { return pdfAttachFileExA(p, "x", 1, "", "d"); }, 0,
         "AttachFileEx: The file name must not be empty!"},
        {Start::kDocument, [](void* p) { return pdfDeleteEmbeddedFile(p, 5); }, 0,
         "DeleteEmbeddedFile: There is no embedded file with the handle 5!"},
        {Start::kDocument,
         [](void* p) {
             // Left uninitialised, since the call must fail on the handle 3 and nothing here reads
             // the record afterwards.
             TEmbFileInfo info;
             return pdfGetEmbeddedFile(p, 3, &info);
         },
         0, "GetEmbeddedFile: There is no embedded file with the handle 3!"},
        {Start::kDocument, [](void* p) { return pdfSetEmbeddedFileStrPropertyA(p, 9, 0, "x"); }, 0,
         "SetEmbeddedFileStrProperty: There is no embedded file with the handle 9!"},
        {Start::kDocument, [](void* p) { return pdfAssociateEmbFile(p, nullptr, nullptr, 1, 4); }, 0,
         "AssociateEmbFile: There is no embedded file with the handle 4!"},
        {Start::kDocument, [](void* p) { return pdfCreateCollectionFieldA(p, 1, 0, "n", "k", 1, 1); }, 0,
         "CreateCollectionField" + noPortfolio},
        {Start::kDocument,
         [](void* p) {
             TCollectionInfo info;
             return pdfGetCollectionInfo(p, &info);
         },
         0, "GetCollectionInfo" + noPortfolio},
        {Start::kDocument, [](void* p) { return pdfSetColSortField(p, 1, 1); }, 0, "SetColSortField" + noPortfolio},
        {Start::kDocument, [](void* p) { return pdfCreateColItemStringA(p, 1, "k", "t", ""); }, 0,
         "CreateColItem" + noPortfolio},
        {Start::kDocument, [](void* p) { return pdfAddFileCommentA(p, ""); }, 0,
         "AddFileComment: The comment must not be empty!"},
        {Start::kDocument, [](void* p) { return pdfAddToFileListA(p, "", "e"); }, 0,
         "AddToFileList: The list name must not be empty!"},
        // Output intents and colour management.
        {Start::kDocument, [&](void* p) { return pdfAddOutputIntentEx(p, junkBytes, 4); }, -1,
         "AddOutputIntentEx: The data is no ICC profile!"},
        {Start::kDocument, [&](void* p) { return pdfAddOutputIntentA(p, missing.c_str()); }, -1,
         "AddOutputIntent: " + cannotOpen},
        {Start::kDocument, [](void* p) { return pdfDeleteOutputIntent(p, 0); }, -1,
         "DeleteOutputIntent: There is no output intent 0!"},
        {Start::kDocument, [&](void* p) { return pdfReplaceICCProfileA(p, 7, missing.c_str()); }, 0,
         "ReplaceICCProfile: " + cannotOpen},
        {Start::kDocument, [&](void* p) { return pdfReplaceICCProfileEx(p, 7, junkBytes, 4); }, 0,
         "ReplaceICCProfileEx: The handle names no ICC-based colour space, or the data is no whole ICC "
         "profile with as many components as the space!"},
        {Start::kDocument, [](void* p) { return pdfAddRenderingIntentEx(p, nullptr, 0); }, -1,
         "AddRenderingIntentEx: The profile must not be empty!"},
        {Start::kDocument, [](void* p) { return pdfConvertColors(p); }, 0,
         "ConvertColors: The document has no pages!"},
        {Start::kDocument,
         [](void* p) {
             ZorvaColorManagement record{};
             // Neither of the two sizes the message allows, 0 and 88, so the size alone triggers
             // the refusal.
             record.structSize = 5;
             return pdfInitColorManagementEx(p, &record, 0, 0);
         },
         0, "InitColorManagementEx: The record's size must be 0 or 88!"},
        // Conformance.
        {Start::kDocument, [](void* p) { return pdfCheckConformance(p, 42, 0, nullptr, nullptr, nullptr); }, -1,
         "CheckConformance: Unknown conformance target 42!"},
        {Start::kDocument,
         [](void* p) {
             // Both outputs are valid, so the refusal can only concern the violation index: no
             // check has run on this document, and even index 0 is past the end.
             int32_t code = 0;
             char text[8];
             return pdfGetConformanceViolationA(p, 0, &code, text, sizeof text);
         },
         0, "GetConformanceViolation: There is no violation 0!"},
        {Start::kDocument, [](void* p) { return pdfSetPDFVersion(p, 9); }, 0,
         "SetPDFVersion: Unknown version code 9!"},
        {Start::kDocument, [](void* p) { return pdfGetMetadata(p, 0, 0, nullptr, nullptr); }, 0,
         "GetMetadata: Invalid value!"},
        // Output and version facts.
        {Start::kHandle, [](void* p) { return pdfCloseFile(p); }, 0, "CloseFile: No open document!"},
        {Start::kHandle, [](void* p) { return pdfCloseFileEx(p, "", "", 0, 0); }, 0,
         "CloseFileEx: No open document!"},
        {Start::kHandle, [](void* p) { return pdfFlushPages(p); }, 0, "FlushPages: No open document!"},
        {Start::kDocument, [](void* p) { return pdfFlushPageContent(p, nullptr); }, 0,
         "FlushPageContent: No open page!"},
        {Start::kDocument, [](void* p) { return Ptr(pdfGetBuffer(p, nullptr)); }, 0, "GetBuffer: Invalid value!"},
        {Start::kDocument,
         [&](void* p) {
             // A non-empty path makes this a document written to a file. The size pointer below is
             // valid, so the call gets past the "Invalid value!" refusal of the case above and
             // reaches the one about the missing buffer.
             pdfCreateNewPDFA(p, outPath.c_str());
             uint32_t size = 0;
             return Ptr(pdfGetBuffer(p, &size));
         },
         0, "GetBuffer: The document is written to a file; it has no buffer!"},
        {Start::kDocument,
         [](void* p) {
             ZorvaVersionInfo info{};
             // The record itself is not null, so this exercises the size half of the message: 5
             // instead of 128.
             info.structSize = 5;
             return pdfGetPDFVersionEx(p, &info);
         },
         0, "GetPDFVersionEx: The record must not be null and its size must be 128!"},
        {Start::kDocument, [](void* p) { return pdfGetInPDFVersion(p); }, noImport,
         "GetInPDFVersion: No import file is open!"},
        {Start::kDocument, [](void* p) { return pdfGetInPDFVersionEx(p, nullptr); }, 0,
         "GetInPDFVersionEx: No import file is open!"},
        {Start::kDocument, [&](void* p) { return pdfDecryptPDFA(p, outPath.c_str(), 0, ""); }, 0,
         "DecryptPDF: No import file is open!"},
        {Start::kDocument, [](void* p) { return pdfDecryptPDFA(p, nullptr, 0, ""); }, 0,
         "DecryptPDF: The output file name must not be null!"},
        // File analysis.
        {Start::kDocument, [](void* p) { return pdfDeleteAnalysis(p, 9); }, 0, "DeleteAnalysis: There is no analysis 9!"},
        {Start::kDocument, [](void* p) { return Ptr(pdfDAGetObjectToString(p, 0, 1)); }, 0,
         "DAGetObjectToString: No import file is open!"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Many cases share a result of 0, so the index and expected text are what identify the
        // failing one.
        SCOPED_TRACE("case " + std::to_string(i) + ": " + c.message);
        // A new handle for each case keeps a message left by one refusal from satisfying the next,
        // and keeps the file-backed document above away from later cases.
        testsupport::PdfHandle pdf(c.start);
        // EXPECT rather than ASSERT, so one wrong case does not hide those after it. The call must
        // come before the message is read.
        EXPECT_EQ(c.call(pdf.h), c.result);
        // Read straight after the call, before another export on this handle could change it.
        const char* message = pdfGetErrorMessage(pdf.h);
        // A null message becomes an empty string, because building std::string from null is
        // undefined. An export that fails silently then shows up as a plain mismatch.
        EXPECT_EQ(std::string(message ? message : ""), c.message);
    }
}

// A lookup that finds nothing answers -1 and says nothing: hosts ask
// before they attach.
TEST(SaveFamilyRefusals, LookupsThatFindNothingStaySilent) {
    testsupport::PdfHandle pdf(Start::kDocument);
    // Empties the log first, so the count below reflects the lookup alone and not anything logged
    // during setup.
    pdfClearErrorLog(pdf.h);
    // Here -1 means "not found", and 0 would not do for that if handles start at 0.
    EXPECT_EQ(pdfFindEmbeddedFileA(pdf.h, "nope.txt"), -1);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0);
}

}  // namespace

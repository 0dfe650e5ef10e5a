// The encryption exports at the boundary: a dead handle gives the failure
// value and nothing else; each refusal of a live document says why.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/handle_checks.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

// Spelled out unit by unit because a u"" literal has type char16_t and cannot initialise a
// uint16_t array. The closing 0 ends the name.
const uint16_t kWideName[] = {'x', '.', 'p', 'd', 'f', 0};

TEST(EncryptionExports, DeadHandleGivesTheFailureValue) {
    void* dead = pdfNewPDF();
    // The variable keeps its old non-null value after the delete, so the calls below test a stale
    // handle rather than a null one.
    pdfDeletePDF(dead);
    EXPECT_EQ(pdfEncryptPDFA(dead, "x.pdf", "u", "o", 4, 0), 0);
    EXPECT_EQ(pdfEncryptPDFW(dead, kWideName, "u", "o", 4, 0), 0);
    EXPECT_EQ(pdfOpenOutputFileEncryptedA(dead, "x.pdf", "u", "o", 4, 0), 0);
    EXPECT_EQ(pdfOpenOutputFileEncryptedW(dead, kWideName, "u", "o", 4, 0), 0);
    EXPECT_EQ(pdfEncryptWithFingerprintA(dead, "f"), 0);
    EXPECT_EQ(pdfEncryptWithFingerprintW(dead, kWideName), 0);
    EXPECT_EQ(pdfEncryptWithFingerprint(dead, "f"), 0);
    EXPECT_EQ(pdfGetEncryptionFingerprintA(dead), nullptr);
    EXPECT_EQ(pdfGetEncryptionFingerprintW(dead), nullptr);
    EXPECT_EQ(pdfGetEncryptionFingerprint(dead), nullptr);
    EXPECT_EQ(pdfReEncryptPDFA(dead, "x.pdf", 0, "", "u", "o", 4, 0), 0);
    EXPECT_EQ(pdfReEncryptPDFW(dead, kWideName, 0, "", "u", "o", 4, 0), 0);
    EXPECT_EQ(pdfTestPassword(dead, 0, ""), 0);
}

TEST(EncryptionExports, RefusalsSayWhy) {
    testsupport::TempDir dir;
    const std::string out = dir.Path("out.pdf");
    struct Case {
        // A std::function rather than a plain function pointer, since some cases capture the
        // output path. They capture it by reference, so the path has to outlive the table.
        std::function<int32_t(void*)> call;
        int32_t result;
        std::string message;
    };
    // The expected prefix is the export's name without "pdf" and without the A or W. The third
    // case has neither a file name nor an import file, and its message shows that the name is
    // checked first.
    const std::vector<Case> cases = {
        {[](void* p) { return pdfEncryptPDFA(p, nullptr, "u", "o", 4, 0); }, 0,
         "EncryptPDF: The output file name must not be null!"},
        {[&](void* p) { return pdfReEncryptPDFA(p, out.c_str(), 0, "", "u", "o", 4, 0); }, 0,
         "ReEncryptPDF: No import file is open!"},
        {[](void* p) { return pdfReEncryptPDFW(p, nullptr, 0, "", "u", "o", 4, 0); }, 0,
         "ReEncryptPDF: The output file name must not be null!"},
        {[](void* p) { return pdfTestPassword(p, 1, "o"); }, 0, "TestPassword: No import file is open!"},
        {[&](void* p) {
             // The target has to be set on the same handle before the encrypting call, or there is
             // nothing to refuse. Type 3 here and type 0 in the next case must both count as a
             // target.
             pdfCheckConformance(p, 3, 0, nullptr, nullptr, nullptr);
             return pdfOpenOutputFileEncryptedA(p, out.c_str(), "u", "o", 4, 0);
         },
         0, "OpenOutputFileEncrypted: Encryption is not allowed with a conformance target!"},
        {[](void* p) {
             pdfCheckConformance(p, 0, 0, nullptr, nullptr, nullptr);
             return pdfEncryptWithFingerprintA(p, "f");
         },
         0, "EncryptWithFingerprint: Encryption is not allowed with a conformance target!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A new document for each case keeps a conformance target set by one from reaching the
        // next, and ties the last logged message to this call.
        testsupport::PdfHandle pdf;
        EXPECT_EQ(c.call(pdf.h), c.result);
        EXPECT_EQ(testsupport::LastLogged(pdf.h).message, c.message);
    }
}

TEST(EncryptionExports, WideFileNamesReachTheirFile) {
    testsupport::TempDir dir;
    const std::string base = dir.Path("");
    // Copying byte by byte gives correct UTF-16 only while the directory name is ASCII.
    std::vector<uint16_t> wide(base.begin(), base.end());
    // U+00E9 would still fit in one byte but U+0416 would not, so a conversion that cuts units
    // down to bytes misses the expected file.
    for (const uint16_t unit : {uint16_t(0x00E9), uint16_t(0x0416), uint16_t('.'), uint16_t('p'),
                                uint16_t('d'), uint16_t('f'), uint16_t(0)})
        wide.push_back(unit);
    const std::string path = base + "\xC3\xA9\xD0\x96.pdf";  // the same name in UTF-8

    testsupport::PdfHandle pdf;
    ASSERT_EQ(pdfOpenOutputFileEncryptedW(pdf.h, wide.data(), "u", "o", 3, 0), -1);
    ASSERT_EQ(pdfCloseFile(pdf.h), -1) << pdfGetErrorMessage(pdf.h);
    EXPECT_EQ(testsupport::RunTool({"qpdf", "--check", "--password=u", path}).status, 0);
    // Both halves use the same path. With the first file gone, the second check can only see what
    // pdfEncryptPDFW wrote.
    std::remove(path.c_str());

    pdfCreateNewPDFA(pdf.h, "");
    // Success is 1 here, unlike the -1 of the open and close calls above.
    ASSERT_EQ(pdfEncryptPDFW(pdf.h, wide.data(), "u", "o", 4, 0), 1) << pdfGetErrorMessage(pdf.h);
    const auto shown = testsupport::RunTool({"qpdf", "--show-encryption", "--password=o", path});
    EXPECT_NE(shown.output.find("R = 6"), std::string::npos) << shown.output;
}

}  // namespace

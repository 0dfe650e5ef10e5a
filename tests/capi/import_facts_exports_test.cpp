// The import-file facts at the boundary: a dead handle gives the failure
// value and writes nothing; without an import file each failure says why.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

// Outputs are filled with -7 beforehand, a value that none of the calls would be expected to
// leave, so that a write through a dead handle is noticed.
TEST(ImportFactsExports, DeadHandleGivesTheFailureValueAndWritesNothing) {
    void* dead = pdfNewPDF();
    pdfDeletePDF(dead);
    double rect[4] = {-7, -7, -7, -7};
    // Serves as a known address that is not null and is never read through; it is compared again
    // below to see that the export left the pointer alone.
    const uint16_t* text = reinterpret_cast<const uint16_t*>(rect);
    int32_t key = -7;
    ZorvaInEncryptionInfo info{};
    info.structSize = -7;
    const int32_t results[] = {
        pdfGetInPageCount(dead),
        pdfGetInDocInfoCount(dead),
        pdfGetInIsTrapped(dead),
        pdfGetInOrientation(dead, 1),
        pdfGetInFieldCount(dead),
        pdfGetInIsSigned(dead),
        pdfGetInIsCollection(dead),
        pdfGetInIsTaggedPDF(dead),
        pdfGetInIsXFAForm(dead),
        pdfGetInEncryptionFlags(dead),
        pdfGetInIsEncrypted(dead),
        pdfGetInMetadata(dead, 0, nullptr, nullptr),
        pdfGetInRepairMode(dead),
        pdfGetInBBox(dead, 1, 4, rect),
        pdfGetInDocInfo(dead, 5, &text),
        pdfGetInEncryptionInfo(dead, &info),
        pdfImportDocInfo(dead),
        pdfImportEncryptionSettings(dead),
        pdfGetInDocInfoEx(dead, 0, &key, nullptr, nullptr, nullptr),
        pdfGetInPDFVersion(dead),
    };
    // With a dead handle the page count is 0, while a live document without an import file answers
    // ZORVA_NO_IMPORT_FILE, as the next test shows.
    for (int32_t r : results) EXPECT_EQ(r, 0);
    EXPECT_EQ(rect[0], -7);
    EXPECT_EQ(text, reinterpret_cast<const uint16_t*>(rect));
    EXPECT_EQ(key, -7);
    EXPECT_EQ(info.structSize, -7);
}

// The counting and yes/no queries answer ZORVA_NO_IMPORT_FILE, since 0 would read as a real
// answer; the calls that fill a buffer or import something answer 0. In each case the message
// starts with the name of the export.
TEST(ImportFactsExports, FailuresWithoutImportFileSayWhy) {
    struct Case {
        std::function<int32_t(void*)> call;
        int32_t result;
        std::string message;
    };
    // A null output is checked before the import file: pdfGetInBBox with null says "Invalid
    // value!" although no file is open either.
    const std::vector<Case> cases = {
        {[](void* p) { return pdfGetInPageCount(p); }, ZORVA_NO_IMPORT_FILE,
         "GetInPageCount: No import file is open!"},
        {[](void* p) { return pdfGetInIsSigned(p); }, ZORVA_NO_IMPORT_FILE,
         "GetInIsSigned: No import file is open!"},
        {[](void* p) {
             // Left unset, because the call fails and nothing reads it afterwards.
             double rect[4];
             return pdfGetInBBox(p, 1, 4, rect);
         },
         0, "GetInBBox: No import file is open!"},
        {[](void* p) { return pdfGetInBBox(p, 1, 4, nullptr); }, 0, "GetInBBox: Invalid value!"},
        {[](void* p) { return pdfGetInEncryptionInfo(p, nullptr); }, 0,
         "GetInEncryptionInfo: Invalid value!"},
        {[](void* p) {
             ZorvaInEncryptionInfo info{};
             return pdfGetInEncryptionInfo(p, &info);
         },
         0, "GetInEncryptionInfo: No import file is open!"},
        {[](void* p) {
             ZorvaPrintSettings settings{};
             return pdfGetInPrintSettings(p, &settings);
         },
         0, "GetInPrintSettings: No import file is open!"},
        {[](void* p) { return pdfImportDocInfo(p); }, 0, "ImportDocInfo: No import file is open!"},
        {[](void* p) { return pdfImportEncryptionSettings(p); }, 0,
         "ImportEncryptionSettings: No import file is open!"},
    };
    for (const Case& c : cases) {
        // A new document per case, so the message read below can't come from an earlier one.
        testsupport::PdfHandle doc;
        EXPECT_EQ(c.call(doc.h), c.result) << c.message;
        const char* last = pdfGetErrorMessage(doc.h);
        EXPECT_EQ(std::string(last ? last : ""), c.message);
    }
}

// A file opened through the export: its facts, and a header of no known
// version is told apart from a missing import file.
TEST(ImportFactsExports, OpenedBufferAnswersAndUnknownHeaderSaysSo) {
    // The array order fixes the object numbers: the catalog is 1, the page tree 2 and the page 3.
    // The references inside the strings depend on it.
    const char* objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Rotate 90 >>"};
    // The two files differ in the header's version alone, so 1.9 shows what an unknown version
    // changes.
    for (const std::string version : {"1.6", "1.9"}) {
        std::string file = "%PDF-" + version + "\n";
        // The entry for object 0, the head of the free list. Each entry must be exactly 20 bytes
        // long, which is why there is a space before the line break.
        std::string xrefEntries = "0000000000 65535 f \n";
        for (int n = 1; n <= 3; ++n) {
            // Taken before the object is appended, so it is the offset of its first byte. The
            // header is 9 bytes long, which makes object 1's entry start with 0000000009; that
            // object takes 49 bytes, so object 2 starts at 0000000058.
            const std::string offset = std::to_string(file.size());
            xrefEntries += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
            file += std::to_string(n) + " 0 obj\n" + objects[n - 1] + "\nendobj\n";
        }
        // Must be read before the table is appended, because startxref gives the offset of the
        // word xref.
        const std::string xrefAt = std::to_string(file.size());
        file += "xref\n0 4\n" + xrefEntries + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + xrefAt +
                "\n%%EOF\n";

        testsupport::PdfHandle doc;
        // A file with an unknown version still opens; it is the version query that fails later.
        ASSERT_EQ(pdfOpenImportBuffer(doc.h, file.data(), static_cast<uint32_t>(file.size())), 0) << version;
        EXPECT_EQ(pdfGetInPageCount(doc.h), 1);
        EXPECT_EQ(pdfGetInOrientation(doc.h, 1), 90);
        EXPECT_EQ(pdfGetInIsEncrypted(doc.h), 0);
        if (version == "1.6") {
            // The result is the minor number: 6 for 1.6.
            EXPECT_EQ(pdfGetInPDFVersion(doc.h), 6);
            continue;
        }
        // The failure value differs from the 0 of a dead handle.
        EXPECT_EQ(pdfGetInPDFVersion(doc.h), -1);
        const char* last = pdfGetErrorMessage(doc.h);
        EXPECT_EQ(std::string(last ? last : ""),
                  "GetInPDFVersion: The import file's header names no known PDF version!");
        // The output is null here, yet the message is about the header and not about an invalid
        // value.
        EXPECT_EQ(pdfGetInPDFVersionEx(doc.h, nullptr), 0);
        // Fetched again, as the message now has to name the Ex export.
        last = pdfGetErrorMessage(doc.h);
        EXPECT_EQ(std::string(last ? last : ""),
                  "GetInPDFVersionEx: The import file's header names no known PDF version!");
    }
}

}  // namespace

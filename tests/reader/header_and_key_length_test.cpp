// Files other readers open although their bytes bend the rules: junk before
// the "%PDF-" header, and an encryption dictionary whose /Length is missing
// or impossible. What qpdf makes of each is the expected outcome.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "reader/pdf_fixture.h"
#include "reader/source_doc.h"
#include "support/oracle.h"

namespace {

// A two-page file behind junk, its offsets counted from the header or from
// the start of the file.
std::string WithJunk(const std::string& junk, bool fromFileStart) {
    const fixture::Built b = fixture::BuildPdf(fixture::PagesBodies(2));
    if (!fromFileStart) return junk + b.bytes;
    std::string out = junk + b.bytes.substr(0, b.xrefAt);
    out += "xref\n0 " + std::to_string(b.offsets.size()) + "\n0000000000 65535 f \n";
    char row[32];
    for (size_t i = 1; i < b.offsets.size(); ++i) {
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", b.offsets[i] + junk.size());
        out += row;
    }
    out += "trailer\n<< /Size " + std::to_string(b.offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(b.xrefAt + junk.size()) + "\n%%EOF\n";
    return out;
}

TEST(LeadingJunk, OffsetsCountFromTheHeaderUnlessTheFilesOwnFit) {
    // qpdf opens each with 2 pages; it reconstructs the table (repaired
    // here) only when the offsets fit neither way it reads them: from a
    // header within the first 1024 bytes, or from the file's start.
    const std::string shortJunk = "leading junk\n\n";
    const std::string longJunk = std::string(1100, 'x') + "\n";
    const struct {
        const char* what;
        std::string bytes;
        bool repaired;
    } cases[] = {
        {"offsets from the header", WithJunk(shortJunk, false), false},
        {"offsets from the file's start", WithJunk(shortJunk, true), false},
        {"header past 1024 bytes, offsets from the file's start", WithJunk(longJunk, true), false},
        {"header past 1024 bytes, offsets from the header", WithJunk(longJunk, false), true},
        {"header at byte 1023", WithJunk(std::string(1022, 'x') + "\n", false), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zorva::PdfSourceDoc doc(fixture::Mem(c.bytes), "", false);
        ASSERT_TRUE(doc.usable);
        EXPECT_EQ(doc.repaired, c.repaired);
        EXPECT_EQ(doc.PageCount(), 2);
    }
}

TEST(EncryptionLength, AMissingOrImpossibleLengthOpensAsQpdfOpensIt) {
    testsupport::TempDir dir;
    const std::string plain = dir.Path("plain.pdf"), encrypted = dir.Path("rc4.pdf");
    testsupport::WriteFile(plain, fixture::BuildPdf(fixture::PagesBodies(3)).bytes);
    // qpdf writes a /V 2 /R 3 dictionary with /Length 128 and an empty user password.
    const auto made = testsupport::RunTool({"qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "128",
                                            "--use-aes=n", "--", plain, encrypted});
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string bytes = testsupport::ReadFile(encrypted);
    const size_t at = bytes.find("/Length 128 ");
    ASSERT_NE(at, std::string::npos);
    // Same width as the original entry, so that no offset moves.
    const struct {
        const char* entry;
        bool qpdfOpens;
    } cases[] = {
        {"/Length 128", true}, {"/Wength 128", true}, {"/Length 0  ", true},  {"/Length 400", true},
        {"/Length -8 ", true}, {"/Length 129", true}, {"/Length 40 ", false}, {"/Length 120", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        std::string variant = bytes;
        variant.replace(at, 11, c.entry);
        const std::string path = dir.Path("variant.pdf");
        testsupport::WriteFile(path, variant);
        const auto qpdf = testsupport::RunTool({"qpdf", "--show-npages", path});
        ASSERT_EQ(qpdf.status == 0, c.qpdfOpens) << qpdf.output;
        zorva::PdfSourceDoc doc(fixture::Mem(variant), "", false);
        EXPECT_EQ(doc.usable, c.qpdfOpens);
        if (doc.usable) {
            EXPECT_EQ(std::to_string(doc.PageCount()) + "\n", qpdf.output);
        }
    }
}

}  // namespace

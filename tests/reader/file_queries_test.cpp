// The document's own output file size and identifier digest, judged by the
// file system and by qpdf's reading of the written trailer.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "reader/file_analysis.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::DocOf;

TEST(FileQueries, OutputSizeAndIdentifierDigestMatchTheWrittenFile) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("out.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    EXPECT_EQ(GetDocFileSize(DocOf(pdf)), 0u);  // nothing written yet
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    EXPECT_EQ(GetDocFileSize(DocOf(pdf)), std::filesystem::file_size(path));

    const std::string trailer = testsupport::RunTool({"qpdf", "--show-object=trailer", path}).output;
    const size_t at = trailer.find("/ID [ <");
    ASSERT_NE(at, std::string::npos) << trailer;
    const uint32_t expected = static_cast<uint32_t>(std::stoul(trailer.substr(at + 7, 8), nullptr, 16));
    EXPECT_EQ(GetDocumentID(DocOf(pdf), 0), expected);
    EXPECT_EQ(GetDocumentID(DocOf(pdf), 1), expected);
    EXPECT_EQ(GetDocumentID(DocOf(pdf), 2), 0u);
    EXPECT_FALSE(IsLinearizedH(DocOf(pdf)));  // no import file
    pdfDeletePDF(pdf);
}

}  // namespace

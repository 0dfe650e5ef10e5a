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

// The bytes of the first /ID string in qpdf's text of the trailer, which
// shows a string in hex or, when its bytes allow, as a literal.
std::string FirstIdBytes(const std::string& trailer) {
    size_t at = trailer.find("/ID [ ");
    if (at == std::string::npos) return "";
    at += 6;
    std::string out;
    if (trailer[at] == '<') {
        for (size_t i = at + 1; i + 1 < trailer.size() && trailer[i] != '>'; i += 2)
            out += static_cast<char>(std::stoi(trailer.substr(i, 2), nullptr, 16));
        return out;
    }
    if (trailer[at] != '(') return "";
    int depth = 0;
    for (size_t i = at + 1; i < trailer.size(); ++i) {
        const char c = trailer[i];
        if (c == '\\' && i + 1 < trailer.size()) {
            const char e = trailer[++i];
            if (e >= '0' && e <= '7') {
                int v = e - '0';
                for (int k = 0; k < 2 && i + 1 < trailer.size() && trailer[i + 1] >= '0' && trailer[i + 1] <= '7'; ++k)
                    v = v * 8 + (trailer[++i] - '0');
                out += static_cast<char>(v);
            } else {
                const std::string from = "nrtbf", to = "\n\r\t\b\f";
                const size_t k = from.find(e);
                out += k == std::string::npos ? e : to[k];
            }
        } else if (c == '(') {
            ++depth;
            out += c;
        } else if (c == ')') {
            if (depth-- == 0) break;
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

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
    const std::string id = FirstIdBytes(trailer);
    ASSERT_GE(id.size(), 4u) << trailer;
    uint32_t expected = 0;
    for (size_t i = 0; i < 4; ++i) expected = (expected << 8) | static_cast<uint8_t>(id[i]);
    EXPECT_EQ(GetDocumentID(DocOf(pdf), 0), expected);
    EXPECT_EQ(GetDocumentID(DocOf(pdf), 1), expected);
    EXPECT_EQ(GetDocumentID(DocOf(pdf), 2), 0u);
    EXPECT_FALSE(IsLinearizedH(DocOf(pdf)));  // no import file
    pdfDeletePDF(pdf);
}

}  // namespace

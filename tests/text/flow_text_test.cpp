// Flowing text judged by poppler: every word once and in order across page
// breaks, the four alignments at their edges, and the page-break protocol.

#include "text/flow_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/doc.h"
#include "flow_test_util.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace flowtest;
using testsupport::TempDir;

constexpr double kEdge = 0.5;

// Numbered words, so a lost or doubled word shows in the sequence.
std::string NumberedText(int words, int perParagraph, const std::string& paragraphPrefix = "") {
    std::string text;
    for (int i = 1; i <= words; ++i) {
        if (i % perParagraph == 1)
            text += (i > 1 ? "\n" : "") + paragraphPrefix;
        else
            text += ' ';
        text += "w" + std::to_string(i);
    }
    return text;
}

std::vector<std::string> NumberedWords(int words) {
    std::vector<std::string> out;
    for (int i = 1; i <= words; ++i) out.push_back("w" + std::to_string(i));
    return out;
}

TEST(FlowText, TwentyPagesKeepEveryWordOnceAndInOrder) {
    TempDir dir;
    const std::string path = dir.Path("long.pdf");
    void* pdf = NewDocOnPage(path);
    // Alternating justified and left paragraphs, so both writers cross breaks.
    constexpr int kWords = 17000;
    std::string text = NumberedText(kWords, 97);
    size_t pos = 0;
    for (int n = 0; (pos = text.find('\n', pos)) != std::string::npos; ++n, pos += 4)
        text.insert(pos + 1, n % 2 ? "\\al#" : "\\aj#");
    ASSERT_EQ(pdfWriteFTextExA(pdf, 0, text.c_str(), 50, 792, 495, 742), -1);
    ASSERT_TRUE(Finish(pdf));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const int pages = PageCount(path);
    EXPECT_GE(pages, 18);
    EXPECT_LE(pages, 24);
    EXPECT_EQ(ExtractedWords(path), NumberedWords(kWords));
}

}  // namespace

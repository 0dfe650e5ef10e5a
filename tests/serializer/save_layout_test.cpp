// The file layout that the writer fixes byte for byte: header, object
// numbering and order, cross-reference table and trailer.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zorva.h"

namespace {

// Composes the complete expected file from object bodies and compares it with the saved bytes, so
// one extra space or a changed object number fails the test. ExpectedFile joins the pieces made by
// Obj and XRefLine and works out the offsets itself, while MaskId replaces the random identifiers
// in the real output with the placeholder the expected text uses.
std::string Obj(int num, const std::string& body) {
    return std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
}

// An entry is always 20 bytes: 10 digits, a space, 7 characters such as "00000 n", and CR LF.
std::string XRefLine(size_t offset, const char* genAndKind) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu %s\r\n", offset, genAndKind);
    return line;
}

// The bytes of a file made of the given objects (number, text) in file order.
std::string ExpectedFile(const std::vector<std::pair<int, std::string>>& objects, int infoNum) {
    std::string file = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // Indexed by object number, with slot 0 for the free entry. The numbers must therefore run
    // from 1 to the object count without gaps, though the objects may come in any order.
    std::vector<size_t> offsets(objects.size() + 1, 0);
    for (const auto& [num, body] : objects) {
        offsets[num] = file.size();
        file += Obj(num, body);
    }
    // Taken before the table is added, as startxref must point at the word xref.
    const size_t xref = file.size();
    file += "xref\n0 " + std::to_string(offsets.size()) + "\n";
    file += XRefLine(0, "65535 f");
    for (size_t n = 1; n < offsets.size(); ++n) file += XRefLine(offsets[n], "00000 n");
    file += "trailer\n<< /Size " + std::to_string(offsets.size()) + "\n/Root 1 0 R\n/Info " +
            std::to_string(infoNum) + " 0 R\n/ID [<ID> <ID>]\n>>\nstartxref\n" + std::to_string(xref) +
            "\n%%EOF\n";
    return file;
}

std::string SaveToBuffer(void* pdf) {
    uint32_t size = 0;
    const uint8_t* bytes = pdfGetBuffer(pdf, &size);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
}

// The two /ID strings are new random bytes at every save: equal, 32 hex digits.
std::string MaskId(const std::string& file) {
    const std::string key = "/ID [<";
    const size_t at = file.find(key);
    // 69 is the first 32 digits plus the 37 characters of rest: 3 for "> <", 32 digits, 2 for
    // ">]".
    if (at == std::string::npos || file.size() < at + key.size() + 69) return "no /ID";
    const std::string first = file.substr(at + key.size(), 32);
    const std::string rest = file.substr(at + key.size() + 32, 37);
    const bool hex = first.find_first_not_of("0123456789ABCDEF") == std::string::npos;
    if (!hex || rest != "> <" + first + ">]") return "no /ID of two equal strings";
    // The identifiers stand behind the table, so shortening them shifts no recorded offset.
    return file.substr(0, at) + "/ID [<ID> <ID>]" + file.substr(at + key.size() + 69);
}

TEST(SaveLayout, OnePageDocumentAtLevelZero) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, "");
    pdfSetCompressionLevel(pdf, 0);
    pdfSetPageWidth(pdf, 200);
    pdfSetPageHeight(pdf, 100.5);
    pdfAppend(pdf);
    const std::string content = "0 0 1 rg\n10 10 50 50 re\nf\n";
    pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(content.data()),
                  static_cast<uint32_t>(content.size()));
    pdfEndPage(pdf);

    // The information object has number 3 but is written last, after the page and its content.
    // /Length 26 is 9+15+2 bytes; the line break before endstream is not counted.
    const std::string expected = ExpectedFile(
        {
            {1, "<< /Type /Catalog\n/Pages 2 0 R\n>>"},
            {2, "<< /Type /Pages\n/Kids [4 0 R]\n/Count 1\n>>"},
            {4,
             "<< /Type /Page\n/Parent 2 0 R\n/MediaBox [0. 0. 200. 100.5]\n/Resources << >>\n/Contents 5 0 "
             "R\n>>"},
            {5, "<< /Length 26\n>>\nstream\n" + content + "\nendstream"},
            {3, "<< /Producer (Zorva PDF Engine)\n>>"},
        },
        3);
    EXPECT_EQ(MaskId(SaveToBuffer(pdf)), expected);
    pdfDeletePDF(pdf);
}

TEST(SaveLayout, EmptyDocumentHasCatalogPageTreeAndInfo) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, "");
    const std::string expected = ExpectedFile(
        {
            {1, "<< /Type /Catalog\n/Pages 2 0 R\n>>"},
            {2, "<< /Type /Pages\n/Kids []\n/Count 0\n>>"},
            {3, "<< /Producer (Zorva PDF Engine)\n>>"},
        },
        3);
    const std::string first = SaveToBuffer(pdf);
    EXPECT_EQ(MaskId(first), expected);
    // A second save of the same document gets a new identifier.
    pdfCreateNewPDFA(pdf, "");
    const std::string second = SaveToBuffer(pdf);
    EXPECT_EQ(MaskId(second), expected);
    // Both files matched once masked, so the difference can only be in the identifiers.
    EXPECT_NE(first, second);
    pdfDeletePDF(pdf);
}

}  // namespace

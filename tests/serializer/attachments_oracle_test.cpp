// Attachments as poppler, qpdf and mupdf list and extract them.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

// One file to attach, with what the readers should report for it. The MIME type is spelled as a
// PDF name, where the slash is written #2F.
struct Attachment {
    std::string given;  // name as attached (A form) or UTF-8 text of the W form
    // The folder part is gone here, whether it was split by a slash or a backslash:
    // "dir/sub\random.bin" is listed as "random.bin".
    std::string listed;
    std::string data;
    bool wide;
    const char* mime;
};

std::vector<Attachment> Attachments() {
    // The fixed seed gives the same megabyte on every run, so a failure can be repeated. Random
    // bytes include zeros and line ends, which would expose any handling of the data as text.
    std::mt19937 random(7);
    std::string mib(1 << 20, '\0');
    for (char& c : mib) c = static_cast<char>(random());
    return {
        {"dir/sub\\random.bin", "random.bin", mib, false, "application#2Foctet-stream"},
        {"empty.txt", "empty.txt", "", false, "text#2Fplain"},
        {"one.PDF", "one.PDF", "x", false, "application#2Fpdf"},
        {"\xD0\xAF\xD1\x80\xD0\xBB.xml", "\xD0\xAF\xD1\x80\xD0\xBB.xml", "<a/>", true, "text#2Fxml"},
    };
}

void WriteAttachmentFile(const std::string& path, int level, const std::vector<Attachment>& files) {
    void* p = pdfNewPDF();
    pdfSetCompressionLevel(p, level);
    ASSERT_EQ(pdfCreateNewPDFA(p, path.c_str()), -1);
    pdfAppend(p);
    pdfEndPage(p);
    for (const Attachment& a : files) {
        if (a.wide) {
            // The UTF-16 form of the one wide name in Attachments. The given field is not used on
            // this branch, so a second wide entry would need a name of its own.
            const std::u16string name = u"\u042F\u0440\u043B.xml";
            ASSERT_GT(pdfAttachFileExW(p, a.data.data(), static_cast<uint32_t>(a.data.size()),
                                       reinterpret_cast<const uint16_t*>(name.c_str()), nullptr),
                      0);
        } else {
            ASSERT_GT(
                pdfAttachFileExA(p, a.data.data(), static_cast<uint32_t>(a.data.size()), a.given.c_str(), ""),
                0);
        }
    }
    // Attached and deleted again before the file is closed. The expected lists hold four names
    // without this one, so a leftover entry would fail them.
    const int32_t gone = pdfAttachFileExA(p, "gone", 4, "deleted.txt", "");
    ASSERT_EQ(pdfDeleteEmbeddedFile(p, gone), -1);
    ASSERT_EQ(pdfCloseFile(p), -1);
    pdfDeletePDF(p);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(AttachmentFiles, ListedSortedAndExtractedUnchanged) {
    testsupport::TempDir dir;
    const std::vector<Attachment> files = Attachments();
    // Name-tree order: byte order of the names as written.
    const std::vector<std::string> sorted = {"empty.txt", "one.PDF", "random.bin",
                                             "\xD0\xAF\xD1\x80\xD0\xBB.xml"};
    for (int level : {0, 9}) {
        const std::string path = dir.Path("files" + std::to_string(level) + ".pdf");
        WriteAttachmentFile(path, level, files);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

        const auto poppler = RunTool({"pdfdetach", "-list", path});
        ASSERT_EQ(poppler.status, 0) << poppler.output;
        // pdfdetach prints a count and then numbers from 1: "4 embedded files", "1: empty.txt" and
        // so on.
        std::vector<std::string> expected = {std::to_string(sorted.size()) + " embedded files"};
        for (size_t i = 0; i < sorted.size(); ++i)
            expected.push_back(std::to_string(i + 1) + ": " + sorted[i]);
        EXPECT_EQ(Lines(poppler.output), expected);

        const auto qpdf = RunTool({"qpdf", "--list-attachments", path});
        ASSERT_EQ(qpdf.status, 0) << qpdf.output;
        std::vector<std::string> keys;
        // qpdf writes the name, " -> " and more after it; only the name is compared.
        for (const std::string& line : Lines(qpdf.output)) keys.push_back(line.substr(0, line.find(" -> ")));
        EXPECT_EQ(keys, sorted);

        for (const Attachment& a : files) {
            // The position in the sorted list serves both tools below. The search has no end
            // check, so every listed name must also be in sorted.
            size_t index = 0;
            while (sorted[index] != a.listed) ++index;
            const std::string saved = dir.Path("saved");
            ASSERT_EQ(RunTool({"pdfdetach", "-save", std::to_string(index + 1), "-o", saved, path}).status,
                      0);
            EXPECT_EQ(testsupport::ReadFile(saved), a.data) << a.listed;
            const auto shown = RunTool({"qpdf", "--show-attachment=" + a.listed, path});
            EXPECT_EQ(shown.status, 0) << shown.output;
            EXPECT_EQ(shown.output, a.data) << a.listed;

            // The Names array alternates name and file specification, and mutool counts from 1.
            // For one.PDF, index 1, the specification is element 4. The path expects all entries
            // in the root node's own array.
            const std::string stream =
                RunTool({"mutool", "show", "-g", path,
                         "trailer/Root/Names/EmbeddedFiles/Names/" + std::to_string(2 * index + 2) + "/EF/F"})
                    .output;
            EXPECT_NE(stream.find("/Subtype/" + std::string(a.mime)), std::string::npos) << stream;
            // The size is that of the data as attached, even when the stream is compressed.
            EXPECT_NE(stream.find("/Size " + std::to_string(a.data.size())), std::string::npos) << stream;
            EXPECT_EQ(stream.find("/CheckSum"), std::string::npos);
            const bool filtered = stream.find("/FlateDecode") != std::string::npos;
            // Level 0 leaves every stream plain. At level 9 even the random megabyte is filtered,
            // and only the empty file is not.
            EXPECT_EQ(filtered, level > 0 && !a.data.empty()) << stream;
        }
    }
}

}  // namespace

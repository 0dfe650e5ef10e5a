// Attachment, document-part, LGI, thread and continued-text exports.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using Pdf = testsupport::DocWithPage;

// This changes only the pointer type; the text stays owned by the caller and must outlive the
// call.
const uint16_t* W(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

TEST(AttachmentExports, PathsByTheirRealName) {
    testsupport::TempDir dir;
    const std::string cyrillic = "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt";  // "отчёт.txt"
    testsupport::WriteFile(dir.Path(cyrillic), "data");
    std::filesystem::create_directory(dir.Path("folder"));
    Pdf pdf;
    // A missing path and a folder are both refused without using up a handle, so the file attached
    // below gets handle 1.
    EXPECT_EQ(pdfAttachFileA(pdf.h, dir.Path("missing").c_str(), ""), 0);
    EXPECT_EQ(pdfAttachFileA(pdf.h, dir.Path("folder").c_str(), ""), 0);
    std::u16string wide;
    // Each byte becomes one UTF-16 unit, which is right as long as the temporary folder's path is
    // ASCII. The cast to unsigned char stops a byte above 0x7F from being sign-extended.
    for (char c : dir.Path("")) wide.push_back(static_cast<unsigned char>(c));
    wide += u"\u043e\u0442\u0447\u0451\u0442.txt";
    ASSERT_EQ(pdfAttachFileW(pdf.h, W(wide.c_str()), nullptr), 1);
    TEmbFileInfo info;
    ASSERT_EQ(pdfGetEmbeddedFile(pdf.h, 1, &info), -1);
    ASSERT_EQ(info.length, 4);
    EXPECT_EQ(std::string(static_cast<const char*>(info.data), 4), "data");
    // This has to be an ASSERT, because the next line reads the name as UTF-16 and would misread a
    // narrow one.
    ASSERT_EQ(info.nameIsWide, -1);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(info.name)), u"\u043e\u0442\u0447\u0451\u0442.txt");
    // This compares addresses, not text: both fields point at the same string.
    EXPECT_EQ(info.name2, info.name);
}

TEST(AttachmentExports, BufferAttachmentsAndProperties) {
    Pdf pdf;
    EXPECT_EQ(pdfAttachFileExA(pdf.h, "ab", 2, "", ""), 0);
    const uint16_t empty[] = {0};
    EXPECT_EQ(pdfAttachFileExW(pdf.h, "ab", 2, empty, nullptr), 0);
    ASSERT_EQ(pdfAttachFileExA(pdf.h, "ab", 2, "dir\\a.txt", "d"), 1);
    ASSERT_EQ(pdfAttachFileExW(pdf.h, "c", 1, W(u"caf\u00e9.txt"), nullptr), 2);
    // The file was attached by its wide name and is found by the narrow one, where the single byte
    // 0xE9 stands for the é. The answer is its index 1, not its handle 2.
    EXPECT_EQ(pdfFindEmbeddedFileA(pdf.h, "caf\xE9.txt"), 1);
    // The name was given as dir\a.txt, and only the part after the backslash was kept.
    EXPECT_EQ(pdfFindEmbeddedFileA(pdf.h, "a.txt"), 0);
    EXPECT_EQ(pdfFindEmbeddedFileA(nullptr, "a.txt"), -1);
    EXPECT_EQ(pdfGetEmbeddedFileCount(pdf.h), 2);
    EXPECT_EQ(pdfSetEmbeddedFileStrPropertyA(pdf.h, 1, 0, "new"), 1);
    EXPECT_EQ(pdfSetEmbeddedFileStrPropertyA(pdf.h, 1, 3, "new"), 0);
    // The three calls differ in one argument at a time: the first fails for its relationship 6,
    // the second for the handle 3 that does not exist, and the third has both right.
    EXPECT_EQ(pdfAssociateEmbFile(pdf.h, nullptr, nullptr, 6, 1), 0);
    EXPECT_EQ(pdfAssociateEmbFile(pdf.h, nullptr, nullptr, 5, 3), 0);
    EXPECT_EQ(pdfAssociateEmbFile(pdf.h, nullptr, nullptr, 5, 1), -1);
    ASSERT_EQ(pdfDeleteEmbeddedFile(pdf.h, 1), -1);
    TEmbFileInfo info;
    EXPECT_EQ(pdfGetEmbeddedFile(pdf.h, 1, &info), 0);
    EXPECT_EQ(pdfFindEmbeddedFileA(pdf.h, ""), -1);  // a deleted file has no name to be found by
    EXPECT_EQ(pdfGetEmbeddedFile(pdf.h, 1, nullptr), 0);
}

TEST(AttachmentExports, CollectionAndLists) {
    Pdf pdf;
    pdfAttachFileExA(pdf.h, "x", 1, "a.txt", "");
    // Items are refused until the document has a collection; the same call succeeds further down.
    EXPECT_EQ(pdfCreateColItemStringA(pdf.h, 1, "k", "v", nullptr), 0);
    EXPECT_EQ(pdfCreateCollection(pdf.h, 2), -1);
    // A second collection is refused, and the first stays in place.
    EXPECT_EQ(pdfCreateCollection(pdf.h, 2), 0);
    EXPECT_EQ(pdfCreateColItemStringA(pdf.h, 1, nullptr, "v", nullptr), 0);
    EXPECT_EQ(pdfCreateColItemStringA(pdf.h, 1, "k", "v", nullptr), -1);
    EXPECT_EQ(pdfCreateCollectionFieldA(pdf.h, 2, 0, "File", "key", 1, 0), 1);
    EXPECT_EQ(pdfSetColSortField(pdf.h, 1, 1), -1);
    TCollectionInfo info;
    ASSERT_EQ(pdfGetCollectionInfo(pdf.h, &info), -1);
    EXPECT_EQ(info.structSize, 40);
    EXPECT_EQ(info.view, 2);
    // The sort field is set by its handle but reported by its key, so "key" is expected and not
    // the caption "File".
    EXPECT_STREQ(info.sortKey, "key");
    EXPECT_EQ(pdfAddFileCommentA(pdf.h, nullptr), 0);
    EXPECT_EQ(pdfAddFileCommentA(pdf.h, ""), 0);
    EXPECT_EQ(pdfAddFileCommentA(pdf.h, "note"), -1);
    // List names ignore case, so all three spellings mean one list. Adding returns the number of
    // entries after the call, and clearing returns how many were removed.
    EXPECT_EQ(pdfAddToFileListA(pdf.h, "LIST", "a"), 1);
    EXPECT_EQ(pdfAddToFileListA(pdf.h, "list", "b"), 2);
    EXPECT_EQ(pdfClearFileListA(pdf.h, "List"), 2);
}

TEST(DocumentPartExports, RootNodesAndLgiTexts) {
    Pdf pdf;
    const char* names[] = {"Doc", nullptr};
    EXPECT_EQ(pdfAddDPartNode(pdf.h, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(pdfCreateDPartRoot(pdf.h, names, 0, 0), 0);
    // The array has only two entries, so a count of 1025 must be refused before the names are
    // read.
    EXPECT_EQ(pdfCreateDPartRoot(pdf.h, names, 1025, 0), 0);
    EXPECT_EQ(pdfHaveDPartRoot(pdf.h), 0);
    // A null entry among the names is accepted.
    EXPECT_EQ(pdfCreateDPartRoot(pdf.h, names, 2, 1), -1);
    EXPECT_EQ(pdfCreateDPartRoot(pdf.h, names, 1, 0), 0);
    EXPECT_EQ(pdfHaveDPartRoot(pdf.h), -1);
    EXPECT_EQ(pdfAddDPartNode(pdf.h, 0, 0, 0, "m"), 1);
    EXPECT_EQ(pdfAddDPartNode(pdf.h, 3, 0, 0, "m"), 0);
    EXPECT_EQ(pdfDeleteDPartNode(pdf.h, 1), -1);
    EXPECT_EQ(pdfDeleteDPartNode(pdf.h, 1), 0);

    EXPECT_EQ(pdfAddLGIDictToPageA(pdf.h, "<</A 1>>"), 1);
    EXPECT_EQ(pdfAddLGIDictToPageA(pdf.h, "<</B 2>>"), 2);
    EXPECT_EQ(pdfGetPageLGIDictCount(pdf.h), 2);
    // An index out of range gives an empty string, while a null document handle gives a null
    // pointer two lines below.
    EXPECT_STREQ(pdfGetPageLGIDictContentA(pdf.h, 5), "");
    // Character 3 of "<</B 2>>" is the B, which is enough to show that index 1 is the second
    // dictionary.
    EXPECT_EQ(pdfGetPageLGIDictContentW(pdf.h, 1)[3], u'B');
    EXPECT_EQ(pdfGetPageLGIDictContentA(nullptr, 0), nullptr);
    EXPECT_EQ(pdfDeletePageLGIDict(pdf.h, 0), 1);
    // Deleting index 0 moves the later dictionaries down, so the second is now read at 0.
    EXPECT_STREQ(pdfGetPageLGIDictContentA(pdf.h, 0), "<</B 2>>");
    pdfEndPage(pdf.h);
    // With the page ended there is no open page to take the dictionary.
    EXPECT_EQ(pdfAddLGIDictToPageA(pdf.h, "<<>>"), 0);
}

TEST(DocumentPartExports, NewDocumentStartsEmpty) {
    Pdf pdf;
    const char* names[] = {"Doc"};
    pdfCreateDPartRoot(pdf.h, names, 1, 0);
    pdfAddLGIDictToPageA(pdf.h, "<<>>");
    pdfCreateArticleThreadA(pdf.h, "t");
    pdfCreateOCGA(pdf.h, "a", nullptr, 1);
    pdfAttachFileExA(pdf.h, "x", 1, "a.txt", "");
    pdfAddToFileListA(pdf.h, "l", "e");
    // The same handle goes on to a new document, so whatever the calls above stored must be
    // dropped here.
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, nullptr), -1);
    pdfAppend(pdf.h);
    EXPECT_EQ(pdfHaveDPartRoot(pdf.h), 0);
    EXPECT_EQ(pdfGetPageLGIDictCount(pdf.h), 0);
    EXPECT_EQ(pdfAddArticle(pdf.h, 0, 0, 1, 1), 0);
    EXPECT_EQ(pdfGetOCGCount(pdf.h), 0);
    EXPECT_EQ(pdfGetEmbeddedFileCount(pdf.h), 0);
    // The answer is the list's length: 1 shows that the old entry is gone, as a surviving one
    // would give 2.
    EXPECT_EQ(pdfAddToFileListA(pdf.h, "l", "e"), 1);
}

TEST(ThreadExports, BeadsGoToTheLastThread) {
    Pdf pdf;
    // An article needs a thread, so it is refused before the first one is created.
    EXPECT_EQ(pdfAddArticle(pdf.h, 0, 0, 1, 1), 0);
    EXPECT_EQ(pdfCreateArticleThreadA(pdf.h, "one"), 1);
    EXPECT_EQ(pdfCreateArticleThreadW(pdf.h, W(u"\u0434\u0432\u0430")), 2);
    EXPECT_EQ(pdfAddArticle(pdf.h, 0, 0, 1, 1), 1);
    EXPECT_EQ(pdfAddArticle(pdf.h, 0, 0, 1, 1), 2);
}

// The y of every "x y Td" in the page content.
std::vector<double> LineYs(void* pdf) {
    const uint8_t* buffer = nullptr;
    const int32_t size = pdfGetContent(pdf, &buffer);
    // A size of 0 or less becomes an empty string; a negative one passed on as a length would turn
    // into a huge number.
    std::istringstream in(std::string(reinterpret_cast<const char*>(buffer), size > 0 ? size : 0));
    std::vector<double> ys;
    std::string last, token;
    while (in >> token) {
        // In "50 700 Td" the token before the operator is the y. The previous token must therefore
        // be updated only after this check.
        if (token == "Td") ys.push_back(std::stod(last));
        last = token;
    }
    return ys;
}

TEST(ContinuedText, LinesMoveDownByLeadingOrFontSize) {
    const struct {
        double leading;
        double size;
        double step;
    } cases[] = {{0, 10, 12}, {15, 10, 15}};
    // With no leading set the step is 1.2 times the font size, 12 for size 10; a leading of 15 is
    // used as it is.
    for (const auto& c : cases) {
        Pdf pdf;
        ASSERT_NE(pdfSetFontA(pdf.h, "Helvetica", 0, 0, c.size), 0);
        pdfSetLeading(pdf.h, c.leading);
        EXPECT_EQ(pdfAddContinueTextA(pdf.h, "off"), 0);
        EXPECT_EQ(pdfBeginContinueText(pdf.h, 50, 700), 1);
        EXPECT_EQ(pdfAddContinueTextA(pdf.h, "one"), 1);
        EXPECT_EQ(pdfAddContinueTextA(pdf.h, ""), 1);  // an empty line still moves down
        EXPECT_EQ(pdfAddContinueTextW(pdf.h, W(u"three")), 1);
        EXPECT_EQ(pdfEndContinueText(pdf.h), 1);
        // Ending twice is harmless and gives the same answer.
        EXPECT_EQ(pdfEndContinueText(pdf.h), 1);
        const std::vector<double> ys = LineYs(pdf.h);
        // Three lines were added but the empty one writes no Td, so only two positions appear.
        ASSERT_EQ(ys.size(), 2u) << c.leading;
        EXPECT_NEAR(ys[0], 700, 1e-6);
        // The third line lies two steps below the first: 700 - 24 = 676 without a leading and 700
        // - 30 = 670 with 15.
        EXPECT_NEAR(ys[1], 700 - 2 * c.step, 1e-6);
    }
}

}  // namespace

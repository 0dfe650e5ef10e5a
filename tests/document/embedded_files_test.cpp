// Attachments: text rules, file reading, the table and portfolio records.

#include "document/embedded_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/doc.h"
#include "document/page_extras.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace zorva;

// Text that starts with FE FF is read as big-endian UTF-16 and each unit is cut to its low byte,
// so U+0410 becomes 0x10. FF FE is not taken as a mark and passes through unchanged.
TEST(AttachmentText, NarrowPdfText) {
    // Strings with zero bytes are built with an explicit length; from a plain literal they would
    // end at the first zero.
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xFE\xFF", ""},
        {std::string("\xFE\xFF\0A\0B", 6), "AB"},
        {std::string("\xFE\xFF\x04\x10\0", 5), "\x10"},  // odd last byte dropped
        {"\xFF\xFE", "\xFF\xFE"},
    };
    for (const auto& c : cases) EXPECT_EQ(NarrowPdfText(c.in), c.out) << c.in;
}

// Both slashes separate, and the last one decides. UTF-16 text has to be searched by whole units:
// U+042F is the bytes 04 2F, and its second byte must not count as a slash. In the fourth case the
// ten bytes hold d, slash, U+042F and x; the result is the mark plus the last two units, six
// bytes. When no name follows the separator the mark goes too.
TEST(AttachmentText, BaseFileName) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"dir/sub\\report.txt", "report.txt"},
        {"report.txt", "report.txt"},
        {"dir/", ""},
        {std::string("\xFE\xFF\0d\0/\x04\x2F\0x", 10), std::string("\xFE\xFF\x04\x2F\0x", 6)},
        {std::string("\xFE\xFF\0d\0\\", 6), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(BaseFileName(c.in), c.out) << c.in;
}

// Only the part after the last dot counts, without regard to ASCII case, so a.pdf.bak is not a
// PDF. An extension missing from the list, such as htm, and a name without a dot both get the
// general binary type.
TEST(AttachmentText, MimeTypes) {
    const struct {
        const char *name, *type;
    } cases[] = {
        {"Invoice.PDF", "application/pdf"},
        {"a.xml", "text/xml"},
        {"a.TXT", "text/plain"},
        {"a.csv", "text/csv"},
        {"a.html", "text/html"},
        {"data.htm", "application/octet-stream"},
        {"a.json", "application/json"},
        {"a.jpeg", "image/jpeg"},
        {"a.JPG", "image/jpeg"},
        {"a.png", "image/png"},
        {"a.tif", "image/tiff"},
        {"a.tiff", "image/tiff"},
        {"README", "application/octet-stream"},
        {"a.pdf.bak", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_STREQ(MimeTypeOf(c.name), c.type) << c.name;
}

// Text whose units all fit in one byte stays one byte per character. A unit above U+00FF, such as
// U+042F, turns the result into big-endian UTF-16 with its mark.
TEST(AttachmentText, PdfTextOnlyWhenNeeded) {
    EXPECT_EQ(PdfTextFromU16(u"caf\u00e9"), "caf\xE9");
    EXPECT_EQ(PdfTextFromU16(u"\u042F"), "\xFE\xFF\x04\x2F");
}

TEST(AttachmentFiles, ReadWholeFileReportsReadErrors) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("empty"), "");
    testsupport::WriteFile(dir.Path("one"), "x");
    std::filesystem::create_directory(dir.Path("folder"));
    // A value that no file here contains, to show that the three failed reads leave the output
    // alone. Reading the empty file is a success and does clear it.
    std::string out = "kept";
    // On some systems a directory can be opened like a file and fails only when it is read, so a
    // successful open is not enough.
    EXPECT_FALSE(ReadWholeFileStr(dir.Path("folder"), out));
    EXPECT_FALSE(ReadWholeFileStr(dir.Path("missing"), out));
    EXPECT_FALSE(ReadWholeFileStr("", out));
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(ReadWholeFileStr(dir.Path("empty"), out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(ReadWholeFileStr(dir.Path("one"), out));
    EXPECT_EQ(out, "x");
}

class AttachDoc : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(doc.ResetNewDocument("")); }
    // Looks the part up on each call, so tests can go on using it after they reset the document.
    Attachments& files() { return doc.Part<Attachments>(); }
    TRuzuvAduDoc doc;
};

TEST_F(AttachDoc, TableKeepsHandlesAcrossDeletion) {
    // An empty name is refused with 0 and uses up no handle: the next file gets 1.
    EXPECT_EQ(files().AttachFileBuf("", "", "x"), 0u);
    EXPECT_EQ(files().AttachFileBuf("a/b\\report.txt", "d", "1"), 1u);
    // Equal names are allowed and get separate handles. A search finds the first of them.
    EXPECT_EQ(files().AttachFileBuf("report.txt", "", ""), 2u);
    EXPECT_EQ(files().AttachFileBuf("b.txt", "", "22"), 3u);
    // The search answers a position counted from 0, or -1, while the other calls take handles
    // counted from 1: b.txt has handle 3 and position 2. A UTF-16 search name matches the same
    // name stored as bytes.
    EXPECT_EQ(files().FindEmbeddedFileH("report.txt"), 0);
    EXPECT_EQ(files().FindEmbeddedFileH(std::string("\xFE\xFF\0b\0.\0t\0x\0t", 12)), 2);
    std::string data;
    EXPECT_TRUE(files().GetEmbFileDataH(2, data));  // an empty file is a file
    EXPECT_EQ(data, "");
    // Deletion leaves the slot in place, so handle 3 still names b.txt afterwards. Removing the
    // entry would shift later files onto handles already given out.
    ASSERT_TRUE(files().DeleteEmbFileH(1));
    EXPECT_FALSE(files().DeleteEmbFileH(1));
    EXPECT_FALSE(files().GetEmbFileDataH(1, data));
    std::string name;
    uint64_t size = 9;
    EXPECT_FALSE(files().GetEmbFileNodeH(1, name, size));
    ASSERT_TRUE(files().GetEmbFileNodeH(3, name, size));
    EXPECT_EQ(name, "b.txt");
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(files().FindEmbeddedFileH(""), -1);  // the deleted file is not found
    // Property 2 is the file name. It cannot be set on a deleted file, which would bring that file
    // back to searches, nor be made empty. Property 3 is not accepted.
    EXPECT_FALSE(files().SetEmbFileStrProp(1, 2, "revived.txt"));
    EXPECT_FALSE(files().SetEmbFileStrProp(3, 2, ""));
    EXPECT_TRUE(files().SetEmbFileStrProp(3, 2, "c.txt"));
    EXPECT_FALSE(files().SetEmbFileStrProp(3, 3, "x"));
    EXPECT_EQ(files().FindEmbeddedFileH("c.txt"), 2);
}

// Fields and items are refused until the collection exists, and a document takes one collection:
// the second call fails and the view stays 2.
TEST_F(AttachDoc, CollectionNeedsItsRecord) {
    files().AttachFileBuf("a.txt", "", "1");
    EXPECT_EQ(files().CreateCollectionFieldH(1, 0, "Name", "", true, true), 0u);
    EXPECT_FALSE(files().CreateColItemH(1, "k", false, "v", 0, ""));
    ASSERT_TRUE(files().CreateCollectionH(2));
    EXPECT_FALSE(files().CreateCollectionH(3));
    EXPECT_EQ(files().CreateCollectionFieldH(1, 0, "Name", "", true, true), 1u);
    // Sorting names a field by its handle, so handle 2 fails while there is one field.
    EXPECT_FALSE(files().SetColSortFieldH(2, true));
    EXPECT_TRUE(files().SetColSortFieldH(1, false));
    EXPECT_FALSE(files().SetColDefFileH(2));
    EXPECT_TRUE(files().SetColDefFileH(1));
    files().AttachFileBuf("b.txt", "", "2");
    ASSERT_TRUE(files().DeleteEmbFileH(2));
    // A deleted file can be neither the default file nor the owner of an item. The refusal keeps
    // the earlier choice, so the initial file below is still 1.
    EXPECT_FALSE(files().SetColDefFileH(2));
    EXPECT_FALSE(files().CreateColItemH(2, "k", false, "v", 0, ""));
    int32_t initial = 0, view = 0;
    std::string key;
    ASSERT_TRUE(files().GetCollectionInfoH(initial, view, key));
    EXPECT_EQ(initial, 1);
    EXPECT_EQ(view, 2);
    // The field was created with an empty key, and its name is reported instead.
    EXPECT_EQ(key, "Name");
}

// Adding answers the new length of the list and clearing answers how many entries went, so a
// second clear gives 0.
TEST_F(AttachDoc, FileListsIgnoreAsciiCaseAndResetClearsEverything) {
    EXPECT_EQ(files().AddToFileListH("Forms", "a"), 1);
    EXPECT_EQ(files().AddToFileListH("FORMS", "b"), 2);
    EXPECT_EQ(files().AddToFileListH("", "b"), 0);
    EXPECT_EQ(files().ClearFileListH("forms"), 2);
    EXPECT_EQ(files().ClearFileListH("forms"), 0);
    // Fill the tables first, so that finding them empty afterwards is the work of the reset.
    files().AttachFileBuf("a", "", "1");
    files().CreateCollectionH(0);
    files().CreateColItemH(1, "k", false, "v", 0, "");
    files().AddFileCommentH("c");
    ASSERT_TRUE(doc.ResetNewDocument(""));
    const EmbeddedFileTables& t = files().tables;
    EXPECT_TRUE(t.files.empty() && t.items.empty() && t.headerComments.empty() && t.fileLists.empty());
    EXPECT_FALSE(t.collection);
}

// The exports take 16-bit text as uint16_t, while u"" literals are char16_t; the units are passed
// on unchanged.
const uint16_t* U16(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

TEST(AttachmentExports, WideDisplayTextKeepsEveryCharacter) {
    testsupport::DocWithPage pdf;
    auto& doc = testsupport::DocOf(pdf.h);
    const uint16_t* cyrillic = U16(u"\u0434\u0430");  // two units above U+00FF
    const std::string pdfText("\xFE\xFF\x04\x34\x04\x30", 6);
    // Calls that create something answer its handle, here 1; plain success is -1.
    ASSERT_EQ(pdfAttachFileExW(pdf.h, "x", 1, U16(u"a.txt"), cyrillic), 1);
    ASSERT_EQ(pdfCreateCollection(pdf.h, 0), -1);
    ASSERT_EQ(pdfCreateCollectionFieldW(pdf.h, 7, 0, cyrillic, "k", 1, 1), 1);
    ASSERT_EQ(pdfCreateColItemStringW(pdf.h, 1, "k", cyrillic, U16(u"caf\u00e9")), -1);
    ASSERT_EQ(pdfCreateArticleThreadW(pdf.h, cyrillic), 1);
    // Renames the file attached as a.txt, so the name checked below comes from this call and the
    // description from the attach call.
    ASSERT_EQ(pdfSetEmbeddedFileStrPropertyW(pdf.h, 1, 2, cyrillic), 1);
    const auto& t = doc.Part<zorva::Attachments>().tables;
    EXPECT_EQ(t.files[0].description, pdfText);
    EXPECT_EQ(t.files[0].name, pdfText);
    EXPECT_EQ(t.schema[0].name, pdfText);
    EXPECT_EQ(t.items[0].text, pdfText);
    EXPECT_EQ(t.items[0].prefix, "caf\xE9");  // Latin-1 text stays bytes
    // Article threads are kept in another part of the document than attachments, but their titles
    // follow the same text rule.
    EXPECT_EQ(doc.Part<zorva::PageExtras>().tables.threads[0].title, pdfText);
}

}  // namespace

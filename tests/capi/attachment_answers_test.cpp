// Answers of the attachment exports about files that were deleted, never
// existed, hold no bytes or came from an import file.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using testsupport::LastMessage;

namespace {

using testsupport::BuildPdf;
using testsupport::StreamObj;

// The cast copies nothing, so the result points into the caller's string and is valid only as long
// as that string is.
const uint16_t* W(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

// Ends the page and writes the document to path; qpdf must find it clean.
void Save(void* pdf, const std::string& path) {
    // An ASSERT that fails here returns from Save alone and the calling test runs on, so what
    // follows a Save call must cope with a file that was not written. The order is fixed: the page
    // has to end before the output file is opened and closed.
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfOpenOutputFileA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

// The attachment names qpdf lists, one per line.
std::string QpdfAttachments(const std::string& path) {
    // The exit status is checked softly, so when qpdf fails its output still reaches the caller's
    // comparison.
    const testsupport::ToolResult listed = testsupport::RunTool({"qpdf", "--list-attachments", path});
    EXPECT_EQ(listed.status, 0) << listed.output;
    std::string names;
    // qpdf prints the name, an arrow and the object, as in "b.txt -> 8,0", and only the part
    // before the arrow is kept. A line without an arrow is kept whole, because find gives npos, so
    // an unexpected message makes the comparison fail instead of vanishing.
    for (const std::string& line : testsupport::SplitLines(listed.output))
        names += line.substr(0, line.find(" -> ")) + "\n";
    return names;
}

TEST(AttachmentAnswers, DeletedFilesAreRefusedAndStayDeleted) {
    testsupport::DocWithPage pdf;
    // Handles count from 1 in the order of attaching, so file 1 is the one deleted below and file
    // 2 is the neighbour that must survive.
    ASSERT_EQ(pdfAttachFileExA(pdf.h, "one", 3, "a.txt", ""), 1);
    ASSERT_EQ(pdfAttachFileExA(pdf.h, "two", 3, "b.txt", ""), 2);
    // The item calls in the table need a collection. Without one they would be refused for that
    // reason, and the deleted file would not be what is tested.
    ASSERT_EQ(pdfCreateCollection(pdf.h, 0), -1);
    ASSERT_EQ(pdfDeleteEmbeddedFile(pdf.h, 1), -1);
    void* const p = pdf.h;
    // Each expected message starts with the export's name without its A or W, and the three item
    // exports share the one prefix CreateColItem.
    const std::string gone = ": The embedded file 1 was deleted!";
    const struct {
        const char* what;
        std::function<int32_t()> call;
        std::string message;
    } cases[] = {
        {"rename", [&] { return pdfSetEmbeddedFileStrPropertyA(p, 1, 2, "back.txt"); },
         "SetEmbeddedFileStrProperty" + gone},
        {"rename W", [&] { return pdfSetEmbeddedFileStrPropertyW(p, 1, 2, W(u"back.txt")); },
         "SetEmbeddedFileStrProperty" + gone},
        {"describe", [&] { return pdfSetEmbeddedFileStrPropertyA(p, 1, 0, "d"); },
         "SetEmbeddedFileStrProperty" + gone},
        {"relate", [&] { return pdfSetEmbeddedFileStrPropertyA(p, 1, 1, "Data"); },
         "SetEmbeddedFileStrProperty" + gone},
        {"associate", [&] { return pdfAssociateEmbFile(p, nullptr, nullptr, ZORVA_AF_DATA, 1); },
         "AssociateEmbFile" + gone},
        {"initial file", [&] { return pdfSetColDefFile(p, 1); }, "SetColDefFile" + gone},
        {"text item", [&] { return pdfCreateColItemStringA(p, 1, "k", "v", nullptr); },
         "CreateColItem" + gone},
        {"number item", [&] { return pdfCreateColItemNumber(p, 1, "k", nullptr, 2); },
         "CreateColItem" + gone},
        {"date item", [&] { return pdfCreateColItemDate(p, 1, "k", 3, nullptr); }, "CreateColItem" + gone},
        // An empty name is what marks a deleted file.
        {"empty name", [&] { return pdfSetEmbeddedFileStrPropertyA(p, 2, 2, ""); },
         "SetEmbeddedFileStrProperty: The file name must not be empty!"},
        {"empty name W", [&] { return pdfSetEmbeddedFileStrPropertyW(p, 2, 2, W(u"")); },
         "SetEmbeddedFileStrProperty: The file name must not be empty!"},
    };
    // The log is cleared before each call because neighbouring cases expect the same text: a call
    // that returned 0 without reporting would otherwise pass on the message of the case before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pdfClearErrorLog(p);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(LastMessage(p), c.message);
    }

    TEmbFileInfo info;
    // Deleting does not renumber: handle 1 stays refused and handle 2 still names b.txt.
    EXPECT_EQ(pdfGetEmbeddedFile(p, 1, &info), 0);
    ASSERT_EQ(pdfGetEmbeddedFile(p, 2, &info), -1);
    EXPECT_STREQ(static_cast<const char*>(info.name), "b.txt");
    TCollectionInfo collection;
    ASSERT_EQ(pdfGetCollectionInfo(p, &collection), -1);
    // 0 means no initial file, so the refused pdfSetColDefFile call on file 1 left nothing behind.
    EXPECT_EQ(collection.initialFile, 0);

    testsupport::TempDir dir;
    Save(p, dir.Path("out.pdf"));
    // Had one of the refused renames taken effect, file 1 would be listed here as back.txt.
    EXPECT_EQ(QpdfAttachments(dir.Path("out.pdf")), "b.txt\n");
}

TEST(AttachmentAnswers, DeletingTheInitialFileLeavesThePortfolioWithoutOne) {
    testsupport::DocWithPage pdf;
    ASSERT_EQ(pdfAttachFileExA(pdf.h, "one", 3, "a.txt", ""), 1);
    ASSERT_EQ(pdfAttachFileExA(pdf.h, "two", 3, "b.txt", ""), 2);
    ASSERT_EQ(pdfCreateCollection(pdf.h, 0), -1);
    // File 1 is made the initial file while it still exists, so it is the deletion on the next
    // line that has to clear the reference.
    ASSERT_EQ(pdfSetColDefFile(pdf.h, 1), -1);
    ASSERT_EQ(pdfDeleteEmbeddedFile(pdf.h, 1), -1);
    TCollectionInfo collection;
    ASSERT_EQ(pdfGetCollectionInfo(pdf.h, &collection), -1);
    EXPECT_EQ(collection.initialFile, 0);

    testsupport::TempDir dir;
    const std::string out = dir.Path("out.pdf");
    Save(pdf.h, out);
    // A portfolio without /D opens on its file list, not on a file that is gone.
    const std::string shown = testsupport::MutoolShowCompact(out, "trailer/Root/Collection");
    // /D occurs here in two roles, as the value of /View and as the key of the initial file. The
    // key is followed by a string, so the next check searches for "/D (" with the parenthesis; a
    // bare "/D" would also match the view.
    EXPECT_NE(shown.find("/View /D"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("/D ("), std::string::npos) << shown;
    EXPECT_EQ(QpdfAttachments(out), "b.txt\n");
}

TEST(AttachmentAnswers, EmptyFilesAreFilesAndDeletedOnesAreNotFound) {
    testsupport::DocWithPage pdf;
    ASSERT_EQ(pdfAttachFileExA(pdf.h, nullptr, 0, "empty.txt", "nothing inside"), 1);
    ASSERT_EQ(pdfAttachFileExA(pdf.h, "x", 1, "x.txt", ""), 2);
    TEmbFileInfo info;
    ASSERT_EQ(pdfGetEmbeddedFile(pdf.h, 1, &info), -1) << LastMessage(pdf.h);
    // An empty file answers with a null data pointer, so a caller has to tell success from failure
    // by the return value and not by the pointer.
    EXPECT_EQ(info.data, nullptr);
    EXPECT_EQ(info.length, 0);
    EXPECT_STREQ(static_cast<const char*>(info.name), "empty.txt");
    // The find exports answer a zero-based index while the other calls take a handle that starts
    // at 1: empty.txt has handle 1 and index 0. That is why "not found" is -1 and not 0.
    EXPECT_EQ(pdfFindEmbeddedFileA(pdf.h, "empty.txt"), 0);

    ASSERT_EQ(pdfDeleteEmbeddedFile(pdf.h, 1), -1);
    // No file is named "": the deleted one is not found under it.
    EXPECT_EQ(pdfFindEmbeddedFileA(pdf.h, ""), -1);
    EXPECT_EQ(pdfFindEmbeddedFileW(pdf.h, W(u"")), -1);
    EXPECT_EQ(pdfFindEmbeddedFileA(pdf.h, "empty.txt"), -1);
    // The deleted file keeps its slot, so x.txt stays at index 1 and index plus 1 is still its
    // handle.
    EXPECT_EQ(pdfFindEmbeddedFileA(pdf.h, "x.txt"), 1);
    pdfClearErrorLog(pdf.h);
    // A deleted handle and one that was never given out both return 0, and only the message tells
    // them apart.
    EXPECT_EQ(pdfGetEmbeddedFile(pdf.h, 1, &info), 0);
    EXPECT_EQ(LastMessage(pdf.h), "GetEmbeddedFile: The embedded file 1 was deleted!");
    EXPECT_EQ(pdfGetEmbeddedFile(pdf.h, 3, &info), 0);
    EXPECT_EQ(LastMessage(pdf.h), "GetEmbeddedFile: There is no embedded file with the handle 3!");
}

TEST(AttachmentAnswers, AttachingNeedsAFileNameAndTheBytesItWasGiven) {
    testsupport::DocWithPage pdf;
    void* const p = pdf.h;
    // Both the slash and the backslash count as separators, and a name that ends in one leaves
    // nothing to call the file.
    const std::string noName = "AttachFileEx: The name holds no file name after its last separator!";
    const struct {
        const char* what;
        std::function<int32_t()> call;
        std::string message;
    } cases[] = {
        {"folder", [&] { return pdfAttachFileExA(p, "x", 1, "dir/", ""); }, noName},
        {"folder W", [&] { return pdfAttachFileExW(p, "x", 1, W(u"d\u0456r\\"), nullptr); }, noName},
        {"no bytes", [&] { return pdfAttachFileExA(p, nullptr, 3, "a.txt", ""); },
         "AttachFileEx: The buffer must not be null when the size is not 0!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pdfClearErrorLog(p);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(LastMessage(p), c.message);
    }
    // The refused calls must not use up a handle either, which is why the next attachment gets 1.
    EXPECT_EQ(pdfGetEmbeddedFileCount(p), 0);
    // Nothing to copy is an empty file.
    EXPECT_EQ(pdfAttachFileExA(p, nullptr, 0, "empty.txt", ""), 1);
    // With size 0 the pointer does not matter: a buffer that is not null gives an empty file too.
    EXPECT_EQ(pdfAttachFileExA(p, "x", 0, "empty2.txt", ""), 2);
}

// A page with a file-attachment annotation; the file spec also stands in
// the /EmbeddedFiles tree. The stream is hex-encoded, so only the decoded
// bytes read "hello".
std::string FileWithAttachment() {
    // Objects are numbered by their place in the list, so 5 0 R is the file spec and 6 0 R its
    // stream. Inserting an entry means renumbering the references. The tree key tree.txt differs
    // from the file name dir/a.txt, so a test can see which of the two became the attachment's
    // name.
    return BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(tree.txt) 5 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /FileAttachment /Rect [10 10 30 30] /FS 5 0 R >>",
        "<< /Type /Filespec /F (dir/a.txt) /Desc (about it) /EF << /F 6 0 R >> >>",
        StreamObj("/Type /EmbeddedFile /Filter /ASCIIHexDecode", "68656c6c6f>"),
    });
}

TEST(AttachmentAnswers, FilesOfTheImportFileAnswerThroughTheExports) {
    const std::string file = FileWithAttachment();
    testsupport::PdfHandle pdf;
    ASSERT_EQ(pdfSetImportFlags(pdf.h, ZORVA_IMPORT_AS_PAGE | ZORVA_IMPORT_ANNOTATIONS), -1);
    // Here 0 is the answer for success, unlike the -1 of the calls around it.
    ASSERT_EQ(pdfOpenImportBuffer(pdf.h, file.data(), static_cast<uint32_t>(file.size())), 0);
    ASSERT_EQ(pdfImportPage(pdf.h, 1), 1);
    ASSERT_EQ(pdfGetAnnotCount(pdf.h), 1);
    // The one annotation holds one of the lowest handles; its file is loaded
    // when its record is asked for, and stays readable once the import file
    // is closed.
    ZorvaAnnotEx ex{};
    // The loop stops at the first handle that has a record. If none of 0 to 15 has one, annot ends
    // at 16 and the assertion below fails.
    uint32_t annot = 0;
    while (annot < 16 && pdfGetAnnotEx(pdf.h, annot, &ex) != -1) ++annot;
    ASSERT_LT(annot, 16u);
    EXPECT_EQ(ex.type, ZORVA_ANNOT_FILE_ATTACHMENT);
    // The file's handle is the annotation's handle plus 0x40000000, which keeps it apart from the
    // small handles of own attachments. Annotation 2 would give 1073741826.
    ASSERT_EQ(ex.embeddedFile, static_cast<int32_t>(0x40000000 + annot));
    // The import file is closed only after pdfGetAnnotEx has loaded the attachment; the reads
    // below then show that the bytes no longer depend on it.
    ASSERT_EQ(pdfCloseImportFile(pdf.h), -1);
    TEmbFileInfo info;
    ASSERT_EQ(pdfGetEmbeddedFile(pdf.h, ex.embeddedFile, &info), -1) << LastMessage(pdf.h);
    ASSERT_EQ(info.length, 5);
    EXPECT_EQ(std::string(static_cast<const char*>(info.data), 5), "hello");
    // The name comes from /F without its folder, not from the key in the tree.
    EXPECT_STREQ(static_cast<const char*>(info.name), "a.txt");
    EXPECT_EQ(info.nameIsWide, 0);
    // It is not one of the document's own attachments, which a host can change.
    EXPECT_EQ(pdfGetEmbeddedFileCount(pdf.h), 0);
    const std::string imported = "The embedded file " + std::to_string(ex.embeddedFile) +
                                 " belongs to an imported annotation and cannot be changed!";
    EXPECT_EQ(pdfSetEmbeddedFileStrPropertyA(pdf.h, ex.embeddedFile, 2, "b.txt"), 0);
    EXPECT_EQ(LastMessage(pdf.h), "SetEmbeddedFileStrProperty: " + imported);
    EXPECT_EQ(pdfDeleteEmbeddedFile(pdf.h, ex.embeddedFile), 0);
    EXPECT_EQ(LastMessage(pdf.h), "DeleteEmbeddedFile: " + imported);
    // Reading the file again shows that the refused rename and delete changed nothing.
    ASSERT_EQ(pdfGetEmbeddedFile(pdf.h, ex.embeddedFile, &info), -1);
    EXPECT_STREQ(static_cast<const char*>(info.name), "a.txt");
    // The handle of an annotation whose file was never loaded names nothing.
    EXPECT_EQ(pdfGetEmbeddedFile(pdf.h, ex.embeddedFile + 1, &info), 0);
    EXPECT_EQ(LastMessage(pdf.h), "GetEmbeddedFile: There is no embedded file with the handle " +
                                      std::to_string(ex.embeddedFile + 1) + "!");
}

TEST(AttachmentAnswers, TheImportFilesTreeBecomesOwnAttachments) {
    const std::string file = FileWithAttachment();
    testsupport::DocWithPage pdf;
    constexpr int32_t kImportAttachments = 0x00200000;
    ASSERT_EQ(pdfSetImportFlags(pdf.h, kImportAttachments), -1);
    ASSERT_EQ(pdfOpenImportBuffer(pdf.h, file.data(), static_cast<uint32_t>(file.size())), 0);
    // No page is imported here, so the attachment can come only from the catalog's /EmbeddedFiles
    // tree and not from the annotation.
    ASSERT_EQ(pdfImportCatalogObjects(pdf.h), -1);
    ASSERT_EQ(pdfCloseImportFile(pdf.h), -1);
    ASSERT_EQ(pdfGetEmbeddedFileCount(pdf.h), 1);
    TEmbFileInfo info;
    ASSERT_EQ(pdfGetEmbeddedFile(pdf.h, 1, &info), -1) << LastMessage(pdf.h);
    ASSERT_EQ(info.length, 5);
    EXPECT_EQ(std::string(static_cast<const char*>(info.data), 5), "hello");
    EXPECT_EQ(pdfFindEmbeddedFileA(pdf.h, "a.txt"), 0);
    // Unlike the file of an imported annotation, this one has an ordinary handle and may be
    // renamed.
    ASSERT_EQ(pdfSetEmbeddedFileStrPropertyA(pdf.h, 1, 2, "renamed.txt"), 1);

    testsupport::TempDir dir;
    Save(pdf.h, dir.Path("out.pdf"));
    // qpdf looks the attachment up by its key in the written tree, so this passes only if the key
    // follows the rename.
    const testsupport::ToolResult shown =
        testsupport::RunTool({"qpdf", "--show-attachment=renamed.txt", dir.Path("out.pdf")});
    EXPECT_EQ(shown.status, 0) << shown.output;
    EXPECT_EQ(shown.output, "hello");
}

}  // namespace

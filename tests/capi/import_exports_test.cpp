// The import exports at the boundary: the reversed results of the open
// exports, what each failure says, the close twins, the failure values of
// handles that are no document, and the import settings.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/handle_checks.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

// A file of the given pages, each with its number as text, written by a
// handle of its own; encrypted with AES-128 when user is not empty.
std::string WriteSource(const std::string& path, int pages, const std::string& user = "") {
    // The handle starts as a document written to path, so the file is complete on disk only after
    // one of the two closes below.
    testsupport::PdfHandle src(testsupport::Start::kDocument, path);
    for (int i = 1; i <= pages; ++i) {
        // The checks are EXPECT, since gtest's ASSERT macros return without a value and can't be
        // used in a function that returns a string. A failed step is reported and the path still
        // comes back.
        EXPECT_NE(pdfAppend(src.h), 0);
        EXPECT_GT(pdfSetFontA(src.h, "Helvetica", 0, 0, 24), 0);
        EXPECT_NE(pdfWriteTextA(src.h, ("Source page " + std::to_string(i)).c_str(), 50, 400), 0);
        EXPECT_NE(pdfEndPage(src.h), 0);
    }
    // Both closes answer -1 on success. With a user password the file also gets the owner password
    // "owner", so a later open without a password has to fail.
    if (user.empty())
        EXPECT_EQ(pdfCloseFile(src.h), -1);
    else
        EXPECT_EQ(pdfCloseFileEx(src.h, user.c_str(), "owner", 3, 0), -1);
    return path;
}

// Each export gets two handles that are no document: one already deleted, and a page object of a
// document that is still alive. The second shows that a valid pointer of the wrong kind is refused
// as well.
TEST(ImportExports, HandlesThatAreNoDocumentGiveTheFailureValues) {
    void* dead = pdfNewPDF();
    pdfDeletePDF(dead);
    // This document stays in scope through the loop, so page still belongs to a living document
    // when it is passed as a handle.
    testsupport::DocWithPage live;
    void* page = pdfGetPageObject(live.h, 1);
    ASSERT_NE(page, nullptr);
    // Spelled out as 16-bit units with a closing 0, because wchar_t is wider than 16 bits on some
    // platforms.
    const uint16_t wide[] = {'x', '.', 'p', 'd', 'f', 0};
    const char bytes[] = "%PDF-1.4";
    // These start at 5 so that a write by the failing link call would show in the checks after the
    // loop.
    double x = 5;
    int32_t dest = 5;
    for (void* h : {dead, page}) {
        // The three opening exports fail with -1 because 0 is their success value; the exports
        // after them fail with 0.
        EXPECT_EQ(pdfOpenImportFileA(h, "x.pdf", 0, nullptr), -1);
        EXPECT_EQ(pdfOpenImportFileW(h, wide, 0, nullptr), -1);
        EXPECT_EQ(pdfOpenImportBuffer(h, bytes, sizeof bytes), -1);
        EXPECT_EQ(pdfReOpenImportFile(h), 0);
        EXPECT_EQ(pdfCloseImportFile(h), 0);
        EXPECT_EQ(pdfCloseImportFileEx(h), 0);
        EXPECT_EQ(pdfImportPage(h, 1), 0);
        EXPECT_EQ(pdfImportPageEx(h, 1), 0);
        EXPECT_EQ(pdfImportPDFFile(h), 0);
        EXPECT_EQ(pdfImportPendingAnnots(h, 0), 0);
        EXPECT_EQ(pdfImportBookmarks(h), 0);
        EXPECT_EQ(pdfImportCatalogObjects(h), 0);
        EXPECT_EQ(pdfImportOCProperties(h), 0);
        EXPECT_EQ(pdfResolveBookmarkDest(h, 1), 0);
        // One variable serves as all four coordinates, so a changed value from any of them is
        // caught by a single check.
        EXPECT_EQ(pdfGetImportPageLink(h, 1, 0, &x, &x, &x, &x, &dest), 0);
        EXPECT_EQ(pdfGetImportPageLinkCount(h, 1), 0);
        EXPECT_EQ(pdfSetImportFlags(h, 1), 0);
        // A getter's 0 here is a failure value and not the default: a fresh document answers
        // 0x0FFFFFFE here and -1 for the exact password setting.
        EXPECT_EQ(pdfGetImportFlags(h), 0);
        EXPECT_EQ(pdfSetImportFlags2(h, 1), 0);
        EXPECT_EQ(pdfGetImportFlags2(h), 0);
        EXPECT_EQ(pdfSetUseGlobalImpFiles(h, 1), 0);
        EXPECT_EQ(pdfGetUseGlobalImpFiles(h), 0);
        EXPECT_EQ(pdfSetUseExactPwd(h, 1), 0);
        EXPECT_EQ(pdfGetUseExactPwd(h), 0);
        EXPECT_EQ(pdfSetMetaConvFlags(h, 1), 0);
        EXPECT_EQ(pdfGetMetaConvFlags(h), 0);
        EXPECT_EQ(pdfResetEncryptionSettings(h), 0);
    }
    EXPECT_EQ(x, 5);
    EXPECT_EQ(dest, 5);
}

// Every failing open runs on a handle that already has a good import file open. That lets the test
// check both the logged reason and the fact that a failed open still closes the earlier file.
TEST(ImportExports, OpenFailuresGiveMinusOneAndSayWhy) {
    testsupport::TempDir dir;
    const std::string good = WriteSource(dir.Path("good.pdf"), 1);
    const std::string text = dir.Path("text.pdf");
    testsupport::WriteFile(text, "plain text\n");
    const std::string missing = dir.Path("missing.pdf");
    const std::string base = dir.Path("");
    // Units above 0xFF keep their low byte in the message.
    std::vector<uint16_t> wideMissing(base.begin(), base.end());
    // 0x0441 has the low byte 0x41, which is 'A', so the message is expected to end in "A.pdf".
    // The closing 0 ends the path, as the export is given no length.
    for (uint16_t unit :
         {uint16_t(0x0441), uint16_t('.'), uint16_t('p'), uint16_t('d'), uint16_t('f'), uint16_t(0)})
        wideMissing.push_back(unit);
    // The flags are those of the logged entry: 0x20 for a file that is not found and 2 for one
    // that is not a PDF.
    struct Case {
        std::function<int32_t(void*)> open;
        std::string message;
        int32_t flags;
    };
    // The lambdas capture the paths by reference, so those strings must outlive the table.
    const std::vector<Case> cases = {
        {[&](void* p) { return pdfOpenImportFileA(p, missing.c_str(), 0, nullptr); },
         "Import file not found: " + missing, 0x20},
        {[&](void* p) { return pdfOpenImportFileW(p, wideMissing.data(), 0, ""); },
         "Import file not found: " + base + "A.pdf", 0x20},
        {[&](void* p) { return pdfOpenImportFileA(p, text.c_str(), 0, ""); },
         "Import file is not a valid PDF: " + text, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A new handle for each case keeps the log and the open import file of one case out of the
        // next.
        testsupport::PdfHandle pdf;
        ASSERT_EQ(pdfOpenImportFileA(pdf.h, good.c_str(), 0, nullptr), 0);
        EXPECT_EQ(c.open(pdf.h), -1);
        // The entry is read before the close below, so it is the one the failed open left.
        const testsupport::Logged last = testsupport::LastLogged(pdf.h);
        EXPECT_EQ(last.message, c.message);
        EXPECT_EQ(last.code, 0);
        EXPECT_EQ(last.flags, c.flags);
        // 0 means that nothing was open any more; had the good file survived the failed open, this
        // would be -1.
        EXPECT_EQ(pdfCloseImportFileEx(pdf.h), 0) << "the file open before was closed";
    }
}

// A null path is refused before the current import file is touched, while an empty buffer closes
// it first. pdfCloseImportFileEx tells the two apart: -1 when it closed something, 0 when nothing
// was open.
TEST(ImportExports, NullPathsAndEmptyBuffersFailAndOnlyTheBufferCloses) {
    testsupport::TempDir dir;
    const std::string good = WriteSource(dir.Path("good.pdf"), 1);
    const std::string bytes = testsupport::ReadFile(good);
    testsupport::PdfHandle pdf;
    ASSERT_EQ(pdfOpenImportBuffer(pdf.h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    EXPECT_EQ(pdfOpenImportFileA(pdf.h, nullptr, 0, nullptr), -1);
    EXPECT_EQ(pdfOpenImportFileW(pdf.h, nullptr, 0, nullptr), -1);
    EXPECT_EQ(pdfCloseImportFileEx(pdf.h), -1) << "a null path left the import file open";
    // The check above closed the import file, so it has to be opened again before the empty buffer
    // can be seen to close it.
    ASSERT_EQ(pdfOpenImportBuffer(pdf.h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    // The pointer is good and the size is 0; the last call of the test turns this round, with a
    // null pointer and a size of 10.
    EXPECT_EQ(pdfOpenImportBuffer(pdf.h, bytes.data(), 0), -1);
    EXPECT_EQ(pdfCloseImportFileEx(pdf.h), 0) << "an empty buffer closed it";
    EXPECT_EQ(pdfOpenImportBuffer(pdf.h, nullptr, 10), -1);
}

// pdfCloseImportFile answers -1 whether or not a file was open, so only its Ex twin can be used to
// find out. Reopening works from the file name remembered by the last open, even after a close.
TEST(ImportExports, CloseTwinsAndReopenAnswerAsTheirTable) {
    testsupport::TempDir dir;
    const std::string good = WriteSource(dir.Path("good.pdf"), 2);
    const std::string bytes = testsupport::ReadFile(good);
    testsupport::PdfHandle pdf;
    EXPECT_EQ(pdfCloseImportFile(pdf.h), -1) << "for any document";
    EXPECT_EQ(pdfCloseImportFileEx(pdf.h), 0) << "none was open";
    EXPECT_EQ(pdfReOpenImportFile(pdf.h), 0) << "nothing to reopen";
    ASSERT_EQ(pdfOpenImportFileA(pdf.h, good.c_str(), 0, nullptr), 0);
    EXPECT_EQ(pdfCloseImportFileEx(pdf.h), -1);
    // The file was closed just before, so success here shows that closing keeps the name.
    EXPECT_EQ(pdfReOpenImportFile(pdf.h), -1);
    ASSERT_EQ(pdfOpenImportBuffer(pdf.h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    // The name of good.pdf was still known before the buffer was opened; opening the buffer
    // dropped it, so there is nothing to reopen.
    EXPECT_EQ(pdfReOpenImportFile(pdf.h), 0) << "a buffer leaves no file name";
}

// The file name outlives a close but the password does not, so reopening an encrypted file fails
// as if no password had been given.
TEST(ImportExports, EncryptedFilesOpenWithTheirPasswordButNotByReopening) {
    testsupport::TempDir dir;
    const std::string enc = WriteSource(dir.Path("enc.pdf"), 1, "user");
    // qpdf checks the source first, so a failure further down can't come from a badly encrypted
    // file.
    ASSERT_EQ(testsupport::RunTool({"qpdf", "--password=user", "--check", enc}).status, 0);
    testsupport::PdfHandle pdf;
    EXPECT_EQ(pdfOpenImportFileA(pdf.h, enc.c_str(), 0, "wrong"), -1);
    EXPECT_EQ(testsupport::LastLogged(pdf.h).message,
              "Import file is encrypted: the password does not open " + enc);
    ASSERT_EQ(pdfOpenImportFileA(pdf.h, enc.c_str(), 0, "user"), 0);
    EXPECT_EQ(pdfCloseImportFileEx(pdf.h), -1);
    // The failure value is 0 here and not -1, since -1 is success for pdfReOpenImportFile.
    EXPECT_EQ(pdfReOpenImportFile(pdf.h), 0);
    EXPECT_EQ(testsupport::LastLogged(pdf.h).message,
              "Import file is encrypted: " + enc + " needs a password");
    // The failed reopening left no import file behind.
    EXPECT_EQ(pdfCloseImportFileEx(pdf.h), 0);
}

// Every export that opens a file says whether a password is missing or
// wrong, and only a file that is no PDF is called one; the analysis and
// the import of one file agree.
TEST(ImportExports, EveryOpeningExportTellsAMissingOrWrongPasswordApartFromDamage) {
    testsupport::TempDir dir;
    const std::string enc = WriteSource(dir.Path("enc.pdf"), 1, "user");
    const std::string bytes = testsupport::ReadFile(enc);
    const std::string damaged = dir.Path("damaged.pdf");
    // The header is there but no objects follow. Its case passes a password too, and the message
    // must still speak of an invalid PDF and not of the password.
    testsupport::WriteFile(damaged, "%PDF-1.4\nnothing else\n");
    // Each byte becomes one 16-bit unit, which gives the same path as long as the path is ASCII.
    // The string must stay alive as long as the pointer taken from it below.
    const std::u16string encW(enc.begin(), enc.end());
    const auto* wide = reinterpret_cast<const uint16_t*>(encW.c_str());
    const std::string out = dir.Path("out.pdf");
    // An empty password counts as a missing one, so a null and an empty password share this
    // message.
    const std::string missing = "Import file is encrypted: " + enc + " needs a password";
    const std::string wrong = "Import file is encrypted: the password does not open " + enc;
    // With the file opened by its user password first, for the exports
    // that open the import file again.
    auto opened = [&](void* p) { EXPECT_EQ(pdfOpenImportFileA(p, enc.c_str(), 0, "user"), 0); };
    // The calls return nothing because the cases differ in their result values; what is compared
    // is the last logged message.
    struct Case {
        const char* name;
        std::function<void(void*)> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"pdfOpenImportFileA, no password", [&](void* p) { pdfOpenImportFileA(p, enc.c_str(), 0, nullptr); },
         missing},
        {"pdfOpenImportFileA, empty password", [&](void* p) { pdfOpenImportFileA(p, enc.c_str(), 0, ""); },
         missing},
        {"pdfOpenImportFileA, wrong password",
         [&](void* p) { pdfOpenImportFileA(p, enc.c_str(), 0, "wrong"); }, wrong},
        {"pdfOpenImportFileW, wrong password", [&](void* p) { pdfOpenImportFileW(p, wide, 0, "wrong"); },
         wrong},
        {"pdfOpenImportFileA, damaged file", [&](void* p) { pdfOpenImportFileA(p, damaged.c_str(), 0, "x"); },
         "Import file is not a valid PDF: " + damaged},
        {"pdfOpenImportBuffer, encrypted",
         [&](void* p) { pdfOpenImportBuffer(p, bytes.data(), static_cast<uint32_t>(bytes.size())); },
         "Import buffer is encrypted: the buffer needs a password"},
        {"pdfOpenImportBuffer, no PDF", [&](void* p) { pdfOpenImportBuffer(p, "%PDF-1.4", 8); },
         "Import buffer is not a valid PDF"},
        {"pdfOpenImportBuffer, empty", [&](void* p) { pdfOpenImportBuffer(p, nullptr, 0); },
         "Import buffer is empty"},
        {"pdfReOpenImportFile",
         [&](void* p) {
             // Opening with the right password first gives the handle a file name to reopen, so
             // the message is about the password and not about a missing file.
             opened(p);
             pdfReOpenImportFile(p);
         },
         missing},
        {"pdfDecryptPDFA, wrong password",
         [&](void* p) {
             opened(p);
             pdfDecryptPDFA(p, out.c_str(), 0, "wrong");
         },
         "DecryptPDF: the password does not open " + enc + "!"},
        {"pdfReEncryptPDFA, wrong password",
         [&](void* p) {
             // The password under test is "wrong"; "n" and "o" are different strings, so the
             // expected message can't be met by mixing them up.
             opened(p);
             pdfReEncryptPDFA(p, out.c_str(), 0, "wrong", "n", "o", 3, 0);
         },
         "ReEncryptPDF: the password does not open " + enc + "!"},
        {"pdfAnalyseFileA, no password", [&](void* p) { pdfAnalyseFileA(p, enc.c_str(), nullptr); },
         "AnalyseFile: " + enc + " needs a password!"},
        {"pdfAnalyseFileA, wrong password", [&](void* p) { pdfAnalyseFileA(p, enc.c_str(), "wrong"); },
         "AnalyseFile: the password does not open " + enc + "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log starts afresh with each handle, so the last entry belongs to this case.
        testsupport::PdfHandle pdf;
        c.call(pdf.h);
        EXPECT_EQ(testsupport::LastLogged(pdf.h).message, c.message);
    }
    // The conversion names itself last; the entry before says why.
    testsupport::PdfHandle pdf;
    EXPECT_EQ(pdfConvertFileA(pdf.h, enc.c_str(), out.c_str(), 0, 0, nullptr, nullptr, "wrong", nullptr,
                              nullptr, nullptr),
              -2);
    const int32_t count = pdfGetErrLogMessageCount(pdf.h);
    // Without two entries the index below would be negative, so the test stops here.
    ASSERT_GE(count, 2);
    ZorvaErrLogRecord rec{};
    // Entries count from 0, so count - 2 is the one before the last: with two entries it is index
    // 0.
    ASSERT_EQ(pdfGetErrLogMessage(pdf.h, count - 2, &rec), -1);
    // A null message is turned into an empty string, as building a std::string from null is
    // undefined.
    EXPECT_EQ(std::string(rec.message ? rec.message : ""), wrong);
}

TEST(ImportExports, AbsentLinksLeaveOutputsAloneAndLayerImportAnswersForTheOpenFile) {
    testsupport::TempDir dir;
    const std::string good = WriteSource(dir.Path("good.pdf"), 1);
    testsupport::PdfHandle pdf;
    ASSERT_EQ(pdfOpenImportFileA(pdf.h, good.c_str(), 0, nullptr), 0);
    // Four different values, so that a swapped output shows as well as an overwritten one.
    double x1 = 1, y1 = 2, x2 = 3, y2 = 4;
    int32_t dest = 5;
    EXPECT_EQ(pdfGetImportPageLink(pdf.h, 1, 0, &x1, &y1, &x2, &y2, &dest), 0);
    EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}), std::vector<double>({1, 2, 3, 4}));
    EXPECT_EQ(dest, 5);
    EXPECT_EQ(pdfGetImportPageLinkCount(pdf.h, 1), 0);
    EXPECT_EQ(pdfImportPendingAnnots(pdf.h, 0), 0);
    EXPECT_EQ(pdfImportBookmarks(pdf.h), 0);  // the source has no outline
    EXPECT_EQ(pdfResolveBookmarkDest(pdf.h, 1), 0);
    // The source was written without any layers, yet the answer is -1: it depends on an import
    // file being open. After the close below, the same call gives 0.
    EXPECT_EQ(pdfImportOCProperties(pdf.h), -1);
    ASSERT_EQ(pdfCloseImportFile(pdf.h), -1);
    EXPECT_EQ(pdfImportOCProperties(pdf.h), 0);
}

// The two flag words are stored as given, with one exception: bit 0x100 in the second word, the
// page mode, also adds 0x8FFFFFFE to the first.
TEST(ImportExports, SettingsStoreWhatTheyAreGivenAndPageModeSetsTheFirstWord) {
    testsupport::PdfHandle pdf;
    EXPECT_EQ(pdfGetImportFlags(pdf.h), 0x0FFFFFFE);
    EXPECT_EQ(pdfGetImportFlags2(pdf.h), 0);
    EXPECT_EQ(pdfGetUseGlobalImpFiles(pdf.h), 0);
    EXPECT_EQ(pdfGetUseExactPwd(pdf.h), -1);
    EXPECT_EQ(pdfGetMetaConvFlags(pdf.h), 0);
    struct Case {
        int32_t first, second, firstAfter;
    };
    // The bits are added to the first word and don't replace it: 1 becomes 0x8FFFFFFF and
    // 0x70000000 becomes 0xFFFFFFFE. In the last case the second word lacks 0x100, so 0x12 stays
    // 0x12.
    const std::vector<Case> cases = {
        {0, 0x100, static_cast<int32_t>(0x8FFFFFFEu)},
        {1, 0x40000100, static_cast<int32_t>(0x8FFFFFFFu)},
        {0x70000000, 0x100, static_cast<int32_t>(0xFFFFFFFEu)},
        {0x12, 0x40000000, 0x12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        // The first word must be set before the second, as setting it afterwards would overwrite
        // the bits that page mode adds. The last case relies on this: 0x12 is stored while 0x100
        // is still set from the case before.
        EXPECT_EQ(pdfSetImportFlags(pdf.h, c.first), -1);
        EXPECT_EQ(pdfSetImportFlags2(pdf.h, c.second), -1);
        EXPECT_EQ(pdfGetImportFlags(pdf.h), c.firstAfter);
        EXPECT_EQ(pdfGetImportFlags2(pdf.h), c.second);
    }
    // Clearing the page-mode bit later leaves the first word as it is.
    pdfSetImportFlags(pdf.h, 0);
    pdfSetImportFlags2(pdf.h, 0x100);
    EXPECT_EQ(pdfSetImportFlags2(pdf.h, 0), -1);
    EXPECT_EQ(pdfGetImportFlags(pdf.h), static_cast<int32_t>(0x8FFFFFFEu));

    // The switch takes any nonzero value as on and reads back as -1, not as 7.
    EXPECT_EQ(pdfSetUseGlobalImpFiles(pdf.h, 7), -1);
    EXPECT_EQ(pdfGetUseGlobalImpFiles(pdf.h), -1);
    EXPECT_EQ(pdfSetUseExactPwd(pdf.h, 0), -1);
    EXPECT_EQ(pdfGetUseExactPwd(pdf.h), 0);
    // Unlike the switches above, this is a set of flags and reads back unchanged.
    EXPECT_EQ(pdfSetMetaConvFlags(pdf.h, 0x31), -1);
    EXPECT_EQ(pdfGetMetaConvFlags(pdf.h), 0x31);
}

TEST(ImportExports, GlobalImportFilesKeepTheImportFileAcrossANewDocument) {
    testsupport::TempDir dir;
    const std::string good = WriteSource(dir.Path("good.pdf"), 2);
    // The same steps run with the setting off and on, so the difference at the end comes from the
    // setting alone.
    for (int32_t global : {0, 1}) {
        SCOPED_TRACE(global);
        testsupport::PdfHandle pdf;
        pdfSetUseGlobalImpFiles(pdf.h, global);
        ASSERT_EQ(pdfOpenImportFileA(pdf.h, good.c_str(), 0, nullptr), 0);
        ASSERT_EQ(pdfCreateNewPDFA(pdf.h, ""), -1);
        // -1 means the import file was still open after the new document was created, 0 that it
        // had been dropped.
        EXPECT_EQ(pdfCloseImportFileEx(pdf.h), global ? -1 : 0);
    }
}

}  // namespace

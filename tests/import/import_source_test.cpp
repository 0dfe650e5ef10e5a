// The import file's lifecycle: opening from paths and buffers with the
// messages of each failure, reopening, closing with pages still imported
// lazily (their source is kept and serves them later), swapping a kept
// source in and out, and what a document reset does with the import file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "import/import_state.h"
#include "reader/pdf_fixture.h"
#include "support/doc_access.h"
#include "support/handle_checks.h"
#include "support/oracle.h"
#include "support/import_access.h"

namespace {

using namespace zorva;

// The literal does not fit a signed int, hence the unsigned suffix and the cast. It goes into
// settings.importFlags, while kLazy below belongs in settings.importFlags2; swapping the two would
// test something else.
constexpr int kPageMode = static_cast<int>(0x8FFFFFFEu);
constexpr int kLazy = 0x40000000;

// The tests look for this text again after decoding and after import, so it must stay plain
// drawing operators that can be compared byte for byte.
const std::string kContent = "0 0 m 100 100 l S";

// Objects are numbered by their place in the list, so the page is 3, its content 4, its resources
// 5 and the font 6. Inserting a body earlier means renumbering the references. /Length is taken
// from content, without the newline before endstream, so a caller may pass content of another
// size.
std::string OnePageFile(const std::string& content = kContent) {
    return fixture::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R /Resources 5 0 R >>",
                              "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                  "\nendstream",
                              "<< /Font << /F1 6 0 R >> >>",
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"})
        .bytes;
}

// The plain file encrypted by qpdf with AES-256 and a user password.
std::string EncryptedFile(const testsupport::TempDir& dir, const std::string& user) {
    // Both files go into the caller's directory under fixed names, so a plain.pdf a test put there
    // itself is overwritten. The reopen test does this without harm because its file holds the
    // same bytes.
    testsupport::WriteFile(dir.Path("plain.pdf"), OnePageFile());
    const testsupport::ToolResult r = testsupport::RunTool(
        {"qpdf", "--encrypt", user, "owner", "256", "--", dir.Path("plain.pdf"), dir.Path("enc.pdf")});
    // An ASSERT would not compile here, as it returns without a value. If qpdf fails, the test is
    // marked as failed but the path is still returned.
    EXPECT_EQ(r.status, 0) << r.output;
    return dir.Path("enc.pdf");
}

// Each test gets a fresh fixture, and so its own document and its own temporary directory. The
// helpers reach past the C interface to the document's import state, so tests can look at the
// source, the importer and the kept imports directly.
class ImportSource : public testsupport::WithDoc<testsupport::DocTest> {
protected:
    ImportState& State() { return ImportStateOf(Doc()); }
    bool OpenBuffer(const std::string& bytes) { return testsupport::OpenImportBytes(Doc(), bytes); }
    // Compares just the last entry of the log, so call it straight after the step that should
    // fail. In these tests flags is 0x20 for a path that does not exist and 2 for data or a
    // password that does not open.
    void ExpectLogged(const std::string& message, int32_t flags) {
        const testsupport::Logged last = testsupport::LastLogged(pdf);
        EXPECT_EQ(last.message, message);
        EXPECT_EQ(last.code, 0);
        EXPECT_EQ(last.flags, flags);
    }
    testsupport::TempDir dir;
};

TEST_F(ImportSource, FailedOpensSayWhyAndLeaveNoImportFileOpen) {
    const std::string text = dir.Path("notes.txt");
    testsupport::WriteFile(text, "just some text, no PDF here\n");
    const std::string empty = dir.Path("empty.pdf");
    testsupport::WriteFile(empty, "");
    struct Case {
        std::string path;
        std::string message;
        int32_t flags;
    };
    // An empty message marks the case whose wording may vary; its flags value is not looked at.
    const std::vector<Case> cases = {
        {dir.Path("missing.pdf"), "Import file not found: " + dir.Path("missing.pdf"), 0x20},
        {text, "Import file is not a valid PDF: " + text, 2},
        {empty, "Import file is not a valid PDF: " + empty, 2},
        // A directory exists, so it gets past the status test.
        {dir.Path(""), "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A good file is opened before each bad one, so that IsOpen() being false afterwards shows
        // the failed open closed it, not that nothing was open to begin with.
        ASSERT_TRUE(OpenBuffer(OnePageFile()));
        EXPECT_FALSE(State().OpenImportFileWithPwd(c.path, ""));
        EXPECT_FALSE(State().IsOpen()) << "the file open before is closed whatever the outcome";
        if (!c.message.empty()) {
            ExpectLogged(c.message, c.flags);
        } else {
            // A directory may be refused when it is opened or later, when no PDF is found in it,
            // so either message will do.
            const std::string logged = testsupport::LastLogged(pdf).message;
            EXPECT_TRUE(logged == "Cannot open import file: " + c.path ||
                        logged == "Import file is not a valid PDF: " + c.path)
                << logged;
        }
    }
}

TEST_F(ImportSource, WidePathsAreNarrowedToTheirLowBytesInMessagesAndTheRecordedName) {
    // U+0416 keeps its low byte 0x16; U+00E9 stays 0xE9.
    const std::u16string name = u"\u0416\u00E9.pdf";
    const std::string base = dir.Path("");
    // Widens the path byte by byte, which gives the right name as long as the temporary
    // directory's path is ASCII.
    std::u16string wide(base.begin(), base.end());
    wide += name;
    const std::string narrow = base + "\x16\xE9.pdf";
    // Nothing has been written under this name yet, so the open fails and the message shows the
    // narrowed form.
    EXPECT_FALSE(State().OpenImportFileWithPwdW(wide, ""));
    ExpectLogged("Import file not found: " + narrow, 0x20);

    // U+0416 is D0 96 in UTF-8 and U+00E9 is C3 A9. The file on disk therefore has a different
    // name from the narrow one recorded below, which no file bears.
    testsupport::WriteFile(base + "\xD0\x96\xC3\xA9.pdf", OnePageFile());  // the UTF-8 name
    ASSERT_TRUE(State().OpenImportFileWithPwdW(wide, ""));
    EXPECT_EQ(State().ctx.fileName, narrow);
    EXPECT_EQ(State().ctx.fileNameW, wide);
    State().CloseImportInternal();
    EXPECT_EQ(State().ctx.fileName, narrow) << "names stay after closing";
    // The reopen goes through the UTF-16 name, which names the file.
    EXPECT_TRUE(State().ReOpenImportFileH());
}

TEST_F(ImportSource, ReopenNeedsARecordedFileAndUsesAnEmptyPassword) {
    const std::string plain = dir.Path("plain.pdf");
    testsupport::WriteFile(plain, OnePageFile());
    EXPECT_FALSE(State().ReOpenImportFileH()) << "nothing recorded yet";
    ASSERT_TRUE(State().OpenImportFileWithPwd(plain, ""));
    EXPECT_TRUE(State().ReOpenImportFileH());
    EXPECT_TRUE(State().IsOpen());
    EXPECT_EQ(State().ctx.fileName, plain);

    // A buffer clears both names: nothing to reopen.
    ASSERT_TRUE(OpenBuffer(OnePageFile()));
    // With the names from the earlier path open still in place, a reopen would bring back
    // plain.pdf instead of the buffer's contents.
    EXPECT_TRUE(State().ctx.fileName.empty());
    EXPECT_TRUE(State().ctx.fileNameW.empty());
    EXPECT_FALSE(State().ReOpenImportFileH());

    // The right password opens an encrypted file; the reopen has none.
    const std::string enc = EncryptedFile(dir, "user");
    // A password that was given and refused is reported differently from a missing one; compare
    // the message after the reopen below.
    EXPECT_FALSE(State().OpenImportFileWithPwd(enc, "wrong"));
    ExpectLogged("Import file is encrypted: the password does not open " + enc, 2);
    ASSERT_TRUE(State().OpenImportFileWithPwd(enc, "user"));
    EXPECT_TRUE(State().ctx.source->encrypted);
    std::string content;
    ASSERT_TRUE(State().ctx.source->GetPageContentDecoded(0, content));
    EXPECT_EQ(content, kContent);
    // The reopen does not remember "user". It tries the empty password, fails, and leaves the file
    // that was open before closed as well.
    EXPECT_FALSE(State().ReOpenImportFileH());
    ExpectLogged("Import file is encrypted: " + enc + " needs a password", 2);
    EXPECT_FALSE(State().IsOpen());
}

TEST_F(ImportSource, TheExactPasswordSwitchDecidesWhetherPathOpensTryTheEmptyUserPassword) {
    // A file with an empty user password opens from a path only when the
    // exact-password switch is off; a buffer always tries the empty one.
    const std::string enc = EncryptedFile(dir, "");
    const std::string bytes = testsupport::ReadFile(enc);
    // With the switch on, "not it" is the one password tried and the open fails. With it off, the
    // same wrong password still leads to an open file, because the empty one is tried too.
    Doc().settings.useExactPassword = true;
    EXPECT_FALSE(State().OpenImportFileWithPwd(enc, "not it"));
    EXPECT_TRUE(OpenBuffer(bytes));
    Doc().settings.useExactPassword = false;
    EXPECT_TRUE(State().OpenImportFileWithPwd(enc, "not it"));
}

// A buffer that does not open says why, as a file does.
TEST_F(ImportSource, BufferOfNoBytesOrNoPdfFailsAndSaysWhy) {
    const std::string bytes = OnePageFile();
    ASSERT_TRUE(OpenBuffer(bytes));
    // Clearing the log first keeps an older entry from passing for the message expected next.
    pdfClearErrorLog(pdf);
    EXPECT_FALSE(State().OpenImportBufferH(reinterpret_cast<const uint8_t*>(bytes.data()), 0));
    EXPECT_FALSE(State().IsOpen());
    ExpectLogged("Import buffer is empty", 2);
    pdfClearErrorLog(pdf);
    // A null pointer counts as empty even when the size is not zero, just as a valid pointer with
    // size zero does above.
    EXPECT_FALSE(State().OpenImportBufferH(nullptr, bytes.size()));
    ExpectLogged("Import buffer is empty", 2);
    EXPECT_FALSE(OpenBuffer("%PDF-1.4 nothing else"));
    ExpectLogged("Import buffer is not a valid PDF", 2);
}

TEST_F(ImportSource, SmallFilesAreReadIntoMemoryAndEmptyOnesStayFileStreams) {
    const std::string small = dir.Path("small.pdf");
    testsupport::WriteFile(small, OnePageFile());
    const std::string none = dir.Path("none.pdf");
    testsupport::WriteFile(none, "");
    IPtr<IPdfStream> file = NewFileStream(small, 0);
    IPtr<IPdfStream> copy = SlurpIfSmall(file);
    ASSERT_TRUE(copy);
    // A different pointer with equal contents shows that a new stream was made. For the empty file
    // below, the same pointer shows that the stream was handed back as it came.
    EXPECT_NE(copy.get(), file.get());
    EXPECT_EQ(StreamContents(copy), OnePageFile());
    IPtr<IPdfStream> emptyFile = NewFileStream(none, 0);
    EXPECT_EQ(SlurpIfSmall(emptyFile).get(), emptyFile.get());
    EXPECT_FALSE(SlurpIfSmall(IPtr<IPdfStream>()));
}

TEST_F(ImportSource, ClosingWithALazyPageKeepsItsSourceWhichFillsThePageLater) {
    const std::string path = dir.Path("lazy.pdf");
    testsupport::WriteFile(path, OnePageFile());
    Doc().settings.importFlags = kPageMode;
    Doc().settings.importFlags2 = kLazy;
    ASSERT_TRUE(State().OpenImportFileWithPwd(path, ""));
    // Kept as a bare address to compare after the close: the kept import must hold this very
    // source, not a newly opened one.
    const PdfSourceDoc* source = State().ctx.source.get();
    ASSERT_EQ(State().ImportPageH(1), 1u);
    TRuzuvAduPage& page = *Doc().content.pages.back();
    ASSERT_TRUE(page.lazyFlags.load() & kPageNotMaterialized);
    EXPECT_TRUE(State().HasLazyPending());

    // Closing moves the source and its importer into an entry of retained and points the unfilled
    // page at that entry. The open context is left without source, importer or sink.
    State().CloseImportInternal();
    EXPECT_FALSE(State().IsOpen());
    EXPECT_FALSE(State().ctx.importer);
    EXPECT_FALSE(State().ctx.sink);
    ASSERT_EQ(State().retained.size(), 1u);
    RetainedImport* kept = State().retained[0].get();
    EXPECT_EQ(kept->ctx.source.get(), source);
    EXPECT_TRUE(kept->ctx.importer);
    EXPECT_EQ(kept->ctx.fileName, path);
    EXPECT_EQ(page.retainedImport, kept);
    EXPECT_FALSE(State().HasLazyPending()) << "a bound page no longer depends on an open file";

    // The file may go: the kept source reads from memory.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    // No import file is open now, so the page can be filled only through the import it was bound
    // to.
    MaterializeImportedPage(&Doc(), &page);
    EXPECT_FALSE(page.lazyFlags.load() & kPageNotMaterialized);
    ASSERT_TRUE(page.Content());
    EXPECT_NE(page.Content()->Buffer().find(kContent), std::string::npos) << page.Content()->Buffer();

    // A second close finds nothing to keep; the kept source lives until abandoned.
    State().CloseImportInternal();
    EXPECT_EQ(State().retained.size(), 1u);
    // The page still points at the kept import although it is already filled. Abandoning must
    // clear that pointer along with the entry, or it would dangle.
    State().AbandonLazyImports();
    EXPECT_TRUE(State().retained.empty());
    EXPECT_EQ(page.retainedImport, nullptr);
}

TEST_F(ImportSource, PendingAnnotationsAloneKeepTheSourceToo) {
    Doc().settings.importFlags = kPageMode;
    Doc().settings.importFlags2 = 0;
    ASSERT_TRUE(OpenBuffer(OnePageFile()));
    ASSERT_EQ(State().ImportPageH(1), 1u);
    TRuzuvAduPage& page = *Doc().content.pages.back();
    ASSERT_FALSE(State().HasLazyPending());
    // Content copied, annotations still queued.
    page.importSource = State().ctx.source.get();
    // store replaces the whole flag set, so pending annotations are the sole reason left to keep
    // the source.
    page.lazyFlags.store(kPageAnnotsPending);
    EXPECT_TRUE(State().HasLazyPending());
    State().CloseImportInternal();
    ASSERT_EQ(State().retained.size(), 1u);
    EXPECT_EQ(page.retainedImport, State().retained[0].get());
    State().AbandonLazyImports();
    // Abandoning also drops the pending flag, so the page does not wait for a source that is gone.
    EXPECT_EQ(page.lazyFlags.load(), 0);
    EXPECT_TRUE(State().retained.empty());
}

TEST_F(ImportSource, ClosingWithNothingLazyReleasesTheSourceAtOnce) {
    Doc().settings.importFlags = kPageMode;
    Doc().settings.importFlags2 = 0;
    ASSERT_TRUE(OpenBuffer(OnePageFile()));
    ASSERT_EQ(State().ImportPageH(1), 1u);
    EXPECT_FALSE(State().HasLazyPending());
    State().CloseImportInternal();
    EXPECT_FALSE(State().IsOpen());
    EXPECT_TRUE(State().retained.empty());
}

TEST_F(ImportSource, AKeptSourceIsSwappedInForATaskAndBackAlsoWhenItThrows) {
    Doc().settings.importFlags = kPageMode;
    Doc().settings.importFlags2 = kLazy;
    // The first buffer becomes the kept source and the second the open one, so both exist at once
    // and can be told apart by address.
    ASSERT_TRUE(OpenBuffer(OnePageFile("1 0 0 RG")));
    ASSERT_EQ(State().ImportPageH(1), 1u);
    State().CloseImportInternal();
    ASSERT_EQ(State().retained.size(), 1u);
    RetainedImport* kept = State().retained[0].get();
    const PdfSourceDoc* keptSource = kept->ctx.source.get();
    ASSERT_TRUE(OpenBuffer(OnePageFile("0 1 0 RG")));
    const PdfSourceDoc* open = State().ctx.source.get();

    const PdfSourceDoc* seen = nullptr;
    // Without a kept import the task simply runs on the context that is open.
    State().WithImportCtx(nullptr, [&] { seen = State().ctx.source.get(); });
    EXPECT_EQ(seen, open) << "no swap without a kept source";

    EXPECT_THROW(State().WithImportCtx(kept,
                                       [&] {
                                           seen = State().ctx.source.get();
                                           // 7 is just a marker. After the swap back it must be
                                           // found in the kept context, while the open one still
                                           // has 0.
                                           State().ctx.pageNumbers.pageCount = 7;  // a cache entry built
                                           throw std::runtime_error("task failed");
                                       }),
                 std::runtime_error);
    EXPECT_EQ(seen, keptSource);
    // The exception must not skip the swap back, or the document would go on importing from the
    // kept source.
    EXPECT_EQ(State().ctx.source.get(), open);
    EXPECT_EQ(kept->ctx.source.get(), keptSource);
    EXPECT_EQ(kept->ctx.pageNumbers.pageCount, 7) << "what the task built stays with the kept source";
    EXPECT_EQ(State().ctx.pageNumbers.pageCount, 0);
}

TEST_F(ImportSource, AResetKeepsTheImportFileOnlyWithGlobalImportFiles) {
    ASSERT_TRUE(OpenBuffer(OnePageFile()));
    const PdfSourceDoc* source = State().ctx.source.get();
    Doc().settings.importFlags = kPageMode;
    Doc().settings.importFlags2 = 0;
    ASSERT_EQ(State().ImportPageH(1), 1u);
    // Makes sure the importer has entries before the reset; otherwise the count of 0 checked
    // afterwards would prove nothing.
    ASSERT_GT(State().ctx.importer->MappedCount(), 0u);

    Doc().settings.useGlobalImportFiles = true;
    // The reset empties the pool of imported objects but keeps the open source. The importer's map
    // has to be emptied with the pool, since its entries refer to objects there; the next import
    // then copies them afresh.
    ASSERT_TRUE(Doc().ResetNewDocument(""));
    EXPECT_TRUE(State().IsOpen());
    EXPECT_EQ(State().ctx.source.get(), source);
    ASSERT_TRUE(State().ctx.importer);
    EXPECT_EQ(State().ctx.importer->MappedCount(), 0u) << "no entry may name the emptied pool";
    EXPECT_TRUE(State().retained.empty());
    EXPECT_EQ(Doc().Part<ImportedObjects>().PoolSize(), 0u);
    ASSERT_EQ(State().ImportPageH(1), 1u) << "the kept file serves the new document";

    // The same reset with the switch off closes the import file, and as no lazy page needs it,
    // nothing is kept.
    Doc().settings.useGlobalImportFiles = false;
    ASSERT_TRUE(Doc().ResetNewDocument(""));
    EXPECT_FALSE(State().IsOpen());
    EXPECT_TRUE(State().retained.empty());
}

}  // namespace

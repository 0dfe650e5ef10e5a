// How saving fails, what it leaves behind, and what it normalises.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/page.h"
#include "save/close_file.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::DocOf;

// Drives saves to a file, to memory and to a snapshot, and checks return values, error messages,
// leftovers on disk and the written text. A Cancel object is handed to pdfSetProgressProc as the
// user pointer; OnInit and OnPage record in it what the writer reports, and OnPage stops the save
// at stopAtPage. The API calls answer -1 for success and 0 for failure, which is easy to misread
// in the expectations. Tests that need internal state reach it through DocOf, and most results are
// judged by searching the bytes or by running qpdf.
struct Cancel {
    int stopAtPage;
    int initCalls = 0;
    int lastPage = 0;
    int32_t kind = -1;
    int32_t count = -1;
};

int32_t OnInit(void* user, int32_t kind, int32_t count) {
    auto* c = static_cast<Cancel*>(user);
    ++c->initCalls;
    c->kind = kind;
    c->count = count;
    return 0;
}

// The page is recorded before the decision, so lastPage also holds the page at which the save was
// stopped. Any value but the wanted page returns 0 and lets the writer go on.
int32_t OnPage(void* user, int32_t page) {
    auto* c = static_cast<Cancel*>(user);
    c->lastPage = page;
    return page == c->stopAtPage ? -1 : 0;
}

void AppendPages(void* pdf, int n) {
    for (int i = 0; i < n; ++i) {
        pdfAppend(pdf);
        const char content[] = "0 0 m 10 10 l S";
        // The length leaves out the terminating zero of the array, giving 15 bytes of content.
        pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(content), sizeof content - 1);
        pdfEndPage(pdf);
    }
}

// Both the direct file path (compression 0) and the in-memory path.
TEST(SaveBehaviour, CancelledSaveFailsAndLeavesNoFile) {
    for (int level : {0, 1}) {
        testsupport::TempDir dir;
        const std::string path = dir.Path("cancel.pdf");
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, path.c_str());
        pdfSetCompressionLevel(pdf, level);
        AppendPages(pdf, 3);
        // Reopens a page so that the failing save starts with one open; the page number of 0
        // expected further down shows that the save has closed it.
        pdfEditPage(pdf, 2);
        // Only stopAtPage is given; the counters keep their defaults, and -1 in kind and count
        // would reveal that OnInit never ran.
        Cancel cancel{2};
        ASSERT_EQ(pdfSetProgressProc(pdf, &cancel, OnInit, OnPage), -1);

        EXPECT_EQ(pdfCloseFile(pdf), 0);
        EXPECT_STREQ(pdfGetErrorMessage(pdf), "CloseFile: write canceled by progress callback");
        EXPECT_EQ(cancel.initCalls, 1);
        EXPECT_EQ(cancel.kind, 1);
        EXPECT_EQ(cancel.count, 3);
        // Page 3 is never announced, although count already said 3.
        EXPECT_EQ(cancel.lastPage, 2);
        EXPECT_FALSE(std::filesystem::exists(path)) << "level " << level;
        EXPECT_EQ(pdfHaveOpenDoc(pdf), -1) << "a failed save keeps the document";
        EXPECT_EQ(pdfGetPageNum(pdf), 0);
        pdfDeletePDF(pdf);
    }
}

TEST(SaveBehaviour, CancelledBufferSaveKeepsTheDocumentOpen) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, "");
    AppendPages(pdf, 2);
    Cancel cancel{1};
    // The start callback may be null; page callbacks still arrive and can cancel.
    pdfSetProgressProc(pdf, &cancel, nullptr, OnPage);
    // A non-zero start value makes it visible that a failed call resets the size.
    uint32_t size = 123;
    EXPECT_EQ(pdfGetBuffer(pdf, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(pdfHaveOpenDoc(pdf), -1);
    EXPECT_EQ(std::string(pdfGetErrorMessage(pdf)), "GetBuffer: write canceled by progress callback");
    // Without the callback the same document must now save, which proves that the cancelled
    // attempt did no lasting harm to it.
    pdfSetProgressProc(pdf, nullptr, nullptr, nullptr);
    EXPECT_NE(pdfGetBuffer(pdf, &size), nullptr);
    pdfDeletePDF(pdf);
}

TEST(SaveBehaviour, UnwritablePathReportsTheStreamError) {
    void* pdf = pdfNewPDF();
    const std::string path = "/nonexistent-zorva-dir/out.pdf";
    for (int level : {0, 1}) {
        // One handle serves both rounds: the document kept open by the failed save is replaced by
        // a new one here.
        pdfCreateNewPDFA(pdf, path.c_str());
        pdfSetCompressionLevel(pdf, level);
        AppendPages(pdf, 1);
        EXPECT_EQ(pdfCloseFile(pdf), 0);
        // The message joins the calling function, the path and the system's text for the error; a
        // missing directory gives ENOENT.
        EXPECT_EQ(std::string(pdfGetErrorMessage(pdf)),
                  "CloseFile: cannot open " + path + ": " + std::strerror(ENOENT));
        ZorvaErrLogRecord rec{};
        // The log is indexed from 0, so count - 1 is the newest record, the one made by the failed
        // close.
        pdfGetErrLogMessage(pdf, pdfGetErrLogMessageCount(pdf) - 1, &rec);
        EXPECT_EQ(rec.errCode, 1);
        EXPECT_EQ(rec.errFlags, 0);
        EXPECT_EQ(pdfHaveOpenDoc(pdf), -1) << "a failed save keeps the document";
    }
    pdfDeletePDF(pdf);
}

TEST(SaveBehaviour, BufferAndFileOutputRules) {
    testsupport::TempDir dir;
    void* pdf = pdfNewPDF();
    uint32_t size = 7;
    // No document has been created yet and the size pointer is null; the call must simply return
    // null.
    EXPECT_EQ(pdfGetBuffer(pdf, nullptr), nullptr);

    // A document with an output path has no buffer to hand out.
    pdfCreateNewPDFA(pdf, dir.Path("a.pdf").c_str());
    EXPECT_EQ(pdfGetBuffer(pdf, &size), nullptr);
    EXPECT_EQ(size, 0u);

    // pdfCloseFile without a path writes to memory; pdfGetBuffer then hands
    // out those bytes without writing the document again (the progress
    // callback, called once per page written, is not called). Without the
    // close, pdfGetBuffer writes the document itself, once.
    for (const bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "close, then buffer" : "buffer alone");
        pdfCreateNewPDFA(pdf, "");
        AppendPages(pdf, 2);
        // No page has number -1, so this object only counts and never cancels.
        Cancel pages{-1};
        pdfSetProgressProc(pdf, &pages, OnInit, OnPage);
        if (closeFirst) {
            ASSERT_EQ(pdfCloseFile(pdf), -1);
        }
        // This is 1 after a close and 0 without one. In the first case pdfGetBuffer must leave it
        // alone, in the second raise it to exactly 1.
        const int written = pages.initCalls;
        // Taken before pdfGetBuffer runs, so that the same address afterwards shows the stored
        // bytes were handed out and not rebuilt. It is compared only when the close has filled the
        // buffer.
        const uint8_t* closed = DocOf(pdf).content.memoryOutput.data();
        const uint8_t* bytes = pdfGetBuffer(pdf, &size);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(pages.initCalls, closeFirst ? written : 1) << "the document was written again";
        if (closeFirst) {
            EXPECT_EQ(bytes, closed);
        }
        EXPECT_EQ(pdfGetBuffer(pdf, &size), bytes) << "a second call writes nothing either";
        EXPECT_EQ(pages.initCalls, closeFirst ? written : 1);
        // pages lives for one round of the loop, so the handle must drop its pointer before the
        // round ends.
        pdfSetProgressProc(pdf, nullptr, nullptr, nullptr);
        const std::string path = dir.Path("copy.pdf");
        testsupport::WriteFile(path, std::string(reinterpret_cast<const char*>(bytes), size));
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        EXPECT_EQ(testsupport::RunTool({"qpdf", "--show-npages", path}).output, "2\n");
    }

    // pdfFreePDF releases the buffer.
    pdfFreePDF(pdf);
    EXPECT_TRUE(DocOf(pdf).content.memoryOutput.empty());
    pdfDeletePDF(pdf);
}

TEST(SaveBehaviour, SnapshotLeavesTheDocumentOpenAndTheNextSaveComplete) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("after-snapshot.pdf");
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, path.c_str());
    AppendPages(pdf, 2);
    // Leaves page 2 open while the snapshot is taken; the page number checked afterwards must
    // still be 2.
    pdfEditPage(pdf, 2);
    // A note asks for a pop-up: the snapshot writes one, and so must the file.
    ASSERT_GT(pdfTextAnnotA(pdf, "A", "note", 0, 0, 100, 700, 0, 0), 0u);
    std::vector<uint8_t> snapshot;
    ASSERT_TRUE(SnapshotToBuffer(DocOf(pdf), snapshot));
    EXPECT_EQ(pdfHaveOpenDoc(pdf), -1);
    EXPECT_EQ(pdfGetPageNum(pdf), 2) << "drawing may go on after a snapshot";
    pdfEndPage(pdf);
    // Added after the snapshot, so the two outputs differ: 2 pages in the snapshot, 3 in the file.
    AppendPages(pdf, 1);
    ASSERT_EQ(pdfCloseFile(pdf), -1);

    testsupport::WriteFile(dir.Path("snapshot.pdf"), std::string(snapshot.begin(), snapshot.end()));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(dir.Path("snapshot.pdf"), &report)) << report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    EXPECT_EQ(testsupport::RunTool({"qpdf", "--show-npages", dir.Path("snapshot.pdf")}).output, "2\n");
    EXPECT_EQ(testsupport::RunTool({"qpdf", "--show-npages", path}).output, "3\n");
    for (const std::string& file : {dir.Path("snapshot.pdf"), path}) {
        // The file may hold compressed object streams; qpdf expands them here so that the
        // annotation's subtype can be found as plain text.
        const std::string objects =
            testsupport::RunTool({"qpdf", "--qdf", "--object-streams=disable", file, "-"}).output;
        EXPECT_NE(objects.find("/Subtype /Popup"), std::string::npos) << file;
    }
    pdfDeletePDF(pdf);
}

TEST(SaveBehaviour, CloseFileExRules) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, "");
    pdfAppend(pdf);
    // The page was appended but never ended, so the close is refused and the document stays as it
    // was. After pdfEndPage below, closing works.
    EXPECT_EQ(pdfCloseFileEx(pdf, nullptr, nullptr, 0, 0), 0);
    EXPECT_STREQ(pdfGetErrorMessage(pdf), "CloseFileEx: Open page detected! Close it with pdfEndPage");
    EXPECT_EQ(pdfHaveOpenDoc(pdf), -1);
    pdfEndPage(pdf);
    // Reads memoryOutput anew at each call, since every close replaces its contents.
    const auto saved = [pdf] {
        const std::vector<uint8_t>& bytes = DocOf(pdf).content.memoryOutput;
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(pdfCloseFileEx(pdf, "", nullptr, 3, 0), -1);
    EXPECT_NE(saved().find("%%EOF"), std::string::npos);
    EXPECT_EQ(saved().find("/Encrypt"), std::string::npos);
    // A password encrypts.
    pdfCreateNewPDFA(pdf, "");
    EXPECT_EQ(pdfCloseFileEx(pdf, "user", "", 3, 0), -1) << pdfGetErrorMessage(pdf);
    EXPECT_NE(saved().find("/Encrypt"), std::string::npos);
    pdfDeletePDF(pdf);
}

// Page dictionaries as written, at compression level 0 so the text is plain.
std::string SavedText(void* pdf) {
    uint32_t size = 0;
    const uint8_t* bytes = pdfGetBuffer(pdf, &size);
    // A failed save gives an empty string. The length comes from size because PDF data may contain
    // zero bytes.
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
}

TEST(SaveBehaviour, RotationAndCropBoxAreNormalised) {
    struct Case {
        int rotation;
        const char* expected;  // null: no /Rotate
    };
    // Multiples of 90 are brought into 0 to 270: -90+360=270 and 450-360=90. 360 becomes 0, which
    // needs no entry, and angles such as 45 that are no multiple of 90 are left out.
    const Case cases[] = {
        {-90, "/Rotate 270"}, {450, "/Rotate 90"}, {360, nullptr}, {45, nullptr}, {-45, nullptr}};
    for (const Case& c : cases) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, "");
        pdfSetCompressionLevel(pdf, 0);
        pdfAppend(pdf);
        // Written directly into the page while it is open, since CurrentPagePtr is used between
        // pdfAppend and pdfEndPage; the raw value thus reaches the code that normalises it.
        DocOf(pdf).CurrentPagePtr()->rotation = c.rotation;
        pdfEndPage(pdf);
        const std::string text = SavedText(pdf);
        if (c.expected)
            EXPECT_NE(text.find(c.expected), std::string::npos) << c.rotation;
        else
            EXPECT_EQ(text.find("/Rotate"), std::string::npos) << c.rotation;
        pdfDeletePDF(pdf);
    }

    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, "");
    pdfSetCompressionLevel(pdf, 0);
    for (const auto& box :
         {std::array<double, 4>{-10, 20, 700, 800}, std::array<double, 4>{600, 900, 700, 950}}) {
        pdfAppend(pdf);
        zorva::TRuzuvAduPage* page = DocOf(pdf).CurrentPagePtr();
        page->boxes[zorva::kCropBox] = box;
        // The box array alone does not say whether a box was given; this flag marks it as present.
        page->boxSet[zorva::kCropBox] = 1;
        page->boxes[zorva::kBleedBox] = {-5, -5, 900, 900};
        page->boxSet[zorva::kBleedBox] = 1;
        pdfEndPage(pdf);
    }
    const std::string text = SavedText(pdf);
    // The box is cut to a page 595 wide: left -10 becomes 0 and right 700 becomes 595, while 20
    // and 800 already lie inside. The second page's box starts at 600, right of the page, so
    // nothing of it remains.
    EXPECT_NE(text.find("/CropBox [0. 20. 595. 800.]"), std::string::npos) << "clamped to the media box";
    EXPECT_EQ(text.find("/CropBox", text.find("/CropBox") + 1), std::string::npos)
        << "a crop box outside the media box is dropped";
    EXPECT_NE(text.find("/BleedBox [-5. -5. 900. 900.]"), std::string::npos) << "other boxes as stored";
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("boxes.pdf"), text);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(dir.Path("boxes.pdf"), &report)) << report;
    pdfDeletePDF(pdf);
}

}  // namespace

namespace {

TEST(SaveBehaviour, TabOrderReachesEveryPage) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, "");
    pdfSetCompressionLevel(pdf, 0);
    // Blanks around the mode are ignored and its case does not matter: " s " is written as /S. The
    // mode is set before any page exists and must reach both.
    ASSERT_EQ(pdfSetTabOrderModeA(pdf, " s "), 1);
    AppendPages(pdf, 2);
    const std::string text = SavedText(pdf);
    const size_t first = text.find("/Tabs /S");
    // Has to stop the test on a miss, because npos + 1 wraps to 0 and the next search would start
    // at the beginning again.
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("/Tabs /S", first + 1), std::string::npos);
    pdfDeletePDF(pdf);
}

}  // namespace

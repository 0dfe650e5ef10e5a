// An imported page holds what it must: its content as the source stored it
// (shared with the source, decoded only when something reads or changes it,
// and a read keeps no decoded copy), its resources once however often the
// page tree lists it, and a page record small enough that a tree listing
// one page 100,000 times imports within the bound of hostile files.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "foundation/content_writer.h"
#include "import/import_flags.h"
#include "import/import_state.h"
#include "import/import_test_files.h"
#include "reader/stream_decode.h"
#include "support/child_process.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using testsupport::BuildPdf;
using testsupport::StreamObj;
using testsupport::TempDir;

constexpr int32_t kPageMode = static_cast<int32_t>(0x0FFFFFFEu | zorva::kImportAsPage);

using importtest::Deflated;

// A text line per row, for content whose loss would show in the text.
std::string TextContent(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text +=
            "BT /F1 9 Tf 20 " + std::to_string(780 - i * 11) + " Td (Row" + std::to_string(i) + ") Tj ET\n";
    return text;
}

// One page object listed times by the root's /Kids, with a Flate content
// stream (content) and a font in its own /Resources.
std::string ListedPage(int times, const std::string& content) {
    std::string kids;
    kids.reserve(static_cast<size_t>(times) * 6);
    for (int i = 0; i < times; ++i) kids += "3 0 R ";
    return BuildPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Count " + std::to_string(times) + " /Kids [" + kids + "] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
         ">> /Contents 4 0 R >>",
         StreamObj("/Filter /FlateDecode", Deflated(content)),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// What qpdf makes of a written file: its page count (-1 when it cannot
// read it) and whether --check passes without a warning.
struct Judged {
    int pages = -1;
    bool clean = false;
};

Judged Judge(const std::string& path) {
    Judged j;
    const testsupport::ToolResult n = testsupport::RunTool({"qpdf", "--show-npages", path});
    if (n.status == 0) j.pages = std::atoi(n.output.c_str());
    const testsupport::ToolResult check = testsupport::RunTool({"qpdf", "--check", path});
    j.clean = check.status == 0 && check.output.find("WARNING") == std::string::npos;
    return j;
}

// Imports every page of bytes into the document of pdf in page mode,
// lazily when asked; the pages imported, -1 when the file does not open.
int32_t ImportAll(void* pdf, const std::string& bytes, bool lazy = false) {
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf);
    if (!testsupport::OpenImportBytes(doc, bytes)) return -1;
    doc.settings.importFlags = kPageMode;
    doc.settings.importFlags2 = lazy ? static_cast<int32_t>(zorva::kImportLazy) : 0;
    return zorva::ImportStateOf(doc).ImportWholePDFH();
}

// Restores the reader's decoding cap however a test ends.
struct LowerDecodeCap {
    explicit LowerDecodeCap(size_t cap) { zorva::SetReaderDecodeCap(cap); }
    ~LowerDecodeCap() { zorva::SetReaderDecodeCap(0); }
};

TEST(ImportMemory, PageListedHundredThousandTimesImportsWithinTheHostileBound) {
    constexpr int kTimes = 100000;
    const std::string bytes = ListedPage(kTimes, TextContent(20));
    TempDir dir;
    const std::string in = dir.Path("listed.pdf"), out = dir.Path("out.pdf");
    testsupport::WriteFile(in, bytes);
    // The child's address space: what it has mapped at the start, plus
    // 64 MB and one and a half times the file.
    const rlim_t extra = (rlim_t{64} << 20) + static_cast<rlim_t>(bytes.size()) * 3 / 2;
    const int status = testsupport::RunInChild(
        [&] {
            void* pdf = pdfNewPDF();
            if (!pdf || pdfCreateNewPDFA(pdf, out.c_str()) == 0) return 1;
            pdfSetImportFlags(pdf, kPageMode);
            if (pdfOpenImportFileA(pdf, in.c_str(), 0, nullptr) != 0) return 2;
            if (pdfImportPDFFile(pdf) != kTimes) return 3;
            pdfCloseImportFile(pdf);
            if (pdfCloseFile(pdf) == 0) return 4;
            pdfDeletePDF(pdf);
            return 0;
        },
        [&] { testsupport::LimitAddressSpaceAbove(extra); });
    ASSERT_EQ(status, 0)
        << "1 no document, 2 not opened, 3 pages missing, 4 not saved, -1 died (out of memory)";
    const Judged judged = Judge(out);
    EXPECT_EQ(judged.pages, kTimes);
    EXPECT_TRUE(judged.clean);
}

TEST(ImportMemory, ListingsOfOnePageShareTheirCopies) {
    // 2,000 listings add a handful of pool entries, not a few per listing.
    constexpr int kTimes = 2000;
    testsupport::PdfHandle handle;
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(handle.h);
    ASSERT_EQ(ImportAll(handle.h, ListedPage(kTimes, TextContent(3))), kTimes);
    const zorva::ImportedObjects& pool = doc.Part<zorva::ImportedObjects>();
    EXPECT_LT(pool.PoolSize(), 10u);
    const zorva::TRuzuvAduPage& first = *doc.content.pages.front();
    const zorva::TRuzuvAduPage& last = *doc.content.pages.back();
    EXPECT_EQ(first.importedResObj, last.importedResObj);
    EXPECT_EQ(first.importedContentObj, last.importedContentObj);
    EXPECT_EQ(first.Content(), nullptr);
    EXPECT_EQ(last.Content(), nullptr);
}

TEST(ImportMemory, ContentStaysStoredUntilSomethingChangesIt) {
    const std::string content = TextContent(40);
    const std::string source = ListedPage(1, content);
    TempDir dir;
    testsupport::WriteFile(dir.Path("in.pdf"), source);
    const std::string expected = importtest::PageText(dir.Path("in.pdf"), 1);
    ASSERT_NE(expected.find("Row39"), std::string::npos) << expected;

    for (const bool lazy : {false, true}) {
        SCOPED_TRACE(lazy ? "lazy" : "eager");
        const std::string out = dir.Path("out.pdf"), drawn = dir.Path("drawn.pdf");
        testsupport::PdfHandle handle(testsupport::Start::kDocument, drawn);
        zorva::TRuzuvAduDoc& doc = testsupport::DocOf(handle.h);
        ASSERT_EQ(ImportAll(handle.h, source, lazy), 1);
        zorva::TRuzuvAduPage& page = *doc.content.pages.front();
        zorva::MaterializeImportedPageStored(&doc, &page);

        // Held as stored: no writer, and the pooled stream shares the
        // source's bytes rather than copying them.
        ASSERT_TRUE(page.ContentStored());
        EXPECT_EQ(page.Content(), nullptr);
        const zorva::ImportedObjects& pool = doc.Part<zorva::ImportedObjects>();
        const auto stored =
            zorva::DynamicIPtrCast<zorva::IPdfStreamObj>(pool.PoolAt(page.importedContentObj));
        ASSERT_TRUE(stored);
        zorva::PdfSourceDoc& src = *zorva::ImportStateOf(doc).ctx.source;
        const auto original = zorva::DynamicIPtrCast<zorva::IPdfStreamObj>(src.Deref(zorva::PdfRef(4, 0)));
        ASSERT_TRUE(original);
        EXPECT_EQ(stored->Body().get(), original->Body().get());

        // A render's reading decodes for itself and leaves the page as it was.
        std::string shown;
        ASSERT_TRUE(zorva::GetPageRenderContent(doc, 0, shown));
        EXPECT_EQ(shown.substr(0, content.size()), content);
        EXPECT_TRUE(page.ContentStored());
        EXPECT_EQ(page.Content(), nullptr);

        // Saved untouched: the stream goes out as the source stored it.
        testsupport::PdfHandle copy(testsupport::Start::kDocument, out);
        ASSERT_EQ(ImportAll(copy.h, source, lazy), 1);
        ASSERT_NE(pdfCloseFile(copy.h), 0);
        const std::string written = testsupport::ReadFile(out);
        EXPECT_NE(written.find(Deflated(content)), std::string::npos)
            << "the stored bytes were not written as they were";
        EXPECT_TRUE(Judge(out).clean);
        EXPECT_EQ(importtest::PageText(out, 1), expected);

        // Drawing on the page decodes it once into its writer, with what is
        // drawn after the imported content.
        ASSERT_NE(pdfEditPage(handle.h, 1), 0);
        pdfSetFontA(handle.h, "Helvetica", 0, 0, 12);
        pdfWriteTextA(handle.h, "Added", 300, 300);
        EXPECT_FALSE(page.ContentStored());
        ASSERT_NE(page.Content(), nullptr);
        EXPECT_EQ(page.Content()->Buffer().substr(0, content.size()), content);
        EXPECT_EQ(page.importedContentLength, content.size());
        ASSERT_NE(pdfEndPage(handle.h), 0);
        ASSERT_NE(pdfCloseFile(handle.h), 0);
        EXPECT_TRUE(Judge(drawn).clean);
        const std::string text = importtest::PageText(drawn, 1);
        EXPECT_NE(text.find("Row39"), std::string::npos) << text;
        EXPECT_NE(text.find("Added"), std::string::npos) << text;
    }
}

TEST(ImportMemory, StoredContentOverALoweredCapIsDrawnThroughForms) {
    // The cap is lowered after the import checked the content: decoding on
    // first need finds it too large and keeps every operator all the same.
    const std::string content = TextContent(400);
    const std::string source = ListedPage(1, content);
    TempDir dir;
    testsupport::WriteFile(dir.Path("in.pdf"), source);
    const std::string expected = importtest::PageText(dir.Path("in.pdf"), 1);
    const std::string out = dir.Path("out.pdf");
    testsupport::PdfHandle handle(testsupport::Start::kDocument, out);
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(handle.h);
    ASSERT_EQ(ImportAll(handle.h, source), 1);
    zorva::TRuzuvAduPage& page = *doc.content.pages.front();
    ASSERT_TRUE(page.ContentStored());
    {
        LowerDecodeCap cap(1024);
        ASSERT_NE(page.EnsureContent(), nullptr);
    }
    EXPECT_FALSE(page.ContentStored());
    EXPECT_EQ(page.importedContentKept, 1);
    EXPECT_LT(page.Content()->Buffer().size(), 100u) << "the content was decoded after all";
    ASSERT_NE(pdfCloseFile(handle.h), 0);
    EXPECT_TRUE(Judge(out).clean);
    EXPECT_EQ(importtest::PageText(out, 1), expected);
}

}  // namespace

// The questions asked of a page's content answer from what the page
// draws, whether it still keeps that content as the source stored it or
// has not been filled from the source yet.
TEST(ImportMemory, StoredContentAnswersQuestionsAboutThePage) {
    const std::string content = "q 1 0 0 rg 10 20 30 40 re f Q\nBT /F1 12 Tf ET\n";
    const std::string source = ListedPage(1, content);
    for (const bool lazy : {false, true}) {
        SCOPED_TRACE(lazy ? "lazy" : "eager");
        testsupport::PdfHandle handle(testsupport::Start::kDocument, "");
        zorva::TRuzuvAduDoc& doc = testsupport::DocOf(handle.h);
        ASSERT_TRUE(testsupport::OpenImportBytes(doc, source));
        doc.settings.importFlags = kPageMode;
        doc.settings.importFlags2 = lazy ? static_cast<int32_t>(zorva::kImportLazy) : 0;
        ASSERT_EQ(pdfImportPage(handle.h, 1), 1);
        EXPECT_EQ(pdfIsEmptyPage(handle.h), 0);
        EXPECT_EQ(pdfIsColorPage(handle.h, 0), 1);
        EXPECT_EQ(pdfPageHasFontResources(handle.h, 1), 1);
        EXPECT_EQ(pdfContentStreamSafe(handle.h), 1);
        double box[4] = {0, 0, 0, 0};
        ASSERT_EQ(pdfComputeBBox(handle.h, box, 0), 1);
        EXPECT_NEAR(box[0], 10, 1e-9);
        EXPECT_NEAR(box[1], 20, 1e-9);
        EXPECT_NEAR(box[2], 40, 1e-9);
        EXPECT_NEAR(box[3], 60, 1e-9);
        // Asking decoded nothing into the page.
        EXPECT_EQ(doc.content.pages.front()->Content(), nullptr);
    }
}

namespace {

// A page drawing one form XObject whose content shows word between
// comment lines, the same for every word of one length: files differing
// only in the word hold bodies of equal size that differ only away from
// their start, middle and end.
std::string FormPage(const std::string& word) {
    const std::string line = "% padding to make the body a large one\n";
    std::string form;
    while (form.size() < 400) form += line;
    form += "BT /F1 24 Tf 72 700 Td (" + word + ") Tj ET\n";
    while (form.size() < 2000) form += line;
    return BuildPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /X1 5 0 R "
         ">> >> /Contents 4 0 R >>",
         StreamObj("", "q /X1 Do Q\n"),
         StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 "
                   "0 R >> >>",
                   form),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

}  // namespace

TEST(ImportMemory, EqualStreamsOfMergedFilesAreHeldOnce) {
    // Bravo's form has the size of Alpha's but other bytes: it stays its own.
    const std::vector<std::string> words = {"AlphaWord", "BravoWord", "AlphaWord"};
    TempDir dir;
    const std::string out = dir.Path("merged.pdf");
    testsupport::PdfHandle handle(testsupport::Start::kDocument, out);
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(handle.h);
    for (const std::string& word : words) {
        ASSERT_TRUE(testsupport::OpenImportBytes(doc, FormPage(word)));
        ASSERT_EQ(zorva::ImportStateOf(doc).ImportWholePDFH(), 1);
        pdfCloseImportFile(handle.h);
    }

    // The pooled forms, by the word their bytes show: one body per word.
    const zorva::ImportedObjects& pool = doc.Part<zorva::ImportedObjects>();
    std::map<std::string, std::set<const uint8_t*>> bodies;
    int forms = 0;
    for (uint32_t n = 1; n <= pool.PoolSize(); ++n) {
        const auto stream = zorva::DynamicIPtrCast<zorva::IPdfStreamObj>(pool.PoolAt(n));
        if (!stream || stream->DataSize() < 2000) continue;
        const std::string bytes(reinterpret_cast<const char*>(stream->DataPtr()), stream->DataSize());
        for (const char* word : {"AlphaWord", "BravoWord"})
            if (bytes.find(word) != std::string::npos) bodies[word].insert(stream->DataPtr());
        ++forms;
    }
    EXPECT_EQ(forms, 3);
    EXPECT_EQ(bodies["AlphaWord"].size(), 1u);
    EXPECT_EQ(bodies["BravoWord"].size(), 1u);

    ASSERT_NE(pdfCloseFile(handle.h), 0);
    const Judged judged = Judge(out);
    EXPECT_EQ(judged.pages, 3);
    EXPECT_TRUE(judged.clean);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string text = importtest::PageText(out, static_cast<int>(i + 1));
        EXPECT_NE(text.find(words[i]), std::string::npos) << "page " << i + 1 << ": " << text;
    }
}

TEST(ImportMemory, WholeFileImportForgetsWhatItCopiedAndReadsItAgainWhenAsked) {
    // Pages with a content stream of their own each and one shared font.
    constexpr int kPages = 60;
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (int i = 0; i < kPages; ++i) {
        const int page = 4 + 2 * i;
        kids += std::to_string(page) + " 0 R ";
        bodies.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
            ">> >> /Contents " +
            std::to_string(page + 1) + " 0 R >>");
        bodies.push_back(
            StreamObj("", "BT /F1 24 Tf 72 700 Td (Sheet" + std::to_string(i + 1) + "Mark) Tj ET\n"));
    }
    bodies[1] = "<< /Type /Pages /Count " + std::to_string(kPages) + " /Kids [" + kids + "] >>";
    const std::string source = BuildPdf(bodies);

    TempDir dir;
    const std::string out = dir.Path("out.pdf");
    testsupport::PdfHandle handle(testsupport::Start::kDocument, out);
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(handle.h);
    ASSERT_TRUE(testsupport::OpenImportBytes(doc, source));
    ASSERT_EQ(zorva::ImportStateOf(doc).ImportWholePDFH(), kPages);
    // Every page and content stream was parsed; far fewer stay parsed.
    zorva::PdfSourceDoc& src = *zorva::ImportStateOf(doc).ctx.source;
    EXPECT_LT(src.CachedObjectCount(), static_cast<size_t>(kPages / 2));

    // Page 1 again, as a page of its own: its objects are read anew.
    doc.settings.importFlags = kPageMode;
    ASSERT_EQ(pdfImportPage(handle.h, 1), kPages + 1);
    ASSERT_NE(pdfCloseFile(handle.h), 0);
    const Judged judged = Judge(out);
    EXPECT_EQ(judged.pages, kPages + 1);
    EXPECT_TRUE(judged.clean);
    EXPECT_NE(importtest::PageText(out, 1).find("Sheet1Mark"), std::string::npos);
    EXPECT_NE(importtest::PageText(out, kPages).find("Sheet60Mark"), std::string::npos);
    EXPECT_NE(importtest::PageText(out, kPages + 1).find("Sheet1Mark"), std::string::npos);
}

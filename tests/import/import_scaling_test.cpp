// Import costs what the file holds, not its square: whole files of
// thousands of pages, objects listed many times, content streams that
// decode to a gigabyte, and files whose cross-reference data miscounts
// object-stream members.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "annotations/annotations.h"
#include "import/import_flags.h"
#include "import/import_test_files.h"
#include "reader/source_doc.h"
#include "reader/stream_decode.h"
#include "support/doc_access.h"
#include "support/error_seen.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "support/peak_memory.h"
#include "zorva.h"

namespace {

using testsupport::BuildPdf;
using testsupport::StreamObj;
using testsupport::TempDir;

constexpr int32_t kPageMode = static_cast<int32_t>(0x0FFFFFFEu | zorva::kImportAsPage);

bool InCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// n pages, each with a content stream of its own, all using one font.
std::string PagesFile(int n) {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (int i = 0; i < n; ++i) {
        const int page = 4 + 2 * i;
        kids += std::to_string(page) + " 0 R ";
        bodies.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 3 0 R "
            ">> >> /Contents " +
            std::to_string(page + 1) + " 0 R >>");
        bodies.push_back(StreamObj("", "BT /F1 12 Tf 20 20 Td (Page " + std::to_string(i + 1) + ") Tj ET"));
    }
    bodies[1] = "<< /Type /Pages /Count " + std::to_string(n) + " /Kids [" + kids + "] >>";
    return BuildPdf(bodies);
}

// The same file with its objects packed into object streams by an
// independent writer; empty when that writer is missing outside CI.
std::string Packed(const std::string& bytes) {
    TempDir dir;
    testsupport::WriteFile(dir.Path("in.pdf"), bytes);
    const testsupport::ToolResult r =
        testsupport::RunTool({"qpdf", "--object-streams=generate", dir.Path("in.pdf"), dir.Path("out.pdf")});
    if (r.status != 0) {
        EXPECT_FALSE(InCi()) << "qpdf could not pack the file: " << r.output;
        return {};
    }
    return testsupport::ReadFile(dir.Path("out.pdf"));
}

// Objects asked of the import file while every page is imported (and, when
// lazy, filled), and the number of pages that came over.
uint64_t ImportWork(const std::string& bytes, bool lazy, int32_t& pages) {
    testsupport::PdfHandle handle;
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(handle.h);
    EXPECT_TRUE(testsupport::OpenImportBytes(doc, bytes));
    doc.settings.importFlags = kPageMode;
    doc.settings.importFlags2 = lazy ? static_cast<int32_t>(zorva::kImportLazy) : 0;
    zorva::ImportState& state = zorva::ImportStateOf(doc);
    pages = state.ImportWholePDFH();
    if (lazy) state.MaterializeAllPageContent();
    return state.ctx.source->LookupCount();
}

TEST(ImportScaling, WholeFileWorkGrowsWithThePages) {
    const std::string plain1k = PagesFile(1000), plain4k = PagesFile(4000);
    const struct {
        const char* what;
        std::string small, large;
    } files[] = {
        {"plain objects", plain1k, plain4k},
        {"object streams", Packed(plain1k), Packed(plain4k)},
    };
    for (const auto& f : files) {
        if (f.small.empty()) continue;
        for (const bool lazy : {false, true}) {
            SCOPED_TRACE(std::string(f.what) + (lazy ? ", lazy" : ", eager"));
            int32_t pagesSmall = 0, pagesLarge = 0;
            const uint64_t small = ImportWork(f.small, lazy, pagesSmall);
            const uint64_t large = ImportWork(f.large, lazy, pagesLarge);
            EXPECT_EQ(pagesSmall, 1000);
            EXPECT_EQ(pagesLarge, 4000);
            // Four times the pages: a walk over all pages for each page
            // would make it sixteen.
            EXPECT_LE(static_cast<double>(large), 4.5 * static_cast<double>(small))
                << small << " lookups for 1,000 pages, " << large << " for 4,000";
        }
    }
}

TEST(ImportScaling, PageListedManyTimesKeepsTheReadersCount) {
    // One page object named 20,000 times by the tree: as many pages as the
    // reader counts, each filled from the one object read once.
    constexpr int kTimes = 20000;
    std::string kids;
    for (int i = 0; i < kTimes; ++i) kids += "3 0 R ";
    const std::string bytes =
        BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Count " + std::to_string(kTimes) + " /Kids [" + kids + "] >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                  StreamObj("", "0 0 m 100 100 l S")});
    int32_t pages = 0;
    const uint64_t work = ImportWork(bytes, false, pages);
    EXPECT_EQ(pages, kTimes);
    // A few lookups a page; the old count of the page tree per page made it
    // one per listing per page (hundreds of millions).
    EXPECT_LT(work, uint64_t{20} * kTimes);
}

TEST(ImportScaling, AnnotationListedManyTimesComesOverOnce) {
    constexpr int kTimes = 100000;
    std::string annots;
    for (int i = 0; i < kTimes; ++i) annots += "4 0 R ";
    const std::string bytes =
        BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + annots + "] >>",
                  "<< /Type /Annot /Subtype /Square /Rect [10 10 90 90] /C [1 0 0] >>"});
    for (const int32_t flags : {kPageMode, 0x0FFFFFFE}) {
        SCOPED_TRACE(flags == kPageMode ? "page mode" : "template mode");
        testsupport::ResetPeak();
        [[maybe_unused]] const long long before = testsupport::StatusBytes("VmHWM");
        testsupport::PdfHandle handle;
        zorva::TRuzuvAduDoc& doc = testsupport::DocOf(handle.h);
        ASSERT_TRUE(testsupport::OpenImportBytes(doc, bytes));
        doc.settings.importFlags = flags;
        EXPECT_EQ(zorva::ImportStateOf(doc).ImportWholePDFH(), 1);
        EXPECT_EQ(doc.Part<zorva::Annotations>().table.size(), 1u);
#ifndef __SANITIZE_ADDRESS__
        const long long rise = testsupport::StatusBytes("VmHWM") - before;
        EXPECT_LT(rise, (64ll << 20) + static_cast<long long>(1.5 * static_cast<double>(bytes.size())));
#endif
    }
}

// zlib data of size spaces, deflated piece by piece so that the spaces
// never exist whole.
std::string DeflatedSpaces(size_t size) {
    z_stream zs{};
    // Run-length matching: the plain strategies take minutes over a gigabyte.
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 15, 8, Z_RLE), Z_OK);
    std::string chunk(size_t{1} << 20, ' ');
    std::string out;
    std::vector<unsigned char> buffer(size_t{1} << 16);
    size_t left = size;
    for (;;) {
        const size_t take = std::min(left, chunk.size());
        left -= take;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_in = static_cast<uInt>(take);
        do {
            zs.next_out = buffer.data();
            zs.avail_out = static_cast<uInt>(buffer.size());
            deflate(&zs, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - zs.avail_out);
        } while (zs.avail_out == 0);
        if (flush == Z_FINISH) break;
    }
    deflateEnd(&zs);
    return out;
}

using importtest::Deflated;

// count pages sharing one content stream that inflates twice into a
// gigabyte of spaces.
std::string BombFile(int count) {
    static const std::string twice = Deflated(DeflatedSpaces(size_t{1} << 30));
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                       StreamObj("/Filter [/FlateDecode /FlateDecode]", twice)};
    std::string kids;
    for (int i = 0; i < count; ++i) {
        kids += std::to_string(4 + i) + " 0 R ";
        bodies.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> /Contents 3 0 R >>");
    }
    bodies[1] = "<< /Type /Pages /Count " + std::to_string(count) + " /Kids [" + kids + "] >>";
    return BuildPdf(bodies);
}

TEST(ImportScaling, ContentBombsImportInBoundedMemory) {
    TempDir dir;
    const std::string one = BombFile(1), sixteen = BombFile(16);
    std::vector<std::pair<std::string, std::string>> files = {{"one page", one}, {"sixteen pages", sixteen}};
    testsupport::WriteFile(dir.Path("plain.pdf"), sixteen);
    const testsupport::ToolResult enc = testsupport::RunTool(
        {"qpdf", "--encrypt", "u", "o", "256", "--", dir.Path("plain.pdf"), dir.Path("aes.pdf")});
    if (enc.status == 0)
        files.emplace_back("AES-256, decrypted and encrypted again",
                           testsupport::ReadFile(dir.Path("aes.pdf")));
    else
        EXPECT_FALSE(InCi()) << enc.output;

    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        const bool encrypted = bytes != one && bytes != sixteen;
        const std::string out = dir.Path("out.pdf");
        testsupport::ResetPeak();
        [[maybe_unused]] const long long before = testsupport::StatusBytes("VmHWM");
        void* pdf = pdfNewPDF();
        testsupport::ErrorSeen seen;
        pdfSetOnErrorProc(pdf, &seen, &testsupport::ErrorSeen::Remember);
        ASSERT_NE(pdfCreateNewPDFA(pdf, out.c_str()), 0);
        pdfSetImportFlags(pdf, kPageMode);
        if (encrypted) pdfOpenOutputFileEncryptedA(pdf, out.c_str(), "u", "o", ZORVA_KEYLEN_AES_256, 0);
        ASSERT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())),
                  encrypted ? -1 : 0);
        if (encrypted) {
            testsupport::WriteFile(dir.Path("in.pdf"), bytes);
            ASSERT_EQ(pdfOpenImportFileA(pdf, dir.Path("in.pdf").c_str(), 0, "u"), 0);
        }
        const int32_t expected = bytes == one ? 1 : 16;
        EXPECT_EQ(pdfImportPDFFile(pdf), expected);
        EXPECT_NE(seen.message.find("too large to decode; it is kept as stored"), std::string::npos)
            << seen.message;
        EXPECT_NE(pdfCloseFile(pdf), 0);
        pdfDeletePDF(pdf);
#ifndef __SANITIZE_ADDRESS__
        const long long rise = testsupport::StatusBytes("VmHWM") - before;
        EXPECT_LT(rise, (64ll << 20) + static_cast<long long>(1.5 * static_cast<double>(bytes.size())));
#endif
        // The checker inflates every stream, a gigabyte for each page's
        // form: the one-page file stands for the others.
        if (bytes == one) {
            EXPECT_TRUE(testsupport::QpdfCheckClean(out));
        }
        std::vector<std::string> count = {"qpdf", "--show-npages"};
        if (encrypted) count.push_back("--password=u");
        count.push_back(out);
        EXPECT_EQ(std::atoi(testsupport::RunTool(count).output.c_str()), expected);
    }
}

// Restores the reader's decoding cap however a test ends.
struct LowerDecodeCap {
    explicit LowerDecodeCap(size_t cap) { zorva::SetReaderDecodeCap(cap); }
    ~LowerDecodeCap() { zorva::SetReaderDecodeCap(0); }
};

TEST(ImportScaling, ContentBeyondTheCapKeepsEveryOperator) {
    // About 90 KB of text drawing under a 16 KB cap: a page that held only
    // what was decoded would lose most of its lines.
    std::string text;
    for (int i = 0; i < 1500; ++i)
        text += "BT /F1 4 Tf " + std::to_string(10 + (i % 5) * 110) + " " +
                std::to_string(10 + (i / 5) * 2.6) + " Td (Line" + std::to_string(i) + ") Tj ET\n";
    // Parts end between operators, as parts of a page's content must.
    const size_t split = text.find('\n', text.size() / 3) + 1;
    const std::string third = text.substr(0, split), rest = text.substr(split);
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"one stream",
         BuildPdf(
             {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
              "/Contents 4 0 R >>",
              StreamObj("/Filter /FlateDecode", Deflated(text)), font})},
        {"an array of streams",
         BuildPdf(
             {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
              "/Contents [4 0 R 6 0 R] >>",
              StreamObj("/Filter /FlateDecode", Deflated(third)), font,
              StreamObj("/Filter /FlateDecode", Deflated(rest))})},
    };
    TempDir dir;
    for (const auto& f : files) {
        const std::string source = dir.Path("source.pdf");
        testsupport::WriteFile(source, f.bytes);
        const std::string expected = importtest::PageText(source, 1);
        ASSERT_NE(expected.find("Line1499"), std::string::npos) << expected;
        for (const int32_t flags : {kPageMode, 0x0FFFFFFE}) {
            SCOPED_TRACE(std::string(f.what) + (flags == kPageMode ? ", page mode" : ", template mode"));
            LowerDecodeCap cap(16 << 10);
            const std::string out = dir.Path("out.pdf");
            void* pdf = pdfNewPDF();
            testsupport::ErrorSeen seen;
            pdfSetOnErrorProc(pdf, &seen, &testsupport::ErrorSeen::Remember);
            ASSERT_NE(pdfCreateNewPDFA(pdf, out.c_str()), 0);
            pdfSetImportFlags(pdf, flags);
            ASSERT_EQ(pdfOpenImportFileA(pdf, source.c_str(), 0, ""), 0);
            EXPECT_EQ(pdfImportPDFFile(pdf), 1);
            EXPECT_NE(seen.message.find("content of page 1 of the import file is too large"),
                      std::string::npos)
                << seen.message;
            EXPECT_NE(pdfCloseFile(pdf), 0);
            pdfDeletePDF(pdf);
            EXPECT_TRUE(testsupport::QpdfCheckClean(out));
            EXPECT_EQ(importtest::PageText(out, 1), expected);
        }
    }
}

TEST(ImportScaling, ObjectStreamMembersFoundByTheirHeaderNumbers) {
    // The cross-reference stream gives each member an index one too low;
    // the stream's own header lists the numbers as other readers take them.
    ZORVA_NEED_CORPUS("qpdf/object-stream-self-ref.pdf");
    const std::string bytes = testsupport::CorpusFile("qpdf/object-stream-self-ref.pdf");
    TempDir dir;
    const std::string out = dir.Path("out.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_NE(pdfCreateNewPDFA(pdf, out.c_str()), 0);
    pdfSetImportFlags(pdf, kPageMode);
    ASSERT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    EXPECT_EQ(pdfImportPDFFile(pdf), 1);
    EXPECT_NE(pdfCloseFile(pdf), 0);
    pdfDeletePDF(pdf);
    EXPECT_TRUE(testsupport::QpdfCheckClean(out));
    EXPECT_NE(importtest::PageText(out, 1).find("Potato"), std::string::npos);
}

TEST(ImportScaling, WholeFileImportSaysWhyNothingCameOver) {
    const std::string noPages =
        BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 0 /Kids [] >>"});
    testsupport::PdfHandle doc;
    EXPECT_EQ(pdfImportPDFFile(doc.h), 0);
    EXPECT_STREQ(pdfGetErrorMessage(doc.h), "ImportPDFFile: No import file is open!");
    ASSERT_EQ(pdfOpenImportBuffer(doc.h, noPages.data(), static_cast<uint32_t>(noPages.size())), 0);
    EXPECT_EQ(pdfImportPDFFile(doc.h), 0);
    EXPECT_STREQ(pdfGetErrorMessage(doc.h), "ImportPDFFile: The import file has no pages!");
}

}  // namespace

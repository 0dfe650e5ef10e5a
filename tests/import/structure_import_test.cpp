// The structure tree of an import file copied into a merged document: the
// element tree other readers show, each page reference leading to the page
// that received the source page, and files without a tree left untagged.

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "import/import_state.h"
#include "import/import_test_files.h"
#include "reader/pdf_fixture.h"
#include "support/child_process.h"
#include "support/doc_access.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::MutoolShowCompact;
using testsupport::RunTool;
using testsupport::TempDir;

constexpr int kPageMode = static_cast<int>(0x8FFFFFFEu);  // structure bit 0x400 included
constexpr int kLazy = 0x40000000;

// A tagged file of three pages. Objects: 3, 4, 5 the pages; 6 the root;
// 7 Document; 8 H1 (role-mapped Title) and 9 P on page 1, 9 continuing on
// page 2 through a marked-content reference; 10 Figure on page 3 with 11, a
// Span whose /P is 17, whose /P is 11 again.
std::vector<std::string> TaggedBodies(bool rootInCatalog) {
    const std::string root =
        "<< /Type /StructTreeRoot /K 7 0 R /ParentTree 12 0 R /ParentTreeNextKey 3 "
        "/RoleMap << /Title /H1 >> >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R /Tabs /S /Resources << /Font << /F1 16 0 R >> >> ";
    return {
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot " + (rootInCatalog ? root : std::string("6 0 R")) +
            " /MarkInfo << /Marked true >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 200] >>",
        page + "/Contents 13 0 R /StructParents 0 >>",
        page + "/Contents 14 0 R /StructParents 1 >>",
        page + "/Contents 15 0 R /StructParents 2 >>",
        root,
        "<< /Type /StructElem /S /Document /P 6 0 R /K [8 0 R 9 0 R 10 0 R] >>",
        "<< /Type /StructElem /S /Title /P 7 0 R /Pg 3 0 R /K 0 >>",
        "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K [1 << /Type /MCR /Pg 4 0 R /MCID 0 >>] >>",
        "<< /Type /StructElem /S /Figure /P 7 0 R /Pg 5 0 R /Alt (a figure) /K [0 11 0 R] >>",
        "<< /Type /StructElem /S /Span /P 17 0 R /Pg 5 0 R /K 1 >>",
        "<< /Nums [0 [8 0 R 9 0 R] 1 [9 0 R] 2 [10 0 R 11 0 R]] >>",
        importtest::StreamObj("",
                              "/Title <</MCID 0>> BDC BT /F1 12 Tf 10 150 Td (Heading) Tj ET EMC "
                              "/P <</MCID 1>> BDC BT /F1 10 Tf 10 120 Td (Para one) Tj ET EMC"),
        importtest::StreamObj("", "/P <</MCID 0>> BDC BT /F1 10 Tf 10 150 Td (Para two) Tj ET EMC"),
        importtest::StreamObj("",
                              "/Figure <</MCID 0>> BDC 10 10 m 50 50 l S EMC "
                              "/Span <</MCID 1>> BDC BT /F1 10 Tf 10 150 Td (caption) Tj ET EMC"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /StructElem /S /Span /P 11 0 R >>",
    };
}

std::string Tool(const std::vector<std::string>& argv) {
    const testsupport::ToolResult r = RunTool(argv);
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

// The object number `mutool show` prints for what a path leads to, or 0
// when the path ends at a direct value.
int ShownObject(const std::string& pdf, const std::string& path) {
    std::smatch m;
    const std::string shown = MutoolShowCompact(pdf, path);
    return std::regex_search(shown, m, std::regex("^ ?(\\d+) 0 obj")) ? std::stoi(m[1]) : 0;
}

// The object numbers of the written pages, in page order.
std::vector<int> PageObjects(const std::string& pdf) {
    std::vector<int> numbers;
    const std::string kids = MutoolShowCompact(pdf, "trailer/Root/Pages/Kids");
    const std::regex ref("(\\d+) 0 R");
    for (std::sregex_iterator it(kids.begin(), kids.end(), ref), end; it != end; ++it)
        numbers.push_back(std::stoi((*it)[1]));
    return numbers;
}

// What pdfinfo answers on its "Tagged:" line.
std::string TaggedAnswer(const std::string& pdf) {
    std::smatch m;
    const std::string info = Tool({"pdfinfo", pdf});
    return std::regex_search(info, m, std::regex("Tagged:\\s+(\\w+)")) ? m[1].str() : "?";
}

// Text with every reference replaced by R: keys and shape, not numbers.
std::string WithoutRefs(const std::string& text) {
    return std::regex_replace(text, std::regex("\\d+ 0 R"), "R");
}

// Merges source pages (1-based) of a tagged file after one authored page
// without structure, then the file's structure tree; the structure import's
// result in *copied.
void MergeTagged(const std::string& out, const std::string& source, const std::vector<uint32_t>& pages,
                 bool lazy, bool* copied) {
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_TRUE(pdfEndPage(pdf));
    TRuzuvAduDoc& doc = testsupport::DocOf(pdf);
    doc.settings.importFlags = kPageMode;
    doc.settings.importFlags2 = lazy ? kLazy : 0;
    ASSERT_TRUE(testsupport::OpenImportBytes(doc, source));
    for (uint32_t n : pages) ASSERT_GT(ImportStateOf(doc).ImportPageH(n), 0u) << n;
    *copied = ImportStateOf(doc).ImportStructureTreeFromSource();
    ImportStateOf(doc).CloseImportInternal();
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
}

const char* const kElem = "trailer/Root/StructTreeRoot/K/K/";  // elements below Document, from 1

TEST(StructureImport, ElementsFollowTheirPagesToWhereTheyLanded) {
    const struct {
        const char* what;
        bool rootInCatalog;
        bool lazy;
    } cases[] = {
        {"eager", false, false},
        {"lazy", false, true},
        {"root stored in the catalog", true, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string src = dir.Path("src.pdf"), out = dir.Path("out.pdf");
        testsupport::WriteFile(src, fixture::BuildPdf(TaggedBodies(c.rootInCatalog)).bytes);
        bool copied = false;
        MergeTagged(out, testsupport::ReadFile(src), {1, 2, 3}, c.lazy, &copied);
        EXPECT_TRUE(copied) << c.what;

        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << c.what << report;
        EXPECT_EQ(TaggedAnswer(out), "yes") << c.what;
        EXPECT_EQ(Tool({"pdfinfo", "-struct", out}), Tool({"pdfinfo", "-struct", src})) << c.what;
        // Text reached through each element's page and marked-content ids.
        EXPECT_EQ(Tool({"pdfinfo", "-struct-text", out}), Tool({"pdfinfo", "-struct-text", src})) << c.what;

        const std::vector<int> pages = PageObjects(out);
        ASSERT_EQ(pages.size(), 4u) << c.what;
        const struct {
            std::string path;
            int page;  // 0-based in the merged file
        } refs[] = {
            {std::string(kElem) + "1/Pg", 1},      // H1: source page 1
            {std::string(kElem) + "2/Pg", 1},      // P: source page 1
            {std::string(kElem) + "2/K/2/Pg", 2},  // its continuation: source page 2
            {std::string(kElem) + "3/Pg", 3},      // Figure: source page 3
            {std::string(kElem) + "3/K/2/Pg", 3},  // Span
        };
        for (const auto& r : refs)
            EXPECT_EQ(ShownObject(out, r.path), pages[r.page]) << c.what << " " << r.path;

        // The pages keep the parent-tree keys the copied tree was built on,
        // and their tab order.
        EXPECT_EQ(MutoolShowCompact(out, "trailer/Root/Pages/Kids/1/StructParents"), "null ") << c.what;
        EXPECT_EQ(MutoolShowCompact(out, "trailer/Root/Pages/Kids/1/Tabs"), "null ") << c.what;
        EXPECT_EQ(MutoolShowCompact(out, "trailer/Root/Pages/Kids/2/Tabs"), "/S ") << c.what;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(
                MutoolShowCompact(out, "trailer/Root/Pages/Kids/" + std::to_string(k + 2) + "/StructParents"),
                MutoolShowCompact(src, "trailer/Root/Pages/Kids/" + std::to_string(k + 1) + "/StructParents"))
                << c.what << " page " << k + 2;
        const std::string nums = "trailer/Root/StructTreeRoot/ParentTree/Nums";
        EXPECT_EQ(WithoutRefs(MutoolShowCompact(out, nums)), WithoutRefs(MutoolShowCompact(src, nums)))
            << c.what;

        // The Span and its /P name each other and each was copied once.
        const std::string span = std::string(kElem) + "3/K/2";
        EXPECT_EQ(ShownObject(out, span + "/P/P"), ShownObject(out, span)) << c.what;
        const std::string all = Tool({"mutool", "show", out, "grep"});
        size_t spans = 0;
        for (size_t at = all.find("/S/Span"); at != std::string::npos; at = all.find("/S/Span", at + 1))
            ++spans;
        EXPECT_EQ(spans, 2u) << c.what;
    }
}

TEST(StructureImport, PageThatDidNotLandIsNoPageEvenWhenTheIndexExists) {
    TempDir dir;
    const std::string src = dir.Path("src.pdf"), out = dir.Path("out.pdf");
    testsupport::WriteFile(src, fixture::BuildPdf(TaggedBodies(false)).bytes);
    bool copied = false;
    // Source pages 1 and 2 land as pages 2 and 3; the merged file has a
    // third page (0-based 2), but source page 3 (0-based 2) is not in it.
    MergeTagged(out, testsupport::ReadFile(src), {1, 2}, false, &copied);
    EXPECT_TRUE(copied);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    EXPECT_EQ(Tool({"pdfinfo", "-struct", out}), Tool({"pdfinfo", "-struct", src}));
    const std::vector<int> pages = PageObjects(out);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(ShownObject(out, std::string(kElem) + "2/K/2/Pg"), pages[2]);
    for (const std::string elem : {"3", "3/K/2"}) {
        const std::string path = std::string(kElem) + elem + "/Pg";
        const std::string shown = MutoolShowCompact(out, path);
        EXPECT_NE(shown.find(" obj null endobj"), std::string::npos) << path << ": " << shown;
    }
}

TEST(StructureImport, FileWithoutTreeLeavesTheDocumentUntagged) {
    TempDir dir;
    const std::string out = dir.Path("out.pdf");
    bool copied = true;
    MergeTagged(out, fixture::BuildPdf(fixture::PagesBodies(2)).bytes, {1, 2}, false, &copied);
    EXPECT_FALSE(copied);
    EXPECT_EQ(TaggedAnswer(out), "no");
    const std::string catalog = MutoolShowCompact(out, "trailer/Root");
    EXPECT_EQ(catalog.find("StructTreeRoot"), std::string::npos) << catalog;
    EXPECT_EQ(catalog.find("MarkInfo"), std::string::npos) << catalog;

    // Nor is anything copied without an import file.
    void* pdf = pdfNewPDF();
    EXPECT_FALSE(ImportStateOf(testsupport::DocOf(pdf)).ImportStructureTreeFromSource());
    EXPECT_EQ(testsupport::DocOf(pdf).Part<ImportedObjects>().importedStructRoot, 0u);
    pdfDeletePDF(pdf);
}

// Runs fn on a thread with a stack of stackBytes; false when no such thread
// could run.
bool OnSmallStack(size_t stackBytes, const std::function<void()>& fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    const auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    const bool ran = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&fn)) == 0 &&
                     pthread_join(thread, nullptr) == 0;
    pthread_attr_destroy(&attr);
    return ran;
}

TEST(StructureImport, LongChainOfElementsIsCopiedWithoutDeepeningTheStack) {
    // Object 4 is the root, elements are 5 .. 4 + n, each the only kid of
    // the one before and a /P link back to it.
    constexpr int n = 20000;
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /StructTreeRoot /K 5 0 R >>",
    };
    for (int k = 0; k < n; ++k) {
        const int self = 5 + k;
        bodies.push_back("<< /Type /StructElem /S /Span /P " + std::to_string(self - 1) +
                         " 0 R /Pg 3 0 R /K " +
                         (k + 1 < n ? std::to_string(self + 1) + " 0 R" : std::string("0")) + " >>");
    }
    const std::string source = fixture::BuildPdf(bodies).bytes;
    TempDir dir;
    const std::string out = dir.Path("out.pdf");
    // Only the copy runs on the small stack: page import and saving are
    // not what this test is about.
    const int result = testsupport::RunInChild([&] {
        void* pdf = pdfNewPDF();
        if (pdfCreateNewPDFA(pdf, out.c_str()) != -1 || pdfAppend(pdf) != -1 || !pdfEndPage(pdf)) return 1;
        TRuzuvAduDoc& doc = testsupport::DocOf(pdf);
        doc.settings.importFlags = kPageMode;
        if (!testsupport::OpenImportBytes(doc, source) || ImportStateOf(doc).ImportPageH(1) == 0) return 2;
        bool copied = false;
        const auto copy = [&] { copied = ImportStateOf(doc).ImportStructureTreeFromSource(); };
        if (!OnSmallStack(size_t{512} << 10, copy) || !copied) return 3;
        ImportStateOf(doc).CloseImportInternal();
        return pdfCloseFile(pdf) == -1 ? 0 : 4;
    });
    ASSERT_EQ(result, 0);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    const std::string all = Tool({"mutool", "show", out, "grep"});
    const std::regex lastElement("/K 0/P \\d+ 0 R/Pg (\\d+) 0 R/S/Span");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(all, m, lastElement)) << "the end of the chain is missing";
    EXPECT_EQ(std::stoi(m[1]), PageObjects(out)[1]);
    size_t spans = 0;
    for (size_t at = all.find("/S/Span"); at != std::string::npos; at = all.find("/S/Span", at + 1)) ++spans;
    EXPECT_EQ(spans, static_cast<size_t>(n));
}

}  // namespace

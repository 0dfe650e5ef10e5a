// Portfolios, article threads, document parts and header comments as
// mupdf and qpdf read them back.

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

#include "document/page_extras.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

// Builds small PDFs through the pdf* calls and then inspects the finished file with outside
// readers, so a fault shared by this library's writer and its own parser cannot hide. Each test
// creates a document in an inner block, closes it with pdfCloseFile and leaves the block before
// any tool opens the path. After that the file is checked as a whole by qpdf, and single objects
// are picked out by mutool paths such as trailer/Root/Threads/1, whose array indexes start at 1.
// The comparisons are on mutool's compact text, so spacing and key order inside an expected
// fragment matter.
std::string ShowG(const std::string& path, const std::string& what) {
    const auto result = RunTool({"mutool", "show", "-g", path, what});
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

// Each fragment is searched for on its own, so their order in the vector is free; a miss prints
// the fragment together with the complete dump.
void ExpectHas(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

void ExpectClean(const std::string& path) {
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

struct Pdf : testsupport::PdfHandle {
    explicit Pdf(const std::string& path) : PdfHandle(testsupport::Start::kDocument, path) {}
    void AddPages(int n) {
        for (int i = 0; i < n; ++i) {
            pdfAppend(h);
            pdfEndPage(h);
        }
    }
};

TEST(PortfolioFiles, CollectionSchemaSortViewAndItems) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("portfolio.pdf");
    {
        Pdf pdf(path);
        pdf.AddPages(1);
        const int32_t a = pdfAttachFileExA(pdf.h, "1", 1, "a.txt", "first");
        pdfAttachFileExA(pdf.h, "2", 1, "b.txt", "");
        ASSERT_EQ(pdfCreateCollection(pdf.h, 2), -1);
        // Creation calls here return handles counted from 1, while the other calls report success
        // as -1. Handle 1 is what pdfSetColSortField receives below, which is why /Sort names the
        // key price.
        ASSERT_EQ(pdfCreateCollectionFieldA(pdf.h, 7, 1, "Price", "price", 1, 1), 1);
        ASSERT_EQ(pdfCreateCollectionFieldA(pdf.h, 2, 0, "File", "", 0, 0), 2);
        ASSERT_EQ(pdfSetColSortField(pdf.h, 1, 0), -1);
        // A number with a prefix becomes a dictionary, /D 12.5 with /P(EUR). The string item below
        // has a null prefix and is written as the bare value; its key "note" is in no schema field
        // and is still kept.
        ASSERT_EQ(pdfCreateColItemNumber(pdf.h, a, "price", "EUR", 12.5), -1);
        ASSERT_EQ(pdfCreateColItemStringA(pdf.h, a, "note", "hello", nullptr), -1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    ExpectClean(path);
    ExpectHas(ShowG(path, "trailer/Root"), {"/PageMode/UseAttachments"});
    ExpectHas(ShowG(path, "trailer/Root/Collection"),
              {"/Schema<</price<</Subtype/S/N(Price)/E true/O 1>>/File<</Subtype/F/N(File)/O 0/V false>>>>",
               "/Sort<</S/price/A[false]>>", "/View/T"});
    // A name array alternates key and value, so element 2 is the file specification of the first
    // attachment, a.txt.
    ExpectHas(ShowG(path, "trailer/Root/Names/EmbeddedFiles/Names/2"),
              {"/CI<</price<</D 12.5/P(EUR)>>/note(hello)>>", "/Desc(first)"});
}

TEST(PortfolioFiles, ThreadBeadsFormARing) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("threads.pdf");
    {
        Pdf pdf(path);
        // The thread exists before any page does. pdfAddArticle takes no thread argument, so the
        // three beads below, two on page 1 and one on page 2, all join this one.
        pdfCreateArticleThreadA(pdf.h, "Story");
        pdfAppend(pdf.h);
        pdfAddArticle(pdf.h, 10, 20, 100, 50);
        pdfAddArticle(pdf.h, 10, 100, 100, 50);
        pdfEndPage(pdf.h);
        pdfAppend(pdf.h);
        pdfAddArticle(pdf.h, 0, 0, 10, 10);
        pdfEndPage(pdf.h);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    ExpectClean(path);
    const std::string thread = ShowG(path, "trailer/Root/Threads/1");
    ExpectHas(thread, {"/Type/Thread", "/I<</Title(Story)>>"});
    // Follow /N three times from the first bead: back at the start.
    const std::string first = ShowG(path, "trailer/Root/Threads/1/F");
    // The call takes x, y, width and height, the file holds corners: 10, 20, 100, 50 gives
    // 10+100=110 and 20+50=70.
    ExpectHas(first, {"/Type/Bead", "/R[10 20 110 70]"});
    const std::string third = ShowG(path, "trailer/Root/Threads/1/F/N/N");
    ExpectHas(third, {"/R[0 0 10 10]"});
    EXPECT_EQ(ShowG(path, "trailer/Root/Threads/1/F/N/N/N"), first);
    // /V runs the other way round the ring, so the first bead's predecessor is the last one.
    EXPECT_EQ(ShowG(path, "trailer/Root/Threads/1/F/V"), third);
    EXPECT_EQ(ShowG(path, "trailer/Root/Threads/1/F/N/N/T"), thread);
    EXPECT_EQ(ShowG(path, "trailer/Root/Threads/1/F/N/N/P"), ShowG(path, "trailer/Root/Pages/Kids/2"));
}

TEST(PortfolioFiles, DirectPartTreeRefersToPages) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("parts.pdf");
    {
        Pdf pdf(path);
        pdf.AddPages(3);
        const char* names[] = {"Doc", "Rec"};
        ASSERT_EQ(pdfCreateDPartRoot(pdf.h, names, 2, 1), -1);
        // The arguments are parent handle, first page, last page and metadata. Pages count from 0
        // here, parent 0 hangs the node under the root node, and the result is the new node's
        // handle.
        ASSERT_EQ(pdfAddDPartNode(pdf.h, 0, 0, 2, "all"), 1);
        ASSERT_EQ(pdfAddDPartNode(pdf.h, 1, 0, 0, "first"), 2);
        ASSERT_EQ(pdfAddDPartNode(pdf.h, 1, 1, 2, "rest"), 3);
        ASSERT_EQ(pdfAddDPartNode(pdf.h, 3, 1, 1, "under deleted"), 4);
        // Node 4 was hung under node 3, so removing node 3 has to take its child along; neither
        // metadata string may show up in the root's dump.
        ASSERT_EQ(pdfDeleteDPartNode(pdf.h, 3), -1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    ExpectClean(path);
    const std::string root = ShowG(path, "trailer/Root/DPartRoot");
    ExpectHas(root, {"/Type/DPartRoot", "/NodeNameList[(Doc)(Rec)]", "/RecordLevel 1"});
    EXPECT_EQ(root.find("under deleted"), std::string::npos);
    EXPECT_EQ(root.find("rest"), std::string::npos);
    const std::string leaf = ShowG(path, "trailer/Root/DPartRoot/DPartRootNode/DParts/1/DParts/1");
    ExpectHas(leaf, {"/DPM(first)"});
    EXPECT_EQ(ShowG(path, "trailer/Root/DPartRoot/DPartRootNode/DParts/1/DParts/1/Start"),
              ShowG(path, "trailer/Root/Pages/Kids/1"));
}

TEST(PortfolioFiles, IndirectPartTreeWithTheVariableDataClaim) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("vt.pdf");
    {
        Pdf pdf(path);
        pdf.AddPages(3);
        // Stored straight in the document's tables before the tree is built. With it the node
        // names come out as PDF names instead of strings, and /DParts becomes an array of arrays,
        // hence the extra index in the paths below.
        testsupport::DocOf(pdf.h).Part<zorva::PageExtras>().tables.dparts.vtVersion = "PDF/VT-1";
        const char* names[] = {"Document", "Record"};
        ASSERT_EQ(pdfCreateDPartRoot(pdf.h, names, 2, 0), -1);
        ASSERT_EQ(pdfAddDPartNode(pdf.h, 0, 0, 2, ""), 1);
        ASSERT_EQ(pdfAddDPartNode(pdf.h, 1, 0, 0, ""), 2);
        ASSERT_EQ(pdfAddDPartNode(pdf.h, 1, 1, 2, ""), 3);
        ASSERT_EQ(pdfAddDPartNode(pdf.h, 3, 1, 1, ""), 4);
        ASSERT_EQ(pdfDeleteDPartNode(pdf.h, 4), -1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    ExpectClean(path);
    const std::string root = ShowG(path, "trailer/Root/DPartRoot");
    // Two names were given but three levels remain: the root node, node 1, and nodes 2 and 3. The
    // missing third name is filled in as Level3; node 4 would have made a fourth level.
    ExpectHas(root, {"/NodeNameList[/Document/Record/Level3]"});
    EXPECT_EQ(root.find("/RecordLevel"), std::string::npos);
    // Records are the second level: three levels with the deleted node left out.
    const std::string leaf = "trailer/Root/DPartRoot/DPartRootNode/DParts/1/1/DParts/1/2";
    ExpectHas(ShowG(path, leaf), {"/Type/DPart"});
    EXPECT_EQ(ShowG(path, leaf + "/Start"), ShowG(path, "trailer/Root/Pages/Kids/2"));
    EXPECT_EQ(ShowG(path, leaf + "/End"), ShowG(path, "trailer/Root/Pages/Kids/3"));
    EXPECT_EQ(ShowG(path, "trailer/Root/Pages/Kids/3/DPart"), ShowG(path, leaf));
}

TEST(PortfolioFiles, EveryCommentLineIsAComment) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("comments.pdf");
    {
        Pdf pdf(path);
        pdf.AddPages(1);
        // Mixes LF, CRLF and CR. CRLF must count as one break, and the final LF must not add an
        // empty comment. The second line would read as an object header if its % were lost.
        ASSERT_EQ(pdfAddFileCommentA(pdf.h, "first\n1 0 obj\r\nthird\rfourth\n"), -1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    ExpectClean(path);
    const std::string bytes = testsupport::ReadFile(path);
    // Starts just behind the binary marker line of the header. The expected comments take
    // 7+9+7+8=31 bytes, so 40 leave room for the character checked after them.
    const std::string head = bytes.substr(bytes.find("\xD3\n") + 2, 40);
    // Each line its own comment, then the first object (also after the
    // object-stream repack of a default save).
    const std::string comments = "%first\n%1 0 obj\n%third\n%fourth\n";
    EXPECT_EQ(head.substr(0, comments.size()), comments);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(head[comments.size()]))) << head;
}

}  // namespace

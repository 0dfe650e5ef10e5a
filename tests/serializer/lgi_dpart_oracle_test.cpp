// Per-page LGI dictionaries and the document-part tree of variable-data
// files, as qpdf checks them and mupdf reads them back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

using testsupport::RunTool;
using testsupport::TempDir;

namespace {

// mutool's view of one object, blanks collapsed (its paths count array elements from 1).
std::string Show(const std::string& path, const std::string& what) {
    return testsupport::MutoolShowCompact(path, what);
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void AddPages(void* pdf, int count) {
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
}

// The object number mutool gives for a path that ends at a reference.
std::string RefTarget(const std::string& path, const std::string& what) {
    const auto result = RunTool({"mutool", "show", path, what});
    // The first line reads "<num> 0 obj" for an indirect object.
    const size_t end = result.output.find(" 0 obj");
    return end == std::string::npos ? std::string() : result.output.substr(0, end);
}

}  // namespace

TEST(LgiDictOracle, ReadableTextsBecomeThePagesLgiArray) {
    TempDir dir;
    const std::string path = dir.Path("lgi.pdf");
    {
        testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        // Two that read as dictionaries, around texts that cannot be written
        // as they stand: each of these is left out.
        const std::vector<const char*> texts = {
            "<< /Type /Sample /Name (first) >>",
            "",                             // nothing
            "<< /Cut (never closed)",       // cut short
            "plain words",                  // not an object
            "<< /Other 7 0 R >>",           // names an object of no file
            "<< /A 1 >> << /B 2 >>",        // two objects, not one
            "[1 2 3]",                      // not a dictionary
            "<< /Type /Sample /Values [1 2.5 (x)] /Sub << /K /V >> >>",
        };
        for (size_t i = 0; i < texts.size(); ++i)
            ASSERT_EQ(pdfAddLGIDictToPageA(pdf.h, texts[i]), static_cast<int32_t>(i + 1));
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        // Page 2 has only a text that does not read: no array at all.
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        ASSERT_EQ(pdfAddLGIDictToPageA(pdf.h, "<< /Cut"), 1);
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        ASSERT_NE(pdfCloseFile(pdf.h), 0);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    const std::string lgi = Show(path, "trailer/Root/Pages/Kids/1/LGIDict");
    EXPECT_EQ(Occurrences(lgi, "/Type /Sample"), 2u) << lgi;
    EXPECT_NE(lgi.find("/Name (first)"), std::string::npos) << lgi;
    EXPECT_NE(lgi.find("/K /V"), std::string::npos) << lgi;
    for (const char* dropped : {"/Cut", "/Other", "/A 1", "/B 2"})
        EXPECT_EQ(lgi.find(dropped), std::string::npos) << dropped << " in " << lgi;
    // The first dictionary keeps its place ahead of the second.
    EXPECT_LT(lgi.find("(first)"), lgi.find("/Values"));

    const std::string page2 = Show(path, "trailer/Root/Pages/Kids/2");
    EXPECT_NE(page2.find("/Type /Page"), std::string::npos) << page2;
    EXPECT_EQ(page2.find("LGIDict"), std::string::npos) << page2;
}

TEST(DPartOracle, VariableDataTargetWritesTheDefaultTree) {
    struct Case {
        int pages;
        bool end;  // the single part names a last page of its own
    };
    for (const Case c : {Case{3, true}, Case{1, false}}) {
        TempDir dir;
        const std::string path = dir.Path("vt.pdf");
        {
            testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
            ASSERT_EQ(pdfCheckConformance(pdf.h, 38, 0, nullptr, nullptr, nullptr), 0);
            AddPages(pdf.h, c.pages);
            ASSERT_NE(pdfCloseFile(pdf.h), 0);
        }
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << c.pages << ": " << report;

        const std::string root = Show(path, "trailer/Root/DPartRoot");
        EXPECT_NE(root.find("/Type /DPartRoot"), std::string::npos) << root;
        EXPECT_NE(root.find("/NodeNameList [ /Document /Record ]"), std::string::npos) << root;
        EXPECT_EQ(root.find("/RecordLevel"), std::string::npos) << root;

        // One part under the root node, covering every page.
        const std::string top = Show(path, "trailer/Root/DPartRoot/DPartRootNode/DParts/1");
        EXPECT_EQ(Occurrences(top, " 0 R"), 1u) << top;
        const std::string part = "trailer/Root/DPartRoot/DPartRootNode/DParts/1/1";
        EXPECT_NE(Show(path, part).find("/Type /DPart"), std::string::npos);
        const std::string firstPage = RefTarget(path, "trailer/Root/Pages/Kids/1");
        ASSERT_FALSE(firstPage.empty());
        EXPECT_EQ(RefTarget(path, part + "/Start"), firstPage);
        if (c.end)
            EXPECT_EQ(RefTarget(path, part + "/End"), RefTarget(path, "trailer/Root/Pages/Kids/3"));
        else
            EXPECT_EQ(Show(path, part).find("/End"), std::string::npos);
        // Every page names that part as its own.
        const std::string partNum = RefTarget(path, part);
        for (int i = 0; i < c.pages; ++i)
            EXPECT_EQ(RefTarget(path, "trailer/Root/Pages/Kids/" + std::to_string(i + 1) + "/DPart"), partNum) << i;
    }
}

TEST(DPartOracle, HostTreeIsKeptAndNoTreeWithoutAClaim) {
    TempDir dir;
    const std::string hostTree = dir.Path("host.pdf");
    {
        testsupport::PdfHandle pdf(testsupport::Start::kDocument, hostTree);
        ASSERT_EQ(pdfCheckConformance(pdf.h, 38, 0, nullptr, nullptr, nullptr), 0);
        AddPages(pdf.h, 2);
        const char* names[] = {"Job", "Letter"};
        ASSERT_EQ(pdfCreateDPartRoot(pdf.h, names, 2, 1), -1);
        ASSERT_EQ(pdfAddDPartNode(pdf.h, 0, 0, 0, "(one)"), 1);
        ASSERT_EQ(pdfAddDPartNode(pdf.h, 0, 1, 1, "(two)"), 2);
        ASSERT_NE(pdfCloseFile(pdf.h), 0);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(hostTree, &report)) << report;
    const std::string root = Show(hostTree, "trailer/Root/DPartRoot");
    EXPECT_NE(root.find("/NodeNameList [ /Job /Letter ]"), std::string::npos) << root;
    EXPECT_EQ(Occurrences(Show(hostTree, "trailer/Root/DPartRoot/DPartRootNode/DParts/1"), " 0 R"), 2u);

    const std::string plain = dir.Path("plain.pdf");
    {
        testsupport::PdfHandle pdf(testsupport::Start::kDocument, plain);
        AddPages(pdf.h, 1);
        ASSERT_NE(pdfCloseFile(pdf.h), 0);
    }
    EXPECT_EQ(Show(plain, "trailer/Root").find("DPartRoot"), std::string::npos);
}

// Attachments of an import file become attachments of the document: names,
// data and descriptions as the saved file shows them to other readers, and
// name trees that nest too deep or lead back into themselves.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/embedded_files.h"
#include "import/import_state.h"
#include "import/import_test_files.h"
#include "reader/pdf_fixture.h"
#include "support/doc_access.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::RunTool;
using testsupport::TempDir;

constexpr int kPageMode = static_cast<int>(0x8FFFFFFEu);

// A new document written to path when it is closed.
struct OutputDoc {
    explicit OutputDoc(const std::string& path) : pdf(pdfNewPDF()) {
        EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        pdfSetImportFlags(pdf, kPageMode);
    }
    ~OutputDoc() { pdfDeletePDF(pdf); }
    TRuzuvAduDoc& Doc() { return testsupport::DocOf(pdf); }
    ImportState& State() { return ImportStateOf(Doc()); }
    // Imports every page of the open import file, then its attachments.
    void ImportPagesAndFiles() {
        ASSERT_GT(State().ImportWholePDFH(), 0) << pdfGetErrorMessage(pdf);
        State().ImportEmbeddedFilesFromSource();
    }
    void Close() {
        State().CloseImportInternal();
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    }
    void* pdf;
};

// The names `pdfdetach -list` prints, in its order.
std::vector<std::string> DetachNames(const std::string& path) {
    const testsupport::ToolResult r = RunTool({"pdfdetach", "-list", path});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> names;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos && colon > 0 && line.find_first_not_of("0123456789") == colon)
            names.push_back(line.substr(colon + 2));
    }
    return names;
}

// The bytes of attachment n (from 1) as pdfdetach saves them.
std::string DetachData(const std::string& path, int n) {
    TempDir dir;
    const testsupport::ToolResult r =
        RunTool({"pdfdetach", "-save", std::to_string(n), "-o", dir.Path("data"), path});
    EXPECT_EQ(r.status, 0) << r.output;
    return testsupport::ReadFile(dir.Path("data"));
}

// Every attachment's name and bytes. The written name tree is sorted by
// name, so the order of the list is not the source's.
std::map<std::string, std::string> DetachAll(const std::string& path) {
    std::map<std::string, std::string> files;
    const std::vector<std::string> names = DetachNames(path);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(files.count(names[i]), 0u) << names[i];
        files[names[i]] = DetachData(path, static_cast<int>(i) + 1);
    }
    return files;
}

std::string Deflated(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())),
              Z_OK);
    out.resize(size);
    return out;
}

// A one-page file whose /EmbeddedFiles tree is object 4; more are objects
// 5 and up.
std::string FileWithTree(const std::vector<std::string>& more) {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    };
    bodies.insert(bodies.end(), more.begin(), more.end());
    return fixture::BuildPdf(bodies).bytes;
}

TEST(EmbeddedFilesImport, CorpusAttachmentsKeepTheirNamesAndBytes) {
    ZORVA_NEED_CORPUS("qpdf/add-attachments-1.pdf");
    const std::string source = testsupport::CorpusPath("qpdf/add-attachments-1.pdf");
    TempDir dir;
    const std::string out = dir.Path("out.pdf");
    {
        OutputDoc doc(out);
        ASSERT_EQ(pdfOpenImportFileA(doc.pdf, source.c_str(), 0, nullptr), 0);
        doc.ImportPagesAndFiles();
        doc.Close();
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    const std::map<std::string, std::string> expected = DetachAll(source);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(DetachAll(out), expected);
}

// Every way a file entry names and holds its file, in one tree of
// two leaves; the expected names and bytes follow from the rules for each.
TEST(EmbeddedFilesImport, NamesDataAndSkippedEntriesOfATree) {
    const std::string packed = "decoded text of a deflated attachment\n";
    const std::string tree = FileWithTree({
        "<< /Kids [5 0 R 6 0 R] >>",
        // 5: first leaf
        "<< /Names ["
        " (key-a) << /Type /Filespec /UF (uf-a.txt) /F (f-a.txt) /Desc (about a) /EF << /F 7 0 R >> >>"
        " (key-b) << /F (f-b.txt) /EF << /F 8 0 R >> >>"
        " (key-c.txt) << /EF << /F 9 0 R >> >>"
        " () << /UF () /F () /EF << /F 10 0 R >> >>"
        " (key-e) << /F (uf-only.txt) /EF << /UF 11 0 R >> >>"
        " (key-f) << /F (no-ef.txt) >>"
        " (key-g) << /F (dir/sub/report.txt) /EF << /F 12 0 R >> >>"
        " ] >>",
        // 6: second leaf; the last key has no value
        "<< /Names ["
        " (key-h) 13 0 R"
        " (key-i) << /F (ef-f-no-stream.txt) /EF << /F 5 /UF 15 0 R >> >>"
        " (key-j) << /F (no-stream.txt) /EF << /F 4 0 R >> >>"
        " (key-k) 99 0 R"
        " (key-l) ] >>",
        importtest::StreamObj("", "data a"),
        importtest::StreamObj("", "data b"),
        importtest::StreamObj("", "data c"),
        importtest::StreamObj("", "data nameless"),
        importtest::StreamObj("", "data uf only"),
        importtest::StreamObj("", "data report"),
        // 13: a file entry stored apart, its data deflated
        "<< /F (packed.bin) /EF << /F 14 0 R >> >>",
        importtest::StreamObj("/Filter /FlateDecode", Deflated(packed)),
        importtest::StreamObj("", "data i"),
    });
    const struct {
        const char* name;
        std::string data;
        const char* why;
    } expected[] = {
        {"uf-a.txt", "data a", "/UF wins over /F"},
        {"f-b.txt", "data b", "/F without /UF"},
        {"key-c.txt", "data c", "neither: the tree key"},
        {"attachment", "data nameless", "every name empty"},
        {"uf-only.txt", "data uf only", "/EF with only /UF"},
        {"report.txt", "data report", "folder parts removed"},
        {"packed.bin", packed, "deflated data decoded"},
        {"ef-f-no-stream.txt", "data i", "/EF /F no stream: /EF /UF"},
    };

    TempDir dir;
    const std::string out = dir.Path("out.pdf");
    OutputDoc doc(out);
    ASSERT_TRUE(testsupport::OpenImportBytes(doc.Doc(), tree));
    doc.ImportPagesAndFiles();
    // In tree order, with the descriptions the files had.
    const std::vector<EmbeddedFile>& files = doc.Doc().Part<Attachments>().tables.files;
    ASSERT_EQ(files.size(), std::size(expected));
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].name, expected[i].name) << expected[i].why;
        EXPECT_EQ(files[i].description, i == 0 ? "about a" : "") << expected[i].why;
    }
    doc.Close();

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    std::map<std::string, std::string> saved = DetachAll(out);
    EXPECT_EQ(saved.size(), std::size(expected));
    for (const auto& e : expected) {
        const auto found = saved.find(e.name);
        ASSERT_NE(found, saved.end()) << e.name << ": " << e.why;
        EXPECT_EQ(found->second, e.data) << e.why;
    }
}

// Each node holds one file named after itself. Nodes are objects 4 and up,
// node k being object 4 + k; kids[k] lists the node numbers below node k.
std::string TreeOfNodes(const std::vector<std::vector<int>>& kids) {
    std::vector<std::string> more;
    const int data = 4 + static_cast<int>(kids.size());
    for (size_t k = 0; k < kids.size(); ++k) {
        std::string node = "<< /Names [(n" + std::to_string(k) + ") << /F (node-" + std::to_string(k) +
                           ") /EF << /F " + std::to_string(data) + " 0 R >> >>]";
        if (!kids[k].empty()) {
            node += " /Kids [";
            for (int kid : kids[k]) node += std::to_string(4 + kid) + " 0 R ";
            node += "]";
        }
        more.push_back(node + " >>");
    }
    more.push_back(importtest::StreamObj("", "x"));
    return FileWithTree(more);
}

TEST(EmbeddedFilesImport, DeepAndLoopingTreesAttachEachReachableFileOnce) {
    std::vector<std::vector<int>> deep(60);
    for (int k = 0; k + 1 < 60; ++k) deep[k] = {k + 1};
    std::vector<std::string> levels0To50;
    for (int k = 0; k <= 50; ++k) levels0To50.push_back("node-" + std::to_string(k));

    const struct {
        const char* what;
        std::vector<std::vector<int>> kids;
        std::vector<std::string> names;
    } cases[] = {
        {"a chain 60 levels deep stops below level 50", deep, levels0To50},
        {"kids that lead back to the root", {{1}, {2}, {0}}, {"node-0", "node-1", "node-2"}},
        {"a node that is its own kid", {{1}, {1, 2}, {}}, {"node-0", "node-1", "node-2"}},
        {"one node listed twice", {{1, 1, 2}, {}, {1}}, {"node-0", "node-1", "node-2"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        OutputDoc doc(dir.Path("out.pdf"));
        ASSERT_TRUE(testsupport::OpenImportBytes(doc.Doc(), TreeOfNodes(c.kids))) << c.what;
        doc.State().ImportEmbeddedFilesFromSource();
        std::vector<std::string> names;
        for (const EmbeddedFile& f : doc.Doc().Part<Attachments>().tables.files) names.push_back(f.name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST(EmbeddedFilesImport, NothingWithoutImportFileOrTree) {
    TempDir dir;
    OutputDoc doc(dir.Path("out.pdf"));
    doc.State().ImportEmbeddedFilesFromSource();  // no import file
    ASSERT_TRUE(testsupport::OpenImportBytes(doc.Doc(), fixture::BuildPdf(fixture::PagesBodies(1)).bytes));
    doc.State().ImportEmbeddedFilesFromSource();  // no /Names
    EXPECT_TRUE(doc.Doc().Part<Attachments>().tables.files.empty());
}

}  // namespace

// Damaged files open with the page count qpdf finds, and the repaired flag
// says whether the whole-file scan made the table in use.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "reader/pdf_fixture.h"
#include "reader/source_doc.h"
#include "support/oracle.h"

namespace {

using fixture::BuildPdf;
using fixture::PagesBodies;

// The number on a line of its own in a tool's report (warnings come on other lines), or -1.
int NumberLine(const std::string& report) {
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            return std::stoi(line);
    return -1;
}

// The count after "key" at the start of a line of a report, or -1.
int Field(const std::string& report, const std::string& key) {
    const size_t at = report.find("\n" + key);
    return at == std::string::npos ? -1 : std::stoi(report.substr(at + 1 + key.size()));
}

// The page count of the first tool that recovers the file: qpdf, then
// poppler (it recovers a table that lacks the catalog), then mupdf (it
// recovers a file without any trailer).
int ToolPages(const std::string& path) {
    const auto q = testsupport::RunTool({"qpdf", "--show-npages", path});
    if (q.status == 0 || q.status == 3) return NumberLine(q.output);
    const int poppler = Field(testsupport::RunTool({"pdfinfo", path}).output, "Pages:");
    if (poppler >= 0) return poppler;
    return Field(testsupport::RunTool({"mutool", "info", path}).output, "Pages:");
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.rfind(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

struct Damage {
    const char* name;
    std::string bytes;
    bool repairedAtOpen;
    bool repairedAfterPages;
};

std::vector<Damage> Damages() {
    const fixture::Built intact = BuildPdf(PagesBodies(3));
    std::vector<Damage> out;
    out.push_back({"intact", intact.bytes, false, false});
    out.push_back({"truncated tail", intact.bytes.substr(0, intact.xrefAt), true, true});
    out.push_back({"wrong startxref",
                   Replace(intact.bytes, "startxref\n" + std::to_string(intact.xrefAt),
                           "startxref\n" + std::to_string(intact.offsets[2] + 3)),
                   true, true});
    out.push_back({"data after startxref", intact.bytes + std::string(2000, '%') + "\n", true, true});
    // Every offset two bytes late: the table loads, the catalog does not.
    std::string shifted = intact.bytes;
    for (size_t n = 1; n < intact.offsets.size(); ++n) {
        const std::string off = std::to_string(intact.offsets[n]);
        const std::string bad = std::to_string(intact.offsets[n] + 2);
        shifted = Replace(shifted, std::string(10 - off.size(), '0') + off + " 00000 n",
                          std::string(10 - bad.size(), '0') + bad + " 00000 n");
    }
    out.push_back({"wrong offsets", shifted, false, true});
    // A table that lacks the catalog's entry altogether.
    out.push_back({"missing object",
                   Replace(Replace(intact.bytes, "xref\n0 7\n0000000000 65535 f \n",
                                   "xref\n0 1\n0000000000 65535 f \n2 5\n"),
                           "0000000009 00000 n \n", ""),
                   false, true});
    // An update and the original table whose /Prev entries point at each other.
    fixture::Built chained = BuildPdf(PagesBodies(3), "/Prev 0000000000");
    const std::string updateAt = std::to_string(chained.bytes.size());
    std::string loop = Replace(chained.bytes, "/Prev 0000000000",
                               "/Prev " + std::string(10 - updateAt.size(), '0') + updateAt);
    loop += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 7 /Root 1 0 R /Prev " +
            std::to_string(chained.xrefAt) + " >>\nstartxref\n" + updateAt + "\n%%EOF\n";
    out.push_back({"prev loop", loop, false, false});
    return out;
}

TEST(Repair, DamagedFilesOpenWithTheToolsPageCount) {
    testsupport::TempDir dir;
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.name);
        const std::string path = dir.Path("damaged.pdf");
        testsupport::WriteFile(path, d.bytes);
        const int expected = ToolPages(path);
        ASSERT_GT(expected, 0);
        zorva::PdfSourceDoc doc(fixture::Mem(d.bytes), "", false);
        ASSERT_TRUE(doc.usable);
        EXPECT_EQ(doc.repaired, d.repairedAtOpen);
        EXPECT_EQ(doc.PageCount(), expected);
        EXPECT_TRUE(doc.GetPage(expected - 1));
        EXPECT_EQ(doc.repaired, d.repairedAfterPages);
    }
}

TEST(Repair, LastHeaderWinsAndAMadeTrailerPointsAtTheCatalog) {
    // No xref, no trailer: the scan finds headers and makes a trailer for
    // the catalog; object 3 is defined twice and its last header wins.
    const std::string bytes =
        "%PDF-1.4\n5 2 obj << /Type /Catalog /Pages 6 0 R >> endobj\n"
        "6 0 obj << /Type /Pages /Kids [7 0 R] /Count 1 >> endobj\n"
        "7 0 obj << /Type /Page /Parent 6 0 R /MediaBox [0 0 10 10] >> endobj\n"
        "3 0 obj (first) endobj\n3 0 obj (second) endobj\n";
    zorva::PdfSourceDoc doc(fixture::Mem(bytes), "", false);
    ASSERT_TRUE(doc.usable);
    EXPECT_TRUE(doc.repaired);
    EXPECT_EQ(zorva::PdfGetStr(doc.Resolve(3)), "second");
    const auto root = doc.Trailer()->Get("Root");
    const auto* ref = dynamic_cast<zorva::IPdfRefNums*>(root.get());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->RefObjNum(), 5u);
    EXPECT_EQ(ref->RefGenNum(), 0);
    EXPECT_EQ(zorva::PdfGetInt(doc.Trailer()->Get("Size"), 0), 8);
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("scan.pdf"), bytes);
    EXPECT_EQ(doc.PageCount(), ToolPages(dir.Path("scan.pdf")));
}

TEST(Repair, TooSmallOrHeaderlessInputIsUnusable) {
    for (const std::string& bytes :
         {std::string("%PDF-1"), std::string("%PDF-1.4\nno objects here at all\n")}) {
        zorva::PdfSourceDoc doc(fixture::Mem(bytes), "", false);
        EXPECT_FALSE(doc.usable);
        EXPECT_EQ(doc.Resolve(1), nullptr);
        EXPECT_EQ(doc.PageCount(), 0);
    }
}

}  // namespace

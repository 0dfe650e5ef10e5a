// Hostile and unusual cross-reference streams and page trees: what the
// reader takes from them stays bounded by the input, and valid variants read
// as the independent tools read them.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/flate.h"
#include "reader/pdf_fixture.h"
#include "reader/xref_table.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

std::string Deflate(const std::string& data) { return zorva::FlateCompress(data, 6); }

// Rows [type offset(2) gen] of a table: entry 0 free, then offsets, then the
// stream's own entry.
std::string Rows(const std::vector<size_t>& offsets, size_t selfOffset) {
    std::string rows;
    auto row = [&](int type, size_t off, int gen) {
        rows += static_cast<char>(type);
        rows += static_cast<char>((off >> 8) & 0xff);
        rows += static_cast<char>(off & 0xff);
        rows += static_cast<char>(gen);
    };
    row(0, 0, 255);
    for (size_t i = 1; i < offsets.size(); ++i) row(1, offsets[i], 0);
    row(1, selfOffset, 0);
    return rows;
}

// PNG "Up" rows (tag 2) of columns bytes each.
std::string PngUp(const std::string& rows, size_t columns) {
    std::string out;
    std::string prev(columns, '\0');
    for (size_t at = 0; at + columns <= rows.size(); at += columns) {
        out += '\x02';
        for (size_t i = 0; i < columns; ++i) {
            const char c = rows[at + i];
            out += static_cast<char>(static_cast<uint8_t>(c) - static_cast<uint8_t>(prev[i]));
            prev[i] = c;
        }
    }
    return out;
}

std::string Hex(const std::string& data) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : data) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

struct FilterCase {
    const char* name;
    const char* entries;                         // /Filter and /DecodeParms as written
    std::string (*encode)(const std::string&);  // rows to stored bytes
};

std::string FlateOnly(const std::string& rows) { return Deflate(rows); }
std::string FlatePredicted(const std::string& rows) { return Deflate(PngUp(rows, 4)); }
std::string HexOfFlatePredicted(const std::string& rows) { return Hex(Deflate(PngUp(rows, 4))); }

// Builds a whole file: body objects, then the xref stream as the last object.
std::string FileWith(const FilterCase& c, int pages, std::vector<size_t>* offsetsOut) {
    std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets = {0};
    auto add = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += Num(static_cast<int64_t>(offsets.size() - 1)) + " 0 obj\n" + body + "\nendobj\n";
    };
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += Num(3 + i) + " 0 R ";
    add("<< /Type /Catalog /Pages 2 0 R >>");
    add("<< /Type /Pages /Kids [" + kids + "] /Count " + Num(pages) + " /MediaBox [0 0 200 300] >>");
    for (int i = 0; i < pages; ++i) add("<< /Type /Page /Parent 2 0 R >>");
    const size_t self = out.size();
    const std::string stored = c.encode(Rows(offsets, self));
    const int64_t size = static_cast<int64_t>(offsets.size()) + 1;
    out += Num(size - 1) + " 0 obj\n<< /Type /XRef /Size " + Num(size) + " /W [1 2 1] /Root 1 0 R " + c.entries +
           " /Length " + Num(static_cast<int64_t>(stored.size())) + " >>\nstream\n" + stored +
           "\nendstream\nendobj\nstartxref\n" + Num(static_cast<int64_t>(self)) + "\n%%EOF\n";
    if (offsetsOut) *offsetsOut = offsets;
    return out;
}

TEST(ReaderBounds, FilterArraysOfCrossReferenceStreamsReadInOrder) {
    const FilterCase cases[] = {
        {"one-element array", "/Filter [/FlateDecode]", FlateOnly},
        {"array with parameter array", "/Filter [/FlateDecode] /DecodeParms [<< /Predictor 12 /Columns 4 >>]",
         FlatePredicted},
        {"chain of two",
         "/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null << /Predictor 12 /Columns 4 >>]",
         HexOfFlatePredicted},
        {"short names", "/Filter [/AHx /Fl] /DecodeParms [null << /Predictor 12 /Columns 4 >>]",
         HexOfFlatePredicted},
    };
    testsupport::TempDir dir;
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> offsets;
        const std::string bytes = FileWith(c, 3, &offsets);
        const std::string path = dir.Path("xs.pdf");
        testsupport::WriteFile(path, bytes);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

        // The table comes from the stream itself, not from the repair scan.
        bool repaired = true;
        auto table = zorva::ReadXRefFromStream(zorva::NewMemoryStreamFrom(bytes.data(), bytes.size()), &repaired);
        ASSERT_TRUE(table);
        EXPECT_FALSE(repaired);
        for (size_t n = 1; n < offsets.size(); ++n) {
            zorva::XRefEntry e;
            ASSERT_TRUE(table->GetEntry(static_cast<uint32_t>(n), e)) << n;
            EXPECT_EQ(e.type, 1) << n;
            EXPECT_EQ(e.offset, static_cast<int64_t>(offsets[n])) << n;
        }

        void* pdf = pdfNewPDF();
        const int32_t id = pdfAnalyseFileA(pdf, path.c_str(), nullptr);
        ASSERT_GT(id, 0);
        EXPECT_EQ(std::string(pdfGetAnalysisInfoA(pdf, id, 1)) + "\n",
                  testsupport::RunTool({"qpdf", "--show-npages", path}).output);
        pdfDeletePDF(pdf);
    }
}

// Peak resident growth of fn in KiB, measured in a child so that earlier
// tests of this process do not hide it; -1 when the child did not finish.
long PeakGrowthKiB(void (*fn)(const std::string&), const std::string& arg) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        fn(arg);
        getrusage(RUSAGE_SELF, &after);
        const long growth = after.ru_maxrss - before.ru_maxrss;
        (void)!write(fds[1], &growth, sizeof growth);
        _exit(0);
    }
    close(fds[1]);
    long growth = -1;
    if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(fds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return growth;
}

// One-byte rows over zeros bytes of deflated zeros, claimed for 2^28 objects
// by /Index and for size objects by /Size.
std::string RowBomb(size_t zeros, int64_t size) {
    const std::string stored = Deflate(std::string(zeros, '\0'));
    std::string out = "%PDF-1.5\n";
    const size_t self = out.size();
    out += "1 0 obj\n<< /Type /XRef /Size " + Num(size) +
           " /W [0 1 0] /Index [0 268435456] /Filter /FlateDecode /Length " +
           Num(static_cast<int64_t>(stored.size())) + " >>\nstream\n" + stored +
           "\nendstream\nendobj\nstartxref\n" + Num(static_cast<int64_t>(self)) + "\n%%EOF\n";
    return out;
}

// Runs in a forked child: no test assertions here.
void Analyse(const std::string& path) {
    void* pdf = pdfNewPDF();
    pdfAnalyseFileA(pdf, path.c_str(), nullptr);
    pdfDeletePDF(pdf);
}

TEST(ReaderBounds, CrossReferenceStreamRowsAreBoundedByTheFileAndSize) {
    struct Case {
        const char* name;
        size_t zeros;
        int64_t size;
        size_t maxEntries;  // 0: the file's length
    };
    const Case cases[] = {
        {"megabytes of rows, /Size 2^28", size_t{8} << 20, 268435456, 0},
        {"4096 rows, /Size 5", 4096, 5, 5},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = RowBomb(c.zeros, c.size);
        const std::string path = dir.Path("bomb.pdf");
        testsupport::WriteFile(path, bytes);
        ASSERT_LT(bytes.size(), size_t{64} << 10);

        zorva::XRefTable table;
        zorva::ParseXRefAt(zorva::NewMemoryStreamFrom(bytes.data(), bytes.size()), 9, &table, false);
        EXPECT_LE(table.entries.size(), c.maxEntries ? c.maxEntries : bytes.size());
        EXPECT_EQ(table.warnings.size(), 1u);
        for (const std::string& w : table.warnings) EXPECT_NE(w.find("ignored"), std::string::npos) << w;

        // The whole analysis, repair included, stays within a small bound.
        const long growth = PeakGrowthKiB(Analyse, path);
        EXPECT_GE(growth, 0);
        EXPECT_LT(growth, 64 * 1024);
    }
}

// Pages as qpdf finds them by walking the tree; -1 when it refuses the file.
std::string AnalysisItem(const std::string& path, int32_t item) {
    void* pdf = pdfNewPDF();
    const int32_t id = pdfAnalyseFileA(pdf, path.c_str(), nullptr);
    const std::string value = id > 0 ? pdfGetAnalysisInfoA(pdf, id, item) : "<failed>";
    pdfDeletePDF(pdf);
    return value;
}

// A file whose catalog, page tree and pages sit in one object stream stored
// with the case's filter, listed by a plain cross-reference stream; with
// broken, startxref points nowhere and the file is read by the repair scan.
std::string ObjStmFileWith(const FilterCase& c, int pages, bool broken) {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += Num(3 + i) + " 0 R ";
    bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + Num(pages) + " /MediaBox [0 0 200 300] >>");
    for (int i = 0; i < pages; ++i) bodies.push_back("<< /Type /Page /Parent 2 0 R >>");
    std::string header, members;
    for (size_t i = 0; i < bodies.size(); ++i) {
        header += Num(static_cast<int64_t>(i + 1)) + " " + Num(static_cast<int64_t>(members.size())) + " ";
        members += bodies[i] + "\n";
    }
    const int64_t objStm = static_cast<int64_t>(bodies.size()) + 1;
    // The stream's data is encoded like the xref rows of the other cases:
    // the predictor cases take rows of 4 columns, so pad to whole rows.
    std::string data = header + "\n" + members;
    while (data.size() % 4) data += ' ';
    const std::string stored = c.encode(data);
    std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    const size_t streamAt = out.size();
    out += Num(objStm) + " 0 obj\n<< /Type /ObjStm /N " + Num(static_cast<int64_t>(bodies.size())) + " /First " +
           Num(static_cast<int64_t>(header.size() + 1)) + " " + c.entries + " /Length " +
           Num(static_cast<int64_t>(stored.size())) + " >>\nstream\n" + stored + "\nendstream\nendobj\n";
    const size_t self = out.size();
    std::string rows;
    auto row = [&](int type, size_t field2, int field3) {
        rows += static_cast<char>(type);
        rows += static_cast<char>((field2 >> 8) & 0xff);
        rows += static_cast<char>(field2 & 0xff);
        rows += static_cast<char>(field3);
    };
    row(0, 0, 255);
    for (size_t i = 0; i < bodies.size(); ++i) row(2, static_cast<size_t>(objStm), static_cast<int>(i));
    row(1, streamAt, 0);
    row(1, self, 0);
    const std::string xref = Deflate(rows);
    out += Num(objStm + 1) + " 0 obj\n<< /Type /XRef /Size " + Num(objStm + 2) +
           " /W [1 2 1] /Root 1 0 R /Filter /FlateDecode /Length " + Num(static_cast<int64_t>(xref.size())) +
           " >>\nstream\n" + xref + "\nendstream\nendobj\nstartxref\n" +
           Num(broken ? 7 : static_cast<int64_t>(self)) + "\n%%EOF\n";
    return out;
}

TEST(ReaderBounds, FilterArraysOfObjectStreamsReadInOrder) {
    const FilterCase cases[] = {
        {"name", "/Filter /FlateDecode", FlateOnly},
        {"one-element array", "/Filter [/FlateDecode]", FlateOnly},
        {"chain of two",
         "/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null << /Predictor 12 /Columns 4 >>]",
         HexOfFlatePredicted},
    };
    testsupport::TempDir dir;
    for (const FilterCase& c : cases) {
        for (const bool broken : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (broken ? ", repaired" : ""));
            const std::string path = dir.Path("os.pdf");
            testsupport::WriteFile(path, ObjStmFileWith(c, 3, broken));
            if (!broken) {
                std::string report;
                EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
            }
            if (!broken) {
                EXPECT_EQ(AnalysisItem(path, 1) + "\n", testsupport::RunTool({"qpdf", "--show-npages", path}).output);
                continue;
            }
            // qpdf's recovery finds no trailer in a file whose only one is a
            // cross-reference stream; mupdf's does.
            const std::string info = testsupport::RunTool({"mutool", "info", path}).output;
            EXPECT_NE(info.find("Pages: " + AnalysisItem(path, 1) + "\n"), std::string::npos) << info;
        }
    }
}

int QpdfWalkedPages(const std::string& path) {
    const testsupport::ToolResult r = testsupport::RunTool({"qpdf", "--show-pages", path});
    if (r.status != 0 && r.status != 3) return -1;
    int pages = 0;
    for (size_t at = 0; (at = r.output.find("\npage ", at)) != std::string::npos; ++at) ++pages;
    return pages + (r.output.rfind("page ", 0) == 0 ? 1 : 0);
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}


TEST(ReaderBounds, PageCountsComeFromWalkingTheTree) {
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R >>";
    struct Case {
        const char* name;
        std::vector<std::string> bodies;
        int expected;  // -1: as qpdf walks it
    };
    const Case cases[] = {
        {"no kids, count 500", {catalog, "<< /Type /Pages /Kids [] /Count 500 >>"}, -1},
        {"two kids, count 2^31-1",
         {catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2147483647 /MediaBox [0 0 200 300] >>", page, page},
         -1},
        {"one page listed 1000 times",
         {catalog, "<< /Type /Pages /Kids [" + Repeat("3 0 R ", 1000) + "] /Count 1 /MediaBox [0 0 200 300] >>",
          page},
         -1},
        // qpdf refuses the loop; poppler reads the two pages.
        {"node listing its parent",
         {catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 300] >>", page,
          "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R] /Count 1 >>", page},
         2},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path("tree.pdf");
        testsupport::WriteFile(path, fixture::BuildPdf(c.bodies).bytes);
        const int expected = c.expected >= 0 ? c.expected : QpdfWalkedPages(path);
        ASSERT_GE(expected, 0);
        EXPECT_EQ(AnalysisItem(path, 1), std::to_string(expected));
    }

    // A million repetitions claimed by /Count: the walk stops at the reader's
    // page bound instead of taking the claim.
    const std::string path = dir.Path("million.pdf");
    testsupport::WriteFile(
        path, fixture::BuildPdf({catalog,
                                 "<< /Type /Pages /Kids [" + Repeat("3 0 R ", 1000000) +
                                     "] /Count 1000000 /MediaBox [0 0 200 300] >>",
                                 page})
                  .bytes);
    const int64_t count = std::stoll(AnalysisItem(path, 1));
    EXPECT_GE(count, 1000);
    EXPECT_LT(count, 1000000);
}

TEST(ReaderBounds, HighestObjectNumberOfAHugeSizeIsNotWrapped) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("size.pdf");
    std::string bytes = fixture::BuildPdf(fixture::PagesBodies(1)).bytes;
    const std::string size = "/Size 5 ";
    bytes.replace(bytes.find(size), size.size(), "/Size 4294967295 ");
    testsupport::WriteFile(path, bytes);
    // qpdf reads the /Size as the largest signed 32-bit count and warns with it.
    const std::string check = testsupport::RunTool({"qpdf", "--check", path}).output;
    const std::string key = "reported number of objects (";
    const size_t at = check.find(key);
    ASSERT_NE(at, std::string::npos) << check;
    const int64_t qpdfSize = std::stoll(check.substr(at + key.size()));
    EXPECT_EQ(AnalysisItem(path, 5), std::to_string(qpdfSize - 1));
}

}  // namespace

// Files shaped to make the reader's work or memory grow faster than their
// size: many members in one object stream, stream bodies without an end,
// and object streams that inflate to hundreds of megabytes. Work is counted
// (bytes lexed, stream bytes taken) and memory measured in a child process.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "foundation/flate.h"
#include "reader/byte_reader.h"
#include "reader/cos_parser.h"
#include "reader/pdf_fixture.h"
#include "reader/source_doc.h"
#include "support/oracle.h"

namespace {

using zorva::CosParser;
using zorva::PdfByteReader;
using zorva::PdfSourceDoc;

std::string Obj(int num, const std::string& body) {
    return std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
}

std::string Stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

constexpr const char* kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
constexpr const char* kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
constexpr const char* kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>";

// An object stream of count integer members numbered from 5 (member k
// holds k), then the extra members given; the header ends at first.
std::string ObjStmData(int count, const std::vector<std::pair<int, std::string>>& extra, size_t& first) {
    std::string header, body;
    const auto add = [&](int num, const std::string& text) {
        header += std::to_string(num) + " " + std::to_string(body.size()) + " ";
        body += text + " ";
    };
    for (int i = 0; i < count; ++i) add(5 + i, std::to_string(5 + i));
    for (const auto& [num, text] : extra) add(num, text);
    first = header.size();
    return header + body;
}

// Objects 1-3 plain, object 4 an unfiltered object stream of count members
// numbered from 5, and a cross-reference stream (/W [1 4 4]) for all of them.
std::string ManyMembersFile(int count) {
    std::string bytes = "%PDF-1.5\n";
    std::string rows;
    const auto row = [&rows](int type, uint32_t a, uint32_t b) { fixture::AppendXRefRow(rows, type, a, b); };
    row(0, 0, 65535);
    const std::string bodies[] = {kCatalog, kPages, kPage};
    for (int n = 1; n <= 3; ++n) {
        row(1, static_cast<uint32_t>(bytes.size()), 0);
        bytes += Obj(n, bodies[n - 1]);
    }
    size_t first = 0;
    const std::string data = ObjStmData(count, {}, first);
    row(1, static_cast<uint32_t>(bytes.size()), 0);
    bytes += Obj(
        4, Stream("/Type /ObjStm /N " + std::to_string(count) + " /First " + std::to_string(first), data));
    for (int i = 0; i < count; ++i) row(2, 4, static_cast<uint32_t>(i));
    const int xrefNum = 5 + count;
    const size_t xrefAt = bytes.size();
    row(1, static_cast<uint32_t>(xrefAt), 0);
    bytes +=
        Obj(xrefNum,
            Stream("/Type /XRef /Size " + std::to_string(xrefNum + 1) + " /W [1 4 4] /Root 1 0 R", rows));
    return bytes + "startxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
}

// The members deflated, no cross-reference data and no trailer, and the
// catalog the last member, numbered above all: only reading the members
// in number order finds it.
std::string ManyMembersNoTrailerFile(int count) {
    size_t first = 0;
    const std::string data = ObjStmData(count, {{5 + count, kCatalog}}, first);
    return "%PDF-1.5\n" + Obj(2, kPages) + Obj(3, kPage) +
           Obj(4, Stream("/Type /ObjStm /N " + std::to_string(count + 1) + " /First " +
                             std::to_string(first) + " /Filter /FlateDecode",
                         zorva::FlateCompress(data, 6))) +
           "%%EOF\n";
}

// No cross-reference data; count stream objects whose bodies never end
// (alternately an indirect /Length and a direct one far past the end of the
// file), then the catalog, pages and trailer.
std::string UnendedStreamsFile(int count) {
    std::string bytes = "%PDF-1.4\n";
    for (int i = 0; i < count; ++i) {
        const std::string length = i % 2 ? "100000000" : "999999 0 R";
        bytes +=
            std::to_string(10 + i) + " 0 obj\n<< /Length " + length + " >>\nstream\nq 1 0 0 1 0 0 cm Q\n";
    }
    return bytes + Obj(1, kCatalog) + Obj(2, kPages) + Obj(3, kPage) + "trailer\n<< /Size " +
           std::to_string(10 + count) + " /Root 1 0 R >>\n%%EOF\n";
}

// No cross-reference data and no trailer; the catalog lives only in a
// deflated object stream whose /Length is given as length.
std::string CatalogInStreamFile(const std::string& length) {
    const std::string packed = zorva::FlateCompress("1 0 " + std::string(kCatalog), 6);
    return "%PDF-1.5\n" + Obj(2, kPages) + Obj(3, kPage) + "4 0 obj\n<< /Type /ObjStm /N 1 /First 4 " +
           "/Filter /FlateDecode /Length " + length + " >>\nstream\n" + packed + "\nendstream\nendobj\n" +
           Obj(5, "(after)") + "%%EOF\n";
}

// The page count mutool info reports, or -1.
int MutoolPages(const std::string& path) {
    const std::string out = testsupport::RunTool({"mutool", "info", path}).output;
    const size_t at = out.find("\nPages: ");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 8));
}

// count object streams (numbered from 10) that each inflate to almost the
// reader's decode cap, member 50 at the front of each: the catalog when
// catalogInside, otherwise null and a trailer names the plain catalog.
std::string InflatingStreamsFile(int count, bool catalogInside) {
    const std::string member = catalogInside ? kCatalog : "null";
    const std::string packed = zorva::FlateCompress("50 0 " + member + std::string(255 << 20, ' '), 6);
    std::string bytes =
        "%PDF-1.5\n" + (catalogInside ? "" : Obj(1, kCatalog)) + Obj(2, kPages) + Obj(3, kPage);
    for (int i = 0; i < count; ++i)
        bytes += Obj(10 + i, Stream("/Type /ObjStm /N 1 /First 5 /Filter /FlateDecode", packed));
    return bytes + (catalogInside ? "" : "trailer\n<< /Size 51 /Root 1 0 R >>\n") + "%%EOF\n";
}

// A "Vm...:" field of /proc/self/status in bytes, or -1.
int64_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
    return -1;
}

struct ChildRun {
    int64_t result = -1;
    int64_t rise = -1;  // bytes
};

// Runs fn in a child process and reports its result and how far resident
// memory rose above its level at the start meanwhile; nothing else the test
// did counts. rise is -1 when it cannot be measured.
ChildRun RunMeasured(const std::function<int64_t()>& fn) {
    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        {
            std::ofstream("/proc/self/clear_refs") << "5";  // restarts the high-water mark
            const int64_t start = StatusBytes("VmRSS");
            run.result = fn();
            const int64_t peak = StatusBytes("VmHWM");
            if (start >= 0 && peak >= 0) run.rise = peak - start;
        }
        const ssize_t n = write(fds[1], &run, sizeof run);
        _exit(n == sizeof run ? 0 : 1);
    }
    close(fds[1]);
    if (pid < 0 || read(fds[0], &run, sizeof run) != sizeof run) run = ChildRun{};
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return run;
}

std::string ToolOutput(const std::vector<std::string>& argv) { return testsupport::RunTool(argv).output; }

// The page count qpdf reports (on a line of its own; warnings come on other lines), or -1.
int QpdfPages(const std::string& path) {
    const auto r = testsupport::RunTool({"qpdf", "--show-npages", path});
    if (r.status != 0 && r.status != 3) return -1;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            return std::stoi(line);
    return -1;
}

TEST(HostileShapes, ObjectStreamMembersAreReadInPlace) {
    // Each member read used to copy the whole decoded stream and lex a fresh
    // block of it: work grew with members times stream size.
    const int count = 100000;
    const struct {
        const char* name;
        std::string bytes;
        bool repaired;
    } cases[] = {{"listed", ManyMembersFile(count), false},
                 {"found by the scan", ManyMembersNoTrailerFile(count), true}};
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path("members.pdf");
        testsupport::WriteFile(path, c.bytes);
        const int64_t pulled = PdfByteReader::BytesPulled();
        PdfSourceDoc doc(fixture::Mem(c.bytes), "", false);
        ASSERT_TRUE(doc.usable);
        EXPECT_EQ(doc.repaired, c.repaired);
        EXPECT_EQ(doc.PageCount(), 1);
        if (!c.repaired) {
            // qpdf reads the listed file without complaint and agrees on a member.
            EXPECT_EQ(testsupport::RunTool({"qpdf", "--check", path}).status, 0);
            EXPECT_EQ(QpdfPages(path), 1);
            const std::string shown = ToolOutput({"qpdf", "--show-object=77777", path});
            EXPECT_EQ(shown.substr(0, shown.find('\n')), "77777");
            bool all = true;
            for (int k = 5; k < 5 + count && all; ++k) all = zorva::PdfGetInt(doc.Resolve(k), -1) == k;
            EXPECT_TRUE(all);
        }
        EXPECT_LT(PdfByteReader::BytesPulled() - pulled, 8 * static_cast<int64_t>(c.bytes.size()));
    }
}

TEST(HostileShapes, RepairTakesEachStreamBodyOnce) {
    // Every body used to be read to the end of the file: work grew with the
    // number of objects times the size of the file.
    const std::string bytes = UnendedStreamsFile(30000);
    testsupport::TempDir dir;
    const std::string path = dir.Path("unended.pdf");
    testsupport::WriteFile(path, bytes);
    const int64_t taken = CosParser::BodyBytesTaken();
    PdfSourceDoc doc(fixture::Mem(bytes), "", false);
    ASSERT_TRUE(doc.usable);
    EXPECT_TRUE(doc.repaired);
    EXPECT_EQ(doc.PageCount(), QpdfPages(path));
    EXPECT_EQ(doc.PageCount(), 1);
    EXPECT_LE(CosParser::BodyBytesTaken() - taken, static_cast<int64_t>(bytes.size()));
}

TEST(HostileShapes, RepairEndsBodiesAtEndstreamWhateverTheLength) {
    const std::string exact = std::to_string(zorva::FlateCompress("1 0 " + std::string(kCatalog), 6).size());
    const char* cases[] = {"3", "100000000", "60", "99 0 R", ""};
    testsupport::TempDir dir;
    for (const std::string length : cases) {
        const std::string bytes = CatalogInStreamFile(length.empty() ? exact : length);
        SCOPED_TRACE(length);
        const std::string path = dir.Path("length.pdf");
        testsupport::WriteFile(path, bytes);
        PdfSourceDoc doc(fixture::Mem(bytes), "", false);
        EXPECT_TRUE(doc.repaired);
        // qpdf finds no trailer to recover here; mupdf does.
        EXPECT_EQ(doc.PageCount(), MutoolPages(path));
        EXPECT_EQ(doc.PageCount(), 1);
    }
}

TEST(HostileShapes, RepairDecodesObjectStreamsOnlyAsFarAsNeeded) {
    // Each object stream used to be inflated whole and all of them kept
    // until the scan ended: four took over a gigabyte.
    const struct {
        const char* name;
        bool catalogInside;
    } cases[] = {{"trailer names the catalog", false}, {"catalog found among the members", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = InflatingStreamsFile(4, c.catalogInside);
        testsupport::TempDir dir;
        const std::string path = dir.Path("inflating.pdf");
        testsupport::WriteFile(path, bytes);
        if (!c.catalogInside) {
            EXPECT_EQ(QpdfPages(path), 1);
        }
        const ChildRun run = RunMeasured([&bytes] {
            PdfSourceDoc doc(fixture::Mem(bytes), "", false);
            return doc.repaired ? int64_t{doc.PageCount()} : -2;
        });
        EXPECT_EQ(run.result, 1);
        ASSERT_GE(run.rise, 0);
        EXPECT_LT(run.rise, int64_t{128} << 20);
    }
}

TEST(HostileShapes, ListedStreamsEndAtTheirLengthOrWithinTheirObject) {
    // A listed file: one stream whose data holds the keyword "endstream" and
    // whose /Length is indirect, then bodies that never end (an indirect
    // /Length naming nothing, or a direct one past the end of the file).
    // The first was cut at the keyword; each of the others was read to the
    // end of the file, so work grew with objects times file size.
    const std::string content = "BT /F1 12 Tf (endstream) Tj ET";
    std::vector<std::string> bodies = {
        kCatalog, kPages, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R >>",
        "<< /Length 5 0 R >>\nstream\n" + content + "\nendstream", std::to_string(content.size())};
    for (int i = 0; i < 3000; ++i)
        bodies.push_back(std::string("<< /Length ") + (i % 2 ? "100000000" : "999999 0 R") +
                         " >>\nstream\nq 1 0 0 1 0 0 cm Q\n");
    const std::string bytes = fixture::BuildPdf(bodies).bytes;
    testsupport::TempDir dir;
    const std::string path = dir.Path("listed.pdf");
    testsupport::WriteFile(path, bytes);
    const std::string raw = ToolOutput({"qpdf", "--show-object=4", "--raw-stream-data", path});
    ASSERT_EQ(raw, content);

    const int64_t taken = CosParser::BodyBytesTaken();
    const int64_t pulled = PdfByteReader::BytesPulled();
    PdfSourceDoc doc(zorva::NewFileStream(path, 0), "", false);
    ASSERT_TRUE(doc.usable);
    EXPECT_FALSE(doc.repaired);
    std::string decoded;
    ASSERT_TRUE(doc.GetPageContentDecoded(0, decoded));
    EXPECT_EQ(decoded, content);
    for (uint32_t n = 6; n < bodies.size() + 1; ++n) {
        const auto s = zorva::DynamicIPtrCast<zorva::IPdfStreamObj>(doc.Resolve(n));
        ASSERT_TRUE(s) << n;
        // The body stops before the next object's header (the last one runs to the end).
        if (n < bodies.size()) {
            EXPECT_LT(s->DataSize(), 40u) << n;
        }
    }
    EXPECT_LE(CosParser::BodyBytesTaken() - taken, static_cast<int64_t>(bytes.size()));
    // Each object costs a few blocks of reading at most, never the rest of the file.
    const auto blocks = static_cast<int64_t>(bodies.size() * 4 * PdfByteReader::kBlock);
    EXPECT_LT(PdfByteReader::BytesPulled() - pulled, 8 * static_cast<int64_t>(bytes.size()) + blocks);
}

TEST(HostileShapes, LargeDamagedFileIsHeldOnce) {
    // No cross-reference data, and one large content stream: the scan held
    // the file, the body it read and the body's copy, three times the file.
    const std::string body(64 << 20, 'x');
    const std::string bytes =
        "%PDF-1.4\n" + Obj(1, kCatalog) + Obj(2, kPages) +
        Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R >>") +
        Obj(4, Stream("", body)) + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    testsupport::TempDir dir;
    const std::string path = dir.Path("large.pdf");
    testsupport::WriteFile(path, bytes);
    EXPECT_EQ(QpdfPages(path), 1);
    const ChildRun run = RunMeasured([&path] {
        PdfSourceDoc doc(zorva::NewFileStream(path, 0), "", false);
        if (!doc.repaired || doc.PageCount() != 1) return int64_t{-2};
        const auto s = zorva::DynamicIPtrCast<zorva::IPdfStreamObj>(doc.Resolve(4));
        return s ? static_cast<int64_t>(s->DataSize()) : int64_t{-3};
    });
    EXPECT_EQ(run.result, static_cast<int64_t>(body.size()));
    ASSERT_GE(run.rise, 0);
    EXPECT_LT(run.rise, static_cast<int64_t>(bytes.size()) + (16 << 20));
}

TEST(HostileShapes, ObjectStreamMembersAreParsedWithinTheFileSize) {
    // 64 KiB of file inflate to one member of 64 MiB of numbers; parsing it
    // whole built about two gigabytes of objects.
    const std::string member = "[" + [] {
        std::string zeros;
        zeros.reserve(size_t{64} << 20);
        for (size_t i = 0; i < (size_t{32} << 20); ++i) zeros += "0 ";
        return zeros;
    }() + "]";
    const std::string packed = zorva::FlateCompress("5 0 " + member, 9);
    const std::string bytes = "%PDF-1.5\n" + Obj(1, kCatalog) + Obj(2, kPages) + Obj(3, kPage) +
                              Obj(4, Stream("/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode", packed)) +
                              "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    ASSERT_LT(bytes.size(), 100000u);
    const ChildRun run = RunMeasured([&bytes] {
        PdfSourceDoc doc(fixture::Mem(bytes), "", false);
        if (doc.PageCount() != 1) return int64_t{-2};
        return doc.Resolve(5) ? int64_t{1} : int64_t{0};
    });
    // The member is refused once its text passes what the file size allows.
    // About 120 MB remain (more under the address checker's redzones).
    EXPECT_EQ(run.result, 0);
    ASSERT_GE(run.rise, 0);
    EXPECT_LT(run.rise, int64_t{512} << 20);
}

}  // namespace

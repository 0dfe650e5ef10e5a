// Saving with object streams: judged by qpdf's reading of the repacked file
// against its reading of the classic one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "save/repack_objstm.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::DocOf;
using testsupport::RunTool;

// One row of the settings table below. The table's rule is that packing needs object streams on, a
// compression level other than 0 and a version other than 4; failing one of them keeps the file
// classic.
struct SaveCase {
    const char* name;
    int level;
    // Goes straight into the document's output settings. In the table 4, 5 and 8 stand for PDF
    // 1.4, 1.5 and 2.0, and -1 marks the rows that pick no version.
    int version;
    bool objectStreams;
    bool packed;
};

TEST(Repack, DefaultSavesPackObjectsAndOtherSettingsStayClassic) {
    const SaveCase cases[] = {
        {"defaults", 1, -1, true, true},    {"version 1.5", 9, 5, true, true},
        {"version 2.0", 1, 8, true, true},  {"level 0", 0, -1, true, false},
        {"version 1.4", 1, 4, true, false}, {"object streams off", 1, -1, false, false},
    };
    // One directory serves all the rows, so each save replaces the previous row's out.pdf and must
    // be judged before the next row starts.
    testsupport::TempDir dir;
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path("out.pdf");
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        pdfSetCompressionLevel(pdf, c.level);
        pdfSetUseObjectStreams(pdf, c.objectStreams ? 1 : 0);
        DocOf(pdf).output.pdfVersion = c.version;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(pdfAppend(pdf), -1);
            ASSERT_EQ(pdfEndPage(pdf), -1);
        }
        ASSERT_EQ(pdfCloseFile(pdf), -1);
        pdfDeletePDF(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        const std::string xref = RunTool({"qpdf", "--show-xref", path}).output;
        // The catalog is packed; nothing is when the file stays classic.
        EXPECT_EQ(xref.find("1/0: compressed; stream") != std::string::npos, c.packed) << xref;
        // The check above looks at object 1 alone; a classic file must not have a single object
        // inside a stream.
        if (!c.packed) {
            EXPECT_EQ(xref.find("compressed; stream"), std::string::npos) << xref;
        }
        EXPECT_EQ(RunTool({"qpdf", "--show-npages", path}).output, "3\n");
    }
}

TEST(Repack, SmallestFileHasTheRowsTheLayoutGives) {
    // The offsets are counted by hand: the header takes 9 bytes, so object 1 starts at 9, and its
    // 8 + 21 + 7 bytes put xref at 45. Changing the text means recounting both numbers.
    const std::string classic =
        "%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>\nendobj\nxref\n0 2\n0000000000 65535 f \n0000000009 00000 n "
        "\n"
        "trailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n45\n%%EOF\n";
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("small.pdf"), zorva::RepackClassicFile(classic, 5, ""));
    const std::string xref = RunTool({"qpdf", "--show-xref", dir.Path("small.pdf")}).output;
    // The catalog keeps its number and becomes the first entry of stream 2. The two added objects,
    // 2 and 3, take the numbers after the classic file's last and must stay outside any stream.
    EXPECT_NE(xref.find("1/0: compressed; stream = 2, index = 0"), std::string::npos) << xref;
    EXPECT_NE(xref.find("2/0: uncompressed"), std::string::npos) << xref;
    EXPECT_NE(xref.find("3/0: uncompressed"), std::string::npos) << xref;
    EXPECT_EQ(RunTool({"qpdf", "--show-object=trailer", dir.Path("small.pdf")}).output.find("/ID"),
              std::string::npos);
}

// A classic file with a catalog, an empty page tree and n - 2 small dictionaries.
std::string ManyObjects(int n) {
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (int i = 1; i <= n; ++i) {
        // The offset is noted before the object is appended, so it is the position of the object's
        // first byte.
        offsets.push_back(out.size());
        out += std::to_string(i) + " 0 obj\n" +
               (i == 1   ? std::string("<< /Type /Catalog /Pages 2 0 R >>")
                : i == 2 ? std::string("<< /Type /Pages /Kids [] /Count 0 >>")
                         : "<< /I " + std::to_string(i) + " >>") +
               "\nendobj\n";
    }
    const size_t xrefAt = out.size();
    out += "xref\n0 " + std::to_string(n + 1) + "\n0000000000 65535 f \n";
    // A classic xref row is exactly 20 bytes, ten offset digits and the blank before the line feed
    // included; the 21st byte holds the terminating NUL.
    char row[21];
    for (size_t off : offsets) {
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", off);
        out += row;
    }
    return out + "trailer\n<< /Size " + std::to_string(n + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xrefAt) + "\n%%EOF\n";
}

TEST(Repack, MoreThan65536PackedObjectsKeepTheirIndexes) {
    const int n = 70000;
    testsupport::TempDir dir;
    const std::string classicPath = dir.Path("classic.pdf"), packedPath = dir.Path("packed.pdf");
    const std::string classic = ManyObjects(n);
    testsupport::WriteFile(classicPath, classic);
    testsupport::WriteFile(packedPath, zorva::RepackClassicFile(classic, 7, std::string(16, '\x5A')));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(packedPath, &report)) << report;
    // qpdf's reading of objects around the 16-bit boundary, in both files.
    auto objects = [](const std::string& path) {
        std::vector<std::string> args = {"qpdf", "--json=2", "--json-key=qpdf"};
        // 3 is the first of the small dictionaries and 70000 the last object. Each of them carries
        // its own number in /I, so an entry taken from the wrong index shows up as a wrong value.
        for (int num : {3, 65535, 65536, 65537, 65538, 69999, 70000})
            args.push_back("--json-object=" + std::to_string(num));
        args.push_back(path);
        const std::string json = RunTool(args).output;
        // What precedes the first object describes the file as a whole, such as its highest object
        // number, which repacking changes. Only the objects themselves are compared.
        const size_t at = json.find("\"obj:");
        return at == std::string::npos ? json : json.substr(at);
    };
    const std::string expected = objects(classicPath);
    // Shows that qpdf really listed the objects; otherwise two equal but useless answers would
    // pass the comparison.
    EXPECT_NE(expected.find("\"/I\": 70000"), std::string::npos) << expected;
    EXPECT_EQ(objects(packedPath), expected);
}

TEST(Repack, FieldsWidenForOffsetsBeyond4GiB) {
    for (uint64_t value :
         {uint64_t{0}, uint64_t{65535}, uint64_t{1} << 32, uint64_t{5} << 32, ~uint64_t{0}}) {
        const int width = zorva::XRefFieldWidth(value, 4);
        EXPECT_GE(width, 4);
        // Width 8 is accepted first because shifting a 64-bit value by 64 is undefined. For 2^32,
        // width 4 leaves 1 after the shift and fails, while width 5 leaves 0.
        EXPECT_TRUE(width == 8 || (value >> (8 * width)) == 0) << value;
    }
}

TEST(Repack, EncryptedOrEmptyInputStands) {
    EXPECT_EQ(zorva::RepackClassicFile("", 5, ""), "");
    std::string encrypted = ManyObjects(2);
    // The 11 characters are the length of the text searched for. The trailer follows the xref
    // table, so the longer text moves none of the recorded offsets. Object 2 is only the page
    // tree: the presence of /Encrypt is enough to get an empty result.
    encrypted.replace(encrypted.find("/Root 1 0 R"), 11, "/Root 1 0 R /Encrypt 2 0 R");
    EXPECT_EQ(zorva::RepackClassicFile(encrypted, 5, ""), "");
}

}  // namespace

// Queries of the document that read its open import file: viewports of the
// file's pages, its objects, cross-reference figures, linearization and
// identifier; and the object count of the imported-object pool.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/viewports.h"
#include "import/import_state.h"
#include "reader/pdf_fixture.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "support/import_access.h"
#include "zorva.h"

namespace zorva {
namespace {

using testsupport::DocOf;
using testsupport::PdfHandle;
using testsupport::RunTool;
using testsupport::Start;
using testsupport::TempDir;

bool OpenImport(void* pdf, const std::string& bytes) { return testsupport::OpenImportBytes(DocOf(pdf), bytes); }

// Catalog, a page tree of three pages; the third has a viewport list whose
// entries, box and measure are all reached through references; then one
// plain object and one stream in hexadecimal encoding.
const char* const kPayload = "BT (wire) Tj ET";
constexpr int kPlainObj = 10;
constexpr int kStreamObj = 11;

std::string ViewportFile() {
    std::string hex;
    for (const char ch : std::string(kPayload)) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[static_cast<unsigned char>(ch) >> 4];
        hex += digits[static_cast<unsigned char>(ch) & 15];
    }
    hex += '>';
    return fixture::BuildPdf(
               {
                   "<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 300] >>",
                   "<< /Type /Page /Parent 2 0 R >>",
                   "<< /Type /Page /Parent 2 0 R >>",
                   "<< /Type /Page /Parent 2 0 R /VP 6 0 R >>",
                   "[7 0 R << /Type /Viewport /BBox [0 0 5 5] >>]",
                   "<< /Type /Viewport /Name (Plan) /BBox 8 0 R /Measure 9 0 R >>",
                   "[10 20 110 220]",
                   "<< /Type /Measure /Subtype /RL /R (1 in = 2 ft) /X [<< /U (ft) /C 2 >>] >>",
                   "<< /Marker (wire-check) /Num 42 >>",
                   "<< /Length " + std::to_string(hex.size()) + " /Filter /ASCIIHexDecode >>\nstream\n" + hex +
                       "\nendstream",
               },
               "/ID [<0102030405> <AABB>]")
        .bytes;
}

TEST(ImportWiring, ViewportsOfImportFilePages) {
    PdfHandle pdf(Start::kPage);  // one page of its own
    TRuzuvAduDoc& doc = DocOf(pdf.h);
    Viewports& views = doc.Part<Viewports>();
    ASSERT_TRUE(OpenImport(pdf.h, ViewportFile()));

    // Page numbers past the document's own pages name pages of the import file.
    EXPECT_EQ(views.ViewportCount(3), 2u);
    EXPECT_EQ(views.ViewportCount(2), 0u) << "a page without /VP";
    EXPECT_EQ(views.ViewportCount(4), 0u) << "no such page in the file";

    std::string name;
    double a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(views.GetViewportH(3, 0, name, a, b, c, d));
    EXPECT_EQ(name, "Plan");
    EXPECT_EQ(std::vector<double>({a, b, c, d}), std::vector<double>({10, 20, 110, 220}));
    EXPECT_TRUE(views.HasViewportMeasureH(3, 0));
    EXPECT_FALSE(views.HasViewportMeasureH(3, 1));
    bool rectilinear = false;
    std::string ratio;
    int32_t x = 0, dd = 0, area = 0;
    ASSERT_TRUE(views.GetMeasureInfoH(3, 0, rectilinear, ratio, x, dd, area));
    EXPECT_TRUE(rectilinear);
    EXPECT_EQ(ratio, "1 in = 2 ft");
    EXPECT_EQ(x, 1);
    EXPECT_FALSE(views.GetViewportH(3, 2, name, a, b, c, d));

    // The document's own page still answers from its own list.
    EXPECT_EQ(views.ViewportCount(1), 0u);
    doc.Part<ImportState>().CloseImportInternal();
    EXPECT_EQ(views.ViewportCount(3), 0u) << "closed again";
}

// The number of objects qpdf lists in the cross-reference data, one
// "number/generation: ..." line each.
int XrefLines(const std::string& path) {
    const std::string out = RunTool({"qpdf", "--show-xref", path}).output;
    int lines = 0;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        const size_t slash = line.find('/');
        const size_t colon = line.find(':');
        if (slash > 0 && slash != std::string::npos && colon != std::string::npos && colon > slash &&
            line.find_first_not_of("0123456789") == slash &&
            line.find_first_not_of("0123456789", slash + 1) == colon)
            ++lines;
        start = end + 1;
    }
    return lines;
}

int QpdfTrailerSize(const std::string& path) {
    const std::string trailer = RunTool({"qpdf", "--show-object=trailer", path}).output;
    const size_t at = trailer.find("/Size ");
    return at == std::string::npos ? -1 : std::stoi(trailer.substr(at + 6));
}

TEST(ImportWiring, ObjectFiguresOfTheImportFile) {
    TempDir dir;
    const std::string path = dir.Path("plain.pdf");
    testsupport::WriteFile(path, ViewportFile());
    const std::string linearized = dir.Path("linearized.pdf");
    ASSERT_EQ(RunTool({"qpdf", "--linearize", path, linearized}).status, 0);
    const std::string big = dir.Path("big-size.pdf");
    testsupport::WriteFile(big, fixture::BuildPdf(fixture::PagesBodies(1)).bytes);
    {
        std::string text = testsupport::ReadFile(big);
        const size_t at = text.find("/Size 5");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 7, "/Size 2147483647");
        testsupport::WriteFile(big, text);
    }

    struct Case {
        std::string path;
        int maxObject;  // trailer /Size - 1
        int linearized;
    };
    const Case cases[] = {
        {path, QpdfTrailerSize(path) - 1, 0},
        {linearized, QpdfTrailerSize(linearized) - 1, 1},
        {big, 2147483646, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The oracle's verdict on linearization.
        const std::string check = RunTool({"qpdf", "--check", c.path}).output;
        ASSERT_EQ(check.find("File is linearized") != std::string::npos, c.linearized == 1) << check;
        PdfHandle pdf;
        ASSERT_TRUE(OpenImport(pdf.h, testsupport::ReadFile(c.path)));
        // qpdf lists the objects in use; the reader's table also holds the
        // free head of the list, object 0.
        EXPECT_EQ(pdfGetObjectCount(pdf.h), XrefLines(c.path) + 1);
        EXPECT_EQ(pdfDAGetObjectCount(pdf.h), pdfGetObjectCount(pdf.h));
        EXPECT_EQ(pdfGetMaxObjectNumber(pdf.h), c.maxObject);
        EXPECT_EQ(pdfIsLinearized(pdf.h), c.linearized);
    }

    // Without an import file: the document's own figures.
    PdfHandle none;
    EXPECT_EQ(pdfGetMaxObjectNumber(none.h), 0);
    EXPECT_EQ(pdfIsLinearized(none.h), 0);
}

// Without an import file the document's objects are those of the
// imported-object pool, which outlives the file it came from.
TEST(ImportWiring, OwnObjectCountIsThePool) {
    PdfHandle pdf;
    ImportedObjects& pool = DocOf(pdf.h).Part<ImportedObjects>();
    EXPECT_EQ(pdfDAGetObjectCount(pdf.h), 0);
    for (int i = 0; i < 3; ++i) pool.StoreObject(pool.AllocObjNum(), PdfInt(i));
    EXPECT_EQ(pdfDAGetObjectCount(pdf.h), 3);
    EXPECT_EQ(pdfGetObjectCount(pdf.h), 3);
}

TEST(ImportWiring, ObjectTextsOfTheImportFile) {
    TempDir dir;
    const std::string bytes = ViewportFile();
    const std::string path = dir.Path("plain.pdf");
    testsupport::WriteFile(path, bytes);
    const int streamObj = kStreamObj;
    const std::string stream = std::to_string(streamObj);
    const std::string raw = RunTool({"qpdf", "--show-object=" + stream, "--raw-stream-data", path}).output;
    const std::string filtered =
        RunTool({"qpdf", "--show-object=" + stream, "--filtered-stream-data", path}).output;
    ASSERT_EQ(filtered, kPayload);
    ASSERT_NE(raw, filtered);

    PdfHandle pdf;
    auto text = [&](int32_t n) {
        const char* s = pdfGetObjectToString(pdf.h, n);
        return s ? std::string(s) : std::string("<null>");
    };
    EXPECT_EQ(pdfDAGetObjectToString(pdf.h, 0, kPlainObj), nullptr);
    EXPECT_STREQ(pdfGetErrorMessage(pdf.h), "DAGetObjectToString: No import file is open!");
    ASSERT_TRUE(OpenImport(pdf.h, bytes));

    const std::string plain = text(kPlainObj);
    EXPECT_EQ(plain.rfind("<<", 0), 0u) << plain;
    EXPECT_NE(plain.find("/Marker"), std::string::npos) << plain;
    EXPECT_NE(plain.find("(wire-check)"), std::string::npos) << plain;
    EXPECT_NE(plain.find("/Num 42"), std::string::npos) << plain;
    const char* da = pdfDAGetObjectToString(pdf.h, 0, kPlainObj);
    EXPECT_EQ(da ? std::string(da) : "<null>", plain);

    // A stream: dictionary and raw data, or its decoded data in decode mode.
    const std::string written = text(streamObj);
    EXPECT_NE(written.find("/ASCIIHexDecode"), std::string::npos) << written;
    EXPECT_NE(written.find("stream"), std::string::npos);
    EXPECT_NE(written.find(raw), std::string::npos) << written;
    EXPECT_EQ(pdfGetObjectDecodeError(pdf.h, streamObj), 0);
    pdfSetDecodeMode(pdf.h, 1);
    EXPECT_EQ(text(streamObj), filtered);
    EXPECT_EQ(text(kPlainObj), plain) << "decode mode leaves other objects as they are";

    // A number the file does not hold.
    EXPECT_EQ(text(99), "<null>");
    EXPECT_EQ(pdfGetObjectDecodeError(pdf.h, 99), 1);
    EXPECT_EQ(pdfDAGetObjectToString(pdf.h, 0, 99), nullptr);
    EXPECT_STREQ(pdfGetErrorMessage(pdf.h), "DAGetObjectToString: There is no object 99!");

    // A text the host stored for a number comes before the file's object.
    ASSERT_EQ(pdfSetObjectFromString(pdf.h, kPlainObj, "(host)"), 1);
    EXPECT_EQ(text(kPlainObj), "(host)");
}

TEST(ImportWiring, DocumentIdOfTheImportFile) {
    TempDir dir;
    const std::string withId =
        fixture::BuildPdf(fixture::PagesBodies(1), "/ID [<0102030405> <AABB>]").bytes;
    const std::string oddId = fixture::BuildPdf(fixture::PagesBodies(1), "/ID [<C0> 7]").bytes;
    const std::string noId = fixture::BuildPdf(fixture::PagesBodies(1)).bytes;
    struct Case {
        const std::string* file;
        int32_t part;
        uint32_t id;
    };
    const Case cases[] = {
        {&withId, 0, 0x01020304u},  // first four bytes, big-endian
        {&withId, 1, 0xAABB0000u},  // two bytes padded on the right
        {&withId, 2, 0},            // outside the array
        {&withId, -1, 0},
        {&oddId, 0, 0xC0000000u},
        {&oddId, 1, 0},  // not a string
        {&noId, 0, 0},
    };
    for (const Case& c : cases) {
        PdfHandle pdf;
        ASSERT_TRUE(OpenImport(pdf.h, *c.file));
        EXPECT_EQ(pdfGetDocumentID(pdf.h, c.part), c.id) << c.part;
    }
}

}  // namespace
}  // namespace zorva

// Objects, object streams and pages of opened files, and the limits that keep
// hostile files from hanging the reader or exhausting memory.

#include "reader/source_doc.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "foundation/flate.h"
#include "reader/pdf_fixture.h"
#include "reader/stream_decode.h"
#include "support/oracle.h"

namespace {

using zorva::PdfSourceDoc;

// /Length counts only the data; the line break before endstream lies outside it. Stream("/A 1",
// "abc") gives /Length 3.
std::string Stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A file with a cross-reference stream (/W [1 4 2], unfiltered): plain objects
// by number, and rows for every number that is not plain.
std::string XRefStreamFile(const std::map<int, std::string>& plain,
                           std::map<int, std::tuple<int, int, int>> rows) {
    // Offsets count from the first byte of the file, so the header has to be in place before any
    // object's position is taken.
    std::string bytes = "%PDF-1.5\n";
    int size = 1;
    for (const auto& [num, body] : plain) {
        // The size is read before the object is appended, which makes it the offset of its "N 0
        // obj" line. A caller's row for the same number is overwritten.
        rows[num] = {1, static_cast<int>(bytes.size()), 0};
        bytes += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    // The table needs room for the highest number, plus one for the cross-reference stream itself.
    // With 13 as the highest number, size is 15 and the stream becomes object 14.
    for (const auto& [num, row] : rows) size = std::max(size, num + 2);
    const int xrefNum = size - 1;
    // The stream lists itself, so its row must exist before the row data is built. Nothing is
    // appended between here and the object's own text, so the offset stays right.
    rows[xrefNum] = {1, static_cast<int>(bytes.size()), 0};
    std::string data;
    // Rows are written for 0 to size - 1 without gaps, because a reader finds a row by its
    // position. Numbers nobody supplied become type 0, that is, free. Each row is 7 bytes, high
    // byte first: {2, 4, 1} becomes 02 00 00 00 04 00 01.
    for (int n = 0; n < size; ++n) {
        const auto it = rows.find(n);
        const auto [t, f2, f3] = it == rows.end() ? std::tuple<int, int, int>{0, 0, 0} : it->second;
        data.push_back(static_cast<char>(t));
        for (int s = 24; s >= 0; s -= 8) data.push_back(static_cast<char>((f2 >> s) & 0xFF));
        data.push_back(static_cast<char>((f3 >> 8) & 0xFF));
        data.push_back(static_cast<char>(f3 & 0xFF));
    }
    const std::string at = std::to_string(std::get<1>(rows[xrefNum]));
    bytes += std::to_string(xrefNum) + " 0 obj\n" +
             Stream("/Type /XRef /Size " + std::to_string(size) + " /W [1 4 2] /Root 1 0 R", data) +
             "\nendobj\nstartxref\n" + at + "\n%%EOF\n";
    return bytes;
}

// /First is the header's length, so offsets in the header count from the start of body. In "5 0 6
// 4 " object 6 starts at 4, just past "(a) ". The caller must keep n equal to the number of pairs,
// as nothing here checks it.
std::string ObjStm(const std::string& header, const std::string& body, int n) {
    return Stream("/Type /ObjStm /N " + std::to_string(n) + " /First " + std::to_string(header.size()),
                  header + body);
}

TEST(SourceDoc, ObjectStreamMembersResolveAndSelfContainedStreamsYieldNull) {
    // Rows of type 2 give the number of the containing object stream, then the index within it.
    // Plain objects get their type 1 rows from the builder.
    const std::string file = XRefStreamFile({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                             {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                             {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 20] >>"},
                                             {4, ObjStm("5 0 6 4 ", "(a) (b)", 2)}},
                                            {{5, {2, 4, 0}},
                                             {6, {2, 4, 1}},
                                             {9, {2, 9, 0}},    // an object stream stored inside itself
                                             {10, {2, 9, 1}},   // a member of it
                                             {11, {2, 12, 0}},  // two object streams inside each other
                                             {12, {2, 11, 0}},
                                             {13, {2, 4, 2}}});  // an index equal to /N
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("objstm.pdf"), file);
    const auto shown = testsupport::RunTool({"qpdf", "--show-object=6", dir.Path("objstm.pdf")});
    ASSERT_EQ(shown.status, 0) << shown.output;

    PdfSourceDoc doc(fixture::Mem(file), "", false);
    ASSERT_TRUE(doc.usable);
    EXPECT_FALSE(doc.repaired);
    // PdfGetStr returns the text without its parentheses, so they are put back to match the first
    // line qpdf prints, "(b)".
    EXPECT_EQ("(" + zorva::PdfGetStr(doc.Resolve(6)) + ")", shown.output.substr(0, shown.output.find('\n')));
    EXPECT_EQ(zorva::PdfGetStr(doc.Resolve(5)), "a");
    // 0 is a free entry and 99 lies past the 15 rows of the table. The self-contained streams must
    // also come back as null instead of recursing without end.
    for (uint32_t n : {0u, 9u, 10u, 11u, 12u, 13u, 99u}) EXPECT_EQ(doc.Resolve(n), nullptr) << n;
    EXPECT_EQ(doc.PageCount(), 1);
}

TEST(SourceDoc, PagesInheritTheFourAttributesAndKeepTheirOrder) {
    // Root: MediaBox, Rotate and TrimBox; an inner node without /Type; an
    // inline page; a page with its own MediaBox; root /Count wrong on purpose.
    const std::string content = Stream("/Filter [/ASCIIHexDecode]", "71 20 51>");
    const fixture::Built b = fixture::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 0 /MediaBox [0 0 100 200] /Rotate 90 /TrimBox [1 1 2 2] "
        ">>",
        "<< /Type /Page /Contents [5 0 R 6 0 R] >>",
        "<< /Kids [<< /Type /Page /MediaBox [612 792 0 0] >> 7 0 R] >>",
        content,
        "(not a stream)",
        "<< /Type /Page /MediaBox [0 0 3] >>",
    });
    PdfSourceDoc doc(fixture::Mem(b.bytes), "", false);
    // A root /Count below 1 is not believed: the leaves are counted.
    EXPECT_EQ(doc.PageCount(), 3);

    double x1, y1, x2, y2;
    ASSERT_TRUE(doc.GetPageMediaBox(0, x1, y1, x2, y2));
    EXPECT_EQ(std::make_tuple(x1, y1, x2, y2), std::make_tuple(0.0, 0.0, 100.0, 200.0));
    EXPECT_EQ(zorva::PdfGetInt(doc.GetPage(0)->Get("Rotate"), 0), 90);
    // TrimBox is not an inheritable page attribute, so the root's value must not show up on the
    // page, unlike Rotate and MediaBox.
    EXPECT_FALSE(doc.GetPage(0)->HasKey("TrimBox"));
    ASSERT_TRUE(doc.GetPageMediaBox(1, x1, y1, x2, y2));
    // The corners come back in the order the file gives them, not sorted into lower left and upper
    // right.
    EXPECT_EQ(std::make_tuple(x1, y1, x2, y2), std::make_tuple(612.0, 792.0, 0.0, 0.0));
    EXPECT_FALSE(doc.GetPageMediaBox(2, x1, y1, x2, y2));  // three numbers
    EXPECT_FALSE(doc.GetPageMediaBox(3, x1, y1, x2, y2));
    // The last successful call left 612 792 0 0 here, so this shows that a refused call writes a
    // default box instead of leaving old values.
    EXPECT_EQ(std::make_tuple(x1, y1, x2, y2), std::make_tuple(0.0, 0.0, 612.0, 792.0));

    // The inline page has no object number of its own and is listed as 0, which keeps list
    // positions equal to page indexes.
    EXPECT_EQ(doc.GetPageObjNums(), (std::vector<uint32_t>{3, 0, 7}));
    std::string bytes;
    ASSERT_TRUE(doc.GetPageContentDecoded(0, bytes));
    // Object 6 is a string, not a stream: it adds none of its text and does not make the page's
    // content fail.
    EXPECT_EQ(bytes, "q Q\n\n");
    EXPECT_FALSE(doc.GetPageContentDecoded(3, bytes));
}

TEST(SourceDoc, LoopingAndRepeatingPageTreesEndQuickly) {
    // A node that lists itself, and a chain of nodes that each list the next twice.
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [2 0 R 3 0 R 4 0 R] >>", "<< /Type /Page >>",
                                       "<< /Type /Pages /Kids [5 0 R 5 0 R] >>"};
    const int chain = 60;
    for (int i = 0; i < chain; ++i) {
        // The body pushed for i becomes object 5 + i, so 6 + i is the one after it. Objects 4 to
        // 63 each list their successor twice, and a full walk would reach the leaf, object 64,
        // 2^60 times.
        const std::string next = std::to_string(6 + i);
        bodies.push_back(i + 1 < chain ? "<< /Kids [" + next + " 0 R " + next + " 0 R] >>"
                                       : "<< /Type /Page >>");
    }
    const fixture::Built b = fixture::BuildPdf(bodies);
    PdfSourceDoc doc(fixture::Mem(b.bytes), "", false);
    const int32_t count = doc.PageCount();
    EXPECT_GE(count, 1);
    // Each inner node's kids are listed a bounded number of times, so the
    // chain does not expand all the way to the page bound.
    EXPECT_LT(count, 100000);
    EXPECT_TRUE(doc.GetPage(0));
    EXPECT_LE(doc.GetPageObjNums().size(), 200001u);
}

// Three bad lengths: the largest signed 64-bit value, which overflows if an offset is added to it;
// a negative one; and a reference to the very stream that holds it.
TEST(SourceDoc, LengthsPointingAnywhereKeepTheFileReadable) {
    const fixture::Built b = fixture::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Contents 4 0 R >>",
        "<< /Length 9223372036854775807 >>\nstream\nq Q\nendstream",
        "<< /Length -7 >>\nstream\nq Q\nendstream",
        "<< /Length 6 0 R >>\nstream\nq Q\nendstream",
    });
    PdfSourceDoc doc(fixture::Mem(b.bytes), "", false);
    std::string content;
    ASSERT_TRUE(doc.GetPageContentDecoded(0, content));
    // Only the size is bounded for the huge length. The two streams below must give exactly "q Q",
    // without the line break before endstream.
    EXPECT_LE(content.size(), b.bytes.size());
    EXPECT_EQ(doc.DecodeContentStream(doc.Resolve(5)), "q Q");
    EXPECT_EQ(doc.DecodeContentStream(doc.Resolve(6)), "q Q");
}

TEST(SourceDoc, DecodedStreamsStopAtTheCap) {
    const std::string plain(8 << 20, '\0');
    // Compressed twice to match the two filters, so a very small stream grows to 8 MiB of zeros.
    const std::string packed = zorva::FlateCompress(plain, 9);
    const fixture::Built b =
        fixture::BuildPdf({"<< /Type /Catalog >>",
                           Stream("/Filter [/FlateDecode /FlateDecode]", zorva::FlateCompress(packed, 9))});
    PdfSourceDoc doc(fixture::Mem(b.bytes), "", false);
    EXPECT_EQ(doc.DecodeContentStream(doc.Resolve(2)).size(), plain.size());
    const size_t cap = 1 << 20;
    zorva::SetReaderDecodeCap(cap);
    // The same object is decoded again through the same document, so the new cap must apply even
    // after a full decode.
    const size_t capped = doc.DecodeContentStream(doc.Resolve(2)).size();
    // The cap is set outside the document and would outlive it, so it is reset before the check
    // and later tests do not run with 1 MiB.
    zorva::SetReaderDecodeCap(0);
    EXPECT_EQ(capped, cap);
}

TEST(SourceDoc, HeaderVersionIndex) {
    // A 1.x version maps to its minor digit, 2.0 takes the next index, 8, and other or incomplete
    // versions give -1. The last case puts 24 bytes of junk before the header, which must still be
    // found.
    const struct {
        std::string head;
        int32_t index;
    } cases[] = {{"%PDF-1.7\n", 7}, {"%PDF-2.0\n", 8}, {"%PDF-1.8\n", -1},
                 {"%PDF-1.\n", -1}, {"%PDF-17", -1},   {std::string(24, 'x') + "%PDF-1.3\n", 3}};
    for (const auto& c : cases) {
        // These inputs hold a header and no objects, so usable is not asserted; the version has to
        // be readable regardless.
        PdfSourceDoc doc(fixture::Mem(c.head), "", false);
        EXPECT_EQ(doc.HeaderVersion(), c.index) << c.head;
    }
}

}  // namespace

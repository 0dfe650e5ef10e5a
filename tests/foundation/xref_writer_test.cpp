/*
 * Checks the cross-reference table of a PDF, first byte for byte and then through an outside
 * reader. TPdfXRef hands out object numbers with AllocObj, takes positions through RecordOffset
 * and prints the result with WriteTable. Small tests compare the printed text; the last one writes
 * a whole file and has qpdf read it back. Order matters there: an offset is recorded just before
 * its object is written, and the table follows the last object.
 */
#include "foundation/xref_writer.h"

#include <gtest/gtest.h>

#include "support/oracle.h"
#include "support/pdf_builders.h"
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "foundation/pdf_object.h"
#include "foundation/pdf_write.h"

namespace zorva {
namespace {

std::string Contents(const IPtr<IPdfStream>& s) { return StreamContents(s); }

std::string Table(const TPdfXRef& xref) {
    IPtr<IPdfStream> out = NewMemoryStream();
    xref.WriteTable(out);
    return Contents(out);
}

TEST(XRefWriter, NewTableHoldsOnlyTheFreeHead) {
    TPdfXRef xref;
    EXPECT_EQ(xref.Count(), 1u);
    EXPECT_EQ(xref.NextObjNum(), 1u);
    IPtr<IPdfStream> out = NewMemoryStream();
    out->Write("%PDF-1.4\n", 9);
    // The result is the position where "xref" starts, here after the nine header bytes; a file's
    // startxref line needs this value.
    EXPECT_EQ(xref.WriteTable(out), 9);
    EXPECT_EQ(Contents(out), "%PDF-1.4\nxref\n0 1\n0000000000 65535 f\r\n");
}

TEST(XRefWriter, AllocatedObjectsGetOffsetsWhenRecorded) {
    TPdfXRef xref;
    EXPECT_EQ(xref.AllocObj(), 1u);
    EXPECT_EQ(xref.AllocObj(), 2u);
    // An allocated object counts as in use from the start, so until RecordOffset runs its line
    // shows offset zero with "n".
    EXPECT_EQ(Table(xref), "xref\n0 3\n0000000000 65535 f\r\n0000000000 00000 n\r\n0000000000 00000 n\r\n");
    xref.RecordOffset(1, 15);
    xref.RecordOffset(2, 120);
    EXPECT_EQ(Table(xref), "xref\n0 3\n0000000000 65535 f\r\n0000000015 00000 n\r\n0000000120 00000 n\r\n");
    EXPECT_EQ(xref.NextObjNum(), 3u);
}

TEST(XRefWriter, RecordingBeyondTheEndLeavesFreeGaps) {
    TPdfXRef xref;
    // Entry 5 makes the table six long, 0 to 5, with 1 to 4 filled in as free. Recording does not
    // move NextObjNum, which stays at 1.
    xref.RecordOffset(5, 300);
    EXPECT_EQ(xref.Count(), 6u);
    EXPECT_EQ(xref.NextObjNum(), 1u);
    const std::string gap = "0000000000 00000 f\r\n";
    EXPECT_EQ(Table(xref),
              "xref\n0 6\n0000000000 65535 f\r\n" + gap + gap + gap + gap + "0000000300 00000 n\r\n");
    // Numbers are handed out from 1 regardless, never reused.
    EXPECT_EQ(xref.AllocObj(), 1u);
    EXPECT_EQ(xref.Count(), 6u);
}

// An entry is 20 bytes in the PDF format: ten digits, a blank, five digits, a blank, the kind and
// a two-byte line end. Readers can seek by that fixed size, so the padding matters. A negative
// offset is written as zero.
TEST(XRefWriter, EntryFields) {
    const struct {
        int64_t offset;
        uint16_t gen;
        PdfXRefEntryKind kind;
        std::string line;
    } cases[] = {
        {0, 7, PdfXRefEntryKind::InUse, "0000000000 00007 n\r\n"},
        {1234567890, 0, PdfXRefEntryKind::InUse, "1234567890 00000 n\r\n"},
        {9999999999, 65535, PdfXRefEntryKind::Free, "9999999999 65535 f\r\n"},
        {-5, 1, PdfXRefEntryKind::InUse, "0000000000 00001 n\r\n"},
    };
    for (const auto& c : cases) {
        IPtr<IPdfStream> out = NewMemoryStream();
        TPdfXRef::WriteXRefEntry(out, c.offset, c.gen, c.kind);
        EXPECT_EQ(Contents(out), c.line);
    }
    IPtr<IPdfStream> out = NewMemoryStream();
    TPdfXRef::WriteOffset(out, 42);
    TPdfXRef::WriteGen(out, 3);
    EXPECT_EQ(Contents(out), "0000000042 00003 ");
}

TEST(XRefWriter, OffsetsBeyondTenDigitsAreRefused) {
    IPtr<IPdfStream> out = NewMemoryStream();
    EXPECT_THROW(TPdfXRef::WriteXRefEntry(out, 10'000'000'000, 0, PdfXRefEntryKind::InUse), StreamError);
    TPdfXRef xref;
    // Recording accepts the eleven-digit offset; the refusal comes when the table is written,
    // since the number does not fit the ten-digit field.
    xref.RecordOffset(1, 10'000'000'000);
    EXPECT_THROW(xref.WriteTable(out), StreamError);
}

// Runs a command and returns its combined output and exit status.

using testsupport::Array;
using testsupport::Dict;

// A one-page file written by the object writer and this table alone, with
// escaped strings and names, reals, a stream and a free gap in the numbers.
// Returns the number of the information dictionary.
uint32_t WriteSmallFile(const std::string& path) {
    IPtr<IPdfStream> out = NewFileStream(path, 0xFF00);
    PdfWriteLn(out, "%PDF-1.7");
    PdfWriteLn(out, "%\xE2\xE3\xCF\xD3");

    TPdfXRef xref;
    const uint32_t catalog = xref.AllocObj();
    const uint32_t pages = xref.AllocObj();
    const uint32_t page = xref.AllocObj();
    const uint32_t content = xref.AllocObj();
    // Four calls to AllocObj leave 5 as the next number, so this is 6. It is never allocated;
    // RecordOffset extends the table to it.
    const uint32_t info = xref.NextObjNum() + 1;  // number 5 stays a free entry

    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    const std::string ops = "0.5 w 10 10 m 100 100 l S\n";
    stream->SetData(ops.data(), ops.size());

    // References go by number, so objects may point ahead to ones not yet written. The Subject
    // literal is split after \x00 because "A" would be read as another hex digit, and its length
    // is given because of the zero byte.
    const std::pair<uint32_t, IPtr<IPdfObj>> objects[] = {
        {catalog, Dict({{"Type", PdfNameObj("Catalog")}, {"Pages", PdfRef(pages, 0)}})},
        {pages,
         Dict({{"Type", PdfNameObj("Pages")}, {"Kids", Array({PdfRef(page, 0)})}, {"Count", PdfInt(1)}})},
        {page, Dict({{"Type", PdfNameObj("Page")},
                     {"Parent", PdfRef(pages, 0)},
                     {"MediaBox", Array({PdfReal(0.0), PdfReal(-0.0), PdfReal(595.2756), PdfReal(841.89)})},
                     {"UserUnit", PdfReal(1.0)},
                     {"Resources", PdfDict()},
                     {"Contents", PdfRef(content, 0)}})},
        {content, stream},
        {info, Dict({{"Title", PdfLitStr("a ( b )\\\n\t\r\b\f)((")},
                     {"Author", PdfLitStr("caf\xE9 \x01\x7F")},
                     {"Subject", PdfHexStr(std::string("\xFE\xFF\x00"
                                                       "A",
                                                       4))},
                     {"Key With#Delims/()<>[]{}%", PdfNameObj("A B#/X\xC3\xA9")},
                     {"Tiny", PdfReal(1e-9)},
                     {"Big", PdfReal(1e17)},
                     {"NaN", PdfReal(std::numeric_limits<double>::quiet_NaN())}})},
    };
    for (const auto& [num, obj] : objects) {
        // Tell must come before the write: the table has to point at the object's first byte.
        xref.RecordOffset(num, out->Tell());
        WriteIndirectObj(out, num, 0, obj);
    }
    const int64_t startxref = xref.WriteTable(out);
    PdfWriteLn(out, "trailer");
    // Size is the highest object number plus one; Count gives 7 here, with the head entry and the
    // free number 5 included.
    IPtr<IPdfDict> trailer =
        Dict({{"Size", PdfInt(static_cast<int64_t>(xref.Count()))},
              {"Root", PdfRef(catalog, 0)},
              {"Info", PdfRef(info, 0)},
              {"ID", Array({PdfHexStr("0123456789abcdef"), PdfHexStr("0123456789abcdef")})}});
    trailer->WritePdf(out);
    PdfWriteLn(out, "");
    PdfWriteLn(out, "startxref");
    PdfWriteLn(out, std::to_string(startxref));
    PdfWriteLn(out, "%%EOF");
    return info;
}

TEST(XRefWriter, SmallFilePassesAnIndependentChecker) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("small.pdf");
    const uint32_t info = WriteSmallFile(path);

    const auto [status, check] = testsupport::RunTool({"qpdf", "--check", path});
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;

    // The checker reads back the escaped values as they were put in.
    const auto [jsonStatus, json] =
        testsupport::RunTool({"qpdf", "--json=2", "--json-key=qpdf", "--json-object=" + std::to_string(info), path});
    ASSERT_EQ(jsonStatus, 0) << json;
    // qpdf marks strings it can show as Unicode with "u:" and others as hex with "b:", so the
    // Author bytes read 636166e920017f. PDF numbers have no exponent form and no NaN: 1e17 comes
    // back as plain digits, 1e-9 as 0 and NaN as a zero.
    for (const char* expected : {
             R"("/Title": "u:a ( b )\\\n\t\r\b\f)((")",
             R"("/Subject": "u:A")",
             R"("/Author": "b:636166e920017f")",
             "\"/Key With#Delims/()<>[]{}%\": \"/A B#/X\xC3\xA9\"",
             R"("/Big": 100000000000000000)",
             R"("/Tiny": 0)",
             R"("/NaN": 0.)",
         })
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
}

}  // namespace
}  // namespace zorva

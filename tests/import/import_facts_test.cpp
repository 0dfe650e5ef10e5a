// Facts of an import file: what the host reads of a file opened for import
// without importing anything, the copy of its information entries and
// encryption settings into the document, its conformance claims and the
// password test. Files are written here as text (or encrypted by qpdf), so
// every expected value follows from the bytes in the test.

#include "import/import_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/doc_info.h"
#include "document/save_encryption.h"
#include "import/import_state.h"
#include "import/pdf_text_string.h"
#include "reader/pdf_fixture.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::DocOf;
using zorva::ImportState;
using zorva::kNoImportFile;
using zorva::TRuzuvAduDoc;

// Writes the bytes as a PDF hex string, so values with NULs, parentheses or bytes above 0x7F can
// stand in a dictionary without escaping: FE FF 00 41 becomes <FEFF0041>. The loop variable is
// unsigned char because a plain char holding 0xFE could be negative, and c >> 4 would then index
// before the digit table.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out + ">";
}

// /Length is taken from the data itself, so it cannot drift from the text. The newlines after
// "stream" and before "endstream" are outside that count, as PDF requires.
std::string StreamObj(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The same file with the header's version replaced (same length).
std::string WithHeader(std::string bytes, const std::string& version) { return bytes.replace(5, 3, version); }

// The length is passed because the text contains a NUL. Built from the literal alone, the string
// would end after FE FF and lose the "A".
const std::string kTitleUtf16 = std::string("\xFE\xFF\x00\x41", 4);         // "A" with mark
// The unit 041F does not fit in one byte, which makes this the value that narrowing has to leave
// alone. The "A" after it shows that one wide unit decides for the whole string.
const std::string kTitleWide = std::string("\xFE\xFF\x04\x1F\x00\x41", 6);  // Cyrillic Pe, "A"
// The ">" at the end is the end-of-data mark of ASCIIHexDecode and belongs to the stored stream,
// so the stored form is 7 bytes and the decoded one 3. A query that ran the filter would therefore
// give a visibly different answer.
const std::string kMetadataStored = "3C783E>";                              // hex-encoded "<x>"

// A catalog with a form of three fields, signature flags 3, a collection,
// /MarkInfo /Marked false, tagged XMP data still encoded, and an Info
// dictionary with keys inside and outside the table; page 1 has only a
// media box and /Rotate 450, page 2 a crop box and an art box too.
std::string RichFile() {
    // Objects are numbered by their place in this list, starting at 1, and the references rely on
    // it: 3 and 4 are the pages, 5 the field, 6 the metadata stream, 7 the Info dictionary and 8
    // the author string. Inserting a body in the middle means renumbering. /Fields names object 5
    // three times, so the expected count of 3 is a count of array entries, not of distinct fields.
    // /XFA merely borrows the metadata stream, since the test asks just whether the entry exists.
    return fixture::BuildPdf(
               {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 5 0 R 5 0 R] /SigFlags 3 /XFA 6 "
                "0 R >>"
                " /Collection << >> /MarkInfo << /Marked false >> /Metadata 6 0 R >>",
                "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 300] >>",
                "<< /Type /Page /Parent 2 0 R /Rotate 450 >>",
                "<< /Type /Page /Parent 2 0 R /CropBox [10 20 190 280] /ArtBox [30 40 50 60] >>",
                "<< /FT /Tx /T (f) >>",
                StreamObj("/Type /Metadata /Subtype /XML /Filter /ASCIIHexDecode", kMetadataStored),
                "<< /Title " + Hex(kTitleUtf16) +
                    " /Author 8 0 R /Company (Firm) /Foo (foo) /Bar (bar)"
                    " /Trapped /True /Subject " +
                    Hex(kTitleWide) + " >>",
                "(Indirect author)"},
               "/Info 7 0 R")
        .bytes;
}

// One page, nothing else.
std::string PlainFile(const std::string& catalogExtra = "", const std::string& trailerExtra = "",
                      const std::vector<std::string>& more = {}) {
    // These three bodies take object numbers 1 to 3, so the first element of more becomes object 4
    // and the second object 5. Callers write their references on that basis, for instance "/Info 4
    // 0 R" in the trailer or "/Metadata 5 0 R" in the catalog; a further fixed body here would
    // shift them all.
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"};
    bodies.insert(bodies.end(), more.begin(), more.end());
    return fixture::BuildPdf(bodies, trailerExtra).bytes;
}

// Opens the bytes from memory without a password. Several tests pass a temporary such as
// RichFile(), which is destroyed when the opening statement ends, while the queries that follow
// still read from the file.
bool Open(void* pdf, const std::string& bytes) {
    return zorva::ImportStateOf(DocOf(pdf))
        .OpenImportBufferH(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Opened with a password, as a file opened by name would be.
bool OpenWithPassword(void* pdf, const std::string& bytes, const std::string& password) {
    return zorva::ImportStateOf(DocOf(pdf)).AdoptImportStream(fixture::Mem(bytes), "enc.pdf", u"", password);
}

// PlainFile encrypted by qpdf with these options after --encrypt u o.
std::string QpdfEncrypted(const std::vector<std::string>& method) {
    // Writes the plain file into a temporary directory, lets qpdf encrypt it with user password
    // "u" and owner password "o", and returns the result as bytes, so nothing on disk is needed
    // afterwards. The Title "secret" is there for a later check that strings of the opened file
    // still decrypt.
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("plain.pdf"), PlainFile("", "/Info 4 0 R", {"<< /Title (secret) >>"}));
    // qpdf can refuse the RC4 methods unless --allow-weak-crypto is given. It stands before
    // --encrypt because what follows that option, up to "--", is read as passwords and encryption
    // options.
    std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt", "u", "o"};
    argv.insert(argv.end(), method.begin(), method.end());
    argv.insert(argv.end(), {"--", dir.Path("plain.pdf"), dir.Path("enc.pdf")});
    const testsupport::ToolResult r = testsupport::RunTool(argv);
    // This is EXPECT and not ASSERT because the fatal googletest macros return without a value and
    // so do not compile in a function that returns a string. A failed run is reported with the
    // output of qpdf, and the caller still goes on with whatever was read.
    EXPECT_EQ(r.status, 0) << r.output;
    return testsupport::ReadFile(dir.Path("enc.pdf"));
}

// Replaces the first occurrence of a piece of a finished PDF. Both texts must have the same
// length, because the cross-reference data holds byte offsets and a shift would make them point to
// the wrong places. That is why "/Length 40" is replaced by "/Length 0 " with a space at the end.
std::string Edit(std::string bytes, const std::string& from, const std::string& to) {
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(from.size(), to.size());
    // The guard keeps a failed search from reaching replace, which throws when the position lies
    // beyond the end. The EXPECT above has already recorded the failure by then.
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
}

// Turns UTF-16 units into comparable text, four hex digits and a space for each, so "A" gives
// "0041 " and the expected strings must end in a space too. Units are printed as they come,
// without joining surrogate pairs. The longest piece needs 6 bytes with its NUL, which fits the
// buffer.
std::string Units(const std::u16string& text) {
    std::string out;
    char buf[8];
    for (char16_t u : text) {
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
        out += buf;
    }
    return out;
}

TEST(PdfTextString, DecodesMarkedStringsAndNarrowsOnlyWhatFitsInBytes) {
    struct Case {
        std::string bytes;
        std::string decoded;  // units in hex
        // The bytes after narrowing: one byte per unit if all units fit, otherwise the input
        // unchanged with its mark.
        std::string narrowed;
    };
    // The first row has an odd number of bytes after the mark: 00 41 gives the unit 0041, and the
    // single 00 left over still counts as a unit 0000, so the narrowed text is two bytes long. In
    // the row with 04 1F the unit is above FF, so narrowing gives back all four bytes, mark
    // included. The rows with NULs carry explicit lengths for the same reason as the constants
    // above.
    const Case cases[] = {
        {std::string("\xFE\xFF\x00\x41\x00", 5), "0041 0000 ", std::string("A\0", 2)},
        {"\xFE\xFF", "", ""},
        {"\xE9", "00E9 ", "\xE9"},
        {std::string("\xFE\xFF\x00\x41\x00\x42", 6), "0041 0042 ", "AB"},
        {"\xFE\xFF\x04\x1F", "041F ", "\xFE\xFF\x04\x1F"},
        {"abc", "0061 0062 0063 ", "abc"},
        // A lone FE is no mark; PDFDocEncoding bytes are never translated.
        {"\xFE\x80", "00FE 0080 ", "\xFE\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Units(zorva::DecodePdfTextString(c.bytes)), c.decoded) << Hex(c.bytes);
        EXPECT_EQ(zorva::NarrowPdfTextString(c.bytes), c.narrowed) << Hex(c.bytes);
    }
}

// Numbers are compared as text so that one table can hold answers of different shapes, such as a
// single code, a code with a rectangle, or a code with a string.
std::string Result(int32_t value) { return std::to_string(value); }

std::string BoxResult(void* pdf, int32_t page, int32_t box) {
    // The rectangle starts at -7, a value that no box in the test files has. An expected "0 -7 -7
    // -7 -7" therefore says two things at once: the query was refused, and it wrote nothing into
    // the caller's array.
    double rect[4] = {-7, -7, -7, -7};
    std::string out = std::to_string(pdfGetInBBox(pdf, page, box, rect));
    // The cast to int drops the decimals that to_string would add for a double. The boxes in the
    // files have whole coordinates, so no difference is hidden by it.
    for (double v : rect) out += " " + std::to_string(static_cast<int>(v));
    return out;
}

std::string InfoResult(void* pdf, int32_t key) {
    // The pointer starts as a non-null dummy, so the word "null" in the result can come only from
    // the call having stored a null pointer. With a count of 0 the loop body does not run and the
    // pointer is not read.
    const uint16_t* text = reinterpret_cast<const uint16_t*>(1);
    const int32_t n = pdfGetInDocInfo(pdf, key, &text);
    std::string out = std::to_string(n) + (text ? " text" : " null");
    // The units are printed as decimal numbers, so a NUL or a mark byte shows up in the result:
    // the Title stored as FE FF 00 41 reads "4 text 254 255 0 65".
    for (int32_t i = 0; text && i < n; ++i) out += " " + std::to_string(text[i]);
    return out;
}

// The Title pdfinfo reads of the document saved with one page.
std::string SavedTitle(void* pdf) {
    // A page is added and closed before the buffer is asked for, so that the saved file is one
    // pdfinfo can open. This changes the document, which is harmless here because the handle
    // belongs to a single table row.
    pdfAppend(pdf);
    pdfEndPage(pdf);
    uint32_t size = 0;
    const uint8_t* bytes = pdfGetBuffer(pdf, &size);
    // The text returned here makes a failed save appear as an ordinary mismatch in the calling
    // row, instead of building a string from a null pointer.
    if (!bytes) return "not saved";
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("out.pdf"), std::string(reinterpret_cast<const char*>(bytes), size));
    const testsupport::ToolResult r = testsupport::RunTool({"pdfinfo", dir.Path("out.pdf")});
    const size_t at = r.output.find("Title:");
    // Without a Title line the whole output of the tool is returned, so the failure message shows
    // what pdfinfo said instead.
    if (at == std::string::npos) return r.output;
    // The 6 skips the word "Title:" and the search skips the padding after it. The end is the next
    // newline; if there is none, the count is so large that substr simply runs to the end of the
    // output.
    const size_t from = r.output.find_first_not_of(' ', at + 6);
    return r.output.substr(from, r.output.find('\n', from) - from);
}

// The facts the host reads, without an import file and over files whose
// every answer the spelled-out bytes fix.
TEST(ImportFacts, AnswersOfEveryFactQuery) {
    // Which file a row opens first. kNone opens nothing, kV14 uses the plain file with its own
    // header, and kV20 and kV19 are the same bytes with another version written into the header,
    // so a difference between those rows comes from the header alone.
    enum File { kNone, kRich, kV14, kV20, kV19 };
    struct Row {
        const char* what;
        File file;
        // Runs on a fresh document after the row's file has been opened, and returns all that the
        // row checks as one string.
        std::function<std::string(void*)> call;
        std::string expected;
    };
    // The count and yes/no queries in the first rows share this code when no file is open, which
    // keeps "nothing to ask" apart from a real answer of 0. Other queries answer 0 or -1 in that
    // case, so the table spells out the value for each of them.
    const std::string none = Result(kNoImportFile);
    const std::vector<Row> rows = {
        // No import file: the no-import-file code, or 0 where that is the answer.
        {"version", kNone, [](void* p) { return Result(pdfGetInPDFVersion(p)); }, none},
        {"info count", kNone, [](void* p) { return Result(pdfGetInDocInfoCount(p)); }, none},
        {"trapped", kNone, [](void* p) { return Result(pdfGetInIsTrapped(p)); }, none},
        {"field count", kNone, [](void* p) { return Result(pdfGetInFieldCount(p)); }, none},
        {"signed", kNone, [](void* p) { return Result(pdfGetInIsSigned(p)); }, none},
        {"collection", kNone, [](void* p) { return Result(pdfGetInIsCollection(p)); }, none},
        {"tagged", kNone, [](void* p) { return Result(pdfGetInIsTaggedPDF(p)); }, none},
        {"xfa", kNone, [](void* p) { return Result(pdfGetInIsXFAForm(p)); }, none},
        {"encryption flags", kNone, [](void* p) { return Result(pdfGetInEncryptionFlags(p)); }, none},
        {"page count", kNone, [](void* p) { return Result(pdfGetInPageCount(p)); }, none},
        {"orientation", kNone, [](void* p) { return Result(pdfGetInOrientation(p, 1)); }, "0"},
        {"encrypted", kNone, [](void* p) { return Result(pdfGetInIsEncrypted(p)); }, "0"},
        {"info Title", kNone, [](void* p) { return InfoResult(p, 5); }, "0 null"},
        {"metadata", kNone,
         [](void* p) {
             const uint8_t* data = nullptr;
             int32_t size = 0;
             return Result(pdfGetInMetadata(p, 0, &data, &size));
         },
         "0"},
        {"version ordinal", kNone, [](void* p) { return Result(zorva::ImportPDFVersionOrd(DocOf(p))); },
         "-1"},
        {"version ex", kNone, [](void* p) { return Result(pdfGetInPDFVersionEx(p, nullptr)); }, "0"},
        {"encryption query", kNone,
         [](void* p) {
             // Both outputs start at 9, so the expected "-1 0 0" shows that the query clears them
             // even when it has no file to report on.
             int32_t keyLen = 9;
             uint32_t restrictions = 9;
             const int32_t r = zorva::ImportEncInfoQuery(DocOf(p), keyLen, restrictions);
             return Result(r) + " " + Result(keyLen) + " " + Result(static_cast<int32_t>(restrictions));
         },
         "-1 0 0"},
        {"encryption info", kNone,
         [](void* p) {
             ZorvaInEncryptionInfo info{};
             return Result(pdfGetInEncryptionInfo(p, &info));
         },
         "0"},
        {"repair mode", kNone, [](void* p) { return Result(pdfGetInRepairMode(p)); }, "-1"},
        {"box", kNone, [](void* p) { return BoxResult(p, 1, 4); }, "0 -7 -7 -7 -7"},
        {"print settings", kNone,
         [](void* p) {
             ZorvaPrintSettings settings{};
             return Result(pdfGetInPrintSettings(p, &settings));
         },
         "0"},
        {"import info", kNone, [](void* p) { return Result(pdfImportDocInfo(p)); }, "0"},
        {"import encryption", kNone, [](void* p) { return Result(pdfImportEncryptionSettings(p)); }, "0"},
        // Header versions.
        {"version 1.4", kV14, [](void* p) { return Result(pdfGetInPDFVersion(p)); }, "4"},
        {"ordinal 1.4", kV14, [](void* p) { return Result(pdfGetInPDFVersionEx(p, nullptr)); }, "4"},
        {"version 2.0", kV20, [](void* p) { return Result(pdfGetInPDFVersion(p)); }, "20"},
        {"ordinal 2.0", kV20,
         [](void* p) {
             // The struct is all zero before the call, so the 128 in the expected text was written
             // by the call. Its return value is the ordinal 8 for version 2.0, while
             // pdfGetInPDFVersion answers 20 for the same file; for 1.4 both give 4, and header
             // 1.9 gives -1.
             ZorvaVersionInfo info{};
             const int32_t r = pdfGetInPDFVersionEx(p, &info);
             return Result(r) + " " + Result(info.structSize) + " " + Result(info.major) + "." +
                    Result(info.minor);
         },
         "8 128 2.0"},
        {"version 1.9", kV19, [](void* p) { return Result(pdfGetInPDFVersion(p)); }, "-1"},
        {"ordinal 1.9", kV19, [](void* p) { return Result(zorva::ImportPDFVersionOrd(DocOf(p))); }, "-1"},
        // Info by key code: 6 and 8 name no key even with /Company present;
        // the value is widened byte by byte, not decoded.
        {"info 6", kRich, [](void* p) { return InfoResult(p, 6); }, "0 null"},
        {"info 8", kRich, [](void* p) { return InfoResult(p, 8); }, "0 null"},
        {"info 12", kRich, [](void* p) { return InfoResult(p, 12); }, "0 null"},
        {"info -1", kRich, [](void* p) { return InfoResult(p, -1); }, "0 null"},
        {"info Title", kRich, [](void* p) { return InfoResult(p, 5); }, "4 text 254 255 0 65"},
        {"info indirect Author", kRich, [](void* p) { return InfoResult(p, 0); }, "0 text"},
        {"info missing Creator", kRich, [](void* p) { return InfoResult(p, 1); }, "0 text"},
        {"info count", kRich, [](void* p) { return Result(pdfGetInDocInfoCount(p)); }, "7"},
        {"trapped", kRich, [](void* p) { return Result(pdfGetInIsTrapped(p)); }, "1"},
        // Page boxes: a missing box falls back to the crop box, then the media box.
        {"media box", kRich, [](void* p) { return BoxResult(p, 1, 4); }, "-1 0 0 200 300"},
        {"trim box, media only", kRich, [](void* p) { return BoxResult(p, 1, 3); }, "-1 0 0 200 300"},
        {"trim box, crop present", kRich, [](void* p) { return BoxResult(p, 2, 3); }, "-1 10 20 190 280"},
        {"bleed box, crop present", kRich, [](void* p) { return BoxResult(p, 2, 1); }, "-1 10 20 190 280"},
        {"art box", kRich, [](void* p) { return BoxResult(p, 2, 0); }, "-1 30 40 50 60"},
        {"crop box, media only", kRich, [](void* p) { return BoxResult(p, 1, 2); }, "-1 0 0 200 300"},
        {"box of page 0", kRich, [](void* p) { return BoxResult(p, 0, 4); }, "0 -7 -7 -7 -7"},
        {"box of page 3", kRich, [](void* p) { return BoxResult(p, 3, 4); }, "0 -7 -7 -7 -7"},
        {"box kind 5", kRich, [](void* p) { return BoxResult(p, 1, 5); }, "0 -7 -7 -7 -7"},
        {"box kind -1", kRich, [](void* p) { return BoxResult(p, 1, -1); }, "0 -7 -7 -7 -7"},
        // Catalog and page facts.
        {"page count", kRich, [](void* p) { return Result(pdfGetInPageCount(p)); }, "2"},
        {"field count", kRich, [](void* p) { return Result(pdfGetInFieldCount(p)); }, "3"},
        {"signed by flags 3", kRich, [](void* p) { return Result(pdfGetInIsSigned(p)); }, "1"},
        {"collection", kRich, [](void* p) { return Result(pdfGetInIsCollection(p)); }, "1"},
        {"tagged, Marked false", kRich, [](void* p) { return Result(pdfGetInIsTaggedPDF(p)); }, "1"},
        {"xfa", kRich, [](void* p) { return Result(pdfGetInIsXFAForm(p)); }, "1"},
        {"rotate 450 as stored", kRich, [](void* p) { return Result(pdfGetInOrientation(p, 1)); }, "450"},
        {"page without rotate", kRich, [](void* p) { return Result(pdfGetInOrientation(p, 2)); }, "0"},
        {"orientation of page 0", kRich, [](void* p) { return Result(pdfGetInOrientation(p, 0)); }, "0"},
        {"metadata as stored", kRich,
         [](void* p) {
             // The expected text is the hex form from the file, not "<x>", which pins that the
             // query hands out the stream before its filter is applied. The string is built with
             // the reported size and does not count on a NUL after the data.
             const uint8_t* data = nullptr;
             int32_t size = 0;
             const int32_t r = pdfGetInMetadata(p, 0, &data, &size);
             return Result(r) + " " +
                    std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
         },
         "-1 " + kMetadataStored},
        {"not encrypted", kRich, [](void* p) { return Result(pdfGetInIsEncrypted(p)); }, "0"},
        {"flags, not encrypted", kRich, [](void* p) { return Result(pdfGetInEncryptionFlags(p)); }, "0"},
        {"encryption info, not encrypted", kRich,
         [](void* p) {
             ZorvaInEncryptionInfo info;
             // Filling the struct with 0x55 makes a field that the call leaves out show up as a
             // large number instead of a believable 0.
             std::memset(&info, 0x55, sizeof info);
             std::string out = Result(pdfGetInEncryptionInfo(p, &info));
             // The struct is read as plain 32-bit words, 28 bytes making 7 of them, so the
             // comparison covers all fields: the size first and then six zeros. A new field in the
             // struct would change the expected text.
             const int32_t* fields = reinterpret_cast<const int32_t*>(&info);
             for (size_t i = 0; i < sizeof info / 4; ++i) out += " " + Result(fields[i]);
             return out;
         },
         "-1 28 0 0 0 0 0 0"},
        {"import encryption, not encrypted", kRich,
         [](void* p) {
             // Importing from an unencrypted file counts as success and returns -1, yet it must
             // leave encryption of the next save switched off. Both halves are checked because the
             // return value alone does not tell.
             const int32_t r = pdfImportEncryptionSettings(p);
             return Result(r) + (DocOf(p).Part<zorva::SaveEncryption>().settings.enabled ? " on" : " off");
         },
         "-1 off"},
        {"repair mode, sound file", kRich, [](void* p) { return Result(pdfGetInRepairMode(p)); }, "0"},
        {"print settings", kRich,
         [](void* p) {
             ZorvaPrintSettings settings{};
             return Result(pdfGetInPrintSettings(p, &settings));
         },
         "-1"},
        // The Info import then finds the file's Title in the document.
        {"import info", kRich,
         [](void* p) {
             // The file stores the Title as FE FF 00 41; the document then holds the single byte
             // "A", so the import narrows what the plain Title query hands out raw.
             const int32_t r = pdfImportDocInfo(p);
             return Result(r) + " " + DocOf(p).Part<zorva::DocInformation>().GetDocInfoValue(5);
         },
         "-1 A"},
        {"import info, saved", kRich,
         [](void* p) {
             // The same import, judged from outside: the document is saved and pdfinfo reads its
             // Title, so the value has to reach the written file and not merely the table in
             // memory.
             const int32_t r = pdfImportDocInfo(p);
             return Result(r) + " " + SavedTitle(p);
         },
         "-1 A"},
        // Page mode through the second flag word, never undone by clearing it.
        {"flags 2 with 0x100", kNone,
         [](void* p) {
             // The first flag word is zeroed first, so the value read back afterwards can come
             // only from the call that sets the second word. The later read, after the second word
             // is cleared, must give the same value.
             pdfSetImportFlags(p, 0);
             pdfSetImportFlags2(p, 0x100);
             const int32_t set = pdfGetImportFlags(p);
             pdfSetImportFlags2(p, 0);
             return Result(set) + " " + Result(pdfGetImportFlags(p));
         },
         Result(static_cast<int32_t>(0x8FFFFFFEu)) + " " + Result(static_cast<int32_t>(0x8FFFFFFEu))},
    };
    const std::string rich = RichFile();
    const std::string v14 = PlainFile();
    for (const Row& row : rows) {
        // Each row gets its own document, because some calls change it: the imports store entries
        // and settings, and the flag row alters the import flags. With a shared handle the results
        // would depend on the order of the rows.
        testsupport::PdfHandle doc;
        const std::string bytes = row.file == kRich  ? rich
                                  : row.file == kV14 ? v14
                                  : row.file == kV20 ? WithHeader(v14, "2.0")
                                  : row.file == kV19 ? WithHeader(v14, "1.9")
                                                     : std::string();
        // Only kNone rows have empty bytes, and they go on without opening anything. A file that
        // fails to open ends the whole test, since the remaining rows would then report misleading
        // mismatches.
        if (!bytes.empty()) {
            ASSERT_TRUE(Open(doc.h, bytes)) << row.what;
        }
        EXPECT_EQ(row.call(doc.h), row.expected) << row.what;
    }
}

TEST(ImportFacts, InfoEntriesByPositionAreRawBytesWithTheirKeyCode) {
    testsupport::PdfHandle doc;
    ASSERT_TRUE(Open(doc.h, RichFile()));
    struct Expect {
        int32_t code;
        std::string key;
        std::string value;
    };
    // Dictionary order; Company and keys outside the table are code 8, an
    // indirect value and a name read as empty.
    const Expect expected[] = {{5, "Title", kTitleUtf16}, {0, "Author", ""}, {8, "Company", "Firm"},
                               {8, "Foo", "foo"},         {8, "Bar", "bar"}, {8, "Trapped", ""},
                               {4, "Subject", kTitleWide}};
    // The seven positions are the entries of the Info dictionary in the rich file, in the order
    // written there: Title, Author, Company, Foo, Bar, Trapped, Subject. Adding an entry to that
    // file changes this bound, the expected list and the first index past the end that is tested
    // below.
    for (int32_t i = 0; i < 7; ++i) {
        int32_t code = -5, reserved = -5;
        const char* key = nullptr;
        const char* value = nullptr;
        ASSERT_EQ(pdfGetInDocInfoEx(doc.h, i, &code, &key, &value, &reserved), -1) << i;
        int32_t length = 0;
        const char* name = nullptr;
        const char* raw = nullptr;
        // The values are checked through the internal call because it reports a length. The Title
        // and Subject contain a NUL byte or bytes outside ASCII, and a comparison by C string
        // would stop at the NUL, after two bytes in the case of the Title.
        ASSERT_TRUE(zorva::ImportDocInfoByIndex(DocOf(doc.h), i, code, name, raw, length));
        EXPECT_EQ(code, expected[i].code) << i;
        EXPECT_EQ(std::string(name), expected[i].key) << i;
        EXPECT_EQ(std::string(raw, static_cast<size_t>(length)), expected[i].value) << i;
        EXPECT_EQ(reserved, 0);
    }
    // One position past the last entry and a negative one. Both must return 0 and still overwrite
    // the outputs, which is why key starts as "x" and code as -5. Passing null for value and
    // reserved checks that outputs the caller does not want may be left out.
    for (int32_t index : {7, -1}) {
        int32_t code = -5;
        const char* key = "x";
        EXPECT_EQ(pdfGetInDocInfoEx(doc.h, index, &code, &key, nullptr, nullptr), 0) << index;
        EXPECT_EQ(code, 8);
        EXPECT_EQ(key, nullptr);
    }
}

TEST(ImportFacts, InfoImportNarrowsFollowsAndKeepsWhatIsSetWhenAsked) {
    testsupport::PdfHandle doc;
    ASSERT_TRUE(Open(doc.h, RichFile()));
    zorva::DocInformation& info = DocOf(doc.h).Part<zorva::DocInformation>();
    ASSERT_TRUE(info.SetDocInfo(0, "Kept author"));
    // Takes code 5 out of the document's table, so that Title counts as not set and the import
    // below has to fill it even though it is told to keep what is there. Author stays set, and the
    // pair shows both sides of that mode.
    info.tables.info.erase(std::remove_if(info.tables.info.begin(), info.tables.info.end(),
                                          [](const auto& e) { return e.first == 5; }),
                           info.tables.info.end());
    // With true, a code that already has a value is left alone. Company, Foo and Bar share code 8,
    // so "Firm" is stored first and then blocks "foo" and "bar".
    ASSERT_TRUE(zorva::ImportDocInfoInternal(DocOf(doc.h), true));
    EXPECT_EQ(info.GetDocInfoValue(0), "Kept author");
    EXPECT_EQ(info.GetDocInfoValue(5), "A");     // mark dropped, one byte per unit
    EXPECT_EQ(info.GetDocInfoValue(8), "Firm");  // the first key outside the table, then kept

    // Without keeping, later entries win: code 8 goes from "Firm" to "foo" to "bar". Trapped
    // follows with the same code but reads as empty, and "bar" is still there afterwards. Author
    // shows a difference from the query by position, which reads the reference as empty, while the
    // import resolves it to the string in object 8.
    ASSERT_TRUE(zorva::ImportDocInfo(DocOf(doc.h)));
    EXPECT_EQ(info.GetDocInfoValue(8), "bar");  // each key outside the table replaced the one before
    EXPECT_EQ(info.GetDocInfoValue(0), "Indirect author");  // followed, and now overwritten
    EXPECT_EQ(info.GetDocInfoValue(4), kTitleWide);         // a wide unit keeps the bytes as stored

    // A file without Info stores nothing.
    testsupport::PdfHandle bare;
    ASSERT_TRUE(Open(bare.h, PlainFile()));
    EXPECT_EQ(pdfImportDocInfo(bare.h), 0);
}

TEST(ImportFacts, SignatureTaggingAndFormFactsFollowTheirEntries) {
    struct Case {
        const char* catalog;
        // The expected answers for one catalog, in the order signed, tagged, number of fields,
        // XFA.
        int32_t isSigned, tagged, fields, xfa;
    };
    // /SigFlags 2 does not count as signed by itself but does together with /Perms, while the rich
    // file is signed by flags 3 without /Perms. Tagging depends on /Marked being present, whatever
    // its value: /Yes counts, and a /MarkInfo with just /Suspects does not. An empty /XFA array
    // still counts as a form, and a /Fields that is a string counts as 0 fields. In the last row
    // /AcroForm leads to an array instead of a dictionary, and the form facts all fall to 0.
    const Case cases[] = {
        {"/AcroForm << /SigFlags 2 /Fields 4 0 R >>", 0, 0, 2, 0},
        {"/AcroForm << /SigFlags 2 >> /Perms << >> /MarkInfo << /Marked /Yes >>", 1, 1, 0, 0},
        {"/MarkInfo << /Suspects false >> /AcroForm << /Fields (x) /XFA [] >>", 0, 0, 0, 1},
        {"/AcroForm 4 0 R", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        testsupport::PdfHandle doc;
        // The array of two references becomes object 4 in each of these files. The first row uses
        // it as an indirect /Fields, which gives the count of 2, and the last row as an /AcroForm
        // of the wrong type.
        ASSERT_TRUE(Open(doc.h, PlainFile(c.catalog, "", {"[1 0 R 2 0 R]"})));
        EXPECT_EQ(pdfGetInIsSigned(doc.h), c.isSigned) << c.catalog;
        EXPECT_EQ(pdfGetInIsTaggedPDF(doc.h), c.tagged) << c.catalog;
        EXPECT_EQ(pdfGetInFieldCount(doc.h), c.fields) << c.catalog;
        EXPECT_EQ(pdfGetInIsXFAForm(doc.h), c.xfa) << c.catalog;
        EXPECT_EQ(pdfGetInIsCollection(doc.h), 0) << c.catalog;
        EXPECT_EQ(pdfGetInIsTrapped(doc.h), 0) << c.catalog;
    }
}

// Files encrypted by qpdf: the strength code, restriction mask and /P the
// host reads, and the settings the next save takes over.
TEST(ImportFacts, EncryptionFactsOfFilesEncryptedByAnotherTool) {
    struct Case {
        const char* what;
        std::vector<std::string> method;
        // The strength code the host sees, not a number of bits: 0 for 40-bit RC4, 1 for 128-bit
        // RC4, 3 for AES-128 and 5 for AES-256.
        int32_t keyLen;
        // Bits that are set stand for what is forbidden, the reverse of /P, where a set bit
        // allows.
        uint32_t restrictions;
    };
    const Case cases[] = {
        {"RC4 40-bit", {"40"}, 0, 0},
        {"RC4 128-bit, no printing", {"128", "--use-aes=n", "--print=none"}, 1, 0x804},
        {"AES-128", {"128", "--use-aes=y"}, 3, 0},
        {"AES-256", {"256"}, 5, 0},
        {"AES-256, no copying", {"256", "--extract=n"}, 5, 0x10},
    };
    for (const Case& c : cases) {
        const std::string bytes = QpdfEncrypted(c.method);
        testsupport::PdfHandle doc;
        ASSERT_TRUE(OpenWithPassword(doc.h, bytes, "u")) << c.what;
        TRuzuvAduDoc& engine = DocOf(doc.h);
        EXPECT_EQ(pdfGetInIsEncrypted(doc.h), 1) << c.what;
        ZorvaInEncryptionInfo info{};
        ASSERT_EQ(pdfGetInEncryptionInfo(doc.h, &info), -1) << c.what;
        EXPECT_EQ(info.structSize, 28);
        EXPECT_EQ(info.keyLen, c.keyLen) << c.what;
        EXPECT_EQ(info.encrypted, -1) << c.what;
        EXPECT_EQ(static_cast<uint32_t>(info.restrictions), c.restrictions) << c.what;
        // The restriction mask is what /P withholds of the mask's bits.
        const int32_t p = pdfGetInEncryptionFlags(doc.h);
        // /P grants by set bits, so it is inverted and cut down to the bits the mask covers. With
        // --print=none the bits 0x4 and 0x800 are clear in /P, and the result is 0x804; bits
        // outside 0xF3C do not take part in the comparison.
        EXPECT_EQ(~static_cast<uint32_t>(p) & 0xF3Cu, c.restrictions) << c.what;
        EXPECT_EQ(zorva::ImportEncFlags(engine), p) << c.what;

        ASSERT_EQ(pdfImportEncryptionSettings(doc.h), -1) << c.what;
        const zorva::SaveEncryptionSettings& s = engine.Part<zorva::SaveEncryption>().settings;
        EXPECT_TRUE(s.enabled);
        // The next save gets strength code 3 whatever the source used, so a 40-bit RC4 file is
        // raised to it and an AES-256 file does not keep its 5. The permissions, in contrast, are
        // taken over exactly as stored.
        EXPECT_EQ(s.keyLen, 3) << c.what;
        EXPECT_EQ(s.permissions, p) << c.what;
        // The passwords do not come along with the settings, even though the file was opened with
        // one. A host that wants them on the saved file has to set them itself.
        EXPECT_TRUE(s.userPwd.empty() && s.ownerPwd.empty());
    }
}

TEST(ImportFacts, PasswordTestAnswersForUserAndOwnerWithoutTouchingTheOpenFile) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // qpdf writes 40-bit RC4 as /V 1 /Length 40; as /V 2 with /Length 0 the
    // key length must fall back to 5 bytes to find the same key.
    const std::string rc4Length0 =
        Edit(Edit(QpdfEncrypted({"40"}), "/Length 40", "/Length 0 "), "/V 1 >>", "/V 2 >>");
    // The rows differ in how the key is derived: the key length fallback, 128-bit RC4, AES-128
    // with metadata left unencrypted, and the AES-256 scheme. The metadata flag matters because it
    // enters the key computation, so ignoring it would reject the right password.
    const Case cases[] = {
        {"RC4 /Length 0", rc4Length0},
        {"RC4 128-bit", QpdfEncrypted({"128", "--use-aes=n"})},
        {"AES-128, metadata in clear", QpdfEncrypted({"128", "--use-aes=y", "--cleartext-metadata"})},
        {"AES-256 R6", QpdfEncrypted({"256"})},
    };
    for (const Case& c : cases) {
        testsupport::PdfHandle doc;
        ASSERT_TRUE(OpenWithPassword(doc.h, c.bytes, "u")) << c.what;
        TRuzuvAduDoc& engine = DocOf(doc.h);
        // Kind 0 tests the user password and kind 1 the owner password. The roles are kept apart:
        // the file has both "u" and "o", and each is refused when offered in the other role.
        EXPECT_TRUE(zorva::TestPasswordH(engine, 0, "u")) << c.what;
        EXPECT_TRUE(zorva::TestPasswordH(engine, 1, "o")) << c.what;
        EXPECT_FALSE(zorva::TestPasswordH(engine, 0, "o")) << c.what << ": owner given as user";
        EXPECT_FALSE(zorva::TestPasswordH(engine, 1, "u")) << c.what << ": user given as owner";
        EXPECT_FALSE(zorva::TestPasswordH(engine, 2, "wrong")) << c.what;
        // The open file still reads: its own decryption state was not touched.
        EXPECT_EQ(InfoResult(doc.h, 5), "6 text 115 101 99 114 101 116") << c.what;
    }

    testsupport::PdfHandle plain;
    // Without an import file the answer is false even for an empty password. An unencrypted file
    // gives the opposite answer: it accepts "anything" for both known kinds and for the unknown
    // kind 7.
    EXPECT_FALSE(zorva::TestPasswordH(DocOf(plain.h), 0, ""));  // no import file
    ASSERT_TRUE(Open(plain.h, PlainFile()));
    for (uint32_t kind : {0u, 1u, 7u}) EXPECT_TRUE(zorva::TestPasswordH(DocOf(plain.h), kind, "anything"));
}

// XMP packets and Info strings, with the texts the version record hands out.
TEST(ImportFacts, ConformanceClaimsOfTheImportFile) {
    const std::string ns = " xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"";
    // Wraps one description in the outer XMP elements. attrs goes into the start tag of
    // rdf:Description, so namespace declarations and the attribute form of a property are passed
    // there, while properties in element form go into body.
    auto packet = [](const std::string& attrs, const std::string& body) {
        return "<x:xmpmeta xmlns:x=\"urn:example:meta\"><rdf:RDF><rdf:Description rdf:about=\"\"" + attrs +
               ">" + body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    };
    struct Case {
        const char* what;
        std::string xmp;
        // Written into object 4, which the trailer names as Info. It is empty in the rows whose
        // claims come from XMP.
        std::string infoExtra;  // Info dictionary entries
        int32_t part;
        // version is the combined text such as "PDF/A-2b", with the level in lower case, while
        // pdfaConformance is the level alone in upper case. The last two belong to the e-invoice:
        // its flavour and its conformance level.
        std::string version, pdfaConformance, pdfx, flavour, level;
    };
    // Both invoice flavours use this same body, file name included, so the namespace address in
    // the packet is what tells ZUGFeRD and Factur-X apart.
    const std::string invoice =
        "<fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>"
        "<fx:ConformanceLevel>EN 16931</fx:ConformanceLevel>"
        "<fx:DocumentType>INVOICE</fx:DocumentType><fx:Version>1.0</fx:Version>";
    // The literal is cut after some \x00 escapes because a hex escape takes in all hex digits that
    // follow: "\x00D" would be the single byte 0D. "P", "/", "X" and "-" are not hex digits and
    // need no cut. The length is 16, two bytes of mark and two for each of the seven characters of
    // "PDF/X-4".
    const std::string utf16x = std::string(
        "\xFE\xFF\x00P\x00"
        "D\x00"
        "F\x00/\x00X\x00-\x00"
        "4",
        16);
    // A PDF/A claim needs the pdfaid namespace in the packet and a part in element form with a
    // number above 0; the attribute form, part 0 and "two" all end as part 0 with empty texts. A
    // part without a level is enough for "PDF/A-3". Where PDF/A and PDF/X are both claimed, the
    // combined text names PDF/A and the PDF/X version stands in its own field; with PDF/X alone,
    // the combined text carries that.
    const Case cases[] = {
        {"element form", packet(ns, "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>b</pdfaid:conformance>"),
         "", 2, "PDF/A-2b", "B", "", "", ""},
        {"attribute form", packet(ns + " pdfaid:part=\"2\" pdfaid:conformance=\"B\"", ""), "", 0, "", "", "",
         "", ""},
        {"part 0", packet(ns, "<pdfaid:part>0</pdfaid:part><pdfaid:conformance>b</pdfaid:conformance>"), "",
         0, "", "", "", "", ""},
        {"part not a number", packet(ns, "<pdfaid:part>two</pdfaid:part>"), "", 0, "", "", "", "", ""},
        {"part with white space", packet(ns, "<pdfaid:part>\n 3 \n</pdfaid:part>"), "", 3, "PDF/A-3", "", "",
         "", ""},
        {"accessibility part first",
         packet(ns + " xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\"",
                "<pdfuaid:part>1</pdfuaid:part><pdfaid:part>2</pdfaid:part><pdfaid:conformance>u"
                "</pdfaid:conformance>"),
         "", 1, "PDF/A-1u", "U", "", "", ""},
        {"no namespace", packet("", "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>b</pdfaid:conformance>"),
         "", 0, "", "", "", "", ""},
        {"PDF/A and PDF/X",
         packet(ns,
                "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>a</pdfaid:conformance>"
                "<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>"),
         "", 1, "PDF/A-1a", "A", "PDF/X-4", "", ""},
        {"older e-invoice marker",
         packet(" xmlns:fx=\"urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#\"", invoice), "", 0, "", "", "",
         "ZUGFeRD", "EN 16931"},
        {"e-invoice without marker",
         packet(" xmlns:fx=\"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#\"", invoice), "", 0, "", "",
         "", "Factur-X", "EN 16931"},
        {"e-invoice without file name",
         packet(" xmlns:fx=\"urn:ferd:x\"", "<fx:ConformanceLevel>BASIC</fx:ConformanceLevel>"), "", 0, "",
         "", "", "", ""},
        {"PDF/X from UTF-16 Info", "", "/GTS_PDFXVersion " + Hex(utf16x) + " /GTS_PDFXConformance (PDF/X-4p)",
         0, "PDF/X-4", "", "PDF/X-4", "", ""},
    };
    for (const Case& c : cases) {
        // The Info dictionary is added even when it has no entries, so it stays object 4 and the
        // XMP stream, if there is one, is object 5. The catalog reference below depends on that
        // order.
        std::vector<std::string> more = {"<< " + c.infoExtra + " >>"};
        std::string catalog;
        if (!c.xmp.empty()) {
            more.push_back(StreamObj("/Type /Metadata /Subtype /XML", c.xmp));
            catalog = "/Metadata 5 0 R";
        }
        testsupport::PdfHandle doc;
        ASSERT_TRUE(Open(doc.h, PlainFile(catalog, "/Info 4 0 R", more))) << c.what;
        ZorvaVersionInfo info{};
        info.structSize = sizeof info;
        ASSERT_EQ(pdfGetPDFVersionEx(doc.h, &info), -1) << c.what;
        // Makes a null pointer an empty string, so that the table can write "" for an absent text.
        // That hides the difference between null and empty, which is why the pointers themselves
        // are checked further down.
        auto text = [](const char* s) { return std::string(s ? s : ""); };
        EXPECT_EQ(info.pdfaPart, c.part) << c.what;
        EXPECT_EQ(text(info.conformance), c.version) << c.what;
        EXPECT_EQ(text(info.pdfaConformance), c.pdfaConformance) << c.what;
        EXPECT_EQ(text(info.pdfxVersion), c.pdfx) << c.what;
        EXPECT_EQ(text(info.eInvoiceStandard), c.flavour) << c.what;
        EXPECT_EQ(text(info.eInvoiceConformance), c.level) << c.what;
        // Empty texts cross as null pointers.
        if (c.version.empty()) {
            EXPECT_EQ(info.conformance, nullptr) << c.what;
        }
        // Without a recognised flavour the invoice details must be null as a group. The row
        // without a file name shows it: its level BASIC is in the packet, yet no invoice text is
        // reported.
        if (c.flavour.empty()) {
            EXPECT_EQ(info.eInvoiceDocType, nullptr) << c.what;
            EXPECT_EQ(info.eInvoiceVersion, nullptr) << c.what;
        } else {
            EXPECT_EQ(text(info.eInvoiceFileName), "factur-x.xml") << c.what;
            EXPECT_EQ(text(info.eInvoiceDocType), "INVOICE") << c.what;
            EXPECT_EQ(text(info.eInvoiceVersion), "1.0") << c.what;
        }
        if (!c.infoExtra.empty()) {
            EXPECT_EQ(text(info.pdfxConformance), "PDF/X-4p") << c.what;
        }
        EXPECT_EQ(info.major, 1);
        EXPECT_EQ(info.last1, -1);
    }
}

// The lookup goes by local name, whatever the prefix, and works on the raw text without parsing
// the XML. It needs the name right after a colon and directly followed by ">", inside a tag that
// was opened, and then takes the text up to the next closing tag and trims white space. So " 5"
// and a tab give "5", attributes in the start tag give nothing, and "Version" does not match the
// end of "PDFVersion".
TEST(ImportFacts, ElementLookupInXmpText) {
    struct Case {
        std::string text, name, value;
    };
    const Case cases[] = {
        {"<a:part>2</a:part>", "part", "2"},
        {"</a:part> <b:part> 5\t</b:part>", "part", "5"},  // a closing tag first is passed over
        {"x:part> <c:part>7</c:part>", "part", "7"},       // no tag opened before the first match
        {"<a:part>2", "part", ""},                         // never closed
        {"<a:part x=\"1\">2</a:part>", "part", ""},        // attributes in the start tag
        {"<a:part>\r\n \t</a:part>", "part", ""},
        {"<a:part><b>3</b></a:part>", "part", "<b>3"},      // nested markup up to the first closing tag
        {"<a:Version>1</a:Version>", "version", ""},        // case-sensitive
        {"<a:PDFVersion>1</a:PDFVersion>", "Version", ""},  // the local name is whole
    };
    for (const Case& c : cases) EXPECT_EQ(zorva::XmpElem(c.text, c.name), c.value) << c.text;
}

}  // namespace

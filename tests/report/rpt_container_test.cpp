// The compiled report file: files written by an independent python3 writer
// (its own zlib and CRC-32) read back, damaged variants refused with their
// codes, and the engine's own files read by python3.

#include "report/rpt_container.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "report/rpt_compiler.h"
#include "report/rpt_error.h"
#include "report/rpt_model.h"
#include "report/rpt_xml.h"
#include "support/oracle.h"

namespace zorva {
namespace {

using testsupport::ReadFile;
using testsupport::RunPython;
using testsupport::TempDir;
using testsupport::WriteFile;

// Runs tests/report/make_zrpc.py with args (the output path first).
void MakeZrpc(const std::vector<std::string>& args) {
    // RunPython hands the script's arguments on after its own argv[0], so the short program drops
    // that one entry. make_zrpc.py then sees its own path as argv[0] and the output file as
    // argv[1], as if started directly. The run name '__main__' makes a main guard in it fire.
    std::vector<std::string> all = {ZORVA_SOURCE_DIR "/tests/report/make_zrpc.py"};
    all.insert(all.end(), args.begin(), args.end());
    RunPython("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
              all);
}

// The tests read these values back: name Invoice, band height 12, font size 14 and one text with a
// single tag. The array type matters too, because sizeof(kXml) counts the closing NUL: the text is
// sizeof - 1 bytes long, and the damage table uses sizeof - 2 to claim one byte too few.
const char kXml[] =
    "<report name='Invoice'><styles><style name='Big' fontSize='14'/></styles><bands>"
    "<band kind='summary' name='Totals' height='12'><text name='t' style='Big'>Total {{Sum(x)}}</text></band>"
    "</bands></report>";

// GoogleTest builds a new fixture for each test, so each one has its own folder with a fresh
// report.xml. Tests describe a compiled file as helper arguments and get its bytes from Build.
class RptContainerTest : public ::testing::Test {
protected:
    // dir_ is declared last but is still built before this body runs, so the folder exists when
    // the XML is written.
    RptContainerTest() { WriteFile(XmlPath(), kXml); }
    std::string XmlPath() const { return dir_.Path("report.xml"); }
    std::string Path(const std::string& name) const { return dir_.Path(name); }
    // The bytes the helper writes with these arguments.
    std::string Build(std::vector<std::string> args) {
        // Each call overwrites the same file. That is harmless because the bytes are returned as a
        // string, so an earlier result stays valid after the next Build.
        const std::string out = dir_.Path("built.zrpc");
        args.insert(args.begin(), out);
        MakeZrpc(args);
        return ReadFile(out);
    }
    // A chunk argument reads tag:kind:value. The kind "file" takes the chunk's bytes from a path,
    // while "text" and "zeros" in the tables below give them inline or as a count of zero bytes.
    std::string Romx() const { return "ROMX:file:" + XmlPath(); }

private:
    TempDir dir_;
};

// The empty input gives 0, and "123456789" gives the published check value of CRC-32. The single
// zero byte is built with a count, because a "\0" literal would turn into an empty string and test
// the first case again.
TEST(RptCrc32, IsTheZlibCrc) {
    EXPECT_EQ(RptCrc32(""), 0u);
    EXPECT_EQ(RptCrc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(RptCrc32(std::string(1, '\0')), 0xD202EF8Du);
    // python3: hex(zlib.crc32(b"The quick brown fox jumps over the lazy dog"))
    EXPECT_EQ(RptCrc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

// The same chunks are written once deflated and once stored, and both must load into an equal
// model. The size checks are ASSERTs because the lines after them index element 0.
TEST_F(RptContainerTest, DeflatedAndStoredFilesReadAsTheSameReport) {
    for (const bool deflate : {true, false}) {
        std::vector<std::string> args = {Romx(), "META:text:Invoice"};
        if (deflate) args.insert(args.begin(), "--deflate");
        const auto report = RptLoadCompiled(Build(args));
        ASSERT_TRUE(report);
        EXPECT_EQ(report->name, "Invoice");
        ASSERT_EQ(report->bands.size(), 1u);
        EXPECT_EQ(report->bands[0]->name, "Totals");
        EXPECT_EQ(report->bands[0]->height, 12);
        ASSERT_EQ(report->bands[0]->elements.size(), 1u);
        EXPECT_EQ(report->bands[0]->elements[0]->text, "Total {{Sum(x)}}");
        ASSERT_EQ(report->styles.size(), 1u);
        EXPECT_EQ(report->styles[0]->fontSize, 14);
    }
}

// These are the tolerant cases: files that look odd but must still load. Where a file holds two
// ROMX chunks, the two reports have different names, so the loaded name shows which chunk was
// used.
TEST_F(RptContainerTest, ReadsWhatTheHeaderAndChunksAllow) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* name;  // the report's name, which tells which ROMX won
    };
    // The flag values are chosen by their bits. 510 is 0x1FE, with bit 0 clear, so the chunks are
    // read as stored although eight other bits are set. 257 is 0x101, with bit 0 set, so they are
    // inflated and bit 8 is ignored. With a count of 1, the second ROMX lies beyond the counted
    // chunks and its name "no" must not appear.
    const Case cases[] = {
        {"version 1.9", {"--version", "1.9", Romx()}, "Invoice"},
        {"version 0.0", {"--version", "0.0", Romx()}, "Invoice"},
        {"no META chunk", {Romx()}, "Invoice"},
        {"unknown chunks checked and skipped",
         {"--deflate", "XTRA:zeros:100", Romx(), "META:text:"},
         "Invoice"},
        {"the second ROMX wins",
         {"ROMX:text:<report name='first'/>", "ROMX:text:<report name='second'/>"},
         "second"},
        {"bytes after the counted chunks",
         {"--count", "1", Romx(), "ROMX:text:<report name='no'/>"},
         "Invoice"},
        {"a tail of garbage", {"--tail", "deadbeef00", Romx()}, "Invoice"},
        {"flag bits other than bit 0", {"--flags", "510", Romx()}, "Invoice"},
        {"bit 0 in the first flag byte only", {"--deflate", "--flags", "257", Romx()}, "Invoice"},
        {"an empty META", {"--deflate", Romx(), "META:text:"}, "Invoice"},
    };
    for (const Case& c : cases) {
        // Catching inside the loop turns an exception into a failure that names its case, and the
        // remaining cases still run.
        try {
            const auto report = RptLoadCompiled(Build(c.args));
            ASSERT_TRUE(report) << c.what;
            EXPECT_EQ(report->name, c.name) << c.what;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        }
    }
}

// One broken file and the complete error it must raise. The context is the chunk tag or XML
// element at fault, and stays empty for faults of the header or the chunk layout, even when the
// message names a chunk.
struct Damage {
    const char* what;
    std::vector<std::string> args;
    int32_t code;
    const char* context;
    const char* message;
};

// Checks code, context and text together, so a file refused for the wrong reason also fails. An
// exception of another type is not caught here and ends the test as a failure.
void ExpectRefused(const std::string& bytes, const Damage& d) {
    try {
        RptLoadCompiled(bytes);
        ADD_FAILURE() << d.what << ": read";
    } catch (const ERptFormatError& e) {
        EXPECT_EQ(e.code, d.code) << d.what << ": " << e.what();
        EXPECT_EQ(e.context, d.context) << d.what;
        // what() and message are both char pointers, so EXPECT_EQ would compare addresses;
        // EXPECT_STREQ compares the characters.
        EXPECT_STREQ(e.what(), d.message) << d.what;
    }
}

// The codes separate the kinds of damage: 2005 for a major version above 1, 2006 for no usable
// ROMX, 2003 for sizes or counts that run past the end, 2004 for chunk contents that do not match
// their CRC or raw size, and 2002 for XML the reader turns down. An empty ROMX after a full one
// gives 2006, since the last one wins even when it is empty.
TEST_F(RptContainerTest, RefusesDamagedFilesWithTheirCodes) {
    const std::string xml = Romx();
    // Several sizes sit at integer limits. 2147483648 is 2^31, negative if held in a signed 32-bit
    // integer, and 4294967295 is 2^32 - 1, which wraps when added to a 32-bit offset. The 33554432
    // zero bytes deflate to very little but claim 100 raw bytes. The CRC covers the stored bytes,
    // so a bad deflate stream with a fitting CRC passes that check and is refused only when
    // inflated.
    const Damage cases[] = {
        {"major version 2",
         {"--version", "2.0", xml},
         2005,
         "",
         "Report file version 2.0 requires a newer runtime (max 1.x)"},
        {"major version 65535",
         {"--version", "65535.7", xml},
         2005,
         "",
         "Report file version 65535.7 requires a newer runtime (max 1.x)"},
        {"no chunk counted", {"--count", "0", xml}, 2006, "ROMX", "Required ROMX chunk missing"},
        {"no ROMX chunk", {"META:text:x"}, 2006, "ROMX", "Required ROMX chunk missing"},
        {"an empty ROMX chunk", {"--deflate", "ROMX:text:"}, 2006, "ROMX", "Required ROMX chunk missing"},
        {"an empty ROMX after a full one", {xml, "ROMX:text:"}, 2006, "ROMX", "Required ROMX chunk missing"},
        {"three counted, two present",
         {"--count", "3", xml, "META:text:Invoice"},
         2003,
         "",
         "Truncated chunk table"},
        {"a count of four billion", {"--count", "4294967295", xml}, 2003, "", "Truncated chunk table"},
        {"a changed META byte",
         {"--deflate", xml, "META:text:Invoice", "--flip", "1"},
         2004,
         "META",
         "Chunk \"META\" CRC mismatch (corrupted or tampered file)"},
        {"a changed stored META byte",
         {xml, "META:text:Invoice", "--flip", "1"},
         2004,
         "META",
         "Chunk \"META\" CRC mismatch (corrupted or tampered file)"},
        {"a stored chunk whose raw size differs",
         {xml, "--raw", "0=5"},
         2004,
         "ROMX",
         "Chunk \"ROMX\" size mismatch after decompression"},
        {"a chunk claiming more bytes than the file",
         {xml, "--stored", "0=100000"},
         2003,
         "",
         "Truncated chunk \"ROMX\""},
        {"a chunk claiming 2 GB",
         {"--deflate", xml, "--stored", "0=2147483648"},
         2003,
         "",
         "Truncated chunk \"ROMX\""},
        {"a chunk claiming 4 GB",
         {xml, "META:text:x", "--stored", "1=4294967295"},
         2003,
         "",
         "Truncated chunk \"META\""},
        {"a deflated chunk claiming 2 GB raw",
         {"--deflate", xml, "--raw", "0=2147483648"},
         2004,
         "ROMX",
         "Chunk \"ROMX\" size mismatch after decompression"},
        {"a deflated chunk inflating far beyond its raw size",
         {"--deflate", "ROMX:zeros:33554432", "--raw", "0=100"},
         2004,
         "ROMX",
         "Chunk \"ROMX\" size mismatch after decompression"},
        {"a deflated chunk one byte longer than its raw size",
         {"--deflate", xml, "--raw", "0=" + std::to_string(sizeof(kXml) - 2)},
         2004,
         "ROMX",
         "Chunk \"ROMX\" size mismatch after decompression"},
        {"a damaged deflate stream with a fitting CRC",
         {"--deflate", xml, "--damage", "0"},
         2004,
         "ROMX",
         "Chunk \"ROMX\" size mismatch after decompression"},
        {"stored bytes read as deflated",
         {"--flags", "1", xml},
         2004,
         "ROMX",
         "Chunk \"ROMX\" size mismatch after decompression"},
        {"an XML that the reader refuses",
         {"ROMX:text:<reports/>"},
         2002,
         "reports",
         "Root element must be <report>"},
    };
    for (const Damage& d : cases) ExpectRefused(Build(d.args), d);
}

// The header takes 16 bytes: magic, two 16-bit version numbers, 32-bit flags and a 32-bit chunk
// count. Anything shorter gets the magic message, even lengths 4 to 15 where the four letters are
// present and right.
TEST_F(RptContainerTest, RefusesShortAndForeignHeaders) {
    const std::string good = Build({Romx()});
    const Damage magic{"", {}, 2003, "", "Not a compiled ZorvaReport file (ZRPC magic missing)"};
    for (size_t n = 0; n < 16; ++n) ExpectRefused(good.substr(0, n), magic);
    // One wrong letter or the wrong case is enough to refuse the magic; the rest of the file is
    // left intact so that nothing else can be the cause.
    ExpectRefused("ZRPX" + good.substr(4), magic);
    ExpectRefused("zrpc" + good.substr(4), magic);
    // Cut anywhere inside the chunk table or its bytes.
    for (size_t n = 16; n < good.size(); n += 7) {
        // Lengths 16 to 31 cut the 16-byte chunk entry and longer ones cut its bytes. The two have
        // different messages, so only the shared code 2003 is compared.
        try {
            RptLoadCompiled(good.substr(0, n));
            ADD_FAILURE() << "read " << n << " bytes";
        } catch (const ERptFormatError& e) {
            EXPECT_EQ(e.code, 2003) << n;
        }
    }
}

// Feeds noise to the loader to show that it fails in an orderly way. A load that succeeds is
// accepted too; what fails the test is a code outside 2001 to 2006 or an exception of another
// type.
TEST_F(RptContainerTest, RandomBytesAfterTheMagicFailWithAContainerCode) {
    // A fixed generator, so a failure repeats.
    uint32_t state = 12345;
    auto next = [&state] {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every platform.
        // The byte is taken from bit 16 upwards because the low bits of such a generator repeat
        // after short periods.
        state = state * 1103515245u + 12345u;
        return static_cast<char>(state >> 16);
    };
    for (int round = 0; round < 200; ++round) {
        std::string bytes = "ZRPC";
        // Total lengths run from 4 bytes in round 0 to 4 + 199 * 3 = 601, so the early rounds are
        // shorter than a header.
        const size_t length = static_cast<size_t>(round) * 3;
        for (size_t i = 0; i < length; ++i) bytes += next();
        // The major version is little-endian, so bytes 1 and 0 mean 1 and let the loader go on to
        // the random flags and count. Round 4 is the first to qualify, with 4 + 12 = 16 bytes.
        if (round % 2 == 0 && bytes.size() >= 16) {
            bytes[4] = 1;  // a readable version half of the time
            bytes[5] = 0;
        }
        try {
            RptLoadCompiled(bytes);
        } catch (const ERptFormatError& e) {
            EXPECT_TRUE(e.code >= 2001 && e.code <= 2006) << round << ": " << e.code << " " << e.what();
        }
    }
}

// What python3 reads out of a file: the header, then per chunk its tag,
// whether its CRC holds, and its bytes inflated when the flag says so.
const char kReadZrpc[] = R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
magic, major, minor, flags, count = struct.unpack('<4sHHII', data[:16])
print(magic.decode(), major, minor, flags, count)
at = 16
for _ in range(count):
    tag, raw, stored, crc = struct.unpack('<4sIII', data[at:at + 16])
    body = data[at + 16:at + 16 + stored]
    plain = zlib.decompress(body) if flags & 1 else body
    print(tag.decode(), raw == len(plain), crc == zlib.crc32(body), plain.hex())
    at += 16 + stored
print('rest', len(data) - at)
)";

// Gives the same lower-case digits as Python's bytes.hex(), so the two texts can be compared
// directly. The loop variable is unsigned because a byte such as 0xC3 could be negative as plain
// char and index before the table; here it gives "c3".
std::string Hex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The new name holds a two-byte UTF-8 character and is set after parsing, so it has to reach both
// the XML and the META chunk through the save.
TEST_F(RptContainerTest, WritesFilesThatAnIndependentReaderAccepts) {
    auto report = RptReportFromXml(kXml);
    ASSERT_TRUE(report);
    report->name = "Rechnung \xC3\xA9";
    const std::string xml = RptReportToXml(*report);
    for (const bool compress : {true, false}) {
        const std::string path = Path(compress ? "deflated.zrpc" : "stored.zrpc");
        WriteFile(path, RptSaveCompiled(*report, compress));
        const std::string flags = compress ? "1" : "0";
        // Expects version 1.0, two chunks with ROMX before META, matching sizes and CRCs, and no
        // bytes after the last chunk. Only the flags differ between the two passes.
        EXPECT_EQ(RunPython(kReadZrpc, {path}), "ZRPC 1 0 " + flags + " 2\nROMX True True " + Hex(xml) +
                                                    "\nMETA True True " + Hex(report->name) + "\nrest 0\n");
        const auto back = RptLoadCompiled(ReadFile(path));
        ASSERT_TRUE(back);
        EXPECT_EQ(RptReportToXml(*back), xml);
    }
}

// Goes from file bytes straight to the compiled form. The text is split at its tag into literal,
// expression and literal, and the empty piece after the tag is kept, which gives three segments.
TEST_F(RptContainerTest, CompilesFromTheBlob) {
    const auto compiled = RptCompileFromBlob(Build({"--deflate", Romx()}));
    ASSERT_TRUE(compiled);
    ASSERT_EQ(compiled->texts.size(), 1u);
    EXPECT_EQ(compiled->texts[0].segs, (std::vector<std::string>{"Total ", "Sum(x)", ""}));
}

}  // namespace
}  // namespace zorva

// The report exports as a host sees them: engines and reports by handle,
// definitions opened from files and memory, every failure told through
// rptGetLastError with its code, context and message.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/oracle.h"
#include "support/scoped_env.h"
#include "zorva/rpt.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunPython;
using testsupport::TempDir;
using testsupport::WriteFile;

// Drives the C interface of the report engine from outside and checks results, stored errors and
// finished files. Most calls answer -1 for success and 0 for refusal, while rptGetPageCount gives
// a count, or -1 for a handle it does not accept. The usual path is to create an engine, register
// extensions on it, open a definition, render or export, then read the words back from the PDF
// with pdftotext. Errors land in the engine's own slot, or in a per-thread boot error read with a
// null handle. Host callbacks get their state through a user pointer, which has to outlive the
// runs that use it.
const char kHint[] = "See the error code range in the ZorvaReport reference.";

// Runs tests/report/make_zrpc.py, the independent writer of compiled reports.
void MakeZrpc(const std::vector<std::string>& args) {
    // Under python -c the first argument is the -c itself. The one-line program drops it, so the
    // script path becomes sys.argv[0] and the script sees its options as if started directly.
    std::vector<std::string> all = {ZORVA_SOURCE_DIR "/tests/report/make_zrpc.py"};
    all.insert(all.end(), args.begin(), args.end());
    RunPython("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
              all);
}

// The record is filled with 0x7F first, so a field the call leaves unwritten shows up: an
// untouched code would read 2139062143 instead of 0. The call must answer -1 even when no error is
// stored.
ZorvaRptErrorInfo LastError(void* engine) {
    ZorvaRptErrorInfo info;
    std::memset(&info, 0x7F, sizeof info);
    EXPECT_EQ(rptGetLastError(engine, &info), -1);
    return info;
}

// Puts the five fields on one line for failure messages; the brackets make an empty field visible.
std::string Quote(const ZorvaRptErrorInfo& e) {
    return std::to_string(e.code) + " [" + e.category + "] [" + e.context + "] [" + e.message + "] [" +
           e.hint + "]";
}

// Serves the tests that open a definition without needing a successful run; its data source names
// no file. Being an array, it lets callers take the length as sizeof minus 1, without the closing
// zero.
const char kReportXml[] =
    "<report name='Invoice'><datasources><ds alias='main' provider='csv'/></datasources><bands>"
    "<band kind='detail' data='main' height='8'><text name='amount' w='40'>{{Amount}}</text></band>"
    "<band kind='summary'><text w='40'>Total: {{Sum(Amount)}} EUR</text></band></bands></report>";

class RptExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = rptCreateEngineA(nullptr, nullptr);
        ASSERT_NE(engine_, nullptr);
    }
    // The delete has to succeed, so a test must not delete engine_ itself; tests that need a dead
    // engine create another one.
    void TearDown() override {
        if (engine_) {
            EXPECT_EQ(rptDeleteEngine(engine_), -1);
        }
    }
    // The length is passed explicitly, so compiled reports with zero bytes inside and definitions
    // cut at an arbitrary byte reach the engine whole.
    void* OpenMem(const std::string& bytes) {
        return rptOpenReportMem(engine_, bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    // Builds a .zrpc with the helper; args follow the output path.
    std::string Zrpc(const std::string& name, std::vector<std::string> args) {
        const std::string path = dir_.Path(name);
        // The list is a copy, so the caller's arguments stay as they were. With --deflate in
        // front, the script receives the output path, then --deflate, then the chunks.
        args.insert(args.begin(), path);
        MakeZrpc(args);
        return path;
    }
    std::string XmlFile() {
        const std::string path = dir_.Path("invoice.zrpt");
        WriteFile(path, kReportXml);
        return path;
    }
    // Fits errors of category api that carry the general hint. A report file that is not found, a
    // dead engine and a refused plugin have other hints, and their tests check the fields one by
    // one.
    void ExpectError(int32_t code, const std::string& context, const std::string& message, const char* what) {
        const ZorvaRptErrorInfo e = LastError(engine_);
        EXPECT_EQ(e.code, code) << what << ": " << Quote(e);
        EXPECT_STREQ(e.category, "api") << what;
        EXPECT_EQ(std::string(e.context), context) << what;
        EXPECT_EQ(std::string(e.message), message) << what;
        EXPECT_STREQ(e.hint, kHint) << what;
    }

    void* engine_ = nullptr;
    TempDir dir_;
};

// The numbers start at -1 so that an output the call did not write cannot pass for a version
// number.
TEST(RptExports, VersionIsZeroOneZero) {
    int32_t major = -1, minor = -1, patch = -1;
    EXPECT_EQ(rptGetVersion(&major, &minor, &patch), -1);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(patch, 0);
    // The three outputs are independent: any of them may be null without turning the call into a
    // failure.
    EXPECT_EQ(rptGetVersion(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(rptGetVersion(nullptr, &minor, nullptr), -1);
}

// A new thread is needed because earlier tests may have left a boot error on the main one. The
// comparison covers the whole record, so the bytes behind the empty texts must be zero too, not
// just the first of each.
TEST(RptExports, BootErrorOfANewThreadIsEmpty) {
    ZorvaRptErrorInfo info;
    std::memset(&info, 0x7F, sizeof info);
    int32_t result = 0;
    std::thread([&] { result = rptGetLastError(nullptr, &info); }).join();
    EXPECT_EQ(result, -1);
    const ZorvaRptErrorInfo zero{};
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
    // Without a record to fill the call answers 0, even though the null engine handle is allowed.
    EXPECT_EQ(rptGetLastError(nullptr, nullptr), 0);
}

// A failed open with a deleted engine leaves 9001 on the calling thread, while a second thread
// asking at the same time still reads 0.
TEST(RptExports, BootErrorBelongsToItsThread) {
    void* engine = rptCreateEngineA(nullptr, nullptr);
    ASSERT_EQ(rptDeleteEngine(engine), -1);
    EXPECT_EQ(rptOpenReportMem(engine, "<report/>", 9), nullptr);
    EXPECT_EQ(LastError(nullptr).code, 9001);
    int32_t other = -1;
    std::thread([&] { other = LastError(nullptr).code; }).join();
    EXPECT_EQ(other, 0);
    // A new engine clears the thread's boot error.
    void* fresh = rptCreateEngineW(nullptr, nullptr);
    EXPECT_EQ(LastError(nullptr).code, 0);
    EXPECT_EQ(rptDeleteEngine(fresh), -1);
}

// Covers handles that were valid once or belong to another kind of object. They must be recognised
// without touching the object behind them, so a second delete answers 0.
TEST(RptExports, DeletedOrForeignEngineHandles) {
    void* engine = rptCreateEngine(nullptr, "unused");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(rptDeleteEngine(engine), -1);
    EXPECT_EQ(rptDeleteEngine(engine), 0);
    EXPECT_EQ(rptDeleteEngine(nullptr), 0);

    // Asking a dead engine for its error still answers -1 and fills the record, this time with a
    // complaint about the handle itself. Context and hint differ from those a failed open leaves
    // in the boot error below.
    const ZorvaRptErrorInfo e = LastError(engine);
    EXPECT_EQ(e.code, 9001);
    EXPECT_STREQ(e.category, "api");
    EXPECT_STREQ(e.context, "rptGetLastError");
    EXPECT_STREQ(e.message, "The engine handle is not valid.");
    EXPECT_STREQ(e.hint, "Pass a live engine handle, or nil for the thread's boot error.");

    // Opening with a dead engine writes 9001 into the boot error.
    EXPECT_EQ(rptOpenReportMem(engine, "<report/>", 9), nullptr);
    const ZorvaRptErrorInfo boot = LastError(nullptr);
    EXPECT_EQ(boot.code, 9001);
    EXPECT_STREQ(boot.context, "rptOpenReport");
    EXPECT_STREQ(boot.message, "The engine handle is not valid.");
    EXPECT_STREQ(boot.hint, "Pass a live handle returned by rptCreateEngine.");

    // A missing file with a dead engine stores nothing.
    void* fresh = rptCreateEngineA(nullptr, nullptr);
    EXPECT_EQ(rptOpenReportA(engine, "/nonexistent/dir/x.zrpt"), nullptr);
    // Creating the new engine cleared the 9001 stored above, so the 0 here shows that the open by
    // path added nothing.
    EXPECT_EQ(LastError(nullptr).code, 0);
    // A report handle is no engine, an engine handle no report.
    void* report = rptOpenReportMem(fresh, "<report/>", 9);
    ASSERT_NE(report, nullptr);
    // The same value is live as a report but refused as an engine, so handles are told apart by
    // kind and not just by being known.
    EXPECT_EQ(rptDeleteEngine(report), 0);
    EXPECT_EQ(rptCloseReport(fresh), 0);
    // -1 marks a handle that is no report; a live report that has not been rendered gives 0.
    EXPECT_EQ(rptGetPageCount(fresh), -1);
    EXPECT_EQ(LastError(report).code, 9001);
    EXPECT_EQ(rptCloseReport(report), -1);
    EXPECT_EQ(rptDeleteEngine(fresh), -1);
}

// The three reports are opened while the list is built, so they are live side by side on one
// engine before the first is closed.
TEST_F(RptExportsTest, OpensDefinitionFilesAndMemory) {
    const std::string path = XmlFile();
    for (void* report :
         {rptOpenReportA(engine_, path.c_str()), rptOpenReport(engine_, path.c_str()), OpenMem(kReportXml)}) {
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(rptGetPageCount(report), 0);
        EXPECT_EQ(rptCloseReport(report), -1);
        // After the close the count changes from 0 to -1 and a second close answers 0, so a stale
        // handle is noticed in both calls.
        EXPECT_EQ(rptGetPageCount(report), -1);
        EXPECT_EQ(rptCloseReport(report), 0);
    }
    // Using the closed handles must not have stored an error in the engine either.
    EXPECT_EQ(LastError(engine_).code, 0);
}

// The file is created under its UTF-8 name, where é is the two bytes C3 A9, and opened through
// UTF-16, where it is the single unit 00E9. The open succeeds just when the path is converted to
// UTF-8 before use.
TEST_F(RptExportsTest, OpensAWidePathByItsUtf8Name) {
    const std::string path = dir_.Path("r\xC3\xA9sum\xC3\xA9.zrpt");
    WriteFile(path, kReportXml);
    std::u16string wide;
    // Copying byte by byte is correct for ASCII, so the temporary folder's path has to be plain
    // ASCII. The step through unsigned char prevents sign extension.
    for (const char c : dir_.Path("r")) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    wide += u"\u00E9sum\u00E9.zrpt";
    void* report = rptOpenReportW(engine_, reinterpret_cast<const uint16_t*>(wide.c_str()));
    ASSERT_NE(report, nullptr) << Quote(LastError(engine_));
    EXPECT_EQ(rptCloseReport(report), -1);
    EXPECT_EQ(rptOpenReportW(engine_, nullptr), nullptr);
}

// The four paths stand for nothing there, a folder, a pipe and an empty name; they share one code
// and one message that ends with the path as given.
TEST_F(RptExportsTest, UnreadablePathsFailWithFileNotFound) {
    const std::string folder = dir_.Path("folder.zrpt");
    const std::string fifo = dir_.Path("fifo.zrpt");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO without a writer must not block the open.
    for (const std::string& path : {dir_.Path("missing.zrpt"), folder, fifo, std::string()}) {
        EXPECT_EQ(rptOpenReportA(engine_, path.c_str()), nullptr) << path;
        const ZorvaRptErrorInfo e = LastError(engine_);
        EXPECT_EQ(e.code, 2001) << path;
        EXPECT_STREQ(e.context, "rptOpenReport");
        EXPECT_EQ(std::string(e.message), "Report file not found: " + path);
        EXPECT_STREQ(e.hint, "Check the path; both .zrpt and .zrpc are accepted.");
    }
    // A null path is reported like an empty one, with nothing after the colon.
    EXPECT_EQ(rptOpenReportA(engine_, nullptr), nullptr);
    EXPECT_STREQ(LastError(engine_).message, "Report file not found: ");
}

// A length of zero, a negative length and a null pointer are argument errors: the open returns
// null, and the engine's error slot keeps its 0.
TEST_F(RptExportsTest, MemoryWithoutBytesIsRefusedSilently) {
    EXPECT_EQ(rptOpenReportMem(engine_, "<report/>", 0), nullptr);
    EXPECT_EQ(rptOpenReportMem(engine_, "<report/>", -5), nullptr);
    EXPECT_EQ(rptOpenReportMem(engine_, nullptr, 9), nullptr);
    EXPECT_EQ(LastError(engine_).code, 0);
}

TEST_F(RptExportsTest, DefinitionErrorsReachTheHost) {
    // Declares a source so that the detail band below it fails for its missing data attribute and
    // not because the report has no data source.
    const std::string source = "<datasources><ds alias='main'/></datasources>";
    struct Case {
        const char* what;
        std::string xml;
        int32_t code;
        const char* context;
        const char* message;
    };
    // Positions count from 0: the label is the fourth child of Body and so Body[3], and the detail
    // band after a page header and a summary is band #2. Kept to 15 characters, the sample ends as
    // <report name='I, inside the attribute value. Detail and detail clash, so band names are
    // compared without regard to case, and the later one is reported.
    const Case cases[] = {
        {"an unknown element",
         "<report><bands><band kind='summary' "
         "name='Body'><text/><line/><shape/><label/></band></bands></report>",
         2002, "rptOpenReport: Body[3]", "Unknown element <label>"},
        {"an unknown band kind", "<report><bands><band kind='title'/></bands></report>", 2002,
         "rptOpenReport: bands[0]", "Unknown band kind \"title\""},
        {"a wrong root", "<reports/>", 2002, "rptOpenReport: reports", "Root element must be <report>"},
        {"XML cut inside the root's start tag", std::string(kReportXml).substr(0, 15), 2001, "rptOpenReport",
         ".zrpt XML parse error at line 1: value of attribute name not closed"},
        {"text that is no XML", "ZRP", 2001, "rptOpenReport",
         ".zrpt XML parse error at line 1: text where the root element should start"},
        {"two band names",
         "<report><bands><band kind='summary' name='Detail'/><band kind='summary' name='detail'/>"
         "</bands></report>",
         2104, "rptOpenReport: band \"detail\"", "Duplicate name \"detail\" at band \"detail\""},
        {"a detail band without data",
         "<report>" + source +
             "<bands><band kind='pageheader'/><band kind='summary'/><band kind='detail'/>"
             "</bands></report>",
         2101, "rptOpenReport: band #2 (detail)", "band #2 (detail): detail band requires data="},
        {"an unterminated tag",
         "<report><bands><band kind='summary'><text name='t'>Total {{Sum(x)</text></band></bands></report>",
         2102, "rptOpenReport: element \"t\"", "element \"t\": Unterminated {{ }} interpolation"},
        {"an empty tag", "<report><bands><band kind='summary'><text>{{ }}</text></band></bands></report>",
         2102, "rptOpenReport", "Empty {{ }} interpolation"},
        {"a newer tag language", "<report tagLangVersion='3'/>", 2007, "rptOpenReport: report",
         "Tag language version 3 unsupported (max 1)"},
        {"an undefined style",
         "<report><bands><band kind='summary'><text name='t' style='x'/></band></bands></report>", 2103,
         "rptOpenReport: element \"t\"", "element \"t\": style \"x\" not defined"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenMem(c.xml), nullptr) << c.what;
        ExpectError(c.code, c.context, c.message, c.what);
    }
}

// Cuts the sample at each length from 1 up to one byte short of the whole. Length 0 is left out
// because an empty buffer is refused without storing a code.
TEST_F(RptExportsTest, TruncatedDefinitionsOpenOrFailWithADefinitionCode) {
    const std::string xml = kReportXml;
    for (size_t n = 1; n < xml.size(); ++n) {
        void* report = OpenMem(xml.substr(0, n));
        // A prefix that happens to open is accepted; it must then be a proper report that can be
        // closed.
        if (report) {
            EXPECT_EQ(rptCloseReport(report), -1);
            continue;
        }
        const int32_t code = LastError(engine_).code;
        // Both ranges are definition errors: 2001 to 2007 for reading the file, 2101 to 2104 for
        // compiling what was read. The cut length is printed so that a failing prefix can be
        // rebuilt.
        EXPECT_TRUE((code >= 2001 && code <= 2007) || (code >= 2101 && code <= 2104)) << n << ": " << code;
    }
}

// C3 starts a two-byte sequence but is followed by the closing quote, and FF occurs nowhere in
// valid UTF-8. The quote after C3 has to survive the repair, or the attribute would not end there.
TEST_F(RptExportsTest, InvalidUtf8InDefinitionsIsRepairedBeforeReading) {
    void* report = OpenMem(
        "<report name='\xC3'><bands><band kind='summary'><text>\xFF{{1}}</text></band>"
        "</bands></report>");
    ASSERT_NE(report, nullptr) << Quote(LastError(engine_));
    EXPECT_EQ(rptCloseReport(report), -1);
}

// Opens the same two chunks, once compressed and once stored, from the file and from its bytes in
// memory. The two loaders must accept the same input.
TEST_F(RptExportsTest, OpensCompiledReportsDeflatedOrStored) {
    const std::string xml = XmlFile();
    for (const bool deflate : {true, false}) {
        std::vector<std::string> args = {"ROMX:file:" + xml, "META:text:Invoice"};
        // The option goes before the chunks it is meant for.
        if (deflate) args.insert(args.begin(), "--deflate");
        const std::string path = Zrpc(deflate ? "deflated.zrpc" : "stored.zrpc", args);
        void* fromFile = rptOpenReportA(engine_, path.c_str());
        ASSERT_NE(fromFile, nullptr) << Quote(LastError(engine_));
        void* fromMemory = OpenMem(ReadFile(path));
        ASSERT_NE(fromMemory, nullptr) << Quote(LastError(engine_));
        EXPECT_EQ(rptCloseReport(fromFile), -1);
        EXPECT_EQ(rptCloseReport(fromMemory), -1);
    }
    // The same bytes behind any other magic are read as XML, and fail as such.
    std::string bytes = ReadFile(dir_.Path("stored.zrpc"));
    // The file written in the second round is reused with its first letter changed, so it begins
    // with XRPC. Without the magic it is parsed as a text definition and gets the XML code 2001
    // instead of one of the container codes.
    bytes[0] = 'X';
    EXPECT_EQ(OpenMem(bytes), nullptr);
    EXPECT_EQ(LastError(engine_).code, 2001);
}

TEST_F(RptExportsTest, DamagedCompiledReportsFailWithTheirCodes) {
    // ROMX comes first and META second in the files that hold both, so in the options below index
    // 0 means ROMX and index 1 META.
    const std::string romx = "ROMX:file:" + XmlFile();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int32_t code;
        const char* context;
        const char* message;
    };
    // The cases go from the container inwards: checksum, version, required chunk, chunk table,
    // chunk sizes, compression, and last a sound container whose report does not compile. The
    // claimed size 2147483648 is one more than a signed 32-bit number holds, and 16777216 zero
    // bytes stand against a declared raw size of 64.
    const Case cases[] = {
        {"a changed META byte",
         {"--deflate", romx, "META:text:Invoice", "--flip", "1"},
         2004,
         "rptOpenReport: META",
         "Chunk \"META\" CRC mismatch (corrupted or tampered file)"},
        {"a newer major version",
         {"--version", "2.0", romx},
         2005,
         "rptOpenReport",
         "Report file version 2.0 requires a newer runtime (max 1.x)"},
        {"no ROMX", {"META:text:Invoice"}, 2006, "rptOpenReport: ROMX", "Required ROMX chunk missing"},
        {"a chunk table claiming more chunks",
         {"--count", "3", romx},
         2003,
         "rptOpenReport",
         "Truncated chunk table"},
        {"a chunk claiming more bytes than exist",
         {romx, "--stored", "0=5000"},
         2003,
         "rptOpenReport",
         "Truncated chunk \"ROMX\""},
        {"a chunk claiming 2 GB",
         {"--deflate", romx, "--stored", "0=2147483648"},
         2003,
         "rptOpenReport",
         "Truncated chunk \"ROMX\""},
        {"a chunk inflating far beyond its raw size",
         {"--deflate", "ROMX:zeros:16777216", "--raw", "0=64"},
         2004,
         "rptOpenReport: ROMX",
         "Chunk \"ROMX\" size mismatch after decompression"},
        {"a damaged deflate stream",
         {"--deflate", romx, "--damage", "0"},
         2004,
         "rptOpenReport: ROMX",
         "Chunk \"ROMX\" size mismatch after decompression"},
        {"a report the compiler refuses",
         {"ROMX:text:<report><bands><band kind='summary' height='0'/></bands></report>"},
         2101,
         "rptOpenReport: band #0 (summary)",
         "band #0 (summary): height must be > 0"},
    };
    // The damaged file is opened by path and again from its bytes, and both must give the same
    // code, context and message. The file name is reused, so each round overwrites the file of the
    // round before.
    for (const Case& c : cases) {
        const std::string path = Zrpc("damaged.zrpc", c.args);
        EXPECT_EQ(rptOpenReportA(engine_, path.c_str()), nullptr) << c.what;
        ExpectError(c.code, c.context, c.message, c.what);
        EXPECT_EQ(OpenMem(ReadFile(path)), nullptr) << c.what;
        ExpectError(c.code, c.context, c.message, c.what);
    }
    // Fifteen bytes are too few for the header.
    EXPECT_EQ(OpenMem("ZRPC\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00"), nullptr);
    ExpectError(2003, "rptOpenReport", "Not a compiled ZorvaReport file (ZRPC magic missing)", "15 bytes");
}

// Feeds 100 buffers that start like a compiled report and go on with 0 to 495 pseudo-random bytes.
// None may open, and the error has to be one of the container codes 2003 to 2006.
TEST_F(RptExportsTest, RandomBytesAfterTheMagicFailCleanly) {
    // The fixed seed makes the buffers the same on each run, so the round number in a failure is
    // enough to reproduce it. The state carries on from round to round, which gives the rounds
    // different bytes.
    uint32_t state = 777;
    for (int round = 0; round < 100; ++round) {
        std::string bytes = "ZRPC\x01";
        for (int i = 0; i < round * 5; ++i) {
            state = state * 1664525u + 1013904223u;
            // Takes the top byte of the state, because the low bits of such a generator repeat
            // after short periods. The multiplication wraps around, which is well defined for
            // unsigned numbers.
            bytes += static_cast<char>(state >> 24);
        }
        EXPECT_EQ(OpenMem(bytes), nullptr) << round;
        const ZorvaRptErrorInfo e = LastError(engine_);
        EXPECT_TRUE(e.code >= 2003 && e.code <= 2006) << round << ": " << Quote(e);
    }
}

// A null value is accepted and a null name is not. The refusals store no error, so a host can
// notice them by the result 0 alone.
TEST_F(RptExportsTest, ParametersAreSetOnLiveReports) {
    void* report = OpenMem(kReportXml);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(rptSetParamStrA(report, "x", nullptr), -1);
    EXPECT_EQ(rptSetParamStrA(report, "Customer", "ACME"), -1);
    EXPECT_EQ(rptSetParamStr(report, "CUSTOMER", "\xC3\xA9"), -1);
    // One UTF-16 unit, the euro sign, and the zero that ends the text.
    const uint16_t wide[] = {0x20AC, 0};
    EXPECT_EQ(rptSetParamStrW(report, "w", wide), -1);
    EXPECT_EQ(rptSetParamStrW(report, "w", nullptr), -1);
    EXPECT_EQ(rptSetParamNum(report, "n", 2.5), -1);
    EXPECT_EQ(rptSetParamInt(report, "", INT64_MIN), -1);  // an empty name is a name
    EXPECT_EQ(rptSetParamStrA(report, nullptr, "v"), 0);
    EXPECT_EQ(rptSetParamNum(report, nullptr, 1), 0);
    EXPECT_EQ(rptSetParamInt(report, nullptr, 1), 0);
    EXPECT_EQ(rptSetParamStrW(report, nullptr, wide), 0);
    EXPECT_EQ(LastError(engine_).code, 0);
    EXPECT_EQ(rptCloseReport(report), -1);
    // A closed report and a null one are refused like a null name, with 0.
    EXPECT_EQ(rptSetParamStrA(report, "x", "y"), 0);
    EXPECT_EQ(rptSetParamInt(nullptr, "x", 1), 0);
}

// A report over a CSV file of three amounts.
std::string OrdersXml(const std::string& csvPath, const std::string& query = "") {
    // Path and query are placed in single-quoted attributes without escaping, so they must not
    // contain an apostrophe, an ampersand or a less-than sign. The empty default query asks for no
    // CSV options.
    return "<report><datasources><datasource alias='o' provider='csv' conn='" + csvPath + "' query='" +
           query +
           "'/></datasources><bands><band kind='detail' data='o' height='8'><text "
           "w='40'>{{Amount}}</text></band>"
           "<band kind='summary' height='8'><text w='60'>Total: {{SUM(Amount)}} "
           "EUR</text></band></bands></report>";
}

// Follows one report through a good run, a failed run, unknown targets and a refused preview. The
// steps share the report, so their order matters: the later ones rely on the document of the first
// run.
TEST_F(RptExportsTest, RendersAndExportsAPdfThatKeepsTheLastGoodRun) {
    const std::string csv = dir_.Path("orders.csv");
    WriteFile(csv, "Amount\n1.25\n2.5\n3\n");
    void* report = OpenMem(OrdersXml(csv));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(rptGetPageCount(report), 0) << "nothing rendered yet";
    ASSERT_EQ(rptRender(report), -1) << Quote(LastError(engine_));
    EXPECT_EQ(rptGetPageCount(report), 1);
    const std::string pdf = dir_.Path("orders.pdf");
    ASSERT_EQ(rptExportA(report, ZORVA_RPT_EXPORT_PDF, pdf.c_str()), -1) << Quote(LastError(engine_));
    std::string check;
    EXPECT_TRUE(testsupport::QpdfCheckClean(pdf, &check)) << check;
    const std::vector<std::string> words = testsupport::PdftotextRawWords(pdf, 1, 1);
    // The total is the sum of the three rows, 1.25 + 2.5 + 3 = 6.75.
    for (const char* w : {"1.25", "2.5", "3", "Total:", "6.75", "EUR"})
        EXPECT_NE(std::find(words.begin(), words.end(), std::string(w)), words.end()) << w;

    // The data goes away: the run fails, the host learns why, and the
    // document of the last good run is still there to export.
    std::filesystem::remove(csv);
    EXPECT_EQ(rptRender(report), 0);
    ExpectError(4002, "rptRender", "CSV file not found: " + csv, "render without data");
    // The failed run leaves the count at 1, not 0, because the earlier document is kept.
    EXPECT_EQ(rptGetPageCount(report), 1);
    const std::string again = dir_.Path("again.pdf");
    // The CSV file is gone, so this export can succeed just from the kept document; an export that
    // ran the report again would fail like the render above.
    EXPECT_EQ(rptExportA(report, 0, again.c_str()), -1);
    EXPECT_TRUE(testsupport::QpdfCheckClean(again));

    // Unknown targets are told apart from the outputs there are.
    struct Target {
        int32_t target;
        int32_t code;
        std::string message;
    };
    // 100 is a number that a host may register an exporter for, as a later test does, but on this
    // engine nobody has, so it is as unknown as 11 and -1.
    const Target targets[] = {
        {11, 9002, "Unknown export target 11"},
        {-1, 9002, "Unknown export target -1"},
        {100, 9002, "Unknown export target 100"},
    };
    for (const Target& t : targets) {
        EXPECT_EQ(rptExportA(report, t.target, dir_.Path("o.out").c_str()), 0) << t.target;
        ExpectError(t.code, "rptExport", t.message, "export");
    }
    // The target is refused before an output file is created.
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("o.out")));
    {
        // No display: the preview window is refused whatever module is found.
        testsupport::ScopedEnv display("DISPLAY", std::nullopt);
        // The two guards live in a block of their own, so both variables get their old values back
        // before the test goes on.
        testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
        EXPECT_EQ(rptPreviewA(report, nullptr), 0);
    }
    ExpectError(6003, "rptPreview", "Preview: Preview window could not be shown", "preview");
    EXPECT_EQ(rptCloseReport(report), -1);
}

// Runs the same band over a JSON file and an XML file and compares the PDF words with a reading of
// the same files by Python. The ids come as 3, 1, 2, so a source that sorted its rows would be
// noticed.
TEST_F(RptExportsTest, JsonAndXmlFilesRunIntoPdfsInSourceOrder) {
    const std::string json = dir_.Path("data.json");
    // Covers letters outside Latin-1, an escaped é and a number in exponent form; 1e3 is expected
    // as 1000, since the script cuts the .0 from Python's 1000.0. The nested object and the list
    // are not shown but must not disturb the row.
    WriteFile(json,
              "{\"data\": {\"items\": ["
              "{\"id\": 3, \"name\": \"Żółć\", \"amount\": 1.5, \"meta\": {\"city\": \"Oslo\"}, \"tags\": [1, 2]},"
              "{\"id\": 1, \"name\": \"Ann\", \"amount\": 12},"
              "{\"id\": 2, \"name\": \"Bo\\u00e9\", \"amount\": 1e3}]}}");
    const std::string xml = dir_.Path("orders.xml");
    // The element named other lies outside the query orders/order and must not become a row. The
    // last order has no amount, so its row shows two words instead of three.
    WriteFile(xml,
              "<orders><order id='3' name='Ελένη'><amount>1.5</amount></order>"
              "<order id='1' name='Ann'><amount>12</amount><lines><line/></lines></order>"
              "<other id='9'/><order id='2' name='Bo'/></orders>");
    // The rows as python3 reads them: every item of data.items, every
    // <order> child of the root, attributes before leaf children; a value a
    // row lacks shows as nothing.
    const std::string expected = RunPython(
        "import json, sys, xml.etree.ElementTree as ET\n"
        "def num(v):\n"
        "    s = repr(v)\n"
        "    return s[:-2] if s.endswith('.0') else s\n"
        "items = json.load(open(sys.argv[1], encoding='utf-8'))['data']['items']\n"
        "words = []\n"
        "for it in items:\n"
        "    words += [str(it['id']), it['name'], num(it['amount'])]\n"
        "words.append('|')\n"
        "for o in ET.parse(sys.argv[2]).getroot().findall('order'):\n"
        "    a = o.find('amount')\n"
        "    words += [o.get('id'), o.get('name')] + ([a.text] if a is not None else [])\n"
        "print(' '.join(words))\n",
        {json, xml});
    std::vector<std::string> words;
    // JSON has to come first because the script prints its words in that order, with a bar between
    // the two sources.
    for (const auto& [provider, path, query] :
         {std::tuple<std::string, std::string, std::string>{"json", json, "data.items"},
          std::tuple<std::string, std::string, std::string>{"xml", xml, "orders/order"}}) {
        void* report = OpenMem("<report><datasources><datasource alias='d' provider='" + provider + "' conn='" +
                               path + "' query='" + query +
                               "'/></datasources><bands><band kind='detail' data='d' height='6'>"
                               "<text w='150'>{{id}} {{name}} {{amount}}</text></band></bands></report>");
        ASSERT_NE(report, nullptr) << provider;
        const std::string pdf = dir_.Path(provider + ".pdf");
        // There is no render call before it: exporting a report that has not been rendered runs it
        // first.
        ASSERT_EQ(rptExportA(report, 0, pdf.c_str()), -1) << provider << ": " << Quote(LastError(engine_));
        EXPECT_TRUE(testsupport::QpdfCheckClean(pdf)) << provider;
        const std::vector<std::string> got = testsupport::PdftotextRawWords(pdf, 1, 1);
        words.insert(words.end(), got.begin(), got.end());
        // Adds the same bar the script prints, so a word that slipped from one source to the other
        // would not go unnoticed.
        if (provider == "json") words.push_back("|");
        EXPECT_EQ(rptCloseReport(report), -1);
    }
    std::string joined;
    for (const std::string& w : words) joined += (joined.empty() ? "" : " ") + w;
    // Python's print ends the line, so the joined words need the newline before they are equal.
    EXPECT_EQ(joined + "\n", expected);
}

// The definitions themselves are valid and open without trouble; the sources are looked at when
// the report runs, so the errors come from rptRender.
TEST_F(RptExportsTest, CsvProblemsReachTheHostFromRender) {
    const std::string good = dir_.Path("good.csv");
    WriteFile(good, "Amount\n1\n");
    const std::string empty = dir_.Path("empty.csv");
    WriteFile(empty, "");
    struct Case {
        std::string conn;
        std::string query;
        int32_t code;
        std::string message;
    };
    // A wrong option, a file without rows, a missing file and a folder in place of a file. The
    // last two share code 4002 and differ in the message.
    const Case cases[] = {
        {good, "header", 4003, "CSV: unknown option \"header\" (delim= noheader raw)"},
        {empty, "", 4008, "CSV: no data rows"},
        {dir_.Path("none.csv"), "", 4002, "CSV file not found: " + dir_.Path("none.csv")},
        {dir_.Path(""), "", 4002, "CSV: " + dir_.Path("") + " is a directory, not a regular file"},
    };
    for (const Case& c : cases) {
        void* report = OpenMem(OrdersXml(c.conn, c.query));
        ASSERT_NE(report, nullptr) << c.message;
        EXPECT_EQ(rptRender(report), 0) << c.message;
        ExpectError(c.code, "rptRender", c.message, c.message.c_str());
        // No run has succeeded yet, so there is no earlier document to keep and the count stays 0.
        EXPECT_EQ(rptGetPageCount(report), 0);
        EXPECT_EQ(rptCloseReport(report), -1);
    }
    // Built-in providers that cannot serve the source, and a provider nobody registered.
    struct Source {
        std::string provider;
        int32_t code;
        std::string message;
    };
    // An empty message means that just the code and the context are compared for that provider.
    const Source sources[] = {
        {"odbc", 4002,
         "ODBC runtime is not available on this system (live ODBC binding is not yet implemented on non-Windows "
         "platforms)"},
        {"mem", 4002, "Memory dataset \"x\" is not registered"},
        {"nosuch", 4001, ""},
    };
    for (const Source& src : sources) {
        // The report has no bands, yet the run must fail: a declared source is opened even when
        // nothing in the report uses it.
        void* report = OpenMem("<report><datasources><datasource alias='j' provider='" + src.provider +
                               "' conn='x'/></datasources></report>");
        ASSERT_NE(report, nullptr) << src.provider;
        EXPECT_EQ(rptRender(report), 0) << src.provider;
        const ZorvaRptErrorInfo e = LastError(engine_);
        EXPECT_EQ(e.code, src.code) << src.provider;
        if (!src.message.empty()) {
            EXPECT_EQ(std::string(e.message), src.message);
        }
        EXPECT_STREQ(e.context, "rptRender");
        EXPECT_EQ(rptGetPageCount(report), 0) << "nothing left behind";
        EXPECT_EQ(rptCloseReport(report), -1);
    }
}

// An empty or null path or printer name is refused by the narrow and the wide calls alike, without
// storing an error. The test uses an engine of its own, whose error slot starts at 0.
TEST_F(RptExportsTest, MissingPathsAndPrintersFailBeforeAnythingRuns) {
    void* clean = rptCreateEngineA(nullptr, nullptr);
    // The minus 1 leaves out the closing zero of the array, which is not part of the XML.
    void* other = rptOpenReportMem(clean, kReportXml, static_cast<int32_t>(sizeof kReportXml - 1));
    ASSERT_NE(other, nullptr);
    const uint16_t empty[] = {0};
    EXPECT_EQ(rptExportA(other, 0, ""), 0);
    EXPECT_EQ(rptExportA(other, 0, nullptr), 0);
    EXPECT_EQ(rptExportW(other, 0, nullptr), 0);
    EXPECT_EQ(rptExportW(other, 0, empty), 0);
    EXPECT_EQ(rptPrintA(other, "", "x"), 0);
    EXPECT_EQ(rptPrintA(other, nullptr, nullptr), 0);
    EXPECT_EQ(rptPrintW(other, nullptr, nullptr), 0);
    EXPECT_EQ(rptPrintW(other, empty, nullptr), 0);
    EXPECT_EQ(LastError(clean).code, 0);
    EXPECT_EQ(rptCloseReport(other), -1);
    EXPECT_EQ(rptDeleteEngine(clean), -1);

    // The handle in other is stale from here on, its report and its engine both being gone; the
    // calls must answer 0 from the handle alone.
    EXPECT_EQ(rptRender(other), 0) << "a closed report";
    EXPECT_EQ(rptExportA(other, 0, "o.pdf"), 0);
    EXPECT_EQ(rptGetPageCount(nullptr), -1);
}

// Stands in where a registration needs a valid function pointer; the test that registers it does
// not run a report that calls it.
int32_t Callback(void*, const ZorvaRptCValue*, int32_t, ZorvaRptCValue*) { return 0; }
int32_t Exporter(void*, void*, const char*) { return 0; }

// Goes through the argument checks first, then registrations that succeed, then the same calls on
// a dead engine. The error slot is compared with 0 after the refusals, before the failed export
// stores 9002 in it.
TEST_F(RptExportsTest, RegistrationsCheckTheirArguments) {
    ZorvaRptProviderVTable table{};
    const uint16_t empty[] = {0};
    // Argument checks fail silently.
    EXPECT_EQ(rptRegisterProviderA(engine_, nullptr, &table, nullptr), 0);
    EXPECT_EQ(rptRegisterProvider(engine_, "p", nullptr, nullptr), 0);
    EXPECT_EQ(rptRegisterFunctionA(engine_, nullptr, 0, 1, Callback, nullptr), 0);
    EXPECT_EQ(rptRegisterFunctionA(engine_, "", 0, 1, Callback, nullptr), 0);
    EXPECT_EQ(rptRegisterFunction(engine_, "f", 0, 1, nullptr, nullptr), 0);
    // Custom exporter numbers start at 100: 99 and -100 are refused here, and 100 is accepted
    // further down.
    EXPECT_EQ(rptRegisterExporter(engine_, 99, Exporter, nullptr), 0);
    EXPECT_EQ(rptRegisterExporter(engine_, -100, Exporter, nullptr), 0);
    EXPECT_EQ(rptRegisterExporter(engine_, 100, nullptr, nullptr), 0);
    EXPECT_EQ(rptLoadPluginA(engine_, nullptr), 0);
    EXPECT_EQ(rptLoadPluginA(engine_, ""), 0);
    EXPECT_EQ(rptLoadPluginW(engine_, nullptr), 0);
    EXPECT_EQ(rptLoadPluginW(engine_, empty), 0);
    EXPECT_EQ(LastError(engine_).code, 0);

    // Exporter 99 was refused: target 99 stays unknown.
    void* report = OpenMem("<report><bands><band kind='summary'><text w='40'>x</text></band></bands></report>");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(rptExportA(report, 99, dir_.Path("o.out").c_str()), 0);
    ExpectError(9002, "rptExport", "Unknown export target 99", "refused exporter");
    EXPECT_EQ(rptCloseReport(report), -1);

    // The table has no functions in it and is still accepted, so registration checks the pointer
    // to the table and not its entries.
    EXPECT_EQ(rptRegisterProviderA(engine_, "Host", &table, nullptr), -1);
    EXPECT_EQ(rptRegisterFunctionA(engine_, "Twice", 1, 1, Callback, nullptr), -1);
    // The name differs from the one before just by case, and registering it again succeeds. The
    // upper bound of -1 is accepted although it lies below the lower bound of 0.
    EXPECT_EQ(rptRegisterFunction(engine_, "twice", 0, -1, Callback, nullptr), -1);
    EXPECT_EQ(rptRegisterExporter(engine_, 100, Exporter, nullptr), -1);

    // A dead engine: 0, nothing stored anywhere.
    void* dead = rptCreateEngineA(nullptr, nullptr);
    ASSERT_EQ(rptDeleteEngine(dead), -1);
    EXPECT_EQ(rptRegisterProviderA(dead, "p", &table, nullptr), 0);
    EXPECT_EQ(rptRegisterFunctionA(dead, "f", 0, 0, Callback, nullptr), 0);
    EXPECT_EQ(rptRegisterExporter(dead, 100, Exporter, nullptr), 0);
    EXPECT_EQ(rptLoadPlugin(dead, ZORVA_TEST_PLUGIN), 0);
    // Opening a report with a dead engine stores 9001 in the boot error, but registering and
    // loading a plugin do not. Creating the engine above cleared the slot, so a code found here
    // would come from these calls.
    EXPECT_EQ(LastError(nullptr).code, 0);
}

// ---- Host functions -------------------------------------------------------

// What a host function saw, for the checks after the run.
struct Calls {
    int count = 0;
    bool nullArgsWithNoCount = true;
    // The kinds of the arguments in the order they arrived, one call after another, without a mark
    // between calls.
    std::vector<int32_t> kinds;
};

// Tax(amount [, percent]): the whole-number tax, 10 percent unless given.
int32_t Tax(void* user, const ZorvaRptCValue* args, int32_t count, ZorvaRptCValue* result) {
    auto& calls = *static_cast<Calls*>(user);
    ++calls.count;
    for (int32_t i = 0; i < count; ++i) calls.kinds.push_back(args[i].kind);
    // The second argument is read just when the count says it is there; with one argument the
    // array ends at index 0.
    const int64_t percent = count > 1 ? args[1].i : 10;
    result->kind = ZORVA_RPT_INT;
    // Multiplies before dividing, because 10 / 100 in whole numbers would be 0: 200 * 10 / 100
    // gives 20 and 1000 * 25 / 100 gives 250. It reads the integer member without looking at the
    // kind, so the amounts must be whole numbers.
    result->i = args[0].i * percent / 100;
    return 0;
}

// Takes no arguments and leaves the result alone: the null value.
int32_t Nothing(void* user, const ZorvaRptCValue* args, int32_t count, ZorvaRptCValue*) {
    auto& calls = *static_cast<Calls*>(user);
    ++calls.count;
    // Without arguments the engine has to pass a null pointer and a count of 0; the flag starts
    // true and one call that breaks this clears it for good.
    if (args != nullptr || count != 0) calls.nullArgsWithNoCount = false;
    return 0;
}

// A function reports failure by a result other than 0, and the number reappears in the error
// message.
int32_t FailsWithMinusFive(void*, const ZorvaRptCValue*, int32_t, ZorvaRptCValue*) { return -5; }

// The result points at a string literal, which lives as long as the program, so the engine may
// read it after the return.
int32_t HostUpper(void*, const ZorvaRptCValue*, int32_t, ZorvaRptCValue* result) {
    result->kind = ZORVA_RPT_STRING;
    result->s = "host";
    return 0;
}

// A one-band report of `body` over no data.
std::string SummaryXml(const std::string& body) {
    // The body goes into the XML as it is, so markup characters in it would have to be escaped by
    // the caller.
    return "<report><bands><band kind='summary' height='10'><text w='150'>" + body +
           "</text></band></bands></report>";
}

// The function is registered as Tax and called as TAX and tax, so names are looked up without
// regard to case. The user pointers lead to local variables that live until the report has run and
// been closed.
TEST_F(RptExportsTest, HostFunctionsAnswerFromTextTags) {
    const std::string csv = dir_.Path("amounts.csv");
    WriteFile(csv, "Amount\n200\n1000\n");
    Calls tax, nothing;
    ASSERT_EQ(rptRegisterFunctionA(engine_, "Tax", 1, 2, Tax, &tax), -1);
    ASSERT_EQ(rptRegisterFunction(engine_, "Nothing", 0, 0, Nothing, &nothing), -1);
    void* report = OpenMem("<report><datasources><datasource alias='o' provider='csv' conn='" + csv +
                           "'/></datasources><bands><band kind='detail' data='o' height='8'><text w='150'>"
                           "A={{Amount}} T={{TAX(Amount)}} Q={{tax(Amount, 25)}} N=[{{Nothing()}}]</text>"
                           "</band></bands></report>");
    ASSERT_NE(report, nullptr) << Quote(LastError(engine_));
    const std::string pdf = dir_.Path("tax.pdf");
    ASSERT_EQ(rptExportA(report, ZORVA_RPT_EXPORT_PDF, pdf.c_str()), -1) << Quote(LastError(engine_));
    // For 200 the default 10 percent gives 20 and 25 percent gives 50; for 1000 they give 100 and
    // 250. The null result of Nothing prints as no text between the brackets.
    const std::vector<std::string> expected = {"A=200",  "T=20",  "Q=50",  "N=[]",
                                               "A=1000", "T=100", "Q=250", "N=[]"};
    EXPECT_EQ(testsupport::PdftotextRawWords(pdf, 1, 0), expected);
    // Two rows with two Tax tags each make 4 calls, so a tag is evaluated once per row. A second
    // evaluation, such as a measuring pass, would raise the count.
    EXPECT_EQ(tax.count, 4);
    // A row passes one argument in the first call and two in the second, so two rows give six
    // kinds. They are integers because 200 and 1000 in the CSV file are read as whole numbers.
    EXPECT_EQ(tax.kinds, (std::vector<int32_t>{ZORVA_RPT_INT, ZORVA_RPT_INT, ZORVA_RPT_INT, ZORVA_RPT_INT,
                                               ZORVA_RPT_INT, ZORVA_RPT_INT}));
    EXPECT_EQ(nothing.count, 2);
    EXPECT_TRUE(nothing.nullArgsWithNoCount);
    EXPECT_EQ(rptCloseReport(report), -1);
}

// The function's code ends up in the message, and the run leaves no pages behind, since no earlier
// run had succeeded.
TEST_F(RptExportsTest, AFailingHostFunctionFailsTheRun) {
    ASSERT_EQ(rptRegisterFunctionA(engine_, "Fragile", 0, 0, FailsWithMinusFive, nullptr), -1);
    void* report = OpenMem(SummaryXml("{{Fragile()}}"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(rptRender(report), 0);
    ExpectError(3006, "rptRender", "Plugin function failed with code -5", "failing function");
    EXPECT_EQ(rptGetPageCount(report), 0);
    EXPECT_EQ(rptCloseReport(report), -1);
}

TEST_F(RptExportsTest, ABuiltInFunctionWinsOverAHostFunctionOfItsName) {
    // Registering a taken name is not refused; the built-in function is preferred when the tag is
    // evaluated, so the page shows ABC and not host.
    ASSERT_EQ(rptRegisterFunctionA(engine_, "UPPER", 1, 1, HostUpper, nullptr), -1);
    void* report = OpenMem(SummaryXml("{{UPPER('abc')}}"));
    ASSERT_NE(report, nullptr);
    const std::string pdf = dir_.Path("upper.pdf");
    ASSERT_EQ(rptExportA(report, 0, pdf.c_str()), -1) << Quote(LastError(engine_));
    EXPECT_EQ(testsupport::PdftotextRawWords(pdf, 1, 0), std::vector<std::string>{"ABC"});
    EXPECT_EQ(rptCloseReport(report), -1);
}

// ---- Host data providers --------------------------------------------------

// A host table of `rows` rows. Field names and kinds come from `fields`;
// column c of row r (1-based) is: 0 the integer r, 1 r + 0.25, 2 the date
// 2024-01-01 plus r days, 3 the text "row" and r, anything else null.
struct HostData {
    int32_t rows = 0;
    int32_t schemaResult = -100;  // -100: the number of fields
    std::vector<ZorvaRptField> fields;
    int32_t failFetchAt = 0;  // 0: never; else that fetch returns -2
    // Counted in HostOpen and HostClose, so a test can tell whether a cursor was leaked or a
    // source read twice.
    int opens = 0;
    int closes = 0;
    std::string source;
};

// One open pass over the table. The row is 0 before the first fetch and counts from 1 after it;
// the text keeps the current string alive while the engine reads it through the pointer it was
// given.
struct HostCursor {
    HostData* data;
    int32_t row;
    std::string text;
};

// The cursor is allocated here and freed in HostClose, so a successful open needs one matching
// close. The source text is copied into the test's data, which does not depend on how long the
// engine keeps its string.
int32_t HostOpen(void* user, const char* source, const char*, const ZorvaRptCParam*, int32_t, void** cursor) {
    auto* data = static_cast<HostData*>(user);
    ++data->opens;
    data->source = source;
    *cursor = new HostCursor{data, 0, {}};
    return 0;
}

// Writes no more records than the engine has room for, but the count it returns may be larger, as
// in the test that claims 300 fields. The reader has to limit the count itself.
int32_t HostSchema(void* cursor, ZorvaRptField* fields, int32_t capacity) {
    HostData& data = *static_cast<HostCursor*>(cursor)->data;
    for (size_t i = 0; i < data.fields.size() && i < static_cast<size_t>(capacity); ++i)
        fields[i] = data.fields[i];
    return data.schemaResult == -100 ? static_cast<int32_t>(data.fields.size()) : data.schemaResult;
}

// Answers 1 for a row, 0 at the end and a negative number for a failure.
int32_t HostFetch(void* cursor) {
    auto& c = *static_cast<HostCursor*>(cursor);
    // Tested before the row advances: with failFetchAt 3 the first two fetches deliver rows 1 and
    // 2, and the third finds 2 + 1 = 3 and returns -2.
    if (c.data->failFetchAt && c.row + 1 == c.data->failFetchAt) return -2;
    if (c.row >= c.data->rows) return 0;
    ++c.row;
    return 1;
}

// Sets the kind together with the matching member of the value. It relies on a fetch having been
// made, since the values are worked out from the current row.
int32_t HostGetVal(void* cursor, int32_t column, ZorvaRptCValue* value) {
    auto& c = *static_cast<HostCursor*>(cursor);
    switch (column) {
        case 0:
            value->kind = ZORVA_RPT_INT;
            value->i = c.row;
            break;
        case 1:
            value->kind = ZORVA_RPT_FLOAT;
            value->d = c.row + 0.25;
            break;
        case 2:
            value->kind = ZORVA_RPT_DATE;
            // Row 1 gives 45293, which is 2024-01-02, so the first date shown is one day after the
            // base date.
            value->d = 45292 + c.row;  // 45292 is 2024-01-01
            break;
        case 3:
            // The string is stored in the cursor because a local one would be gone on return and
            // leave the pointer dangling. The next row overwrites it.
            c.text = "row" + std::to_string(c.row);
            value->kind = ZORVA_RPT_STRING;
            value->s = c.text.c_str();
            break;
        // The last of 256 columns, which lets a test see that the engine reaches the highest field
        // it keeps.
        case 255:
            value->kind = ZORVA_RPT_STRING;
            value->s = "last";
            break;
        // Leaves the value as it was handed in, which the engine reads as null; the field Empty,
        // column 4, ends here.
        default:
            break;
    }
    return 0;
}

// Counts before the delete, because the pointer to the data is read from the cursor itself.
void HostClose(void* cursor) {
    auto* c = static_cast<HostCursor*>(cursor);
    ++c->data->closes;
    delete c;
}

// The braces set entries not assigned below to null, so none of them holds a random pointer.
ZorvaRptProviderVTable HostTable() {
    ZorvaRptProviderVTable t{};
    t.open = HostOpen;
    t.schema = HostSchema;
    t.fetch = HostFetch;
    t.getval = HostGetVal;
    t.close = HostClose;
    return t;
}

std::string HostReportXml(const std::string& text) {
    // The source text is the one HostOpen records, and the provider is named in lower case
    // whatever case a test registers it in.
    return "<report><datasources><datasource alias='h' provider='host' conn='the source'/></datasources>"
           "<bands><band kind='detail' data='h' height='6'><text w='180'>" +
           text + "</text></band></bands></report>";
}

// Reads 500 rows through the callbacks and compares the complete text of the PDF, so a lost,
// doubled or swapped row shows up as a different word list.
TEST_F(RptExportsTest, AHostProviderDeliversItsRowsInOrder) {
    HostData data;
    data.rows = 500;
    // The order matters: HostGetVal goes by column number, so the first field has to be the
    // integer, the second the float, and so on.
    data.fields = {{"Id", ZORVA_RPT_INT},
                   {"Amount", ZORVA_RPT_FLOAT},
                   {"Day", ZORVA_RPT_DATE},
                   {"Name", ZORVA_RPT_STRING},
                   {"Empty", ZORVA_RPT_NULL}};
    {
        // The table leaves scope before the report runs, while the data, reached through the user
        // pointer, has to stay until after the run.
        const ZorvaRptProviderVTable table = HostTable();
        ASSERT_EQ(rptRegisterProviderA(engine_, "HOST", &table, &data), -1);
    }  // the engine keeps its own copy of the table
    void* report = OpenMem(HostReportXml("{{Id}} {{Amount}} {{Day}} {{Name}} [{{Empty}}]"));
    ASSERT_NE(report, nullptr);
    const std::string pdf = dir_.Path("host.pdf");
    ASSERT_EQ(rptExportA(report, 0, pdf.c_str()), -1) << Quote(LastError(engine_));
    EXPECT_EQ(data.source, "the source");
    // One open and one close mean that the 500 rows come from a single pass.
    EXPECT_EQ(data.opens, 1);
    EXPECT_EQ(data.closes, 1);
    // The expected words come from Python's own float and calendar texts.
    const std::string expected = RunPython(
        "import datetime\n"
        "for r in range(1, 501):\n"
        "    day = datetime.date(2024, 1, 1) + datetime.timedelta(days=r)\n"
        "    print(r, repr(r + 0.25), day.isoformat(), 'row%d' % r, '[]')\n",
        {});
    // The range 1 to 0 covers the whole document, so the words run on across page breaks. The
    // first row reads 1 1.25 2024-01-02 row1 [].
    EXPECT_EQ(testsupport::PdftotextRawWords(pdf, 1, 0), testsupport::WordsOf(expected));
    // Makes sure that the rows really spread over more than one page.
    EXPECT_GT(rptGetPageCount(report), 1);
    EXPECT_EQ(rptCloseReport(report), -1);
}

// Gives the engine a field count that is too large and a name without an end, and checks that it
// reads no further than the records go.
TEST_F(RptExportsTest, HostSchemasAreReadWithinTheirRecords) {
    ZorvaRptField unterminated{};
    // Fills the 64 bytes with the letter N and leaves no zero, so a reader that looked for the end
    // of the text would run on into the next member.
    std::memset(unterminated.name, 'N', sizeof unterminated.name);
    unterminated.kind = ZORVA_RPT_INT;
    std::vector<ZorvaRptField> wide(256);
    for (size_t i = 0; i < wide.size(); ++i) std::snprintf(wide[i].name, sizeof wide[i].name, "f%zu", i);
    struct Case {
        const char* what;
        std::vector<ZorvaRptField> fields;
        int32_t schemaResult;
        std::string text;
        std::vector<std::string> words;
    };
    // In the first case column 0 is the row number and column 255 the text last, which gives
    // 1:last and 2:last. In the second the tag uses 63 letters, since the last byte of the name is
    // given up for the ending zero.
    const Case cases[] = {
        {"a count of 300 gives 256 fields", wide, 300, "{{f0}}:{{f255}}", {"1:last", "2:last"}},
        {"a name filling 64 bytes is its first 63",
         {unterminated},
         1,
         "{{" + std::string(63, 'N') + "}}",
         {"1", "2"}},
    };
    for (const Case& c : cases) {
        HostData data;
        data.rows = 2;
        data.fields = c.fields;
        data.schemaResult = c.schemaResult;
        const ZorvaRptProviderVTable table = HostTable();
        // Registers the same name again in the second round, which replaces the entry whose user
        // pointer led to the data of the first round, by then destroyed.
        ASSERT_EQ(rptRegisterProviderA(engine_, "host", &table, &data), -1);
        void* report = OpenMem(HostReportXml(c.text));
        ASSERT_NE(report, nullptr) << c.what;
        const std::string pdf = dir_.Path("schema.pdf");
        ASSERT_EQ(rptExportA(report, 0, pdf.c_str()), -1) << c.what << ": " << Quote(LastError(engine_));
        EXPECT_EQ(testsupport::PdftotextRawWords(pdf, 1, 0), c.words) << c.what;
        EXPECT_EQ(data.closes, 1) << c.what;
        EXPECT_EQ(rptCloseReport(report), -1);
    }
}

// The first two fetches succeed and the third returns -2, so the run breaks off with a cursor
// open. The cursor still has to be closed exactly once, or the host would leak it.
TEST_F(RptExportsTest, AFailingFetchFailsTheRunAndStillClosesTheCursor) {
    HostData data;
    data.rows = 5;
    data.failFetchAt = 3;
    data.fields = {{"Id", ZORVA_RPT_INT}};
    const ZorvaRptProviderVTable table = HostTable();
    ASSERT_EQ(rptRegisterProvider(engine_, "host", &table, &data), -1);
    void* report = OpenMem(HostReportXml("{{Id}}"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(rptRender(report), 0);
    ExpectError(4002, "rptRender", "Callback provider fetch failed (-2)", "fetch -2");
    EXPECT_EQ(data.opens, 1);
    EXPECT_EQ(data.closes, 1);
    EXPECT_EQ(rptCloseReport(report), -1);
}

// ---- Custom exporters -----------------------------------------------------

struct ExportCall {
    // What the exporter is to return: 0 is success, another number makes the export fail.
    int32_t result = 0;
    int calls = 0;
    void* report = nullptr;
    std::string path;
};

// Copies the path, because the pointer belongs to the caller, and keeps the report handle for
// comparison with the one the host holds.
int32_t RecordingExporter(void* user, void* report, const char* path) {
    auto& call = *static_cast<ExportCall*>(user);
    ++call.calls;
    call.report = report;
    call.path = path;
    return call.result;
}

// Registers three exporters under two numbers. The calls are counted per record, which shows that
// the replaced one is no longer reached.
TEST_F(RptExportsTest, CustomExportersReceiveTheReportAndThePath) {
    ExportCall first, ok, failing;
    failing.result = 3;
    ASSERT_EQ(rptRegisterExporter(engine_, 150, RecordingExporter, &first), -1);
    ASSERT_EQ(rptRegisterExporter(engine_, 150, RecordingExporter, &ok), -1);  // replaces the first
    ASSERT_EQ(rptRegisterExporter(engine_, 151, RecordingExporter, &failing), -1);
    void* report = OpenMem(SummaryXml("Hello"));
    ASSERT_NE(report, nullptr);
    // The name begins with é as the bytes C3 A9; the exporter must receive the same bytes the host
    // passed in.
    const std::string path = dir_.Path("\xC3\xA9xport.bin");
    EXPECT_EQ(rptExportA(report, 150, path.c_str()), -1) << Quote(LastError(engine_));
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(ok.calls, 1);
    // The exporter gets the host's own report handle, so it can call the report functions with it.
    EXPECT_EQ(ok.report, report);
    EXPECT_EQ(ok.path, path);
    EXPECT_EQ(rptGetPageCount(report), 1) << "exporting rendered the report first";

    // An exporter that fails gives 7001 with its own return value in the text, while a number
    // without an exporter, like 152 below, gives 9002.
    EXPECT_EQ(rptExportA(report, 151, path.c_str()), 0);
    ExpectError(7001, "rptExport", "Plugin exporter failed with code 3", "exporter returning 3");
    EXPECT_EQ(failing.calls, 1);
    EXPECT_EQ(rptExportA(report, 152, path.c_str()), 0);
    ExpectError(9002, "rptExport", "Unknown export target 152", "no exporter");
    EXPECT_EQ(rptCloseReport(report), -1);
}

// ---- Plugins --------------------------------------------------------------

// Sets the test plugin's behaviour for the next load; unset afterwards.
class PluginMode {
public:
    // The variable belongs to the whole process, so one mode is active at a time. The destructor
    // removes it instead of restoring an earlier value.
    explicit PluginMode(const char* mode) { setenv("ZORVA_TEST_PLUGIN_MODE", mode, 1); }
    ~PluginMode() { unsetenv("ZORVA_TEST_PLUGIN_MODE"); }
};

// The plugin's counters, read through a handle of the test's own; the
// library stays loaded while the test holds it.
class PluginCounters {
public:
    // Opening a library that is already loaded gives the same copy, so the counters read here are
    // those the engine's loads change. Callers check Loaded before reading, because the lookup
    // needs a real handle.
    PluginCounters() : library_(dlopen(ZORVA_TEST_PLUGIN, RTLD_NOW)) {}
    ~PluginCounters() {
        // Gives back the test's own reference; the library can go once the engine has given back
        // its references too.
        if (library_) dlclose(library_);
    }
    bool Loaded() const { return library_ != nullptr; }
    int Inits() const { return Read("test_plugin_inits"); }
    int Shutdowns() const { return Read("test_plugin_shutdowns"); }

private:
    int Read(const char* name) const {
        const auto* counter = static_cast<const int*>(dlsym(library_, name));
        // A missing symbol reads as -1, a value no counter should have, instead of a null pointer
        // being followed.
        return counter ? *counter : -1;
    }
    void* library_;
};

TEST(RptExportsPlugins, APluginRegistersItsExtensionsAndShutsDownWithItsEngine) {
    PluginCounters counters;
    ASSERT_TRUE(counters.Loaded()) << dlerror();
    // The counters last as long as the library stays loaded, so the checks compare with the values
    // at the start and not with 0.
    const int inits = counters.Inits();
    const int shutdowns = counters.Shutdowns();
    TempDir dir;

    void* engine = rptCreateEngineA(nullptr, nullptr);
    ASSERT_EQ(rptLoadPluginA(engine, ZORVA_TEST_PLUGIN), -1) << Quote(LastError(engine));
    std::u16string wide;
    for (const char c : std::string(ZORVA_TEST_PLUGIN))
        wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    // Loads the same file a second time, through the wide call. The plugin is initialised again,
    // so the count rises by 2 for one library.
    ASSERT_EQ(rptLoadPluginW(engine, reinterpret_cast<const uint16_t*>(wide.c_str())), -1);
    EXPECT_EQ(counters.Inits(), inits + 2);

    // The plugin's "CSV" provider took the place of the built-in one.
    const std::string xml =
        "<report><datasources><datasource alias='w' provider='csv' conn='no such file'/></datasources><bands>"
        "<band kind='detail' data='w' height='8'><text "
        "w='100'>{{PlugGreet(Word)}}</text></band></bands></report>";
    // The source names a file that does not exist. The built-in CSV provider would fail with 4002,
    // so a successful export shows that the plugin's provider answered.
    void* report = rptOpenReportMem(engine, xml.data(), static_cast<int32_t>(xml.size()));
    ASSERT_NE(report, nullptr);
    const std::string pdf = dir.Path("plugin.pdf");
    ASSERT_EQ(rptExportA(report, 0, pdf.c_str()), -1) << Quote(LastError(engine));
    const std::vector<std::string> words = {"Hello", "alpha", "Hello", "beta", "Hello", "gamma"};
    EXPECT_EQ(testsupport::PdftotextRawWords(pdf, 1, 0), words);
    const std::string exported = dir.Path("plugin.out");
    // Exporter 150 was registered by the plugin and not by the test; the text in the file comes
    // from it.
    ASSERT_EQ(rptExportA(report, 150, exported.c_str()), -1) << Quote(LastError(engine));
    EXPECT_EQ(ReadFile(exported), "exported with a report");
    EXPECT_EQ(rptExportA(report, 42, exported.c_str()), 0) << "the plugin's exporter 42 was refused";
    EXPECT_EQ(rptCloseReport(report), -1);

    // Closing the report does not shut the plugin down; the engine's deletion does, once for each
    // of the two loads. The test's own handle keeps the library in memory, so the counters can
    // still be read afterwards.
    EXPECT_EQ(counters.Shutdowns(), shutdowns);
    EXPECT_EQ(rptDeleteEngine(engine), -1);
    EXPECT_EQ(counters.Shutdowns(), shutdowns + 2) << "once per load";
}

// Must not hold a PluginCounters object, because its handle would keep the library loaded and the
// check for the closed library would fail.
TEST(RptExportsPlugins, RefusedPluginsTellWhyAndAreClosedAgain) {
    TempDir dir;
    const std::string folder = dir.Path("folder.so");
    const std::string fifo = dir.Path("fifo.so");
    const std::string text = dir.Path("text.so");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteFile(text, "not a library");
    struct Case {
        const char* mode;
        std::string path;
        std::string message;
    };
    // The first four paths fail before any plugin code matters: nothing there, a folder, a pipe
    // and a file that is no library. The other four load the real plugin with a mode that makes it
    // unacceptable in one respect.
    const Case cases[] = {
        {"", dir.Path("missing.so"), "Plugin file not found: " + dir.Path("missing.so")},
        {"", folder, "Plugin file not found: " + folder},
        {"", fifo, "Plugin file not found: " + fifo},
        {"", text, "Plugin DLL could not be loaded: " + text},
        {"size39", ZORVA_TEST_PLUGIN, "Plugin info structure invalid"},
        {"abi2", ZORVA_TEST_PLUGIN, "Plugin ABI 2 is newer than this runtime (max 1)"},
        {"noinit", ZORVA_TEST_PLUGIN, "Plugin has no init entry point"},
        {"initfails", ZORVA_TEST_PLUGIN, "Plugin init() failed"},
    };
    void* engine = rptCreateEngineA(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Set for one round, and removed at its end before the next mode is set.
        PluginMode mode(c.mode);
        EXPECT_EQ(rptLoadPluginA(engine, c.path.c_str()), 0);
        const ZorvaRptErrorInfo e = LastError(engine);
        EXPECT_EQ(e.code, 7001);
        EXPECT_STREQ(e.category, "api");
        EXPECT_STREQ(e.context, "rptLoadPlugin");
        EXPECT_EQ(std::string(e.message), c.message);
        EXPECT_STREQ(e.hint, "");
        // With RTLD_NOLOAD dlopen loads nothing and returns a handle just when the library is
        // still in memory, so null means that the failed load gave back its reference.
        EXPECT_EQ(dlopen(ZORVA_TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library was closed";
    }
    // The built-in CSV provider is still in place.
    const std::string csv = dir.Path("words.csv");
    WriteFile(csv, "Word\nkept\n");
    const std::string xml = "<report><datasources><datasource alias='w' provider='csv' conn='" + csv +
                            "'/></datasources><bands><band kind='detail' data='w' height='8'><text w='100'>"
                            "{{Word}}</text></band></bands></report>";
    void* report = rptOpenReportMem(engine, xml.data(), static_cast<int32_t>(xml.size()));
    ASSERT_NE(report, nullptr);
    const std::string pdf = dir.Path("kept.pdf");
    ASSERT_EQ(rptExportA(report, 0, pdf.c_str()), -1) << Quote(LastError(engine));
    // The word comes from the file itself, so the refused loads did not replace the provider, as a
    // successful load of this plugin would have done.
    EXPECT_EQ(testsupport::PdftotextRawWords(pdf, 1, 0), std::vector<std::string>{"kept"});
    EXPECT_EQ(rptCloseReport(report), -1);
    EXPECT_EQ(rptDeleteEngine(engine), -1);
}

// The report outlives its engine here. Its calls must notice this without following the old
// pointer, and must not take a new engine at the same address for the old one.
TEST(RptExports, AReportWhoseEngineIsGoneFailsWithoutTouchingIt) {
    void* engine = rptCreateEngineA(nullptr, nullptr);
    void* report = rptOpenReportMem(engine, kReportXml, static_cast<int32_t>(sizeof kReportXml - 1));
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(rptDeleteEngine(engine), -1);
    // Fill the freed memory with new engines, as a reused address would.
    std::vector<void*> others;
    // Eight engines make it likely, though not certain, that the freed address is in use again.
    for (int i = 0; i < 8; ++i) others.push_back(rptCreateEngineA(nullptr, nullptr));

    struct Case {
        const char* context;
        int32_t result;
    };
    // The entries of a braced list are evaluated in order, so rptSetParamInt runs last and its
    // name is the one left in the boot error. Moving the entries would change the context expected
    // below.
    const Case cases[] = {
        {"rptRender", rptRender(report)},
        {"rptExport", rptExportA(report, 0, "out.pdf")},
        {"rptPreview", rptPreviewA(report, "t")},
        {"rptPrint", rptPrintA(report, "p", "")},
        {"rptSetParamStr", rptSetParamStrA(report, "x", "y")},
        {"rptSetParamInt", rptSetParamInt(report, "x", 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.context;
    const ZorvaRptErrorInfo boot = LastError(nullptr);
    EXPECT_EQ(boot.code, 9001);
    EXPECT_STREQ(boot.category, "api");
    EXPECT_STREQ(boot.context, "rptSetParamInt");
    // An error stored through the stale engine pointer could have landed in one of the new
    // engines; their slots must still be 0.
    for (void* other : others) EXPECT_EQ(LastError(other).code, 0);

    // The report itself is still live, so the answer is 0 pages and not the -1 of an unknown
    // handle, and it can be closed without its engine.
    EXPECT_EQ(rptGetPageCount(report), 0);
    EXPECT_EQ(rptCloseReport(report), -1);
    for (void* other : others) EXPECT_EQ(rptDeleteEngine(other), -1);
}

}  // namespace

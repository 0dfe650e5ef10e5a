// Shared pieces of the report file exports: the cell and escape rules, and
// file writing that never leaves a partial or misplaced file.

#include "report/rpt_export_text.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "report/rpt_error.h"
#include "support/child_process.h"
#include "support/oracle.h"

namespace zorva {
namespace {

using testsupport::TempDir;

TEST(ReportExportText, CellAndEscapeRules) {
    struct Case {
        std::string (*fn)(std::string_view);
        std::string in, out;
    };
    const Case cases[] = {
        {RptCsvCell, "", ""},
        {RptCsvCell, "plain;text", "plain;text"},
        {RptCsvCell, "a,b", "\"a,b\""},
        {RptCsvCell, "a\"b\"c", "\"a\"\"b\"\"c\""},
        {RptCsvCell, "two\nlines", "\"two\nlines\""},
        {RptCsvCell, "cr\r", "\"cr\r\""},
        {RptJsonEscape, "q\"b\\", "q\\\"b\\\\"},
        {RptJsonEscape, "\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {RptJsonEscape, std::string("\x01\x1b\x1f", 3), "\\u0001\\u001B\\u001F"},
        {RptJsonEscape, "\x7f\xc3\xa9 /", "\x7f\xc3\xa9 /"},
        {RptXmlEscape, "Ann & Bob <x> \"it's\"", "Ann &amp; Bob &lt;x&gt; &quot;it&apos;s&quot;"},
        // Characters no XML 1.0 document may hold become U+FFFD; a carriage
        // return is a reference, which a reader does not fold into a line feed.
        {RptXmlEscape, "\x01\t", "\xEF\xBF\xBD\t"},
        {RptXmlEscape, std::string("a\0b\x0b\x0c\x1f", 6),
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {RptXmlEscape, "one\r\ntwo\n", "one&#13;\ntwo\n"},
        {RptXmlEscape, "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD\x7f\xC3\xA9",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\x7f\xC3\xA9"},
        {RptHtmlEscape, "a<b & \"it's\">", "a&lt;b &amp; \"it's\"&gt;"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.in;
}

// The message of the error a failed write raises; empty when none.
std::string SaveFailure(const std::string& path, std::string_view bytes) {
    try {
        RptSaveTextFile(path, bytes);
    } catch (const ERptDataError& e) {
        return std::to_string(e.code) + " " + e.what();
    }
    return {};
}

TEST(ReportExportText, WritesExactBytesAndEmptyFiles) {
    TempDir dir;
    const std::string bytes("a\r\nb\0c\n", 7);
    EXPECT_EQ(SaveFailure(dir.Path("a.txt"), bytes), "");
    EXPECT_EQ(testsupport::ReadFile(dir.Path("a.txt")), bytes);
    EXPECT_TRUE(RptSaveRawFile(dir.Path("empty.bin"), ""));
    EXPECT_TRUE(std::filesystem::exists(dir.Path("empty.bin")));
    EXPECT_EQ(std::filesystem::file_size(dir.Path("empty.bin")), 0u);
}

TEST(ReportExportText, FailuresNameThePathAndLeaveNothing) {
    TempDir dir;
    const std::string missing = dir.Path("no/such/dir/out.csv");
    EXPECT_EQ(SaveFailure(missing, "x"), "9999 Could not write " + missing + ": " + std::strerror(ENOENT));
    const std::string folder = dir.Path("folder");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(SaveFailure(folder, "x"), "9999 Could not write " + folder + ": not a regular file");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // A device is refused before anything is written to it.
    EXPECT_EQ(SaveFailure("/dev/full", "x"), "9999 Could not write /dev/full: not a regular file");
}

// A write cut off part-way (the file size limit of a child process) raises
// and removes what was written, also for output larger than one buffer.
TEST(ReportExportText, WriteFailingPartWayRemovesTheFile) {
    TempDir dir;
    for (const size_t size : {size_t{5000}, size_t{3} << 20}) {
        const std::string file = dir.Path("cut.csv");
        const std::string expected = "9999 Could not write " + file + ": " + std::strerror(EFBIG);
        const int result = testsupport::RunInChild(
            [&] {
                try {
                    TRptExportFile out(file);
                    out.Write(std::string(size / 2, 'a'));
                    out.Write(std::string(size - size / 2, 'b'));
                    out.Finish();
                } catch (const ERptDataError& e) {
                    if (std::to_string(e.code) + " " + e.what() != expected) return 2;
                    struct stat info {};
                    return ::stat(file.c_str(), &info) != 0 && errno == ENOENT ? 0 : 3;
                }
                return 1;
            },
            [] {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit cap{1000, 1000};
                setrlimit(RLIMIT_FSIZE, &cap);
            });
        EXPECT_EQ(result, 0) << size;
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

}  // namespace
}  // namespace zorva

// vwrShowFileW refuses what it cannot show, and says why; a report preview
// asked for on a worker thread fails with 6003 and leaves no file behind.

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "support/oracle.h"
#include "support/report_samples.h"
#include "support/scoped_env.h"
#include "zorva.h"

namespace {

// Widens one char to one char16_t with no decoding, which is right for ASCII only. A UTF-8 path
// with other letters would come out wrong.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
// Points into the string's own buffer, so the string has to outlive the call that uses the
// pointer. The tests keep it in a named variable for that.
const uint16_t* P(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

// Asks with a null handle, since vwrShowFileW has no document to ask. The tests call it on the
// thread that made the failing call.
std::string ThreadMessage() {
    const char* message = pdfGetErrorMessage(nullptr);
    return message ? message : "";
}

// A folder that cannot be opened gives an empty list, just like an empty one, so a caller must
// know that the folder exists.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        // readdir also lists "." and "..", which would keep even an empty folder from counting as
        // empty.
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}


}  // namespace

TEST(PreviewWindowExport, RefusalsReturnZeroAndNameTheReason) {
    testsupport::TempDir dir;
    const struct {
        const char* name;
        // When true, nullptr is passed and path is ignored; this separates the null case from the
        // empty one.
        bool null;
        std::string path;
        const char* reason;
    } cases[] = {
        {"null path", true, "", "null"},
        {"empty path", false, "", "empty"},
        {"missing file", false, dir.Path("missing.pdf"), "No such file"},
        {"a directory", false, dir.Path(""), "not a regular file"},
    };
    for (const auto& c : cases) {
        const std::u16string wide = Wide(c.path);
        EXPECT_EQ(vwrShowFileW(c.null ? nullptr : P(wide), nullptr), 0) << c.name;
        const std::string message = ThreadMessage();
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(message.rfind("vwrShowFileW: ", 0), 0u) << c.name << ": " << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
    }
}

TEST(PreviewWindowExport, AnotherThreadIsRefused) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("file.pdf");
    // The file exists, so the thread is the reason left for refusing it.
    testsupport::WriteFile(path, "%PDF-1.4\n");
    // Starts at 1, so the 0 checked below must come from the call.
    int32_t result = 1;
    std::string message;
    std::thread([&] {
        const std::u16string wide = Wide(path);
        result = vwrShowFileW(P(wide), nullptr);
        // Fetched inside the worker, and join makes both variables ready to read afterwards.
        message = ThreadMessage();
    }).join();
    EXPECT_EQ(result, 0);
    EXPECT_NE(message.find("main thread"), std::string::npos) << message;
}

TEST(PreviewWindowExport, ReportPreviewOnAWorkerThreadFailsAndLeavesNoFile) {
    testsupport::TempDir dir;
    const std::string scratch = dir.Path("scratch");
    // A new, empty folder, so a file found there later can only come from the preview.
    ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
    testsupport::ScopedEnv temp("RUZUVADU_TEMP_DIR", scratch + "/");
    void* engine = rptCreateEngineA(nullptr, nullptr);
    ASSERT_NE(engine, nullptr);
    const std::string xml = rptsamples::SampleReportXml();
    void* report = rptOpenReportMem(engine, xml.data(), static_cast<int32_t>(xml.size()));
    ASSERT_NE(report, nullptr);
    int32_t result = 1;
    std::thread([&] { result = rptPreviewA(report, "Worker"); }).join();
    EXPECT_EQ(result, 0);
    ZorvaRptErrorInfo info{};
    // The error is kept on the engine, so the main thread can read it after the worker has ended.
    ASSERT_EQ(rptGetLastError(engine, &info), -1);
    EXPECT_EQ(info.code, 6003);
    EXPECT_STREQ(info.message, "Preview: Preview window could not be shown");
    EXPECT_EQ(std::string(info.context), "rptPreview");
    EXPECT_TRUE(FilesIn(scratch).empty()) << "the preview file is left behind";
    // The report is closed before the engine that opened it.
    EXPECT_EQ(rptCloseReport(report), -1);
    EXPECT_EQ(rptDeleteEngine(engine), -1);
}

TEST(PreviewWindowExport, ReportPreviewWithoutATemporaryFolderSaysWhatToSet) {
    testsupport::TempDir dir;
    // The parent folders do not exist either, so no preview file can be created there.
    testsupport::ScopedEnv temp("RUZUVADU_TEMP_DIR", dir.Path("no/such/folder/"));
    void* engine = rptCreateEngineA(nullptr, nullptr);
    ASSERT_NE(engine, nullptr);
    const std::string xml = rptsamples::SampleReportXml();
    void* report = rptOpenReportMem(engine, xml.data(), static_cast<int32_t>(xml.size()));
    ASSERT_NE(report, nullptr);
    // Runs on the test's own thread, unlike the test above, yet ends in the same code 6003; only
    // the message tells the two causes apart.
    EXPECT_EQ(rptPreviewA(report, nullptr), 0);
    ZorvaRptErrorInfo info{};
    ASSERT_EQ(rptGetLastError(engine, &info), -1);
    EXPECT_EQ(info.code, 6003);
    const std::string message = info.message;
    EXPECT_NE(message.find("RUZUVADU_TEMP_DIR"), std::string::npos) << message;
    EXPECT_NE(message.find("TMPDIR"), std::string::npos) << message;
    // The message should offer the environment variables, not a function name.
    EXPECT_EQ(message.find("PlatformSetTempDir"), std::string::npos) << message;
    EXPECT_EQ(rptCloseReport(report), -1);
    EXPECT_EQ(rptDeleteEngine(engine), -1);
}

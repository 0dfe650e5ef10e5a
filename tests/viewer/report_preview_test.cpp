// A report preview shows its PDF in the preview window (over the fake
// toolkit) from a fresh file that is gone once the window has closed.

#include <dirent.h>
#include <sys/stat.h>

#include "support/report_samples.h"
#include "viewer_window_fixture.h"

using viewertest::ViewerWindowTest;

namespace {

// Lists the names in dir in the order readdir gives them, leaving out those that start with a dot,
// which also drops "." and "..". A folder that cannot be opened gives an empty list too, so the
// tests assert their mkdir first; otherwise an empty result would prove nothing.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

}  // namespace

TEST_F(ViewerWindowTest, ReportPreviewShowsAFreshFileAndRemovesIt) {
    const std::string scratch = dir_.Path("tmp");
    ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
    viewertest::ScopedEnv temp("RUZUVADU_TEMP_DIR", scratch + "/");
    void* engine = rptCreateEngineA(nullptr, nullptr);
    ASSERT_NE(engine, nullptr);
    const std::string xml = rptsamples::SampleReportXml();
    void* report = rptOpenReportMem(engine, xml.data(), static_cast<int32_t>(xml.size()));
    ASSERT_NE(report, nullptr);
    const struct {
        const char* title;
        std::string want;
    } cases[] = {{"", "ZorvaReport Preview"}, {nullptr, "ZorvaReport Preview"}, {"Quarter", "Quarter"}};
    for (const auto& c : cases) {
        std::vector<std::string> whileOpen;
        int pages = 0;
        // The hook looks while the window is up, because by the time rptPreviewA returns the file
        // is already expected to be gone. Without an active viewer pages stays 0 and the check for
        // at least one page fails.
        fake_.onModal = [&](testsupport::FakeViewerToolkit&) {
            whileOpen = FilesIn(scratch);
            if (auto* st = zorva::viewerwin::cocoa::ActiveViewer()) pages = st->doc.pageCount;
        };
        EXPECT_EQ(rptPreviewA(report, c.title), -1) << c.want;
        EXPECT_EQ(fake_.windowTitle, c.want);
        ASSERT_EQ(whileOpen.size(), 1u);
        const std::string& name = whileOpen[0];
        EXPECT_EQ(name.rfind("zorvarpt_prev_", 0), 0u) << name;
        // Only the length of the middle part counts, not its letters: 14 characters of prefix, 6
        // that vary and 4 for the extension make 24.
        EXPECT_EQ(name.size(), std::string("zorvarpt_prev_XXXXXX.pdf").size()) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".pdf") << name;
        EXPECT_GE(pages, 1);
        EXPECT_TRUE(FilesIn(scratch).empty()) << "the preview file outlives the window";
    }
    EXPECT_EQ(rptCloseReport(report), -1);
    EXPECT_EQ(rptDeleteEngine(engine), -1);
}

TEST_F(ViewerWindowTest, ReportPreviewWhoseWindowIsRefusedLeavesNothing) {
    const std::string scratch = dir_.Path("tmp");
    ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
    viewertest::ScopedEnv temp("RUZUVADU_TEMP_DIR", scratch + "/");
    // The toolkit refuses to start, so the preview fails before any window is up; the scratch
    // folder must be empty on this path as well.
    fake_.initOk = false;
    fake_.initError = "no display";
    void* engine = rptCreateEngineA(nullptr, nullptr);
    ASSERT_NE(engine, nullptr);
    const std::string xml = rptsamples::SampleReportXml();
    void* report = rptOpenReportMem(engine, xml.data(), static_cast<int32_t>(xml.size()));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(rptPreviewA(report, nullptr), 0);
    ZorvaRptErrorInfo info{};
    // The reason is kept on the engine, not on the report, so it has to be read before
    // rptDeleteEngine. Here -1 means success, while the 0 from rptPreviewA means failure.
    ASSERT_EQ(rptGetLastError(engine, &info), -1);
    EXPECT_EQ(info.code, 6003);
    EXPECT_STREQ(info.message, "Preview: Preview window could not be shown");
    EXPECT_TRUE(FilesIn(scratch).empty());
    EXPECT_EQ(rptCloseReport(report), -1);
    EXPECT_EQ(rptDeleteEngine(engine), -1);
}

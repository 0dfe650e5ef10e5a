// The image and print outputs of a report as a host sees them: the PNG and
// BMP of the first page read back by Python, and print jobs captured by a
// private CUPS scheduler, judged by qpdf and poppler, with nothing left in
// the temporary directory and nothing there ever replaced.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/image_probe.h"
#include "support/local_cups.h"
#include "support/oracle.h"
#include "support/scoped_env.h"
#include "zorva/rpt.h"

namespace {

using testsupport::CapturedJob;
using testsupport::LocalCups;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// A 254 x 127 mm page is 960 x 480 pixels at 96 dpi. Page 1 holds the
// report header, each of the two data rows a page of its own. The boxes
// sit at 25.4 mm (96 pixels) from the top left, 50.8 x 25.4 mm in size:
// pixels 96..287 across and 96..191 down. Colours read 0x00BBGGRR, so page
// 1's box is (0xCC, 0x66, 0x33) and the rows' boxes are (0x33, 0x66, 0xCC).
std::string ReportXml(const std::string& name) {
    return "<report name=\"" + name +
           "\"><page width=\"254\" height=\"127\" marginLeft=\"0\" marginTop=\"0\" marginRight=\"0\" "
           "marginBottom=\"0\"/>"
           "<datasources><datasource alias=\"s\" provider=\"csv\" query=\"raw delim=;\" "
           "conn=\"text:Region&#10;North&#10;South&#10;\"/></datasources><bands>"
           "<band kind=\"reportheader\" height=\"120\">"
           "<shape x=\"25.4\" y=\"25.4\" w=\"50.8\" h=\"25.4\" backColor=\"3366CC\"/>"
           "<text x=\"100\" y=\"20\" w=\"140\" h=\"10\" fontSize=\"14\">Quarterly figures</text></band>"
           "<band kind=\"detail\" height=\"120\" data=\"s\">"
           "<shape x=\"25.4\" y=\"25.4\" w=\"50.8\" h=\"25.4\" backColor=\"CC6633\"/>"
           "<text x=\"100\" y=\"20\" w=\"140\" h=\"10\">Region {{Region}}</text></band>"
           "</bands></report>";
}

class ReportOutputs : public ::testing::Test {
protected:
    void Open(const std::string& name) {
        engine_ = rptCreateEngineA(nullptr, nullptr);
        ASSERT_NE(engine_, nullptr);
        const std::string xml = ReportXml(name);
        report_ = rptOpenReportMem(engine_, xml.data(), static_cast<int32_t>(xml.size()));
        ASSERT_NE(report_, nullptr) << LastError().message;
    }
    void Close() {
        if (report_) rptCloseReport(report_);
        if (engine_) rptDeleteEngine(engine_);
        report_ = engine_ = nullptr;
    }
    void TearDown() override { Close(); }
    ZorvaRptErrorInfo LastError() const {
        ZorvaRptErrorInfo info{};
        rptGetLastError(engine_, &info);
        return info;
    }
    void ExpectError(int32_t code, const char* context, const std::string& message) const {
        const ZorvaRptErrorInfo info = LastError();
        EXPECT_EQ(info.code, code);
        EXPECT_STREQ(info.context, context);
        EXPECT_EQ(std::string(info.message), message);
    }

    void* engine_ = nullptr;
    void* report_ = nullptr;
};

TEST_F(ReportOutputs, ImageTargetsWriteTheFirstPageAt96Dpi) {
    Open("Quarterly");
    TempDir dir;
    struct Case {
        int32_t target;
        const char* file;
        const char* format;
    };
    const Case cases[] = {{ZORVA_RPT_EXPORT_PNG, "page.png", "PNG"},
                          {ZORVA_RPT_EXPORT_BMP, "page.bmp", "BMP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.Path(c.file);
        ASSERT_EQ(rptExportA(report_, c.target, path.c_str()), -1) << LastError().message;
        // Inside the box, and white paper beside it.
        const testsupport::ImageProbe probe = testsupport::ProbeImage(path, {{192, 144}, {600, 300}});
        EXPECT_EQ(probe.format, c.format);
        EXPECT_EQ(probe.width, 960);
        EXPECT_EQ(probe.height, 480);
        ASSERT_EQ(probe.samples.size(), 2u);
        EXPECT_EQ((std::vector<int>{probe.samples[0].r, probe.samples[0].g, probe.samples[0].b}),
                  (std::vector<int>{0xCC, 0x66, 0x33}));
        EXPECT_EQ((std::vector<int>{probe.samples[1].r, probe.samples[1].g, probe.samples[1].b}),
                  (std::vector<int>{255, 255, 255}));
    }
    // Three pages were laid out; only the first became an image.
    EXPECT_EQ(rptGetPageCount(report_), 3);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("")))
        written.push_back(entry.path().filename());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"page.bmp", "page.png"}));
}

TEST_F(ReportOutputs, ImageThatCannotBeWrittenIsAnImageExportError) {
    Open("Quarterly");
    TempDir dir;
    const std::string path = dir.Path("no/such/folder/page.png");
    EXPECT_EQ(rptExportA(report_, ZORVA_RPT_EXPORT_PNG, path.c_str()), 0);
    ExpectError(9999, "rptExport", "Image export: pdfRenderPageToImage failed");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Names created in, or moved into or out of, a directory while it lives.
class DirWatch {
public:
    explicit DirWatch(const std::string& dir) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~DirWatch() {
        if (fd_ >= 0) close(fd_);
    }
    DirWatch(const DirWatch&) = delete;
    DirWatch& operator=(const DirWatch&) = delete;
    bool Ok() const { return fd_ >= 0; }
    // "create NAME" and "move NAME" lines for what happened so far to the
    // names that begin with prefix.
    std::vector<std::string> Events(const std::string& prefix = "ruzuvadu_print_") {
        std::vector<std::string> events;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = e->len ? e->name : "";
                if (name.rfind(prefix, 0) == 0)
                    events.push_back(std::string(e->mask & IN_CREATE ? "create " : "move ") + name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return events;
    }

private:
    int fd_ = -1;
};

class ReportPrint : public ReportOutputs {
protected:
    void SetUp() override {
        ZORVA_NEED_LOCAL_CUPS();
        cups_ = std::make_unique<LocalCups>();
        ASSERT_TRUE(cups_->Problem().empty()) << cups_->Problem();
        // The fixture's TMPDIR is the temporary directory of these tests.
        noOverride_.emplace("RUZUVADU_TEMP_DIR", std::nullopt);
    }
    void TearDown() override {
        Close();
        noOverride_.reset();
        cups_.reset();
    }

    std::unique_ptr<LocalCups> cups_;
    std::optional<ScopedEnv> noOverride_;
};

TEST_F(ReportPrint, WholeReportArrivesAsOnePdfJob) {
    struct Case {
        const char* name;
        const char* queue;
        bool wide;
        const char* title;
    };
    const Case cases[] = {
        {"Quarterly", LocalCups::kOtherQueue, false, "Quarterly"},
        {"", LocalCups::kDefaultQueue, true, "ZorvaReport"},
    };
    size_t done = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Close();
        Open(c.name);
        const std::u16string queue(c.queue, c.queue + std::char_traits<char>::length(c.queue));
        const int32_t result =
            c.wide ? rptPrintW(report_, reinterpret_cast<const uint16_t*>(queue.c_str()), nullptr)
                   : rptPrintA(report_, c.queue, "copies=2");
        ASSERT_EQ(result, -1) << LastError().message;
        EXPECT_EQ(LastError().code, 0);
        const std::vector<CapturedJob> jobs = cups_->WaitForJobs(++done);
        ASSERT_EQ(jobs.size(), done);
        const CapturedJob& job = jobs.back();
        EXPECT_EQ(job.queue, c.queue);
        EXPECT_EQ(job.title, c.title);
        std::string check;
        EXPECT_TRUE(testsupport::QpdfCheckClean(job.file, &check)) << check;
        EXPECT_EQ(testsupport::PdftotextRawWords(job.file, 1, 0),
                  (std::vector<std::string>{"Quarterly", "figures", "Region", "North", "Region", "South"}));
        EXPECT_EQ(cups_->ClientTempFiles(), std::vector<std::string>{});
    }
}

TEST_F(ReportPrint, UnknownQueueIsRefusedAndLeavesNoFile) {
    Open("Quarterly");
    EXPECT_EQ(rptPrintA(report_, "NoSuchQueue", nullptr), 0);
    ExpectError(6002, "rptPrint",
                "Print: cupsPrintFile failed (no CUPS destination, or the job was rejected by the spooler)");
    EXPECT_EQ(cups_->ClientTempFiles(), std::vector<std::string>{});
    EXPECT_EQ(cups_->Jobs().size(), 0u);
}

TEST_F(ReportPrint, MissingTemporaryDirectoryIsAScratchFileError) {
    Open("Quarterly");
    const std::string missing = cups_->ClientTempDir() + "/gone";
    for (const char* variable : {"RUZUVADU_TEMP_DIR", "TMPDIR"}) {
        SCOPED_TRACE(variable);
        ScopedEnv pointed(variable, missing);
        EXPECT_EQ(rptPrintA(report_, LocalCups::kDefaultQueue, nullptr), 0);
        ExpectError(9999, "rptPrint", "Print: Could not create a scratch temp file for printing");
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
    EXPECT_EQ(cups_->ClientTempFiles(), std::vector<std::string>{});
    EXPECT_EQ(cups_->Jobs().size(), 0u);
}

// The print file is created exclusively under its final name: the only
// name a print touches is one it made itself (the writer may replace its
// own file in place), so a file already there under a print file's name,
// or under the name without ".pdf", stays as it was.
TEST_F(ReportPrint, PrintFileIsCreatedUnderItsOwnNameAndReplacesNothing) {
    Open("Quarterly");
    DirWatch watch(cups_->ClientTempDir());
    ASSERT_TRUE(watch.Ok());
    const std::regex printName("ruzuvadu_print_[A-Za-z0-9]{6}\\.pdf");
    // The one name the print created; every event names it.
    auto createdName = [&]() {
        const std::vector<std::string> events = watch.Events();
        std::string created;
        for (const std::string& e : events)
            if (e.rfind("create ", 0) == 0) {
                EXPECT_TRUE(created.empty()) << testing::PrintToString(events);
                created = e.substr(7);
            }
        for (const std::string& e : events)
            EXPECT_EQ(e.substr(e.find(' ') + 1), created) << testing::PrintToString(events);
        EXPECT_TRUE(std::regex_match(created, printName)) << created;
        return created;
    };

    ASSERT_EQ(rptPrintA(report_, LocalCups::kDefaultQueue, nullptr), -1) << LastError().message;
    const std::string first = createdName();
    ASSERT_FALSE(first.empty());

    const std::string planted = cups_->ClientTempDir() + "/" + first;
    const std::string stem = planted.substr(0, planted.size() - 4);
    testsupport::WriteFile(planted, "planted");
    testsupport::WriteFile(stem, "stem");
    watch.Events();
    ASSERT_EQ(rptPrintA(report_, LocalCups::kDefaultQueue, nullptr), -1) << LastError().message;
    EXPECT_NE(createdName(), first);
    EXPECT_EQ(testsupport::ReadFile(planted), "planted");
    EXPECT_EQ(testsupport::ReadFile(stem), "stem");
    std::filesystem::remove(planted);
    std::filesystem::remove(stem);
    EXPECT_EQ(cups_->WaitForJobs(2).size(), 2u);
    EXPECT_EQ(cups_->ClientTempFiles(), std::vector<std::string>{});
}

}  // namespace

// The preview window on a real X server: a host program linked with the
// shared library shows a three-page file whose pages are filled with three
// colours, jumps to a page through the test hook and writes the window's
// picture; the screen itself (xwd) is read while it runs. Each run is a
// child process, so a window that hangs is ended instead of the suite.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/local_display.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"

extern char** environ;

// Without the window module there is no host program to run.
#ifndef ZORVA_VIEWER_HOST
#define ZORVA_VIEWER_HOST ""
#define ZORVA_LSAN_GTK_SUPPRESSIONS ""
#define ZORVA_NO_WINDOW_MODULE 1
#endif

namespace {

using testsupport::LocalDisplay;
using testsupport::RunPython;
using testsupport::TempDir;

struct PageColour {
    int r, g, b;
};
// Page 1 red, page 2 green, page 3 blue: far from each other, from the
// grey between pages and from the toolbar.
const PageColour kPages[3] = {{200, 30, 30}, {30, 160, 60}, {40, 60, 200}};

// A three-page Letter PDF, each page one filled rectangle over all of it.
std::string ThreePageFile() {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>"};
    for (int i = 0; i < 3; ++i) {
        char content[96];
        std::snprintf(content, sizeof content, "%.4f %.4f %.4f rg 0 0 612 792 re f", kPages[i].r / 255.0,
                      kPages[i].g / 255.0, kPages[i].b / 255.0);
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                         std::to_string(4 + 2 * i) + " 0 R /Resources << >> >>");
        bodies.push_back(testsupport::StreamObj("", content));
    }
    return testsupport::BuildPdf(bodies);
}

struct ViewerRun {
    int status = -1;  // exit status of the host, -1 when it died or hung
    bool hung = false;
    std::string out, err;
    std::vector<std::string> dumps;  // screen dumps taken while it ran, newest first
};

// One host program running as a child.
struct ViewerChild {
    pid_t pid = -1;
    std::string outPath, errPath;
};

// Starts the host on file with the hooks; name keeps the files of runs side
// by side apart. The child gets a home, desktop folders and a temporary
// folder of its own (tempDir), so no configuration of the system or the
// user is read or changed and its scratch files can be counted.
ViewerChild StartViewer(const LocalDisplay& display, const TempDir& dir, const std::string& file,
                        const std::vector<std::string>& hooks, const std::string& name, const std::string& tempDir) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("ZORVA_VIEWER_TEST_", 0) == 0 || entry.rfind("RUZUVADU_TEMP_DIR=", 0) == 0) continue;
        env.push_back(entry);
    }
    const std::string home = dir.Path("home-" + name);
    for (const char* sub : {"", "/config", "/data", "/cache", "/runtime"}) mkdir((home + sub).c_str(), 0700);
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::vector<std::string> own = {
        "HOME=" + home,
        "XDG_CONFIG_HOME=" + home + "/config",
        "XDG_DATA_HOME=" + home + "/data",
        "XDG_CACHE_HOME=" + home + "/cache",
        "XDG_RUNTIME_DIR=" + home + "/runtime",
        "TMPDIR=" + tempDir,
        "GSETTINGS_BACKEND=memory",
        "GDK_BACKEND=x11",
        "NO_AT_BRIDGE=1",
        "DISPLAY=" + display.Display(),
        // The toolkit's own one-time allocations stay until exit; the
        // engine's and the module's are still checked.
        std::string("LSAN_OPTIONS=") + (lsan && *lsan ? std::string(lsan) + ":" : std::string()) +
            "suppressions=" ZORVA_LSAN_GTK_SUPPRESSIONS ":print_suppressions=0",
    };
    // The hooks come last and replace what they name (DISPLAY too).
    std::vector<std::string> settings = own;
    settings.insert(settings.end(), hooks.begin(), hooks.end());
    for (const std::string& entry : settings) {
        const std::string key = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.rfind(key, 0) == 0; });
        env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string host = ZORVA_VIEWER_HOST;
    char* argv[] = {const_cast<char*>(host.c_str()), const_cast<char*>(file.c_str()), nullptr};

    ViewerChild child;
    child.outPath = dir.Path("host-" + name + ".out");
    child.errPath = dir.Path("host-" + name + ".err");
    child.pid = fork();
    if (child.pid == 0) {
        const int out = open(child.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(child.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    return child;
}

// Waits for the child; with dumpScreen the screen is read again and again
// while it runs.
ViewerRun FinishViewer(const ViewerChild& child, const LocalDisplay& display, const TempDir& dir, bool dumpScreen) {
    ViewerRun run;
    if (child.pid < 0) return run;
    // Two minutes end a window that never closes by itself; the hooks close
    // it after two seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int status = 0;
    int taken = 0;
    std::vector<std::string> ring;
    for (;;) {
        const pid_t done = waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid) break;
        if (std::chrono::steady_clock::now() > giveUp) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            run.hung = true;
            break;
        }
        if (dumpScreen) {
            // The last few dumps are kept: the newest may show the screen
            // after the window went.
            const std::string path = dir.Path("screen-" + std::to_string(taken % 4) + ".png");
            if (display.DumpScreenPng(path)) {
                ring.erase(std::remove(ring.begin(), ring.end(), path), ring.end());
                ring.insert(ring.begin(), path);
                ++taken;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    run.dumps = ring;
    if (!run.hung && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = testsupport::ReadFile(child.outPath);
    run.err = testsupport::ReadFile(child.errPath);
    return run;
}

// Size of the picture, its pixel at the page area's centre and how many
// pixels of the page area have each page's colour (within a tolerance for
// edges), as "w h r g b n1 n2 n3".
const char* kPictureFacts = R"PY(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
w, h = im.size
pages = [tuple(int(v) for v in sys.argv[i].split(',')) for i in (2, 3, 4)]
# The page area: below the 40-pixel toolbar, left of and above the scroll bars.
cx, cy = (w - 15) // 2, 40 + (h - 40 - 15) // 2
counts = [0, 0, 0]
px = im.load()
for y in range(40, h - 15, 4):
    for x in range(0, w - 15, 4):
        p = px[x, y]
        for i, c in enumerate(pages):
            if max(abs(p[k] - c[k]) for k in range(3)) <= 6:
                counts[i] += 1
c = px[cx, cy]
print(w, h, c[0], c[1], c[2], *counts)
)PY";

// Mean difference per channel between the window's picture and the same
// rectangle of a screen dump, the window centred on the screen as it is
// placed; 255 when the dump is smaller.
const char* kScreenAgrees = R"PY(
import sys
from PIL import Image, ImageChops, ImageStat
shot = Image.open(sys.argv[1]).convert('RGB')
screen = Image.open(sys.argv[2]).convert('RGB')
x = (screen.size[0] - shot.size[0]) // 2
y = (screen.size[1] - shot.size[1]) // 2
if x < 0 or y < 0:
    print(255)
else:
    part = screen.crop((x, y, x + shot.size[0], y + shot.size[1]))
    print('%.2f' % max(ImageStat.Stat(ImageChops.difference(shot, part)).mean))
)PY";

std::string Rgb(const PageColour& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Lines the toolkit writes when it is misused: criticals and warnings of
// GTK, GDK, GLib and GObject.
std::vector<std::string> ToolkitComplaints(const std::string& err) {
    std::vector<std::string> found;
    for (const std::string& line : testsupport::SplitLines(err + "\n"))
        if (line.find("-CRITICAL **") != std::string::npos || line.find("-WARNING **") != std::string::npos)
            found.push_back(line);
    return found;
}

// The window was shown and closed itself: the host exited normally (also
// free of leaks in the sanitizer build) after vwrShowFileW gave -1, the
// toolkit complained of nothing and the picture was written.
void ExpectShownAndClosed(const ViewerRun& run, const std::string& shot) {
    ASSERT_FALSE(run.hung) << "the window did not close by itself; stderr:\n" << run.err;
    EXPECT_EQ(run.status, 0) << "stdout:\n" << run.out << "stderr:\n" << run.err;
    const std::vector<std::string> lines = testsupport::SplitLines(run.out);
    EXPECT_EQ(lines.empty() ? std::string() : lines[0], "-1") << run.out;
    EXPECT_TRUE(ToolkitComplaints(run.err).empty()) << run.err;
    ASSERT_EQ(access(shot.c_str(), R_OK), 0) << "no screenshot; stderr:\n" << run.err;
}

// The toolbar's entries from the left: B a button with an icon (38 pixels
// wide), S a separator (8), P the page box (98).
const char kToolbarSlots[] = "BSBBPBBSBBBSBBBSBBSBBSBBBBSBBB";

// For each button slot of the 40-pixel toolbar, the number of strongly
// coloured pixels (the icons are drawn in colour on a grey bar), in order.
const char* kIconInk = R"PY(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
px = im.load()
widths = {'B': 38, 'S': 8, 'P': 98}
x = 0
counts = []
for kind in sys.argv[2]:
    if kind == 'B':
        n = 0
        for yy in range(0, 40):
            for xx in range(x, x + 38):
                p = px[xx, yy]
                if max(p) - min(p) > 60:
                    n += 1
        counts.append(n)
    x += widths[kind]
print(' '.join(str(n) for n in counts))
)PY";

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef ZORVA_NO_WINDOW_MODULE
        GTEST_SKIP() << "built without the window module (ZORVA_VIEWER=OFF)";
#endif
        ZORVA_NEED_LOCAL_DISPLAY();
        display_ = std::make_unique<LocalDisplay>();
        ASSERT_TRUE(display_->Problem().empty()) << display_->Problem();
        file_ = dir_.Path("three colours.pdf");
        testsupport::WriteFile(file_, ThreePageFile());
        ASSERT_TRUE(testsupport::QpdfCheckClean(file_));
    }

    // An empty temporary folder for a child.
    std::string TempFolder() {
        const std::string path = dir_.Path("tmp-" + std::to_string(++folders_));
        mkdir(path.c_str(), 0700);
        return path;
    }

    TempDir dir_;
    int folders_ = 0;
    std::unique_ptr<LocalDisplay> display_;
    std::string file_;
};

TEST_F(RealWindow, GoToPageHookShowsThatPageAndScreenshotCloses) {
    struct Case {
        const char* gotoPage;
        int expectedPage;  // 1-based
        bool readScreen;
    };
    // 99 on three pages is clamped to the last page.
    for (const Case& c : {Case{"2", 2, true}, Case{"99", 3, false}}) {
        SCOPED_TRACE(std::string("ZORVA_VIEWER_TEST_GOTOPAGE=") + c.gotoPage);
        const std::string shot = dir_.Path(std::string("window-") + c.gotoPage + ".png");
        const ViewerRun run = FinishViewer(
            StartViewer(*display_, dir_, file_,
                        {std::string("ZORVA_VIEWER_TEST_GOTOPAGE=") + c.gotoPage, "ZORVA_VIEWER_TEST_SCREENSHOT=" + shot},
                        c.gotoPage, TempFolder()),
            *display_, dir_, c.readScreen);
        ASSERT_NO_FATAL_FAILURE(ExpectShownAndClosed(run, shot));

        const std::string facts = RunPython(kPictureFacts, {shot, Rgb(kPages[0]), Rgb(kPages[1]), Rgb(kPages[2])});
        int w = 0, h = 0, r = 0, g = 0, b = 0, n[3] = {0, 0, 0};
        ASSERT_EQ(std::sscanf(facts.c_str(), "%d %d %d %d %d %d %d %d", &w, &h, &r, &g, &b, &n[0], &n[1], &n[2]), 8)
            << facts;
        EXPECT_EQ(w, 1000);
        EXPECT_EQ(h, 820);
        const PageColour& want = kPages[c.expectedPage - 1];
        EXPECT_NEAR(r, want.r, 6) << facts;
        EXPECT_NEAR(g, want.g, 6) << facts;
        EXPECT_NEAR(b, want.b, 6) << facts;
        for (int other = 0; other < 3; ++other) {
            if (other == c.expectedPage - 1) continue;
            EXPECT_GT(n[c.expectedPage - 1], n[other]) << facts;
        }

        if (!c.readScreen) continue;
        // One of the last dumps taken while the window was up shows what the
        // picture shows; the newest may be of the screen after it closed.
        ASSERT_FALSE(run.dumps.empty()) << "xwd took no dump while the window ran";
        std::string diffs;
        bool agrees = false;
        for (const std::string& dump : run.dumps) {
            const std::string d = RunPython(kScreenAgrees, {shot, dump});
            diffs += d;
            if (std::atof(d.c_str()) < 2.0) agrees = true;
        }
        EXPECT_TRUE(agrees) << "mean differences of the dumps: " << diffs;
    }
}

// Two processes show a viewer at the same moment with one temporary folder:
// each draws every toolbar icon, and neither leaves a scratch file there.
TEST_F(RealWindow, TwoViewersAtOnceDrawEveryIconAndLeaveNoScratchFile) {
    const std::string shared = TempFolder();
    const std::string shots[2] = {dir_.Path("first.png"), dir_.Path("second.png")};
    ViewerChild children[2];
    for (int i = 0; i < 2; ++i)
        children[i] = StartViewer(*display_, dir_, file_, {"ZORVA_VIEWER_TEST_SCREENSHOT=" + shots[i]},
                                  i == 0 ? "first" : "second", shared);
    ViewerRun runs[2];
    for (int i = 0; i < 2; ++i) runs[i] = FinishViewer(children[i], *display_, dir_, false);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(shots[i]);
        ASSERT_NO_FATAL_FAILURE(ExpectShownAndClosed(runs[i], shots[i]));
        const std::string ink = RunPython(kIconInk, {shots[i], kToolbarSlots});
        std::vector<int> counts;
        for (const std::string& word : testsupport::WordsOf(ink)) counts.push_back(std::atoi(word.c_str()));
        ASSERT_EQ(counts.size(), 22u) << ink;
        for (size_t k = 0; k < counts.size(); ++k) EXPECT_GE(counts[k], 20) << "icon " << k << " of: " << ink;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(shared)) left.push_back(entry.path().filename());
    EXPECT_TRUE(left.empty()) << left.size() << " files left, the first " << (left.empty() ? "" : left[0]);
}

// Without a display the toolkit does not start: the call is refused with 0
// and a reason, and nothing crashes.
TEST_F(RealWindow, WithoutADisplayTheWindowIsRefused) {
    const std::string shot = dir_.Path("never.png");
    const ViewerRun run = FinishViewer(StartViewer(*display_, dir_, file_,
                                                   {"DISPLAY=", "ZORVA_VIEWER_TEST_SCREENSHOT=" + shot}, "nodisplay",
                                                   TempFolder()),
                                       *display_, dir_, false);
    ASSERT_FALSE(run.hung) << run.err;
    EXPECT_EQ(run.status, 1) << "stdout:\n" << run.out << "stderr:\n" << run.err;
    const std::vector<std::string> lines = testsupport::SplitLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0], "0");
    EXPECT_NE(lines[1].find("vwrShowFileW"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("display"), std::string::npos) << lines[1];
    EXPECT_TRUE(ToolkitComplaints(run.err).empty()) << run.err;
    EXPECT_NE(access(shot.c_str(), F_OK), 0);
}

}  // namespace

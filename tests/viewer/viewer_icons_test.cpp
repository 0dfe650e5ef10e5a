// Toolbar icons: every icon key gives a drawing, every toolbar slot with
// an icon renders with real transparency, and viewers in two processes
// render at the same time without meeting each other's scratch files.

#include "viewer/viewer_icons.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "support/oracle.h"
#include "viewer/viewer_toolbar.h"

namespace {

namespace vc = zorva::viewercore;

// Entries of a directory other than "." and "..".
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

// The temporary directory of the library for one test, restored after it.
class PrivateTempDir {
public:
    PrivateTempDir() : path_(dir_.Path("")) {
        if (const char* old = std::getenv("RUZUVADU_TEMP_DIR")) old_ = old, hadOld_ = true;
        ::setenv("RUZUVADU_TEMP_DIR", path_.c_str(), 1);
    }
    ~PrivateTempDir() {
        if (hadOld_)
            ::setenv("RUZUVADU_TEMP_DIR", old_.c_str(), 1);
        else
            ::unsetenv("RUZUVADU_TEMP_DIR");
    }
    const std::string& Path() const { return path_; }

private:
    testsupport::TempDir dir_;
    std::string path_;
    std::string old_;
    bool hadOld_ = false;
};

TEST(ViewerIcons, SvgIsLookedUpWithoutAsciiCase) {
    EXPECT_EQ(zorva::ViewerIconSvg("ZoomIn"), zorva::ViewerIconSvg("zoomin"));
    EXPECT_NE(zorva::ViewerIconSvg("zoomin"), zorva::ViewerIconSvg("zoomout"));
    EXPECT_EQ(zorva::ViewerIconSvg("zoom"), "");
    EXPECT_EQ(zorva::ViewerIconSvg(""), "");
    for (const auto& entry : vc::ToolbarTable()) {
        if (!vc::ToolbarEntryHasIcon(entry)) continue;
        const std::string svg = zorva::ViewerIconSvg(entry.iconKey);
        EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos) << entry.iconKey;
    }
    vc::IconBitmap out;
    EXPECT_FALSE(vc::RenderIcon("zoom", 30, &out));
    EXPECT_FALSE(vc::RenderIcon("open", 0, &out));
    EXPECT_FALSE(vc::RenderIcon("open", 30, nullptr));
    EXPECT_TRUE(out.pixels.empty());
}

TEST(ViewerIcons, EveryToolbarIconHasOpaqueAndClearPixels) {
    PrivateTempDir temp;
    const std::vector<vc::IconBitmap> icons = vc::RenderToolbarIcons(30);
    ASSERT_EQ(icons.size(), 23u);
    for (const auto& entry : vc::ToolbarTable()) {
        if (entry.separator) continue;
        SCOPED_TRACE(entry.tooltip);
        const vc::IconBitmap& icon = icons[size_t(entry.iconIndex)];
        EXPECT_EQ(icon.size, 30);
        if (!vc::ToolbarEntryHasIcon(entry)) {
            EXPECT_TRUE(icon.pixels.empty());
            continue;
        }
        ASSERT_EQ(icon.pixels.size(), 30u * 30 * 4);
        int opaque = 0, clear = 0;
        for (size_t i = 0; i < 900; ++i) {
            const uint8_t* p = &icon.pixels[i * 4];
            if (p[3] >= 250) ++opaque;
            if (p[3] == 0) {
                ++clear;
                // Premultiplied: nothing of a colour where nothing covers.
                EXPECT_EQ(p[0] + p[1] + p[2], 0);
            }
            EXPECT_LE(p[0], p[3] + 2);
            EXPECT_LE(p[2], p[3] + 2);
        }
        EXPECT_GT(opaque, 10);
        EXPECT_GT(clear, 300);
    }
    EXPECT_TRUE(Entries(temp.Path()).empty());
}

TEST(ViewerIcons, OpaqueAccentKeepsItsColour) {
    PrivateTempDir temp;
    vc::IconBitmap icon;
    ASSERT_TRUE(vc::RenderIcon("zoomin", 64, &icon));
    // The plus sign is drawn in the accent #E78829 with lines 4 pixels
    // wide at this size: its fully covered pixels carry that colour.
    int accent = 0;
    for (size_t i = 0; i < 64u * 64; ++i) {
        const uint8_t* p = &icon.pixels[i * 4];
        if (p[3] == 255 && std::abs(p[2] - 0xE7) <= 6 && std::abs(p[1] - 0x88) <= 6 &&
            std::abs(p[0] - 0x29) <= 6)
            ++accent;
    }
    EXPECT_GT(accent, 20);
    EXPECT_EQ(icon.pixels[3], 0) << "the corner is transparent";
}

TEST(ViewerIcons, TwoProcessesRenderAtOnceAndLeaveNoScratchFile) {
    PrivateTempDir temp;
    // A link planted under the old fixed name must be neither followed nor
    // replaced.
    const std::string victim = temp.Path() + "victim.txt";
    testsupport::WriteFile(victim, "keep");
    ASSERT_EQ(::symlink(victim.c_str(), (temp.Path() + "zorva_vwr_icon.bmp").c_str()), 0);
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int round = 0; round < 3; ++round) {
                const auto icons = vc::RenderToolbarIcons(30);
                for (const auto& entry : vc::ToolbarTable())
                    if (vc::ToolbarEntryHasIcon(entry) && icons[size_t(entry.iconIndex)].pixels.empty())
                        ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a viewer process lost icons";
    }
    EXPECT_EQ(testsupport::ReadFile(victim), "keep");
    std::vector<std::string> left = Entries(temp.Path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"victim.txt", "zorva_vwr_icon.bmp"}));
}

}  // namespace

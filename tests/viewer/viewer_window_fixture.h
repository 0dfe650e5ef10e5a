#pragma once

// Small PDF files for the preview window's tests, written through the public
// interface, and a fixture that runs one window over the fake toolkit.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/fake_viewer_toolkit.h"
#include "support/scoped_env.h"
#include "viewer/viewer_commands.h"
#include "viewer/viewer_window.h"
#include "zorva.h"

namespace viewertest {

// One page: a full-page fill of colour (0xRRGGBB) and a line of text.
struct PageSpec {
    uint32_t colour = 0xFFFFFF;
    std::string text;
};

struct FileSpec {
    std::vector<PageSpec> pages;
    std::vector<std::pair<std::string, int>> bookmarks;  // top-level title, page
    std::vector<std::string> layers;
    int linkFromPage1To = 0;  // a link over page 1 (all but a margin) to that page
};

inline constexpr double kPageW = 400;
inline constexpr double kPageH = 500;

// The engine takes colours as 0x00BBGGRR.
inline uint32_t EngineColour(uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

inline bool WritePdf(const std::string& path, const FileSpec& spec) {
    void* pdf = pdfNewPDF();
    if (!pdf) return false;
    bool ok = pdfCreateNewPDFA(pdf, path.c_str()) != 0;
    pdfSetPageCoords(pdf, 1);
    for (size_t i = 0; ok && i < spec.pages.size(); ++i) {
        ok = pdfAppend(pdf) != 0;
        pdfSetPageWidth(pdf, kPageW);
        pdfSetPageHeight(pdf, kPageH);
        pdfSetFillColor(pdf, EngineColour(spec.pages[i].colour));
        pdfRectangle(pdf, ZORVA_FILL, 0, 0, kPageW, kPageH);
        if (!spec.pages[i].text.empty()) {
            pdfSetFillColor(pdf, 0);
            pdfSetFontA(pdf, "Helvetica", 0, 0, 12);
            pdfWriteTextA(pdf, spec.pages[i].text.c_str(), 40, 40);
        }
        if (i == 0 && spec.linkFromPage1To > 0) pdfPageLink(pdf, spec.linkFromPage1To, 20, 20, kPageW - 40, kPageH - 40);
        // Each layer holds a small square of page 1, so the page uses it.
        if (i == 0)
            for (size_t l = 0; l < spec.layers.size(); ++l) {
                const int32_t layer = pdfCreateOCGA(pdf, spec.layers[l].c_str(), nullptr, 1);
                pdfBeginLayer(pdf, layer);
                pdfRectangle(pdf, ZORVA_FILL, 10 + 20.0 * static_cast<double>(l), 10, 10, 10);
                pdfEndLayer(pdf);
            }
        pdfEndPage(pdf);
    }
    for (const auto& [title, page] : spec.bookmarks) pdfAddBookmarkA(pdf, title.c_str(), -1, page, 0);
    if (ok) ok = pdfCloseFile(pdf) != 0;
    pdfDeletePDF(pdf);
    return ok;
}

inline std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
inline const uint16_t* P(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

// A private folder removed at the end.
class TempFolder {
public:
    TempFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "zorva_vwin_XXXXXX").string();
        if (mkdtemp(name.data())) path_ = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

using testsupport::ScopedEnv;

inline FileSpec ThreePages() {
    FileSpec spec;
    spec.pages = {{0xFF0000, "alpha"}, {0x00FF00, "beta"}, {0x0000FF, "gamma needle"}};
    return spec;
}

class ViewerWindowTest : public ::testing::Test {
protected:
    using State = zorva::viewerwin::cocoa::ViewerState;

    std::string File(const std::string& name, const FileSpec& spec) {
        const std::string path = dir_.Path(name);
        EXPECT_TRUE(WritePdf(path, spec)) << path;
        return path;
    }
    // Shows the file over the fake, running body while the window is open.
    bool Show(const std::string& path, const std::function<void(State&)>& body, std::string* why = nullptr) {
        fake_.onModal = [&](testsupport::FakeViewerToolkit&) {
            State* st = zorva::viewerwin::cocoa::ActiveViewer();
            ASSERT_NE(st, nullptr);
            fake_.RunPendingDraws();
            body(*st);
        };
        const std::u16string wide = U16(path);
        std::string reason;
        const bool shown = zorva::viewerwin::vwrShowFileW(P(wide), nullptr, reason);
        if (why) *why = reason;
        return shown;
    }
    testsupport::FakeViewerToolkit::View& V(ZvtView* view) { return *fake_.Get(view); }
    // A command, then the drawing the loop would do after it.
    void Do(State& st, int command) {
        zorva::viewerwin::cocoa::DoCommand(st, command);
        fake_.RunPendingDraws();
    }

    testsupport::FakeViewerToolkit fake_;
    TempFolder dir_;
};

}  // namespace viewertest

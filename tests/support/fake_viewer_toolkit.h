#pragma once

// A headless stand-in for the preview window's toolkit module. It keeps the
// views the window layer makes (kind, frame, text, state), records the
// services asked of it, and lets a test feed events while the window's modal
// loop runs. Creating one puts it in place of the module for the process;
// destroying it goes back to the module.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/viewer_toolkit.h"

namespace testsupport {

class FakeViewerToolkit {
public:
    struct View {
        int kind = 0;
        View* parent = nullptr;
        double x = 0, y = 0, w = 0, h = 0;
        bool hidden = false;
        bool enabled = true;
        std::string text;
        std::string placeholder;
        double knob = 0, value = 0;  // scrollers
        int cursor = -1;
        std::vector<std::pair<std::string, std::vector<int>>> tooltips;  // text, (x, y, w, h)
        std::vector<std::pair<int64_t, std::string>> rows;               // outline (parent id implied)
        std::vector<int64_t> rowParents;
        double scrollY = 0;  // scroll areas
        int redraws = 0;
        int drawn = 0;  // redraws already served by RunPendingDraws
        int focusCount = 0;
    };
    // One drawing operation of a draw event.
    struct DrawOp {
        std::string what;  // "background", "fill", "frame", "pixels", "text", "image"
        double x = 0, y = 0, w = 0, h = 0;
        uint32_t rgb = 0;
        int layout = 0, op = 0;
        int pixelsW = 0, pixelsH = 0, stride = 0;
        std::vector<uint8_t> pixels;  // a copy for "pixels"
        std::string text;
    };
    struct Menu {
        std::string title;
        double x = 0, y = 0;
        std::vector<std::tuple<std::string, int, bool>> items;  // title, tag, checked
    };
    struct Alert {
        int style = 0;
        std::string message;
    };

    FakeViewerToolkit();
    ~FakeViewerToolkit();
    FakeViewerToolkit(const FakeViewerToolkit&) = delete;
    FakeViewerToolkit& operator=(const FakeViewerToolkit&) = delete;

    const ZorvaViewerToolkit* table() const;

    // What init answers, and its reason.
    bool initOk = true;
    std::string initError;
    // Runs inside the modal loop; when it returns with the loop still
    // running, the fake closes the window as a user would.
    std::function<void(FakeViewerToolkit&)> onModal;
    // Answers of the file dialogs ("" cancels).
    std::string openAnswer;
    std::string saveAnswer;
    std::string suggestedName;  // what the save dialog was offered
    int openWithDefaultResult = 1;

    // Recorded services.
    std::vector<Alert> alerts;
    std::vector<Menu> menus;
    std::string clipboard;
    int clipboardSets = 0;
    std::vector<std::string> openedWithDefault;
    std::vector<std::string> pngPaths;
    std::vector<std::string> imagesLoaded;
    int liveImages = 0;
    std::string windowTitle;
    bool windowShown = false;
    int modalRuns = 0;
    int initCalls = 0;

    // Views.
    ZvtWindow* window() const;
    ZvtView* root() const;
    View* Get(ZvtView* view) const;
    ZvtView* focus() const;
    // Live views of a kind in creation order.
    std::vector<ZvtView*> ViewsOfKind(int kind) const;
    int liveViews() const;

    // Events fed to the window layer. Each one ends as a turn of the loop
    // would: the views marked for drawing are drawn (RunPendingDraws).
    std::vector<DrawOp> Draw(ZvtView* view);
    void RunPendingDraws();
    void Mouse(ZvtView* view, int kind, double x, double y, uint32_t modifiers = 0);
    void Wheel(ZvtView* view, double dy, bool precise, uint32_t modifiers = 0);
    // Key to the focused view; true when the window layer handled it.
    bool Key(uint32_t key, uint32_t modifiers = 0);
    void Activate(ZvtView* field);
    void TypeText(ZvtView* field, const std::string& text);
    void Scroller(ZvtView* scroller, int part, double value);
    void ChooseMenuItem(int tag);
    void ChooseRow(ZvtView* outline, int64_t row);
    void ResizeWindow(double w, double h);
    void CloseWindow();
    // Timers pending now, oldest first; FireTimer fires one (by its delay).
    std::vector<double> PendingTimers() const;
    bool FireTimer(double seconds);
    // Fires pending timers until none remains or count were fired.
    void FireAllTimers(int count = 100);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport

/*
 * Runs the preview window's commands: a command number is mapped to an action number, and one
 * switch carries that action out on the shared ViewerState. Zoom, scale, rotation and layout
 * changes work on the page cache, update the scroll offsets kept in that state and then meet at
 * the Refresh after the switch. The other actions return early, having called what they need
 * themselves. Menus, alerts and file dialogs go through the toolkit table st.tk, and saving copies
 * the file on disk.
 */
#include "viewer/viewer_commands.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "viewer/viewer_panels.h"
#include "viewer/viewer_rules.h"
#include "viewer/viewer_toolbar.h"
#include "zorva.h"

namespace zorva::viewerwin::cocoa {

namespace {

constexpr size_t kPathCapacity = 4096;

// "/a/b.pdf" gives "b.pdf"; a path without a slash comes back whole, and one ending in a slash
// gives "".
std::string LastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Both names one existing file (the same device and inode).
bool SameFile(const std::string& a, const std::string& b) {
    // stat follows symbolic links, so a link to the open file counts as that file. A destination
    // that does not exist yet fails here and gives false, which lets the copy go ahead.
    struct stat sa {}, sb {};
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void ShowLayersMenu(ViewerState& st) {
    const std::vector<viewercore::LayerInfo> layers = viewercore::LoadLayers(st.doc.pdf);
    if (layers.empty()) {
        st.tk->alert(st.window, ZVT_ALERT_INFO, kNoLayersMessage);
        return;
    }
    // The list only grows, so flags set earlier survive; added layers start at 0, which means
    // shown.
    if (st.layerHidden.size() < layers.size()) st.layerHidden.resize(layers.size(), 0);
    std::vector<std::string> titles;
    titles.reserve(layers.size());
    std::vector<ZvtMenuItem> items;
    for (const viewercore::LayerInfo& layer : layers) {
        titles.push_back(layer.name.empty() ? std::string("Layer") : layer.name);
        // Handles count from 1 and the flags from 0: handle 3 reads layerHidden[2]. A handle
        // outside the flags falls back to the state LoadLayers reported.
        const bool hidden = layer.handle >= 1 && static_cast<size_t>(layer.handle) <= st.layerHidden.size()
                                ? st.layerHidden[static_cast<size_t>(layer.handle - 1)] != 0
                                : layer.hidden;
        items.push_back(ZvtMenuItem{nullptr, layer.handle, hidden ? 0 : 1});
    }
    // The title pointers are taken only once titles is complete, since a growing vector could move
    // its strings. The vector has to live until menu_popup has been called.
    for (size_t i = 0; i < items.size(); ++i) items[i].title = titles[i].c_str();
    // Stays 0, the left edge, when no slot holds the layers button.
    double x = 0;
    const auto& table = viewercore::ToolbarTable();
    for (const ToolbarSlot& slot : st.slots)
        if (static_cast<size_t>(slot.button) < table.size() && table[static_cast<size_t>(slot.button)].id == kCmdLayers) {
            x = slot.x;
            break;
        }
    if (st.toolbarView)
        st.tk->menu_popup(st.toolbarView, x, kToolbarHeight, "Layers", static_cast<int32_t>(items.size()),
                          items.data());
}

void OpenAnother(ViewerState& st) {
    char chosen[kPathCapacity] = {};
    // A cancelled dialog or an empty choice leaves the open document as it is.
    if (!st.tk->open_file_dialog(st.window, "pdf", chosen, sizeof chosen) || chosen[0] == 0) return;
    const std::string path = chosen;
    OpenPath(st, path);
    if (st.window) st.tk->window_set_title(st.window, DefaultTitle(path).c_str());
    Refresh(st);
}

// Copies from st.path, so view state such as rotation or hidden layers does not reach the saved
// file.
void SaveAs(ViewerState& st) {
    if (st.path.empty()) {
        st.tk->alert(st.window, ZVT_ALERT_INFO, kNoDocumentMessage);
        return;
    }
    char chosen[kPathCapacity] = {};
    if (!st.tk->save_file_dialog(st.window, "pdf", LastComponent(st.path).c_str(), chosen, sizeof chosen) ||
        chosen[0] == 0)
        return;
    if (!SaveCopy(st.path, chosen)) st.tk->alert(st.window, ZVT_ALERT_CRITICAL, kWriteFailedMessage);
}

}  // namespace

bool SaveCopy(const std::string& source, const std::string& dest) {
    // Saving onto the open file itself would remove it before the copy.
    if (SameFile(source, dest)) return true;
    // The source is opened before dest is removed, so an unreadable source leaves an existing dest
    // in place.
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    std::remove(dest.c_str());
    std::ofstream out(dest, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << in.rdbuf();
    // Pushes the buffered bytes out now, so that a write error such as a full disk shows in the
    // stream state tested next.
    out.flush();
    return static_cast<bool>(out) && !in.bad();
}

void DoCommand(ViewerState& st, int command) {
    void* cache = st.doc.cache;
    int w = 0, h = 0;
    PageAreaSize(st, w, h);
    switch (CommandAction(command)) {
        case 1:
            GoPage(st, 1);
            return;
        case 2:
            if (cache) GoPage(st, CurrentPage(st) - 1);
            return;
        case 3:
            GoPage(st, CurrentPage(st) + 1);
            return;
        case 4:
            GoPage(st, st.doc.pageCount);
            return;
        case 5:
        case 6:
            if (!cache) return;
            // The factors are reciprocal, 0.8 * 1.25 = 1, so a step in undoes a step out as long
            // as ZoomBy applies both in full.
            viewercore::ZoomBy(cache, CommandAction(command) == 5 ? 0.8 : 1.25, w, h, &st.scrollX, &st.scrollY);
            break;
        case 7:
            if (!cache) return;
            viewercore::ZoomActual(cache, w, h, &st.scrollX, &st.scrollY);
            break;
        case 8:
        case 9:
        case 10:
            if (!cache) return;
            // Actions 8, 9 and 10 become scale modes 0, 1 and 2.
            viewercore::SetScale(cache, CommandAction(command) - 8, w, h, &st.scrollX, &st.scrollY);
            break;
        case 11:
        case 12:
            if (!cache) return;
            // The returned rotation must be stored, because the next turn starts from it.
            st.doc.rotation = viewercore::Rotate(cache, st.doc.rotation, CommandAction(command) == 11 ? -90 : 90, w,
                                                 h, &st.scrollX, &st.scrollY);
            break;
        case 14:
            if (!cache) return;
            st.doc.singlePage =
                viewercore::ToggleLayout(cache, st.doc.singlePage, st.doc.pageCount, &st.scrollX, &st.scrollY);
            break;
        case 13:
            st.handTool = !st.handTool;
            // Switching to the hand tool ends a selection in progress and clears its marking.
            if (st.handTool && st.selecting && cache) {
                st.selecting = false;
                rasClearSelection(cache);
            }
            RedrawPageView(st);
            RedrawToolbar(st);
            UpdateCursor(st);
            return;
        case 15:
            ShowLayersMenu(st);
            return;
        case 16:
            OpenAnother(st);
            return;
        case 17:
        case 18: {
            const bool bookmarks = CommandAction(command) == 17;
            bool& flag = bookmarks ? st.showBookmarks : st.showThumbs;
            // Read before the flip: switching one panel on clears the other's flag, while
            // switching it off leaves the other flag alone.
            const bool wasOff = !flag;
            flag = !flag;
            if (wasOff) (bookmarks ? st.showThumbs : st.showBookmarks) = false;
            if (st.panels) {
                if (bookmarks)
                    st.panels->ToggleBookmarks();
                else
                    st.panels->ToggleThumbs();
            }
            Relayout(st);
            RedrawToolbar(st);
            return;
        }
        case 19:
            st.showFind = !st.showFind;
            if (st.panels) st.panels->ToggleFind();
            Relayout(st);
            return;
        case 20:
            if (!st.path.empty()) st.tk->open_with_default_app(st.path.c_str());
            return;
        case 21:
            SaveAs(st);
            return;
        default:
            return;
    }
    // Reached only by the cases that break, those that changed how the pages are shown.
    Refresh(st);
}

void DispatchToolbarCommand(ViewerState& st, int command) {
    if (!IsToolbarCmd(command)) return;
    DoCommand(st, command);
    // Tests the command itself and not its action; closing the find panel with it leaves the focus
    // alone too.
    if (command != kCmdFind && st.pageView) st.tk->view_focus(st.pageView);
}

}  // namespace zorva::viewerwin::cocoa

/*
 * Supplies the toolbar's contents and the lookups from a command number to its icon slot and
 * action number, plus the keyboard shortcuts. One static row list is the source of the table, and
 * its order fixes both the button order and the icon slots. Shortcuts carry the same command
 * numbers as buttons, so CommandAction serves both. The shared table is built on first use and
 * then only read.
 */
#include "viewer/viewer_toolbar.h"

namespace zorva::viewerwin {

std::vector<TBtn> BuildButtons() {
    struct Row {
        int id;
        const char* icon;
        const char* tip;
        bool toggle;
    };
    // id 0 is a separator.
    static constexpr Row kRows[] = {
        {kCmdOpen, "open", "Open", false},
        {0, "", "", false},
        {kCmdFirstPage, "first", "First page", false},
        {kCmdPrevPage, "prev", "Previous page", false},
        {kCmdPageBox, "", "Current page", false},
        {kCmdNextPage, "next", "Next page", false},
        {kCmdLastPage, "last", "Last page", false},
        {0, "", "", false},
        {kCmdZoomOut, "zoomout", "Zoom out", false},
        {kCmdZoomIn, "zoomin", "Zoom in", false},
        {kCmdActualSize, "actual", "Actual size", false},
        {0, "", "", false},
        {kCmdFitWidth, "fitwidth", "Fit width", false},
        {kCmdFitHeight, "fitheight", "Fit height", false},
        {kCmdFitPage, "fitpage", "Fit page", false},
        {0, "", "", false},
        {kCmdRotateLeft, "rotateleft", "Rotate left", false},
        {kCmdRotateRight, "rotateright", "Rotate right", false},
        {0, "", "", false},
        {kCmdHand, "hand", "Hand tool (pan)", true},
        {kCmdPageLayout, "pagelayout", "Single / continuous page", true},
        {0, "", "", false},
        {kCmdBookmarks, "bookmarks", "Bookmarks", false},
        {kCmdThumbnails, "thumbnails", "Thumbnails", false},
        {kCmdLayers, "layers", "Layers", false},
        {kCmdFind, "find", "Find", false},
        {0, "", "", false},
        {kCmdPrint, "print", "Print", false},
        {kCmdSave, "save", "Save", false},
        {kCmdExportPdf, "pdf", "Export PDF", false},
    };
    std::vector<TBtn> table;
    table.reserve(std::size(kRows));
    // Counts buttons only, so slots lag behind table positions: Open has slot 0, the separator
    // none, First page slot 1. The page box has no icon key but still takes slot 3. Inserting a
    // button shifts the slot of every later one, so whatever is indexed by slot must follow the
    // same order.
    int slot = 0;
    for (const Row& r : kRows) {
        TBtn b;
        b.id = r.id;
        b.separator = r.id == 0;
        b.iconKey = r.icon;
        b.tooltip = r.tip;
        b.toggle = r.toggle;
        b.iconIndex = b.separator ? -1 : slot++;
        table.push_back(std::move(b));
    }
    return table;
}

// Linear scan where the first match wins. Separators are skipped, so command 0 gives -1, as does a
// command absent from the table.
int IconIdxForCmd(int command, const std::vector<TBtn>& table) {
    for (const TBtn& b : table)
        if (!b.separator && b.id == command) return b.iconIndex;
    return -1;
}

// Tests the range only. Unassigned numbers inside it, such as 105 or 130, pass too, so a true
// result does not prove that a button or an action exists.
bool IsToolbarCmd(int command) { return command >= 101 && command <= 163; }

// Action numbers follow their own order, not that of the command values: Layers (153) is 15 while
// Open (160) is 16. The page box has no case and yields 0, like an unknown command.
int CommandAction(int command) {
    switch (command) {
        case kCmdFirstPage:
            return 1;
        case kCmdPrevPage:
            return 2;
        case kCmdNextPage:
            return 3;
        case kCmdLastPage:
            return 4;
        case kCmdZoomOut:
            return 5;
        case kCmdZoomIn:
            return 6;
        case kCmdActualSize:
            return 7;
        case kCmdFitWidth:
            return 8;
        case kCmdFitHeight:
            return 9;
        case kCmdFitPage:
            return 10;
        case kCmdRotateLeft:
            return 11;
        case kCmdRotateRight:
            return 12;
        case kCmdHand:
            return 13;
        case kCmdPageLayout:
            return 14;
        case kCmdLayers:
            return 15;
        case kCmdOpen:
            return 16;
        case kCmdBookmarks:
            return 17;
        case kCmdThumbnails:
            return 18;
        case kCmdFind:
            return 19;
        case kCmdPrint:
            return 20;
        case kCmdSave:
        // Save and Export PDF share one action, so the action number alone cannot tell them apart.
        case kCmdExportPdf:
            return 21;
        default:
            return 0;
    }
}

// 0x6B and 0x6D are the keypad's virtual keys; plus and minus on the main key row have other codes
// and do not match here.
std::vector<Accel> AcceleratorTable() {
    return {
        {kAccelVirtControl, 0x4F, kCmdOpen},   {kAccelVirtControl, 0x46, kCmdFind},
        {kAccelVirtControl, 0x50, kCmdPrint},  {kAccelVirtControl, 0x53, kCmdSave},
        {kAccelVirtControl, 0x6B, kCmdZoomIn}, {kAccelVirtControl, 0x6D, kCmdZoomOut},
    };
}

}  // namespace zorva::viewerwin

namespace zorva::viewercore {

const std::vector<viewerwin::TBtn>& ToolbarTable() {
    // A function-local static is initialised once even when several threads make the first call,
    // and the returned reference stays valid until static objects are destroyed at exit.
    static const std::vector<viewerwin::TBtn> table = viewerwin::BuildButtons();
    return table;
}

// False for the page box as well as for separators, although the page box has a valid iconIndex;
// test this rather than iconIndex before drawing an icon.
bool ToolbarEntryHasIcon(const viewerwin::TBtn& entry) { return !entry.separator && !entry.iconKey.empty(); }

}  // namespace zorva::viewercore

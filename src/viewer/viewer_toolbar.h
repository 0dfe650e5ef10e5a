#pragma once

// The viewer's command numbers, its toolbar table and the pure rules over
// them, and the keyboard accelerators of the core.

#include <cstdint>
#include <string>
#include <vector>

namespace zorva::viewerwin {

// Command numbers (toolbar buttons and menu items).
enum Cmd : int {
    kCmdFirstPage = 101,
    kCmdPrevPage = 102,
    kCmdNextPage = 103,
    kCmdLastPage = 104,
    kCmdPageBox = 106,
    kCmdZoomOut = 110,
    kCmdZoomIn = 111,
    kCmdActualSize = 112,
    kCmdFitWidth = 120,
    kCmdFitHeight = 121,
    kCmdFitPage = 122,
    kCmdRotateLeft = 140,
    kCmdRotateRight = 141,
    kCmdHand = 142,
    kCmdPageLayout = 143,
    kCmdBookmarks = 150,
    kCmdThumbnails = 151,
    kCmdFind = 152,
    kCmdLayers = 153,
    kCmdOpen = 160,
    kCmdPrint = 161,
    kCmdSave = 162,
    kCmdExportPdf = 163,
};

// One toolbar entry; a separator has id 0 and iconIndex -1.
struct TBtn {
    int id = 0;
    std::string iconKey;
    std::string tooltip;
    bool separator = false;
    bool toggle = false;  // drawn pressed while its mode is on
    int iconIndex = -1;
};

// The toolbar table: 30 entries, icon slots 0..22 in table order.
std::vector<TBtn> BuildButtons();
// iconIndex of the first button with that command, -1 when none.
int IconIdxForCmd(int command, const std::vector<TBtn>& table);
// 101 <= command <= 163.
bool IsToolbarCmd(int command);
// The action number of a command (1..21), 0 for anything else.
int CommandAction(int command);

// A keyboard accelerator: flags 9 = virtual key with Control.
struct Accel {
    uint16_t flags = 0;
    uint16_t key = 0;
    uint16_t command = 0;
};
inline constexpr uint16_t kAccelVirtControl = 9;
// The six accelerators: Control+O, F, P, S, keypad plus and minus.
std::vector<Accel> AcceleratorTable();

}  // namespace zorva::viewerwin

namespace zorva::viewercore {

// The process-wide table, built once.
const std::vector<viewerwin::TBtn>& ToolbarTable();
// Not a separator and a non-empty icon key.
bool ToolbarEntryHasIcon(const viewerwin::TBtn& entry);

}  // namespace zorva::viewercore

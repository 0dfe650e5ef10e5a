#pragma once

// The one command dispatcher of the preview window: every toolbar button,
// shortcut and arrow key ends here.

#include "viewer/viewer_window.h"

namespace zorva::viewerwin::cocoa {

inline constexpr const char* kNoLayersMessage = "This document has no optional-content layers.";
inline constexpr const char* kNoDocumentMessage = "No document is open.";
inline constexpr const char* kWriteFailedMessage = "Could not write the file.";

// Does what the command means; an unknown command does nothing.
void DoCommand(ViewerState& st, int command);
// DoCommand for toolbar commands (101..163), then the page view takes the
// focus again unless the command was find.
void DispatchToolbarCommand(ViewerState& st, int command);

// Copies the open file to dest byte for byte, replacing what is there; the
// open file itself is left as it is. false when the copy failed.
bool SaveCopy(const std::string& source, const std::string& dest);

}  // namespace zorva::viewerwin::cocoa

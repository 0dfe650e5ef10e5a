#pragma once

// Reaching the preview window's toolkit module. The library links no window
// toolkit: at first use the module beside the library is loaded and its one
// entry asked for the toolkit table. Tests put a table of their own in place.

#include <string>

#include "viewer/viewer_toolkit.h"

namespace zorva::viewerwin {

// File name of the module, looked for in the directory of the library.
inline constexpr const char* kViewerModuleName = "libzorva-viewer.so";

// The started toolkit: loads the module on first use and starts it (init).
// Null with the reason in why when the module is missing, lacks the entry or
// this table version, or cannot start (no display). A table that started is
// kept for the process; a failure is tried again at the next call.
const ZorvaViewerToolkit* AcquireToolkit(std::string& why);

// Puts a toolkit table in place of the module for the whole process (tests);
// null goes back to the module. The table is started by AcquireToolkit as a
// module's would be, and not owned.
void SetToolkitForTesting(const ZorvaViewerToolkit* toolkit);

}  // namespace zorva::viewerwin

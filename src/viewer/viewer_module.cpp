/*
 * Finds, checks and starts the window toolkit table, either the module's or one set by a test.
 * AcquireToolkit runs under one lock: a test table takes precedence, then a module table that has
 * already started, and otherwise LoadModule and Start are tried. A module that loaded but failed
 * later stays open in gModule, so the next attempt resumes at the entry lookup.
 */
#include "viewer/viewer_module.h"

#include <dlfcn.h>

#include <mutex>

namespace zorva::viewerwin {

namespace {

// The window runs on the main thread only, but a refused call from another
// thread may still come here first; the lock keeps the load itself sound.
std::mutex gLoadLock;
const ZorvaViewerToolkit* gTestToolkit = nullptr;
// Belongs to the current test table and is reset whenever that is replaced, so init runs again
// even for the same table.
bool gTestStarted = false;
const ZorvaViewerToolkit* gModuleToolkit = nullptr;
void* gModule = nullptr;

// The directory of the file holding this code (the library, or a program
// linked with the library's static form), ending with "/"; "" when unknown.
std::string OwnDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&AcquireToolkit), &info) == 0 || !info.dli_fname) return {};
    const std::string file = info.dli_fname;
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

bool Start(const ZorvaViewerToolkit* toolkit, std::string& why) {
    if (!toolkit->init || toolkit->init() == 0) {
        const char* reason = toolkit->last_error ? toolkit->last_error() : nullptr;
        why = std::string("the window toolkit could not start: ") +
              (reason && *reason ? reason : "no display is available");
        return false;
    }
    return true;
}

const ZorvaViewerToolkit* LoadModule(std::string& why) {
    if (!gModule) {
        const std::string dir = OwnDirectory();
        const std::string path = dir + kViewerModuleName;
        // Clears any older error, so that the text fetched after a failed dlopen belongs to this
        // load.
        dlerror();
        // RTLD_NOW makes unresolved symbols fail here, where a reason can be reported, and not at
        // a later call.
        gModule = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!gModule) {
            const char* reason = dlerror();
            why = std::string("the viewer module ") + kViewerModuleName + " could not be loaded from " +
                  (dir.empty() ? std::string("the library's directory") : "\"" + dir + "\"") + ": " +
                  (reason ? reason : "unknown reason");
            return nullptr;
        }
    }
    auto entry = reinterpret_cast<ZorvaViewerToolkitEntry>(dlsym(gModule, ZORVA_VIEWER_TOOLKIT_ENTRY));
    if (!entry) {
        why = std::string("the viewer module has no entry ") + ZORVA_VIEWER_TOOLKIT_ENTRY;
        return nullptr;
    }
    const ZorvaViewerToolkit* toolkit = entry(ZORVA_VIEWER_TOOLKIT_ABI);
    // The version must match exactly, but a table larger than this struct is accepted.
    if (!toolkit || toolkit->abi_version != ZORVA_VIEWER_TOOLKIT_ABI || toolkit->size < sizeof(ZorvaViewerToolkit)) {
        why = "the viewer module does not provide this library's toolkit interface (version " +
              std::to_string(ZORVA_VIEWER_TOOLKIT_ABI) + ")";
        return nullptr;
    }
    return toolkit;
}

}  // namespace

const ZorvaViewerToolkit* AcquireToolkit(std::string& why) {
    std::lock_guard<std::mutex> lock(gLoadLock);
    if (gTestToolkit) {
        if (!gTestStarted) gTestStarted = Start(gTestToolkit, why);
        return gTestStarted ? gTestToolkit : nullptr;
    }
    if (gModuleToolkit) return gModuleToolkit;
    const ZorvaViewerToolkit* toolkit = LoadModule(why);
    if (!toolkit || !Start(toolkit, why)) return nullptr;
    // Stored after a successful start only; later calls then skip init.
    gModuleToolkit = toolkit;
    return toolkit;
}

void SetToolkitForTesting(const ZorvaViewerToolkit* toolkit) {
    std::lock_guard<std::mutex> lock(gLoadLock);
    gTestToolkit = toolkit;
    gTestStarted = false;
}

}  // namespace zorva::viewerwin

#pragma once

// Records what a document's error callback receives: every call, and the
// code, flags and message of the last one. Public header only, so tests of
// the exports may use it.

#include <cstdint>
#include <string>

namespace testsupport {

struct ErrorSeen {
    int calls = 0;
    int32_t code = -1;
    int32_t flags = 0;
    std::string message;

    // The callback to hand to pdfSetOnErrorProc with this record as user data.
    static int32_t Remember(void* user, int32_t code, const char* message, int32_t flags) {
        auto* seen = static_cast<ErrorSeen*>(user);
        ++seen->calls;
        seen->code = code;
        seen->flags = flags;
        seen->message = message ? message : "";
        return 0;
    }
};

}  // namespace testsupport

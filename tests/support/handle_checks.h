#pragma once

#include <cstdint>
#include <string>

// What every export of the document lifecycle must do with a handle that is
// not a live document: give its failure value.

namespace testsupport {

// One gtest failure per lifecycle export that does not fail on handle.
void ExpectLifecycleExportsFail(void* handle);

// The newest entry of a document's error log: message, code and flags;
// empty when the log is empty.
struct Logged {
    std::string message;
    int32_t code = 0;
    int32_t flags = 0;
};
Logged LastLogged(void* pdf);

}  // namespace testsupport

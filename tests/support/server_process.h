#pragma once

// Stopping a server a test started, and putting back the environment the
// test pointed at it.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Variables as they were before a test changed them; nullopt: unset.
using SavedEnv = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Ends the process with SIGTERM and reaps it; pid becomes -1. Nothing for
// a pid of 0 or less.
void StopServerProcess(pid_t& pid);

// Puts every saved variable back as it was.
void RestoreEnv(const SavedEnv& saved);

}  // namespace testsupport

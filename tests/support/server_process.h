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

// Starts program with argv (null-terminated) as a child that is ended when
// the calling thread goes, so a test that aborts leaves no server behind:
// stdin from /dev/null, stdout and stderr into log, and inheritFd (when 0
// or more) left open across exec. The pid, or -1 with errno set.
pid_t SpawnServerProcess(const char* program, char* const argv[], const std::string& log, int inheritFd = -1);

// Ends the process with SIGTERM and reaps it; pid becomes -1. Nothing for
// a pid of 0 or less.
void StopServerProcess(pid_t& pid);

// Puts every saved variable back as it was.
void RestoreEnv(const SavedEnv& saved);

}  // namespace testsupport

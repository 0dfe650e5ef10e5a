#pragma once

// Runs a piece of a test in a child process, for work that may crash it
// (stack overflow) or that needs limits the test process must not take on.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace testsupport {

// fn's result (0..254) when run in a child after prepare; -1 when the child
// died or fn threw.
inline int RunInChild(const std::function<int()>& fn, const std::function<void()>& prepare = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        int result = -1;
        try {
            if (prepare) prepare();
            result = fn();
        } catch (...) {
        }
        _exit(result < 0 ? 255 : result);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

// For the child of RunInChild: caps its address space at what it already
// uses plus extra bytes, so a runaway allocation fails instead of taking
// the machine. The sanitizer build keeps its own limits.
inline void LimitAddressSpaceAbove(rlim_t extra) {
#if !defined(__SANITIZE_ADDRESS__)
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extra;
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
#else
    (void)extra;
#endif
}

}  // namespace testsupport

#pragma once

// Runs a piece of a test in a child process, for work that may crash it
// (stack overflow) or that needs limits the test process must not take on.

#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace testsupport

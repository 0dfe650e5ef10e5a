#include "support/server_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

namespace testsupport {

void StopServerProcess(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

void RestoreEnv(const SavedEnv& saved) {
    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

}  // namespace testsupport

/*
 * Starts a server as a child process, ends it and puts environment variables back. The pid from
 * SpawnServerProcess is what StopServerProcess takes and resets to -1, so stopping twice does
 * nothing.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testsupport {

pid_t SpawnServerProcess(const char* program, char* const argv[], const std::string& log, int inheritFd) {
    const pid_t parent = getpid();
    // fork rather than posix_spawn, for the death signal; everything the
    // child needs is made before it, and only async-signal-safe calls follow.
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl ran would never trigger the signal; a changed parent pid
        // reveals that case.
        if (getppid() != parent) _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
        // Clears close-on-exec, since execve would otherwise close the descriptor.
        if (inheritFd >= 0 && fcntl(inheritFd, F_SETFD, 0) != 0) _exit(127);
        execve(program, argv, environ);
        _exit(127);
    }
    return pid;
}

void StopServerProcess(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would stay a zombie.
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

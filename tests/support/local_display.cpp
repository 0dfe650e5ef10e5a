/*
 * Runs Xvfb as a child process, learns its display number through a pipe and captures its screen
 * with xwd and ImageMagick. The constructor changes the environment only after the server has
 * reported its display, so a failed start leaves DISPLAY as it was. Start() leaves the PID for
 * Stop() and the number for the screen dumps, and the destructor stops the server before it
 * restores the variables.
 */
#include "support/local_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace testsupport {

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXwd = "/usr/bin/xwd";

// An unreadable log and an empty one give the same placeholder, so the failure message always says
// something.
std::string ReadLog(const std::string& path) {
    if (access(path.c_str(), R_OK) != 0) return "(no output)";
    const std::string text = ReadFile(path);
    return text.empty() ? "(no output)" : text;
}

}  // namespace

std::string LocalDisplay::MissingTool() {
    if (access(kXvfb, X_OK) != 0) return "Xvfb";
    if (access(kXwd, X_OK) != 0) return "xwd";
    // convert is called by bare name elsewhere too, so it is tried by running it instead of
    // checking a fixed path.
    if (RunTool({"convert", "-version"}).status != 0) return "convert";
    return "";
}

bool LocalDisplay::UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

LocalDisplay::LocalDisplay() {
    Start();
    if (!problem_.empty()) return;
    for (const char* name : {"DISPLAY", "NO_AT_BRIDGE"}) {
        const char* value = std::getenv(name);
        // An empty optional marks a variable that was not set.
        savedEnv_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("DISPLAY", Display().c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
}

void LocalDisplay::Start() {
    int fds[2];
    // Close-on-exec keeps both ends out of other programs the process starts. The server needs the
    // write end under the very number given to -displayfd, so that descriptor is passed to
    // SpawnServerProcess as well.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        problem_ = std::string("no pipe for Xvfb: ") + std::strerror(errno);
        return;
    }
    const std::string log = dir_.Path("xvfb.log");
    const std::string fdText = std::to_string(fds[1]);
    const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    char* argv[] = {const_cast<char*>(kXvfb),       const_cast<char*>("-displayfd"), const_cast<char*>(fdText.c_str()),
                    const_cast<char*>("-screen"),   const_cast<char*>("0"),          const_cast<char*>(screen.c_str()),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),        nullptr};
    // The server writes its display number to the write end.
    const pid_t pid = SpawnServerProcess(kXvfb, argv, log, fds[1]);
    // While this process held a write end, read would never see the end of the pipe if the server
    // died, and the loop would sit out its timeout.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        problem_ = std::string("Xvfb could not be started: ") + std::strerror(errno);
        return;
    }
    pid_ = pid;
    // The server writes its display number and a line feed once it accepts
    // clients; it closes the pipe without one when it fails. A minute
    // bounds a server that neither starts nor fails.
    std::string text;
    // The number may arrive in pieces, so bytes are gathered up to the line feed. Interrupted
    // calls are repeated; a timeout, an error or a closed pipe leaves the loop with whatever came,
    // for the check below to judge.
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 60000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // "99" followed by a line feed gives 99. Without the line feed it is refused, since the number
    // might be cut short. number_ stays -1 on refusal.
    if (text.empty() || end == text.c_str() || *end != '\n' || number < 0 || number > 65535) {
        problem_ = "Xvfb did not report a display: " + ReadLog(log);
        Stop();
        return;
    }
    number_ = static_cast<int>(number);
}

bool LocalDisplay::DumpScreenPng(const std::string& path, std::string* why) const {
    if (number_ < 0) {
        if (why) *why = "no display";
        return false;
    }
    const std::string dump = path + ".xwd";
    const ToolResult shot = RunTool({kXwd, "-root", "-silent", "-display", Display(), "-out", dump});
    if (shot.status != 0) {
        if (why) *why = "xwd failed: " + shot.output;
        return false;
    }
    // The prefixes fix both formats whatever the file names end in. The intermediate dump is
    // removed before the status is looked at, so it goes after a failed conversion too.
    const ToolResult converted = RunTool({"convert", "xwd:" + dump, "png:" + path});
    unlink(dump.c_str());
    if (converted.status != 0) {
        if (why) *why = "convert failed: " + converted.output;
        return false;
    }
    return true;
}

void LocalDisplay::Stop() { StopServerProcess(pid_); }

LocalDisplay::~LocalDisplay() {
    Stop();
    // After a failed start nothing was saved, so the list is empty here.
    RestoreEnv(savedEnv_);
}

}  // namespace testsupport

#pragma once

// A private X server for the tests of real windows: Xvfb from the system's
// packages on a display number of its own choosing (-displayfd), one
// 1280 x 1024 screen of 24-bit colour, no TCP listener. While it lives the
// process's DISPLAY names it and NO_AT_BRIDGE=1 keeps the toolkit from
// looking for an accessibility bus; both are put back when it goes. The
// server is stopped by its PID when the object goes, also when a test fails,
// and it ends by itself when the thread that started it dies.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/oracle.h"
#include "support/server_process.h"

namespace testsupport {

class LocalDisplay {
public:
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;

    // The missing program ("Xvfb", "xwd"), else empty.
    static std::string MissingTool();
    // CI=true.
    static bool UnderCi();

    LocalDisplay();
    ~LocalDisplay();
    LocalDisplay(const LocalDisplay&) = delete;
    LocalDisplay& operator=(const LocalDisplay&) = delete;

    // What went wrong when the server could not be started.
    const std::string& Problem() const { return problem_; }
    // ":<number>"
    std::string Display() const { return ":" + std::to_string(number_); }

    // `xwd -root` of the screen now, as a PNG file at path (through
    // ImageMagick); false with the tools' words in why.
    bool DumpScreenPng(const std::string& path, std::string* why = nullptr) const;

    // Stops the server now.
    void Stop();

private:
    void Start();

    TempDir dir_;
    std::string problem_;
    pid_t pid_ = -1;
    int number_ = -1;
    SavedEnv savedEnv_;
};

}  // namespace testsupport

// Skips the test when Xvfb or xwd is missing, except under CI where they
// must be there.
#define ZORVA_NEED_LOCAL_DISPLAY()                                                                            \
    do {                                                                                                      \
        const std::string zorvaMissing = testsupport::LocalDisplay::MissingTool();                            \
        if (!zorvaMissing.empty()) {                                                                          \
            if (testsupport::LocalDisplay::UnderCi()) FAIL() << zorvaMissing << " is needed for this test";   \
            GTEST_SKIP() << zorvaMissing << " is missing (packages xvfb, xauth, x11-apps and imagemagick)";   \
        }                                                                                                     \
    } while (0)

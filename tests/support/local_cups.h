#pragma once

// A private CUPS scheduler for the printing tests and benchmarks: cupsd
// from the system's packages, run in the foreground on a free port of
// 127.0.0.1 with every file of its own (configuration, spool, logs, state,
// printcap) in a temporary directory, and two queues made from a small PPD
// whose backend captures each job (its file, title, copies and options)
// instead of printing it. While it lives, the process talks to it alone:
// CUPS_SERVER names it, HOME and TMPDIR are folders of its own, PRINTER and
// LPDEST are unset; all four are put back when it goes. The scheduler is
// stopped by its PID when the object goes, also when a test fails, and it
// ends by itself when the thread that started it dies (a test that aborts).
// The system's own CUPS configuration and scheduler are never touched.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/server_process.h"

namespace testsupport {

// One job as the capture backend received it.
struct CapturedJob {
    int id = 0;
    std::string queue;    // the queue that printed it
    std::string file;     // path of the captured document
    std::string title;    // argv 3
    std::string copies;   // argv 4
    std::string options;  // argv 5: name=value pairs separated by blanks
};

class LocalCups {
public:
    // The queues: the first is the default destination.
    static constexpr const char* kDefaultQueue = "ZorvaFront";
    static constexpr const char* kOtherQueue = "ZorvaBack";
    // Display texts of the fixture PPD, in its order (UTF-8).
    static const std::vector<std::string>& TrayTexts();
    static const std::vector<std::string>& MediaTexts();

    // The missing program ("cupsd", "lpadmin", "lpstat", "lpoptions"), else empty.
    static std::string MissingTool();
    // CI=true.
    static bool UnderCi();

    LocalCups();
    ~LocalCups();
    LocalCups(const LocalCups&) = delete;
    LocalCups& operator=(const LocalCups&) = delete;

    // What went wrong when the scheduler or its queues could not be set up.
    const std::string& Problem() const { return problem_; }
    // "127.0.0.1:<port>"
    std::string Address() const;
    // The TMPDIR of the process while the scheduler runs, empty of files
    // of its own.
    std::string ClientTempDir() const { return dir_.Path("client-tmp"); }
    // Names of the files in ClientTempDir().
    std::vector<std::string> ClientTempFiles() const;

    // Stops the scheduler now (CUPS_SERVER keeps naming its address).
    void Stop();
    // The captured jobs in order of their ids, once at least count of them
    // are complete or a minute has passed.
    std::vector<CapturedJob> WaitForJobs(size_t count) const;
    // The jobs captured so far.
    std::vector<CapturedJob> Jobs() const;

private:
    void Start();
    bool Ready();

    TempDir dir_;
    std::string problem_;
    pid_t pid_ = -1;
    int port_ = 0;
    SavedEnv savedEnv_;
};

// The value of option name in a captured option text, empty when absent.
std::string CapturedOption(const std::string& options, const std::string& name);

}  // namespace testsupport

// Skips the test when the CUPS programs are missing, except under CI where
// they must be there; and fails it when the scheduler would not start.
#define ZORVA_NEED_LOCAL_CUPS()                                                                          \
    do {                                                                                                 \
        const std::string zorvaMissing = testsupport::LocalCups::MissingTool();                          \
        if (!zorvaMissing.empty()) {                                                                     \
            if (testsupport::LocalCups::UnderCi()) FAIL() << zorvaMissing << " is needed for this test"; \
            GTEST_SKIP() << zorvaMissing << " is missing (packages cups-daemon and cups-client)";        \
        }                                                                                                \
    } while (0)

// Text recognition through an external program, run as a child process
// with a time limit. No shell is ever started: the arguments go to the
// program as a list, so no character of a path needs quoting.

#include "images/ocr_bridge.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "foundation/checked_int.h"
#include "foundation/utf8_files.h"

namespace zorva {

namespace {

// Where package managers of other hosts install the engine, tried in this
// order when no setting is given and the engine is not on PATH.
constexpr const char* kMacCandidates[] = {
    "/opt/homebrew/bin/tesseract",
    "/usr/local/bin/tesseract",
    "/opt/local/bin/tesseract",
};

// Has no slash, so ZorvaOCRResolveEngine looks for it along PATH. Prepare also names it in its
// message when the setting is empty.
constexpr const char* kDefaultEngine = "tesseract";
constexpr int32_t kEngineTimeLimitMs = 120000;
// The pause between two looks at the child, and the step by which RunChild counts time: an exit
// just after a look is noticed about 100 ms later.
constexpr int32_t kPollIntervalMs = 100;

// Only temporary names share state between threads.
std::atomic<uint64_t> g_tempCounter{0};

// Follows symbolic links and accepts anything but a folder. An empty path or a failing stat counts
// as absent.
bool ExistsNotDirectory(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Stricter than ExistsNotDirectory, so a folder or a file without execute permission does not end
// the PATH walk in SearchOnPath.
bool IsExecutableRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Callers may pass no place for a reason; it is then dropped, so failure paths need no null check
// of their own.
void SetWhy(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
}

std::string ErrnoText(int error) { return std::strerror(error); }

// The child starts in the engine's folder, so a relative path would be
// looked up there; a host means its own working folder. The path is
// joined to the current folder as it stands, symbolic links untouched.
bool MakeAbsolute(const std::string& path, std::string& out, std::string* why) {
    // Empty stays empty and still succeeds: OcrImageArgv then leaves out the data-folder option,
    // and RunChild does not change folder.
    if (path.empty() || path.front() == '/') {
        out = path;
        return true;
    }
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) {
        SetWhy(why, "Cannot find the current folder (" + ec.message() + ")");
        return false;
    }
    std::string base = cwd.string();
    // The root folder already ends in a slash, so "scan.png" there becomes "/scan.png", not
    // "//scan.png".
    if (base.empty() || base.back() != '/') base += '/';
    out = base + path;
    return true;
}

// The engine's folder, up to and including its last slash; empty when the
// path has none.
std::string EngineFolder(const std::string& engine) {
    // "/usr/local/bin/tesseract" gives "/usr/local/bin/", "/tesseract" gives "/", and plain
    // "tesseract" gives an empty string.
    const size_t slash = engine.rfind('/');
    return slash == std::string::npos ? std::string() : engine.substr(0, slash + 1);
}

void SleepMs(int32_t ms) {
    // 1500 ms becomes 1 s and 500000000 ns; the remainder keeps the nanoseconds below one second,
    // as nanosleep requires. After a signal, nanosleep leaves the unslept time in left, so the
    // loop sleeps just the rest.
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Repeats waitpid only when a signal interrupted it. Other results pass through, including 0,
// which with WNOHANG means the child is still running.
pid_t WaitRetrying(pid_t pid, int* status, int options) {
    pid_t got;
    do {
        got = ::waitpid(pid, status, options);
    } while (got < 0 && errno == EINTR);
    return got;
}

// How a run of the child ended, for the reason given to the host.
struct RunOutcome {
    // The kind decides how value is read: kSpawnFailed and kWaitFailed carry an error number,
    // kTimedOut the limit in milliseconds. The initial kNoArgs is what RunChild returns for an
    // empty list.
    enum class Kind {
        kExited,
        kNoArgs,
        kSpawnFailed,
        kSignalled,
        kWaitFailed,
        kTimedOut
    } kind = Kind::kNoArgs;
    int value = 0;  // exit status, signal number or errno
};

// Ties the spawn actions to a scope, so each early return of RunChild releases them. They are
// destroyed only if their setup succeeded, and copying is forbidden because two owners would
// destroy the same actions twice.
struct FileActions {
    posix_spawn_file_actions_t actions;
    bool ready = false;
    FileActions() { ready = ::posix_spawn_file_actions_init(&actions) == 0; }
    ~FileActions() {
        if (ready) ::posix_spawn_file_actions_destroy(&actions);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

// Starts argv[0] with the whole list as its arguments, then alternates between a non-blocking wait
// and a short sleep until the child ends, the wait fails or the limit is reached. Blocks the
// calling thread throughout.
RunOutcome RunChild(const std::vector<std::string>& argv, const std::string& workDir, int32_t timeLimitMs) {
    RunOutcome outcome;
    if (argv.empty()) return outcome;

    // The pointers refer to the caller's strings, which must stay unchanged until posix_spawn
    // returns. The closing null marks the end of the list for the child.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    FileActions actions;
    if (!actions.ready) {
        outcome.kind = RunOutcome::Kind::kSpawnFailed;
        // FileActions keeps only whether its setup succeeded, not the error code, so a fixed one
        // stands in.
        outcome.value = ENOMEM;
        return outcome;
    }
    if (!workDir.empty()) {
        // The change of folder happens in the child alone. Changing it in the host would affect
        // every thread of the process.
        const int rc = ::posix_spawn_file_actions_addchdir_np(&actions.actions, workDir.c_str());
        if (rc != 0) {
            outcome.kind = RunOutcome::Kind::kSpawnFailed;
            outcome.value = rc;
            return outcome;
        }
    }

    pid_t pid = 0;
    // posix_spawn takes the path as given, without a PATH search, and returns the error number
    // instead of setting errno. The child inherits the host's environment.
    const int rc = ::posix_spawn(&pid, argv.front().c_str(), &actions.actions, nullptr, args.data(), environ);
    if (rc != 0) {
        outcome.kind = RunOutcome::Kind::kSpawnFailed;
        outcome.value = rc;
        return outcome;
    }

    // Adds up the sleeps rather than reading a clock. With a limit of 250 the looks come at 0,
    // 100, 200 and 300, and the child is killed at 300. A limit of 0 stops a child that has not
    // ended by the first look.
    int32_t elapsedMs = 0;
    for (;;) {
        int status = 0;
        // Looking before the limit is checked lets a child that ended during the last sleep count
        // as finished, not as timed out.
        const pid_t got = WaitRetrying(pid, &status, WNOHANG);
        if (got == pid) {
            if (WIFEXITED(status)) {
                outcome.kind = RunOutcome::Kind::kExited;
                outcome.value = WEXITSTATUS(status);
            } else {
                outcome.kind = RunOutcome::Kind::kSignalled;
                outcome.value = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            }
            return outcome;
        }
        if (got < 0) {
            // Someone else reaped it (SIGCHLD ignored, a host's own wait):
            // nothing is left to stop.
            outcome.kind = RunOutcome::Kind::kWaitFailed;
            outcome.value = errno;
            return outcome;
        }
        if (elapsedMs >= timeLimitMs) {
            ::kill(pid, SIGKILL);
            // Waits without WNOHANG so that the killed child is collected and does not stay behind
            // as a zombie.
            WaitRetrying(pid, &status, 0);
            outcome.kind = RunOutcome::Kind::kTimedOut;
            outcome.value = timeLimitMs;
            return outcome;
        }
        SleepMs(kPollIntervalMs);
        elapsedMs += kPollIntervalMs;
    }
}

// Turns an outcome into the host's message. Both recognitions call it for every outcome but exit
// status 0, so the kExited text can speak of a failure.
std::string OutcomeReason(const RunOutcome& outcome, const std::string& program) {
    switch (outcome.kind) {
        case RunOutcome::Kind::kExited:
            return "The OCR engine failed with exit status " + std::to_string(outcome.value);
        case RunOutcome::Kind::kNoArgs:
            return "No OCR engine to run";
        case RunOutcome::Kind::kSpawnFailed:
            return "Cannot start the OCR engine: " + program + " (" + ErrnoText(outcome.value) + ")";
        case RunOutcome::Kind::kSignalled:
            return "The OCR engine ended by signal " + std::to_string(outcome.value);
        case RunOutcome::Kind::kWaitFailed:
            return "Cannot wait for the OCR engine (" + ErrnoText(outcome.value) + ")";
        case RunOutcome::Kind::kTimedOut:
            // The value is in milliseconds and the division drops the rest: 120000 reads as "120
            // s".
            return "The OCR engine was stopped after " + std::to_string(outcome.value / 1000) + " s";
    }
    return "The OCR engine failed";
}

// The steps both recognitions share: the engine, the image check, and the
// absolute forms of the paths the child receives.
struct Prepared {
    std::string program;  // absolute engine path, argument 0
    std::string workDir;  // the engine's folder
    std::string image;
    // Absolute, or empty when the host gave no data folder.
    std::string dataDir;
};

// Checks run in a fixed order, engine before image, and the first failure supplies the reason. On
// false, out may be partly filled, so callers return without using it.
bool Prepare(const std::string& enginePath, const std::string& dataDir, const std::string& imagePath,
             Prepared& out, std::string* why) {
    const std::string engine = ZorvaOCRResolveEngine(enginePath);
    if (engine.empty()) {
        SetWhy(why,
               "No OCR engine found: " + (enginePath.empty() ? std::string(kDefaultEngine) : enginePath));
        return false;
    }
    if (imagePath.empty()) {
        SetWhy(why, "No image file given");
        return false;
    }
    // Checked here, in the host's own folder, where a relative path still means what the host
    // intended.
    if (!ExistsNotDirectory(imagePath)) {
        SetWhy(why, "Image file not found: " + imagePath);
        return false;
    }
    // posix_spawn runs the program after the change of folder, so a
    // relative engine path would be looked up inside its own folder.
    return MakeAbsolute(engine, out.program, why) && MakeAbsolute(EngineFolder(engine), out.workDir, why) &&
           MakeAbsolute(imagePath, out.image, why) && MakeAbsolute(dataDir, out.dataDir, why);
}

}  // namespace

// A name with a slash is taken as a path and checked directly; other names are tried in each PATH
// folder in order. The result can be relative if the PATH entry is, which Prepare corrects.
std::string SearchOnPath(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return IsExecutableRegularFile(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    if (!path) return {};
    const std::string value = path;
    size_t start = 0;
    // For "a:b" the parts start at 0 and 2; after the last one start becomes 4, past the size of
    // 3, and the loop ends.
    while (start <= value.size()) {
        size_t end = value.find(':', start);
        if (end == std::string::npos) end = value.size();
        // An empty part is skipped: it does not stand for the current folder.
        if (end > start) {
            const std::string candidate = value.substr(start, end - start) + "/" + name;
            if (IsExecutableRegularFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::string ZorvaOCRResolveEngine(const std::string& setting) {
    // A setting is first tried as a file, relative to the current folder, and then as a name on
    // PATH. Execute permission is not checked for a file found the first way, so lacking it shows
    // up as a failed start. A setting that matches nothing does not fall back to the default
    // engine.
    if (!setting.empty()) return ExistsNotDirectory(setting) ? setting : SearchOnPath(setting);
    std::string found = SearchOnPath(kDefaultEngine);
    if (!found.empty()) return found;
    for (const char* candidate : kMacCandidates)
        if (ExistsNotDirectory(candidate)) return candidate;
    return {};
}

// Builds a name without creating a file. Process id, monotonic time and counter together keep
// names apart between processes and between threads that call at the same instant.
std::string TempOutBase() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so folder has at least one character and back() below is
    // valid.
    std::string folder = (tmp && *tmp) ? tmp : "/tmp";
    if (folder.back() != '/') folder += '/';
    const uint64_t n = g_tempCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned long long ns = static_cast<unsigned long long>(now.tv_sec) * 1000000000ULL +
                                  static_cast<unsigned long long>(now.tv_nsec);
    char name[128];
    std::snprintf(name, sizeof name, "zorva_ocr_%08lx%016llx%08lx", static_cast<unsigned long>(::getpid()),
                  ns, static_cast<unsigned long>(n));
    return folder + name;
}

// Element 0 is both the program RunChild starts and the child's own argument 0. ZorvaOCRToPDF
// appends its "pdf" after these, because the engine expects configuration names behind the
// options.
std::vector<std::string> OcrImageArgv(const std::string& engine, const std::string& imagePath,
                                      const std::string& outBase, const std::string& language,
                                      const std::string& dataDir) {
    std::vector<std::string> argv{engine, imagePath, outBase, "-l", OcrNormalizeLang(language)};
    if (!dataDir.empty()) {
        argv.push_back("--tessdata-dir");
        argv.push_back(dataDir);
    }
    return argv;
}

// Folds every ending other than a normal exit into -1, which cannot collide with an exit status.
int32_t RunHiddenArgv(const std::vector<std::string>& argv, const std::string& workDir, int32_t timeLimitMs) {
    const RunOutcome outcome = RunChild(argv, workDir, timeLimitMs);
    return outcome.kind == RunOutcome::Kind::kExited ? outcome.value : -1;
}

// Reads as many bytes as the file had when opened. A file that shrinks meanwhile is a failure, one
// that grows is cut at the first size, and an empty one succeeds with no bytes.
bool OcrReadAllBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    // Opened without blocking and checked as a regular file before any
    // read: a FIFO put in the file's place must not hang the caller.
    FileReadStatus status = FileReadStatus::kCannotOpen;
    std::FILE* file = OpenRegularFileForRead(path, status);
    if (!file) return false;
    struct stat info {};
    // Asks the open file, not the path, so the size belongs to the file being read even if the
    // path is replaced.
    if (::fstat(::fileno(file), &info) != 0) {
        std::fclose(file);
        return false;
    }
    const auto size = TryCast<size_t>(info.st_size);
    if (!size) {
        std::fclose(file);
        return false;
    }
    std::string data(*size, '\0');
    size_t have = 0;
    while (have < data.size()) {
        // fread may deliver less than asked, so the loop continues from have. Zero bytes before
        // the expected size means an early end or an error.
        const size_t got = std::fread(data.data() + have, 1, data.size() - have, file);
        if (got == 0) {
            std::fclose(file);
            return false;
        }
        have += got;
    }
    std::fclose(file);
    bytes = std::move(data);
    return true;
}

// The engine adds ".pdf" itself, so that ending is taken off: "out/scan.pdf" gives "out/scan".
// "report.v2" stays whole, and so does "out.pdf/scan", whose last separator is the slash.
std::string OcrPdfOutBase(const std::string& outputPdf) {
    const size_t last = outputPdf.find_last_of("./");
    if (last == std::string::npos || outputPdf[last] != '.' || outputPdf.size() - last != 4) return outputPdf;
    static constexpr char kExt[] = ".pdf";
    for (size_t i = 0; i < 4; ++i) {
        char c = outputPdf[last + i];
        // Folds ASCII letters by hand, so the comparison does not depend on the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kExt[i]) return outputPdf;
    }
    return outputPdf.substr(0, last);
}

std::string OcrQuote(const std::string& s) { return "\"" + s + "\""; }

// The argument list and the command strings both take their language from here, so they share one
// default.
std::string OcrNormalizeLang(const std::string& language) { return language.empty() ? "eng" : language; }

std::string OcrBuildImageCmd(const std::string& engine, const std::string& imagePath,
                             const std::string& outBase, const std::string& language,
                             const std::string& dataDir) {
    std::string cmd = OcrQuote(engine) + " " + OcrQuote(imagePath) + " " + OcrQuote(outBase) + " -l " +
                      OcrNormalizeLang(language);
    if (!dataDir.empty()) cmd += " --tessdata-dir " + OcrQuote(dataDir);
    return cmd;
}

std::string OcrBuildPdfCmd(const std::string& engine, const std::string& imagePath,
                           const std::string& outBase, const std::string& language,
                           const std::string& dataDir) {
    return OcrBuildImageCmd(engine, imagePath, outBase, language, dataDir) + " pdf";
}

// Lets the engine write to a temporary file, reads that into text and removes it. Text and reason
// are cleared first, so nothing from an earlier call survives a failure.
bool ZorvaOCRImage(const std::string& enginePath, const std::string& dataDir, const std::string& imagePath,
                   const std::string& language, std::string& text, std::string* why) {
    text.clear();
    if (why) why->clear();
    Prepared run;
    if (!Prepare(enginePath, dataDir, imagePath, run, why)) return false;
    std::string base;
    // TMPDIR may be relative, and the child runs in another folder; an absolute base makes both
    // sides mean the same file.
    if (!MakeAbsolute(TempOutBase(), base, why)) return false;
    const std::string textFile = base + ".txt";

    const RunOutcome outcome = RunChild(OcrImageArgv(run.program, run.image, base, language, run.dataDir),
                                        run.workDir, kEngineTimeLimitMs);
    bool ok = false;
    // Exit status 0 alone is not enough for success: the text file must also exist and be read in
    // full.
    if (outcome.kind != RunOutcome::Kind::kExited || outcome.value != 0) {
        SetWhy(why, OutcomeReason(outcome, run.program));
    } else if (!ExistsNotDirectory(textFile)) {
        SetWhy(why, "The OCR engine wrote no text file");
    } else {
        ok = OcrReadAllBytes(textFile, text);
        if (!ok) SetWhy(why, "Cannot read the OCR text file: " + textFile);
    }
    // The text file is ours to remove whatever the engine did.
    if (ExistsNotDirectory(textFile)) std::remove(textFile.c_str());
    if (!ok) text.clear();
    return ok;
}

// Unlike ZorvaOCRImage, has the engine write straight to the final place, so there is no temporary
// file to read or remove.
bool ZorvaOCRToPDF(const std::string& enginePath, const std::string& dataDir, const std::string& imagePath,
                   const std::string& outputPdf, const std::string& language, std::string* why) {
    if (why) why->clear();
    Prepared run;
    if (!Prepare(enginePath, dataDir, imagePath, run, why)) return false;
    if (outputPdf.empty()) {
        SetWhy(why, "No output PDF file given");
        return false;
    }
    std::string base;
    if (!MakeAbsolute(OcrPdfOutBase(outputPdf), base, why)) return false;

    std::vector<std::string> argv = OcrImageArgv(run.program, run.image, base, language, run.dataDir);
    argv.push_back("pdf");
    const RunOutcome outcome = RunChild(argv, run.workDir, kEngineTimeLimitMs);
    if (outcome.kind != RunOutcome::Kind::kExited || outcome.value != 0) {
        SetWhy(why, OutcomeReason(outcome, run.program));
        return false;
    }
    // Looks for the name the engine forms from base: both "/data/scan" and "/data/scan.pdf" as
    // outputPdf lead to "/data/scan.pdf".
    if (!ExistsNotDirectory(base + ".pdf")) {
        SetWhy(why, "The OCR engine wrote no PDF file: " + base + ".pdf");
        return false;
    }
    return true;
}

}  // namespace zorva

/*
 * Runs a throwaway cupsd in a temporary directory, points the process's environment at it, and
 * reads back the jobs that a shell backend leaves in the capture folder. The constructor goes
 * through folders, server programs, configuration, environment, scheduler and queues in that
 * order; a failed copy, port search, start or lpadmin call stores its reason in problem_ and ends
 * the set-up. A job passes from the client through the scheduler to the backend, which publishes
 * one folder for it, and Jobs() turns those folders into records. The destructor stops the
 * scheduler before it puts the environment back.
 */
#include "support/local_cups.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/loopback_port.h"

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Where cupsd is, and the server folder copied for it.
constexpr const char* kCupsd = "/usr/sbin/cupsd";
// Copied rather than used in place, because cupsd looks for backends under its ServerBin and the
// capture backend has to be added there.
constexpr const char* kSystemServerBin = "/usr/lib/cups";

// The queues' PPD: PDF goes to the backend unchanged. ISOLatin1, so the
// last tray's text reaches the client as UTF-8 only through CUPS.
const char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"ZCAPTURE.PPD\"\n"
    "*Manufacturer: \"Zorva Tests\"\n"
    "*Product: \"(Capture)\"\n"
    "*ModelName: \"Zorva Capture\"\n"
    "*ShortNickName: \"Zorva Capture\"\n"
    "*NickName: \"Zorva Capture\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n"
    "*ColorDevice: True\n"
    "*DefaultColorSpace: RGB\n"
    "*FileSystem: False\n"
    "*Throughput: \"1\"\n"
    "*LandscapeOrientation: Plus90\n"
    "*TTRasterizer: Type42\n"
    "*cupsVersion: 2.4\n"
    "*cupsFilter: \"application/pdf 0 -\"\n"
    "*OpenUI *PageSize/Media Size: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
    "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion/Media Size: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageRegion\n"
    "*DefaultPageRegion: A4\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
    "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
    "*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: A4\n"
    "*ImageableArea A4/A4: \"18 36 577 806\"\n"
    "*ImageableArea Letter/US Letter: \"18 36 594 756\"\n"
    "*DefaultPaperDimension: A4\n"
    "*PaperDimension A4/A4: \"595 842\"\n"
    "*PaperDimension Letter/US Letter: \"612 792\"\n"
    "*OpenUI *InputSlot/Media Source: PickOne\n"
    "*OrderDependency: 20 AnySetup *InputSlot\n"
    "*DefaultInputSlot: Upper\n"
    "*InputSlot Upper/Upper Tray: \"\"\n"
    "*InputSlot Lower/Lower Tray: \"\"\n"
    "*InputSlot Manual/Manual Feed: \"\"\n"
    "*InputSlot Envelope/Umschl\xE4ge: \"\"\n"
    "*CloseUI: *InputSlot\n"
    "*DefaultFont: Courier\n"
    "*Font Courier: Standard \"(002.004S)\" Standard ROM\n";

// The capture backend. Without arguments it names its device class as
// backends do; with a job it copies the file (argv 6, else standard input)
// and the job's words into a folder that appears complete in one rename.
const char kBackend[] = R"SH(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct capture "Unknown" "Zorva capture"'
  exit 0
fi
dir=${DEVICE_URI#capture:}
part="$dir/.job-$1"
mkdir -p "$part" || exit 1
if [ -n "$6" ]; then cp "$6" "$part/document" || exit 1; else cat > "$part/document" || exit 1; fi
printf '%s' "$3" > "$part/title"
printf '%s' "$4" > "$part/copies"
printf '%s' "$5" > "$part/options"
printf '%s' "$PRINTER" > "$part/queue"
mv "$part" "$dir/job-$1"
exit 0
)SH";

// Keeps a failure message from breaking off after its colon when a tool printed nothing.
std::string Quiet(const std::string& text) { return text.empty() ? "(no output)" : text; }

// The number in a finished job folder's name, 0 for any other name. "job-12" gives 12; "job-12x"
// gives 0 because the digits must reach the end of the name; ".job-12", which the backend is still
// filling, gives 0 because the prefix must stand at the very start.
int JobNumber(const std::string& name) {
    int id = 0;
    if (name.rfind("job-", 0) != 0) return 0;
    const auto [end, ec] = std::from_chars(name.data() + 4, name.data() + name.size(), id);
    return (ec != std::errc() || end != name.data() + name.size()) ? 0 : id;
}

// An absent file counts as empty text, so logs that cupsd has not created yet can be joined into a
// message.
std::string ReadIfThere(const fs::path& path) { return fs::exists(path) ? ReadFile(path.string()) : ""; }

// Tries one connection to the loopback address and closes it at once; no request is sent, so
// success shows only that something is listening on the port.
bool Connectable(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

}  // namespace

const std::vector<std::string>& LocalCups::TrayTexts() {
    // The PPD writes the umlaut of the last tray as the single byte E4, here it is the UTF-8 pair
    // C3 A4, so the two match only after a conversion. A change to the InputSlot lines of kPpd
    // must be repeated here.
    static const std::vector<std::string> texts = {"Upper Tray", "Lower Tray", "Manual Feed",
                                                   "Umschl\xC3\xA4ge"};
    return texts;
}

const std::vector<std::string>& LocalCups::MediaTexts() {
    // These are the texts after the slash in the PageSize lines of kPpd: "Letter/US Letter" has
    // the keyword Letter and the display text "US Letter".
    static const std::vector<std::string> texts = {"A4", "US Letter"};
    return texts;
}

std::string LocalCups::MissingTool() {
    // The programs are looked for at fixed paths and the first one not executable is named,
    // without its folder.
    if (access(kCupsd, X_OK) != 0) return "cupsd";
    for (const char* tool : {"/usr/sbin/lpadmin", "/usr/bin/lpstat", "/usr/bin/lpoptions"})
        if (access(tool, X_OK) != 0) return fs::path(tool).filename().string();
    return "";
}

bool LocalCups::UnderCi() {
    // Only the exact text "true" counts; "1" or an unset variable gives false.
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

LocalCups::LocalCups() {
    // The folders must exist before the configuration is written into etc and before cupsd and its
    // clients use the rest. serverbin is not listed because the copy below creates it.
    for (const char* sub :
         {"etc", "spool", "spool/tmp", "state", "cache", "log", "home", "client-tmp", "capture"})
        fs::create_directories(dir_.Path(sub));
    // With an error code the copy reports failure through problem_ instead of throwing out of the
    // constructor.
    std::error_code ec;
    fs::copy(kSystemServerBin, dir_.Path("serverbin"), fs::copy_options::recursive, ec);
    if (ec) {
        problem_ = std::string("cannot copy ") + kSystemServerBin + ": " + ec.message();
        return;
    }
    // Mode 0700: the backend runs as the user the scheduler runs as.
    const std::string backend = dir_.Path("serverbin/backend/capture");
    WriteFile(backend, kBackend);
    chmod(backend.c_str(), 0700);
    WriteFile(dir_.Path("capture.ppd"), kPpd);

    {
        // The inner block ends the LoopbackPort object before cupsd starts; port_ keeps just the
        // number, on which cupsd then has to listen itself.
        LoopbackPort free;
        port_ = free.Port();
    }
    if (port_ <= 0) {
        problem_ = "no free port on 127.0.0.1";
        return;
    }
    // Browsing is off so that no queues from the network appear beside the two made here. The
    // default policy allows every operation without authentication, which lets lpadmin add queues
    // without a password. MaxLogSize 0 turns log rotation off, so error_log stays one file for the
    // failure messages.
    WriteFile(dir_.Path("etc/cupsd.conf"), "Listen 127.0.0.1:" + std::to_string(port_) +
                                               "\n"
                                               "Browsing No\n"
                                               "BrowseLocalProtocols none\n"
                                               "WebInterface No\n"
                                               "DefaultAuthType None\n"
                                               "LogLevel warn\n"
                                               "MaxLogSize 0\n"
                                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                               "<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                                               "    Allow all\n  </Limit>\n</Policy>\n");
    // Each path leads into the temporary directory. ServerBin names the copied programs, which is
    // how the scheduler comes to find the capture backend.
    WriteFile(dir_.Path("etc/cups-files.conf"),
              "ServerRoot " + dir_.Path("etc") + "\nRequestRoot " + dir_.Path("spool") + "\nTempDir " +
                  dir_.Path("spool/tmp") + "\nStateDir " + dir_.Path("state") + "\nCacheDir " +
                  dir_.Path("cache") + "\nAccessLog " + dir_.Path("log/access_log") + "\nErrorLog " +
                  dir_.Path("log/error_log") + "\nPageLog " + dir_.Path("log/page_log") + "\nPrintcap " +
                  dir_.Path("printcap") + "\nServerBin " + dir_.Path("serverbin") +
                  "\nFileDevice No\nSystemGroup root\n");

    // From here on the process speaks to this scheduler only.
    for (const char* name : {"CUPS_SERVER", "HOME", "TMPDIR", "PRINTER", "LPDEST"}) {
        // The old values must be read before the calls below replace them. An empty optional
        // records that a variable was not set at all, which differs from one set to an empty text.
        const char* value = std::getenv(name);
        savedEnv_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // The lpadmin calls below name no server, so CUPS_SERVER has to be in place before them.
    setenv("CUPS_SERVER", Address().c_str(), 1);
    setenv("HOME", dir_.Path("home").c_str(), 1);
    setenv("TMPDIR", ClientTempDir().c_str(), 1);
    // Either variable would override the default destination that lpadmin -d sets below.
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    // CUPS keeps the server it first read for the thread; read it again.
    cupsSetServer(nullptr);

    // Start() reports through problem_, and the queues can only be added to a running scheduler.
    Start();
    if (!problem_.empty()) return;
    // After -p, the option -E enables the queue and makes it accept jobs. The scheme of the
    // capture: address selects the backend file of that name, and the rest is the folder that the
    // script takes from DEVICE_URI.
    for (const char* queue : {kDefaultQueue, kOtherQueue}) {
        // lpadmin warns that printer drivers are deprecated; only its status counts.
        const ToolResult added = RunTool({"lpadmin", "-p", queue, "-E", "-v",
                                          "capture:" + dir_.Path("capture"), "-P", dir_.Path("capture.ppd")});
        if (added.status != 0) {
            problem_ = std::string("lpadmin -p ") + queue + " failed: " + Quiet(added.output) +
                       ReadIfThere(dir_.Path("log/error_log"));
            return;
        }
    }
    // The queue must exist before it can become the default, so this follows the loop.
    const ToolResult chosen = RunTool({"lpadmin", "-d", kDefaultQueue});
    if (chosen.status != 0) problem_ = "lpadmin -d failed: " + Quiet(chosen.output);
}

void LocalCups::Start() {
    const std::string conf = dir_.Path("etc/cupsd.conf");
    const std::string files = dir_.Path("etc/cups-files.conf");
    const std::string log = dir_.Path("log/cupsd.out");
    // The array points into conf and files, so both strings must outlive the spawn call. With -f
    // cupsd stays in the foreground, so the PID received is that of the scheduler itself and not
    // of a parent that exits at once.
    char* argv[] = {const_cast<char*>(kCupsd),
                    const_cast<char*>("-f"),
                    const_cast<char*>("-c"),
                    const_cast<char*>(conf.c_str()),
                    const_cast<char*>("-s"),
                    const_cast<char*>(files.c_str()),
                    nullptr};
    const pid_t pid = SpawnServerProcess(kCupsd, argv, log);
    if (pid < 0) {
        problem_ = std::string("cupsd could not be started: ") + std::strerror(errno);
        return;
    }
    // Ready() polls the child through pid_, so it is set first.
    pid_ = pid;
    if (!Ready())
        problem_ =
            "cupsd did not start: " + Quiet(ReadIfThere(log) + ReadIfThere(dir_.Path("log/error_log")));
}

// Waits until the scheduler accepts connections, at most half a minute.
bool LocalCups::Ready() {
    // 600 rounds of 50 ms make the 30 seconds. A child that has ended is noticed at once instead
    // of after the full wait; waitpid has then reaped it, and pid_ goes back to -1 because the
    // number no longer belongs to this child. After a timeout pid_ stays set, so that Stop() can
    // still end the process.
    for (int i = 0; i < 600; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        if (Connectable(port_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void LocalCups::Stop() { StopServerProcess(pid_); }

LocalCups::~LocalCups() {
    // The members are destroyed after this body, so the temporary directory still exists while the
    // scheduler is being stopped.
    Stop();
    RestoreEnv(savedEnv_);
    // Makes CUPS forget the private address, so that its next use takes the server from the
    // restored environment.
    cupsSetServer(nullptr);
}

std::string LocalCups::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> LocalCups::ClientTempFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be read gives an empty list through ec instead of an exception.
    for (const auto& entry : fs::directory_iterator(ClientTempDir(), ec))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<CapturedJob> LocalCups::Jobs() const {
    std::vector<CapturedJob> jobs;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_.Path("capture"), ec)) {
        const int id = JobNumber(entry.path().filename());
        // Skips folders the backend has not yet renamed; one that passes holds all its files, as
        // the rename comes last.
        if (id <= 0) continue;
        CapturedJob job;
        job.id = id;
        job.file = (entry.path() / "document").string();
        job.queue = ReadIfThere(entry.path() / "queue");
        job.title = ReadIfThere(entry.path() / "title");
        job.copies = ReadIfThere(entry.path() / "copies");
        job.options = ReadIfThere(entry.path() / "options");
        jobs.push_back(std::move(job));
    }
    // Directory order is unspecified. Comparing numbers puts job 10 after job 9, which sorting by
    // name would not.
    std::sort(jobs.begin(), jobs.end(),
              [](const CapturedJob& a, const CapturedJob& b) { return a.id < b.id; });
    return jobs;
}

std::vector<CapturedJob> LocalCups::WaitForJobs(size_t count) const {
    // Looks once before sleeping, so jobs already there cost no wait. After 1200 rounds of 50 ms
    // the list is returned as it is, so a caller has to check its size; it can also hold more than
    // count.
    std::vector<CapturedJob> jobs = Jobs();
    for (int i = 0; i < 1200 && jobs.size() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        jobs = Jobs();
    }
    return jobs;
}

std::string CapturedOption(const std::string& options, const std::string& name) {
    // Values CUPS quotes or escapes do not occur among the options tested.
    size_t at = 0;
    while (at < options.size()) {
        // For "media=A4 copies=2" and the name copies, the first word ends at 8 and the next
        // starts at 9, which yields "2". Without a further blank the end is clamped to the text's
        // size, so the last word is still examined and the loop then ends. The first match wins,
        // and an option without "=" is not found.
        const size_t end = std::min(options.find(' ', at), options.size());
        const std::string word = options.substr(at, end - at);
        if (word.rfind(name + "=", 0) == 0) return word.substr(name.size() + 1);
        at = end + 1;
    }
    return "";
}

}  // namespace testsupport

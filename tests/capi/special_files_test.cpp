// Exports that read a named file take regular files only: a device, a FIFO
// or a directory is refused at once, and a font file past the size limit is
// refused before it is read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

const char kFont[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// What a call did in the guarded child.
struct Outcome {
    bool finished = false;  // it returned before the alarm and within the memory limit
    int32_t result = 0;
    std::string message;  // the document's last error message
    long grownKiB = 0;    // how far the call raised the peak resident size
};

// The address space allowed beyond what the child already has: a call that
// reads a device without end fails there instead of exhausting the host.
// A sanitizer reserves its shadow memory up front, so it keeps its own.
void LimitAddressSpace() {
#if !defined(__SANITIZE_ADDRESS__)
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    if (pages <= 0) return;
    const rlim_t limit =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 30);
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
#endif
}

// Runs call on a new document in a child process under a short alarm, so a
// call that blocks or reads without end fails the case instead of hanging it.
Outcome RunGuarded(const std::function<int32_t(void*)>& call) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, "");
        pdfSetErrorMode(pdf, 31);
        LimitAddressSpace();
        alarm(5);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const int32_t result = call(pdf);
        getrusage(RUSAGE_SELF, &after);
        const char* message = pdfGetErrorMessage(pdf);
        const std::string report = std::to_string(result) + "\n" +
                                   std::to_string(after.ru_maxrss - before.ru_maxrss) + "\n" +
                                   (message ? message : "");
        const bool sent = write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    std::string report;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0) report.append(chunk, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return {};
    Outcome out;
    out.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const size_t first = report.find('\n');
    const size_t second = report.find('\n', first + 1);
    if (!out.finished || first == std::string::npos || second == std::string::npos) return {};
    out.result = std::stoi(report.substr(0, first));
    out.grownKiB = std::stol(report.substr(first + 1, second - first - 1));
    out.message = report.substr(second + 1);
    return out;
}

// A one-page file with its offsets filled in.
std::string OnePagePdf() {
    const char* bodies[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
                            "<< /Type /Page /Parent 2 0 R >>"};
    std::string out = "%PDF-1.4\n";
    std::string rows;
    for (int i = 0; i < 3; ++i) {
        char row[24];
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", out.size());
        rows += row;
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xrefAt = out.size();
    return out + "xref\n0 4\n0000000000 65535 f \n" + rows +
           "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
}

std::vector<uint16_t> Utf16(const std::string& ascii) {
    std::vector<uint16_t> out(ascii.begin(), ascii.end());
    out.push_back(0);
    return out;
}

class SpecialFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_EQ(mkfifo(fifoPfb.c_str(), 0600), 0);
        std::filesystem::create_directory(folder);
    }

    testsupport::TempDir dir;
    const std::string fifo = dir.Path("pipe.ttf");
    const std::string fifoPfb = dir.Path("pipe.pfb");
    const std::string folder = dir.Path("folder.ttf");
};

struct Case {
    std::string path;
    int32_t expected;  // 0 for a failure, 1 for a result above zero
    std::string message;
};

void ExpectOutcome(const Case& c, const Outcome& got, const char* form) {
    SCOPED_TRACE(std::string(form) + " " + c.path);
    ASSERT_TRUE(got.finished) << "the call blocked, or ran out of time or memory";
    EXPECT_EQ(got.result > 0 ? 1 : got.result, c.expected);
    EXPECT_EQ(got.message, c.message);
    EXPECT_LT(got.grownKiB, 64 * 1024);
}

TEST_F(SpecialFiles, FontFilesAreRegularFilesWithinTheLimit) {
    // Sparse: past the limit without taking the disk space.
    const std::string big = dir.Path("big.ttf");
    {
        const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, (off_t{256} << 20) + 1), 0);
        close(fd);
    }
    const std::string missing = dir.Path("missing.ttf");
    const std::vector<Case> cases = {
        {"/dev/zero", 0, "LoadFontEx: /dev/zero is not a regular file"},
        {fifo, 0, "LoadFontEx: " + fifo + " is not a regular file"},
        {fifoPfb, 0, "LoadFontEx: " + fifoPfb + " is not a regular file"},
        {folder, 0, "LoadFontEx: " + folder + " is not a regular file"},
        {big, 0, "LoadFontEx: " + big + " is larger than 268435456 bytes"},
        {missing, 0, "Font file not found: " + missing},
        {kFont, 1, ""},
    };
    for (const Case& c : cases) {
        ExpectOutcome(c, RunGuarded([&](void* pdf) { return pdfLoadFontExA(pdf, c.path.c_str(), 12); }), "A");
        const std::vector<uint16_t> wide = Utf16(c.path);
        ExpectOutcome(c, RunGuarded([&](void* pdf) { return pdfLoadFontExW(pdf, wide.data(), 12); }), "W");
    }
}

TEST_F(SpecialFiles, AnalysisAndAttachmentsReadRegularFilesOnly) {
    const std::string file = dir.Path("one.pdf");
    testsupport::WriteFile(file, OnePagePdf());
    const std::vector<Case> cases = {{"/dev/zero", 0, ""}, {fifo, 0, ""}, {folder, 0, ""}, {file, 1, ""}};
    for (const Case& c : cases) {
        // Both name the path they refused.
        const auto refusal = [&](const char* op) {
            return Case{c.path, c.expected, c.expected ? "" : op + (": " + c.path) + " is not a regular file!"};
        };
        ExpectOutcome(refusal("AnalyseFile"),
                      RunGuarded([&](void* pdf) { return pdfAnalyseFileA(pdf, c.path.c_str(), nullptr); }),
                      "analyse");
        ExpectOutcome(refusal("AttachFile"),
                      RunGuarded([&](void* pdf) { return pdfAttachFileA(pdf, c.path.c_str(), "d"); }), "attach");
    }
}

TEST_F(SpecialFiles, ProfilesAndCustomDataReadRegularFilesOnly) {
    const std::string profile = "/usr/share/color/icc/sRGB.icc";
    // Each refuses by its result, -1 for the profiles (whose first handle or
    // index is 0, hence the 1 +), 0 for custom data, and says why.
    for (const std::string& path : {std::string("/dev/zero"), fifo, folder, profile}) {
        const bool ok = path == profile;
        const std::string refused = ok ? "" : path + " is not a regular file!";
        const Case icc{path, ok ? 1 : 0, ok ? "" : "CreateICCBasedColorSpace: " + refused};
        ExpectOutcome(icc, RunGuarded([&](void* pdf) { return 1 + pdfCreateICCBasedColorSpaceA(pdf, path.c_str()); }),
                      "colour space");
        // The output intent names the path it refused.
        const Case intent{path, icc.expected, ok ? "" : "AddOutputIntent: " + path + " is not a regular file!"};
        ExpectOutcome(intent, RunGuarded([&](void* pdf) { return 1 + pdfAddOutputIntentA(pdf, path.c_str()); }),
                      "output intent");
        const Case data{path, ok ? 1 : 0, ok ? "" : "StoreCustomDataFromFile: " + refused};
        ExpectOutcome(data, RunGuarded([&](void* pdf) { return pdfStoreCustomDataFromFileA(pdf, "k", path.c_str(), 0); }),
                      "custom data");
    }
}

TEST_F(SpecialFiles, CMapFolderCountSkipsWhatIsNotARegularFile) {
    testsupport::WriteFile(dir.Path("MyCMap"), "%!PS-Adobe-3.0 Resource-CMap\n");
    const Case c{dir.Path(""), 1, ""};
    ExpectOutcome(c, RunGuarded([&](void* pdf) { return pdfSetCMapDirA(pdf, c.path.c_str(), 0); }), "cmap");
}

}  // namespace

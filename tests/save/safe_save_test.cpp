// A save never loses a file: it fails whole or succeeds whole, the file it
// would replace stays as it was until every byte of the new one is stored,
// paths that are not regular files are refused untouched, and the document
// survives a failed save so that the host can try again.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/special_files.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;

std::string Message(void* pdf) {
    const char* m = pdfGetErrorMessage(pdf);
    return m ? m : "";
}

// Pages as pdfinfo counts them; -1 when it cannot read the file.
int PdfInfoPages(const std::string& path) {
    const testsupport::ToolResult r = testsupport::RunTool({"pdfinfo", path});
    if (r.status != 0) return -1;
    const size_t at = r.output.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(r.output.substr(at + 6));
}

// Names in a folder, to see that a failed save left nothing behind.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A new document of `pages` pages for path; level 0 writes the file
// directly, level 1 builds it in memory with object streams first. Each page
// carries 4 KB of hex digits that compress poorly, so that the file is large.
void* NewDocument(const std::string& path, int pages, int level) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, path.c_str());
    pdfSetCompressionLevel(pdf, level);
    unsigned seed = 12345;
    for (int p = 0; p < pages; ++p) {
        pdfAppend(pdf);
        std::string content = "0 0 m 100 100 l S\n%";
        for (int i = 0; i < 4096; ++i) {
            seed = seed * 1103515245u + 12345u;
            content += "0123456789abcdef"[(seed >> 16) & 15];
        }
        content += "\n";
        pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(content.data()), static_cast<uint32_t>(content.size()));
        pdfEndPage(pdf);
    }
    return pdf;
}

// Writes a good one-page file at path and returns its bytes.
std::string WriteGoodFile(const std::string& path) {
    void* pdf = NewDocument(path, 1, 1);
    EXPECT_EQ(pdfCloseFile(pdf), -1) << Message(pdf);
    pdfDeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    return testsupport::ReadFile(path);
}

// The good file is byte for byte what it was, and qpdf still accepts it.
void ExpectIntact(const std::string& path, const std::string& bytes) {
    EXPECT_EQ(testsupport::ReadFile(path), bytes);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

// A small file system mounted for the test, removed with the object.
class SmallDisk {
public:
    SmallDisk(const std::string& dir, const char* size) : dir_(dir) {
        fs::create_directory(dir);
        mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Fills the disk until about `free` bytes remain.
    void LeaveFree(uint64_t free) const {
        const std::string filler = dir_ + "/filler";
        fs::remove(filler);
        struct statvfs st{};
        ASSERT_EQ(statvfs(dir_.c_str(), &st), 0);
        const uint64_t avail = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
        ASSERT_GT(avail, free);
        testsupport::WriteFile(filler, std::string(avail - free, 'x'));
    }
    void Empty() const { fs::remove(dir_ + "/filler"); }

private:
    std::string dir_;
    bool mounted_ = false;
};

struct Cancel {
    int stopAtPage;
};

int32_t OnPage(void* user, int32_t page) { return page == static_cast<Cancel*>(user)->stopAtPage ? -1 : 0; }

// A full disk at several fill levels, with object streams on and off: no
// save that could not store every byte reports success, the file it would
// have replaced stays intact, no temporary file is left, and once there is
// room again the same document is written whole.
TEST(SafeSave, FullDiskFailsWholeAndTheRetryWritesEveryPage) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
    testsupport::TempDir scratch;
    for (const int level : {0, 1}) {
        // The size of the whole file, written where there is room.
        const std::string reference = scratch.Path("reference" + std::to_string(level) + ".pdf");
        void* ref = NewDocument(reference, 20, level);
        ASSERT_EQ(pdfCloseFile(ref), -1) << Message(ref);
        pdfDeletePDF(ref);
        const uint64_t whole = fs::file_size(reference);
        ASSERT_GT(whole, 30000u);

        for (const uint64_t free : {uint64_t{0}, whole / 4, whole / 2, whole - 4096}) {
            SCOPED_TRACE("level " + std::to_string(level) + ", free " + std::to_string(free));
            const std::string mountDir = scratch.Path("disk");
            SmallDisk disk(mountDir, "512k");
            if (!disk.Mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
            const std::string target = mountDir + "/out.pdf";
            const std::string good = WriteGoodFile(target);
            disk.LeaveFree(free);
            const std::vector<std::string> before = Listing(mountDir);

            void* pdf = NewDocument(target, 20, level);
            EXPECT_EQ(pdfCloseFile(pdf), 0);
            const std::string message = Message(pdf);
            EXPECT_EQ(message.rfind("CloseFile: ", 0), 0u) << message;
            EXPECT_NE(message.find(std::strerror(ENOSPC)), std::string::npos) << message;
            ExpectIntact(target, good);
            EXPECT_EQ(Listing(mountDir), before);
            EXPECT_EQ(pdfHaveOpenDoc(pdf), -1);

            disk.Empty();
            EXPECT_EQ(pdfCloseFile(pdf), -1) << Message(pdf);
            std::string report;
            EXPECT_TRUE(testsupport::QpdfCheckClean(target, &report)) << report;
            EXPECT_EQ(PdfInfoPages(target), 20);
            pdfDeletePDF(pdf);
        }
    }
}

// Cancelled at page 5 of 20 in both modes: the existing file is untouched,
// and the document, still open, is written whole to another path and then
// to the first one.
TEST(SafeSave, CancelKeepsTheFileAndTheDocument) {
    for (const int level : {0, 1}) {
        SCOPED_TRACE("level " + std::to_string(level));
        testsupport::TempDir dir;
        const std::string target = dir.Path("out.pdf");
        const std::string good = WriteGoodFile(target);
        void* pdf = NewDocument(target, 20, level);
        Cancel cancel{5};
        ASSERT_EQ(pdfSetProgressProc(pdf, &cancel, nullptr, OnPage), -1);
        EXPECT_EQ(pdfCloseFile(pdf), 0);
        EXPECT_EQ(Message(pdf), "CloseFile: write canceled by progress callback");
        ExpectIntact(target, good);
        EXPECT_EQ(Listing(dir.Path("")), std::vector<std::string>{"out.pdf"});
        EXPECT_EQ(pdfHaveOpenDoc(pdf), -1);
        EXPECT_EQ(pdfGetPageCount(pdf), 20);

        pdfSetProgressProc(pdf, nullptr, nullptr, nullptr);
        const std::string other = dir.Path("other.pdf");
        ASSERT_EQ(pdfOpenOutputFileA(pdf, other.c_str()), -1);
        EXPECT_EQ(pdfCloseFile(pdf), -1) << Message(pdf);
        EXPECT_EQ(PdfInfoPages(other), 20);
        ExpectIntact(target, good);
        pdfDeletePDF(pdf);
    }
}

// A directory, a FIFO or a device is refused before anything is written and
// left as it was; a link is written through, and stays a link.
TEST(SafeSave, OnlyRegularFilesAreReplaced) {
    testsupport::TempDir dir;
    const testsupport::NonRegularFiles special(dir);
    const std::vector<std::string> before = Listing(dir.Path(""));
    auto cases = special.Refusals();
    cases.push_back({"/dev/null", "/dev/null is not a regular file!"});
    for (const int level : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path + " level " + std::to_string(level));
            void* pdf = NewDocument(c.path, 1, level);
            EXPECT_EQ(pdfCloseFile(pdf), 0);
            EXPECT_EQ(Message(pdf), "CloseFile: " + c.reason);
            ZorvaErrLogRecord rec{};
            pdfGetErrLogMessage(pdf, pdfGetErrLogMessageCount(pdf) - 1, &rec);
            EXPECT_EQ(rec.errCode, 6);
            EXPECT_EQ(rec.errFlags, 0x40000000);
            pdfDeletePDF(pdf);
        }
    }
    EXPECT_EQ(Listing(dir.Path("")), before);
    special.ExpectUntouched();
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // Through a link: the file it names is replaced, the link kept.
    const std::string real = dir.Path("real.pdf");
    const std::string link = dir.Path("link.pdf");
    testsupport::WriteFile(real, "old");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    void* pdf = NewDocument(link, 2, 1);
    EXPECT_EQ(pdfCloseFile(pdf), -1) << Message(pdf);
    pdfDeletePDF(pdf);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(PdfInfoPages(real), 2);
}

}  // namespace

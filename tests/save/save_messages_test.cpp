// A save that fails tells why: the path and the system's reason, whether
// the file cannot be created or its bytes cannot be stored.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

std::string Message(void* pdf) {
    const char* m = pdfGetErrorMessage(pdf);
    return m ? m : "";
}

// The reason the system gives for creating path, as a direct write would.
int OpenError(const std::string& path) {
    errno = 0;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) {
        close(fd);
        unlink(path.c_str());
        return 0;
    }
    return errno;
}

TEST(SaveMessages, FailedSavesNameThePathAndTheSystemReason) {
    testsupport::TempDir dir;
    const std::string plain = dir.Path("plain.txt");
    testsupport::WriteFile(plain, "a regular file");
    const std::string folder = dir.Path("folder");
    std::filesystem::create_directory(folder);
    // The device that fails every write with ENOSPC, behind a link of our
    // own so that nothing done to the path can touch the device node.
    const std::string full = dir.Path("full.pdf");
    const bool haveFull = symlink("/dev/full", full.c_str()) == 0 && access("/dev/full", W_OK) == 0;

    struct Case {
        std::string path;
        std::string expected;  // the whole message, or with `contains` a part of it
        bool contains;
    };
    // The host's operation and the system's reason, no class of ours.
    const auto cannotOpen = [](const std::string& path, int error) {
        return "CloseFile: cannot open " + path + ": " + std::strerror(error);
    };
    std::vector<Case> cases = {
        {dir.Path("missing/out.pdf"), cannotOpen(dir.Path("missing/out.pdf"), ENOENT), false},
        {plain + "/out.pdf", cannotOpen(plain + "/out.pdf", ENOTDIR), false},
        {"/proc/zorva-out.pdf", cannotOpen("/proc/zorva-out.pdf", OpenError("/proc/zorva-out.pdf")), false},
        // Refused before a byte is written: only a regular file is replaced.
        {folder, "CloseFile: " + folder + " is not a regular file!", false},
    };
    if (haveFull) cases.push_back({full, "CloseFile: " + full + " is not a regular file!", false});

    // Written directly (compression 0: no object streams) and through memory.
    for (const int level : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path + " level " + std::to_string(level));
            testsupport::PdfHandle pdf(testsupport::Start::kDocument, c.path);
            pdfSetCompressionLevel(pdf.h, level);
            ASSERT_EQ(pdfAppend(pdf.h), -1);
            pdfSetFontA(pdf.h, "Helvetica", 0, 0, 12);
            // Enough bytes that the write cannot stay in a buffer.
            for (int i = 0; i < 400; ++i)
                pdfWriteTextA(pdf.h, "Line of text to fill the file up", 50, 50 + i);
            ASSERT_EQ(pdfEndPage(pdf.h), -1);
            EXPECT_EQ(pdfCloseFile(pdf.h), 0);
            EXPECT_EQ(Message(pdf.h), c.expected);
            EXPECT_EQ(pdfHaveOpenDoc(pdf.h), -1) << "a failed save keeps the document";
        }
    }
    // The directory and the device were left alone.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    if (!haveFull) GTEST_SKIP() << "no writable /dev/full";
    EXPECT_TRUE(std::filesystem::is_symlink(full));
}

// Saves reached through other exports name the export the host called.
TEST(SaveMessages, EachExportThatSavesNamesItself) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("missing/out.pdf");
    const std::string reason = std::string(": cannot open ") + path + ": " + std::strerror(ENOENT);
    const std::vector<uint16_t> wide(path.begin(), path.end() + 1);
    struct Case {
        const char* op;
        std::function<int32_t(void*)> save;
    };
    const Case cases[] = {
        {"CloseFile", [](void* p) { return pdfCloseFile(p); }},
        {"CloseFileEx", [](void* p) { return pdfCloseFileEx(p, "u", "o", 3, 0); }},
        {"EncryptPDF", [&](void* p) { return pdfEncryptPDFA(p, path.c_str(), "u", "o", 3, 0); }},
        {"EncryptPDF", [&](void* p) { return pdfEncryptPDFW(p, wide.data(), "u", "o", 4, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        EXPECT_EQ(c.save(pdf.h), 0);
        EXPECT_EQ(Message(pdf.h), c.op + reason);
    }
}

}  // namespace

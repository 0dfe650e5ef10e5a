// Reading a named file takes regular files only, without waiting on a FIFO
// or reading a device without end.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/byte_stream.h"
#include "foundation/utf8_files.h"
#include "support/oracle.h"

namespace zorva {
namespace {

// A call that blocks ends the test program instead of hanging it.
class RegularFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The signal's default action ends the process after ten seconds. TearDown cancels the
        // timer, or it could go off during a later test.
        alarm(10);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::filesystem::create_directory(folder);
        testsupport::WriteFile(file, "0123456789");
    }
    void TearDown() override { alarm(0); }

    // Must stay the first member: the three paths below are initialised from it, in order of
    // declaration.
    testsupport::TempDir dir;
    const std::string fifo = dir.Path("pipe");
    const std::string folder = dir.Path("folder");
    const std::string file = dir.Path("ten.bin");
};

TEST_F(RegularFiles, OnlyRegularFilesAreOpenedForReading) {
    const std::string missing = dir.Path("missing");
    const struct {
        std::string path;
        FileReadStatus status;
        std::string streamError;  // empty when the read-only stream opens
    } cases[] = {
        {"/dev/zero", FileReadStatus::kNotRegular, "FilePdfStream: /dev/zero is not a regular file"},
        {fifo, FileReadStatus::kNotRegular, "FilePdfStream: " + fifo + " is not a regular file"},
        {folder, FileReadStatus::kNotRegular, "FilePdfStream: " + folder + " is not a regular file"},
        {missing, FileReadStatus::kCannotOpen, "FilePdfStream: cannot open " + missing},
        {file, FileReadStatus::kOk, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A marker value, so that a refused read that clears or partly fills the output is
        // noticed.
        std::string out = "kept";
        EXPECT_EQ(ReadRegularFile(c.path, out), c.status);
        EXPECT_EQ(out, c.status == FileReadStatus::kOk ? "0123456789" : "kept");
        // Existence here means a regular file: the device, the FIFO and the folder all count as
        // absent.
        EXPECT_EQ(RptFileExistsUtf8(c.path), c.status == FileReadStatus::kOk);
        try {
            EXPECT_EQ(NewFileStream(c.path, 0)->Size(), 10);
            // Reached only if the stream opened, so a path that should have been refused fails
            // here because its expected message is not empty.
            EXPECT_EQ(c.streamError, "");
        } catch (const StreamError& e) {
            EXPECT_EQ(std::string(e.what()), c.streamError);
        }
    }
    EXPECT_EQ(FileReadReason(FileReadStatus::kNotRegular, fifo), fifo + " is not a regular file");
}

TEST_F(RegularFiles, ALimitRefusesLargerFilesAndKeepsTheOutput) {
    std::string out = "kept";
    // The limit is inclusive: the ten-byte file is refused at 9 and accepted at 10.
    EXPECT_EQ(ReadRegularFile(file, out, 9), FileReadStatus::kTooLarge);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(FileReadReason(FileReadStatus::kTooLarge, file, 9), file + " is larger than 9 bytes");
    EXPECT_EQ(ReadRegularFile(file, out, 10), FileReadStatus::kOk);
    EXPECT_EQ(out, "0123456789");
}

}  // namespace
}  // namespace zorva

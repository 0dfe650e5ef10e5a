#pragma once

// Paths that name something other than a regular file, for tests of the
// writers that replace a file: each must be refused and left as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/oracle.h"

namespace testsupport {

// In dir: a folder, a FIFO, a link to a device and a link to nowhere.
struct NonRegularFiles {
    struct Refusal {
        std::string path, reason;
    };

    explicit NonRegularFiles(const TempDir& dir)
        : folder(dir.Path("folder")),
          fifo(dir.Path("fifo")),
          device(dir.Path("null.pdf")),
          dangling(dir.Path("dangling.pdf")) {
        std::filesystem::create_directory(folder);
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        EXPECT_EQ(symlink("/dev/null", device.c_str()), 0);
        EXPECT_EQ(symlink(dir.Path("nowhere/x.pdf").c_str(), dangling.c_str()), 0);
    }

    // Each path with the reason a replacement of it is refused.
    std::vector<Refusal> Refusals() const {
        return {
            {folder, folder + " is not a regular file!"},
            {fifo, fifo + " is not a regular file!"},
            {device, device + " is not a regular file!"},
            {dangling, dangling + " is a link that cannot be followed: " + std::strerror(ENOENT) + "!"},
        };
    }

    // Each is what it was made as.
    void ExpectUntouched() const {
        namespace fs = std::filesystem;
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_TRUE(fs::is_fifo(fifo));
        EXPECT_TRUE(fs::is_symlink(device));
        EXPECT_TRUE(fs::is_character_file(device));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling)));
    }

    std::string folder, fifo, device, dangling;
};

}  // namespace testsupport

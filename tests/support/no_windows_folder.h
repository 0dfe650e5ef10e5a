#pragma once

// A fixture for tests of the host font search: WINDIR, which the system
// search looks at first, is unset for the test and restored after it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testsupport {

class NoWindowsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("WINDIR")) saved_ = old, had_ = true;
        ::unsetenv("WINDIR");
    }
    void TearDown() override {
        if (had_) ::setenv("WINDIR", saved_.c_str(), 1);
    }

private:
    std::string saved_;
    bool had_ = false;
};

}  // namespace testsupport

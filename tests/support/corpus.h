#pragma once

// The corpus of real files made by other tools, shared by every test that
// reads it. Its folder is ZORVA_CORPUS as set when the test runs, else the
// folder the build was configured with. Without it a test skips and says
// why; under CI=true, where the corpus is always present, it fails instead.
// Public headers only, so that the tests of the exports may use it too.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

namespace testsupport {

// CI runs with CI=true: there a missing corpus file or reader is a fault,
// where elsewhere a test skips.
inline bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// The corpus folder: ZORVA_CORPUS at run time when set and not empty, else
// the build's default.
inline std::string CorpusDir() {
    const char* env = std::getenv("ZORVA_CORPUS");
    return env && *env ? env : ZORVA_CORPUS_DEFAULT;
}

// The path of a file named relative to the corpus.
inline std::string CorpusPath(const std::string& name) { return CorpusDir() + "/" + name; }

// Why a test cannot run on the corpus: "" when its folder holds every file
// named (relative to it), else what is missing and where it was looked for.
inline std::string CorpusAbsence(std::initializer_list<std::string> names = {}) {
    const std::string dir = CorpusDir();
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return "no corpus at " + dir + " (set ZORVA_CORPUS to its folder)";
    for (const std::string& name : names)
        if (!std::filesystem::exists(dir + "/" + name, ec)) return "corpus file missing: " + dir + "/" + name;
    return "";
}

// For a table whose rows partly read the corpus: Has tells whether a row's
// files are there and otherwise keeps why (a failure under CI=true). The
// test ends with ZORVA_SKIP_CORPUS_ROWS, so the skip is told after the
// other rows ran.
class CorpusRows {
public:
    bool Has(std::initializer_list<std::string> names) {
        const std::string why = CorpusAbsence(names);
        if (why.empty()) return true;
        if (UnderCi()) ADD_FAILURE() << why << ", under CI=true";
        if (absent_.empty()) absent_ = why;
        return false;
    }
    // The bytes of a row's corpus file; empty when it is absent, noted as
    // Has notes it.
    std::string Bytes(const std::string& name) {
        if (!Has({name})) return "";
        std::ifstream in(CorpusPath(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string& Absent() const { return absent_; }

private:
    std::string absent_;
};

}  // namespace testsupport

// Skips the test when the corpus or one of the named files is absent, saying
// why; fails it instead under CI=true. Used in a test body (or a function
// returning void), like GTEST_SKIP.
#define ZORVA_NEED_CORPUS(...)                                                                   \
    do {                                                                                         \
        if (const std::string zorva_absent_ = ::testsupport::CorpusAbsence({__VA_ARGS__});      \
            !zorva_absent_.empty()) {                                                            \
            if (::testsupport::UnderCi()) FAIL() << zorva_absent_ << ", under CI=true";          \
            GTEST_SKIP() << zorva_absent_;                                                       \
        }                                                                                        \
    } while (0)

#define ZORVA_SKIP_CORPUS_ROWS(rows)                                                             \
    do {                                                                                         \
        if (!(rows).Absent().empty()) GTEST_SKIP() << "the corpus rows: " << (rows).Absent();   \
    } while (0)

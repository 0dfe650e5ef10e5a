#pragma once

// The loop of the benchmarks that build a document through the exports and
// save it: one temporary file, build then save per iteration, both timed,
// the saved size kept, the averages per run returned.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zorva.h"

namespace benchtiming {

struct BuildSaveTimes {
    double buildSeconds = 0;  // per run
    double saveSeconds = 0;   // per run
    double bytes = 0;         // size of the last saved file
};

// build(pdf) fills the open document and returns false on failure; a
// failure skips the benchmark with a message.
template <class Build>
BuildSaveTimes TimeBuildAndSave(benchmark::State& state, const char* name, Build&& build) {
    BuildSaveTimes t;
    std::string pattern = std::string("/tmp/") + name + "_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return t;
    }
    close(fd);
    const char* path = pattern.c_str();
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, path);
        const auto start = std::chrono::steady_clock::now();
        const bool built = build(pdf);
        const auto made = std::chrono::steady_clock::now();
        const bool saved = built && pdfCloseFile(pdf) == -1;
        const auto done = std::chrono::steady_clock::now();
        t.buildSeconds += std::chrono::duration<double>(made - start).count();
        t.saveSeconds += std::chrono::duration<double>(done - made).count();
        pdfDeletePDF(pdf);
        if (!saved) {
            state.SkipWithError("building or saving failed");
            break;
        }
        struct stat st {};
        if (stat(path, &st) == 0) t.bytes = static_cast<double>(st.st_size);
    }
    std::remove(path);
    const double runs = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    t.buildSeconds /= runs;
    t.saveSeconds /= runs;
    return t;
}

}  // namespace benchtiming

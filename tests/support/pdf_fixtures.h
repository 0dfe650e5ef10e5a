#pragma once

// Small PDF files for tests: written byte by byte, or by the engine through
// its exports, and the corpus of real files. Public headers only, so that
// the tests of the exports may use it too.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace testsupport {

// The corpus of real files (ZORVA_CORPUS, else the build's default).
inline std::string CorpusDir() {
    const char* env = std::getenv("ZORVA_CORPUS");
    return env ? env : ZORVA_CORPUS_DEFAULT;
}

// CI runs with CI=true: there a missing corpus file or reader is a fault,
// where elsewhere a test skips.
inline bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// The bytes of a corpus file named relative to the corpus; empty when it is absent.
inline std::string CorpusFile(const std::string& name) {
    const std::string path = CorpusDir() + "/" + name;
    return std::filesystem::exists(path) ? ReadFile(path) : std::string();
}

// The bytes of a corpus file a test needs: empty when it is absent, which
// fails the test under CI (elsewhere the caller skips it).
inline std::string NeededCorpusFile(const std::string& name) {
    std::string bytes = CorpusFile(name);
    if (bytes.empty() && UnderCi()) ADD_FAILURE() << "corpus file missing: " << name;
    return bytes;
}

// Writes a two-page file at path with the engine, objects not packed in
// streams, and returns its bytes.
inline std::string WriteEngineFile(const std::string& path) {
    void* pdf = pdfNewPDF();
    EXPECT_TRUE(pdfCreateNewPDFA(pdf, path.c_str()));
    pdfSetUseObjectStreams(pdf, 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(pdfAppend(pdf));
        EXPECT_TRUE(pdfEndPage(pdf));
    }
    EXPECT_TRUE(pdfCloseFile(pdf));
    pdfDeletePDF(pdf);
    return ReadFile(path);
}

// The codes of the conformance violations the last check or save found.
inline std::vector<int32_t> ViolationCodes(void* pdf) {
    std::vector<int32_t> codes;
    int32_t code = 0;
    char text[256];
    for (int32_t i = 0; pdfGetConformanceViolationA(pdf, i, &code, text, sizeof text) == -1; ++i)
        codes.push_back(code);
    return codes;
}

}  // namespace testsupport

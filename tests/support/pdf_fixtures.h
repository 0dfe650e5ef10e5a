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

#include "support/corpus.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace testsupport {

// The bytes of a corpus file named relative to the corpus; empty when it is absent.
inline std::string CorpusFile(const std::string& name) {
    const std::string path = CorpusPath(name);
    return std::filesystem::exists(path) ? ReadFile(path) : std::string();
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

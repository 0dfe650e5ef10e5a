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
#include "zorva.h"

namespace testsupport {

// The corpus of real files (ZORVA_CORPUS, else the build's default).
inline std::string CorpusDir() {
    const char* env = std::getenv("ZORVA_CORPUS");
    return env ? env : ZORVA_CORPUS_DEFAULT;
}

// The bytes of a corpus file named relative to the corpus; empty when it is absent.
inline std::string CorpusFile(const std::string& name) {
    const std::string path = CorpusDir() + "/" + name;
    return std::filesystem::exists(path) ? ReadFile(path) : std::string();
}

// A stream object body: the dictionary entries, /Length, then the data.
inline std::string StreamObj(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// A classic file: bodies[k] is object k + 1, object 1 is the catalog. The
// trailer's /Size is the object count plus one unless size says otherwise.
inline std::string BuildPdf(const std::vector<std::string>& bodies, long long size = -1) {
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (size_t off : offsets) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    const long long written = size < 0 ? static_cast<long long>(bodies.size() + 1) : size;
    out += "trailer\n<< /Size " + std::to_string(written) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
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

}  // namespace testsupport

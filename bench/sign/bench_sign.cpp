// Signing a 100-page document at close with a PKCS#12 identity, against the
// road of a host that signs outside: the same document prepared in memory,
// `openssl cms -sign` over the covered bytes, and the signature patched in.
// The identity is made afresh by the openssl command.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bench_files.h"
#include "zorva.h"

namespace signbench {

// Compares two ways to sign the same document: in one call at close, or by handing the covered
// bytes to an openssl process and putting its signature back. MakeIdentity first creates the keys
// and certificates in the folder that Folder supplies, and both benchmarks find them through Path.
// MakeDocument builds the same pages inside both timed loops, so the gap between the results comes
// from the signing step.
std::string Folder() {
    // Made on the first call and kept for the process, so all paths share one folder. mkdtemp
    // fills in the X's in place, which is why the pattern is a writable array; if it fails, /tmp
    // itself is used.
    static const std::string dir = [] {
        char pattern[] = "/tmp/bench_sign_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

std::string Path(const char* name) { return Folder() + "/" + name; }

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

bool MakeIdentity() {
    // Runs once per process, and a failure is remembered as well, so the second benchmark does not
    // try again.
    static const bool made = [] {
        const std::string d = Folder();
        // The order matters: the self-signed root must exist before it can sign the leaf request,
        // and the last command bundles the leaf key with both certificates. The doubled backslash
        // reaches the shell as one and keeps the space inside the subject argument.
        return Run("cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem"
                   " -days 2 -subj /CN=Bench\\ Root") &&
               Run("cd " + d + " && openssl req -newkey rsa:2048 -nodes -keyout leaf.key -out leaf.csr"
                   " -subj /CN=Bench\\ Signer") &&
               Run("cd " + d + " && openssl x509 -req -in leaf.csr -CA root.pem -CAkey root.key"
                   " -CAcreateserial -days 2 -out leaf.pem") &&
               Run("cd " + d + " && openssl pkcs12 -export -inkey leaf.key -in leaf.pem -certfile root.pem"
                   " -out signer.p12 -passout pass:bench");
    }();
    return made;
}

}  // namespace signbench

namespace {

using signbench::MakeIdentity;
using signbench::Path;
using signbench::Run;

// A document of 100 pages of text, writing to out.
void* MakeDocument(const std::string& out) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, out.c_str());
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    for (int page = 1; page <= 100; ++page) {
        pdfAppend(pdf);
        pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
        for (int line = 0; line < 60; ++line) {
            const std::string text = "Page " + std::to_string(page) + ", line " + std::to_string(line) +
                                     ": the quick brown fox jumps over the lazy dog.";
            // Sixty lines in steps of 12.5 points run from 800 down to 62.5.
            pdfWriteTextA(pdf, text.c_str(), 50, 800 - 12.5 * line);
        }
        pdfEndPage(pdf);
    }
    return pdf;
}

// A file that cannot be opened gives an empty string, which BM_SignedOutside treats as a failed
// signature.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void BM_CloseAndSignFile(benchmark::State& state) {
    if (!MakeIdentity()) {
        state.SkipWithError("the openssl command could not make an identity");
        return;
    }
    for (auto _ : state) {
        void* pdf = MakeDocument(Path("ours.pdf"));
        if (!pdfCloseAndSignFile(pdf, Path("signer.p12").c_str(), "bench", "Benchmark", "Here"))
            state.SkipWithError(pdfGetErrorMessage(pdf));
        pdfDeletePDF(pdf);
    }
}
BENCHMARK(BM_CloseAndSignFile)->Unit(benchmark::kMillisecond);

// The timed loop also covers writing the bytes to disk, starting openssl and reading its result,
// as a host that signs this way would pay for them.
void BM_SignedOutside(benchmark::State& state) {
    if (!MakeIdentity()) {
        state.SkipWithError("the openssl command could not make an identity");
        return;
    }
    const std::string sign = "openssl cms -sign -binary -outform DER -nosmimecap -md sha256 -in " +
                             Path("covered.bin") + " -signer " + Path("leaf.pem") + " -inkey " + Path("leaf.key") +
                             " -certfile " + Path("root.pem") + " -out " + Path("outside.der");
    for (auto _ : state) {
        void* pdf = MakeDocument(Path("outside.pdf"));
        TDeferredSignParams params;
        // Zeroing first leaves the fields not set below null or 0.
        std::memset(&params, 0, sizeof params);
        params.StructSize = sizeof params;
        params.ReasonA = "Benchmark";
        params.LocationA = "Here";
        uint32_t size = 0;
        const uint8_t* covered = nullptr;
        // The buffer is requested only once the close has succeeded, and a null buffer counts as a
        // failure too.
        if (!pdfCloseAndSignFileExt(pdf, &params) || !(covered = pdfGetBuffer(pdf, &size))) {
            state.SkipWithError(pdfGetErrorMessage(pdf));
        } else {
            std::FILE* f = std::fopen(Path("covered.bin").c_str(), "wb");
            std::fwrite(covered, 1, size, f);
            std::fclose(f);
            // outside.der survives from the iteration before, so it is read only when this run of
            // openssl succeeded; otherwise an old signature could be patched in.
            const std::string der = Run(sign) ? ReadAll(Path("outside.der")) : std::string();
            if (der.empty() || !pdfFinishSignature(pdf, reinterpret_cast<const uint8_t*>(der.data()),
                                                   static_cast<uint32_t>(der.size())))
                state.SkipWithError("the outside signature failed");
        }
        pdfDeletePDF(pdf);
    }
}
BENCHMARK(BM_SignedOutside)->Unit(benchmark::kMillisecond);

}  // namespace

// Appending a signature to a large existing file (502 pages, 10.9 MB,
// written here with a classic cross-reference table, and the same packed
// into object streams by qpdf), against the floor
// of doing the same work with the system's tools: `cp` of the file,
// `sha256sum` of it and `openssl cms -sign` over it.
//
// Each signing runs in a child process, so that its peak resident memory
// is its own: peak_rss_MB is the child's, floor_rss_MB that of a child
// that started the library and signed nothing. The floor's
// peak_rss_MB is the largest of its three commands.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_files.h"
#include "zorva.h"

namespace {

constexpr int kPages = 502;
constexpr int64_t kTargetBytes = 10900000;

using signbench::MakeIdentity;
using signbench::Path;

// 502 pages of uncompressed text of a fixed size each, so that the file
// is as large as asked; objects: 1 catalog, 2 pages, 3 font, then a page
// and its content for each page.
bool MakeLargeFile(const std::string& path) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    std::string kids;
    for (int i = 0; i < kPages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const size_t perPage = static_cast<size_t>(kTargetBytes / kPages) - 260;
    uint32_t seed = 12345;
    for (int i = 0; i < kPages; ++i) {
        std::string content = "BT /F1 6 Tf 20 820 Td 7 TL\n";
        while (content.size() + 120 < perPage) {
            content += "(";
            for (int k = 0; k < 100; ++k) {
                seed = seed * 1103515245u + 12345u;
                content += static_cast<char>('a' + (seed >> 16) % 26);
            }
            content += ") '\n";
        }
        content.resize(perPage - 3, ' ');
        content += "ET\n";
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >>"
               " /Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
        object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (size_t at : offsets) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

// large.pdf, and large-packed.pdf: the same objects in object streams
// behind an xref stream, packed by qpdf.
bool Prepare(benchmark::State& state) {
    static const bool ready =
        MakeIdentity() && MakeLargeFile(Path("large.pdf")) &&
        signbench::Run("qpdf --object-streams=generate --compress-streams=n " + Path("large.pdf") + " " + Path("large-packed.pdf"));
    if (!ready) state.SkipWithError("the identity or the large files could not be made");
    return ready;
}

// Runs work in a child; its exit status and its peak resident memory in MB.
template <typename Work>
int InChild(Work work, double& peakMB) {
    const pid_t pid = fork();
    if (pid == 0) _exit(work() ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
    peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A command run in place of a shell (sh -c "exec ..."), measured alone.
int Command(const std::string& command, double& peakMB) {
    return InChild(
        [&] {
            execl("/bin/sh", "sh", "-c", ("exec " + command + " >/dev/null 2>&1").c_str(),
                  static_cast<char*>(nullptr));
            return false;
        },
        peakMB);
}

// A child that started the library and did nothing with it.
double FloorMB() {
    double mb = 0;
    InChild(
        [] {
            void* pdf = pdfNewPDF();
            return pdf && pdfDeletePDF(pdf) == -1;
        },
        mb);
    return mb;
}

// flags2: how the host imports the file before signing.
void SignIncrementally(benchmark::State& state, int32_t flags2, const char* file = "large.pdf") {
    if (!Prepare(state)) return;
    double peak = 0;
    for (auto _ : state) {
        const int status = InChild(
            [flags2, file] {
                void* pdf = pdfNewPDF();
                const bool ok = pdfCreateNewPDFA(pdf, Path("ours.pdf").c_str()) &&
                                pdfSetImportFlags2(pdf, flags2) == -1 &&
                                pdfOpenImportFileA(pdf, Path(file).c_str(), 0, nullptr) == 0 &&
                                pdfImportPDFFile(pdf) > 0 &&
                                pdfCloseAndSignFile(pdf, Path("signer.p12").c_str(), "bench", "Benchmark",
                                                    "Here");
                if (!ok) std::fprintf(stderr, "signing failed: %s\n", pdfGetErrorMessage(pdf));
                return ok;
            },
            peak);
        if (status != 0) state.SkipWithError("the incremental signature failed");
    }
    state.counters["peak_rss_MB"] = peak;
    state.counters["floor_rss_MB"] = FloorMB();
}

void BM_IncrementalSignLargeFile(benchmark::State& state) { SignIncrementally(state, ZORVA_IMPORT2_PAGE_MODE); }
BENCHMARK(BM_IncrementalSignLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_IncrementalSignLargeFileLazy(benchmark::State& state) {
    SignIncrementally(state, ZORVA_IMPORT2_PAGE_MODE | ZORVA_IMPORT2_LAZY | ZORVA_IMPORT2_QUEUE_ANNOTS);
}
BENCHMARK(BM_IncrementalSignLargeFileLazy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_IncrementalSignLargePackedFileLazy(benchmark::State& state) {
    SignIncrementally(state, ZORVA_IMPORT2_PAGE_MODE | ZORVA_IMPORT2_LAZY | ZORVA_IMPORT2_QUEUE_ANNOTS,
                      "large-packed.pdf");
}
BENCHMARK(BM_IncrementalSignLargePackedFileLazy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The floor: copy, hash, sign with the system's tools.
void BM_CopyHashSignWithTools(benchmark::State& state) {
    if (!Prepare(state)) return;
    const std::string copy = "cp " + Path("large.pdf") + " " + Path("tools.pdf");
    const std::string hash = "sha256sum " + Path("tools.pdf");
    const std::string sign = "openssl cms -sign -binary -outform DER -nosmimecap -md sha256 -in " +
                             Path("tools.pdf") + " -signer " + Path("leaf.pem") + " -inkey " + Path("leaf.key") + " -certfile " + Path("root.pem") +
                             " -out " + Path("tools.der");
    double peak = 0;
    for (auto _ : state) {
        double a = 0, b = 0, c = 0;
        if (Command(copy, a) != 0 || Command(hash, b) != 0 || Command(sign, c) != 0)
            state.SkipWithError("a system tool failed");
        peak = std::max({peak, a, b, c});
    }
    state.counters["peak_rss_MB"] = peak;
    state.counters["floor_rss_MB"] = FloorMB();
}
BENCHMARK(BM_CopyHashSignWithTools)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

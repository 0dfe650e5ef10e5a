// Merging real files into one: the engine (page mode, eager) against
// `qpdf --empty --pages a.pdf b.pdf ... -- out.pdf` run from this process,
// with the time and output size of both and their ratios; and what a lazy
// import of 400 pages costs before any page is used, against an eager one.
//
// The inputs are the corpus files (ZORVA_CORPUS) that are not encrypted,
// that qpdf --check accepts without a warning and that have pages, in name
// order; when fewer than asked for exist, the list is used again from its
// start (the counter "distinct" says how many files differ).

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "zorva.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kPageMode = static_cast<int32_t>(0x0FFFFFFE | ZORVA_IMPORT_AS_PAGE);

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Exit status of a shell command, with its output in *output when given.
int Run(const std::string& command, std::string* output = nullptr) {
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        if (output) output->append(buf, n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::vector<std::string>& MergeableFiles() {
    static const std::vector<std::string> files = [] {
        const char* env = std::getenv("ZORVA_CORPUS");
        const fs::path root = env ? env : ZORVA_CORPUS_DEFAULT;
        std::vector<std::string> all, out;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(root, ec))
            if (e.is_regular_file() && e.path().extension() == ".pdf") all.push_back(e.path().string());
        std::sort(all.begin(), all.end());
        for (const std::string& f : all) {
            // --is-encrypted: 0 encrypted, 2 not encrypted.
            if (Run("qpdf --is-encrypted " + Quoted(f)) != 2) continue;
            std::string report, pages;
            if (Run("qpdf --check " + Quoted(f), &report) != 0 || report.find("WARNING") != std::string::npos)
                continue;
            // qpdf cannot take pages from a file without any.
            if (Run("qpdf --show-npages " + Quoted(f), &pages) == 0 && std::atoi(pages.c_str()) > 0)
                out.push_back(f);
        }
        return out;
    }();
    return files;
}

std::vector<std::string> FirstFiles(size_t count) {
    const std::vector<std::string>& all = MergeableFiles();
    std::vector<std::string> out;
    for (size_t i = 0; !all.empty() && i < count; ++i) out.push_back(all[i % all.size()]);
    return out;
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

struct Merged {
    size_t bytes = 0;  // 0 when the merge failed
    int pages = 0;
    std::string failure;
};

// Merges the files in page mode into memory.
Merged MergeWithEngine(const std::vector<std::string>& files) {
    Merged m;
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, "");
    pdfSetImportFlags(pdf, kPageMode);
    for (const std::string& f : files)
        if (pdfOpenImportFileA(pdf, f.c_str(), 0, nullptr) == 0) pdfImportPDFFile(pdf);
    pdfCloseImportFile(pdf);
    m.pages = pdfGetPageCount(pdf);
    uint32_t size = 0;
    if (pdfGetBuffer(pdf, &size))
        m.bytes = size;
    else
        m.failure = std::string("engine: ") + pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
    return m;
}

Merged MergeWithQpdf(const std::vector<std::string>& files, const std::string& out) {
    Merged m;
    std::string command = "qpdf --empty --pages";
    for (const std::string& f : files) command += " " + Quoted(f);
    command += " -- " + Quoted(out);
    std::string report;
    const int status = Run(command, &report);  // 3: written with warnings
    std::error_code ec;
    const auto size = fs::file_size(out, ec);
    if ((status == 0 || status == 3) && !ec) {
        m.bytes = static_cast<size_t>(size);
        std::string pages;
        Run("qpdf --show-npages " + Quoted(out), &pages);
        m.pages = std::atoi(pages.c_str());
    } else {
        m.failure = "qpdf: " + report.substr(0, 300);
    }
    return m;
}

// Manual time is the engine's; qpdf's time and both sizes are counters.
void BM_MergeAgainstQpdf(benchmark::State& state) {
    const std::vector<std::string> files = FirstFiles(static_cast<size_t>(state.range(0)));
    if (files.empty()) {
        state.SkipWithError("no mergeable corpus files (set ZORVA_CORPUS)");
        return;
    }
    const std::string out = (fs::temp_directory_path() / "zorva_bench_import_qpdf.pdf").string();
    double engineTime = 0, qpdfTime = 0;
    Merged engine, qpdf;
    for (auto _ : state) {
        auto start = Clock::now();
        engine = MergeWithEngine(files);
        const double t = Seconds(start);
        engineTime += t;
        state.SetIterationTime(t);
        start = Clock::now();
        qpdf = MergeWithQpdf(files, out);
        qpdfTime += Seconds(start);
    }
    std::remove(out.c_str());
    if (!engine.bytes || !qpdf.bytes) state.SkipWithError((engine.failure + qpdf.failure).c_str());
    const double n = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["distinct"] = static_cast<double>(std::min(files.size(), MergeableFiles().size()));
    state.counters["pages"] = engine.pages;
    state.counters["qpdf_pages"] = qpdf.pages;
    state.counters["qpdf_ms"] = qpdfTime / n * 1000;
    state.counters["time_ratio"] = qpdfTime > 0 ? engineTime / qpdfTime : 0;  // below 1: faster than qpdf
    state.counters["bytes"] = static_cast<double>(engine.bytes);
    state.counters["qpdf_bytes"] = static_cast<double>(qpdf.bytes);
    state.counters["size_ratio"] =
        qpdf.bytes ? static_cast<double>(engine.bytes) / static_cast<double>(qpdf.bytes) : 0;
}

BENCHMARK(BM_MergeAgainstQpdf)
    ->Arg(20)
    ->Arg(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A 400-page source written once by the engine: text and a filled shape on
// every page.
const std::string& FourHundredPages() {
    static const std::string path = [] {
        const std::string p = (fs::temp_directory_path() / "zorva_bench_import_400.pdf").string();
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, p.c_str());
        for (int i = 0; i < 400; ++i) {
            pdfAppend(pdf);
            pdfSetFontA(pdf, "Helvetica", 0, 0, 12);
            pdfWriteTextA(pdf, ("Page " + std::to_string(i + 1) + " of the lazy import source").c_str(), 72, 760);
            pdfSetFillColor(pdf, static_cast<uint32_t>(0x102030 * (i % 7 + 1)));
            pdfRectangle(pdf, 0, 72, 300, 200 + i % 100, 200);
            pdfEndPage(pdf);
        }
        pdfCloseFile(pdf);
        pdfDeletePDF(pdf);
        std::atexit([] { std::remove((fs::temp_directory_path() / "zorva_bench_import_400.pdf").c_str()); });
        return p;
    }();
    return path;
}

// Open and whole-file import in page mode, nothing used or saved.
double ImportBeforeUse(const std::string& source, int32_t flags2) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, "");
    pdfSetImportFlags(pdf, kPageMode);
    pdfSetImportFlags2(pdf, flags2);
    const auto start = Clock::now();
    if (pdfOpenImportFileA(pdf, source.c_str(), 0, nullptr) == 0) pdfImportPDFFile(pdf);
    const double t = Seconds(start);
    pdfDeletePDF(pdf);
    return t;
}

// Manual time is the lazy import's; the eager one and the ratio are counters.
void BM_LazyImportBeforeUse(benchmark::State& state) {
    const std::string& source = FourHundredPages();
    double lazy = 0, eager = 0;
    for (auto _ : state) {
        const double t = ImportBeforeUse(source, ZORVA_IMPORT2_LAZY);
        lazy += t;
        state.SetIterationTime(t);
        eager += ImportBeforeUse(source, 0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["eager_ms"] = eager / n * 1000;
    state.counters["lazy_over_eager"] = eager > 0 ? lazy / eager : 0;
}

BENCHMARK(BM_LazyImportBeforeUse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

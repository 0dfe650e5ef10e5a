// Opening a large file, resolving every object and decoding every stream,
// beside qpdf --check on the same file, which does the same work; and the
// peak memory of that work beside `mutool clean -d` on the same file, each
// in a process of its own (BM_PeakMemory). The input comes from
//   bench/make_merged_input.sh ../shared/corpus /tmp/zorva_bench_read.pdf 5000 --object-streams
// and ZORVA_BENCH_PDF names another file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "reader/source_doc.h"

namespace {

std::string InputPath() {
    const char* env = std::getenv("ZORVA_BENCH_PDF");
    return env ? env : "/tmp/zorva_bench_read.pdf";
}

struct ReadCounts {
    size_t objects = 0, decoded = 0;
    int32_t pages = 0;
};

ReadCounts OpenResolveDecode(const std::string& path) {
    ReadCounts counts;
    zorva::PdfSourceDoc doc(zorva::NewFileStream(path, 0), "", false);
    std::vector<uint32_t> numbers;
    for (const auto& [num, entry] : doc.XRef()->entries) numbers.push_back(num);
    for (uint32_t num : numbers) {
        zorva::IPtr<zorva::IPdfObj> obj = doc.Resolve(num);
        counts.objects += obj ? 1 : 0;
        if (obj && obj->Kind() == zorva::PdfObjKind::Stream)
            counts.decoded += doc.DecodeContentStream(obj).size();
    }
    counts.pages = doc.PageCount();
    return counts;
}

void BM_OpenResolveDecode(benchmark::State& state) {
    const std::string path = InputPath();
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("no input: run bench/make_merged_input.sh (see bench/read/bench_read.cpp)");
        return;
    }
    size_t objects = 0, decoded = 0;
    int32_t pages = 0;
    for (auto _ : state) {
        const ReadCounts counts = OpenResolveDecode(path);
        objects = counts.objects;
        decoded = counts.decoded;
        pages = counts.pages;
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["pages"] = pages;
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["decodedMB"] = static_cast<double>(decoded) / (1 << 20);
}
BENCHMARK(BM_OpenResolveDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak resident memory in MB of a child that runs work (or, when work is
// empty, executes argv); -1 when the child fails.
double ChildPeakMB(void (*work)(const std::string&), const std::string& path,
                   const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (work) {
            work(path);
            _exit(0);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid < 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// Our open-resolve-decode and `mutool clean -d` on the same file, each in a
// fresh process, so /usr/bin/time -v need not be run twice by hand.
void BM_PeakMemory(benchmark::State& state) {
    const std::string path = InputPath();
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("no input: run bench/make_merged_input.sh (see bench/read/bench_read.cpp)");
        return;
    }
    const std::string out =
        std::filesystem::temp_directory_path() / ("zorva_bench_read_" + std::to_string(getpid()) + ".pdf");
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours = ChildPeakMB([](const std::string& p) { benchmark::DoNotOptimize(OpenResolveDecode(p)); }, path,
                           {});
        peer = ChildPeakMB(nullptr, path, {"mutool", "clean", "-d", path, out});
    }
    std::filesystem::remove(out);
    state.counters["zorvaPeakMB"] = ours;
    state.counters["mutoolPeakMB"] = peer;  // -1: mutool failed on the file
    state.counters["fileMB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
}
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_QpdfCheck(benchmark::State& state) {
    const std::string path = InputPath();
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("no input: run bench/make_merged_input.sh (see bench/read/bench_read.cpp)");
        return;
    }
    const std::string command = "qpdf --check '" + path + "' >/dev/null 2>&1";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_QpdfCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Form-script runs: 10,000 runs of the sum calculation over 20 fields, each
// in a fresh engine with the form-scripting prelude, through
// pdfExecuteJavaScriptA. The peer is Node.js running the same calculation
// 10,000 times, each in a fresh context of its own vm module, in the same
// process run. Reported: runs per second of each.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "zorva.h"

namespace {

constexpr int kRuns = 10000;
constexpr int kFields = 20;

std::string FieldsJson() {
    std::string json = "{";
    for (int i = 0; i < kFields; ++i)
        json += (i ? ",\"f" : "\"f") + std::to_string(i) + "\":\"" + std::to_string(i + 1) + ".5\"";
    return json + "}";
}

std::string Script() {
    std::string names;
    for (int i = 0; i < kFields; ++i) names += (i ? ",'f" : "'f") + std::to_string(i) + "'";
    return "AFSimple_Calculate('SUM', [" + names + "])";
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_FormScriptRuns(benchmark::State& state) {
    const std::string fields = FieldsJson();
    const std::string script = Script();
    void* pdf = pdfNewPDF();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRuns; ++i) {
            const char* result = pdfExecuteJavaScriptA(pdf, script.c_str(), fields.c_str());
            if (!result || std::string(result) != "220") {
                state.SkipWithError("unexpected result");
                break;
            }
        }
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        state.counters["runs_per_s"] = kRuns / seconds;
    }
    pdfDeletePDF(pdf);
}

// The peer's own figure: node times its loop and prints the seconds.
void BM_NodePeerRuns(benchmark::State& state) {
    const std::string program = "const vm=require('vm');const f=" + FieldsJson() +
                                ";const src=\"var s=0;for(const n of Object.keys(F))s+=parseFloat(F[n]);s\";"
                                "const t=process.hrtime.bigint();let r;for(let i=0;i<" +
                                std::to_string(kRuns) +
                                ";i++){r=vm.runInNewContext(src,{F:JSON.parse(JSON.stringify(f))});}"
                                "if(r!==220)throw new Error(String(r));"
                                "console.log(Number(process.hrtime.bigint()-t)/1e9);";
    for (auto _ : state) {
        const std::string command = "node -e \"" + [&] {
            std::string quoted;
            for (char c : program) {
                if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
                quoted += c;
            }
            return quoted;
        }() + "\" 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = 0;
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || seconds <= 0) {
            if (pipe) pclose(pipe);
            state.SkipWithError("node is not available");
            break;
        }
        pclose(pipe);
        state.SetIterationTime(seconds);
        state.counters["runs_per_s"] = kRuns / seconds;
    }
}

}  // namespace

BENCHMARK(BM_FormScriptRuns)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodePeerRuns)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

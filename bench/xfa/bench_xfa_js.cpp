// JavaScript calculate scripts of XFA forms: `this.rawValue = 1 + 1` run
// 10,000 times through XfaEvalJS against a host that holds one node. Every
// run builds and frees its own script runtime, so the figure is mostly that
// set-up. Goal: the cost of one run within 1.2 times that of one run of
// bench_js (a form script through the exports, in a fresh engine each
// time); run both in one session to compare. Reported: runs per second and
// microseconds per run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "xfa/xfa_js.h"

namespace {

constexpr int kRuns = 10000;

// One node, the script's own: handle 0.
class OneNodeHost : public zorva::IXfaScriptHost {
public:
    bool ResolveSom(const zorva::TXfaSomDescriptor& descriptor, const zorva::XfaNode*, int& handle) override {
        handle = 0;
        return descriptor == zorva::XfaSelfSomDescriptor();
    }
    zorva::TXfaValue GetNodeValue(int) override { return value; }
    void SetNodeValue(int, const zorva::TXfaValue& v) override { value = v; }
    zorva::TXfaValue CallBuiltin(const std::string&, const std::vector<zorva::TXfaValue>&,
                                 bool& handled) override {
        handled = false;
        return zorva::XfaVNull();
    }

    zorva::TXfaValue value;
};

void BM_CalculateRuns(benchmark::State& state) {
    const std::string script = "this.rawValue = 1 + 1";
    OneNodeHost host;
    std::string error;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRuns; ++i) {
            host.value = zorva::XfaVNull();
            const zorva::TXfaValue result = zorva::XfaEvalJS(script, &host, nullptr, error);
            if (!error.empty() || !(result == zorva::XfaVInt(2)) || !(host.value == zorva::XfaVInt(2))) {
                state.SkipWithError(error.empty() ? "unexpected result" : error.c_str());
                break;
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["runs_per_s"] = kRuns / seconds;
        state.counters["us_per_run"] = seconds * 1e6 / kRuns;
    }
}

}  // namespace

BENCHMARK(BM_CalculateRuns)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

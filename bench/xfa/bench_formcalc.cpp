// FormCalc scripts compiled and run: a 50-line script (arithmetic, string
// functions, loops, two functions) 100,000 times, each time compiled afresh
// and run on one machine, as a form with many calculations does. A second
// figure runs the compiled program alone. Goal, the engine's own (no other
// FormCalc engine serves as a peer): at least 20,000 compile-and-run passes
// per second. Reported: runs per second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "xfa/xfa_fc_compile.h"
#include "xfa/xfa_fc_vm.h"

namespace {

constexpr int kRuns = 100000;

// Fifty lines, no SOM references: the machine runs without a host.
constexpr const char* kScript = R"(func Tax(amount, rate) do
  var t = amount * rate / 100
  Round(t, 2)
endfunc
func Pad(s, n) do
  var out = s
  while (Len(out) < n) do
    out = Concat(out, ".")
  endwhile
  out
endfunc
var total = 0
var count = 0
for i = 1 upto 20 do
  total = total + i * 3.5
  count = count + 1
endfor
var avg = total / count
var label = Upper("invoice")
var code = Concat(Left(label, 3), "-", count)
var padded = Pad(code, 12)
var tax = Tax(total, 7.5)
var net = total - tax
if (net > 500) then
  label = Lower(label)
elseif (net > 100) then
  label = Concat(label, "!")
else
  label = "small"
endif
var parts = 0
foreach v in (1, 2, 3, 4) do
  parts = parts + v * v
endfor
var j = 10
while (j > 0) do
  j = j - 3
  if (j < 2) then
    break
  endif
endwhile
var trimmed = Ltrim(Rtrim("  a spaced name  "))
var replaced = Replace(trimmed, "a", "A")
var part = Substr(replaced, 3, 6)
var at = At(replaced, "name")
var sq = Sqrt(parts + 6)
var m = Max(avg, tax, parts)
var flag = not (m < 0) and (sq >= 6)
var tail = Right(padded, 4)
Concat(padded, "|", label, "|", net, "|", part, "|", at, "|", tail, "|", m, "|", flag, "|", j)
)";

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Every pass must give the first pass's value; a failure ends the benchmark.
template <typename Pass>
void RunPasses(benchmark::State& state, Pass pass) {
    for (auto _ : state) {
        try {
            const zorva::TXfaValue first = pass();
            if (first.kind != zorva::kXfaVString) {
                state.SkipWithError("the script gave no text");
                break;
            }
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kRuns; ++i)
                if (!(pass() == first)) {
                    state.SkipWithError("a run gave another value");
                    break;
                }
            const double seconds = Seconds(start);
            state.SetIterationTime(seconds);
            state.counters["runs_per_s"] = kRuns / seconds;
        } catch (const zorva::EXfaFcError& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}

void BM_CompileAndRun(benchmark::State& state) {
    zorva::TXfaFcVM vm;
    RunPasses(state, [&] { return vm.Execute(*zorva::XfaFcCompile(kScript), nullptr, nullptr); });
}

void BM_RunCompiled(benchmark::State& state) {
    zorva::TXfaFcVM vm;
    std::unique_ptr<zorva::TXfaFcProgram> program;
    try {
        program = zorva::XfaFcCompile(kScript);
    } catch (const zorva::EXfaFcError& e) {
        state.SkipWithError(e.what());
        for (auto _ : state) {
        }
        return;
    }
    RunPasses(state, [&] { return vm.Execute(*program, nullptr, nullptr); });
}

}  // namespace

BENCHMARK(BM_CompileAndRun)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunCompiled)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

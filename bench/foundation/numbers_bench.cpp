// Number formatting against the C library's "%g", in the same binary, over
// two kinds of values: short decimals as hosts pass page coordinates, and
// results of arithmetic (unit conversion, matrices) with full-length digits.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "foundation/number_text.h"

namespace {

std::vector<double> Values(bool computed) {
    std::mt19937_64 rng(42);
    std::vector<double> values(1024);
    for (double& v : values) {
        const double coordinate = static_cast<double>(rng() % 842000) / 1000.0;  // up to A4 height
        v = computed ? coordinate * 72.0 / 25.4 : coordinate;
    }
    return values;
}

template <typename FormatOne>
void Run(benchmark::State& state, FormatOne format) {
    const std::vector<double> values = Values(state.range(0) != 0);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format(values[i]));
        i = (i + 1) % values.size();
    }
    state.SetLabel(state.range(0) ? "computed values" : "short decimals");
}

void BM_FloatToStrInv(benchmark::State& state) {
    Run(state, [](double v) { return zorva::FloatToStrInv(v); });
}

void BM_FormatFloatMask(benchmark::State& state) {
    Run(state, [](double v) { return zorva::FormatFloatMask("0.######", v); });
}

void BM_SnprintfG(benchmark::State& state) {
    Run(state, [](double v) {
        char buf[32];
        return std::snprintf(buf, sizeof buf, "%g", v);
    });
}

// "%g" into a std::string, the like-for-like cost of what the engine returns.
void BM_SnprintfGString(benchmark::State& state) {
    Run(state, [](double v) {
        char buf[32];
        const int n = std::snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf, static_cast<size_t>(n));
    });
}

// Content-stream numbers appended to a stream buffer: the earlier way (a
// string per number from IntToStr or FormatFloatMask) against the digits
// written through a stack buffer, in the same run.
template <typename AppendOne>
void RunAppend(benchmark::State& state, AppendOne append) {
    const std::vector<double> values = Values(state.range(0) != 0);
    std::string stream;
    stream.reserve(values.size() * 16);
    for (auto _ : state) {
        stream.clear();
        for (double v : values) {
            append(stream, v);
            stream += ' ';
        }
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
    state.SetLabel(state.range(0) ? "computed values" : "short decimals");
}

void BM_ContentNumberPerString(benchmark::State& state) {
    RunAppend(state, [](std::string& out, double v) {
        out += std::floor(v) == v ? zorva::IntToStr(static_cast<int64_t>(v)) : zorva::FormatFloatMask("0.######", v);
    });
}

void BM_ContentNumberStackBuffer(benchmark::State& state) {
    RunAppend(state, [](std::string& out, double v) {
        char text[zorva::kContentNumberChars];
        out.append(text, zorva::WriteContentNumber(text, v));
    });
}

BENCHMARK(BM_ContentNumberPerString)->Arg(0)->Arg(1);
BENCHMARK(BM_ContentNumberStackBuffer)->Arg(0)->Arg(1);

BENCHMARK(BM_FloatToStrInv)->Arg(0)->Arg(1);
BENCHMARK(BM_FormatFloatMask)->Arg(0)->Arg(1);
BENCHMARK(BM_SnprintfG)->Arg(0)->Arg(1);
BENCHMARK(BM_SnprintfGString)->Arg(0)->Arg(1);

}  // namespace

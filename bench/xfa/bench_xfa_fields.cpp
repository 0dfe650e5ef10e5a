// XFA field values set and read back through the exports over a datasets
// packet of 1,000 fields, beside python's xml.etree doing the same parse,
// change and serialise per value (xfa_fields_peer.py, timed inside its
// script). Goal: not slower than the peer.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "zorva.h"

namespace {

// One count drives the packet, the set loop, the peer's argument and both rates, which keeps the
// two benchmarks comparable.
constexpr int kFields = 1000;

// Fields are named f0 to f999 and start as "initial", which no written value equals, so a
// read-back can't match unless the set took effect.
std::string Datasets() {
    std::string xml = "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>";
    for (int i = 0; i < kFields; ++i) {
        const std::string name = "f" + std::to_string(i);
        xml += "<" + name + ">initial</" + name + ">";
    }
    return xml + "</form1></xfa:data></xfa:datasets>";
}

void SetAndReadBack(benchmark::State& state) {
    const std::string packet = Datasets();
    for (auto _ : state) {
        // Each iteration gets a fresh document, so values set by the previous one don't carry
        // over; building and freeing it stay outside the timing.
        state.PauseTiming();
        void* pdf = pdfNewPDF();
        pdfCreateXFAStreamA(pdf, "datasets", packet.data(), static_cast<uint32_t>(packet.size()));
        state.ResumeTiming();
        for (int i = 0; i < kFields; ++i) {
            const std::string name = "f" + std::to_string(i);
            const std::string value = "value " + std::to_string(i);
            // The read runs only after a set that returned 1; with a std::string on one side, !=
            // compares characters, not pointers.
            if (pdfSetXFAFormFieldValueA(pdf, name.c_str(), value.c_str()) != 1 ||
                value != pdfGetXFAFormFieldValueA(pdf, name.c_str()))
                state.SkipWithError("set or read back failed");
        }
        state.PauseTiming();
        pdfDeletePDF(pdf);
        state.ResumeTiming();
    }
    // The count is per iteration: 1000 fields at 2 ms an iteration give 500,000 fields/s.
    state.counters["fields/s"] = benchmark::Counter(kFields, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(SetAndReadBack)->Unit(benchmark::kMillisecond);

void PeerSetAndReadBack(benchmark::State& state) {
    const std::string path = "/tmp/bench_xfa_fields_packet.xml";
    // The temporary stream closes at the end of this statement, so the packet is fully written
    // before the peer opens it.
    std::ofstream(path, std::ios::binary) << Datasets();
    const std::string command = "/usr/bin/python3 " + std::string(ZORVA_SOURCE_DIR) +
                                "/bench/xfa/xfa_fields_peer.py " + path + " " + std::to_string(kFields);
    double seconds = 0;
    for (auto _ : state) {
        FILE* out = popen(command.c_str(), "r");
        if (!out || std::fscanf(out, "%lf", &seconds) != 1) state.SkipWithError("peer did not run");
        if (out) pclose(out);
        state.SetIterationTime(seconds);
    }
    std::remove(path.c_str());
    state.counters["fields/s"] = benchmark::Counter(kFields, benchmark::Counter::kIsIterationInvariantRate);
}
// Manual time takes the seconds the peer printed, leaving out process start-up.
BENCHMARK(PeerSetAndReadBack)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

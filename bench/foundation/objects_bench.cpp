#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "foundation/byte_stream.h"
#include "foundation/pdf_object.h"
#include "foundation/pdf_write.h"
#include "foundation/xref_writer.h"

namespace zorva {
namespace {

constexpr int kObjects = 1'000'000;

// A small annotation-like dictionary: names, integers, reals, a string and a
// reference, the mix a document writer produces most.
IPtr<IPdfObj> SmallDict(int i) {
    IPtr<IPdfArray> rect = PdfArray();
    rect->Add(PdfReal(10.5 + i % 100));
    rect->Add(PdfReal(20.25));
    rect->Add(PdfInt(i % 612));
    rect->Add(PdfInt(792));
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("Type", PdfNameObj("Annot"));
    dict->Put("Subtype", PdfNameObj("Link"));
    dict->Put("Rect", rect);
    dict->Put("Border", PdfLitStr("(0 0 1)"));
    dict->Put("P", PdfRef(static_cast<uint32_t>(i % 1000 + 1), 0));
    return dict;
}

// Builds and writes one million small objects as indirect objects, recording
// each offset in a cross-reference table that is written at the end.
void BM_WriteMillionSmallObjects(benchmark::State& state) {
    int64_t bytes = 0;
    for (auto _ : state) {
        IPtr<IPdfStream> out = NewMemoryStream();
        TPdfXRef xref;
        for (int i = 0; i < kObjects; ++i) {
            const uint32_t num = xref.AllocObj();
            xref.RecordOffset(num, out->Tell());
            WriteIndirectObj(out, num, 0, SmallDict(i));
        }
        xref.WriteTable(out);
        bytes = out->Size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WriteMillionSmallObjects)->Unit(benchmark::kMillisecond);

// Writing only: the objects are built once and written repeatedly.
void BM_WriteOnlyMillionSmallObjects(benchmark::State& state) {
    std::vector<IPtr<IPdfObj>> objects;
    objects.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) objects.push_back(SmallDict(i));
    int64_t bytes = 0;
    for (auto _ : state) {
        IPtr<IPdfStream> out = NewMemoryStream();
        for (int i = 0; i < kObjects; ++i) WriteIndirectObj(out, static_cast<uint32_t>(i + 1), 0, objects[i]);
        bytes = out->Size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WriteOnlyMillionSmallObjects)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorva

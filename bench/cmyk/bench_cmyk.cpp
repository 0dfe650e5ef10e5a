// RGB to CMYK through an output profile: a 4,000 x 3,000 photo-like image
// on an imported page, and a 5 MB content text of colour, path and text
// operators. The profile comes from ghostscript's default CMYK profile or
// the file ZORVA_BENCH_CMYK_PROFILE names.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/pdf_object.h"
#include "save/rgb_to_cmyk.h"
#include "zorva.h"

namespace {

// The path comes from the environment variable when it is set, else from ghostscript's default. A
// file that cannot be opened yields an empty string, which BM_ImagePixels turns into a skipped
// benchmark.
std::string ProfileBytes() {
    const char* env = std::getenv("ZORVA_BENCH_CMYK_PROFILE");
    const std::string path = env ? env : "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Smooth gradients with grain, as a photograph has: hundreds of thousands
// of distinct colours, neighbours mostly differing.
std::string PhotoSamples(int width, int height) {
    // Samples are interleaved RGB bytes, row by row without padding, the layout the image
    // dictionary in BM_ImagePixels declares.
    std::string rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, '\0');
    uint32_t seed = 12345;
    size_t at = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The unsigned arithmetic wraps by definition, and the fixed seed gives the same
            // picture on every run.
            seed = seed * 1664525u + 1013904223u;
            // Four of the generator's high bits give 0 to 15, so the grain runs from -8 to 7. One
            // value serves all three channels of a pixel.
            const int grain = static_cast<int>((seed >> 24) & 15) - 8;
            // Red grows with x, green with y, blue with both. At x = 1000, y = 0 of 4000 x 3000
            // the base is 63, 0, 36; a grain of -8 makes it 55, 0, 28, the clamp holding green at
            // 0 instead of letting it wrap to a bright byte.
            const int base[3] = {x * 255 / width, y * 255 / height, (x + y) * 255 / (width + height)};
            for (int c = 0; c < 3; ++c) rgb[at++] = static_cast<char>(std::clamp(base[c] + grain, 0, 255));
        }
    }
    return rgb;
}

// The page is put together by hand: an image stream, a resource dictionary naming it Im0, and a
// blank page pointed at that dictionary. Only the conversion is timed.
void BM_ImagePixels(benchmark::State& state) {
    const std::string profile = ProfileBytes();
    if (profile.empty()) {
        state.SkipWithError("no CMYK output profile");
        return;
    }
    constexpr int kWidth = 4000, kHeight = 3000;
    const std::string samples = PhotoSamples(kWidth, kHeight);
    const std::string path = (std::filesystem::temp_directory_path() / "zorva_bench_cmyk.pdf").string();
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, path.c_str());
    // doc, pool and page refer into the object behind the handle, so they must not be used after
    // pdfDeletePDF.
    zorva::TRuzuvAduDoc& doc = *zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf);
    zorva::ImportedObjects& pool = doc.Part<zorva::ImportedObjects>();
    zorva::IPtr<zorva::IPdfStreamObj> image = zorva::PdfStreamObj();
    const uint32_t imageNum = pool.AllocObjNum();
    // The loop goes on filling the stream through image, so the pool's entry has to be this same
    // object.
    pool.StoreObject(imageNum, image);
    zorva::IPtr<zorva::IPdfDict> xobjects = zorva::PdfDict();
    xobjects->Put("Im0", zorva::PdfRef(imageNum, 0));
    zorva::IPtr<zorva::IPdfDict> resources = zorva::PdfDict();
    resources->Put("XObject", xobjects);
    const uint32_t resNum = pool.AllocObjNum();
    pool.StoreObject(resNum, resources);
    pdfAppend(pdf);
    // The last page is the one pdfAppend has just added.
    zorva::TRuzuvAduPage& page = *doc.content.pages.back();
    page.imported = 1;
    page.importedResObj = resNum;

    for (auto _ : state) {
        // Each pass must start from raw 8-bit RGB, not from what the previous conversion left, so
        // every entry and the samples are set again with the clock stopped. Filter goes because
        // the samples are uncompressed.
        state.PauseTiming();
        image->Put("Subtype", zorva::PdfNameObj("Image"));
        image->Put("Width", zorva::PdfInt(kWidth));
        image->Put("Height", zorva::PdfInt(kHeight));
        image->Put("ColorSpace", zorva::PdfNameObj("DeviceRGB"));
        image->Put("BitsPerComponent", zorva::PdfInt(8));
        image->Drop("Filter");
        image->SetData(samples.data(), samples.size());
        state.ResumeTiming();
        // The profile is passed as raw bytes, so any parsing of it counts towards the time, unlike
        // in BM_ContentBytes. The document holds one image, hence the expected result of 1.
        if (zorva::ConvertImportedRGBtoCMYK(doc, profile, 1) != 1) state.SkipWithError("image not converted");
    }
    pdfDeletePDF(pdf);
    std::filesystem::remove(path);
    // The counter takes the amount for one iteration, 12,000,000 pixels, and the library scales it
    // by the iteration count before dividing by the time.
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

// About 5 MB of page content: fills and strokes in RGB, text, and a grey
// and a CMYK colour that stay as they are.
std::string ContentText() {
    std::string text;
    uint32_t seed = 777;
    // Yields a level from 0.000 to 0.999 as five characters: 437 becomes 0.437, printed as
    // 0.437000 and cut to 0.437.
    auto level = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return std::to_string((seed >> 16) % 1000 / 1000.0).substr(0, 5);
    };
    // The size is tested between rounds only, so the text ends on a complete group of operators,
    // slightly above the limit.
    for (int i = 0; text.size() < 5'000'000; ++i) {
        text += level() + " " + level() + " " + level() + " rg\n";
        text += std::to_string(i % 500) + " " + std::to_string(i % 700) + " 40 20 re f\n";
        text += level() + " " + level() + " " + level() + " RG 0.5 w 10 10 m 200 300 l S\n";
        text += "BT /F1 12 Tf 72 " + std::to_string(i % 800) + " Td (Line " + std::to_string(i) + ") Tj ET\n";
        // The grey paints one small rectangle; the CMYK colour paints nothing, since the next
        // round's rg replaces it first.
        text += "0.5 g 0 0 1 1 re f 0.1 0.2 0.3 0.4 k\n";
    }
    return text;
}

void BM_ContentBytes(benchmark::State& state) {
    const std::string profileBytes = ProfileBytes();
    // Parsed once, outside the loop, so the timing covers the content conversion alone.
    const zorva::TIccProfile profile = zorva::IccParseInverse(profileBytes, 1);
    if (!profile.valid) {
        state.SkipWithError("no CMYK output profile");
        return;
    }
    const std::string content = ContentText();
    int32_t count = 0;
    for (auto _ : state) {
        std::string out = zorva::ConvertContentRGBtoCMYK(content, profile, count);
        benchmark::DoNotOptimize(out);
    }
    // The rate counts input bytes, not the length of the converted text.
    state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(content.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rewritten"] = count;
}

// A fixed count keeps the library from choosing its own number of iterations for these long
// passes.
BENCHMARK(BM_ImagePixels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ContentBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

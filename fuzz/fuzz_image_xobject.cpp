// Image XObjects over hostile bytes: the input is an image dictionary in
// PDF syntax, a line "stream", then the stream's data. The stream is decoded
// (the decoder must end on any input, with a picture that fits its size or
// none) and the result drawn into a small picture.
//
// Seeds and inputs that once crashed live in fuzz/image_xobject/, replayed by
// the test suite, for example:
//   build-fuzz/fuzz/fuzz_image_xobject -max_total_time=300 /tmp/img-found fuzz/image_xobject

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "foundation/byte_stream.h"
#include "import/object_importer.h"
#include "reader/cos_parser.h"
#include "render/image_xobject.h"
#include "render/page_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\nstream\n");
    const std::string dictText = input.substr(0, split);
    std::string body = split == std::string::npos ? std::string() : input.substr(split + 8);

    zorva::CosLexer lex(zorva::NewMemoryStreamFrom(dictText.data(), dictText.size()));
    zorva::CosParser parser(&lex);
    zorva::IPtr<zorva::IPdfDict> dict = zorva::DynamicIPtrCast<zorva::IPdfDict>(parser.ParseObject());
    if (!dict) return 0;
    zorva::IPtr<zorva::IPdfStreamObj> stream =
        zorva::DynamicIPtrCast<zorva::IPdfStreamObj>(zorva::CosParser::MakeStream(dict, std::move(body)));
    if (!stream) return 0;

    zorva::RImage img;
    img.Name = "Im";
    if (!zorva::DecodeImageStream(zorva::PdfImpRes(nullptr, nullptr), stream, img)) {
        if (!img.Pixels.empty() || !img.Alpha.empty()) std::abort();
        return 0;
    }
    const uint64_t pixels = static_cast<uint64_t>(img.Width) * static_cast<uint64_t>(img.Height);
    const uint64_t comps = static_cast<uint64_t>(img.Components);
    if (img.Width <= 0 || img.Height <= 0 || (comps != 1 && comps != 3)) std::abort();
    if (img.Pixels.size() > pixels * comps || img.Alpha.size() > pixels) std::abort();
    if (img.Stencil != img.Pixels.empty()) std::abort();

    zorva::RenderBundle bundle;
    bundle.Images.push_back(std::move(img));
    const std::string out =
        zorva::RenderPageToRGB("0 0 1 rg q 20 0 0 10 2 3 cm /Im Do Q", 24, 16, 24, 16, bundle);
    if (out.size() != 24u * 16u * 3u) std::abort();
    return 0;
}

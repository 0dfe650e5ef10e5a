// Decoding speed of the PNG, GIF, TIFF and fax decoders beside netpbm.
//
// BM_Decode/<case>: one file decoded from memory through LoadImageFromBuffer
// (the fax page also as its bare strip, to packed rows and to the byte plane
// of G4Decode), median of kRuns runs, beside the peer tool reading the same
// file: the netpbm converter into /dev/null, and for the fax page libtiff
// decompressing it (tiffcp -c none), since a bilevel page stays packed on
// both sides. The child process is timed whole, start-up included. ratio =
// ours / peer: below 1 we are faster. Runs alternate in one process, so the
// ratios hold on a busy machine where the absolute times do not.
//
// The inputs are made at start by python3-pil and tiffcp into a temporary
// folder: a 4000 x 3000 RGB photo-like picture as PNG and as LZW and Deflate
// TIFF (horizontal differencing, tiffcp's strips), a 2000 x 2000 GIF of 256
// colours, and a 1728 x 2200 text page coded Group 4 in one TIFF strip, also
// ten times over in a TIFF of ten pages, where the tools' start-up no longer
// hides their decoding.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../support/bench_inputs.h"
#include "../support/bench_timing.h"
#include "images/ccitt.h"
#include "images/image_loader.h"

namespace {

using benchtiming::Median;
using benchtiming::ReadWhole;
using benchtiming::RunQuiet;
using benchtiming::Seconds;

constexpr int kRuns = 5;

const char* const kMakeInputs = R"PY(
import os
import subprocess
import sys

from PIL import Image, ImageChops, ImageDraw

out = sys.argv[1]


def photo(width, height):
    red = Image.linear_gradient("L").resize((width, height))
    green = Image.radial_gradient("L").resize((width, height))
    blue = red.transpose(Image.Transpose.ROTATE_180).resize((width, height))
    grain = Image.effect_noise((width, height), 12)
    bands = [ImageChops.add(b, grain, scale=1.0, offset=-128) for b in (red, green, blue)]
    return Image.merge("RGB", bands)


def tiffcp(args, src, dst):
    subprocess.run(["tiffcp"] + args + [src, dst], check=True)


big = photo(4000, 3000)
big.save(os.path.join(out, "photo.png"))
plain = os.path.join(out, "photo_plain.tif")
big.save(plain)
tiffcp(["-c", "lzw:2"], plain, os.path.join(out, "photo_lzw.tif"))
tiffcp(["-c", "zip:2"], plain, os.path.join(out, "photo_zip.tif"))
os.remove(plain)

photo(2000, 2000).quantize(256).save(os.path.join(out, "palette.gif"))

page = Image.new("1", (1728, 2200), 1)
draw = ImageDraw.Draw(page)
line = "The quick brown fox jumps over the lazy dog 0123456789 " * 4
for y in range(120, 2080, 14):
    draw.text((100, y), line[(y // 14) % 40 :][:230], fill=0)
for y in range(100, 2100, 400):
    draw.rectangle((90, y, 1638, y + 3), fill=0)
bilevel = os.path.join(out, "page_plain.tif")
page.save(bilevel)
g4 = os.path.join(out, "page_g4.tif")
tiffcp(["-c", "g4", "-r", "2200"], bilevel, g4)
tiffcp(["-c", "g4", "-r", "2200"] + [bilevel] * 9, bilevel, os.path.join(out, "pages_g4.tif"))
os.remove(bilevel)
with Image.open(g4) as im:
    offsets = im.tag_v2[273]
    counts = im.tag_v2[279]
    assert len(offsets) == 1, "the G4 page must be one strip"
with open(g4, "rb") as f:
    f.seek(offsets[0])
    strip = f.read(counts[0])
with open(os.path.join(out, "page.g4"), "wb") as f:
    f.write(strip)
)PY";

const benchtiming::ScriptInputs& TheInputs() {
    static const benchtiming::ScriptInputs inputs("zorva_bench_decode", kMakeInputs);
    return inputs;
}

// How our side decodes the file.
enum class Path { kLoader, kPackedStrip, kPlaneStrip, kTenPages };

struct Case {
    const char* file;
    const char* peer;  // tool run on the same file (the TIFF around a bare strip)
    int width, height;
    Path path;
};

const Case kCases[] = {
    {"photo.png", "pngtopnm", 4000, 3000, Path::kLoader},
    {"palette.gif", "giftopnm", 2000, 2000, Path::kLoader},
    {"photo_lzw.tif", "tifftopnm", 4000, 3000, Path::kLoader},
    {"photo_zip.tif", "tifftopnm", 4000, 3000, Path::kLoader},
    {"page_g4.tif", "tiffcp", 1728, 2200, Path::kLoader},
    {"page.g4", "tiffcp", 1728, 2200, Path::kPackedStrip},
    {"page.g4", "tiffcp", 1728, 2200, Path::kPlaneStrip},
    {"pages_g4.tif", "tiffcp", 1728, 2200, Path::kTenPages},
};

bool DecodeOnce(const Case& c, const std::string& bytes);

bool DecodeTenPages(const Case& c, const std::string& bytes) {
    for (int32_t page = 0; page < 10; ++page) {
        zorva::ZorvaLoadedImage image;
        if (!zorva::LoadImageFromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image,
                                        page) ||
            image.height != c.height || image.data.size() != size_t(c.width + 7) / 8 * c.height)
            return false;
    }
    return true;
}

bool DecodeOnce(const Case& c, const std::string& bytes) {
    if (c.path == Path::kTenPages) return DecodeTenPages(c, bytes);
    if (c.path == Path::kPlaneStrip)
        return zorva::G4Decode(bytes, c.width, c.height).size() == size_t(c.width) * c.height;
    if (c.path == Path::kPackedStrip) {
        std::string packed;
        return zorva::FaxDecodePacked(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), c.width,
                                      c.height, -1, false, false, packed) &&
               packed.size() == size_t(c.width + 7) / 8 * c.height;
    }
    zorva::ZorvaLoadedImage image;
    // Bilevel pages come packed, a row a whole number of bytes.
    const auto rowBytes = [&] {
        return image.bitsPerComponent == 1 ? size_t(c.width + 7) / 8 : size_t(c.width) * image.components;
    };
    return zorva::LoadImageFromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image,
                                      0) &&
           image.width == c.width && image.height == c.height && image.data.size() == rowBytes() * c.height;
}

std::vector<std::string> PeerCommand(const Case& c, const benchtiming::ScriptInputs& inputs) {
    const bool strip = c.path == Path::kPackedStrip || c.path == Path::kPlaneStrip;
    const std::string file = inputs.Path(strip ? "page_g4.tif" : c.file);
    if (std::string(c.peer) == "tiffcp") return {"tiffcp", "-c", "none", file, inputs.Path("peer_out.tif")};
    return {c.peer, file};
}

void BM_Decode(benchmark::State& state, int index) {
    const Case& c = kCases[index];
    const benchtiming::ScriptInputs& inputs = TheInputs();
    if (!inputs.Made()) {
        state.SkipWithError("the inputs could not be made (python3-pil, tiffcp)");
        return;
    }
    const std::string bytes = ReadWhole(inputs.Path(c.file));
    const std::vector<std::string> peerCommand = PeerCommand(c, inputs);
    for (auto _ : state) {
        std::vector<double> ours, peer;
        bool decoded = true, converted = true;
        for (int run = 0; run < kRuns && decoded && converted; ++run) {
            ours.push_back(Seconds([&] { return DecodeOnce(c, bytes); }, decoded));
            peer.push_back(Seconds([&] { return RunQuiet(peerCommand); }, converted));
        }
        if (!decoded || !converted) {
            state.SkipWithError(!decoded ? "our decoder refused the file" : "the peer tool failed");
            break;
        }
        const double zt = Median(ours), pt = Median(peer);
        state.counters["zorva_ms"] = zt * 1e3;
        state.counters["peer_ms"] = pt * 1e3;
        state.counters["ratio"] = zt / pt;
        state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
        static const char* const kPathNames[] = {"          ", "(packed)  ", "(G4Decode)", "(10 pages)"};
        std::printf("%-14s %4d x %4d %s  Zorva %8.1f ms  %-9s %8.1f ms  ratio %.2f\n", c.file, c.width,
                    c.height, kPathNames[static_cast<int>(c.path)], zt * 1e3, c.peer, pt * 1e3, zt / pt);
    }
}

BENCHMARK_CAPTURE(BM_Decode, png_rgb_4000x3000, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, gif_2000x2000, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, tiff_lzw_4000x3000, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, tiff_deflate_4000x3000, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, tiff_g4_1728x2200, 4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, g4_strip_packed_1728x2200, 5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, g4_strip_plane_1728x2200, 6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, tiff_g4_10_pages_1728x2200, 7)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

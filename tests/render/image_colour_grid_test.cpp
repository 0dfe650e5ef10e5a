// Large images in spaces whose conversion is costly go through a grid of
// converted colours; each must come out as the same colours converted one
// by one (as a small image of those samples is), within a level or two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "import/object_importer.h"
#include "reader/pdf_fixture.h"
#include "reader/source_doc.h"
#include "render/image_xobject.h"
#include "render/render_resources.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"

namespace {

// Samples that visit the whole cube, from a fixed generator.
std::string Samples(int pixels, int comps, uint32_t seed) {
    std::string s;
    s.reserve(static_cast<size_t>(pixels) * static_cast<size_t>(comps));
    uint32_t x = seed;
    for (int i = 0; i < pixels * comps; ++i) {
        x = x * 1664525u + 1013904223u;
        s.push_back(static_cast<char>(x >> 24));
    }
    return s;
}

struct Decoded {
    std::string big, small;
};

// Two images of one space: w x h samples, and the first 400 of them as a
// 20 x 20 image, which converts colour by colour.
Decoded DecodeBoth(const std::string& space, const std::vector<std::string>& extra, int comps, int w, int h) {
    const std::string big = Samples(w * h, comps, 7);
    const std::string small = big.substr(0, static_cast<size_t>(400 * comps));
    auto image = [&](int iw, int ih, const std::string& data) {
        return testsupport::StreamObj("/Type /XObject /Subtype /Image /Width " + std::to_string(iw) + " /Height " +
                                          std::to_string(ih) + " /BitsPerComponent 8 /ColorSpace " + space,
                                      data);
    };
    std::vector<std::string> objects = {image(w, h, big), image(20, 20, small)};
    objects.insert(objects.end(), extra.begin(), extra.end());
    const std::string pdf =
        testsupport::OnePagePdf(100, 100, "<< /XObject << /A 5 0 R /B 6 0 R >> >>", "", objects);
    zorva::PdfSourceDoc source(fixture::Mem(pdf), "", false);
    EXPECT_TRUE(source.usable);
    Decoded out;
    if (!source.usable) return out;
    zorva::IPtr<zorva::IPdfDict> resources = source.DerefDict(source.GetPage(0)->Get("Resources"));
    zorva::IPtr<zorva::IPdfDict> xobjs = source.DerefDict(resources->Get("XObject"));
    const zorva::PdfImpRes ctx(&source, nullptr);
    zorva::RImage a, b;
    EXPECT_TRUE(zorva::ExtractImageFromXObjectDict(ctx, xobjs, 0, a, nullptr));
    EXPECT_TRUE(zorva::ExtractImageFromXObjectDict(ctx, xobjs, 1, b, nullptr));
    out.big = a.Pixels.substr(0, b.Pixels.size());
    out.small = b.Pixels;
    return out;
}

TEST(ImageColourGrid, LargeImagesConvertAsTheirColoursOneByOne) {
    const std::string dir = "/usr/share/color/icc/ghostscript/";
    const std::string rgb = testsupport::ReadFile(dir + "default_rgb.icc");
    const std::string cmyk = testsupport::ReadFile(dir + "default_cmyk.icc");
    if (rgb.empty() || cmyk.empty()) GTEST_SKIP() << "the colour profiles of ghostscript are not installed";
    const struct {
        const char* label;
        std::string space;
        std::vector<std::string> extra;
        int comps, w, h;
    } cases[] = {
        {"RGB profile, coarse grid", "[/ICCBased 7 0 R]", {testsupport::StreamObj("/N 3", rgb)}, 3, 120, 120},
        {"RGB profile, fine grid", "[/ICCBased 7 0 R]", {testsupport::StreamObj("/N 3", rgb)}, 3, 600, 600},
        {"CMYK profile", "[/ICCBased 7 0 R]", {testsupport::StreamObj("/N 4", cmyk)}, 4, 500, 500},
        // Four inks through a calculator function into the CMYK profile.
        {"DeviceN over a profile",
         "[/DeviceN [/C /M /Y /K] 7 0 R 8 0 R]",
         {"[/ICCBased 9 0 R]",
          testsupport::StreamObj("/FunctionType 4 /Domain [0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1]",
                                 "{ 0.9 mul 4 1 roll 0.9 mul 4 1 roll 0.9 mul 4 1 roll 0.9 mul 4 1 roll }"),
          testsupport::StreamObj("/N 4", cmyk)},
         4,
         500,
         500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Decoded d = DecodeBoth(c.space, c.extra, c.comps, c.w, c.h);
        ASSERT_EQ(d.small.size(), 400u * 3u);
        ASSERT_EQ(d.big.size(), d.small.size());
        int worst = 0;
        long total = 0;
        for (size_t i = 0; i < d.small.size(); ++i) {
            const int diff = std::abs(static_cast<uint8_t>(d.big[i]) - static_cast<uint8_t>(d.small[i]));
            worst = std::max(worst, diff);
            total += diff;
        }
        std::printf("[ figures  ] %s: worst %d, mean %.3f levels\n", c.label, worst,
                    static_cast<double>(total) / static_cast<double>(d.small.size()));
        // Four components get 18 nodes a side, as colour engines give 8-bit
        // CMYK transforms: a few levels at worst where the profile bends.
        EXPECT_LE(worst, c.comps == 4 ? 8 : 2);
        EXPECT_LE(static_cast<double>(total) / static_cast<double>(d.small.size()), 0.5);
    }
}

}  // namespace

// Each drawing of tests/vector/svg inserted over the whole page of a new
// document with pdfInsertSVGEx, saved and judged against an independent
// SVG renderer. rsvg-convert draws the file on white at W x H pixels (twice
// the drawing's size); our page and rsvg-convert's own PDF of the same
// file are each drawn at W x H by pdftoppm and by mutool draw. For each of
// the two readers our page must come as close to rsvg-convert's picture as
// its PDF does, less 2 dB, and never below 20 dB (PSNR capped at 40 dB).
// The second figure is what two independent renderers make of one
// drawing, so the rule judges our conversion alone. The saved file must
// pass qpdf --check without a warning. Every fixture prints its figures.
// Where rsvg-convert lacks a property (vector-effect, a "g" inside a
// clipPath), it draws instead a file beside the fixture that says the same
// in plain SVG.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>

#include "support/oracle.h"
#include "support/svg_judge.h"

namespace {

using testsupport::Picture;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;

// Our page may trail rsvg-convert's PDF by this much, and never fall below
// the floor.
constexpr double kMarginDb = 2;
constexpr double kFloorDb = 20;
// Pixels per unit of the drawing in every picture.
constexpr int kScale = 2;

struct Fixture {
    const char* name;
    // The file rsvg-convert draws for it: the fixture itself, or, for a
    // property rsvg-convert does not implement, a file drawing the same
    // with plain SVG.
    const char* reference;
};

const Fixture kFixtures[] = {
    {"rect", nullptr},
    {"rounded_rect", nullptr},
    {"circle", nullptr},
    {"ellipse", nullptr},
    {"line", nullptr},
    {"polyline", nullptr},
    {"polygon", nullptr},
    {"path_commands", nullptr},
    {"path_evenodd", nullptr},
    {"transforms", nullptr},
    {"strokes", nullptr},
    // rsvg-convert 2.54 ignores vector-effect.
    {"non_scaling_stroke", "non_scaling_stroke.reference"},
    {"colours", nullptr},
    {"markers", nullptr},
    {"marker_viewbox", nullptr},
    {"use_symbol", nullptr},
    {"nested_svg", nullptr},
    {"aspect_meet", nullptr},
    {"aspect_slice", nullptr},
    {"aspect_none", nullptr},
    {"group_opacity", nullptr},
    {"blend_multiply", nullptr},
    {"gradient_linear", nullptr},
    {"gradient_radial", nullptr},
    {"gradient_transform", nullptr},
    {"gradient_href", nullptr},
    {"gradient_stop_opacity", nullptr},
    {"pattern_user", nullptr},
    {"pattern_bbox", nullptr},
    {"pattern_content_bbox", nullptr},
    {"clip_shapes", nullptr},
    // rsvg-convert 2.54, as SVG 1.1, ignores a "g" inside a clipPath.
    {"clip_use_group", "clip_use_group.reference"},
    {"clip_evenodd", nullptr},
    {"clip_bbox", nullptr},
    {"mask_gradient", nullptr},
    {"mask_grey", nullptr},
    {"text", nullptr},
    {"image_png", nullptr},
    {"image_jpeg", nullptr},
};

// Failure messages name the fixture.
void PrintTo(const Fixture& fixture, std::ostream* os) { *os << fixture.name; }

std::string FixturePath(const std::string& name) {
    return std::string(ZORVA_SOURCE_DIR) + "/tests/vector/svg/" + name + ".svg";
}

bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// The plain-number width and height of the root element, which the
// fixtures give equal to their viewBox.
bool RootSize(const std::string& svg, int& width, int& height) {
    const size_t open = svg.find("<svg");
    const size_t close = open == std::string::npos ? open : svg.find('>', open);
    if (close == std::string::npos) return false;
    const std::string tag = svg.substr(open, close - open);
    std::smatch w, h;
    if (!std::regex_search(tag, w, std::regex(R"re(\swidth="(\d+)")re")) ||
        !std::regex_search(tag, h, std::regex(R"re(\sheight="(\d+)")re")))
        return false;
    width = std::stoi(w[1].str());
    height = std::stoi(h[1].str());
    return width > 0 && height > 0;
}

class SvgOracle : public ::testing::TestWithParam<Fixture> {};

TEST_P(SvgOracle, DrawsAsAnIndependentRendererDoes) {
    if (!testsupport::RsvgAvailable()) {
        if (UnderCi()) FAIL() << "rsvg-convert is missing under CI (scripts/setup installs librsvg2-bin)";
        GTEST_SKIP() << "rsvg-convert is missing (scripts/setup installs librsvg2-bin)";
    }
    const std::string name = GetParam().name;
    const std::string file = FixturePath(name);
    const std::string drawn = FixturePath(GetParam().reference ? GetParam().reference : GetParam().name);
    const std::string svg = ReadFile(file);
    int width = 0, height = 0;
    ASSERT_TRUE(RootSize(svg, width, height)) << file << " has no plain width and height on its root";
    const int w = width * kScale, h = height * kScale;

    TempDir dir;
    const std::string ours = dir.Path("ours.pdf"), theirs = dir.Path("rsvg.pdf");
    std::string why;
    ASSERT_TRUE(testsupport::WriteSvgPage(svg, width, height, ours, why)) << name << ": " << why;
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(ours, &report)) << name << ": " << report;

    Picture reference;
    ASSERT_TRUE(testsupport::RenderSvg(drawn, w, h, reference, &why)) << name << ": " << why;
    const testsupport::ToolResult made = RunTool({"rsvg-convert", "-f", "pdf", "-o", theirs, drawn});
    ASSERT_EQ(made.status, 0) << name << ": rsvg-convert -f pdf: " << made.output;

    struct Reader {
        const char* name;
        bool (*render)(const std::string&, int, int, int, Picture&);
    };
    const Reader readers[] = {
        {"pdftoppm", [](const std::string& pdf, int page, int pw, int ph, Picture& out) {
             return testsupport::RenderPagePopplerSized(pdf, page, pw, ph, out);
         }},
        {"mutool", [](const std::string& pdf, int page, int pw, int ph, Picture& out) {
             return testsupport::RenderPageMutoolSized(pdf, page, pw, ph, out);
         }},
    };
    std::string line = name + ":";
    for (const Reader& reader : readers) {
        Picture ourPicture, theirPicture;
        ASSERT_TRUE(reader.render(ours, 1, w, h, ourPicture)) << name << ": " << reader.name << " on our page";
        ASSERT_TRUE(reader.render(theirs, 1, w, h, theirPicture))
            << name << ": " << reader.name << " on rsvg-convert's PDF";
        const double ourDb = testsupport::Psnr(ourPicture, reference);
        const double theirDb = testsupport::Psnr(theirPicture, reference);
        char figures[96];
        std::snprintf(figures, sizeof figures, " %s ours %.2f dB, rsvg PDF %.2f dB;", reader.name, ourDb, theirDb);
        line += figures;
        EXPECT_GE(ourDb, theirDb - kMarginDb) << name << " under " << reader.name;
        EXPECT_GE(ourDb, kFloorDb) << name << " under " << reader.name;
    }
    std::printf("%s\n", line.c_str());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SvgOracle, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

}  // namespace

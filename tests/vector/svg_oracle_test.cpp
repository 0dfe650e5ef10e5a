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

// The columns of a picture that hold ink (a channel below 128): first and
// last, or -1 for a blank picture.
void InkColumns(const Picture& picture, int& first, int& last) {
    first = last = -1;
    for (int x = 0; x < picture.width; ++x)
        for (int y = 0; y < picture.height; ++y) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
            if (picture.rgb[at] < 128 || picture.rgb[at + 1] < 128 || picture.rgb[at + 2] < 128) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
}

// "text-anchor" places the text's start, middle or end at its x, measured
// in the font the text is set in: on our page, drawn by pdftoppm, the ink
// spans the columns rsvg-convert's picture of the same file shows, within a
// few pixels (rsvg-convert rounds each advance to whole pixels). The text
// also stands inside a group that gives the anchor, which is inherited.
TEST(SvgTextAnchor, InkSpansWhatAnIndependentRendererShows) {
    if (!testsupport::RsvgAvailable()) {
        if (UnderCi()) FAIL() << "rsvg-convert is missing under CI (scripts/setup installs librsvg2-bin)";
        GTEST_SKIP() << "rsvg-convert is missing (scripts/setup installs librsvg2-bin)";
    }
    constexpr int kWidth = 240, kHeight = 60;
    constexpr int kTolerance = 6;  // pixels at twice the drawing's size
    const struct {
        const char* name;
        const char* body;
    } cases[] = {
        {"start", "<text x='120' y='40' font-size='24' text-anchor='start'>Anchored</text>"},
        {"middle", "<text x='120' y='40' font-size='24' text-anchor='middle'>Anchored</text>"},
        {"end", "<text x='120' y='40' font-size='24' text-anchor='end'>Anchored</text>"},
        {"middle in style", "<text x='120' y='40' font-size='24' style='text-anchor: middle'>Anchored</text>"},
        {"end from a group", "<g text-anchor='end'><text x='200' y='40' font-size='24'>Wide Words</text></g>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='240' height='60' viewBox='0 0 240 60'>"
                                "<g font-family='Helvetica'>" + std::string(c.body) + "</g></svg>";
        TempDir dir;
        const std::string ours = dir.Path("ours.pdf"), file = dir.Path("anchor.svg");
        std::string why;
        ASSERT_TRUE(testsupport::WriteSvgPage(svg, kWidth, kHeight, ours, why)) << why;
        FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(svg.data(), 1, svg.size(), out);
        std::fclose(out);
        Picture reference, ourPicture;
        ASSERT_TRUE(testsupport::RenderSvg(file, kWidth * kScale, kHeight * kScale, reference, &why)) << why;
        ASSERT_TRUE(testsupport::RenderPagePopplerSized(ours, 1, kWidth * kScale, kHeight * kScale, ourPicture));
        int refFirst = 0, refLast = 0, ourFirst = 0, ourLast = 0;
        InkColumns(reference, refFirst, refLast);
        InkColumns(ourPicture, ourFirst, ourLast);
        ASSERT_GE(refFirst, 0);
        EXPECT_NEAR(ourFirst, refFirst, kTolerance);
        EXPECT_NEAR(ourLast, refLast, kTolerance);
    }
}

}  // namespace

// Placing an appearance form on its annotation rectangle, with the
// expected numbers worked out by hand from the box, matrix and rectangle.

#include "render/assembly/annot_placement.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace {

using zorva::AppearancePlacement;

TEST(AppearancePlacement, MapsTheTransformedBoxOntoTheRectangle) {
    const std::array<double, 6> identity{1, 0, 0, 1, 0, 0};
    struct Case {
        const char* what;
        std::array<double, 4> bbox;
        std::array<double, 6> matrix;
        std::array<double, 4> rect;
        std::optional<AppearancePlacement> want;
    };
    const Case cases[] = {
        {"plain", {0, 0, 100, 50}, identity, {100, 100, 300, 200}, AppearancePlacement{2, 2, 100, 100}},
        // Turned a quarter and moved 5 right: the box covers -55..-15 x
        // 10..30; the rectangle, corners swapped, 20..100 x 40..200. Scale
        // 80 / 40 and 160 / 20; e = 20 - 2 * -55, f = 40 - 8 * 10.
        {"turned, moved, rectangle swapped",
         {10, 20, 30, 60},
         {0, 1, -1, 0, 5, 0},
         {100, 200, 20, 40},
         AppearancePlacement{2, 8, 130, -40}},
        {"no width", {5, 0, 5, 50}, identity, {0, 0, 10, 10}, std::nullopt},
        {"no height", {0, 0, 100, 50}, {1, 0, 0, 0, 0, 0}, {0, 0, 10, 10}, std::nullopt},
        {"rectangle wider than a double", {0, 0, 1, 1}, identity, {-1e308, 0, 1e308, 1}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<AppearancePlacement> got = zorva::PlaceAppearanceH(c.bbox, c.matrix, c.rect);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (!got) continue;
        EXPECT_DOUBLE_EQ(got->sx, c.want->sx);
        EXPECT_DOUBLE_EQ(got->sy, c.want->sy);
        EXPECT_DOUBLE_EQ(got->e, c.want->e);
        EXPECT_DOUBLE_EQ(got->f, c.want->f);
    }
}

// The call as printf's "%.15g" and "%.10g" would write it; the plain form
// spells out what "%.10g" would give an exponent.
TEST(AppearancePlacement, WritesTheCallAtTheCallersPrecision) {
    struct Case {
        const char* what;
        AppearancePlacement placement;
        int precision;
        bool plain;
        const char* call;
    };
    const Case cases[] = {
        {"sevenths at 15 digits",
         {1 / 7.0, 3, -2.5, 0},
         15,
         false,
         " q 0.142857142857143 0 0 3 -2.5 0 cm /Fm0 Do Q"},
        {"sevenths at 10 digits",
         {1 / 7.0, 3, -2.5, 0},
         10,
         true,
         " q 0.1428571429 0 0 3 -2.5 0 cm /Fm0 Do Q"},
        {"eleven-digit offset at 15 digits",
         {1, 1, 12345678901.5, 0},
         15,
         false,
         " q 1 0 0 1 12345678901.5 0 cm /Fm0 Do Q"},
        {"eleven-digit offset written plainly",
         {1, 1, 12345678901.5, 0},
         10,
         true,
         " q 1 0 0 1 12345678901.5 0 cm /Fm0 Do Q"},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        zorva::AppendPlacedFormCallH(out, c.placement, "Fm0", c.precision, c.plain);
        EXPECT_EQ(out, std::string("x") + c.call) << c.what;
    }
}

}  // namespace

// Vertical metrics and kerning of a TrueType font as text queries report
// them, against FreeType reading the same file.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "freetype_oracle.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

const char kKernedFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Nearest integer, halves to even, as the kerning query rounds.
long RoundEven(double v) { return std::lrint(v); }

// Both sides read the same file. Metrics are checked at 12 points, so a value in font units
// becomes value / upem * 12; kerning is checked in 1/1000 em, without the font size.
TEST(TrueTypeMetricQueries, AgreeWithFreeType) {
    if (!std::filesystem::exists(kKernedFont)) GTEST_SKIP() << "missing " << kKernedFont;
    const std::string program = testsupport::ReadFile(kKernedFont);
    testsupport::FtFace face(program);
    ASSERT_TRUE(face);
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, nullptr);
    pdfAppend(pdf);
    ASSERT_GT(pdfLoadFontExA(pdf, kKernedFont, 12), 0);
    const double upem = face->units_per_EM;
    EXPECT_NEAR(pdfGetAscent(pdf), face->ascender / upem * 12, 1e-9);
    // FreeType gives the descender as negative below the baseline, while the query reports a
    // positive distance, hence the sign change.
    EXPECT_NEAR(pdfGetDescent(pdf), -face->descender / upem * 12, 1e-9);
    EXPECT_GT(pdfGetDescent(pdf), 0);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    // The subtraction adds the depth, as sTypoDescender is normally negative: 1500, -500 and 200
    // would make 2200 units.
    EXPECT_NEAR(pdfGetTypoLeading(pdf),
                (os2->sTypoAscender - os2->sTypoDescender + os2->sTypoLineGap) / upem * 12, 1e-9);
    int kerned = 0;
    for (const char* pair : {"AV", "To", "Ta", "LT", "Yo", "ab", "P.", "VA"}) {
        SCOPED_TRACE(pair);
        FT_Vector k{};
        // Unscaled kerning stays in font units, so no pixel size or grid fitting affects it.
        ASSERT_EQ(FT_Get_Kerning(face.get(), FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(pair[0])),
                                 FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(pair[1])),
                                 FT_KERNING_UNSCALED, &k),
                  0);
        // At 2048 units per em, a kern of -131 gives -63.96, which rounds to -64.
        const long expected = RoundEven(static_cast<double>(k.x) * 1000 / upem);
        EXPECT_EQ(pdfGetKerningA(pdf, pair), expected);
        const char16_t wide[] = {static_cast<char16_t>(pair[0]), static_cast<char16_t>(pair[1]), 0};
        EXPECT_EQ(pdfGetKerningW(pdf, reinterpret_cast<const uint16_t*>(wide)), expected);
        if (expected != 0) ++kerned;
    }
    // Without this, two readers that both returned zero for every pair would pass.
    EXPECT_GT(kerned, 2);  // the font does kern these pairs
    pdfDeletePDF(pdf);
}

}  // namespace

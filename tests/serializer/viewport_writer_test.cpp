// Viewports and their measures as an independent reader sees them in /VP.

#include <gtest/gtest.h>

#include <string>

#include "support/oracle.h"
#include "zorva.h"

namespace {

// The value mutool prints for one object path. Trailing newlines are cut so that the result
// compares equal to a plain string such as "/Viewport".
std::string Value(const std::string& path, const std::string& what) {
    std::string out = testsupport::RunTool({"mutool", "show", path, what}).output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

TEST(ViewportWriter, PageCarriesItsViewportsAndMeasures) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("viewports.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    // Viewports and measures are numbered from 1, each in a count of its own, unlike the calls
    // above that report success as -1.
    ASSERT_EQ(pdfCreateViewportA(pdf, "Plan", 10, 20, 300, 400), 1);
    ASSERT_EQ(pdfCreateRectilinearMeasureA(pdf, 1, "mm", "mm", "sq mm", 0.5), 1);
    // A null name is accepted; the table below expects this viewport to have no Name entry.
    ASSERT_EQ(pdfCreateViewportA(pdf, nullptr, 0, 0, 100, 50), 2);
    ASSERT_EQ(pdfCreateGeospatialMeasure(pdf, 2, "GEOGCS[\"WGS 84\"]"), 2);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);  // a page without viewports
    ASSERT_EQ(pdfEndPage(pdf), -1);
    // The file is read by other programs from here on, so it must be closed first.
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::string vp = "pages/1/VP/";
    // Paths continue vp, and mutool counts array elements from 1: "1/BBox" becomes
    // pages/1/VP/1/BBox. A value of "null" means the entry is absent, so X/2 shows that X holds
    // one number format and "3" that the page has just two viewports.
    const struct {
        const char* path;
        const char* value;
    } cases[] = {
        {"1/Type", "/Viewport"},
        {"1/BBox", "[ 10 20 300 400 ]"},
        {"1/Name", "(Plan)"},
        {"1/Measure/Type", "/Measure"},
        {"1/Measure/Subtype", "/RL"},
        {"1/Measure/R", "(1 = 0.5 mm)"},
        {"1/Measure/X/1/Type", "/NumberFormat"},
        {"1/Measure/X/1/U", "(mm)"},
        {"1/Measure/X/1/C", ".5"},  // mutool prints 0.5 so
        {"1/Measure/D/1/U", "(mm)"},
        {"1/Measure/D/1/C", "1"},
        {"1/Measure/A/1/U", "(sq mm)"},
        {"1/Measure/A/1/C", "1"},
        {"1/Measure/X/2", "null"},
        {"2/Name", "null"},
        {"2/BBox", "[ 0 0 100 50 ]"},
        {"2/Measure/Subtype", "/GEO"},
        {"2/Measure/GCS/Type", "/PROJCS"},
        {"2/Measure/GCS/WKT", "(GEOGCS[\"WGS 84\"])"},
        {"3", "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(Value(path, vp + c.path), c.value) << c.path;
    // A page without viewports gets no VP key, rather than an empty array.
    EXPECT_EQ(Value(path, "pages/2/VP"), "null");
}

// The CUPS options a job sends, from its settings and the setup values
// stored for its destination, and the folding of CUPS display texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/printer.h"

namespace {

using zorva::CupsOptionList;
using zorva::PrnBuildCupsOptions;
using zorva::PrnJobSettings;
using zorva::PrnSetup;

struct StoredValue {
    int32_t code;
    int32_t value;
};

struct OptionCase {
    const char* what;
    PrnJobSettings job;
    std::vector<StoredValue> setup;  // stored for this case's own printer before the job
    CupsOptionList expected;
};

PrnJobSettings Job(int32_t duplex, int32_t copies, uint32_t scaling, std::vector<uint32_t> ranges = {},
                   bool apply = true) {
    PrnJobSettings job;
    job.duplexMode = duplex;
    job.numCopies = copies;
    job.printScaling = scaling;
    job.pageRanges = std::move(ranges);
    job.applyPageRanges = apply;
    return job;
}

TEST(PrintJobOptions, SettingsAndSetupValuesBecomeTheListedOptions) {
    const PrnJobSettings plain = Job(0, 1, 0);
    // Expected lists follow the job option and setup-code tables: job
    // options first in their fixed order, then the setup codes ascending,
    // a setup option taking the place of a job option of the same name.
    const std::vector<OptionCase> cases = {
        {"nothing asked", plain, {}, {}},
        {"long-edge duplex, two copies, no scaling",
         Job(3, 2, 1),
         {},
         {{"copies", "2"}, {"sides", "two-sided-long-edge"}, {"print-scaling", "none"}}},
        {"one-sided and short edge", Job(1, 1, 0), {}, {{"sides", "one-sided"}}},
        {"short edge", Job(2, 1, 0), {}, {{"sides", "two-sided-short-edge"}}},
        {"unknown duplex and scaling other than 1", Job(4, 0, 2), {}, {}},
        {"ranges skip a zero start, keep a one-page range",
         Job(0, 1, 0, {1, 3, 5, 5, 0, 9}),
         {},
         {{"page-ranges", "1-3,5-5"}}},
        {"a last odd value and a reversed pair are dropped",
         Job(0, 1, 0, {7, 2, 4, 6, 9}),
         {},
         {{"page-ranges", "4-6"}}},
        {"ranges not applied", Job(0, 1, 0, {1, 3}, false), {}, {}},
        {"orientation", plain, {{1, 1}}, {{"orientation-requested", "3"}}},
        {"landscape", plain, {{1, 2}}, {{"orientation-requested", "4"}}},
        {"A4 from the media table", plain, {{2, 9}}, {{"media", "iso_a4_210x297mm"}}},
        {"media code without a size", plain, {{2, 4}}, {}},
        {"copies from setup replace the job's in first place",
         Job(3, 2, 0),
         {{3, 4}},
         {{"copies", "4"}, {"sides", "two-sided-long-edge"}}},
        {"media source", plain, {{4, 4}}, {{"media-source", "manual"}}},
        {"unknown media source", plain, {{4, 6}}, {}},
        {"draft quality", plain, {{5, -1}}, {{"print-quality", "3"}}},
        {"normal quality", plain, {{5, -3}}, {{"print-quality", "4"}}},
        {"high quality", plain, {{5, -4}}, {{"print-quality", "5"}}},
        {"resolution", plain, {{5, 600}}, {{"printer-resolution", "600dpi"}}},
        {"monochrome", plain, {{6, 1}}, {{"print-color-mode", "monochrome"}}},
        {"colour", plain, {{6, 2}}, {{"print-color-mode", "color"}}},
        {"setup duplex counts the edges the other way round and replaces the job's",
         Job(2, 1, 0),
         {{7, 2}},
         {{"sides", "two-sided-long-edge"}}},
        {"setup one-sided", plain, {{7, 1}}, {{"sides", "one-sided"}}},
        {"setup short edge", plain, {{7, 3}}, {{"sides", "two-sided-short-edge"}}},
        {"uncollated",
         plain,
         {{8, 0}},
         {{"multiple-document-handling", "separate-documents-uncollated-copies"}, {"collate", "false"}}},
        {"collated",
         plain,
         {{8, 5}},
         {{"multiple-document-handling", "separate-documents-collated-copies"}, {"collate", "true"}}},
        {"codes outside 1 to 8 and unknown values send nothing", plain, {{0, 1}, {9, 1}, {6, 3}, {1, 0}}, {}},
        {"setup codes in ascending order",
         plain,
         {{6, 2}, {1, 2}},
         {{"orientation-requested", "4"}, {"print-color-mode", "color"}}},
    };
    int n = 0;
    for (const OptionCase& c : cases) {
        // Each case stores under a printer of its own: the stores live as
        // long as the process.
        const std::string printer = "OptionCase" + std::to_string(++n);
        for (const StoredValue& s : c.setup) ASSERT_TRUE(PrnSetup(printer, s.code, s.value)) << c.what;
        EXPECT_EQ(PrnBuildCupsOptions(c.job, printer), c.expected) << c.what;
    }
}

TEST(PrintJobOptions, SetupValuesReachOnlyThePrinterTheyWereStoredFor) {
    ASSERT_TRUE(PrnSetup("Office", 6, 2));
    ASSERT_TRUE(PrnSetup("Office|Annex", 4, 4));
    ASSERT_TRUE(PrnSetup("Office|Annex", 6, 1));
    const PrnJobSettings plain = Job(0, 1, 0);
    EXPECT_EQ(PrnBuildCupsOptions(plain, "Office"), (CupsOptionList{{"print-color-mode", "color"}}));
    EXPECT_EQ(PrnBuildCupsOptions(plain, "Office|Annex"),
              (CupsOptionList{{"media-source", "manual"}, {"print-color-mode", "monochrome"}}));
    EXPECT_EQ(PrnBuildCupsOptions(plain, "Lab"), CupsOptionList{});
    EXPECT_EQ(PrnBuildCupsOptions(plain, ""), CupsOptionList{});
    EXPECT_FALSE(PrnSetup("", 6, 2));
}

TEST(PrintJobOptions, DisplayTextsFoldToTrimmedAscii) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {nullptr, ""},
        {"\xE2\x80\x99s", "'s"},               // right single quotation mark
        {"\xE2\x80\x98x\xE2\x80\xB2", "'x'"},  // left quote, prime
        {"\xE2\x80\x9Cx\xE2\x80\x9D\xE2\x80\xB3", "\"x\"\""},
        {"\xE2\x80\x93", ""},  // en dash
        {" A4 ", "A4"},
        {"A\xC2\xA0"
         "5",
         "A 5"},  // no-break space
        {"210\xC3\x97"
         "297 mm",
         "210x297 mm"},  // multiplication sign
        {"Umschl\xC3\xA4ge", "Umschlge"},
        {"\xF0\x9F\x96\xA8 Tray", "Tray"},  // a four-byte letter goes whole
        {"Tray \xE2\x80", "Tray"},          // cut short after E2 80
        {"\t\r\n \xC2\xA0", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(zorva::AsciiFold(c.in), c.out) << (c.in ? c.in : "(null)");
}

// The device-mode helpers hosts may bind to: the hex check, the stored
// setup value per printer, the 220-byte record and its decoding.
TEST(PrintDevMode, HelpersKeepTheirDocumentedResults) {
    EXPECT_TRUE(zorva::PrnIsHex(""));
    EXPECT_TRUE(zorva::PrnIsHex("00fFa9"));
    EXPECT_FALSE(zorva::PrnIsHex("0G"));
    EXPECT_EQ(zorva::PrnDevModeStructSize(), 220);
    EXPECT_EQ(zorva::PrnApplyDevModeToDC(nullptr), 0);

    EXPECT_EQ(zorva::PrnGetSetupValue("DevModeQueue", 5), -1);
    ASSERT_TRUE(PrnSetup("DevModeQueue", 5, 2));
    EXPECT_EQ(zorva::PrnGetSetupValue("DevModeQueue", 5), 2);
    EXPECT_EQ(zorva::PrnGetSetupValue("OtherQueue", 5), -1);

    std::vector<uint8_t> out = {9};
    EXPECT_FALSE(zorva::PrnBuildDevMode("00ff", {}, out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(zorva::PrnBuildDevMode("00ff", {{"copies", 2}}, out));
    EXPECT_EQ(out, std::vector<uint8_t>(220, 0));
    std::string hex(440, '0');
    hex.replace(0, 4, "A51f");
    ASSERT_TRUE(zorva::PrnBuildDevMode(hex, {}, out));
    ASSERT_EQ(out.size(), 220u);
    EXPECT_EQ(out[0], 0xA5);
    EXPECT_EQ(out[1], 0x1F);
    EXPECT_EQ(out[2], 0x00);
}

}  // namespace

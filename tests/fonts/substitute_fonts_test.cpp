// The built-in substitute programs and the map that finds them.

#include "fonts/substitute_fonts.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/oracle.h"

namespace {

using namespace zorva;

// Checks how a font name and style lead to one of sixteen built-in font programs, and that the
// inflated bytes equal the font files installed on the system. A name and style give a resource
// name, and the resource name gives the program; the tests try each step alone and the calls that
// do both. Map rows and inflated programs are shared by the whole process, so two tests fetch them
// from several threads and compare addresses as well as contents. Those threads write to separate
// slots, which are read only after all have been joined.
TEST(SubstituteFonts, NamesFindTheirPrograms) {
    struct Case {
        const char* name;
        int32_t style;
        const char* resource;
    };
    // A suffix such as -BoldOblique supplies the style even when the style argument is 0. Style 7
    // finds the same bold italic face as 3 would, so the higher bit has no effect. An empty
    // resource name means that no program exists for the font.
    const Case cases[] = {
        {"Helvetica-BoldOblique", 0, "ZORVA_FNT_ARIALBI"},
        {"Times-Roman", 0, "ZORVA_FNT_TIMES"},
        {"Courier-Oblique", 0, "ZORVA_FNT_COURI"},
        {" Arial MT ", 1, "ZORVA_FNT_ARIALBD"},
        {"TimesNewRomanPSMT", 2, "ZORVA_FNT_TIMESI"},
        {"Courier New", 7, "ZORVA_FNT_COURBI"},
        {"Calibri", 3, "ZORVA_FNT_CALIBRIZ"},
        {"calibri-bold", 0, "ZORVA_FNT_CALIBRIB"},
        {"Arial-Black", 0, ""},  // the suffix stays: no such family
        {"Arial,Bold", 0, ""},   // no '-' and not a family key
        {"Symbol", 0, ""},
        {"ZapfDingbats", 3, ""},
        {"Tahoma", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EmbeddedFontResName(c.name, c.style), c.resource) << c.name;
}

TEST(SubstituteFonts, ProgramsInflateToTheInstalledFonts) {
    // Ordered as the map is, four faces to a family, so the index modulo 4 is the style: entry 6
    // is the serif italic, style 2.
    const char* const files[16] = {
        "liberation2/LiberationSans-Regular.ttf",
        "liberation2/LiberationSans-Bold.ttf",
        "liberation2/LiberationSans-Italic.ttf",
        "liberation2/LiberationSans-BoldItalic.ttf",
        "liberation2/LiberationSerif-Regular.ttf",
        "liberation2/LiberationSerif-Bold.ttf",
        "liberation2/LiberationSerif-Italic.ttf",
        "liberation2/LiberationSerif-BoldItalic.ttf",
        "liberation2/LiberationMono-Regular.ttf",
        "liberation2/LiberationMono-Bold.ttf",
        "liberation2/LiberationMono-Italic.ttf",
        "liberation2/LiberationMono-BoldItalic.ttf",
        "crosextra/Carlito-Regular.ttf",
        "crosextra/Carlito-Bold.ttf",
        "crosextra/Carlito-Italic.ttf",
        "crosextra/Carlito-BoldItalic.ttf",
    };
    // Stops the test early, since the loop and the file list both rely on exactly 16 rows.
    ASSERT_EQ(EmbeddedFontMapCount(), 16);
    for (int32_t i = 0; i < 16; ++i) {
        const EmbeddedFontMapEntry* row = EmbeddedFontMapAt(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->style, i % 4);
        const std::string expected =
            testsupport::ReadFile(std::string("/usr/share/fonts/truetype/") + files[i]);
        // A failed lookup also yields empty bytes, so an empty expected value would let it pass as
        // a match.
        ASSERT_FALSE(expected.empty()) << files[i];
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print two whole font programs.
        EXPECT_TRUE(EmbeddedFontBytes(row->resourceName) == expected) << row->resourceName;
    }
    EXPECT_EQ(EmbeddedFontMapAt(16), nullptr);
    EXPECT_EQ(EmbeddedFontMapAt(-1), nullptr);
}

// The map is one for the whole process: every thread reads the same rows,
// a row stays valid after the thread that fetched it has ended, and reading
// the next row leaves an earlier one as it was. Programs are inflated on
// several threads at once meanwhile.
TEST(SubstituteFonts, MapRowsAreSharedByAllThreads) {
    constexpr size_t kThreads = 4;
    const std::string serif =
        testsupport::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
    ASSERT_FALSE(serif.empty());
    // Sized before the threads start, so no element moves while they write, and each thread fills
    // its own array without a lock.
    std::vector<std::array<const EmbeddedFontMapEntry*, 16>> seen(kThreads);
    // Holds int and not bool, because vector<bool> packs its flags into shared words and
    // neighbouring threads would then race.
    std::vector<int> inflated(kThreads, 0);
    std::vector<std::thread> threads;
    // The index t is captured by value, since the loop goes on changing it while earlier threads
    // run.
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int32_t i = 0; i < 16; ++i) seen[t][static_cast<size_t>(i)] = EmbeddedFontMapAt(i);
            inflated[t] = EmbeddedFontBytesFor("Times-Roman", 0) == serif ? 1 : 0;
        });
    for (std::thread& thread : threads) thread.join();
    for (size_t t = 0; t < kThreads; ++t) {
        EXPECT_EQ(inflated[t], 1) << "thread " << t;
        for (size_t i = 0; i < 16; ++i) {
            ASSERT_NE(seen[t][i], nullptr);
            // Compares addresses, so equal copies made per thread would fail.
            EXPECT_EQ(seen[t][i], seen[0][i]) << "thread " << t << " row " << i;
            EXPECT_EQ(seen[t][i]->style, static_cast<int32_t>(i % 4)) << "thread " << t << " row " << i;
        }
    }
}

TEST(SubstituteFonts, LookupsByFileAndFamily) {
    const std::string serifBold =
        testsupport::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf");
    // Only the part after the last backslash is looked up, without regard to case.
    EXPECT_TRUE(EmbeddedFontBytesForTTFile("C:\\Windows\\Fonts\\TIMESBD.TTF") == serifBold);
    EXPECT_TRUE(EmbeddedFontBytesForTTFile("timesbd.ttf") == serifBold);
    EXPECT_TRUE(EmbeddedFontBytesForTTFile("/usr/fonts/timesbd.ttf").empty());  // '/' is no separator here
    EXPECT_TRUE(EmbeddedFontBytesForTTFile("symbol.ttf").empty());
    EXPECT_TRUE(EmbeddedFontBytesFor("Times New Roman", 1) == serifBold);
    EXPECT_TRUE(EmbeddedFontBytesFor("Symbol", 0).empty());
    EXPECT_TRUE(EmbeddedFontBytes("").empty());
    EXPECT_TRUE(EmbeddedFontBytes("zorva_fnt_timesbd") == serifBold);
}

// Each program is inflated once per process: every call, on every thread,
// shares the same immutable bytes, and the copying call returns them too.
TEST(SubstituteFonts, ProgramsAreInflatedOncePerProcess) {
    constexpr size_t kThreads = 6;
    const std::string serif =
        testsupport::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
    const std::string monoBold =
        testsupport::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf");
    ASSERT_FALSE(serif.empty());
    ASSERT_FALSE(monoBold.empty());
    struct Case {
        const char* name;
        int32_t style;
        const std::string* expected;
    };
    // A null expected pointer marks a font without a program.
    const Case cases[] = {{"Times-Roman", 0, &serif}, {"Courier New", 1, &monoBold}, {"Symbol", 0, nullptr}};
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<const std::string>> seen(kThreads);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] { seen[t] = EmbeddedFontProgramFor(c.name, c.style); });
        for (std::thread& thread : threads) thread.join();
        // The pointers in seen still own their programs here, so equal addresses mean one shared
        // string and not memory reused after a release.
        const std::shared_ptr<const std::string> again = EmbeddedFontProgramFor(c.name, c.style);
        // A font without a program gives a null pointer and not an empty string; the continue
        // keeps the code below from dereferencing it.
        if (!c.expected) {
            EXPECT_EQ(again, nullptr) << c.name;
            for (const auto& program : seen) EXPECT_EQ(program, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(again, nullptr) << c.name;
        EXPECT_TRUE(*again == *c.expected) << c.name;
        for (size_t t = 0; t < kThreads; ++t)
            EXPECT_EQ(seen[t].get(), again.get()) << c.name << " thread " << t;
        EXPECT_TRUE(EmbeddedFontBytesFor(c.name, c.style) == *c.expected) << c.name;
        // Going through the resource name must reach the same object as going by name and style,
        // not a second inflated copy.
        EXPECT_EQ(EmbeddedFontProgram(EmbeddedFontResName(c.name, c.style)).get(), again.get()) << c.name;
    }
}

}  // namespace

// Conversions, versions, the temporary directory and the stored settings of
// the environment exports.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::ZeroTerminated;
using Pdf = testsupport::BareHandle;

TEST(Environment, VersionsAndSelfTest) {
    // These values are written out rather than taken from the header, so a new release has to
    // change them by hand.
    EXPECT_STREQ(pdfGetRuzuvADUVersion(), "2.4.2");
    EXPECT_EQ(pdfGetRuzuvADUVersionInt(), 20402000);
    EXPECT_STREQ(pdfGetOstrelVersion(), "4.0.53.147");
    EXPECT_EQ(pdfSelfTest(), -1);
}

// The header's version macros name the release the build is of.
TEST(Environment, HeaderVersionMacrosMatchTheRelease) {
    const std::string macros = std::to_string(ZORVA_VERSION_MAJOR) + "." + std::to_string(ZORVA_VERSION_MINOR) +
                               "." + std::to_string(ZORVA_VERSION_PATCH);
    EXPECT_EQ(macros, ZORVA_PROJECT_VERSION);
    EXPECT_EQ(macros, pdfGetRuzuvADUVersion());
}

TEST(Environment, StringLengths) {
    EXPECT_EQ(pdfStrLenA("abc"), 3);
    EXPECT_EQ(pdfStrLenA(""), 0);
    EXPECT_EQ(pdfStrLenA(nullptr), 0);
    const uint16_t pair[] = {'a', 0xD83D, 0xDE00, 0};
    EXPECT_EQ(pdfStrLenW(pair), 3) << "a surrogate pair counts two units";
    EXPECT_EQ(pdfStrLenW(nullptr), 0);
}

// Each case runs through both forms: the plain one, which reads up to a zero unit, and the Ex one,
// which takes a count and gives one back.
TEST(Environment, Utf16ToUtf32) {
    struct Case {
        const char* name;
        std::vector<uint16_t> in;
        std::vector<uint32_t> out;  // empty: null result
    };
    // A pair combines as 0x10000 + (0xD83D - 0xD800) * 0x400 + (0xDE00 - 0xDC00) = 0x1F600. A
    // surrogate without its partner passes through unchanged and uses up only itself, so in
    // {0xD800, 0xD83D, 0xDE00} the last two units still form a pair.
    const Case cases[] = {
        {"ascii", {'A', 'b'}, {0x41, 0x62}},
        {"pair", {0xD83D, 0xDE00}, {0x1F600}},
        {"last pair of the last plane", {0xDBFF, 0xDFFF, 'x'}, {0x10FFFF, 'x'}},
        {"high surrogate before a letter keeps both", {0xD800, 0x41}, {0xD800, 0x41}},
        {"two high surrogates, then a pair", {0xD800, 0xD83D, 0xDE00}, {0xD800, 0x1F600}},
        {"lone low surrogate", {0xDC00, 'z'}, {0xDC00, 'z'}},
        {"high surrogate at the end", {'a', 0xD83D}, {'a', 0xD83D}},
        {"empty", {}, {}},
    };
    Pdf pdf;
    for (const Case& c : cases) {
        std::vector<uint16_t> text = c.in;
        text.push_back(0);
        const uint32_t* result = pdfUTF16ToUTF32(pdf.h, text.data());
        // Cases that expect null stop here and skip the counted form, which is tested with a zero
        // length after the loop.
        if (c.out.empty()) {
            EXPECT_EQ(result, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(ZeroTerminated(result), c.out) << c.name;

        // The length goes in as UTF-16 units and comes out as code points: the last-plane pair
        // followed by 'x' goes in as 3 and returns 2. This input has no closing zero, so the count
        // is its only bound, yet the result must still be zero-terminated.
        uint32_t length = static_cast<uint32_t>(c.in.size());
        const uint32_t* ex = pdfUTF16ToUTF32Ex(pdf.h, c.in.data(), &length);
        ASSERT_NE(ex, nullptr) << c.name;
        EXPECT_EQ(length, c.out.size()) << c.name;
        EXPECT_EQ(ZeroTerminated(ex), c.out) << c.name;
    }
    EXPECT_EQ(pdfUTF16ToUTF32(pdf.h, nullptr), nullptr);

    // The zero at index 2 ends the text before the count does, so a length of 4 comes back as 2.
    const uint16_t units[] = {'a', 'b', 0, 'c'};
    uint32_t length = 0;
    EXPECT_EQ(pdfUTF16ToUTF32Ex(pdf.h, units, &length), nullptr);
    EXPECT_EQ(length, 0u);
    length = 4;
    ASSERT_NE(pdfUTF16ToUTF32Ex(pdf.h, units, &length), nullptr);
    EXPECT_EQ(length, 2u) << "the conversion stops at a zero unit";
    // Without a length to read there is no count to go by, and the answer is null.
    EXPECT_EQ(pdfUTF16ToUTF32Ex(pdf.h, units, nullptr), nullptr);
}

TEST(Environment, Utf32ToUtf16) {
    struct Case {
        const char* name;
        std::vector<uint32_t> in;
        std::vector<uint16_t> out;
    };
    // Going back, 0x1F600 - 0x10000 = 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten
    // bits 0x200 give 0xDE00. Values above 0x10FFFF have no UTF-16 form, and each becomes a single
    // U+FFFD, while surrogate values are kept.
    const Case cases[] = {
        {"ascii", {'A'}, {0x41}},
        {"astral", {0x1F600, 'x'}, {0xD83D, 0xDE00, 'x'}},
        {"last code point", {0x10FFFF}, {0xDBFF, 0xDFFF}},
        {"surrogate values stay", {0xD800}, {0xD800}},
        {"beyond the last plane", {0x110000, 0xFFFFFFFF, 'y'}, {0xFFFD, 0xFFFD, 'y'}},
    };
    Pdf pdf;
    for (const Case& c : cases) {
        std::vector<uint32_t> text = c.in;
        text.push_back(0);
        // Here the length is output only, as the input ends at its zero. The 99 must be ignored on
        // the way in and overwritten on the way out.
        uint32_t length = 99;
        const uint16_t* result = pdfUTF32ToUTF16Ex(pdf.h, text.data(), &length);
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(ZeroTerminated(result), c.out) << c.name;
        EXPECT_EQ(length, c.out.size()) << c.name;
        EXPECT_EQ(ZeroTerminated(pdfUTF32ToUTF16(pdf.h, text.data())), c.out) << c.name;
    }
    const uint32_t empty[] = {0};
    // Starts at 5 so that a call which left the length alone would be noticed.
    uint32_t length = 5;
    EXPECT_EQ(pdfUTF32ToUTF16Ex(pdf.h, empty, &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(pdfUTF32ToUTF16(pdf.h, nullptr), nullptr);
    EXPECT_EQ(pdfUTF32ToUTF16(nullptr, empty), nullptr);
}

// Sets or unsets two variables for one scope and puts the old values back.
class EnvScope {
public:
    EnvScope(std::optional<std::string> own, std::optional<std::string> tmp) {
        Save("RUZUVADU_TEMP_DIR", own);
        Save("TMPDIR", tmp);
    }
    ~EnvScope() {
        for (const auto& [name, value] : saved_) Apply(name, value);
    }

private:
    // A missing value removes the variable, which is not the same as setting it to empty text, so
    // the old state comes back exactly.
    static void Apply(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    void Save(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        // The old text is copied before Apply runs, because the pointer from getenv may no longer
        // be valid once the variable is changed.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        Apply(name, value);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Environment, TemporaryDirectoryFromTheEnvironment) {
    struct Case {
        std::optional<std::string> own, tmp;
        const char* expected;
    };
    // The library's own variable wins over TMPDIR, and /tmp/ is the last resort. A missing
    // separator is added, so "/data/zt" becomes "/data/zt/", while a path that already ends in a
    // slash or a backslash stays as it is.
    const Case cases[] = {
        {"/data/zt", "/ignored/", "/data/zt/"},
        {std::nullopt, "/var/tmp/", "/var/tmp/"},
        {"", "/var/t", "/var/t/"},
        {"", "", "/tmp/"},
        {std::nullopt, std::nullopt, "/tmp/"},
        {"C:\\temp\\", std::nullopt, "C:\\temp\\"},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop. The path must be worked out again on each call, since a
        // value kept from an earlier case would fail the next.
        EnvScope env(c.own, c.tmp);
        EXPECT_STREQ(pdfGetTempPathA(), c.expected);
        EXPECT_STREQ(pdfGetTempPath(), c.expected);
        std::vector<uint16_t> wide(c.expected, c.expected + std::strlen(c.expected));
        EXPECT_EQ(ZeroTerminated(pdfGetTempPathW()), wide);
    }
    // The variable is read as UTF-8: the two bytes C3 A9 become the single unit 0xE9, and the
    // added slash is the seventh unit.
    EnvScope env("/d/\xC3\xA9t\xC3\xA9", std::nullopt);
    EXPECT_EQ(ZeroTerminated(pdfGetTempPathW()),
              (std::vector<uint16_t>{'/', 'd', '/', 0xE9, 't', 0xE9, '/'}));
}

TEST(Environment, TempPathProbeNeverFollowsOrTruncates) {
    testsupport::TempDir dir;
    const std::string folder = dir.Path("shared");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // Has to be the name the library's own probe uses. Otherwise the link and the file planted
    // below never get in its way.
    const std::string probe = folder + "/zorva_tmp_probe.tmp";
    EnvScope env(folder, std::nullopt);

    EXPECT_EQ(pdfTestTempPath(), 1);
    EXPECT_NE(access(probe.c_str(), F_OK), 0) << "the probe is removed";

    // A link planted under the probe's name toward someone else's file.
    const std::string victim = dir.Path("victim.txt");
    testsupport::WriteFile(victim, "precious");
    ASSERT_EQ(symlink(victim.c_str(), probe.c_str()), 0);
    EXPECT_EQ(pdfTestTempPath(), 1) << "the folder still takes files";
    EXPECT_EQ(testsupport::ReadFile(victim), "precious");
    struct stat info {};
    // lstat looks at the link itself. stat would follow it and report the regular file behind it.
    ASSERT_EQ(lstat(probe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the planted link is left alone";
    // The link must go before the next step, where an ordinary write to this path could pass
    // through it into the victim file.
    ASSERT_EQ(unlink(probe.c_str()), 0);

    testsupport::WriteFile(probe, "someone's data");
    EXPECT_EQ(pdfTestTempPath(), 1);
    EXPECT_EQ(testsupport::ReadFile(probe), "someone's data");

    // Saves the folder set by the outer scope. The two are destroyed in reverse order, so the
    // original environment is what remains at the end.
    EnvScope missing(dir.Path("missing"), std::nullopt);
    EXPECT_EQ(pdfTestTempPath(), 0);
}

TEST(Environment, StoredSettingsAndInertExports) {
    Pdf pdf;
    EXPECT_EQ(pdfGetAllocBy(pdf.h), 16384);
    // The step is given in units of 1024 and read back multiplied out: 8 * 1024 = 8192.
    EXPECT_EQ(pdfSetAllocBy(pdf.h, 8), -1);
    EXPECT_EQ(pdfGetAllocBy(pdf.h), 8192);
    EXPECT_EQ(pdfLoadState(pdf.h, -1), 0);
    EXPECT_EQ(pdfLoadState(pdf.h, 0), 1);
    EXPECT_EQ(pdfLoadState(nullptr, 0), 0);
    EXPECT_EQ(pdfSetSoftGlyphRendering(pdf.h, 1), 0);
    pdfFreeImageBuffer(pdf.h);

    unsigned char record[336];
    // The fill makes untouched bytes visible. None of the values expected below can come from 0x5A
    // bytes, and the zero at index 335 shows that the last byte was written too.
    std::memset(record, 0x5A, sizeof record);
    ASSERT_EQ(pdfInitStack(pdf.h, record), -1);
    // Copies the bytes out, because a plain byte array need not be aligned for a double and may
    // not be read through a double pointer.
    auto real = [&](size_t offset) {
        double v;
        std::memcpy(&v, record + offset, sizeof v);
        return v;
    };
    // Read in steps of eight bytes, the record starts 1 0 0 1 0 0, and the same pattern begins
    // again at offset 48.
    for (size_t offset : {0, 24, 48, 72}) EXPECT_EQ(real(offset), 1.0) << offset;
    for (size_t offset : {8, 16, 32, 40, 56, 64, 80, 128}) EXPECT_EQ(real(offset), 0.0) << offset;
    EXPECT_EQ(real(136), 100.0);
    int32_t none = 0;
    std::memcpy(&none, record + 264, sizeof none);
    EXPECT_EQ(none, -1);
    EXPECT_EQ(record[335], 0);
    EXPECT_EQ(pdfInitStack(pdf.h, nullptr), 0);
}

}  // namespace

// Password preparation for AES-256 files: the examples of the profile's
// definition, and a table of harder strings judged by Python's stringprep
// tables and its Unicode 3.2 normalisation.

#include "foundation/saslprep.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/oracle.h"

namespace {

using zorva::SaslPrepare;

TEST(SaslPrep, ExamplesOfTheProfile) {
    struct Case {
        const char* in;
        std::optional<std::string> want;
    };
    const std::vector<Case> cases = {
        {"I\xC2\xADX", "IX"},            // soft hyphen mapped to nothing
        {"user", "user"},                // no transformation
        {"USER", "USER"},                // case preserved
        {"\xC2\xAA", "a"},               // feminine ordinal: NFKC
        {"\xE2\x85\xA8", "IX"},          // Roman numeral nine: NFKC
        {"\x07", std::nullopt},          // prohibited control
        {"\xD8\xA7\x31", std::nullopt},  // right-to-left that ends left-to-right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SaslPrepare(c.in), c.want);
    }
}

// The same preparation done by Python: mapping, NFKC of Unicode 3.2,
// prohibited characters and the bidirectional rule (unassigned characters
// allowed, as in a query).
std::optional<std::string> PythonPrepared(const std::string& utf8) {
    static const char* kScript = R"PY(
import stringprep, sys, unicodedata
s = sys.argv[1]
s = "".join(" " if stringprep.in_table_c12(c) else c for c in s if not stringprep.in_table_b1(c))
s = unicodedata.ucd_3_2_0.normalize("NFKC", s)
bad = [stringprep.in_table_c12, stringprep.in_table_c21_c22, stringprep.in_table_c3, stringprep.in_table_c4,
       stringprep.in_table_c5, stringprep.in_table_c6, stringprep.in_table_c7, stringprep.in_table_c8,
       stringprep.in_table_c9]
if any(t(c) for c in s for t in bad):
    print("REFUSED"); sys.exit()
if any(stringprep.in_table_d1(c) for c in s):
    if any(stringprep.in_table_d2(c) for c in s) or not stringprep.in_table_d1(s[0]) or not stringprep.in_table_d1(s[-1]):
        print("REFUSED"); sys.exit()
sys.stdout.write(s.encode("utf-8").hex())
)PY";
    const testsupport::ToolResult r = testsupport::RunTool({"python3", "-c", kScript, utf8});
    EXPECT_EQ(r.status, 0) << r.output;
    if (r.output.rfind("REFUSED", 0) == 0) return std::nullopt;
    std::string out;
    for (size_t i = 0; i + 1 < r.output.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(r.output.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(SaslPrep, AgreesWithPythonsTables) {
    const std::vector<std::string> cases = {
        "pa\xC2\xA0ss\xE3\x80\x80word",          // no-break and ideographic spaces
        "e\xCC\x81t\xC3\xA9",                    // decomposed and composed e acute
        "A\xCC\x8A\xCC\xA3",                     // marks out of canonical order
        "\xEF\xAC\x81le\xEF\xBC\xA1",            // fi ligature, fullwidth A
        "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB",  // Hangul jamo that compose
        "\xED\x95\x9C\xEA\xB5\xAD",              // Hangul syllables
        "\xEF\xBD\xB6\xEF\xBE\x9E",              // halfwidth katakana with voicing
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",      // Hebrew, right to left throughout
        "\xD7\xA9"
        "a"
        "\xD7\x9D",                             // Hebrew around a Latin letter
        "x\xE2\x80\x8By\xEF\xBB\xBFz",          // zero-width space and BOM vanish
        "\xEE\x80\x80",                         // private use
        "\xF0\x9D\x90\x80\xC2\xB9",             // mathematical bold A, superscript one
        "\xE2\x80\x8E",                         // left-to-right mark
        "\xC3\x85ngstr\xC3\xB6m \xE2\x84\xAB",  // Angstrom sign
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(SaslPrepare(c), PythonPrepared(c));
    }
}

}  // namespace

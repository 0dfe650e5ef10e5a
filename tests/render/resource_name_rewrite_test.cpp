// Renaming resource names inside content text: whole names only, looked up
// by what they decode to, never inside strings, comments or image data.

#include "render/assembly/resource_name_rewrite.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace zorva;
using namespace std::string_literals;
using Names = std::map<std::string, std::string>;

TEST(ResourceNameRewrite, WholeNamesAreReplacedWhateverUsesThem) {
    const struct {
        std::string text, oldName, newName, expected;
    } cases[] = {
        {"/Fm1 Do /Fm10 Do", "Fm1", "Fm1_wt", "/Fm1_wt Do /Fm10 Do"},
        {"q /Fm1", "Fm1", "Fm1_wt", "q /Fm1_wt"},  // at the very end
        {"/F1/F2 /F1[1]", "F1", "G", "/G/F2 /G[1]"},
        {"/F1.b /F1_b /F1+ /F1- Tf", "F1", "G", "/F1.b /F1_b /F1+ /F1- Tf"},
        // '#' and '*' continue a name: /Im1#30 is Im10, a different name.
        {"/Im1#30 Do /Im1* Do", "Im1", "X", "/Im1#30 Do /Im1* Do"},
        // An escaped spelling of the old name is the same name.
        {"/F#31 12 Tf", "F1", "F1_imp1", "/F1_imp1 12 Tf"},
        {"/F#3 /F# /F#", "F#", "Z", "/F#3 /Z /Z"},
        // A new name with bytes that would end it is written with escapes.
        {"/F1 1 Tf", "F1", "A B#(", "/A#20B#23#28 1 Tf"},
        // Strings, hex strings and comments keep their bytes.
        {"(see /Fm1 \\) /Fm1 (/Fm1)) Tj /Fm1 Do", "Fm1", "W", "(see /Fm1 \\) /Fm1 (/Fm1)) Tj /W Do"},
        {"<2F466D31> /Fm1 % /Fm1 Do\r/Fm1", "Fm1", "W", "<2F466D31> /W % /Fm1 Do\r/W"},
        {"<</Fm1 1>> BDC", "Fm1", "W", "<</W 1>> BDC"},
        {"(/Fm1 unterminated", "Fm1", "W", "(/Fm1 unterminated"},
        // Inline image data is not content text; the colour space name is.
        {"BI /W 1 /H 1 /CS /Fm1 ID \x01/Fm1 (\xFF EI /Fm1 Do", "Fm1", "W",
         "BI /W 1 /H 1 /CS /W ID \x01/Fm1 (\xFF EI /W Do"},
        {"BI /W 1 ID /Fm1 (", "Fm1", "W", "BI /W 1 ID /Fm1 ("},
        {"", "Fm1", "W", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceFormRefH(c.text, c.oldName, c.newName), c.expected) << c.text;
}

TEST(ResourceNameRewrite, OperandsOfTfGsAndDoAreRenamedThroughTheirMaps) {
    const Names fonts{{"F1", "X"}, {"F2", "Y"}, {"", "E"}, {"F#", "H"}, {"F3", "A B"}};
    const Names gstates{{"GS0", "__ZorFmEG1_GS0"}};
    const Names xobjects{{"Im0", "__ZorAP2"}};
    const struct {
        std::string text, expected;
    } cases[] = {
        {"/F1 9.5 Tf", "/X 9.5 Tf"},
        {"/F1 gs /F1 Do", "/F1 gs /F1 Do"},
        {"/F1 BT Tf", "/F1 BT Tf"},  // BT ends the reach of /F1
        {"/F#31 12 Tf", "/X 12 Tf"},
        {"/F2 /F1 -1.5e Tf", "/F2 /F1 -1.5e Tf"},  // "e" is not a number
        {"/F2 /F1 +.5 Tf", "/F2 /X +.5 Tf"},       // only the last name counts
        {"(a\\) /F1 12 Tf) /F2 12 Tf", "(a\\) /F1 12 Tf) /Y 12 Tf"},
        {"(a (b) /F1 12 Tf) /F2 12 Tf", "(a (b) /F1 12 Tf) /Y 12 Tf"},
        {"%/F1 12 Tf\n/F1 12 Tf", "%/F1 12 Tf\n/X 12 Tf"},
        {"<2F4631> /F1 1 Tf", "<2F4631> /X 1 Tf"},
        {"/GS0 gs /Im0 Do /GS0 Do /Im0 gs", "/__ZorFmEG1_GS0 gs /__ZorAP2 Do /GS0 Do /Im0 gs"},
        {"/ 1 Tf", "/ 1 Tf"},  // an empty name is never looked up
        {"/F# 1 Tf /F#3 1 Tf", "/H 1 Tf /F#3 1 Tf"},
        {"/F3 1 Tf", "/A#20B 1 Tf"},
        {"/F1 12 Tf (abc", "/X 12 Tf (abc"},
        {"/F1 12 Tf <4142", "/X 12 Tf <4142"},
        {"BT/F1 12Tf ET", "BT/F1 12Tf ET"},  // "12Tf" is one token
        {"BT/F1 12 Tf/F2 8 Tf ET", "BT/X 12 Tf/Y 8 Tf ET"},
        {"BI /W 1 /H 1 /BPC 8 /CS /G ID ( EI /F1 12 Tf", "BI /W 1 /H 1 /BPC 8 /CS /G ID ( EI /X 12 Tf"},
        {"/F1 12 Tf\x00/F2 1 Tf"s, "/X 12 Tf\x00/Y 1 Tf"s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemapAPResourceNamesH(c.text, fonts, gstates, xobjects), c.expected) << c.text;
}

TEST(ResourceNameRewrite, EmptyMapsCopyTheTextByteForByte) {
    const std::string texts[] = {"", "/F1 12 Tf /GS0 gs /Im0 Do", "(unterminated /F1 1 Tf",
                                 "/F#31 <41 %\r\x00\xFF"s};
    for (const auto& text : texts) EXPECT_EQ(RemapAPResourceNamesH(text, {}, {}, {}), text);
}

TEST(ResourceNameRewrite, LongTextsStayLinear) {
    // Thousands of renames, deeply nested parentheses and one long run of
    // numbers between a name and its operator.
    std::string text, expected;
    for (int i = 0; i < 20000; ++i) {
        text += "/F1 1 Tf ";
        expected += "/X 1 Tf ";
    }
    text += std::string(100000, '(') + "/F1 1 Tf" + std::string(100000, ')');
    expected += std::string(100000, '(') + "/F1 1 Tf" + std::string(100000, ')');
    std::string numbers;
    for (int i = 0; i < 50000; ++i) numbers += "1 ";
    text += " /F1 " + numbers + "Tf";
    expected += " /X " + numbers + "Tf";
    EXPECT_EQ(RemapAPResourceNamesH(text, {{"F1", "X"}}, {}, {}), expected);
    EXPECT_EQ(ReplaceFormRefH(text, "F1", "X"), expected);
}

}  // namespace

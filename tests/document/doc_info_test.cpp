/*
 * Checks how a document's information entries are stored, replaced, listed and converted to and
 * from UTF-16. ResetNewDocument opens the document and adds the producer under key 3, so counts
 * and listings include that entry. Values are held as bytes, either one per character or as UTF-16
 * behind the marker FE FF, and are widened when queried.
 */
#include "document/doc_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc.h"

namespace zorva {
namespace {

// The order depends on which keys are present, so no fixed ranking can replace it: 0 comes before
// 3 in the set of three keys, but after 3 when all twelve are there.
TEST(DocInfo, LegacyKeyOrder) {
    struct Case {
        std::vector<int> keys, order;
    };
    const Case cases[] = {
        {{}, {}},
        {{3}, {3}},
        {{3, 5, 0}, {5, 0, 3}},
        {{3, 10, 11}, {10, 11, 3}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {10, 5, 7, 1, 3, 9, 11, 4, 6, 0, 2, 8}},
    };
    for (const Case& c : cases) EXPECT_EQ(LegacyInfoKeyOrder(c.keys), c.order);
}

TEST(DocInfo, EntriesAreReplacedNotRepeated) {
    TRuzuvAduDoc doc;
    DocInformation& docInfo = doc.Part<DocInformation>();
    EXPECT_FALSE(docInfo.SetDocInfo(5, "closed")) << "no document open";
    doc.ResetNewDocument("");
    ASSERT_EQ(docInfo.tables.info.size(), 1u) << "a new document holds the producer";
    EXPECT_TRUE(docInfo.SetDocInfo(5, "one"));
    EXPECT_TRUE(docInfo.SetDocInfo(5, "two"));
    EXPECT_EQ(docInfo.tables.info.size(), 2u);
    EXPECT_EQ(docInfo.GetDocInfoValue(5), "two");

    // Code 8 with a name goes to a separate list, where the name identifies the entry. With an
    // empty name the value is stored under code 8 itself.
    EXPECT_TRUE(docInfo.SetDocInfoEx(8, "Company", "custom"));
    EXPECT_TRUE(docInfo.SetDocInfoEx(8, "Company", "again"));
    ASSERT_EQ(docInfo.tables.customInfo.size(), 1u);
    EXPECT_EQ(docInfo.tables.customInfo[0].second, "again");
    EXPECT_EQ(docInfo.GetDocInfoValue(6), "") << "not the coded Company entry";
    EXPECT_TRUE(docInfo.SetDocInfoEx(8, "", "selector"));
    EXPECT_EQ(docInfo.GetDocInfoValue(8), "selector");
}

TEST(DocInfo, EnumerationFollowsTheLegacyOrder) {
    TRuzuvAduDoc doc;
    DocInformation& docInfo = doc.Part<DocInformation>();
    doc.ResetNewDocument("");
    docInfo.SetDocInfo(5, "Title text");
    docInfo.SetDocInfo(0, "Author text");
    // The keys 3, 5 and 0 are listed as 5, 0, 3, the order LegacyInfoKeyOrder gives for them.
    const std::pair<int32_t, std::string> expected[] = {
        {5, "Title text"}, {0, "Author text"}, {3, "Zorva PDF Engine"}};
    for (int32_t i = 0; i < 3; ++i) {
        int32_t key = -1;
        int32_t length = -1;
        ASSERT_TRUE(docInfo.GetDocInfoByIndex(i, &key, &length));
        EXPECT_EQ(key, expected[i].first);
        EXPECT_EQ(docInfo.tables.infoEnum, expected[i].second);
        EXPECT_EQ(length, static_cast<int32_t>(expected[i].second.size()));
    }
    int32_t key = -1;
    int32_t length = -1;
    EXPECT_FALSE(docInfo.GetDocInfoByIndex(3, &key, &length));
    // A failed call still writes the key: it was -1 before and is 0 now.
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(docInfo.GetDocInfoByIndex(-1, &key, &length));
}

TEST(DocInfo, QueryWidensLatin1AndDecodesTextStrings) {
    TRuzuvAduDoc doc;
    DocInformation& docInfo = doc.Part<DocInformation>();
    doc.ResetNewDocument("");
    const char16_t* text = u"x";
    // A missing entry also clears the caller's pointer, which held a text before the call.
    EXPECT_EQ(docInfo.QueryDocInfo(4, &text), 0);
    EXPECT_EQ(text, nullptr);
    docInfo.SetDocInfo(4, "\xE9t\xE9");
    ASSERT_EQ(docInfo.QueryDocInfo(4, &text), 3);
    EXPECT_EQ(std::u16string(text), u"\u00E9t\u00E9");
    // The length is passed because the value holds a zero byte, at which a plain literal would
    // end. After the marker, 65 E5 and 00 41 make two units.
    docInfo.SetDocInfo(4, std::string("\xFE\xFF\x65\xE5\x00\x41", 6));
    ASSERT_EQ(docInfo.QueryDocInfo(4, &text), 2);
    EXPECT_EQ(std::u16string(text), u"\u65E5A");
}

// One character above U+00FF switches the whole value to UTF-16, so in the last row even the digit
// 1 takes two bytes, 00 31.
TEST(DocInfo, Utf16ValuesKeepEveryCharacter) {
    struct Case {
        std::u16string in;
        std::string stored;
    };
    const Case cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"caf\u00E9", "caf\xE9"},
        {u"\u20AC1", std::string("\xFE\xFF\x20\xAC\x00\x31", 6)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InfoValueFromU16(c.in), c.stored);
        EXPECT_EQ(InfoValueToU16(c.stored), c.in);
    }
}

}  // namespace
}  // namespace zorva

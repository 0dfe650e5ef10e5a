// The built-in CMaps and CID-to-Unicode maps against the CMap resources
// installed on the host, from which they are built.

#include "fonts/cmap_predefined.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/cid_to_unicode.h"
#include "support/oracle.h"

namespace {

using namespace zorva;

const char* const kResourceRoot = "/usr/share/poppler/cMap/";

// Collection folder of each built-in name, in index order.
const std::pair<const char*, const char*> kBuiltins[] = {
    {"GBK-EUC-H", "Adobe-GB1"},
    {"GBKp-EUC-H", "Adobe-GB1"},
    {"GBK2K-H", "Adobe-GB1"},
    {"GB-EUC-H", "Adobe-GB1"},
    {"GBpc-EUC-H", "Adobe-GB1"},
    {"UniGB-UCS2-H", "Adobe-GB1"},
    {"B5pc-H", "Adobe-CNS1"},
    {"ETen-B5-H", "Adobe-CNS1"},
    {"ETenms-B5-H", "Adobe-CNS1"},
    {"UniCNS-UCS2-H", "Adobe-CNS1"},
    {"90ms-RKSJ-H", "Adobe-Japan1"},
    {"90pv-RKSJ-H", "Adobe-Japan1"},
    {"EUC-H", "Adobe-Japan1"},
    {"H", "Adobe-Japan1"},
    {"UniJIS-UCS2-H", "Adobe-Japan1"},
    {"KSC-EUC-H", "Adobe-Korea1"},
    {"KSCms-UHC-H", "Adobe-Korea1"},
    {"UniKS-UCS2-H", "Adobe-Korea1"},
    {"Adobe-GB1-UCS2", "Adobe-GB1"},
    {"Adobe-CNS1-UCS2", "Adobe-CNS1"},
    {"Adobe-Japan1-UCS2", "Adobe-Japan1"},
    {"Adobe-Korea1-UCS2", "Adobe-Korea1"},
    {"GBK-EUC-V", "Adobe-GB1"},
    {"GBK2K-V", "Adobe-GB1"},
    {"GB-EUC-V", "Adobe-GB1"},
    {"GBpc-EUC-V", "Adobe-GB1"},
    {"UniGB-UCS2-V", "Adobe-GB1"},
    {"B5pc-V", "Adobe-CNS1"},
    {"ETen-B5-V", "Adobe-CNS1"},
    {"ETenms-B5-V", "Adobe-CNS1"},
    {"UniCNS-UCS2-V", "Adobe-CNS1"},
    {"90ms-RKSJ-V", "Adobe-Japan1"},
    {"90pv-RKSJ-V", "Adobe-Japan1"},
    {"EUC-V", "Adobe-Japan1"},
    {"V", "Adobe-Japan1"},
    {"UniJIS-UCS2-V", "Adobe-Japan1"},
    {"KSC-EUC-V", "Adobe-Korea1"},
    {"KSCms-UHC-V", "Adobe-Korea1"},
    {"UniKS-UCS2-V", "Adobe-Korea1"},
};

// The value after the first occurrence of key in a resource: the text in
// parentheses, or the next word; empty when the key is absent.
std::string ValueAfter(const std::string& text, const std::string& key) {
    size_t pos = text.find(key);
    if (pos == std::string::npos) return {};
    pos = text.find_first_not_of(" \t\r\n", pos + key.size());
    if (pos == std::string::npos) return {};
    if (text[pos] == '(') return text.substr(pos + 1, text.find(')', pos) - pos - 1);
    return text.substr(pos, text.find_first_of(" \t\r\n", pos) - pos);
}

TEST(PredefinedCMaps, EveryNameHoldsItsResourceAndItsHeader) {
    ASSERT_EQ(PredefinedCMapNames().size(), std::size(kBuiltins));
    for (size_t i = 0; i < std::size(kBuiltins); ++i) {
        const auto& [name, collection] = kBuiltins[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(PredefinedCMapNames()[i], name);
        const std::string file = testsupport::ReadFile(std::string(kResourceRoot) + collection + "/" + name);
        ASSERT_FALSE(file.empty()) << "missing resource file";
        const std::string text = DecompressName(name);
        EXPECT_TRUE(text == file) << "stored text differs from the resource";

        std::string registry, ordering;
        int32_t supplement = -9, wMode = -9;
        float version = 0;
        ASSERT_TRUE(PredefinedCMapMeta(name, registry, ordering, supplement, wMode, version));
        EXPECT_EQ(registry, ValueAfter(file, "/Registry"));
        EXPECT_EQ(ordering, ValueAfter(file, "/Ordering"));
        EXPECT_EQ(supplement, std::stoi(ValueAfter(file, "/Supplement")));
        const std::string wmode = ValueAfter(file, "/WMode");
        EXPECT_EQ(wMode, wmode.empty() ? 0 : std::stoi(wmode));
        EXPECT_FLOAT_EQ(version, std::stof(ValueAfter(file, "/CMapVersion")));

        // The CID-to-Unicode maps hold no CID mappings and do not load.
        const bool toUnicode =
            std::string(name).find("-UCS2") != std::string::npos && std::string(name).rfind("Adobe-", 0) == 0;
        TPredefCMap map;
        EXPECT_EQ(LoadPredefinedCMap(name, map), !toUnicode);
        EXPECT_EQ(map.loaded, !toUnicode);
        if (!toUnicode) {
            EXPECT_EQ(map.registry, registry);
            EXPECT_EQ(map.wMode, wMode);
        }
    }
}

TEST(PredefinedCMaps, NamesAreExact) {
    for (const char* name : {"Identity-H", "identity-h", "Identity-V", "unijis-ucs2-h", "", "UniJIS-UCS2"}) {
        EXPECT_FALSE(HasPredefinedCMap(name)) << name;
        TPredefCMap map;
        map.registry = "stale";
        EXPECT_FALSE(LoadPredefinedCMap(name, map)) << name;
        EXPECT_TRUE(map.registry.empty() && map.cidRanges.empty() && !map.loaded);
        EXPECT_TRUE(DecompressName(name).empty());
    }
    EXPECT_TRUE(HasPredefinedCMap("UniJIS-UCS2-H"));
}

// Expected codes and CIDs are those of the resources' own lines, quoted
// beside each case.
TEST(PredefinedCMaps, CodesSplitAndMapAsTheResourcesSay) {
    struct Case {
        const char* cmap;
        std::string bytes;
        std::vector<uint32_t> codes;
        std::vector<int32_t> cids;  // per code, -1 unmapped
    };
    const Case cases[] = {
        // UniJIS-UCS2-V "<2016> <2016> 7895" replaces the parent's "<2016> <2016> 666".
        {"UniJIS-UCS2-V", std::string("\x20\x16", 2), {0x2016}, {7895}},
        {"UniJIS-UCS2-H", std::string("\x20\x16", 2), {0x2016}, {666}},
        // 90ms-RKSJ-H: "<20> <7d> 231", "<829f> <82f1> 842", "<a0> <df> 326"; 0xFF starts no range.
        {"90ms-RKSJ-H", "\x41\x82\xA0\xB1", {0x41, 0x82A0, 0xB1}, {264, 843, 343}},
        {"90ms-RKSJ-H", "\xFF\x41", {0xFF, 0x41}, {-1, 264}},
        {"90ms-RKSJ-H", "\x41\x82", {0x41, 0x82}, {264, -1}},  // cut-off two-byte code
        // GBK2K-H lists its four-byte range first: "<81308436> 22354".
        {"GBK2K-H", "\x81\x30\x84\x36", {0x81308436}, {22354}},
        // "<8140> <8178> 10072": a second byte outside 30..39 makes a two-byte code.
        {"GBK2K-H", "\x81\x40\x41\x42", {0x8140, 0x41, 0x42}, {10072, 34, 35}},
        // Cut off after two of four bytes: "<d6a1> <d6fe> 4512".
        {"GBK2K-H", "\x41\xD6\xD0", {0x41, 0xD6D0}, {34, 4559}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmap);
        TPredefCMap map;
        ASSERT_TRUE(LoadPredefinedCMap(c.cmap, map));
        EXPECT_EQ(CMapSplitCodes(map, c.bytes), c.codes);
        std::vector<uint16_t> mapped;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            EXPECT_EQ(CMapCodeToCID(map, c.codes[i]), c.cids[i]) << std::hex << c.codes[i];
            if (c.cids[i] >= 0) mapped.push_back(static_cast<uint16_t>(c.cids[i]));
        }
        EXPECT_EQ(CMapDecodeToCIDs(map, c.bytes), mapped);
    }
    TPredefCMap empty;
    EXPECT_EQ(CMapCodeToCID(empty, 0x41), -1);
    EXPECT_EQ(CMapSplitCodes(empty, "\x82\xA0"), (std::vector<uint32_t>{0x82, 0xA0}));
}

TEST(PredefinedCMaps, VerticalMapsInheritTheirParentsCodespaceAndMappings) {
    TPredefCMap h, v;
    ASSERT_TRUE(LoadPredefinedCMap("90ms-RKSJ-H", h));
    ASSERT_TRUE(LoadPredefinedCMap("90ms-RKSJ-V", v));
    ASSERT_EQ(v.codeSpaces.size(), 4u);
    const uint8_t expected[4][3] = {{1, 0x00, 0x80}, {2, 0x81, 0x9F}, {1, 0xA0, 0xDF}, {2, 0xE0, 0xFC}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(v.codeSpaces[i].bytes, expected[i][0]);
        EXPECT_EQ(v.codeSpaces[i].firstLow, expected[i][1]);
        EXPECT_EQ(v.codeSpaces[i].firstHigh, expected[i][2]);
    }
    EXPECT_EQ(v.wMode, 1);
    EXPECT_EQ(CMapCodeToCID(v, 0x82A0), CMapCodeToCID(h, 0x82A0));
    // No two ranges share a code once the own ranges cut the inherited ones.
    for (size_t i = 1; i < v.cidRanges.size(); ++i) EXPECT_GT(v.cidRanges[i].low, v.cidRanges[i - 1].high);
    // Two levels: ETenms-B5-V -> ETenms-B5-H -> ETen-B5-H.
    TPredefCMap deep;
    EXPECT_TRUE(LoadPredefinedCMap("ETenms-B5-V", deep));
    EXPECT_FALSE(deep.codeSpaces.empty());
}

TEST(PredefinedCMaps, HeaderScanning) {
    struct Case {
        const char* text;
        int32_t supplement;
        float version;
    };
    const Case cases[] = {
        {"/Supplement -1 /CMapVersion 12.005 def", -1, 12.005f},
        {"/Supplement - 1 /CMapVersion (3.1x) def", 0, 1.0f},
        {"/Supplement 7 /CMapVersion (2.5) def", 7, 2.5f},
        {"no keys at all", 0, 1.0f},
    };
    for (const Case& c : cases) {
        TPredefCMap map;
        ParseCMapText(c.text, "scratch", map);
        EXPECT_EQ(map.supplement, c.supplement) << c.text;
        EXPECT_FLOAT_EQ(map.version, c.version) << c.text;
        EXPECT_FALSE(map.loaded);
    }
}

// CIDs end at 65535: an entry with a larger one, or with a number past 32
// bits, ends its block like any malformed entry instead of wrapping round.
TEST(PredefinedCMaps, CidsPast65535EndTheirBlock) {
    TPredefCMap map;
    ASSERT_TRUE(
        ParseCMapText("begincodespacerange <00> <ff> endcodespacerange "
                      "begincidchar <41> 65 <42> 65601 <43> 67 endcidchar "
                      "begincidrange <50> <51> 4294967376 <52> <53> 82 endcidrange "
                      "begincidrange <60> <61> 65535 endcidrange",
                      "scratch", map));
    const std::pair<uint32_t, int32_t> cases[] = {{0x41, 65}, {0x42, -1},    {0x43, -1},   {0x50, -1},
                                                  {0x52, -1}, {0x60, 65535}, {0x61, 65536}};
    for (const auto& [code, cid] : cases) EXPECT_EQ(CMapCodeToCID(map, code), cid) << std::hex << code;
    EXPECT_EQ(CMapDecodeToCIDs(map, "\x41\x60\x61"), (std::vector<uint16_t>{65, 65535}));
}

// Expected values from Adobe-Japan1-UCS2 and Adobe-Korea1-UCS2 as installed:
// "<0000> <fffd>", "<0001> <003c> <0020>", "<003d> <00a5>", "<5a11> <9fa3>",
// "<5a12> <32ff>", "<1dd9> <d863dcdd>"; Korea1 "<2010> <00290029>".
TEST(CidToUnicode, CidsGiveTheirWholeDestination) {
    struct Case {
        const char* ordering;
        uint16_t cid;
        std::u16string text;
        int32_t codePoint;
    };
    const Case cases[] = {
        {"Japan1", 0, u"\uFFFD", 0xFFFD},
        {"Japan1", 1, u" ", 0x20},
        {"Japan1", 34, u"A", 0x41},
        {"Japan1", 61, u"\u00A5", 0xA5},
        {"Japan1", 23057, u"\u9FA3", 0x9FA3},
        {"Japan1", 23058, u"\u32FF", 0x32FF},
        {"Japan1", 7641, u"\U00028CDD", 0x28CDD},  // a surrogate pair, kept whole
        {"Japan1", 65535, u"", -1},
        {"Korea1", 0x2010, u"))", 0x29},  // a sequence of two characters
    };
    for (const Case& c : cases) {
        TCID2Uni map;
        ASSERT_TRUE(LoadCID2Unicode(c.ordering, map));
        EXPECT_EQ(CID2UniText(map, c.cid), c.text) << c.ordering << " " << c.cid;
        EXPECT_EQ(CID2Uni(map, c.cid), c.codePoint) << c.ordering << " " << c.cid;
    }
}

TEST(CidToUnicode, UnknownOrderingsLoadNothing) {
    TCID2Uni map;
    ASSERT_TRUE(LoadCID2Unicode("Korea1", map));
    for (const char* ordering : {"Identity", "japan1", ""}) {
        EXPECT_FALSE(LoadCID2Unicode(ordering, map)) << ordering;
        EXPECT_TRUE(map.singleCIDs.empty() && map.uniRanges.empty() && !map.loaded);
    }
    // Loading another collection replaces the previous one completely.
    ASSERT_TRUE(LoadCID2Unicode("Korea1", map));
    ASSERT_TRUE(LoadCID2Unicode("Japan1", map));
    EXPECT_EQ(CID2UniText(map, 7641), u"\U00028CDD");
}

TEST(CidToUnicode, MalformedEntriesEndOnlyTheirBlock) {
    TCID2Uni map;
    ASSERT_TRUE(
        ParseCID2UnicodeText("beginbfchar <0001> <0041> <0002> oops <0003> <0043> endbfchar "
                             "beginbfrange <0010> <0012> [<0061>] endbfrange "
                             "beginbfrange <0020> <0021> <D83D DE00> endbfrange "
                             "beginbfchar <0004> <0044> <10005> <0045> <0006> <0046> endbfchar",
                             map));
    EXPECT_EQ(CID2UniText(map, 1), u"A");
    EXPECT_EQ(CID2UniText(map, 3), u"");
    EXPECT_EQ(CID2UniText(map, 0x11), u"");
    EXPECT_EQ(CID2UniText(map, 0x21), u"\U0001F601");
    // A CID past 65535 is malformed too, not CID 5.
    EXPECT_EQ(CID2UniText(map, 4), u"D");
    EXPECT_EQ(CID2UniText(map, 5), u"");
    EXPECT_EQ(CID2UniText(map, 6), u"");
}

}  // namespace

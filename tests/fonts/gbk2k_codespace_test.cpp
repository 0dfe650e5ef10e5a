// The GBK2K CMaps mix one-, two- and four-byte codes whose two- and
// four-byte ranges share their first bytes. The published GBK2K-H resource
// that poppler-data installs is the oracle: its codespace ranges, and the
// codes and CIDs of its own cidchar and cidrange lines.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/cmap_predefined.h"

namespace {

using namespace zorva;

const char kOracle[] = "/usr/share/poppler/cMap/Adobe-GB1/GBK2K-H";

struct Code {
    uint32_t value = 0;
    int bytes = 0;
    uint16_t cid = 0;
};

struct Oracle {
    std::vector<Code> codespaceLow, codespaceHigh;
    std::vector<Code> codes;  // the low and high ends of ranges and every single code
};

Code HexCode(const std::string& hex, uint32_t cid = 0) {
    return {static_cast<uint32_t>(std::stoul(hex, nullptr, 16)), static_cast<int>(hex.size() / 2),
            static_cast<uint16_t>(cid)};
}

std::string Block(const std::string& text, const std::string& name, size_t& from) {
    const size_t begin = text.find("begin" + name, from);
    if (begin == std::string::npos) return {};
    const size_t end = text.find("end" + name, begin);
    from = end;
    return text.substr(begin, end - begin);
}

bool ReadOracle(Oracle& out) {
    std::ifstream in(kOracle, std::ios::binary);
    if (!in) return false;
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    static const std::regex pair(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>)");
    static const std::regex range(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(\d+))");
    static const std::regex single(R"(<([0-9A-Fa-f]+)>\s*(\d+))");
    size_t from = 0;
    const std::string space = Block(text, "codespacerange", from);
    for (std::sregex_iterator it(space.begin(), space.end(), pair), end; it != end; ++it) {
        out.codespaceLow.push_back(HexCode((*it)[1]));
        out.codespaceHigh.push_back(HexCode((*it)[2]));
    }
    from = 0;
    for (std::string b; !(b = Block(text, "cidchar", from)).empty();)
        for (std::sregex_iterator it(b.begin(), b.end(), single), end; it != end; ++it)
            out.codes.push_back(HexCode((*it)[1], static_cast<uint32_t>(std::stoul((*it)[2]))));
    from = 0;
    for (std::string b; !(b = Block(text, "cidrange", from)).empty();) {
        for (std::sregex_iterator it(b.begin(), b.end(), range), end; it != end; ++it) {
            const Code low = HexCode((*it)[1], static_cast<uint32_t>(std::stoul((*it)[3])));
            Code high = HexCode((*it)[2]);
            high.cid = static_cast<uint16_t>(low.cid + (high.value - low.value));
            out.codes.push_back(low);
            out.codes.push_back(high);
        }
    }
    return !out.codespaceLow.empty() && !out.codes.empty();
}

std::string BytesOf(const Code& c) {
    std::string out;
    for (int k = c.bytes - 1; k >= 0; --k) out += static_cast<char>((c.value >> (8 * k)) & 0xFF);
    return out;
}

TEST(Gbk2kCodespace, RangesAreKeptWhole) {
    Oracle oracle;
    if (!ReadOracle(oracle)) GTEST_SKIP() << kOracle << " missing (poppler-data)";
    for (const char* name : {"GBK2K-H", "GBK2K-V"}) {
        SCOPED_TRACE(name);
        TPredefCMap map;
        ASSERT_TRUE(LoadPredefinedCMap(name, map));
        ASSERT_EQ(map.codeSpaces.size(), oracle.codespaceLow.size());
        for (size_t i = 0; i < map.codeSpaces.size(); ++i) {
            EXPECT_EQ(map.codeSpaces[i].bytes, oracle.codespaceLow[i].bytes);
            EXPECT_EQ(map.codeSpaces[i].low, oracle.codespaceLow[i].value);
            EXPECT_EQ(map.codeSpaces[i].high, oracle.codespaceHigh[i].value);
        }
    }
}

// One string of codes of every length in turn, as a GBK2K text interleaves
// them: each must come back whole and map to the resource's CID.
TEST(Gbk2kCodespace, MixedLengthCodesSplitAndMapAsTheResourceSays) {
    Oracle oracle;
    if (!ReadOracle(oracle)) GTEST_SKIP() << kOracle << " missing (poppler-data)";
    std::vector<Code> byLength[5];
    for (const Code& c : oracle.codes)
        if (c.bytes >= 1 && c.bytes <= 4) byLength[c.bytes].push_back(c);
    ASSERT_FALSE(byLength[1].empty());
    ASSERT_FALSE(byLength[2].empty());
    ASSERT_FALSE(byLength[4].empty());
    // Two-byte codes first after a four-byte one, then a one-byte code,
    // so a misread length shifts everything after it.
    std::string bytes;
    std::vector<uint32_t> codes;
    std::vector<uint16_t> cids;
    const size_t rounds = std::max(byLength[2].size(), byLength[4].size());
    for (size_t i = 0; i < rounds; i += 7) {
        for (int length : {4, 2, 1}) {
            const auto& pool = byLength[length];
            const Code& c = pool[i % pool.size()];
            bytes += BytesOf(c);
            codes.push_back(c.value);
            cids.push_back(c.cid);
        }
    }
    TPredefCMap map;
    ASSERT_TRUE(LoadPredefinedCMap("GBK2K-H", map));
    EXPECT_EQ(CMapSplitCodes(map, bytes), codes);
    EXPECT_EQ(CMapDecodeToCIDs(map, bytes), cids);
    // The vertical CMap takes the horizontal one's codespace: the split is the same.
    TPredefCMap vertical;
    ASSERT_TRUE(LoadPredefinedCMap("GBK2K-V", vertical));
    EXPECT_EQ(CMapSplitCodes(vertical, bytes), codes);
}

}  // namespace

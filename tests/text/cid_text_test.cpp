// Text in CID fonts over built-in CMaps: the codes shown, the codes
// recorded for the saved font, and its /ToUnicode map.

#include <gtest/gtest.h>

#include <string>

#include "document/page.h"
#include "foundation/content_writer.h"
#include "support/doc_access.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"
#include "zorva.h"

namespace {

using namespace zorva;

struct OpenDoc : testsupport::DocWithPage {
    TRuzuvAduDoc& doc() { return testsupport::DocOf(h); }
    DocFonts& fonts() { return doc().Part<DocFonts>(); }
    const CIDFontEntry& Active() {
        return fonts().tables.cidFonts[static_cast<size_t>(fonts().ActiveFontEntry()->cidIndex)];
    }
    std::string Content() { return doc().CurrentSurface()->Content()->Buffer(); }
};

TEST(CidText, WritersShowAndRecordTheCMapsCodes) {
    OpenDoc d;
    ASSERT_GT(pdfSetCIDFontA(d.h, pdfLoadCMap(d.h, "90ms-RKSJ-H"), "NoSuchFamily", 0, 0, 12), 0);
    // 0xFF starts no codespace range and maps to nothing: shown, not recorded.
    EXPECT_TRUE(pdfWriteTextA(d.h, "A\x82\xA0\xFF", 50, 700));
    EXPECT_NE(d.Content().find("<4182A0FF> Tj"), std::string::npos) << d.Content();
    EXPECT_EQ(d.Active().usedCodes, (std::set<uint32_t>{0x41, 0x82A0}));
    // Justified lines have no CID form.
    EXPECT_FALSE(d.doc().Part<TextOutput>().WriteTextJustifiedA(50, 600, {"a", "b"}, 5));

    ASSERT_GT(pdfSetCIDFontA(d.h, pdfLoadCMap(d.h, "UniJIS-UCS2-H"), "NoSuchFamily", 0, 0, 12), 0);
    EXPECT_TRUE(pdfWriteTextW(d.h, reinterpret_cast<const uint16_t*>(u"A\u65E5"), 50, 650));
    EXPECT_NE(d.Content().find("<004165E5> Tj"), std::string::npos) << d.Content();
    // The angle writer shows UTF-16 units too, not code page bytes.
    EXPECT_TRUE(pdfWriteAngleTextW(d.h, reinterpret_cast<const uint16_t*>(u"\u672C"), 30, 50, 600));
    EXPECT_NE(d.Content().find("<672C> Tj"), std::string::npos) << d.Content();
    EXPECT_EQ(d.Active().usedCodes, (std::set<uint32_t>{0x41, 0x65E5, 0x672C}));
}

TEST(CidText, CodeBytesForAnAliasFollowItsFont) {
    OpenDoc d;
    ASSERT_GT(pdfSetFontA(d.h, "Helvetica", 0, 0, 12), 0);
    const std::string standard = d.fonts().ActiveFontEntry()->alias;
    ASSERT_GT(pdfSetCIDFontA(d.h, pdfLoadCMap(d.h, "UniKS-UCS2-H"), "NoSuchFamily", 0, 0, 12), 0);
    const std::string ucs2 = d.fonts().ActiveFontEntry()->alias;
    ASSERT_GT(pdfSetCIDFontA(d.h, pdfLoadCMap(d.h, "KSC-EUC-H"), "NoSuchFamily", 0, 0, 12), 0);
    const std::string euc = d.fonts().ActiveFontEntry()->alias;

    std::string out = "stale";
    bool twoByte = true;
    EXPECT_FALSE(d.fonts().FontCodeBytesForAlias(standard, u"A", out, twoByte));
    EXPECT_TRUE(out.empty() && !twoByte);
    EXPECT_FALSE(d.fonts().FontCodeBytesForAlias(euc, u"A", out, twoByte));
    EXPECT_FALSE(d.fonts().FontCodeBytesForAlias("F99", u"A", out, twoByte));
    ASSERT_TRUE(d.fonts().FontCodeBytesForAlias(ucs2, u"\uD55C", out, twoByte));
    EXPECT_EQ(out, std::string("\xD5\x5C", 2));
    EXPECT_TRUE(twoByte);
}

// The bytes of the map are fixed: header, the CMap's codespace ranges as its
// resource file gives them, one bfchar line per code.
TEST(CidText, ToUnicodeMapWritesEveryCodeWithItsWholeText) {
    OpenDoc d;
    ASSERT_GT(pdfSetCIDFontA(d.h, pdfLoadCMap(d.h, "90ms-RKSJ-H"), "NoSuchFamily", 0, 0, 12), 0);
    const int32_t index = d.fonts().ActiveFontEntry()->cidIndex;
    const std::string head =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapName /90ms-RKSJ-H-UCS2 def\n"
        "/CMapType 2 def\n4 begincodespacerange\n<00> <80>\n<8140> <9FFC>\n<A0> <DF>\n<E040> <FCFC>\n"
        "endcodespacerange\n";
    const std::string tail = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    TCID2Uni map;
    // CID 264 (code 41) to a surrogate pair, CID 843 (code 82A0) to two characters.
    ASSERT_TRUE(ParseCID2UnicodeText("beginbfchar <0108> <D83DDE00> <034B> <00290029> endbfchar", map));
    EXPECT_EQ(d.fonts().BuildCIDToUnicodeCMapH(index, {0x41, 0x82A0, 0xFF}, map, true),
              head + "3 beginbfchar\n<41> <D83DDE00>\n<82A0> <00290029>\n<FF> <FFFD>\nendbfchar\n" + tail);
    EXPECT_EQ(d.fonts().BuildCIDToUnicodeCMapH(index, {0x41}, map, false),
              head + "1 beginbfchar\n<41> <FFFD>\nendbfchar\n" + tail);
    EXPECT_EQ(d.fonts().BuildCIDToUnicodeCMapH(index, {}, map, true), head + tail);
    EXPECT_TRUE(d.fonts().BuildCIDToUnicodeCMapH(index + 1, {0x41}, map, true).empty());
}

}  // namespace

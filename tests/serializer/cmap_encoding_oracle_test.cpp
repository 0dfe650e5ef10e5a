// The encoding CMap a CID font over a built-in CMap writes: every built-in
// encoding, with a code of its own, judged by qpdf, mupdf and poppler.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/cid_to_unicode.h"
#include "fonts/cmap_predefined.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::RunTool;

// Covers characters up to U+FFFF, which is enough for the range PickCode returns. U+4E00 becomes
// E4 B8 80.
std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// A two-byte code of the CMap that shows a CJK character, with that
// character: for the Unicode CMaps the character is its own code, for the
// others the collection's published CID-to-Unicode table names it.
bool PickCode(const std::string& name, uint32_t& code, char32_t& character) {
    TPredefCMap cmap;
    if (!LoadPredefinedCMap(name, cmap)) return false;
    if (name.find("UCS2") != std::string::npos) {
        code = character = 0x4E00;
        // CID 0 is the missing character, so a CMap that does not map U+4E00 counts as having no
        // usable code.
        return CMapCodeToCID(cmap, code) > 0;
    }
    TCID2Uni map;
    if (!LoadCID2Unicode(cmap.ordering, map)) return false;
    for (const TCIDRange& r : cmap.cidRanges) {
        // Only the first code of each range is tried, and only if its value needs two bytes.
        if (r.low < 0x100 || r.low > 0xFFFF) continue;
        const int32_t u = CID2Uni(map, r.cid);
        // Keeps to the CJK unified ideographs. This also drops a CID for which the table gives
        // nothing in that range.
        if (u < 0x4E00 || u > 0x9FFF) continue;
        const std::string bytes{static_cast<char>(r.low >> 8), static_cast<char>(r.low & 0xFF)};
        // The number alone does not say how its bytes are read: the first could be a code by
        // itself. The two bytes must split back into this one code, or the text written would show
        // something else.
        if (CMapSplitCodes(cmap, bytes) != std::vector<uint32_t>{r.low}) continue;
        code = r.low;
        character = static_cast<char32_t>(u);
        return true;
    }
    return false;
}

TEST(CmapEncoding, EveryBuiltInCMapReadsBackWithoutWarnings) {
    for (const std::string& name : PredefinedCMapNames()) {
        // The comparison with 0 makes these prefix tests; a name with the word further in is still
        // checked.
        if (name.rfind("Adobe-", 0) == 0 || name.rfind("Identity", 0) == 0) continue;
        SCOPED_TRACE(name);
        uint32_t code = 0;
        char32_t character = 0;
        // A CMap without a usable code ends the whole test, so the names after it are not tried.
        ASSERT_TRUE(PickCode(name, code, character));
        testsupport::TempDir dir;
        const std::string path = dir.Path("cmap.pdf");
        void* pdf = pdfNewPDF();
        ASSERT_TRUE(pdfCreateNewPDFA(pdf, path.c_str()));
        ASSERT_TRUE(pdfAppend(pdf));
        const int32_t cmap = pdfLoadCMap(pdf, name.c_str());
        ASSERT_GT(cmap, 0);
        // No font of this name is expected and none is embedded, so the text read back depends on
        // the CMaps and not on a host font.
        ASSERT_GT(pdfSetCIDFontA(pdf, cmap, "NoSuchFamily", 0, 0, 24), 0);
        // The UCS2 CMaps are fed UTF-16 units through the wide call, the others their raw bytes,
        // high byte first. Both texts end with a zero.
        if (name.find("UCS2") != std::string::npos) {
            const uint16_t text[] = {static_cast<uint16_t>(code), 0};
            ASSERT_TRUE(pdfWriteTextW(pdf, text, 100, 600));
        } else {
            const char text[] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0};
            ASSERT_TRUE(pdfWriteTextA(pdf, text, 100, 600));
        }
        ASSERT_TRUE(pdfEndPage(pdf));
        ASSERT_TRUE(pdfCloseFile(pdf));
        pdfDeletePDF(pdf);

        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        // The extracted text is thrown away; the run is for mupdf's messages. A complaint about
        // the codespace need not change the exit status, so the output is searched as well.
        const auto mu = RunTool({"mutool", "draw", "-o", "/dev/null", "-F", "txt", path});
        EXPECT_EQ(mu.status, 0) << mu.output;
        EXPECT_EQ(mu.output.find("missing codespace"), std::string::npos) << mu.output;
        EXPECT_EQ(testsupport::SqueezeBlanks(RunTool({"pdftotext", "-enc", "UTF-8", path, "-"}).output),
                  Utf8(character));
    }
}

}  // namespace

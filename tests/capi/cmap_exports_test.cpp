// The CMap exports: the CMap folder, the CMap list behind CID font
// selection, and the CMaps that a document's fonts use.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "document/doc.h"
#include "support/oracle.h"
#include "text/doc_fonts.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

const char kCMapHead[] = "%!PS-Adobe-3.0 Resource-CMap\n%%DocumentNeededResources: ProcSet (CIDInit)\n";

TRuzuvAduDoc& DocOf(void* pdf) { return *static_cast<TRuzuvAduDoc*>(static_cast<ZObject*>(pdf)); }

struct OpenDoc {
    void* pdf = pdfNewPDF();
    OpenDoc() {
        pdfCreateNewPDFA(pdf, nullptr);
        pdfAppend(pdf);
    }
    ~OpenDoc() { pdfDeletePDF(pdf); }
};

TEST(CMapExports, TheListHandsOutStablePositions) {
    OpenDoc doc;
    EXPECT_EQ(pdfLoadCMap(doc.pdf, "UniJIS-UCS2-H"), 1);
    EXPECT_EQ(pdfLoadCMap(doc.pdf, "Identity-H"), 2);
    EXPECT_EQ(pdfLoadCMap(doc.pdf, "UniJIS-UCS2-H"), 1);
    for (const char* bad : {"", "identity-h", "NoSuchCMap"}) EXPECT_EQ(pdfLoadCMap(doc.pdf, bad), -1) << bad;
    EXPECT_EQ(pdfLoadCMap(doc.pdf, nullptr), -1);
    EXPECT_EQ(pdfLoadCMap(nullptr, "UniJIS-UCS2-H"), -1);
    // The list outlives the document it was filled for.
    pdfFreePDF(doc.pdf);
    EXPECT_EQ(pdfLoadCMap(doc.pdf, "Identity-H"), 2);
}

TEST(CMapExports, CidFontsNeedABuiltInCMapOfTheList) {
    TempDir dir;
    WriteFile(dir.Path("MyCMap"), kCMapHead);
    OpenDoc doc;
    EXPECT_EQ(pdfSetCIDFontA(doc.pdf, 99, "MSGothic", 0, 0, 12), -1);
    ZorvaErrLogRecord record{};
    ASSERT_EQ(pdfGetErrLogMessage(doc.pdf, pdfGetErrLogMessageCount(doc.pdf) - 1, &record), -1);
    EXPECT_EQ(record.errCode, 40);
    EXPECT_EQ(record.errFlags, 0x20000000);
    EXPECT_STREQ(record.message, "LoadCIDFont: Invalid handle!");
    EXPECT_EQ(pdfSetCIDFontA(doc.pdf, 0, "MSGothic", 0, 0, 12), -1);
    EXPECT_EQ(pdfSetCIDFontA(doc.pdf, -1, "MSGothic", 0, 0, 12), -1);

    // A folder file is listed but cannot make a font: it is never parsed.
    ASSERT_EQ(pdfSetCMapDirA(doc.pdf, dir.Path("").c_str(), 0), 1);
    const int32_t file = pdfLoadCMap(doc.pdf, "MyCMap");
    ASSERT_GT(file, 0);
    EXPECT_EQ(pdfSetCIDFontA(doc.pdf, file, "MSGothic", 0, 0, 12), 0);

    // Every call makes a new entry, also for the same CMap and name.
    const int32_t jis = pdfLoadCMap(doc.pdf, "UniJIS-UCS2-V");
    const int32_t a = pdfSetCIDFontA(doc.pdf, jis, "MSGothic", 0, 0, 12);
    const int32_t b = pdfSetCIDFontW(doc.pdf, jis, reinterpret_cast<const uint16_t*>(u"MSGothic"), 0, 0, 12);
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
    EXPECT_TRUE(DocOf(doc.pdf).Part<DocFonts>().GetFontEntryByHandle(a)->vertical);
}

TEST(CMapExports, IdentityCMapsSelectProgramFonts) {
    if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "missing DejaVuSans.ttf";
    OpenDoc doc;
    const int32_t v = pdfLoadCMap(doc.pdf, "Identity-V");
    const int32_t h = pdfLoadCMap(doc.pdf, "Identity-H");
    const int32_t font = pdfSetCIDFontA(doc.pdf, v, "DejaVu Sans", 0, 1, 12);
    ASSERT_GT(font, 0);
    const FontEntry* entry = DocOf(doc.pdf).Part<DocFonts>().GetFontEntryByHandle(font);
    EXPECT_TRUE(entry->isTrueType);
    EXPECT_TRUE(entry->vertical);

    OpenDoc fresh;
    const int32_t plain =
        pdfSetCIDFontA(fresh.pdf, pdfLoadCMap(fresh.pdf, "Identity-H"), "DejaVu Sans", 0, 1, 12);
    ASSERT_GT(plain, 0);
    EXPECT_FALSE(DocOf(fresh.pdf).Part<DocFonts>().GetFontEntryByHandle(plain)->vertical);
    EXPECT_EQ(h, 2);
}

TEST(CMapExports, FolderCountsCMapFilesAndWalksEachFolderOnce) {
    TempDir dir;
    fs::create_directories(dir.Path("cmaps/sub"));
    size_t builtins = 0;
    for (const auto& entry : fs::recursive_directory_iterator("/usr/share/poppler/cMap")) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !HasPredefinedCMap(name)) continue;
        fs::create_symlink(entry.path(), dir.Path("cmaps/" + name));
        ++builtins;
    }
    if (builtins != 39) GTEST_SKIP() << "missing CMap resources in /usr/share/poppler/cMap";
    WriteFile(dir.Path("cmaps/readme.txt"), "not a CMap at all, even with a long first line of text\n");
    WriteFile(dir.Path("cmaps/short"), "Resource-CMap");  // fewer than 21 bytes
    WriteFile(dir.Path("cmaps/late"), std::string(64, ' ') + "Resource-CMap");
    WriteFile(dir.Path("cmaps/sub/Nested-H"), kCMapHead);
    // A link back up makes a cycle; a second link reaches the same folder.
    fs::create_directory_symlink(dir.Path("cmaps"), dir.Path("cmaps/sub/loop"));
    fs::create_directory_symlink(dir.Path("cmaps/sub"), dir.Path("cmaps/again"));
    WriteFile(dir.Path("plain.txt"), "x");

    OpenDoc doc;
    EXPECT_EQ(pdfSetCMapDirA(doc.pdf, dir.Path("cmaps").c_str(), 0), 39);
    EXPECT_EQ(pdfSetCMapDirA(doc.pdf, dir.Path("cmaps").c_str(), 1), 40);
    const std::string folder = dir.Path("cmaps");
    const std::u16string wide(folder.begin(), folder.end());
    EXPECT_EQ(pdfSetCMapDirW(doc.pdf, reinterpret_cast<const uint16_t*>(wide.c_str()), 1), 40);
    EXPECT_GT(pdfLoadCMap(doc.pdf, "Nested-H"), 0);  // found below the folder

    // Not a folder: nothing changes.
    for (const std::string& bad : {dir.Path("plain.txt"), dir.Path("missing"), std::string()})
        EXPECT_EQ(pdfSetCMapDirA(doc.pdf, bad.c_str(), 1), 0) << bad;
    EXPECT_EQ(DocOf(doc.pdf).Part<DocFonts>().cmapDir, dir.Path("cmaps"));
    EXPECT_EQ(pdfSetCMapDirA(nullptr, dir.Path("cmaps").c_str(), 0), 0);
}

TEST(CMapExports, ActiveListDescribesTheFontsCMaps) {
    OpenDoc doc;
    ZorvaCMapInfo info;
    std::memset(&info, 0xAB, sizeof info);
    info.structSize = sizeof info;
    EXPECT_EQ(pdfGetCMapCount(doc.pdf), 0);
    EXPECT_EQ(pdfGetCMap(doc.pdf, 0, &info), 0);

    ASSERT_GT(pdfSetFontA(doc.pdf, "Arial", 0, 1, 12), 0);
    ASSERT_GT(pdfSetFontA(doc.pdf, "Courier New", 0, 1, 12), 0);
    ASSERT_EQ(pdfGetCMapCount(doc.pdf), 1);
    for (int32_t index : {-1, 1}) {
        EXPECT_EQ(pdfGetCMap(doc.pdf, index, &info), 0);
        EXPECT_EQ(info.writingMode, static_cast<int32_t>(0xABABABAB));  // untouched
    }
    EXPECT_EQ(pdfGetCMap(doc.pdf, 0, nullptr), 0);
    ASSERT_EQ(pdfGetCMap(doc.pdf, 0, &info), -1);
    EXPECT_EQ(info.structSize, 128u);
    EXPECT_STREQ(info.name, "Identity-H");
    EXPECT_STREQ(info.registry, "Adobe");
    EXPECT_STREQ(info.ordering, "Identity");
    EXPECT_STREQ(info.baseName, "Identity");
    EXPECT_STREQ(info.description, "Identity-H");
    EXPECT_EQ(info.writingMode, 0);
    EXPECT_EQ(info.one, 1);
    EXPECT_EQ(info.null1, nullptr);

    // A CID font adds its CMap, described from its header (as installed:
    // UniKS-UCS2-H, Adobe Korea1 supplement 1, version 10.006).
    ASSERT_GT(pdfSetCIDFontA(doc.pdf, pdfLoadCMap(doc.pdf, "UniKS-UCS2-H"), "Gulim", 0, 0, 12), 0);
    ASSERT_EQ(pdfGetCMapCount(doc.pdf), 2);
    ASSERT_EQ(pdfGetCMap(doc.pdf, 1, &info), -1);
    EXPECT_STREQ(info.baseName, "UniKS-UCS2-H");
    EXPECT_STREQ(info.description, "UniKS-UCS2-H Adobe Korea1 1");
    EXPECT_FLOAT_EQ(info.version, 10.006f);
    EXPECT_FLOAT_EQ(info.version2, 10.006f);
}

TEST(CMapExports, ShortRecordsAreNeverOverrun) {
    OpenDoc doc;
    ASSERT_GT(pdfSetFontA(doc.pdf, "Arial", 0, 1, 12), 0);
    for (uint32_t size : {0u, 4u, 8u, 30u, 127u}) {
        unsigned char buffer[sizeof(ZorvaCMapInfo) + 16];
        std::memset(buffer, 0xCD, sizeof buffer);
        std::memcpy(buffer, &size, sizeof size);
        EXPECT_EQ(pdfGetCMap(doc.pdf, 0, reinterpret_cast<ZorvaCMapInfo*>(buffer)), -1);
        const size_t written = size >= 8 ? size : 0;
        for (size_t i = std::max<size_t>(written, 4); i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0xCD) << "byte " << i << " written for size " << size;
    }
}

}  // namespace

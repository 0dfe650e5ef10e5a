// The CMap folder and the CMap list behind CID font selection, checked
// against the font table they fill.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/doc_access.h"
#include "support/oracle.h"
#include "text/doc_fonts.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::DocOf;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// The marker "Resource-CMap" starts at byte 15, close enough to the start for a folder scan to
// count the file. In FolderCountsCMapFilesAndWalksEachFolderOnce a file with the same marker after
// 64 blanks is not counted.
const char kCMapHead[] = "%!PS-Adobe-3.0 Resource-CMap\n%%DocumentNeededResources: ProcSet (CIDInit)\n";

using OpenDoc = testsupport::DocWithPage;

// pdfSetCIDFontA has three kinds of result here: -1 for a handle that is not in the list, which
// also logs an error, 0 for a listed CMap that cannot make a font, and a positive font handle.
TEST(CMapExports, CidFontsNeedABuiltInCMapOfTheList) {
    TempDir dir;
    WriteFile(dir.Path("MyCMap"), kCMapHead);
    OpenDoc doc;
    EXPECT_EQ(pdfSetCIDFontA(doc.h, 99, "MSGothic", 0, 0, 12), -1);
    ZorvaErrLogRecord record{};
    // Messages are numbered from 0, so count - 1 is the newest one, the error of the call just
    // made. Later failing calls would add messages, so it is read first.
    ASSERT_EQ(pdfGetErrLogMessage(doc.h, pdfGetErrLogMessageCount(doc.h) - 1, &record), -1);
    EXPECT_EQ(record.errCode, 40);
    EXPECT_EQ(record.errFlags, 0x20000000);
    EXPECT_STREQ(record.message, "LoadCIDFont: Invalid handle!");
    EXPECT_EQ(pdfSetCIDFontA(doc.h, 0, "MSGothic", 0, 0, 12), -1);
    EXPECT_EQ(pdfSetCIDFontA(doc.h, -1, "MSGothic", 0, 0, 12), -1);

    // A folder file is listed but cannot make a font: it is never parsed.
    ASSERT_EQ(pdfSetCMapDirA(doc.h, dir.Path("").c_str(), 0), 1);
    const int32_t file = pdfLoadCMap(doc.h, "MyCMap");
    ASSERT_GT(file, 0);
    EXPECT_EQ(pdfSetCIDFontA(doc.h, file, "MSGothic", 0, 0, 12), 0);

    // Every call makes a new entry, also for the same CMap and name.
    const int32_t jis = pdfLoadCMap(doc.h, "UniJIS-UCS2-V");
    const int32_t a = pdfSetCIDFontA(doc.h, jis, "MSGothic", 0, 0, 12);
    const int32_t b = pdfSetCIDFontW(doc.h, jis, reinterpret_cast<const uint16_t*>(u"MSGothic"), 0, 0, 12);
    EXPECT_GT(a, 0);
    // The 8-bit and the UTF-16 call name the same font, yet the second gets the next handle rather
    // than the first one again.
    EXPECT_EQ(b, a + 1);
    EXPECT_TRUE(DocOf(doc.h).Part<DocFonts>().GetFontEntryByHandle(a)->vertical);
}

TEST(CMapExports, IdentityCMapsSelectProgramFonts) {
    if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "missing DejaVuSans.ttf";
    OpenDoc doc;
    const int32_t v = pdfLoadCMap(doc.h, "Identity-V");
    const int32_t h = pdfLoadCMap(doc.h, "Identity-H");
    const int32_t font = pdfSetCIDFontA(doc.h, v, "DejaVu Sans", 0, 1, 12);
    ASSERT_GT(font, 0);
    const FontEntry* entry = DocOf(doc.h).Part<DocFonts>().GetFontEntryByHandle(font);
    EXPECT_TRUE(entry->isTrueType);
    EXPECT_TRUE(entry->vertical);

    // A second document keeps the vertical font above out of the lookup: the same family with
    // Identity-H must give a horizontal entry.
    OpenDoc fresh;
    const int32_t plain =
        pdfSetCIDFontA(fresh.h, pdfLoadCMap(fresh.h, "Identity-H"), "DejaVu Sans", 0, 1, 12);
    ASSERT_GT(plain, 0);
    EXPECT_FALSE(DocOf(fresh.h).Part<DocFonts>().GetFontEntryByHandle(plain)->vertical);
    EXPECT_EQ(h, 2);
}

TEST(CMapExports, FolderCountsCMapFilesAndWalksEachFolderOnce) {
    TempDir dir;
    fs::create_directories(dir.Path("cmaps/sub"));
    size_t builtins = 0;
    for (const auto& entry : fs::recursive_directory_iterator("/usr/share/poppler/cMap")) {
        const std::string name = entry.path().filename().string();
        // The resources lie in subfolders, but the links all go into one folder under their bare
        // names, so two files of one name would make create_symlink throw.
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
    // Nested-H can now be reached through sub, again and loop. A walk that entered a folder once
    // for each path to it would count the file more than once and miss the expected 40.
    fs::create_directory_symlink(dir.Path("cmaps/sub"), dir.Path("cmaps/again"));
    WriteFile(dir.Path("plain.txt"), "x");

    OpenDoc doc;
    // With 0 as last argument only the folder itself is read: the 39 links count, while
    // readme.txt, short and late do not. With 1 the walk goes below and adds Nested-H, 39 + 1 =
    // 40.
    EXPECT_EQ(pdfSetCMapDirA(doc.h, dir.Path("cmaps").c_str(), 0), 39);
    EXPECT_EQ(pdfSetCMapDirA(doc.h, dir.Path("cmaps").c_str(), 1), 40);
    const std::string folder = dir.Path("cmaps");
    // Widening char by char gives valid UTF-16 only for an ASCII path.
    const std::u16string wide(folder.begin(), folder.end());
    EXPECT_EQ(pdfSetCMapDirW(doc.h, reinterpret_cast<const uint16_t*>(wide.c_str()), 1), 40);
    EXPECT_GT(pdfLoadCMap(doc.h, "Nested-H"), 0);  // found below the folder

    // Not a folder: nothing changes.
    for (const std::string& bad : {dir.Path("plain.txt"), dir.Path("missing"), std::string()})
        EXPECT_EQ(pdfSetCMapDirA(doc.h, bad.c_str(), 1), 0) << bad;
    EXPECT_EQ(DocOf(doc.h).Part<DocFonts>().cmapDir, dir.Path("cmaps"));
    EXPECT_EQ(pdfSetCMapDirA(nullptr, dir.Path("cmaps").c_str(), 0), 0);
}

}  // namespace

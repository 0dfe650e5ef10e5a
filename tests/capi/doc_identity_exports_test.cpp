// The file identifier, extra catalog entries, the resource list and the
// small document queries, judged through qpdf and mutool where they reach
// the file.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::QpdfJsonObject;
using Pdf = testsupport::BareHandle;

// Needed because the identifier comes back as upper-case hex while qpdf's JSON prints lower case.
// The cast to unsigned char matters: std::tolower is undefined for negative char values.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads up to the zero unit and keeps the low byte of each, so only units below 0x100 survive:
// 0x00E9 gives the byte E9, but 0x0142 gives 42. A null pointer gives an empty string, so callers
// that must tell the two apart check the pointer first.
std::string Narrow(const uint16_t* text) {
    std::string out;
    for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

// A one-page document saved to path; the handle stays open for queries.
void SaveOnePage(void* pdf, const std::string& path) {
    // These calls answer -1 on success. The file is not closed here: callers do their own work and
    // then call pdfCloseFile.
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
}

TEST(DocIdentity, IdentifierIsTheSavedTrailerId) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("id.pdf");
    Pdf pdf;
    SaveOnePage(pdf.h, path);
    // Before the first save the answer is an empty string, not null; null is what a null handle
    // gets, as the last check of this test shows.
    ASSERT_STREQ(pdfGetDocumentIdentifierA(pdf.h, 0, 0), "") << "nothing saved yet";
    ASSERT_NE(pdfGetDocumentIdentifierW(pdf.h, 0, 0), nullptr);
    EXPECT_EQ(pdfGetDocumentIdentifierW(pdf.h, 0, 0)[0], 0);
    ASSERT_EQ(pdfCloseFile(pdf.h), -1);

    const std::string hex = pdfGetDocumentIdentifierA(pdf.h, 0, 0);
    EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9A-F]{32}"))) << hex;
    // The length is asked right after the call it measures: 32 hex digits here, 16 bytes after the
    // raw call further down.
    EXPECT_EQ(pdfAnsiStringResultLength(pdf.h), 32);
    EXPECT_EQ(pdfGetDocumentIdentifier(pdf.h, 1, 0), hex) << "both strings are the same identifier";
    EXPECT_EQ(Narrow(pdfGetDocumentIdentifierW(pdf.h, 0, 0)), hex);

    const std::string json = QpdfJsonObject(path, "trailer");
    std::smatch m;
    // qpdf prints a binary string as "b:" and hex digits, so the two groups capture both halves of
    // the /ID array. The raw string needs its own delimiter because the pattern itself contains a
    // parenthesis followed by a quote.
    ASSERT_TRUE(
        std::regex_search(json, m, std::regex(R"re("/ID": \[\s*"b:([0-9a-f]+)",\s*"b:([0-9a-f]+)")re")))
        << json;
    EXPECT_EQ(m[1].str(), Lower(hex));
    EXPECT_EQ(m[2].str(), Lower(hex));

    // Raw form: the 16 bytes the hex digits spell.
    const char* raw = pdfGetDocumentIdentifierA(pdf.h, 0, 1);
    ASSERT_NE(raw, nullptr);
    // Raw bytes may include zeros, so the length has to come from the handle and not from a search
    // for the terminator.
    EXPECT_EQ(pdfAnsiStringResultLength(pdf.h), 16);
    // Byte i is spelled by digits 2i and 2i+1: with hex starting "A31F", byte 0 must be 0xA3 and
    // byte 1 must be 0x1F.
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<unsigned char>(raw[i]), std::stoul(hex.substr(2 * i, 2), nullptr, 16)) << i;
    EXPECT_EQ(pdfGetDocumentIdentifierA(nullptr, 0, 0), nullptr);
}

TEST(DocIdentity, CatalogEntriesReachTheCatalog) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("catalog.pdf");
    Pdf pdf;
    SaveOnePage(pdf.h, path);
    // Puts a real /PageLayout into the catalog, so that the "PageLayout" entry below has a value
    // it could wrongly overwrite.
    pdfSetPageLayout(pdf.h, 1);
    struct Entry {
        const char* key;
        const char* value;
        int32_t result;
    };
    // A result of 1 does not mean the entry reaches the file: Pages, Metadata, Type and PageLayout
    // are accepted too, yet the saved catalog keeps its own values and gains no /Metadata. Only
    // the empty key is refused with 0. ZorvaKept comes twice to show that the later value replaces
    // the earlier one.
    const Entry entries[] = {
        {"ZorvaKept", "first", 1}, {"ZorvaKept", "second", 1}, {"Pages", "(x)", 1},   {"Metadata", "x", 1},
        {"Type", "Other", 1},      {"PageLayout", "x", 1},     {"Odd Key/1", "v", 1}, {"", "no key", 0},
    };
    for (const Entry& e : entries)
        EXPECT_EQ(pdfSetCatalogInformationA(pdf.h, e.key, e.value), e.result) << e.key;
    const uint16_t wideKey[] = {'W', 'i', 'd', 'e', 0};
    const uint16_t wideValue[] = {'A', 0x0142, 0};  // narrowed to its low byte 0x42
    EXPECT_EQ(pdfSetCatalogInformationW(pdf.h, wideKey, wideValue), 1);
    ASSERT_EQ(pdfCloseFile(pdf.h), -1);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    // Relies on the catalog being object 1 of the saved file.
    const std::string json = QpdfJsonObject(path, "1");
    for (const char* expected :
         {R"("/ZorvaKept": "u:second")", R"("/Odd Key/1": "u:v")", R"("/Wide": "u:AB")",
          R"("/Type": "/Catalog")", R"("/Pages": "2 0 R")", R"("/PageLayout": "/OneColumn")"})
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
    EXPECT_EQ(json.find("first"), std::string::npos) << json;
    EXPECT_EQ(json.find("/Metadata"), std::string::npos) << json;

    const auto shown = testsupport::RunTool({"mutool", "show", path, "trailer/Root"});
    ASSERT_EQ(shown.status, 0) << shown.output;
    // mutool shows the names as escaped in PDF syntax, where the space is #20 and the slash #2F;
    // qpdf's JSON above shows them decoded.
    EXPECT_NE(shown.output.find("/ZorvaKept (second)"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("/Odd#20Key#2F1 (v)"), std::string::npos) << shown.output;
}

TEST(DocIdentity, ResourceListNamesEveryFont) {
    Pdf pdf;
    // An empty path is enough, since this document is never closed and no file is examined.
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, ""), -1);
    EXPECT_STREQ(pdfGetDocumentResourceListA(pdf.h), "");
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    ASSERT_GT(pdfSetFontA(pdf.h, "Helvetica", 0, 0, 12), 0);
    ASSERT_GT(pdfSetFontA(pdf.h, "Courier", 0, 0, 12), 0);
    // One line per font, in the order the fonts were selected, each ending in a newline.
    EXPECT_STREQ(pdfGetDocumentResourceList(pdf.h), "Font Helvetica\nFont Courier\n");
    EXPECT_EQ(Narrow(pdfGetDocumentResourceListW(pdf.h)), "Font Helvetica\nFont Courier\n");
    EXPECT_EQ(pdfGetDocumentResourceListA(nullptr), nullptr);
}

// A 600 x 300 page whose left half is filled black: its thumbnail is 106 x
// 53 pixels, black on the left and white on the right, saved as the page's
// /Thumb image; pdfimages lists it once a page draws it.
TEST(DocIdentity, PageThumbnailIsSavedWithItsPage) {
    Pdf pdf;
    testsupport::TempDir dir;
    const std::string path = dir.Path("thumb.pdf");
    EXPECT_EQ(pdfSetPageThumbnail(nullptr), 0);
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, path.c_str()), -1);
    EXPECT_EQ(pdfSetPageThumbnail(pdf.h), 0) << "no page yet";
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    ASSERT_EQ(pdfSetPageWidth(pdf.h, 600), -1);
    ASSERT_EQ(pdfSetPageHeight(pdf.h, 300), -1);
    // A 300 x 300 square from the origin covers exactly the left half of the 600-wide page.
    ASSERT_EQ(pdfRectangle(pdf.h, 0, 0, 0, 300, 300), -1);
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
    // Called after the page has ended but before the file is closed. Success is 1 here, unlike the
    // -1 of the calls around it.
    ASSERT_EQ(pdfSetPageThumbnail(pdf.h), 1) << pdfGetErrorMessage(pdf.h);
    ASSERT_EQ(pdfCloseFile(pdf.h), -1);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const auto dict = testsupport::RunTool({"mutool", "show", "-g", path, "pages/1/Thumb"});
    ASSERT_EQ(dict.status, 0) << dict.output;
    EXPECT_NE(dict.output.find("/Width 106"), std::string::npos) << dict.output;
    EXPECT_NE(dict.output.find("/Height 53"), std::string::npos) << dict.output;
    const std::string pixels = testsupport::RunTool({"mutool", "show", "-b", path, "pages/1/Thumb"}).output;
    // Three bytes per pixel without row padding: 106 * 53 * 3 = 16854.
    ASSERT_EQ(pixels.size(), 106u * 53 * 3);
    // The black edge falls at x = 53, so the samples at 45 and 60 stay clear of blended pixels,
    // and the tolerance of 8 absorbs small rounding. Pixel (10, 26) starts at byte (26 * 106 + 10)
    // * 3 = 8298.
    for (const auto& [x, y, level] : {std::tuple{10, 26, 0}, {45, 5, 0}, {60, 47, 255}, {100, 26, 255}})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(static_cast<unsigned char>(pixels[(y * 106 + x) * 3 + c]), level, 8)
                << "pixel " << x << ", " << y;

    // pdfimages lists the images pages draw: a copy draws the thumbnail on page 1.
    const std::string list = testsupport::ListPageOneThumbnail(path, dir.Path(""));
    EXPECT_TRUE(
        std::regex_search(list, std::regex("\\n\\s*1\\s+0\\s+image\\s+106\\s+53\\s+rgb\\s+3\\s+8\\s")))
        << list;
}

TEST(DocIdentity, InformationAndViewerQueries) {
    Pdf pdf;
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, ""), -1);
    // The outputs start with values the call should not return, so the checks below prove that
    // each one was written.
    int32_t key = -7;
    uint64_t reserved = 9;
    char* value = nullptr;
    int32_t reserved2 = 9;
    // The result is the length of the value, which is why the text is compared by length below.
    // Index 0 is the first entry, an index past the end gives 0, and each output pointer may be
    // null.
    const int32_t length = pdfGetDocInfoEx(pdf.h, 0, &key, &reserved, &value, &reserved2);
    ASSERT_GT(length, 0);
    EXPECT_EQ(key, 3) << "the Producer entry";
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value, static_cast<size_t>(length)), "Zorva PDF Engine");
    EXPECT_EQ(reserved, 0u);
    EXPECT_EQ(reserved2, 0);
    EXPECT_EQ(pdfGetDocInfoEx(pdf.h, 1, &key, nullptr, nullptr, nullptr), 0) << "one entry only";
    EXPECT_EQ(pdfGetDocInfoEx(pdf.h, 0, nullptr, nullptr, nullptr, nullptr), length);

    // Preferences add up over calls: 8 and then 32 read back as 40.
    pdfSetViewerPreferences(pdf.h, 8);
    pdfSetViewerPreferences(pdf.h, 32);
    int32_t flags = 0, flags2 = 5;
    EXPECT_EQ(pdfGetViewerPrefrences(pdf.h, &flags, &flags2), -1);
    EXPECT_EQ(flags, 40);
    EXPECT_EQ(flags2, 0);
    EXPECT_EQ(pdfGetViewerPrefrences(pdf.h, nullptr, nullptr), -1);
    EXPECT_EQ(pdfGetViewerPrefrences(nullptr, &flags, &flags2), 0);
}

TEST(DocIdentity, BookmarkRecordFieldsAtTheirOffsets) {
    Pdf pdf;
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, ""), -1);
    // The arguments after the title are parent, page and open state. An open state of 1 reads back
    // as -1 in the record.
    const int32_t top = pdfAddBookmarkA(pdf.h, "Top", 0, 1, 1);
    const int32_t child = pdfAddBookmarkA(pdf.h, "Child", top, 2, 0);
    ASSERT_EQ(pdfSetBookmarkStyle(pdf.h, child, 2, 0x000000CC), -1);
    ASSERT_EQ(pdfSetBookmarkDest(pdf.h, child, 4, 10, 20, 30, 40), -1);

    ZorvaBookmarkEx record;
    // The fill pattern reveals which bytes the call writes: anything it leaves alone still reads
    // 0xAB.
    std::memset(&record, 0xAB, sizeof record);
    ASSERT_EQ(pdfGetBookmarkEx(pdf.h, child, &record), -1);
    EXPECT_EQ(record.color, 0x000000CCu);
    EXPECT_EQ(record.destPage, 2);
    EXPECT_EQ(record.destType, 4);
    EXPECT_EQ(record.destPos[0], 10);
    EXPECT_EQ(record.destPos[3], 40);
    EXPECT_EQ(record.open, 0);
    EXPECT_EQ(record.parent, top);
    EXPECT_EQ(record.style, 2);
    EXPECT_EQ(Narrow(record.title), "Child");
    EXPECT_EQ(record.titleLen, 5u);
    EXPECT_EQ(record.reserved0, 0xABABABABABABABABull) << "bytes outside the fields stay";
    EXPECT_EQ(record.reserved1[0], 0xAB);

    ASSERT_EQ(pdfGetBookmarkEx(pdf.h, top, &record), -1);
    EXPECT_EQ(record.open, -1);
    EXPECT_EQ(record.parent, 0);
    EXPECT_EQ(pdfGetBookmarkEx(pdf.h, 99, &record), 0);
    EXPECT_EQ(pdfGetBookmarkEx(pdf.h, top, nullptr), 0);
}

TEST(DocIdentity, StringListItemsAndPortfolioDefault) {
    Pdf pdf;
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, ""), -1);
    // Items are grouped by the first name: "first" becomes list 1 with two items and "second" list
    // 2. Lists count from 1 and items from 0, hence the out-of-range cases 0/0, 3/0, 1/2 and 1/-1.
    pdfAddToFileListA(pdf.h, "first", "a.txt");
    pdfAddToFileListA(pdf.h, "first", "b\xE9.txt");
    pdfAddToFileListA(pdf.h, "second", "c.txt");
    struct Case {
        int32_t list, item;
        const char* text;  // null: no item
    };
    const Case cases[] = {{1, 0, "a.txt"}, {1, 1, "b\xE9.txt"}, {2, 0, "c.txt"}, {0, 0, nullptr},
                          {3, 0, nullptr}, {1, 2, nullptr},     {1, -1, nullptr}};
    for (const Case& c : cases) {
        const char* a = pdfGetStringListItemA(pdf.h, c.list, c.item);
        const uint16_t* w = pdfGetStringListItemW(pdf.h, c.list, c.item);
        if (!c.text) {
            EXPECT_EQ(a, nullptr) << c.list << "/" << c.item;
            EXPECT_EQ(w, nullptr) << c.list << "/" << c.item;
            continue;
        }
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a, c.text);
        EXPECT_EQ(Narrow(w), c.text);
    }
    // Narrow drops the high byte, so the loop above could not tell 0x00E9 from a sign-extended
    // 0xFFE9; this looks at the whole unit.
    EXPECT_EQ(pdfGetStringListItemW(pdf.h, 1, 1)[1], 0xE9) << "bytes widen without sign";

    EXPECT_EQ(pdfSetColDefFile(pdf.h, 1), 0) << "no portfolio yet";
    ASSERT_EQ(pdfCreateCollection(pdf.h, 0), -1);
    ASSERT_GT(pdfAttachFileExA(pdf.h, "x", 1, "x.txt", nullptr), 0);
    // With one attachment only index 1 is valid, so 0 and 2 are refused. 0x80000001 has 1 in its
    // low bits but must be refused as well, not masked down to a valid index.
    EXPECT_EQ(pdfSetColDefFile(pdf.h, 2), 0);
    EXPECT_EQ(pdfSetColDefFile(pdf.h, 0), 0);
    EXPECT_EQ(pdfSetColDefFile(pdf.h, 0x80000001u), 0);
    EXPECT_EQ(pdfSetColDefFile(pdf.h, 1), -1);
    TCollectionInfo info;
    ASSERT_EQ(pdfGetCollectionInfo(pdf.h, &info), -1);
    // The index reads back in the same 1-based form in which it was set.
    EXPECT_EQ(info.initialFile, 1);
}

}  // namespace

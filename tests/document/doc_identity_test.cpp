// What the catalog, style and custom-data exports keep in the document's
// identity: stored texts, host settings, styles and custom data.

#include "document/doc_identity.h"

#include <gtest/gtest.h>

#include <string>

#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::DocOf;
using testsupport::QpdfJsonObject;
using Pdf = testsupport::BareHandle;

// In ANSI mode the two bytes C3 A9 become the single byte E9, and the euro sign's three bytes
// become 80, its place in Windows-1252. Without the mode the bytes are kept as they came.
TEST(DocIdentity, AnsiModeStoresUtf8CatalogTextAsWindows1252) {
    struct Case {
        bool ansi;
        const char* value;
        const char* stored;
    };
    const Case cases[] = {
        {false, "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {true, "Caf\xC3\xA9", "Caf\xE9"},
        {true, "\xE2\x82\xAC 5", "\x80 5"},
        {true, "plain", "plain"},
    };
    for (const Case& c : cases) {
        Pdf pdf;
        ASSERT_EQ(pdfCreateNewPDFA(pdf.h, ""), -1);
        // The mode is set before the text, because the conversion already shows in the stored
        // entry, long before any file is written.
        pdfSetAnsiMode(pdf.h, c.ansi ? 1 : 0);
        ASSERT_EQ(pdfSetCatalogInformationA(pdf.h, "Key", c.value), 1);
        const auto& stored = DocOf(pdf.h).Part<zorva::DocIdentity>().tables.catalogEntries;
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].second, c.stored) << c.value;
    }

    // The file holds the single byte E9 for the e acute.
    testsupport::TempDir dir;
    const std::string path = dir.Path("ansi.pdf");
    Pdf pdf;
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, path.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
    pdfSetAnsiMode(pdf.h, 1);
    ASSERT_EQ(pdfSetCatalogInformationA(pdf.h, "Cafe", "Caf\xC3\xA9"), 1);
    ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    const std::string json = QpdfJsonObject(path, "1");
    // In qpdf's JSON the prefix b: marks a byte string in hex: 43 61 66 e9 is "Caf" and the single
    // byte E9. Text kept as UTF-8 would end in c3a9.
    EXPECT_NE(json.find(R"("/Cafe": "b:436166e9")"), std::string::npos) << json;
}

TEST(DocIdentity, StoredProcessAndHostSettings) {
    Pdf pdf;
    // The null data directory is accepted and stored as an empty string.
    EXPECT_EQ(pdfSetOCREnginePathA(pdf.h, "/opt/ocr", nullptr), -1);
    EXPECT_EQ(DocOf(pdf.h).Part<zorva::DocIdentity>().environment.ocrEnginePath, "/opt/ocr");
    EXPECT_EQ(DocOf(pdf.h).Part<zorva::DocIdentity>().environment.ocrDataDir, "")
        << "no data directory to pass on";
    EXPECT_EQ(pdfSetGDIPlusOptions(pdf.h, 3, 1), 1);
    // A second value for the same option replaces the first, so option 3 reads 7 afterwards.
    EXPECT_EQ(pdfSetGDIPlusOptions(pdf.h, 3, 7), 1);
    EXPECT_EQ(DocOf(pdf.h).Part<zorva::DocIdentity>().environment.gdiPlusOptions.at(3), 7);
    // The wide name keeps the low byte of each unit: 0x0164 becomes 0x64, the letter d, hence "gd"
    // below.
    const uint16_t name[] = {'g', 0x0164, 0};
    EXPECT_EQ(pdfSetGDIPlusFileNameW(pdf.h, name), 1);
    EXPECT_EQ(DocOf(pdf.h).Part<zorva::DocIdentity>().environment.gdiPlusFileName, "gd");
    EXPECT_EQ(pdfSetGDIPlusFileName(nullptr, "x"), 0);

    // These calls take no document handle, so the value belongs to the whole process. The last
    // call puts it back to 0 to keep later tests unaffected.
    pdfSetDenyAllocAt(5);
    EXPECT_EQ(pdfGetDenyAllocAt(), 5);
    EXPECT_EQ(pdfGetAllocCount(), 0);
    EXPECT_EQ(pdfGetDenyCount(), 0);
    pdfSetDenyAllocAt(0);
}

// The steps run in order on one document and build on each other: "Head" is saved, "HEAD" removes
// it, and "head" then finds nothing and returns 0. Empty and null names are refused with 0.
TEST(Styles, NamesCompareWithoutCase) {
    Pdf pdf;
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, ""), -1);
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    // Set before any style is saved, so that the stored width of 3 shows that a style takes the
    // drawing state of the moment it is saved.
    ASSERT_EQ(pdfSetLineWidth(pdf.h, 3), -1);
    struct Step {
        int32_t (*op)(void*, const char*);
        const char* name;
        int32_t result;
    };
    const Step steps[] = {
        {pdfSaveStyleA, "Head", 1}, {pdfRemoveStyleA, "HEAD", 1}, {pdfRemoveStyle, "head", 0},
        {pdfSaveStyleA, "", 0},     {pdfSaveStyleA, nullptr, 0},  {pdfRemoveStyleA, "", 0},
        {pdfSaveStyle, "Body", 1},  {pdfSaveStyleA, "BODY", 1},
    };
    for (const Step& s : steps) EXPECT_EQ(s.op(pdf.h, s.name), s.result) << (s.name ? s.name : "(null)");
    ASSERT_EQ(DocOf(pdf.h).Part<zorva::DocIdentity>().keepsakes.styles.size(), 1u) << "BODY overwrote Body";
    // Styles are keyed by the lower-case name, whichever spelling saved them.
    EXPECT_EQ(DocOf(pdf.h).Part<zorva::DocIdentity>().keepsakes.styles.at("body").lineWidth, 3);
    EXPECT_EQ(DocOf(pdf.h).Part<zorva::DocIdentity>().keepsakes.styles.at("body").miterLimit, 10);

    const uint16_t wide[] = {'T', 0x0161, 0};  // the second unit keeps its low byte 0x61
    EXPECT_EQ(pdfSaveStyleW(pdf.h, wide), 1);
    EXPECT_EQ(pdfRemoveStyleA(pdf.h, "ta"), 1);
    EXPECT_EQ(pdfSaveStyleA(nullptr, "x"), 0);
}

// Unlike style names, these names are matched with their case: "Cfg" is found where "cfg" is not.
// An empty or null name cannot be stored.
TEST(CustomData, KeyedByNameAndIndex) {
    Pdf pdf;
    struct Store {
        const char* name;
        const char* data;
        int32_t index, result;
    };
    // The last row stores under "Cfg" and 1 again, so the lookup finds "ONE" and no longer "one".
    // Null data is accepted and kept as an empty string.
    const Store stores[] = {
        {"Cfg", "one", 1, 1}, {"Cfg", "two", 2, 1},     {"Cfg", "minus", -3, 1}, {"", "x", 1, 0},
        {nullptr, "x", 1, 0}, {"Empty", nullptr, 0, 1}, {"Cfg", "ONE", 1, 1},
    };
    for (const Store& s : stores)
        EXPECT_EQ(pdfStoreCustomDataFromString(pdf.h, s.name, s.data, s.index), s.result);
    struct Lookup {
        const char* name;
        int32_t index;
        const char* data;  // null: not found
    };
    const Lookup lookups[] = {{"Cfg", 1, "ONE"},   {"Cfg", 2, "two"},   {"Cfg", -3, "minus"},
                              {"Cfg", 3, nullptr}, {"cfg", 1, nullptr}, {"Empty", 0, ""},
                              {"", 1, nullptr}};
    for (const Lookup& l : lookups) {
        const char* got = pdfRetrieveCustomDataToString(pdf.h, l.name, l.index);
        // A null result means that no entry exists, while an entry without data gives an empty
        // string. Callers rely on the two staying apart.
        if (!l.data) {
            EXPECT_EQ(got, nullptr) << l.name << l.index;
        } else {
            ASSERT_NE(got, nullptr) << l.name << l.index;
            EXPECT_STREQ(got, l.data);
        }
    }
    // The map key is the index, a bar and the name, with the sign of a negative index kept.
    EXPECT_EQ(DocOf(pdf.h).Part<zorva::DocIdentity>().keepsakes.customData.count("-3|Cfg"), 1u);
}

}  // namespace

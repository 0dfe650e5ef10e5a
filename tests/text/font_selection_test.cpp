// Selecting standard fonts through the exports, and the font table they fill.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/doc_access.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"
#include "zorva.h"

namespace {

using namespace zorva;

// Selects standard fonts through the exports and checks the returned handles as well as the font
// table behind them, which it reads through Doc(). Handles are 1-based positions in that table.
// Return values differ by call: pdfSetFontA gives the handle, -1 for an unknown font or 0 without
// a document, while pdfChangeFont gives -1 for success and 0 for a refusal. The fixture registers
// its callback before it creates the document, and reports then collect in errors.
struct LoggedError {
    int32_t code;
    int32_t flags;
    std::string message;
};

// The user pointer is the errors vector given at registration. The message is copied into a
// string, so the record does not depend on how long the pointer stays valid.
int32_t RecordError(void* user, int32_t code, const char* message, int32_t flags) {
    static_cast<std::vector<LoggedError>*>(user)->push_back({code, flags, message});
    return 0;
}

// The error procedure is in place before the document is made.
class FontSelection : public testsupport::WithDoc<testsupport::DocTest> {
protected:
    void SetUp() override {
        pdf = pdfNewPDF();
        pdfSetOnErrorProc(pdf, &errors, RecordError);
        pdfCreateNewPDFA(pdf, "");
    }
    std::string ActiveName() {
        const FontEntry* entry = Doc().Part<DocFonts>().ActiveFontEntry();
        return entry ? entry->name : "<none>";
    }

    std::vector<LoggedError> errors;
};

TEST_F(FontSelection, NamesAndStyleWordsPickBaseFonts) {
    struct Case {
        const char* name;
        int32_t style;
        const char* base;
    };
    // The top twelve bits of the style are a weight that, when not zero, decides bold by itself:
    // 0x258 is 600 and bold, 0x257 is 599 and not, and 0x00400002 has weight 4, so its bit 1 is
    // ignored. With weight zero, bit 1 means bold. Bit 0 means italic in both forms. Symbol and
    // ZapfDingbats have no styled variants and keep their names.
    const Case cases[] = {
        {"Helvetica", 0, "Helvetica"},
        {"Helvetica", 0x2BC00001, "Helvetica-BoldOblique"},  // weight 700 and italic
        {"Arial", 2, "Helvetica-Bold"},
        {"Arial", 0x00400002, "Helvetica"},       // bit 1 does not mean bold once bit 22 is set
        {"Arial", 0x25800000, "Helvetica-Bold"},  // weight 600
        {"Arial", 0x25700000, "Helvetica"},
        {"Times New Roman", 1, "Times-Italic"},
        {"Times-Roman", 3, "Times-BoldItalic"},
        {"Courier New", 0, "Courier"},
        {"Courier-Bold", 0, "Courier-Bold"},
        {"Courier", 3, "Courier-BoldOblique"},
        {"Symbol", 2, "Symbol"},
        {"Wingdings", 0, "ZapfDingbats"},
        {"ZapfDingbats", 1, "ZapfDingbats"},
    };
    for (const Case& c : cases) {
        const int32_t handle = pdfSetFontA(pdf, c.name, c.style, 0, 10);
        EXPECT_GE(handle, 1) << c.name;
        EXPECT_EQ(ActiveName(), c.base) << c.name << " " << c.style;
        EXPECT_EQ(pdfGetActiveFont(pdf), handle);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(FontSelection, EntriesAreReusedAndAliasesFollowHandles) {
    const int32_t helv = pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    const int32_t times = pdfSetFontA(pdf, "Times-Roman", 0, 0, 11);
    EXPECT_EQ(helv, 1);
    EXPECT_EQ(times, 2);
    EXPECT_EQ(pdfSetFontA(pdf, "Arial", 0, 0, 0), helv);  // same base font, same entry
    EXPECT_EQ(pdfSetFontW(pdf, reinterpret_cast<const uint16_t*>(u"Times New Roman"), 0, 0, 9), times);
    EXPECT_EQ(pdfGetFontCount(pdf), 2);
    const FontEntry* entry = Doc().Part<DocFonts>().GetFontEntryByHandle(times);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->alias, "F2");
    // A reused entry takes over the latest request: Times New Roman at 9 has replaced Times-Roman
    // at 11, while handle and alias stay.
    EXPECT_EQ(entry->requestedName, "Times New Roman");
    EXPECT_EQ(entry->size, 9);
    EXPECT_TRUE(entry->filePath.empty());
    EXPECT_FALSE(entry->isTrueType || entry->isCID);
    EXPECT_EQ(entry->type1Index, -1);
    // A size of 0 keeps the entry's size but is the current size.
    EXPECT_EQ(Doc().Part<DocFonts>().GetFontEntryByHandle(helv)->size, 10);
    EXPECT_EQ(pdfGetFontSize(pdf), 9);
}

TEST_F(FontSelection, UnknownFontsAreReportedAndChangeNothing) {
    const int32_t helv = pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    EXPECT_EQ(pdfSetFontA(pdf, "NoSuchFont", 0, 0, 14), -1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 352);
    EXPECT_EQ(errors[0].flags, 0x02000000);
    EXPECT_EQ(errors[0].message, "SetFont: Font \"NoSuchFont\" not found!");
    EXPECT_EQ(pdfSetFontExA(pdf, "Verdana", 2, 1, 0, 14), -1);
    EXPECT_EQ(errors.back().message, "SetFont: Font \"Verdana\" not found!");
    EXPECT_EQ(pdfGetActiveFont(pdf), helv);
    EXPECT_EQ(pdfGetFontCount(pdf), 1);
    EXPECT_EQ(pdfGetFontSize(pdf), 10);  // a failed selection keeps the size too
}

TEST_F(FontSelection, StyleBitTwoSwitchesUnderliningEvenOnFailure) {
    // Style 4 is bit 2. The failed call still turns underlining on, and the next style without
    // that bit turns it off, so the setting follows the last call whether or not its font was
    // found.
    pdfSetFontA(pdf, "NoSuchFont", 4, 0, 10);
    EXPECT_TRUE(Doc().Part<TextOutput>().settings.underlineOn);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    EXPECT_FALSE(Doc().Part<TextOutput>().settings.underlineOn);
}

TEST_F(FontSelection, ChangingFontsByHandle) {
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    pdfSetFontA(pdf, "Courier", 0, 0, 10);
    // Two fonts are in the table, so 0 and 3 lie just outside the valid handles 1 and 2.
    EXPECT_EQ(pdfChangeFont(pdf, 0), 0);
    EXPECT_EQ(pdfChangeFont(pdf, 3), 0);
    EXPECT_EQ(pdfChangeFont(pdf, 1), -1);
    EXPECT_EQ(ActiveName(), "Helvetica");
    // Weight 0x2BC is 700. The wish for bold goes into fontStyleOverride, while the active entry
    // stays plain Courier.
    EXPECT_EQ(pdfChangeFontEx(pdf, 2, 0x2BC00000, 20), -1);
    EXPECT_EQ(ActiveName(), "Courier");
    EXPECT_EQ(pdfGetFontSize(pdf), 20);
    EXPECT_EQ(Doc().Part<DocFonts>().settings.fontStyleOverride, 1);
    // A negative size gets the success value but leaves the 20 in force.
    EXPECT_EQ(pdfChangeFontSize(pdf, -3), -1);
    EXPECT_EQ(pdfGetFontSize(pdf), 20);
}

TEST_F(FontSelection, NothingHappensWithoutAnOpenDocument) {
    // This handle has no document created in it. It is separate from the fixture's pdf, so the
    // test deletes it itself.
    void* closed = pdfNewPDF();
    EXPECT_EQ(pdfSetFontA(closed, "Helvetica", 0, 0, 10), 0);
    EXPECT_EQ(pdfGetFontCount(closed), 0);
    pdfDeletePDF(closed);
    EXPECT_EQ(pdfSetFontA(nullptr, "Helvetica", 0, 0, 10), 0);
}

// A reset starts the next document with an empty font table and no font.
TEST_F(FontSelection, ResetDropsThePreviousFonts) {
    pdfSetFontA(pdf, "Courier", 0, 0, 10);
    // Puts a width override into the font tables, which the new document must not inherit.
    pdfSetCharWidth(pdf, 'A', 900);
    pdfCreateNewPDFA(pdf, "");
    EXPECT_EQ(pdfGetFontCount(pdf), 0);
    EXPECT_EQ(pdfGetActiveFont(pdf), 0);
    EXPECT_EQ(pdfGetTextWidthA(pdf, "A"), 0.0);
    EXPECT_EQ(pdfSetFontA(pdf, "Times-Roman", 0, 0, 10), 1);
    EXPECT_EQ(Doc().Part<DocFonts>().GetFontEntryByHandle(1)->alias, "F1");
    EXPECT_TRUE(Doc().Part<DocFonts>().tables.charWidthOverrides.empty());
}

// The table may shrink under the active index (document optimisation):
// text output and measurement must refuse instead of reading past it.
TEST_F(FontSelection, ActiveIndexPastTheTableIsNoFont) {
    // With a page open, the refusals below come from the font index and not from a missing page.
    pdfAppend(pdf);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    pdfSetFontA(pdf, "Courier", 0, 0, 10);
    Doc().Part<DocFonts>().tables.fonts.pop_back();  // Courier (index 1) stays active
    EXPECT_EQ(pdfGetActiveFont(pdf), 0);
    EXPECT_EQ(pdfWriteTextA(pdf, "x", 10, 10), 0);
    EXPECT_EQ(pdfWriteAngleTextA(pdf, "x", 30, 10, 10), 0);
    EXPECT_EQ(pdfDrawTextArcA(pdf, "xy", 0, 100, 100, 50, 0), 0);
    const double matrix[6] = {1, 0, 0, 1, 10, 10};
    EXPECT_EQ(pdfWriteTextMatrixA(pdf, matrix, "x"), 0);
    EXPECT_EQ(pdfGetTextWidthA(pdf, "x"), 0.0);
    EXPECT_EQ(pdfSetCharWidth(pdf, 'x', 100), 0);
    EXPECT_FALSE(Doc().Part<TextOutput>().WriteTextJustifiedA(10, 10, {"a", "b"}, 5));
    // A new entry never takes an alias that a kept entry still uses.
    Doc().Part<DocFonts>().tables.fonts[0].alias = "F2";
    // One entry is left, so the new one lands in second place, where F2 would be its usual alias.
    // The line above gave F2 to the kept entry, so the new one gets F3.
    pdfSetFontA(pdf, "Times-Roman", 0, 0, 10);
    EXPECT_EQ(Doc().Part<DocFonts>().ActiveFontEntry()->alias, "F3");
}

TEST_F(FontSelection, EncodingDifferencesAndFlags) {
    const int32_t helv = pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    // Codes run from 0 to 255, so 256 and -1 are refused with 0, as is a handle one past the
    // table.
    EXPECT_EQ(pdfSetFontEncodingDiffA(pdf, helv, 255, "ydieresis"), -1);
    EXPECT_EQ(pdfSetFontEncodingDiffA(pdf, helv, 256, "x"), 0);
    EXPECT_EQ(pdfSetFontEncodingDiffA(pdf, helv, -1, "x"), 0);
    EXPECT_EQ(pdfSetFontEncodingDiffA(pdf, helv + 1, 65, "x"), 0);
    const FontEntry* entry = Doc().Part<DocFonts>().GetFontEntryByHandle(helv);
    EXPECT_EQ(entry->differences[255], "ydieresis");
    EXPECT_TRUE(entry->differences[254].empty());
    // Success is 1 here, not -1. The override is a set of bits: 97 is 64 + 32 + 1.
    EXPECT_EQ(pdfSetFontFlags(pdf, 1, 0, 0, 0, 1, 0, 0, 0), 1);
    EXPECT_EQ(Doc().Part<DocFonts>().settings.fontFlagsOverride, 97);
}

}  // namespace

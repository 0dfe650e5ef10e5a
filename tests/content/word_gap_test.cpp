// Where words part and in which order their letters read: gaps opened by
// positioning in fonts that show no space, kerning inside words, letter
// spacing and right-to-left lines drawn in visual order. Each small file is
// judged against the words of pdftotext -raw, and of mutool draw -F txt
// where that reader gives the same words, on every route a host reads
// page text by.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/unicode_text.h"
#include "support/corpus.h"
#include "support/oracle.h"
#include "support/page_text_routes.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using namespace testsupport;

namespace {

std::string Utf8(const uint16_t* p, int64_t n = -1) {
    if (!p) return {};
    const std::u16string text = n < 0 ? std::u16string(reinterpret_cast<const char16_t*>(p))
                                      : std::u16string(reinterpret_cast<const char16_t*>(p), size_t(n));
    return zorva::utf8_from_u16(text.c_str());
}

// The widths of a Times-like serif font for codes 33 to 126: the font
// shows no space, so its words are parted by positioning alone, as a TeX
// font's are. mutool stands in a serif of these widths for it.
const char kSerifWidths[] =
    "333 408 500 500 833 778 333 333 333 500 564 250 333 250 278 500 500 500 500 500 500 500 500 500 "
    "500 278 278 564 564 564 444 921 722 667 667 722 611 556 722 722 333 389 722 611 889 722 722 556 "
    "722 667 556 611 722 722 944 722 722 611 333 278 333 469 500 333 444 500 444 500 444 333 500 500 "
    "278 278 500 278 778 500 500 500 500 333 389 278 500 500 722 500 500 444 480 200 480 541";

std::string NoSpaceFontFile(const std::string& content) {
    return OnePagePdf(
        612, 792, "<< /Font << /F1 5 0 R >> >>", content,
        {"<< /Type /Font /Subtype /Type1 /BaseFont /CMR10 /FirstChar 33 /LastChar 126 /Widths [" +
             std::string(kSerifWidths) + "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
         "<< /Type /FontDescriptor /FontName /CMR10 /Flags 34 /FontBBox [-168 -218 1000 898] "
         "/ItalicAngle 0 /Ascent 683 /Descent -217 /CapHeight 662 /StemV 84 >>"});
}

// A font whose ASCII letters stand for Hebrew ones through its ToUnicode
// map (a = alef, b = bet, ... as below); digits and the blank map to
// themselves. F2 is Helvetica, for Latin words beside them.
std::string HebrewFile(const std::string& content) {
    const std::string letters[][2] = {{"61", "05D0"}, {"62", "05D1"}, {"64", "05D3"}, {"68", "05D4"},
                                      {"76", "05D5"}, {"79", "05D9"}, {"6C", "05DC"}, {"4D", "05DD"},
                                      {"6D", "05DE"}, {"65", "05E2"}, {"72", "05E8"}, {"77", "05E9"},
                                      {"54", "05EA"}};
    std::string map =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n"
        "13 beginbfchar\n";
    for (const auto& l : letters) map += "<" + l[0] + "> <" + l[1] + ">\n";
    map +=
        "endbfchar\n1 beginbfrange <20> <39> <0020> endbfrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    std::string widths;
    for (int c = 32; c <= 126; ++c) widths += "500 ";
    return OnePagePdf(
        612, 792, "<< /Font << /F1 5 0 R /F2 7 0 R >> >>", content,
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Hebrew /FirstChar 32 /LastChar 126 /Widths [" + widths +
             "] /ToUnicode 6 0 R >>",
         StreamObj("", map), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// Page 1 read in each way a host reads it.
struct Routes {
    std::vector<std::string> importFile, split, extract, psrRows;
};

Routes ReadRoutes(const std::string& path, int32_t psrFlags) {
    Routes r;
    r.importFile = ImportFilePageWords(path);
    WithWholeImport(path, [&](void* pdf) {
        r.split = SplitPageTextWords(pdf, 1);
        r.extract = ExtractTextWords(pdf, 1);
        void* ctx = psrCreateParserContext();
        ZorvaContent content{};
        if (ctx &&
            psrParsePage(pdf, ctx, nullptr, nullptr, 1, ZORVA_PSR_TEXT_DETAIL, nullptr, &content) == -1) {
            const uint16_t* t = nullptr;
            int32_t n = 0;
            if (psrExtractText(nullptr, ctx, psrFlags, nullptr, &t, &n) == -1)
                r.psrRows = WordsOf(Utf8(t, n));
        }
        psrDeleteParserContext(&ctx);
    });
    return r;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(WordGaps, WordsPartAndReadAsTheReadersGiveThem) {
    struct Case {
        const char* name;
        std::string file;
        bool mutoolAgrees;  // mutool reads no bidirectional order: its words are the drawn ones
        int32_t psrFlags = ZORVA_PSRTEXT_ROWS;
        bool psrLetterSpacing = true;  // the parser context parts letter-spaced codes too
    };
    const std::vector<Case> cases = {
        // A quarter em and more is a word gap, though the font shows no
        // space and its glyphs average half an em.
        {"TJ numbers of -250 to -400",
         NoSpaceFontFile("BT /F1 12 Tf 72 700 Td [(Lorem)-250(ipsum)-333(dolor)-400(sit)] TJ ET"), true},
        // "Trace" and "based" are 27.3 pt wide: each jump leaves 0.2 em;
        // "in" is 9.3 pt wide, and the jump after it leaves no gap.
        {"Td jumps of a fifth of an em",
         NoSpaceFontFile("BT /F1 12 Tf 72 700 Td (Trace) Tj 29.7 0 Td (based) Tj 29.7 0 Td (Just) Tj "
                         "0 -20 Td (in) Tj 9.4 0 Td (Time) Tj ET"),
         true},
        {"kerning of -15 to -80 and +60 inside words",
         NoSpaceFontFile("BT /F1 12 Tf 72 700 Td [(Ke)-15(rn)-80(ing)-300(wo)60(r)-40(ds)] TJ ET"), true},
        // Three points of letter spacing at 12 points parts every letter;
        // one point does not.
        {"letter-spaced headline",
         NoSpaceFontFile("BT /F1 12 Tf 72 700 Td 3 Tc (HEADLINE) Tj 0 -20 Td 1 Tc (Spaced) Tj ET"), true,
         ZORVA_PSRTEXT_ROWS, false},
        // Shalom 2024 olam, drawn left to right as it stands on the page.
        {"Hebrew line with a number, drawn in visual order",
         HebrewFile("BT /F1 12 Tf 72 700 Td (Mlve 2024 Mvlw) Tj ET"), false, ZORVA_PSRTEXT_LOGICAL},
        // Say shalom olam to all: the Hebrew pair reads from its right end.
        {"Hebrew words inside a Latin line",
         HebrewFile("BT /F2 12 Tf 72 700 Td (Say ) Tj /F1 12 Tf (Mlve Mvlw) Tj /F2 12 Tf ( to all) Tj ET"),
         false, ZORVA_PSRTEXT_LOGICAL},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Path("case.pdf");
        WriteFile(path, c.file);
        bool ok = false;
        const std::vector<std::string> reference = PdftotextRawWords(path, 1, 1, &ok);
        if (!ok) {
            if (UnderCi()) ADD_FAILURE() << "pdftotext cannot read " << c.name;
            continue;
        }
        ASSERT_FALSE(reference.empty()) << c.name;
        if (c.mutoolAgrees) {
            bool mutoolOk = false;
            const std::vector<std::string> second = MutoolTextWords(path, 1, 1, &mutoolOk);
            if (mutoolOk) {
                EXPECT_EQ(Sorted(second), Sorted(reference)) << c.name << ": the readers differ";
            }
        }
        const Routes r = ReadRoutes(path, c.psrFlags);
        EXPECT_EQ(Sorted(r.importFile), Sorted(reference)) << c.name << ": import file";
        EXPECT_EQ(r.split, r.importFile) << c.name << ": pdfSplitPageTextW after whole-file import";
        EXPECT_EQ(r.extract, r.importFile) << c.name << ": pdfExtractText after whole-file import";
        if (c.psrLetterSpacing) {
            EXPECT_EQ(Sorted(r.psrRows), Sorted(reference)) << c.name << ": psrExtractText";
        }
    }
}

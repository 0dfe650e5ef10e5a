// Which font a shown string is read through: forms whose own resources give
// a name of the page (or of the form drawing them) another object, the
// built-in encodings of the standard symbol fonts, and composite fonts
// that say nothing of their codes. Each small file is judged against the
// words of pdftotext -raw on both routes a host reads page text by.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/oracle.h"
#include "support/page_text_routes.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using namespace testsupport;

namespace {

// Words of page 1 from the open import file and after a whole-file import.
std::vector<std::vector<std::string>> ReadBothRoutes(const std::string& path) {
    std::vector<std::vector<std::string>> out(2);
    out[0] = ImportFilePageWords(path);
    WithWholeImport(path, [&](void* pdf) { out[1] = SplitPageTextWords(pdf, 1); });
    return out;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

const char kHelvetica[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// A composite font of two-byte codes over a TrueType program that is not
// embedded; toUnicode is its /ToUnicode entry (empty for none).
std::string Type0Font(const std::string& toUnicode, const std::string& descendant) {
    return "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H /DescendantFonts [" +
           descendant + "]" + (toUnicode.empty() ? "" : " /ToUnicode " + toUnicode) + " >>";
}

const char kDescendant[] =
    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << /Registry (Adobe) "
    "/Ordering (Identity) /Supplement 0 >> /DW 600 /CIDToGIDMap /Identity >>";

// Codes 0x21.. read as the letters 'a'.. (0x61..) through the map.
const char kShiftedMap[] =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "1 beginbfrange <0021> <003A> <0061> endbfrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

std::string FormObj(const std::string& resources, const std::string& content) {
    return StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources " + resources, content);
}

}  // namespace

TEST(FormFontText, EachShowReadsTheFontItsOwnResourcesName) {
    struct Case {
        const char* name;
        std::string file;
    };
    const std::vector<Case> cases = {
        // The page's F1 is Helvetica; the form's F1 is a composite font
        // whose codes 0x21.. stand for "a"..: read through the page's font
        // the form's words come out as punctuation.
        {"a form's own font under a name of the page",
         OnePagePdf(
             612, 792, "<< /Font << /F1 5 0 R >> /XObject << /Fx 6 0 R >> >>",
             "BT /F1 12 Tf 72 700 Td (Page) Tj ET /Fx Do",
             {kHelvetica,
              FormObj("<< /Font << /F1 7 0 R >> >>", "BT /F1 12 Tf 72 650 Td <0022002F003400320034> Tj ET"),
              Type0Font("8 0 R", kDescendant), StreamObj("", kShiftedMap)})},
        // Fx draws a form of its own that it also names Fx.
        {"a form drawing another form of its own name",
         OnePagePdf(612, 792, "<< /Font << /F1 5 0 R >> /XObject << /Fx 6 0 R >> >>",
                    "BT /F1 12 Tf 72 700 Td (Page) Tj ET /Fx Do",
                    {kHelvetica,
                     FormObj("<< /Font << /F1 5 0 R >> /XObject << /Fx 7 0 R >> >>",
                             "BT /F1 12 Tf 72 650 Td (Outer) Tj ET /Fx Do"),
                     FormObj("<< /Font << /F1 5 0 R >> >>", "BT /F1 12 Tf 72 600 Td (Inner) Tj ET")})},
        // Checkbox marks and Greek letters of the two symbol fonts, not
        // embedded, read through their built-in encodings.
        {"ZapfDingbats and Symbol codes",
         OnePagePdf(612, 792, "<< /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >>",
                    "BT /F1 12 Tf 72 700 Td (Mark) Tj /F2 12 Tf 0 -20 Td (4 8 l) Tj "
                    "/F3 12 Tf 0 -20 Td (abg p) Tj ET",
                    {kHelvetica, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"})},
        // A composite font with neither a ToUnicode map nor a known
        // character collection: codes past one byte read as their own
        // values (U+02D6, U+54FE), not as two bytes each.
        {"composite codes that say nothing of their text",
         OnePagePdf(612, 792, "<< /Font << /F1 5 0 R /F2 6 0 R >> >>",
                    "BT /F1 12 Tf 72 700 Td (Date) Tj /F2 12 Tf <02D6> Tj /F1 12 Tf (2024) Tj "
                    "/F2 12 Tf 0 -20 Td <54FE54FE> Tj ET",
                    {kHelvetica, Type0Font("", kDescendant)})},
        // /ToUnicode /Identity-H: each two-byte code is its own value.
        {"ToUnicode named Identity-H",
         OnePagePdf(612, 792, "<< /Font << /F1 5 0 R >> >>",
                    "BT /F1 12 Tf 72 700 Td <00480069002000570065006C0074> Tj ET",
                    {Type0Font("/Identity-H", kDescendant)})},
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
        const auto routes = ReadBothRoutes(path);
        EXPECT_EQ(Sorted(routes[0]), Sorted(reference)) << c.name << ": import file";
        EXPECT_EQ(routes[1], routes[0]) << c.name << ": after whole-file import";
    }
}

// Justified UTF-16 flowing text in an embedded font: one text object per
// line, every word where the justification puts it (positions from
// fontTools' advance widths, read back by poppler) and the same words
// extracted.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "flow_test_util.h"
#include "foundation/unicode_text.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;

// The document embeds the same file that fontTools measures, so expected and drawn widths come
// from one set of advances. Without it the test is skipped.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kLeft = 50, kWidth = 495, kSize = 10;

const char* const kParagraphs[] = {
    "Déjà vu über Straße: señor García fährt mañana nach Łódź, où la forêt est très belle. Příliš "
    "žluťoučký kůň úpěl ďábelské ódy, smørrebrød på Ærø, crème brûlée à la française. Göteborg, "
    "São Paulo, coração não; città più bella perché Ångström fjärd Ísland. Müller bäckt Brötchen "
    "für die Bäckerei, Čapek píše, œuvre de cœur, naïve façade, élève garçon.",
    "Ça été déjà là où tout commençait: the quick brown fox jumps over the lazy dog, über alle "
    "Maßen schön, año tras año, acción y corazón.",
};

// Advance widths of the characters of text in points at kSize, by fontTools.
std::map<std::u16string, double> GlyphWidths(const std::string& text) {
    // Prints one "code width" pair per distinct character, the width as a fraction of the em.
    // Newlines are taken out first because they are never drawn. A character the font does not map
    // raises a KeyError, so the tool's exit status shows it.
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1]); cmap = f.getBestCmap(); hm = f['hmtx']\n"
        "upem = f['head'].unitsPerEm\n"
        "for ch in sorted(set(sys.argv[2]) - set('\\n')):\n"
        "    print(ord(ch), hm[cmap[ord(ch)]][0] / upem)\n";
    const auto r = testsupport::RunTool({"/usr/bin/python3", "-c", script, kDejaVu, text});
    std::map<std::u16string, double> widths;
    std::istringstream in(r.output);
    for (long code; in >> code;) {
        double em = 0;
        in >> em;
        // An advance of 0.5 em becomes 5 points at size 10. The key is a single UTF-16 unit, the
        // form WordWidth looks up, so the texts must stay within characters that need no surrogate
        // pair.
        widths[std::u16string(1, static_cast<char16_t>(code))] = em * kSize;
    }
    EXPECT_EQ(r.status, 0) << r.output;
    return widths;
}

// Sums plain advances, with neither kerning nor character spacing. A character without a width
// fails the test but counts as 0, so the remaining words are still compared.
double WordWidth(const std::string& word, const std::map<std::u16string, double>& widths) {
    double w = 0;
    for (char16_t c : zorva::u16_from_utf8(word)) {
        const auto it = widths.find(std::u16string(1, c));
        EXPECT_NE(it, widths.end()) << "no width for U+" << std::hex << static_cast<int>(c) << " in " << word;
        if (it != widths.end()) w += it->second;
    }
    return w;
}

// Counts the text objects in the page contents, read uncompressed by qpdf.
int TextObjects(const std::string& pdf, const std::string& qdf) {
    testsupport::RunTool({"qpdf", "--qdf", "--object-streams=disable", pdf, qdf});
    std::istringstream in(testsupport::ReadFile(qdf));
    int count = 0;
    // In qpdf's QDF form the content streams are plain text, and a text object opens with BT on a
    // line of its own. Comparing the whole line keeps the letters BT inside a longer line from
    // counting.
    for (std::string line; std::getline(in, line);) count += line == "BT";
    return count;
}

class FlowLineObjects : public ::testing::TestWithParam<double> {};

TEST_P(FlowLineObjects, JustifiedLinesAreOneTextObjectWithWordsInPlace) {
    if (!fs::exists(kDejaVu)) GTEST_SKIP() << "missing " << kDejaVu;
    testsupport::TempDir dir;
    const std::string pdf = dir.Path("justified.pdf");
    std::string text;
    for (const char* p : kParagraphs) text += std::string(p) + "\n";
    void* h = pdfNewPDF();
    pdfCreateNewPDFA(h, pdf.c_str());
    pdfAppend(h);
    ASSERT_GT(pdfLoadFontExA(h, kDejaVu, kSize), 0);
    // Character spacing widens the words as drawn, never where they start.
    ASSERT_TRUE(pdfSetCharacterSpacing(h, GetParam()));
    const std::u16string units = zorva::u16_from_utf8(text);
    // Alignment 3 justifies, and -1 is the success answer. No length is passed, so the text ends
    // at the terminator that c_str() supplies.
    ASSERT_EQ(pdfWriteFTextExW(h, 3, reinterpret_cast<const uint16_t*>(units.c_str()), kLeft, 792, kWidth, 742),
              -1);
    // Finish frees the document, so h must not be used below; the remaining checks read the saved
    // file.
    ASSERT_TRUE(flowtest::Finish(h));

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(pdf, &report)) << report;
    EXPECT_EQ(flowtest::ExtractedWords(pdf), flowtest::Words(text));
    const std::vector<flowtest::Line> lines = flowtest::ExtractedLines(pdf);
    // Five or more lines over two paragraphs leave at least three that are not the last of their
    // paragraph, so the justified positions really get checked.
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(TextObjects(pdf, dir.Path("qdf.pdf")), static_cast<int>(lines.size()));

    const auto widths = GlyphWidths(text);
    size_t line = 0;
    for (const char* paragraph : kParagraphs) {
        std::vector<std::string> words = flowtest::Words(paragraph);
        size_t taken = 0;
        // The line index runs on across paragraphs, while taken counts the words of the current
        // paragraph already matched to lines.
        for (; taken < words.size() && line < lines.size(); ++line) {
            const auto& placed = lines[line].words;
            // A line holding words of two paragraphs would push the count past the end and stops
            // the test here.
            ASSERT_LE(taken + placed.size(), words.size());
            // A paragraph's last line is the one that uses up its words. It is not stretched, so
            // only its left edge is checked.
            const bool last = taken + placed.size() == words.size();
            EXPECT_NEAR(placed.front().xMin, kLeft, 0.01) << lines[line].text;
            if (!last) {
                double sum = 0;
                for (const auto& w : placed) sum += WordWidth(w.text, widths);
                // The width left over by the words is shared equally between the gaps: three words
                // totalling 400 points leave 95, or 47.5 for each of two gaps. Such a line needs
                // at least two words.
                const double gap = (kWidth - sum) / static_cast<double>(placed.size() - 1);
                double x = kLeft;
                for (const auto& w : placed) {
                    EXPECT_NEAR(w.xMin, x, 0.01) << w.text << " in: " << lines[line].text;
                    x += WordWidth(w.text, widths) + gap;
                }
            }
            taken += placed.size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CharSpacing, FlowLineObjects, ::testing::Values(0.0, 0.2));

}  // namespace

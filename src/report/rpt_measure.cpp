#include "report/rpt_measure.h"

#include "foundation/number_text.h"
#include "foundation/unicode_text.h"
#include "zorva/document.h"
#include "zorva/text.h"

namespace zorva {

namespace {

constexpr double kPtPerMm = 2.834645669291339;
constexpr size_t kCacheLimit = 4096;

// count / perRow rounded up, without overflow for a huge perRow.
int64_t RowsOf(int64_t count, int64_t perRow) { return count / perRow + (count % perRow ? 1 : 0); }

}  // namespace

int32_t RptFontWord(const TRptStyle* style) {
    if (!style) return 0;
    int32_t word = 0;
    if (style->italic) word += 1;
    if (style->underline) word += 4;
    if (style->bold) word += 0x2BC00000;
    return word;
}

std::string RptFontKey(const TRptStyle* style) {
    const std::string name = style ? style->fontName : std::string("Helvetica");
    const double size = style ? style->fontSize : 10.0;
    return name + "|" + std::to_string(RptFontWord(style)) + "|" + FloatToFixedInv(size, 6);
}

double RptLineHeight(const TRptStyle* style) {
    const double size = style ? style->fontSize : 10.0;
    return size * 1.2 * 0.3528;
}

TRptPdfMeasurer::TRptPdfMeasurer() {
    pdf_ = pdfNewPDF();
    if (!pdf_) return;
    // Fonts can only be selected on an open page; the document stays in memory.
    pdfCreateNewPDFA(pdf_, nullptr);
    pdfAppend(pdf_);
}

TRptPdfMeasurer::~TRptPdfMeasurer() {
    if (!pdf_) return;
    pdfFreePDF(pdf_);
    pdfDeletePDF(pdf_);
}

void TRptPdfMeasurer::EnsureFont(const TRptStyle* style) {
    std::string key = RptFontKey(style);
    if (key == fontKey_) return;
    const std::string name = style ? style->fontName : std::string("Helvetica");
    const double size = style ? style->fontSize : 10.0;
    const std::u16string name16 = RptUtf8ToUtf16(name);
    // Embedding selects the font program the PDF output draws with; without it a
    // standard font name would be measured with other metrics. Nothing is written.
    // A font that cannot be loaded leaves the previous one active; measuring goes on with it.
    pdfSetFontExW(pdf_, reinterpret_cast<const uint16_t*>(name16.c_str()), RptFontWord(style), 1, 2, size);
    fontKey_ = std::move(key);
}

double TRptPdfMeasurer::MeasureHeight(const std::string& text, double width, const TRptStyle* style,
                                      bool wrap) {
    const double lineHeight = RptLineHeight(style);
    if (!pdf_ || text.empty() || !wrap) return lineHeight;
    EnsureFont(style);
    double usable = width * kPtPerMm;
    if (style) usable -= (style->padLeft + style->padRight) * kPtPerMm;
    if (!(usable >= 1.0)) usable = 1.0;
    // Keyed by the usable width: two styles with one font but other padding wrap differently.
    std::string key = fontKey_ + "|" + FloatToFixedInv(usable, 6) + "|" + text;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;

    // The flow that draws the text breaks lines at blanks and line feeds and
    // never cuts a word, so its own wrapping counts the lines here: a count
    // of width over usable width comes out a line short whenever a word
    // moves down whole.
    const std::u16string s16 = RptUtf8ToUtf16(text);
    ++widthQueries_;
    const int64_t lines =
        pdfGetWrappedTextLineCountW(pdf_, reinterpret_cast<const uint16_t*>(s16.c_str()), usable);
    if (cache_.size() >= kCacheLimit) cache_.clear();
    const double height = lineHeight * static_cast<double>(lines < 1 ? 1 : lines);
    cache_.emplace(std::move(key), height);
    return height;
}

double TRptSimpleMeasurer::MeasureHeight(const std::string& text, double width, const TRptStyle* style,
                                         bool wrap) {
    const double lineHeight = RptLineHeight(style);
    if (text.empty() || !wrap) return lineHeight;
    const double size = style ? style->fontSize : 10.0;
    const double charWidth = size * 0.5 * 0.3528;
    int64_t perRow = charWidth > 0 ? TruncToInt64(width / charWidth) : 0;
    if (perRow < 2) perRow = 1;

    int64_t rows = 0;
    int64_t count = 0;  // bytes of the current line, carriage returns not counted
    for (char c : text) {
        if (c == '\n') {
            const int64_t r = RowsOf(count, perRow);
            rows += r < 1 ? 1 : r;
            count = 0;
        } else if (c != '\r') {
            ++count;
        }
    }
    rows += RowsOf(count, perRow);
    return lineHeight * static_cast<double>(rows < 1 ? 1 : rows);
}

}  // namespace zorva

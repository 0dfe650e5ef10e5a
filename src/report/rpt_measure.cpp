#include "report/rpt_measure.h"

#include <cmath>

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
    // A font that cannot be loaded leaves the previous one active; measuring goes on with it.
    pdfSetFontExW(pdf_, reinterpret_cast<const uint16_t*>(name16.c_str()), RptFontWord(style), 0, 2, size);
    fontKey_ = std::move(key);
}

double TRptPdfMeasurer::MeasureHeight(const std::string& text, double width, const TRptStyle* style,
                                      bool wrap) {
    const double lineHeight = RptLineHeight(style);
    if (!pdf_ || text.empty() || !wrap) return lineHeight;
    EnsureFont(style);
    std::string key = fontKey_ + "|" + FloatToFixedInv(width, 6) + "|" + text;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;

    double usable = width * kPtPerMm;
    if (style) usable -= (style->padLeft + style->padRight) * kPtPerMm;
    if (!(usable >= 1.0)) usable = 1.0;

    int64_t lines = 0;
    size_t start = 0;
    for (;;) {
        const size_t lf = text.find('\n', start);
        const size_t end = lf == std::string::npos ? text.size() : lf;
        std::string segment;
        segment.reserve(end - start);
        for (size_t i = start; i < end; ++i)
            if (text[i] != '\r') segment.push_back(text[i]);
        if (segment.empty()) {
            ++lines;
        } else {
            // Measured as UTF-16, the same text the output draws, so no character is lost.
            const std::u16string s16 = RptUtf8ToUtf16(segment);
            ++widthQueries_;
            const double w = pdfGetTextWidthW(pdf_, reinterpret_cast<const uint16_t*>(s16.c_str()));
            const double q = w / usable;
            if (q > 0 && std::isfinite(q)) {
                const double whole = std::floor(q);
                lines += TruncToInt64(whole) + (q > whole ? 1 : 0);
            }
        }
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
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

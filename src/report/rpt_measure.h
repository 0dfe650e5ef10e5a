#pragma once

// How tall a text becomes when it wraps inside an element of a given width.

#include <string>
#include <unordered_map>

#include "report/rpt_model.h"

namespace zorva {

class IRptTextMeasurer {
public:
    virtual ~IRptTextMeasurer() = default;
    // text in UTF-8, width in millimetres, style may be null; the height in millimetres.
    virtual double MeasureHeight(const std::string& text, double width, const TRptStyle* style,
                                 bool wrap) = 0;
};

// Style word of pdfSetFontExW: 1 italic, 4 underline, weight 700 in bits 20 and up for bold;
// 0 without a style.
int32_t RptFontWord(const TRptStyle* style);
// Font name, "|", font word, "|", size with six decimals; Helvetica at 10 without a style.
std::string RptFontKey(const TRptStyle* style);
// Height of one line in millimetres: size x 1.2 x 0.3528 (10 without a style).
double RptLineHeight(const TRptStyle* style);

// Measures with the same font and the same line wrapping as the PDF output,
// in a private in-memory document that is never written.
class TRptPdfMeasurer final : public IRptTextMeasurer {
public:
    TRptPdfMeasurer();
    ~TRptPdfMeasurer() override;
    TRptPdfMeasurer(const TRptPdfMeasurer&) = delete;
    TRptPdfMeasurer& operator=(const TRptPdfMeasurer&) = delete;

    double MeasureHeight(const std::string& text, double width, const TRptStyle* style, bool wrap) override;
    void EnsureFont(const TRptStyle* style);

    // How many measurements went to the document: repeated ones come from the cache.
    int64_t WidthQueries() const { return widthQueries_; }
    size_t CacheSize() const { return cache_.size(); }

private:
    void* pdf_ = nullptr;
    std::string fontKey_;
    std::unordered_map<std::string, double> cache_;
    int64_t widthQueries_ = 0;
};

// Estimates from the font size alone, for runs given no measurer.
class TRptSimpleMeasurer final : public IRptTextMeasurer {
public:
    double MeasureHeight(const std::string& text, double width, const TRptStyle* style, bool wrap) override;
};

}  // namespace zorva

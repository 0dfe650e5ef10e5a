#pragma once

// Text on the page: writing with the active font, measuring, the vertical
// metrics of the font, flowing text into the text rectangle and HTML text,
// with the text settings and the underline style.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_component.h"
#include "document/doc_state.h"
#include "text/flow_tables.h"
#include "text/underline_style.h"

namespace zorva {

class DocFonts;
class RuzuvAduContent;
class TRuzuvAduDoc;
class TRuzuvAduPage;

struct TextSettings {
    double italicAngle = 14;
    bool needAppearances = false;
    double spaceWidthFactor = 1;
    int tabLength = 3;
    bool tabFlag = false;
    // Underline
    bool underlineOn = false;
    double underlineWidth = 0;
    double underlineDistance = 0;
    uint32_t underlineColor = 0xFFFFFFFF;
    // Text extraction
    double extractWordGap = 0;
    double extractScaleX = 1;
    double extractScaleY = 1;
    int extractScaleMode = 0;
};

class TextOutput final : public DocComponent {
public:
    explicit TextOutput(TRuzuvAduDoc& doc);
    // Forgets where the last text went and the flow tables; the settings,
    // the underline style and the text rectangle flag stay.
    void OnReset() override;

    // Text placement on the current surface with the active font and size.
    bool WriteTextA(double x, double y, std::string_view text);
    bool WriteTextW(double x, double y, std::u16string_view text);
    bool WriteAngleTextA(double x, double y, double angle, std::string_view text);
    bool WriteAngleTextW(double x, double y, double angle, std::u16string_view text);
    bool DrawTextArcW(double x, double y, double radius, double startAngle, std::u16string_view text,
                      int32_t alignment);
    bool WriteTextMatrix(double a, double b, double c, double d, double e, double f, std::string_view text);
    bool WriteTextMatrixW(double a, double b, double c, double d, double e, double f,
                          std::u16string_view text);
    bool WriteTextJustifiedA(double x, double y, const std::vector<std::string>& words, double gap);
    void EmitUnderline(RuzuvAduContent* content, double x, double y, double width);
    bool BeginTextShaderFill(TRuzuvAduPage* surface);
    void EndTextShaderFill(TRuzuvAduPage* surface);

    // Text measurement in the active font at the current size, in points.
    double GetTextWidthStr(std::string_view text) const;
    double GetTextWidthStrW(std::u16string_view text) const;
    double GetTextWidth(int32_t count) const;
    double CharWidthOverrideAdjustA(std::string_view text) const;
    double CharWidthOverrideAdjustW(std::u16string_view text) const;
    bool SetCharWidthOverride(int32_t code, int32_t width);

    // Metrics of the active font at the current size, in points.
    double GetFontAscent() const;
    double GetFontDescent() const;
    double GetFontCapHeight() const;
    double GetTypoLeading() const;
    // Kerning of the first two units in 1/1000 em; 0 when there is none.
    int32_t GetKerningPair(std::u16string_view text) const;
    // Outline points of a glyph of the active Type 1 font; false when unavailable.
    bool GetGlyphOutlineH(uint32_t code, const float*& points, uint32_t& count, int32_t& width);
    // Units of text the font cannot show, recorded as the missing list.
    int32_t TestGlyphsH(int32_t fontHandle, std::u16string_view text);
    const uint32_t* MissingGlyphsPtr(int32_t& count) const;

    // The flowing-text rectangle: y counts from the page bottom, or from the
    // top in top-down mode; a height of 0 or less reaches the page bottom.
    void SetTextRect(double x, double y, double width, double height);
    // Gives the rectangle its default (50-point margins) when none is set.
    void EnsureDefaultTextRect();
    // Height of the page (or canvas) that flow text measures its frame in.
    double FlowFrameHeight() const;
    double ResetFrameTextY(double y) const;
    // Pours 8-bit text with inline commands into the rectangle, continuing
    // on new frames: the number of lines written, 0 when none was.
    int32_t WriteFlowText(int32_t alignment, std::string_view text);
    // Flows UTF-16 text into the text rectangle with per-character fallback
    // fonts; the number of lines written.
    int32_t WriteFlowTextW(int32_t alignment, std::u16string_view text);
    // Height (and line count) of text wrapped at width, commands not read.
    double GetFlowTextHeightH(double width, std::string_view text, int32_t& lines) const;
    double GetFlowTextHeightWH(double width, std::u16string_view text, int32_t& lines) const;
    // Text wrapped at width in the active font, lines joined by separator;
    // with breakWords a word wider than width is cut, pieces ending in the
    // break string.
    std::u16string WrapTextToWidth(std::u16string_view text, double width, std::u16string_view separator,
                                   bool breakWords, int32_t& lineCount) const;

    // HTML text: slot 0 normal, 1 bold, 2 italic, 3 bold italic.
    void SetHtmlFont(int32_t slot, const std::string& name);
    // Lays out (and unless measureOnly draws) HTML text with its top at y.
    bool RenderHtml(std::u16string_view text, double x, double y, double width, double fontSize,
                    int32_t align, bool measureOnly, double maxHeight, int32_t& lineCount,
                    double& maxLineWidth, double& height, const Matrix6* matrix);

    // Of the document being built.
    double lastTextX = 0;
    double lastTextY = 0;
    int lastTextOffset = 0;
    FlowTables flow;

    // Outliving a reset.
    TextSettings settings;
    UnderlineStyle underlineStyle;
    bool kerningOn = false;
    bool textRectSet = false;  // the flow-text rectangle was given a width

private:
    DocFonts& Fonts() const;

    TRuzuvAduDoc& doc_;
};

}  // namespace zorva

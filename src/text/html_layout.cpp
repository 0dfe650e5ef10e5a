// Laying out HTML runs into lines in the four HTML font slots, and drawing
// the lines or only measuring them.

#include <algorithm>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/drawing.h"
#include "text/doc_fonts.h"
#include "text/html_text.h"
#include "text/text_output.h"

namespace zorva {

namespace {

// One unit of layout, a word or a forced break. SplitWords fills the text, style and spaceBefore,
// RenderHtml then adds the width and finally x. Spaces are not words: they survive only as
// spaceBefore and become a gap in x.
struct HtmlWord {
    std::u16string text;  // empty for a line break
    bool lineBreak = false;
    bool bold = false, italic = false, underline = false;
    int32_t color = -1;
    bool spaceBefore = false;
    double width = 0;
    double x = 0;  // offset in its line, once placed
};

// Slot 3 bold italic, 1 bold, 2 italic, 0 normal; the style bits match.
int32_t SlotOf(const HtmlWord& w) { return w.bold && w.italic ? 3 : w.bold ? 1 : w.italic ? 2 : 0; }

// Cuts runs at spaces. A pending space is carried across run borders, so in "a <b>b</b>" the word
// "b" still gets spaceBefore, while in "a<b>b</b>" it does not. Several spaces count as one, and a
// line break drops the pending one.
std::vector<HtmlWord> SplitWords(const std::vector<HtmlRun>& runs) {
    std::vector<HtmlWord> words;
    bool space = false;
    for (const HtmlRun& run : runs) {
        if (run.lineBreak) {
            words.push_back({{}, true});
            space = false;
            continue;
        }
        size_t start = 0;
        const std::u16string_view text(run.text);
        while (start <= text.size()) {
            const size_t end = std::min(text.find(u' ', start), text.size());
            if (end > start) {
                words.push_back({std::u16string(text.substr(start, end - start)), false, run.bold, run.italic,
                                 run.underline, run.color, space});
                space = false;
            }
            if (end < text.size()) space = true;
            start = end + 1;
        }
    }
    return words;
}

class HtmlLayout {
public:
    HtmlLayout(TRuzuvAduDoc& doc, TextOutput& out, double size) : doc_(doc), out_(out), size_(size) {}

    void UseSlot(int32_t slot) {
        // Measure and Draw share slot_, so a font is loaded only when the slot changes. The
        // initial -1 makes the first call load.
        if (slot == slot_) return;
        slot_ = slot;
        DocFonts& fonts = doc_.Part<DocFonts>();
        fonts.LoadFont(fonts.settings.htmlFonts[static_cast<size_t>(slot)], slot, size_, true);
    }

    double Measure(const std::u16string& text, int32_t slot) {
        UseSlot(slot);
        return out_.GetTextWidthStrW(text);
    }

    void Draw(const std::vector<HtmlWord>& line, double offset, double baseline, const Matrix6* m) {
        for (const HtmlWord& w : line) {
            // The same slot as when the word was measured, otherwise w.width and the placed
            // offsets would not fit the glyphs.
            UseSlot(SlotOf(w));
            // The default -1 is drawn as black.
            const uint32_t color = w.color <= 0 ? 0u : static_cast<uint32_t>(w.color);
            doc_.Part<Drawing>().state.fillColor = color;
            doc_.Part<Drawing>().EmitColorRef(doc_.EnsureCurrentContent(), true,
                                              doc_.Part<Drawing>().state.fillColorSpace, color);
            const double px = offset + w.x;
            if (m) {
                const Matrix6& t = *m;
                // The linear part of the matrix goes to the text itself, and only the word's start
                // point is mapped through the whole matrix.
                out_.WriteTextMatrixW(t[0], t[1], t[2], t[3], t[0] * px + t[2] * baseline + t[4],
                                      t[1] * px + t[3] * baseline + t[5], w.text);
                continue;
            }
            out_.WriteTextW(px, baseline, w.text);
            // Offset and thickness scale with the size: at size 20 the line sits 2.4 below the
            // baseline and is 1 thick.
            if (w.underline) doc_.Part<Drawing>().Rectangle(px, baseline - 0.12 * size_, w.width, 0.05 * size_, 0);
        }
    }

private:
    TRuzuvAduDoc& doc_;
    TextOutput& out_;
    double size_;
    int32_t slot_ = -1;
};

}  // namespace

void TextOutput::SetHtmlFont(int32_t slot, const std::string& name) {
    if (slot >= 0 && slot < 4) Fonts().settings.htmlFonts[static_cast<size_t>(slot)] = name;
}

bool TextOutput::RenderHtml(std::u16string_view text, double x, double y, double width, double fontSize,
                            int32_t align, bool measureOnly, double maxHeight, int32_t& lineCount,
                            double& maxLineWidth, double& height, const Matrix6* matrix) {
    lineCount = 0;
    maxLineWidth = 0;
    height = 0;
    std::vector<HtmlWord> words = SplitWords(ParseHtmlRuns(text));
    DocFonts& fonts = Fonts();
    // Measuring and drawing switch the document's active font through UseSlot, so these three
    // values are kept here and put back at the end, even when only measuring.
    const int32_t savedFont = fonts.currentFont;
    const double savedSize = fonts.fontSize;
    const std::string savedName = fonts.tables.fontName;
    const double size = fontSize > 0 ? fontSize : 12;
    const double pitch = 1.2 * size;

    HtmlLayout layout(doc_, *this, size);
    // The gap between words is the normal slot's space, whatever the style of the words around it.
    const double space = layout.Measure(u" ", 0);
    for (HtmlWord& w : words)
        if (!w.lineBreak) w.width = layout.Measure(w.text, SlotOf(w));

    // Baselines run downwards from y: with y 700 and size 10 they are 690, 678, 666.
    double baseline = y - size;
    double lineX = 0;
    std::vector<HtmlWord> line;
    const auto endLine = [&] {
        if (lineCount < INT32_MAX) ++lineCount;
        maxLineWidth = std::max(maxLineWidth, lineX);
        // Lines below maxHeight are not drawn but still count in the results. With size 10 and
        // maxHeight 24, the lines at depths 10 and 22 are drawn and the one at 34 is not.
        if (!measureOnly && (maxHeight <= 0 || maxHeight >= y - baseline)) {
            double offset = x;
            // With width 200 and a line of 150, right alignment (2) shifts by 50 and centring (1)
            // by 25.
            if (width > 0 && align == 2) offset += width - lineX;
            if (width > 0 && align == 1) offset += (width - lineX) / 2;
            layout.Draw(line, offset, baseline, matrix);
        }
        baseline -= pitch;
        line.clear();
        lineX = 0;
    };
    for (HtmlWord& w : words) {
        if (w.lineBreak) {
            endLine();
            continue;
        }
        double gap = w.spaceBefore ? space : 0;
        // A word that is too wide alone still gets a line, because an empty line is never ended
        // here. With width 100, lineX 80, gap 3 and a word of 20, 103 exceeds 100 and the word
        // starts the next line at 0, without its gap.
        if (width > 0 && !line.empty() && lineX + gap + w.width > width) endLine();
        if (line.empty()) gap = 0;
        w.x = lineX + gap;
        lineX += gap + w.width;
        line.push_back(std::move(w));
    }
    if (!line.empty()) endLine();

    height = lineCount * pitch;
    fonts.currentFont = savedFont;
    fonts.fontSize = savedSize;
    fonts.tables.fontName = savedName;
    return true;
}

}  // namespace zorva

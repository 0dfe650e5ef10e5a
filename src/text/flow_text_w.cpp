// Flowing UTF-16 text: every character drawn with a font that has its glyph,
// font and colour switches inside the text, Arabic runs shaped, and
// paragraphs running right to left, filled into the text rectangle.

#include <algorithm>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/page.h"
#include "fonts/arabic_shaping.h"
#include "foundation/content_writer.h"
#include "foundation/unicode_text.h"
#include "text/doc_fonts.h"
#include "text/flow_commands_w.h"
#include "text/flow_text.h"
#include "text/text_output.h"

namespace zorva {

namespace {

// Works on single UTF-16 units, so a surrogate half counts as neither right-to-left nor, by the
// test below, left-to-right. Direction uses this to pick a paragraph's direction, and Encode uses
// it to decide whether a run's glyphs are reversed.
bool IsRightToLeftUnit(uint16_t u) {
    return (u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
}

// Digits, blanks and common punctuation fall outside both tests. Direction therefore reads past
// them until a letter decides.
bool IsLeftToRightUnit(uint16_t u) {
    return (u >= 0x41 && u <= 0x5A) || (u >= 0x61 && u <= 0x7A) || (u >= 0xC0 && u <= 0x58F) ||
           (u >= 0x900 && u <= 0x1FFF) || (u >= 0x2E80 && u <= 0xD7FF);
}

// Indexes into the character list. All characters of a run share one font and one colour; the
// colour is not stored but read from the character at first.
struct Run {
    size_t first, last;  // inclusive
    // Index into the font table after the fallback search, so it can differ from the font the text
    // asked for.
    int32_t font;
};

struct EncodedRun {
    std::string glyphs;  // two bytes per glyph, high byte first
    // Width at the current font size without rounding to thousandths; line breaking, alignment and
    // the next run's position use this one.
    double width = 0;
    // The advance readers apply, in thousandths of the size: the sum of the
    // glyphs' widths as the embedded font's width array states them (whole
    // thousandths of an em, truncated).
    double advance1000 = 0;
};

// A run encoded and placed on its line.
struct PlacedRun {
    zorva::Run run;
    EncodedRun encoded;
    // Left edge of the run on the page, also for right-to-left text, whose glyphs are already in
    // visual order.
    double x = 0;
};

// A range of characters [first, last] of the list; empty when last < first.
struct Range {
    size_t first, last;
};

// Serves one call: the constructor sets up the frame and Run gives the document's settings back at
// its end. Run cuts the text at line feeds, Paragraph gathers words into lines, and EmitLine
// places each line. Measuring and drawing both go through SplitRuns and Encode, so a line is
// measured with the same fonts and shaping it is drawn with.
class FlowWriterW {
public:
    // Alignment 1 centres, 2 sets right and 3 justifies; a value outside 0 to 3 becomes 0, which
    // follows the paragraph's direction.
    FlowWriterW(TRuzuvAduDoc& doc, int32_t alignment, FlowCharList chars)
        : doc_(doc),
          fonts_(doc.Part<DocFonts>()),
          out_(doc.Part<TextOutput>()),
          frame_(doc),
          alignment_(alignment >= 0 && alignment <= 3 ? alignment : 0),
          chars_(std::move(chars)) {}

    // Returns the number of lines drawn; empty paragraphs move the baseline but are not counted.
    // Inside the class this method hides the struct of the same name, which is why the type is
    // written zorva::Run there.
    int32_t Run() {
        FontTables& tables = fonts_.tables;
        if (tables.usedGlyphs.size() < tables.ttFonts.size()) tables.usedGlyphs.resize(tables.ttFonts.size());
        lineHeight_ = frame_.LineHeight();
        availWidth_ = frame_.RectWidth();
        size_t start = 0;
        const size_t n = chars_.units.size();
        // The end of the text closes a paragraph just as a line feed does. For "a\n" (n = 2) the
        // paragraphs are [0, 1) and the empty [2, 2), so a trailing line feed still moves the
        // baseline down one line.
        while (start <= n) {
            size_t end = start;
            while (end < n && chars_.units[end] != u'\n') ++end;
            // The frame refused to go on, so the remaining text is dropped; the lines drawn so far
            // still count.
            if (!Paragraph(start, end)) {
                frame_.Restore();
                return lines_;
            }
            if (end == n) break;
            start = end + 1;
        }
        // Each placed line leaves the baseline one line height further down, ready for the next;
        // adding that height back gives the baseline of the last line.
        out_.lastTextY = frame_.y + lineHeight_;
        frame_.Restore();
        return lines_;
    }

private:
    // Characters [start, end) of one paragraph.
    bool Paragraph(size_t start, size_t end) {
        // An empty line needs no room check, because nothing is drawn; the next line with words
        // tests the bottom before it is drawn.
        if (start == end) {
            frame_.y -= lineHeight_;
            return true;
        }
        // Must be set before any line of the paragraph is placed, since EmitLine, EmitJustified
        // and PlaceRange read it.
        rtl_ = Direction(start, end);
        const std::vector<Range> words = Words(start, end);
        // The code below starts from words.front(), so a paragraph of blanks alone has to leave
        // here.
        if (words.empty()) return true;
        const double blank = BlankWidth(words.front().first);
        Range line = words.front();
        double lineWidth = RangeWidth(line);
        for (size_t k = 1; k < words.size(); ++k) {
            const double wordWidth = RangeWidth(words[k]);
            // Greedy filling: with 200 available, a line of 150, a blank of 3 and a word of 50
            // make 203, so the word starts a new line; exactly 200 would still fit. The first word
            // of a line is taken without a test, so a word wider than the frame gets a line of its
            // own and sticks out.
            if (blank + lineWidth + wordWidth > availWidth_) {
                // The room is tested just before drawing, not after lowering the baseline, so text
                // that ends exactly at the bottom of a frame does not cause a further page break.
                if (frame_.y < frame_.bottom && !NextFrame()) return false;
                EmitLine(line, false);
                frame_.y -= lineHeight_;
                line = words[k];
                lineWidth = wordWidth;
            } else {
                line.last = words[k].last;
                lineWidth += blank + wordWidth;
            }
        }
        // The line still open when the words run out is the paragraph's last; passing true keeps
        // it from being stretched when justified.
        if (frame_.y < frame_.bottom && !NextFrame()) return false;
        EmitLine(line, true);
        frame_.y -= lineHeight_;
        return true;
    }

    // Maximal stretches of [start, end) without blanks.
    std::vector<Range> Words(size_t start, size_t end) const {
        std::vector<Range> words;
        for (size_t i = start; i < end;) {
            while (i < end && chars_.units[i] == u' ') ++i;
            // Only blanks were left, so no word starts here.
            if (i == end) break;
            const size_t w = i;
            while (i < end && chars_.units[i] != u' ') ++i;
            words.push_back({w, i - 1});
        }
        return words;
    }

    // Mode 1 forces right to left and mode 2 lets the first character with a direction decide;
    // other modes, and text without such a character, give left to right. In mode 2 a paragraph of
    // digits followed by Hebrew letters runs right to left.
    bool Direction(size_t start, size_t end) const {
        const int mode = doc_.settings.bidiMode;
        if (mode != 2) return mode == 1;
        for (size_t i = start; i < end; ++i) {
            if (IsRightToLeftUnit(chars_.units[i])) return true;
            if (IsLeftToRightUnit(chars_.units[i])) return false;
        }
        return false;
    }

    // Used when the frame is full, hence false for a break the text did not request. The width and
    // line height are read again because the break may bring another rectangle or font size;
    // measuring on with the old copies would misplace the lines.
    bool NextFrame() {
        if (!frame_.NextFrame(false, frame_.RectX())) return false;
        availWidth_ = frame_.RectWidth();
        lineHeight_ = frame_.LineHeight();
        return true;
    }

    // Uses the same fallback as SplitRuns, so the blank is measured in the font that would draw
    // it. Gives 0 when that font has no TrueType program.
    double BlankWidth(size_t firstChar) {
        int32_t font = chars_.fonts[firstChar];
        if (!fonts_.FontHasGlyphW(font, u' ')) font = fonts_.ResolveGlyphFontIdxBase(u' ', font);
        const ZorvaTTFont* program = Program(font);
        return program ? CalcTextWidthTTW(*program, u" ", fonts_.fontSize) : 0;
    }

    // Null for an index out of range or a font without a TrueType program. The pointer leads into
    // the ttFonts vector and must not be kept while programs may be added; callers finish the
    // fallback search before asking for it.
    const ZorvaTTFont* Program(int32_t font) const {
        const FontTables& tables = fonts_.tables;
        if (font < 0 || static_cast<size_t>(font) >= tables.fonts.size()) return nullptr;
        const FontEntry& entry = tables.fonts[static_cast<size_t>(font)];
        if (!entry.isTrueType || entry.ttIndex < 0 ||
            static_cast<size_t>(entry.ttIndex) >= tables.ttFonts.size())
            return nullptr;
        return &tables.ttFonts[static_cast<size_t>(entry.ttIndex)];
    }

    // Splits where the drawing font or the colour changes. If the first two characters have font 0
    // and the third is only found in font 3, the result is {0, 1, 0} and {2, 2, 3}. Runs stay in
    // reading order; PlaceRange turns them round.
    std::vector<zorva::Run> SplitRuns(Range r) {
        std::vector<zorva::Run> runs;
        for (size_t i = r.first; i <= r.last && r.last >= r.first; ++i) {
            const uint16_t c = chars_.units[i];
            int32_t font = chars_.fonts[i];
            if (!fonts_.FontHasGlyphW(font, c)) font = fonts_.ResolveGlyphFontIdxBase(c, font);
            if (!runs.empty() && runs.back().font == font &&
                chars_.colors[i] == chars_.colors[runs.back().first])
                runs.back().last = i;
            else
                runs.push_back({i, i, font});
        }
        return runs;
    }

    // Besides encoding, this records the glyphs as used, even when the caller only measures.
    // Repeating it for the same run stores the same entries again.
    EncodedRun Encode(const zorva::Run& run) {
        EncodedRun out;
        const ZorvaTTFont* program = Program(run.font);
        // Without a program the run has no glyphs and no width, and PlaceRange leaves it out of
        // the line.
        if (!program) return out;
        FontTables& tables = fonts_.tables;
        const size_t p = static_cast<size_t>(tables.fonts[static_cast<size_t>(run.font)].ttIndex);
        // Checked for each run, because the fallback search can pick a program beyond the size
        // these lists had at the start.
        if (tables.usedGlyphs.size() <= p) tables.usedGlyphs.resize(p + 1);
        if (tables.usedGlyphTexts.size() <= p) tables.usedGlyphTexts.resize(p + 1);
        const std::vector<uint16_t> units(chars_.units.begin() + static_cast<std::ptrdiff_t>(run.first),
                                          chars_.units.begin() + static_cast<std::ptrdiff_t>(run.last) + 1);
        std::vector<uint16_t> glyphs, sources, spans;
        int count = 0;
        if (std::any_of(units.begin(), units.end(), IsArabicScriptCP))
            count = ArabicShapeRun(*program, units, glyphs, sources, &spans);
        // No Arabic characters, or shaping gave nothing: one glyph per UTF-16 unit, each with a
        // span of 1, so the code below handles both cases alike.
        if (count <= 0) {
            glyphs.clear(), sources = units, spans.assign(units.size(), 1);
            for (uint16_t u : units) glyphs.push_back(GetCharGlyphID(*program, u));
            count = static_cast<int>(units.size());
        }
        glyphs.resize(static_cast<size_t>(count));
        // Right-to-left characters are drawn in visual order, shaped or not.
        const bool rtl = std::any_of(units.begin(), units.end(), IsRightToLeftUnit);
        // Record each glyph with every character it stands for, so a
        // ligature extracts as all of its letters. Readers reverse a
        // right-to-left run character by character, so there the letters go
        // in visual order as well.
        size_t at = 0;
        for (int i = 0; i < count; ++i) {
            // A span of 0 is raised to 1 so that the position in the characters keeps moving. With
            // spans 1, 2, 1 the glyphs start at characters 0, 1 and 3, and the second stands for
            // characters 1 and 2.
            const size_t span = std::max<size_t>(spans[static_cast<size_t>(i)], 1);
            tables.usedGlyphs[p][glyphs[static_cast<size_t>(i)]] = sources[static_cast<size_t>(i)];
            if (span > 1 && at + span <= units.size()) {
                std::u16string letters(units.begin() + static_cast<std::ptrdiff_t>(at),
                                       units.begin() + static_cast<std::ptrdiff_t>(at + span));
                if (rtl) std::reverse(letters.begin(), letters.end());
                tables.usedGlyphTexts[p][glyphs[static_cast<size_t>(i)]] = std::move(letters);
            }
            at += span;
        }
        // Only after the recording loop, since sources, spans and the running position all follow
        // reading order.
        if (rtl) std::reverse(glyphs.begin(), glyphs.end());
        const double upem = program->unitsPerEm ? program->unitsPerEm : 1000;
        const bool stated = program->loaded && program->unitsPerEm != 0;
        for (uint16_t g : glyphs) {
            out.glyphs += static_cast<char>(g >> 8);
            out.glyphs += static_cast<char>(g & 0xFF);
            const int advance = GetGlyphAdvance(*program, g);
            out.width += advance / upem * fonts_.fontSize;
            // Integer division drops the fraction: an advance of 1229 at 2048 units per em gives
            // 600, while the width at size 12 keeps 7.2012.
            out.advance1000 += stated ? static_cast<uint32_t>(advance) * 1000u / program->unitsPerEm : 1000;
        }
        return out;
    }

    double RangeWidth(Range r) {
        double w = 0;
        for (const zorva::Run& run : SplitRuns(r)) w += Encode(run).width;
        return w;
    }

    // Each run of r as a text block of its own, from x on.
    void DrawRange(Range r, double x, double y) {
        std::vector<PlacedRun> line;
        PlaceRange(r, x, line);
        for (const PlacedRun& placed : line) DrawRun(placed.run, placed.encoded, placed.x, y);
    }

    // Adds the runs of r with output to the line, from x on.
    void PlaceRange(Range r, double x, std::vector<PlacedRun>& line) {
        std::vector<zorva::Run> runs = SplitRuns(r);
        // x grows from left to right, so in a right-to-left paragraph the run read last is placed
        // first. The characters inside a run were already ordered by Encode.
        if (rtl_) std::reverse(runs.begin(), runs.end());
        for (const zorva::Run& run : runs) {
            EncodedRun encoded = Encode(run);
            const double width = encoded.width;
            if (!encoded.glyphs.empty()) line.push_back({run, std::move(encoded), x});
            x += width;
        }
    }

    // The runs of a justified line as one text object when they share one
    // colour and write horizontally; else each run as a text block of its
    // own. One object per line instead of one per word keeps pages small.
    void DrawJustifiedLine(const std::vector<PlacedRun>& line, double y) {
        if (line.empty()) return;
        TRuzuvAduPage* surface = doc_.CurrentSurface();
        RuzuvAduContent* writer = doc_.EnsureCurrentContent();
        if (!surface || !writer) return;
        const uint32_t color = chars_.colors[line.front().run.first];
        bool oneObject = true;
        for (const PlacedRun& placed : line)
            oneObject = oneObject && chars_.colors[placed.run.first] == color &&
                        !fonts_.tables.fonts[static_cast<size_t>(placed.run.font)].vertical;
        if (!oneObject) {
            for (const PlacedRun& placed : line) DrawRun(placed.run, placed.encoded, placed.x, y);
            return;
        }
        Drawing& drawing = doc_.Part<Drawing>();
        // The colour operator is written only on a change, and the state is updated with it so
        // that later text compares against the colour in force.
        if (color != drawing.state.fillColor) {
            drawing.state.fillColor = color;
            drawing.EmitColorRef(writer, true, drawing.state.fillColorSpace, color);
        }
        // Character spacing and horizontal scaling change how far readers
        // move; under them every run is placed from the line start instead.
        const bool advanceKnown = drawing.state.charSpacing == 0 && drawing.state.horizontalScaling == 100;
        std::vector<RuzuvAduContent::GlyphRun> runs;
        for (const PlacedRun& placed : line) {
            const FontEntry& entry = fonts_.tables.fonts[static_cast<size_t>(placed.run.font)];
            surface->UseFont(entry.alias);
            runs.push_back({entry.alias, placed.encoded.glyphs, placed.x,
                            advanceKnown ? placed.encoded.advance1000 : -1.0});
        }
        writer->WriteTextLineGID(y, fonts_.fontSize, runs);
        // Each run passes its own width, so the widened gaps between words belong to none of them.
        for (const PlacedRun& placed : line) out_.EmitUnderline(writer, placed.x, y, placed.encoded.width);
    }

    void DrawRun(const zorva::Run& run, const EncodedRun& encoded, double x, double y) {
        TRuzuvAduPage* surface = doc_.CurrentSurface();
        RuzuvAduContent* writer = doc_.EnsureCurrentContent();
        if (!surface || !writer) return;
        const uint32_t color = chars_.colors[run.first];
        if (color != doc_.Part<Drawing>().state.fillColor) {
            doc_.Part<Drawing>().state.fillColor = color;
            doc_.Part<Drawing>().EmitColorRef(writer, true, doc_.Part<Drawing>().state.fillColorSpace, color);
        }
        const FontEntry& entry = fonts_.tables.fonts[static_cast<size_t>(run.font)];
        surface->UseFont(entry.alias);
        const int saved = fonts_.currentFont;
        // The run's font is current only while its text and underline are written; putting the old
        // index back keeps a fallback font from outliving the run.
        fonts_.currentFont = run.font;
        writer->WriteTextBlockGID(x, y, fonts_.fontSize, entry.alias, encoded.glyphs, false, false);
        out_.EmitUnderline(writer, x, y, encoded.width);
        fonts_.currentFont = saved;
    }

    void EmitLine(Range line, bool isLast) {
        const double left = frame_.RectX();
        // A line with a single word has no gap to widen; EmitJustified then returns false and the
        // line is placed as an ordinary one below.
        if (alignment_ == 3 && !isLast && EmitJustified(line, left)) return;
        const double w = RangeWidth(line);
        double x = left;
        // With 200 available and a line of 150, centring adds 25 and setting right adds 50.
        // Right-to-left paragraphs go to the right edge unless centred, which includes the last
        // line of a justified one.
        if (alignment_ == 1)
            x += (availWidth_ - w) / 2;
        else if (alignment_ == 2 || rtl_)
            x += availWidth_ - w;
        DrawRange(line, x, frame_.y);
        ++lines_;
    }

    bool EmitJustified(Range line, double x) {
        // Words takes an exclusive end while Range is inclusive, hence the + 1.
        const std::vector<Range> words = Words(line.first, line.last + 1);
        if (words.size() < 2) return false;
        std::vector<double> widths;
        double sum = 0;
        for (const Range& w : words) sum += widths.emplace_back(RangeWidth(w));
        // The gap replaces the blanks of the text: three words totalling 170 in 200 leave two gaps
        // of 15. It stops at 0, so words wider than the frame touch rather than overlap.
        const double gap = std::max(0.0, (availWidth_ - sum) / static_cast<double>(words.size() - 1));
        std::vector<PlacedRun> placed;
        for (size_t k = 0; k < words.size(); ++k) {
            // Right to left, the last word goes leftmost and the first ends at the right edge;
            // widths shares the index of words, so both are read with i.
            const size_t i = rtl_ ? words.size() - 1 - k : k;
            PlaceRange(words[i], x, placed);
            x += widths[i] + gap;
        }
        DrawJustifiedLine(placed, frame_.y);
        ++lines_;
        return true;
    }

    TRuzuvAduDoc& doc_;
    DocFonts& fonts_;
    TextOutput& out_;
    // Its constructor changes the document's coordinate mode and its destructor covers an exit by
    // exception, so it has to live as long as the writing does.
    FlowFrame frame_;
    int32_t alignment_;
    FlowCharList chars_;
    // This and the available width are copies of the frame's values, refreshed by NextFrame.
    double lineHeight_ = 0;
    double availWidth_ = 0;
    int32_t lines_ = 0;
    bool rtl_ = false;
};

}  // namespace

// Returns the number of lines written, or 0 without a text rectangle, a current font, text or a
// surface to draw on.
int32_t TextOutput::WriteFlowTextW(int32_t alignment, std::u16string_view text) {
    DocFonts& fonts = Fonts();
    const int32_t startFont = fonts.currentFont;
    if (!textRectSet || startFont < 0 || text.empty() || !doc_.CurrentSurface()) return 0;
    // Only program fonts map UTF-16 to glyphs; a standard or Type 1 font
    // flows the text as Windows-1252, as it draws any other W text.
    if (static_cast<size_t>(startFont) < fonts.tables.fonts.size() &&
        !fonts.tables.fonts[static_cast<size_t>(startFont)].isTrueType)
        return WriteFlowText(alignment, WinAnsiEncode(text));
    // The current font and fill colour apply until the text switches them; the callback turns a
    // font named in the text into an index of the font table.
    FlowCharList chars = ParseFlowTextW(text, startFont, doc_.Part<Drawing>().state.fillColor,
                                        [&fonts](const std::string& family, bool bold, bool italic) {
                                            return fonts.ResolveNamedFontIdx(family, bold, italic);
                                        });
    return FlowWriterW(doc_, alignment, std::move(chars)).Run();
}

}  // namespace zorva

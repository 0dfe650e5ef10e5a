// Word wrapping at a width in the active font, and the height flowing text
// would take.

#include "text/text_wrap.h"

#include <algorithm>
#include <string>

#include "document/doc.h"
#include "document/drawing.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"

namespace zorva {

namespace {

// Longer wrapped results stop taking lines; the lines are still counted.
constexpr size_t kMaxWrappedUnits = 8388608;

// A CR LF pair and a lone CR each become one line feed, so "a\r\nb\rc" turns into "a\nb\nc".
// Stepping over the LF of a pair keeps it from counting as a second break.
std::u16string NormaliseLineEnds(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Collects the wrapped lines of all paragraphs of one text. A single instance must serve the whole
// text, because the separators and lineCount run on from one paragraph to the next. lineWidth_
// belongs to the line that Paragraph holds and means something only while that line is not empty.
class Wrapper {
public:
    Wrapper(const TRuzuvAduDoc& doc, const TextOutput& out, double width, std::u16string_view separator,
            bool breakWords)
        : doc_(doc),
          out_(out),
          width_(width),
          separator_(separator),
          breakChars_(breakWords && width > 0),
          blank_(out.GetTextWidthStrW(u" ")) {}

    // Runs of blanks collapse, since empty words are skipped and Word puts back a single blank.
    // The final Emit runs even when no word was found, so an empty paragraph still yields one
    // empty line.
    void Paragraph(std::u16string_view text) {
        std::u16string line;
        size_t start = 0;
        while (start <= text.size()) {
            // Without a further blank, find returns npos, which is clamped to the text's end;
            // start then becomes size + 1 and ends the loop.
            const size_t end = std::min(text.find(u' ', start), text.size());
            const std::u16string_view word = text.substr(start, end - start);
            if (!word.empty()) Word(line, word);
            start = end + 1;
        }
        Emit(line);
    }

    std::u16string result;
    int32_t lineCount = 0;

private:
    double Width(std::u16string_view s) const { return out_.GetTextWidthStrW(s); }

    // Adds a word to the line, or emits the line and starts a new one with the word. Only a word
    // wider than the whole width is cut, and only when breakChars_ is on; otherwise it stays whole
    // and overhangs.
    void Word(std::u16string& line, std::u16string_view word) {
        const double wordWidth = Width(word);
        if (!breakChars_ || wordWidth <= width_) {
            if (line.empty()) {
                line = word;
                lineWidth_ = wordWidth;
                return;
            }
            const double candidate = JoinedWidth(doc_, JoinedWidth(doc_, lineWidth_, blank_), wordWidth);
            if (width_ <= 0 || candidate <= width_) {
                line += u' ';
                line += word;
                lineWidth_ = candidate;
            } else {
                Emit(line);
                line = word;
                lineWidth_ = wordWidth;
            }
            return;
        }
        // A word that must be cut starts on a fresh line even if the current one has room. Emit
        // only copies, so the line has to be cleared here.
        if (!line.empty()) Emit(line);
        line.clear();
        // A character is one unit or a surrogate pair: a cut between the two
        // halves would leave two pieces that are no text.
        for (size_t i = 0; i < word.size();) {
            const size_t n = (i + 1 < word.size() && word[i] >= 0xD800 && word[i] <= 0xDBFF &&
                              word[i + 1] >= 0xDC00 && word[i + 1] <= 0xDFFF)
                                 ? 2
                                 : 1;
            const std::u16string_view u = word.substr(i, n);
            i += n;
            const double unitWidth = Width(u);
            // An empty line takes its first character whatever its width, so the loop gets ahead
            // even when a single character is too wide. The break string is added after the test
            // and is not part of the measured width. The last piece stays in line, where the next
            // word can join it.
            if (!line.empty() && JoinedWidth(doc_, lineWidth_, unitWidth) > width_) {
                Emit(line + out_.flow.breakString);
                line.assign(u);
                lineWidth_ = unitWidth;
            } else {
                lineWidth_ = line.empty() ? unitWidth : JoinedWidth(doc_, lineWidth_, unitWidth);
                line += u;
            }
        }
    }

    void Emit(std::u16string_view line) {
        // The size is tested before appending, so the line that crosses the limit is still stored
        // whole and later ones are only counted.
        if (result.size() <= kMaxWrappedUnits) {
            // first_ is used and not result.empty(), because the first line may itself be empty
            // and still needs a separator after it.
            if (!first_) result += separator_;
            result += line;
            first_ = false;
        }
        ++lineCount;
    }

    const TRuzuvAduDoc& doc_;
    const TextOutput& out_;
    double width_;
    std::u16string_view separator_;
    bool breakChars_;
    double blank_;
    double lineWidth_ = 0;
    bool first_ = true;
};

template <class Char>
double FlowHeight(const TRuzuvAduDoc& doc, const TextOutput& out, double width,
                  std::basic_string_view<Char> text, int32_t& lines,
                  double (TextOutput::*measure)(std::basic_string_view<Char>) const) {
    // Set before the early returns, so the caller reads 0 lines along with height 0.
    lines = 0;
    const DocFonts& fonts = doc.Part<DocFonts>();
    if (!fonts.ActiveFontEntry() || !(width > 0) || text.empty()) return 0;
    const Char blankChar[1] = {static_cast<Char>(' ')};
    const double blank = (out.*measure)(std::basic_string_view<Char>(blankChar, 1));
    std::basic_string<Char> line;
    double lineWidth = 0;
    int32_t breaks = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(static_cast<Char>(' '), start), text.size());
        const std::basic_string_view<Char> word = text.substr(start, end - start);
        const double wordWidth = (out.*measure)(word);
        // Unlike in Wrapper, empty words are not skipped: blanks at the start of a line vanish
        // here, while further blanks inside a line add to its width.
        if (line.empty()) {
            line = word;
            lineWidth = wordWidth;
        } else if (lineWidth + blank + wordWidth > width) {
            line = word;
            lineWidth = wordWidth;
            // The cap leaves room for the breaks + 1 below without overflow.
            if (breaks < INT32_MAX - 1) ++breaks;
        } else {
            line += static_cast<Char>(' ');
            line += word;
            lineWidth = JoinedWidth(doc, lineWidth, blank);
            if (!word.empty()) lineWidth = JoinedWidth(doc, lineWidth, wordWidth);
        }
        start = end + 1;
    }
    // A last line left empty, as after text of blanks only, is not counted. Two breaks and a
    // filled last line make 3 lines; with leading 14 and font size 12 the height is 42.
    lines = line.empty() ? breaks : breaks + 1;
    // Flow text steps down by the larger of leading and size, so the
    // height it is asked about does too.
    return lines * std::max(doc.Part<Drawing>().state.leading, fonts.fontSize);
}

}  // namespace

std::u16string TextOutput::WrapTextToWidth(std::u16string_view text, double width,
                                           std::u16string_view separator, bool breakWords,
                                           int32_t& lineCount) const {
    const std::u16string normalised = NormaliseLineEnds(text);
    Wrapper wrapper(doc_, *this, width, separator, breakWords);
    const std::u16string_view all(normalised);
    size_t start = 0;
    for (;;) {
        const size_t lf = all.find(u'\n', start);
        // An npos length takes the rest of the text. After a closing line feed that rest is empty
        // but still goes through Paragraph, so "a\n" counts as two lines.
        wrapper.Paragraph(all.substr(start, lf == std::u16string_view::npos ? lf : lf - start));
        if (lf == std::u16string_view::npos) break;
        start = lf + 1;
    }
    lineCount = wrapper.lineCount;
    return std::move(wrapper.result);
}

double TextOutput::GetFlowTextHeightH(double width, std::string_view text, int32_t& lines) const {
    return FlowHeight<char>(doc_, *this, width, text, lines, &TextOutput::GetTextWidthStr);
}

double TextOutput::GetFlowTextHeightWH(double width, std::u16string_view text, int32_t& lines) const {
    return FlowHeight<char16_t>(doc_, *this, width, text, lines, &TextOutput::GetTextWidthStrW);
}

}  // namespace zorva

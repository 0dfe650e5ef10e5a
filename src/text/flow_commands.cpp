/*
 * Turns 8-bit flowing text into paragraphs and the settings that their backslash commands ask for.
 * SplitFlowParagraphs cuts the text first, ParseFlowParagraph then runs a fresh ParagraphReader
 * over one paragraph, and TakeListMarker works on the plain text that comes out. Commands come in
 * three forms: letters with "#", letters with a bracketed argument, and a body that runs to the
 * next backslash. An unknown command or unreadable argument is dropped without an error, so
 * parsing cannot fail. The views from SplitFlowParagraphs point into the caller's normalised
 * string, which has to stay alive and unchanged while they are used.
 */
#include "text/flow_commands.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/pdf_limits.h"

namespace zorva {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A leading "+" is accepted where a "-" is; from_chars takes neither.
std::string_view WithoutPlus(std::string_view s) {
    // The plus stays when a second sign follows, so "+-5" is still refused instead of being read
    // as -5.
    if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    return s;
}

// An optional sign and digits, consumed entirely.
std::optional<int64_t> WholeDecimal(std::string_view s) {
    s = WithoutPlus(s);
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Demanding that the end is reached refuses "12pt"; a value beyond 64 bits fails through ec.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> WholeNumber(std::string_view s) {
    s = WithoutPlus(s);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan", which is why the finite test is needed.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Two hexadecimal digits, "1F" giving 31; a pair that is not read to its end, such as "1G", counts
// as 0.
int32_t HexPair(std::string_view s) {
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    return ec == std::errc() && end == s.data() + s.size() ? v : 0;
}

std::optional<int32_t> AlignmentOf(std::string_view name) {
    if (name == "al") return 0;
    if (name == "ac") return 1;
    if (name == "ar") return 2;
    if (name == "aj") return 3;
    return std::nullopt;
}

// Collects the paragraph while the commands are read.
class ParagraphReader {
public:
    explicit ParagraphReader(std::string_view text) : text_(text) {}

    FlowParagraph Read() {
        size_t i = 0;
        while (i < text_.size()) {
            const char c = text_[i];
            if (c != '\\') {
                AddText(c);
                ++i;
            } else if (i + 1 < text_.size() && text_[i + 1] == '\\') {
                AddText('\\');
                i += 2;
            } else {
                // Command returns a position beyond this backslash in each of its branches, so the
                // loop moves on. A lone backslash at the end gives an empty body and disappears.
                i = Command(i + 1);
            }
        }
        // The result is moved out, so a reader serves for one paragraph only.
        return std::move(out_);
    }

private:
    void AddText(char c) {
        // pieces starts with one empty string and only grows, so back() is valid from the first
        // character on.
        out_.pieces.back() += c;
        if (!IsBlank(c)) textSeen_ = true;
    }

    // Reads the command after a backslash at start; the position to go on from.
    size_t Command(size_t start) {
        size_t j = start;
        while (j < text_.size() && IsLetter(text_[j])) ++j;
        const std::string name = Lower(text_.substr(start, j - start));
        if (j > start && j < text_.size() && text_[j] == '#') {
            HashCommand(name);
            return j + 1;
        }
        if (j > start && j < text_.size() && text_[j] == '[') {
            const size_t close = text_.find(']', j + 1);
            const size_t argEnd = close == std::string_view::npos ? text_.size() : close;
            BracketCommand(name, text_.substr(j + 1, argEnd - j - 1));
            // Without a closing bracket the rest of the paragraph is the argument and none of it
            // becomes text.
            return close == std::string_view::npos ? text_.size() : close + 1;
        }
        // The third form takes its closing backslash with it: "\fs12\Hello" sets size 12 and goes
        // on at "H". With no further backslash the rest of the paragraph is swallowed as the body.
        const size_t close = text_.find('\\', start);
        const size_t end = close == std::string_view::npos ? text_.size() : close;
        SlashCommand(text_.substr(start, end - start));
        return close == std::string_view::npos ? text_.size() : close + 1;
    }

    // An alignment name overrides an earlier one in the same paragraph; "np" opens a new piece,
    // and text goes there from then on.
    void HashCommand(const std::string& name) {
        if (const auto a = AlignmentOf(name))
            out_.alignment = *a;
        else if (name == "np")
            out_.pieces.emplace_back();
    }

    // The "- " of "li" is appended directly and not through AddText, so a colour after it still
    // counts as coming before the text.
    void BracketCommand(const std::string& name, std::string_view arg) {
        if (name == "fs")
            SetSize(arg);
        else if (name == "fc")
            SetColor(arg);
        else if (name == "li")
            out_.pieces.back() += "- ";
        else if (name == "bm")
            out_.bookmark = std::string(arg);
    }

    // Two characters act like the "#" form, so "\ac\" centres just as "\ac#" does. Longer bodies
    // can only set size or colour, the argument starting at the third character.
    void SlashCommand(std::string_view body) {
        if (body.size() == 2) {
            HashCommand(Lower(body));
        } else if (body.size() > 2) {
            const std::string name = Lower(body.substr(0, 2));
            if (name == "fs") SetSize(body.substr(2));
            if (name == "fc") SetColor(body.substr(2));
        }
    }

    void SetSize(std::string_view arg) {
        const auto size = WholeNumber(arg);
        // A refused size leaves the one from an earlier command in place.
        if (size && *size > 0 && *size <= kMaxCoordinate) out_.fontSize = *size;
    }

    void SetColor(std::string_view arg) {
        const auto color = FlowParseColor(arg);
        if (!color) return;
        if (textSeen_)
            out_.colorAfter = *color;
        else
            out_.colorBefore = *color;
    }

    std::string_view text_;
    FlowParagraph out_;
    bool textSeen_ = false;
};

}  // namespace

FlowParagraph ParseFlowParagraph(std::string_view paragraph) { return ParagraphReader(paragraph).Read(); }

std::string TakeListMarker(std::string& text) {
    if (text.size() >= 2 && text[0] == '*' && text[1] == ' ') {
        text.erase(0, 2);
        return "-";
    }
    size_t digits = 0;
    while (digits < text.size() && IsDigit(text[digits])) ++digits;
    // The length test comes before the two reads behind the digits and keeps them in range. "12.
    // Item" gives "12." and leaves "Item"; "1.5" is no item, as no blank follows the dot.
    if (digits == 0 || digits + 2 > text.size() || text[digits] != '.' || text[digits + 1] != ' ') return {};
    std::string marker = text.substr(0, digits + 1);
    text.erase(0, digits + 2);
    return marker;
}

int32_t FlowParseInt(std::string_view text) {
    const auto v = WholeDecimal(TrimBlanks(text));
    // Reading 64 bits first lets a value such as 3000000000 be noticed and become 0 instead of
    // wrapping.
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(*v);
}

std::optional<uint32_t> FlowParseColor(std::string_view arg) {
    const size_t comma1 = arg.find(',');
    if (comma1 == std::string_view::npos) {
        // Decimal is tried before hexadecimal, so "123456" is a plain number. "FF8000" is no
        // decimal and is read as pairs, red lowest: 255 + 128 * 256 + 0 = 33023.
        if (const auto v = WholeDecimal(arg)) return static_cast<uint32_t>(*v);
        if (arg.size() < 6) return std::nullopt;
        return static_cast<uint32_t>(HexPair(arg.substr(0, 2)) + HexPair(arg.substr(2, 2)) * 256 +
                                     HexPair(arg.substr(4, 2)) * 65536);
    }
    const size_t comma2 = arg.find(',', comma1 + 1);
    if (comma2 == std::string_view::npos) return std::nullopt;
    // Anything from a third comma on is ignored.
    const size_t comma3 = arg.find(',', comma2 + 1);
    const std::string_view r = arg.substr(0, comma1);
    const std::string_view g = arg.substr(comma1 + 1, comma2 - comma1 - 1);
    const std::string_view b =
        arg.substr(comma2 + 1, (comma3 == std::string_view::npos ? arg.size() : comma3) - comma2 - 1);
    // Each part keeps its low 8 bits, so 256 becomes 0. "255,128,0" gives 33023, the same as
    // "FF8000".
    const auto part = [](std::string_view s) { return static_cast<uint32_t>(FlowParseInt(s)) & 0xFFu; };
    return part(r) | part(g) << 8 | part(b) << 16;
}

std::vector<std::string_view> SplitFlowParagraphs(std::string_view text, std::string& normalised) {
    normalised.clear();
    normalised.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normalised += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            normalised += text[i];
        }
    }
    std::vector<std::string_view> out;
    // The views are taken only now, when normalised no longer changes.
    const std::string_view all(normalised);
    size_t start = 0;
    for (;;) {
        const size_t lf = all.find('\n', start);
        if (lf == std::string_view::npos) {
            // The remainder is added even when empty, so an empty text still gives one paragraph.
            out.push_back(all.substr(start));
            return out;
        }
        out.push_back(all.substr(start, lf - start));
        start = lf + 1;
    }
}

}  // namespace zorva

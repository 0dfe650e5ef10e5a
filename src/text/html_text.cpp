/*
 * Turns marked-up text into runs of equal formatting and reads colours and tag attributes.
 * HtmlParser walks the text once: Tag changes the style counters and the colour stack or adds a
 * break, and Segment stamps the text between tags with the style in force at that point. Tags with
 * other names are dropped, while the text around them stays. Colours of font and span tags pass
 * through TagAttr and HtmlParseColor and share one stack.
 */
#include "text/html_text.h"

#include <array>
#include <charconv>
#include <optional>

namespace zorva {

namespace {

// Nesting is counted, not stacked; only colours keep a stack, which the
// host's text bounds.
constexpr size_t kMaxColorDepth = 4096;
// The longest name between "&" and ";", counting the "#" and "x" of a numeric reference. It keeps
// a stray "&" from searching the whole text.
constexpr size_t kMaxReferenceLength = 10;

char16_t LowerUnit(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string Lower(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out) c = LowerUnit(c);
    return out;
}

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsSpaceUnit(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

std::u16string_view TrimControl(std::u16string_view s) {
    while (!s.empty() && s.front() <= 0x20) s.remove_prefix(1);
    while (!s.empty() && s.back() <= 0x20) s.remove_suffix(1);
    return s;
}

// Nothing when a unit lies beyond ASCII; cutting such a unit to 8 bits could turn it into a valid
// digit.
std::optional<std::string> Ascii(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char16_t c : s) {
        if (c > 0x7F) return std::nullopt;
        out += static_cast<char>(c);
    }
    return out;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    c = LowerUnit(c);
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// A code point as UTF-16; nothing for values outside Unicode or surrogates.
void AppendCodePoint(std::u16string& out, int64_t cp) {
    if (cp <= 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
        return;
    }
    // Beyond 16 bits a surrogate pair is needed. For 0x1F600 the rest is 0xF600, which gives
    // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

// The number of a numeric reference: decimal, or hexadecimal after x.
std::optional<int64_t> ReferenceNumber(std::u16string_view digits) {
    int base = 10;
    if (!digits.empty() && (digits[0] == u'x' || digits[0] == u'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    const auto ascii = Ascii(digits);
    if (!ascii || ascii->empty()) return std::nullopt;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(ascii->data(), ascii->data() + ascii->size(), v, base);
    // The whole text must be digits of the base: "12a" is refused in decimal rather than read as
    // 12.
    if (ec != std::errc() || end != ascii->data() + ascii->size()) return std::nullopt;
    return v;
}

// Decodes the reference after an "&" at text[i]; the position after it, or
// i + 1 (a plain "&") when no ";" closes it in time.
size_t DecodeReference(std::u16string_view text, size_t i, std::u16string& out) {
    // The ";" may stand at most at i + 11, which leaves ten units for the name.
    const size_t limit = std::min(text.size(), i + 1 + kMaxReferenceLength + 1);
    size_t semi = i + 1;
    while (semi < limit && text[semi] != u';') ++semi;
    if (semi >= limit) {
        out += u'&';
        return i + 1;
    }
    const std::u16string_view name = text.substr(i + 1, semi - i - 1);
    static constexpr std::array<std::pair<std::u16string_view, char16_t>, 6> kNamed{
        {{u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u' '}}};
    const std::u16string lower = Lower(name);
    for (const auto& [n, c] : kNamed) {
        if (lower == n) {
            out += c;
            return semi + 1;
        }
    }
    if (!name.empty() && name[0] == u'#') {
        // A malformed number or an invalid code point adds nothing, yet the reference is consumed.
        if (const auto cp = ReferenceNumber(name.substr(1))) AppendCodePoint(out, *cp);
        return semi + 1;
    }
    // An unknown name is kept as typed, in its original letter case.
    out += u'&';
    out += name;
    out += u';';
    return semi + 1;
}

class HtmlParser {
public:
    std::vector<HtmlRun> Parse(std::u16string_view text) {
        size_t i = 0;
        while (i < text.size()) {
            if (text[i] == u'<') {
                const size_t close = text.find(u'>', i + 1);
                // A tag that is never closed takes the rest of the text, so none of it appears as
                // content.
                const size_t end = close == std::u16string_view::npos ? text.size() : close;
                Tag(text.substr(i + 1, end - i - 1));
                i = close == std::u16string_view::npos ? text.size() : close + 1;
            } else {
                const size_t next = std::min(text.find(u'<', i), text.size());
                Segment(text.substr(i, next - i));
                i = next;
            }
        }
        // Empties the parser, which therefore serves a single call; ParseHtmlRuns makes a new one
        // each time.
        return std::move(runs_);
    }

private:
    // The name ends at the first unit that is not a letter or digit, so "<br/>" reads as "br".
    // Opening and closing forms both break the line: "<p>a</p>" gives a break, "a" and another
    // break. An opening font or span pushes even when it names no colour (-1), so that its closing
    // tag removes its own entry and not an outer one.
    void Tag(std::u16string_view tag) {
        const bool closing = !tag.empty() && tag[0] == u'/';
        if (closing) tag.remove_prefix(1);
        size_t n = 0;
        while (n < tag.size() && IsAsciiAlnum(tag[n])) ++n;
        const std::u16string name = Lower(tag.substr(0, n));
        if (name == u"b" || name == u"strong")
            Depth(bold_, closing);
        else if (name == u"i" || name == u"em")
            Depth(italic_, closing);
        else if (name == u"u")
            Depth(underline_, closing);
        else if (name == u"br" || name == u"p" || name == u"div")
            LineBreak();
        else if (name == u"font")
            closing ? Pop() : Push(HtmlParseColor(TagAttr(tag, u"color")));
        else if (name == u"span")
            closing ? Pop() : Push(SpanColor(tag));
    }

    static int32_t SpanColor(std::u16string_view tag) {
        const std::u16string style = Lower(TagAttr(tag, u"style"));
        const size_t key = style.find(u"color");
        if (key == std::u16string::npos) return -1;
        const size_t colon = style.find(u':', key);
        if (colon == std::u16string::npos) return -1;
        const size_t semi = style.find(u';', colon + 1);
        // The value is a view into the local style text, so it must be parsed before returning.
        // For "color: #ff0000; x" it is " #ff0000", and HtmlParseColor trims the blank.
        const std::u16string_view value = std::u16string_view(style).substr(
            colon + 1, (semi == std::u16string::npos ? style.size() : semi) - colon - 1);
        return HtmlParseColor(value);
    }

    // Counts nesting, so in "<b><b>x</b>y</b>" the "y" is still bold. A stray closing tag stops at
    // 0 and cannot cancel a later opening one.
    static void Depth(int32_t& depth, bool closing) {
        if (closing) {
            if (depth > 0) --depth;
        } else if (depth < INT32_MAX) {
            ++depth;
        }
    }

    void Push(int32_t color) {
        if (colors_.size() < kMaxColorDepth)
            colors_.push_back(color);
        else
            ++overflow_;
    }

    // Pushes beyond the stack's limit were only counted, and they are the innermost ones, so they
    // are taken back first. Popping the stack first would lose outer colours too early.
    void Pop() {
        if (overflow_ > 0)
            --overflow_;
        else if (!colors_.empty())
            colors_.pop_back();
    }

    void LineBreak() {
        HtmlRun run;
        run.lineBreak = true;
        runs_.push_back(std::move(run));
    }

    // Folds each stretch of typed white space into one space while decoding references. Spaces at
    // the two sides of a tag are not folded together here; SplitWords does that.
    void Segment(std::u16string_view text) {
        std::u16string seg;
        for (size_t i = 0; i < text.size();) {
            const char16_t c = text[i];
            if (IsSpaceUnit(c)) {
                seg += u' ';
                while (i < text.size() && IsSpaceUnit(text[i])) ++i;
            } else if (c == u'&') {
                i = DecodeReference(text, i, seg);
            } else {
                seg += c;
                ++i;
            }
        }
        if (seg.empty()) return;
        const int32_t color = colors_.empty() ? -1 : colors_.back();
        if (!runs_.empty()) {
            HtmlRun& last = runs_.back();
            // Text of unchanged style joins the last run, so "a<i></i>b" becomes one run "ab" and
            // is later measured as one word instead of two.
            if (!last.lineBreak && last.bold == (bold_ > 0) && last.italic == (italic_ > 0) &&
                last.underline == (underline_ > 0) && last.color == color) {
                last.text += seg;
                return;
            }
        }
        runs_.push_back({std::move(seg), bold_ > 0, italic_ > 0, underline_ > 0, color, false});
    }

    std::vector<HtmlRun> runs_;
    int32_t bold_ = 0;
    int32_t italic_ = 0;
    int32_t underline_ = 0;
    std::vector<int32_t> colors_;
    size_t overflow_ = 0;
};

}  // namespace

std::vector<HtmlRun> ParseHtmlRuns(std::u16string_view text) { return HtmlParser().Parse(text); }

// Both forms give red in the low byte. "#F80" and "#FF8800" yield 0x0088FF; other lengths or a
// non-hex digit yield -1.
int32_t HtmlParseColor(std::u16string_view text) {
    text = TrimControl(text);
    if (!text.empty() && text[0] == u'#') {
        const std::u16string_view hex = text.substr(1);
        if (hex.size() != 3 && hex.size() != 6) return -1;
        int32_t digits[6] = {};
        for (size_t k = 0; k < hex.size(); ++k)
            if ((digits[k] = HexDigit(hex[k])) < 0) return -1;
        // Multiplying by 17 doubles a hex digit: 8 becomes 136, which is 0x88.
        if (hex.size() == 3) return digits[0] * 17 | digits[1] * 17 << 8 | digits[2] * 17 << 16;
        return (digits[0] * 16 + digits[1]) | (digits[2] * 16 + digits[3]) << 8 |
               (digits[4] * 16 + digits[5]) << 16;
    }
    // Values have blue in the high byte, the reverse of HTML's order, so red is 0x0000FF.
    static constexpr std::array<std::pair<std::u16string_view, int32_t>, 16> kNames{{
        {u"black", 0x000000},
        {u"white", 0xFFFFFF},
        {u"red", 0x0000FF},
        {u"green", 0x008000},
        {u"lime", 0x00FF00},
        {u"blue", 0xFF0000},
        {u"yellow", 0x00FFFF},
        {u"cyan", 0xFFFF00},
        {u"magenta", 0xFF00FF},
        {u"gray", 0x808080},
        {u"grey", 0x808080},
        {u"silver", 0xC0C0C0},
        {u"orange", 0x00A5FF},
        {u"navy", 0x800000},
        {u"purple", 0x800080},
        {u"maroon", 0x000080},
    }};
    const std::u16string lower = Lower(text);
    for (const auto& [name, value] : kNames)
        if (lower == name) return value;
    return -1;
}

std::u16string TagAttr(std::u16string_view tag, std::u16string_view name) {
    const std::u16string lowerTag = Lower(tag);
    // Lower changes units one for one, so a position in the lowered copy also holds in tag, and
    // the value is returned in its original letter case.
    const size_t at = lowerTag.find(Lower(name));
    if (name.empty() || at == std::u16string::npos) return {};
    size_t i = at + name.size();
    while (i < tag.size() && tag[i] != u'=' && tag[i] != u'<') ++i;
    if (i >= tag.size() || tag[i] != u'=') return {};
    ++i;
    while (i < tag.size() && tag[i] == u' ') ++i;
    if (i < tag.size() && (tag[i] == u'"' || tag[i] == u'\'')) {
        const char16_t quote = tag[i];
        // A missing end quote lets the value run to the end of the tag.
        const size_t end = tag.find(quote, i + 1);
        return std::u16string(
            tag.substr(i + 1, (end == std::u16string_view::npos ? tag.size() : end) - i - 1));
    }
    size_t end = i;
    while (end < tag.size() && tag[end] != u' ' && tag[end] != u'>') ++end;
    return std::u16string(tag.substr(i, end - i));
}

}  // namespace zorva

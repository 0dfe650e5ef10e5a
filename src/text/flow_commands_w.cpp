/*
 * Turns UTF-16 flowing text into three parallel lists holding the unit, font and colour of each
 * character. ParseFlowTextW goes over the text once and feeds a CharListBuilder, which stamps its
 * current font and colour on each unit pushed, so a switch affects only what follows it. Line ends
 * stay in the list as line feeds instead of splitting the text. A backslash that starts no command
 * is kept as text.
 */
#include "text/flow_commands_w.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "text/flow_commands.h"

namespace zorva {

namespace {

std::string LowByteText(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    // Units above 0xFF lose their high byte, so U+0141 becomes "A".
    for (char16_t c : text) out += static_cast<char>(c & 0xFF);
    return out;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Style flags: an optional sign, then decimal, or hexadecimal after "0x",
// "0X" or "$"; a number not read entirely counts as 0.
uint64_t ParseStyleFlags(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) negative = text[0] == '-', text.remove_prefix(1);
    int base = 10;
    if (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X") {
        base = 16, text.remove_prefix(2);
    } else if (!text.empty() && text[0] == '$') {
        base = 16, text.remove_prefix(1);
    }
    if (text.empty()) return 0;
    uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return 0;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    // A negative number wraps in 64 bits: "-1" sets all bits and so asks for bold and italic
    // together.
    return negative ? 0 - value : value;
}

class CharListBuilder {
public:
    CharListBuilder(int32_t startFont, uint32_t startColor)
        : startFont_(startFont), font_(startFont), color_(startColor) {}

    // The only place that adds to the lists, which keeps all three the same length.
    void Push(char16_t c) {
        list_.units.push_back(static_cast<uint16_t>(c));
        list_.fonts.push_back(font_);
        list_.colors.push_back(color_);
    }
    // An empty list counts as a line start, so a list item at the very beginning gets no line feed
    // before it.
    void LineFeedUnlessAtLineStart() {
        if (!list_.units.empty() && list_.units.back() != u'\n') Push(u'\n');
    }
    void SwitchFont(std::string_view arg, const FlowFontResolver& resolve) {
        const size_t colon = arg.find(':');
        const std::string family(arg.substr(0, colon));
        const uint64_t flags = colon == std::string_view::npos ? 0 : ParseStyleFlags(arg.substr(colon + 1));
        constexpr uint64_t kBoldBits = 0x2BC00000;
        // Bold needs all bits of kBoldBits, not just one of them. An empty resolver must not be
        // called, as std::function would throw.
        const int32_t index =
            resolve ? resolve(family, (flags & kBoldBits) == kBoldBits, (flags & 1) != 0) : -1;
        // A family that is not found returns to the starting font, not to the one in use before.
        font_ = index >= 0 ? index : startFont_;
    }
    void SetColor(std::string_view arg) {
        if (const std::optional<uint32_t> c = FlowParseColor(arg)) color_ = *c;
    }
    FlowCharList Take() { return std::move(list_); }

private:
    FlowCharList list_;
    int32_t startFont_;
    int32_t font_;
    uint32_t color_;
};

}  // namespace

int32_t FlowParseHexColor(std::string_view text) {
    // strtoll needs a terminated string, which a view does not promise.
    const std::string s(text);
    if (s.empty()) return 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 16);
    if (end == s.c_str() || *end != '\0') return 0;
    // Only the low 32 bits are kept, so "FFFFFFFF" comes out as -1.
    return static_cast<int32_t>(v);
}

FlowCharList ParseFlowTextW(std::u16string_view text, int32_t startFont, uint32_t startColor,
                            const FlowFontResolver& resolve) {
    CharListBuilder out(startFont, startColor);
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            out.Push(u'\n');
            i += (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
            continue;
        }
        if (c != u'\\' || i + 1 == n) {
            out.Push(c);
            ++i;
            continue;
        }
        if (text[i + 1] == u'\\') {
            out.Push(u'\\');
            i += 2;
            continue;
        }
        // This name has to be in capitals. "\FT[Helvetica:1]" asks for Helvetica in italic.
        // Without a closing bracket it falls to the general path below, where the rest of the text
        // is skipped.
        if (text.substr(i + 1, 3) == u"FT[") {
            const size_t close = text.find(u']', i + 4);
            if (close != std::u16string_view::npos) {
                out.SwitchFont(LowByteText(text.substr(i + 4, close - i - 4)), resolve);
                i = close + 1;
                continue;
            }
        }
        size_t j = i + 1;
        while (j < n && IsAsciiLetter(text[j])) ++j;
        // Only the backslash is pushed and reading goes on right behind it, so "C:\temp" comes
        // through unchanged.
        if (j == i + 1 || j == n || (text[j] != u'#' && text[j] != u'[')) {
            out.Push(u'\\');
            ++i;
            continue;
        }
        std::string name = LowByteText(text.substr(i + 1, j - i - 1));
        // Setting this bit lowers capitals; it is enough because the name holds only ASCII
        // letters.
        for (char& ch : name) ch = static_cast<char>(ch | 0x20);
        if (text[j] == u'#') {
            // Other names before "#" are consumed without effect.
            if (name == "el") out.LineFeedUnlessAtLineStart();
            i = j + 1;
            continue;
        }
        const size_t close = std::min(text.find(u']', j + 1), n);
        const std::u16string_view arg = text.substr(j + 1, close - j - 1);
        if (name == "li") {
            out.LineFeedUnlessAtLineStart();
            // The marker is what follows the first comma: "\li[20,-]" pushes "-" and a blank.
            // Without a comma only the line feed is added.
            if (const size_t comma = arg.find(u','); comma != std::u16string_view::npos) {
                for (char16_t m : arg.substr(comma + 1)) out.Push(m);
                out.Push(u' ');
            }
        } else if (name == "fc") {
            out.SetColor(LowByteText(arg));
        }
        // With no closing bracket close is n, so i becomes n + 1 and the loop ends.
        i = close + 1;
    }
    return out.Take();
}

}  // namespace zorva

/*
 * Turns SVG bytes into a flat vector of nodes and reads attributes, number lists and lengths out
 * of the raw tags. Nodes refer to one another by index and keep their start tag as text, so
 * attributes are searched for again on each GetAttr call. AttrF builds on GetAttr and leaves units
 * and percentages to the length parser, whose result depends on the length base in force at the
 * time of the call. ParseNums serves text that mixes letters and numbers.
 */
#include "vector/svg/svg_parse.h"

#include <array>
#include <cstdint>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "vector/svg/svg_values.h"

namespace zorva {

namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
// blanks.
inline bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }
inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The element name of a start tag: up to the first blank, '/' or '>', lower
// case, without a namespace prefix.
std::string TagNameOf(std::string_view tag) {
    std::string name;
    for (size_t i = 1; i < tag.size(); ++i) {
        const char c = tag[i];
        if (IsBlankByte(c) || c == '/' || c == '>') break;
        name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Cut after the first colon, so "svg:rect" becomes "rect".
    const size_t colon = name.find(':');
    if (colon != std::string::npos) name.erase(0, colon + 1);
    return name;
}

}  // namespace

std::vector<SvgNode> ParseSvgTree(std::string_view text, size_t start, bool* tooLong) {
    if (tooLong) *tooLong = false;
    std::vector<SvgNode> nodes;
    // Holds the indexes of the elements still unclosed, innermost last. Indexes are used because
    // push_back may move the nodes, which would leave pointers dangling.
    std::vector<int> open;  // an explicit stack: nesting depth costs no call stack
    size_t pos = start > 0 ? start - 1 : 0;
    while (pos < text.size()) {
        const size_t lt = text.find('<', pos);
        if (lt == std::string_view::npos) break;
        // Text goes to the innermost open element only. Runs before and after a child are joined:
        // "a", a child, then "c" leaves "ac" in the parent.
        if (!open.empty() && lt > pos)
            nodes[static_cast<size_t>(open.back())].charData.append(text.substr(pos, lt - pos));
        const size_t gt = text.find('>', lt + 1);
        // An unfinished tag ends the parse, and the nodes gathered so far are still returned.
        if (gt == std::string_view::npos) break;
        const std::string_view tag = text.substr(lt, gt - lt + 1);
        pos = gt + 1;
        if (tag.size() >= 2 && (tag[1] == '?' || tag[1] == '!')) continue;
        if (tag.size() >= 2 && tag[1] == '/') {
            if (open.empty()) continue;
            open.pop_back();
            if (open.empty()) break;  // the first element is complete
            continue;
        }
        // "<>" and "</>" are too short to close themselves: only a tag of at
        // least "<a/>" counts as self-closing.
        const bool selfClosing = tag.size() >= 3 && tag[tag.size() - 2] == '/';
        SvgNode node;
        // An over-long element is still pushed and linked below, so indexes and nesting stay
        // right; only its two strings remain empty.
        if (tag.size() <= kMaxSvgStartTagBytes) {
            node.tagName = TagNameOf(tag);
            node.startTag.assign(tag);
        } else if (tooLong) {
            *tooLong = true;
        }
        node.parentIndex = open.empty() ? -1 : open.back();
        // Indexes are stored as int, so the count is checked before the cast below can overflow.
        if (nodes.size() >= static_cast<size_t>(INT32_MAX)) break;
        const int index = static_cast<int>(nodes.size());
        nodes.push_back(std::move(node));
        // The parent is linked before the new node goes on the stack; after the push, open.back()
        // would be the node itself.
        if (!open.empty()) nodes[static_cast<size_t>(open.back())].childIndexes.push_back(index);
        if (selfClosing) {
            if (open.empty()) break;  // the first element was empty
            continue;
        }
        open.push_back(index);
    }
    return nodes;
}

// Finds the name by plain search and then tests what surrounds each hit. The value is cleared
// first, so it must not be the string that startTag views.
bool GetAttr(std::string_view startTag, std::string_view name, std::string& value) {
    value.clear();
    if (name.empty()) return false;
    size_t from = 0;
    while (from < startTag.size()) {
        const size_t at = startTag.find(name, from);
        if (at == std::string_view::npos) return false;
        // Set before the tests, so every rejected hit resumes one byte further on and the loop
        // must end.
        from = at + 1;
        // Only a name after a blank counts: a search for "x" passes over the one in "rx". The test
        // for '=' below likewise rejects "x1".
        if (at > 0 && !IsBlankByte(startTag[at - 1])) continue;
        size_t i = at + name.size();
        if (i >= startTag.size()) return false;  // nothing follows the name
        while (i < startTag.size() && IsBlankByte(startTag[i])) ++i;
        if (i >= startTag.size() || startTag[i] != '=') continue;
        ++i;
        while (i < startTag.size() && IsBlankByte(startTag[i])) ++i;
        if (i >= startTag.size()) return false;
        const char quote = startTag[i];
        if (quote != '"' && quote != '\'') continue;
        ++i;
        // Without a closing quote the value runs to the end of the tag.
        const size_t close = startTag.find(quote, i);
        value.assign(
            startTag.substr(i, close == std::string_view::npos ? std::string_view::npos : close - i));
        return true;
    }
    return false;
}

// Splits the text into letters and numbers, treating other bytes as separators. "M10-5.5e1" gives
// the numbers 10 and -55, and commands holds 'M' followed by two zero bytes.
void ParseNums(std::string_view text, std::vector<double>& numbers, std::string& commands) {
    numbers.clear();
    commands.clear();
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (IsAsciiLetter(c)) {
            commands += c;
            ++i;
            continue;
        }
        if (!(IsDigit(c) || c == '+' || c == '-' || c == '.')) {
            ++i;
            continue;
        }
        const size_t tokenStart = i;
        // A sign is accepted only at the start of a token, so the minus in "10-5" begins a second
        // number.
        if (c == '+' || c == '-') ++i;
        while (i < n && (IsDigit(text[i]) || text[i] == '.')) ++i;
        if (i < n && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
            while (i < n && IsDigit(text[i])) ++i;
        }
        double v = 0;
        // An unreadable token still counts as a 0, which keeps one entry in numbers for each zero
        // byte in commands.
        if (!TryStrToFloatInv(text.substr(tokenStart, i - tokenStart), v)) v = 0;
        numbers.push_back(v);
        commands += '\0';
    }
}

// The attribute name also picks what a percentage refers to: width="50%" under a base 200 wide
// gives 100. An unreadable value yields def just as a missing one does.
double AttrF(std::string_view startTag, std::string_view name, double def) {
    std::string value;
    if (!GetAttr(startTag, name, value)) return def;
    double v = 0;
    return TryParseLength(value, PercentBaseOf(name), v) ? v : def;
}

bool IsSvgDefTag(std::string_view tagName) {
    // Names are in lower case to match TagNameOf. The size must equal the number of entries: a
    // spare slot would be an empty view and match the empty name of an over-long element.
    static constexpr std::array<std::string_view, 15> kDefTags{
        "defs",     "symbol",         "pattern",        "marker", "clippath",
        "mask",     "lineargradient", "radialgradient", "title",  "desc",
        "metadata", "style",          "script",         "filter", "font"};
    for (std::string_view t : kDefTags)
        if (t == tagName) return true;
    return false;
}

}  // namespace zorva

/*
 * Converts the attribute text of a report definition to typed values, and typed values back to
 * text. Each reader fetches the text through XmlNode::AttrValue and returns the caller's default
 * when the attribute is missing. The number, color and alignment readers also trim the text first
 * and return the default when the rest cannot be read. Readers therefore report no errors; code
 * that must refuse a definition calls FmtErr, which throws.
 */
#include "report/rpt_xml_rules.h"

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "report/rpt_error.h"

namespace zorva::rptxml {
namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The result is a view into the caller's string, so that string must outlive it; the readers keep
// theirs in a local.
std::string_view TrimWhite(std::string_view s) {
    while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
    return s;
}

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, count as
// below 0x20 and be trimmed.
std::string_view TrimControl(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A word of the table, or a decimal number from 0 to `max` (the alignments).
bool AlignValue(std::string_view text, const std::string_view* words, const int32_t* numbers, size_t count,
                int64_t max, int32_t& out) {
    // Words are tried before numbers, and two words may share a number.
    for (size_t i = 0; i < count; ++i) {
        if (dstr::SameText(text, words[i])) {
            out = numbers[i];
            return true;
        }
    }
    int64_t v = 0;
    // The range is checked at 64 bits, before narrowing; otherwise 4294967297 would pass as 1.
    if (!TryStrToInt64(text, v) || v < 0 || v > max) return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

int32_t AttrI(const XmlNode& node, std::string_view name, int32_t def) {
    std::string value;
    int64_t v = 0;
    if (!node.AttrValue(name, value) || !TryStrToInt64(TrimWhite(value), v)) return def;
    // For example, 4294967295 becomes -1 and 4294967297 becomes 1.
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

double AttrF(const XmlNode& node, std::string_view name, double def) {
    std::string value;
    double v = 0;
    if (!node.AttrValue(name, value) || !TryStrToFloatInv(TrimWhite(value), v)) return def;
    return v;
}

bool AttrB(const XmlNode& node, std::string_view name, bool def) {
    std::string value;
    if (!node.AttrValue(name, value)) return def;
    // The value is not trimmed, so " 1" with a leading blank is false, even when the default is
    // true.
    return value == "1" || dstr::SameText(value, "true");
}

PackedColor AttrC(const XmlNode& node, std::string_view name, PackedColor def) {
    std::string value;
    if (!node.AttrValue(name, value)) return def;
    std::string_view digits = TrimWhite(value);
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
    // Reached by blank text and by a bare 0x, which has no digits left.
    if (digits.empty()) return def;
    // Wrapping arithmetic keeps exactly the low 32 bits of a longer number.
    uint32_t v = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        // One bad character rejects the whole value: 12G4 gives the default, not 0x12.
        if (d < 0) return def;
        v = v * 16u + static_cast<uint32_t>(d);
    }
    return v;
}

TRptHAlign AttrHAlign(const XmlNode& node, std::string_view name, TRptHAlign def) {
    static constexpr std::string_view kWords[] = {"left", "center", "right", "justify"};
    static constexpr int32_t kNumbers[] = {0, 1, 2, 3};
    std::string value;
    int32_t v = 0;
    if (!node.AttrValue(name, value) || !AlignValue(TrimControl(value), kWords, kNumbers, 4, 3, v))
        return def;
    return static_cast<TRptHAlign>(v);
}

TRptVAlign AttrVAlign(const XmlNode& node, std::string_view name, TRptVAlign def) {
    static constexpr std::string_view kWords[] = {"top", "middle", "center", "bottom"};
    // Both middle and center mean 1, so the highest number accepted is 2, not 3.
    static constexpr int32_t kNumbers[] = {0, 1, 1, 2};
    std::string value;
    int32_t v = 0;
    if (!node.AttrValue(name, value) || !AlignValue(TrimControl(value), kWords, kNumbers, 4, 2, v))
        return def;
    return static_cast<TRptVAlign>(v);
}

std::string AttrText(const XmlNode& node, std::string_view name, std::string_view def) {
    std::string value;
    if (!node.AttrValue(name, value)) return std::string(def);
    return value;
}

std::string IntToHex(uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The body runs once even for zero, which gives "0" rather than an empty string.
    do {
        out.insert(out.begin(), kHex[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    // Testing digits > 0 first keeps a negative count from turning into a huge size. With 8
    // digits, 0x1A gets six zeros: 0000001A.
    if (digits > 0 && out.size() < static_cast<size_t>(digits))
        out.insert(out.begin(), static_cast<size_t>(digits) - out.size(), '0');
    return out;
}

std::string FloatText(double value) { return FloatToStrInv(value); }

std::string IntText(int64_t value) { return IntToStr(value); }

void FmtErr(int32_t code, const std::string& context, const std::string& message) {
    throw ERptFormatError(code, context, message);
}

}  // namespace zorva::rptxml

// Writing content programs back as text, and the string codecs of PDF syntax.

#include "content/psr_serialize.h"

#include <cmath>

#include "foundation/number_text.h"
#include "foundation/pdf_chars.h"

namespace zorva {

namespace {

// A name byte that a reader would take for the end of the name or for an
// escape: written as #xx so the name reads back as the same bytes.
bool NameByteNeedsEscape(unsigned char c) { return c < 0x21 || c > 0x7E || c == '#' || IsPdfDelimiter(c); }

// Shared by the #xx escapes of names and by PsrHexEncode: a byte's upper four bits pick the first
// digit, its lower four the second.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The digit's value from 0 to 15 in either case, or -1 for any other byte, which PsrHexDecode uses
// to pass over whitespace and stray characters.
int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Appends to the caller's buffer and never clears it, so arrays and dictionaries write their items
// by calling it again on the same string.
void AppendOperand(std::string& out, const PsrOperand& o) {
    switch (o.kind) {
        case kPsrNumber:
            out += PsrFmtNum(o.num);
            break;
        case kPsrString:
            out += '(';
            for (const char ch : o.str) {
                // A raw carriage return would read back as a line feed.
                if (ch == '\r') {
                    out += "\\r";
                    continue;
                }
                // Each parenthesis is escaped, even a balanced one, so the string's own
                // parentheses never have to be counted to know where it ends.
                if (ch == '(' || ch == ')' || ch == '\\') out += '\\';
                out += ch;
            }
            out += ')';
            break;
        case kPsrName:
            out += '/';
            for (const char ch : o.str) {
                const auto c = static_cast<unsigned char>(ch);
                // The unsigned copy matters here: the shifts below need a value from 0 to 255. A
                // space, 0x20, comes out as #20.
                if (NameByteNeedsEscape(c)) {
                    out += '#';
                    out += kHexDigits[c >> 4];
                    out += kHexDigits[c & 15];
                } else {
                    out += ch;
                }
            }
            break;
        case kPsrBool:
            out += o.boolValue ? "true" : "false";
            break;
        case kPsrNull:
            out += "null";
            break;
        case kPsrArray:
            out += '[';
            for (size_t i = 0; i < o.items.size(); ++i) {
                if (i) out += ' ';
                AppendOperand(out, o.items[i]);
            }
            out += ']';
            break;
        case kPsrDict:
            out += "<<";
            // Items alternate between key and value. The bound i + 1 leaves out a last key without
            // a value and also copes with an empty list.
            for (size_t i = 0; i + 1 < o.items.size(); i += 2) {
                // Only a name can be a key; a pair without one is left out.
                if (o.items[i].kind != kPsrName) continue;
                if (i) out += ' ';
                AppendOperand(out, o.items[i]);
                out += ' ';
                AppendOperand(out, o.items[i + 1]);
            }
            out += ">>";
            break;
        // An unknown kind adds nothing, not even a placeholder; the caller still writes its
        // separating space.
        default:
            break;
    }
}

// Looks at the operator's direct operands only; a dictionary nested in an array does not count.
bool HasDict(const PsrOp& op) {
    for (const PsrOperand& o : op.operands)
        if (o.kind == kPsrDict) return true;
    return false;
}

// A BDC or DP built with its tag alone would be invalid content, so it gets
// an empty property list.
bool LostPropertyList(const PsrOp& op) {
    return (op.op == "BDC" || op.op == "DP") && op.operands.size() == 1 && !HasDict(op);
}

}  // namespace

// Three results are possible: "0" for what has no number syntax, plain integers, and decimals with
// their trailing zeros cut, so 0.5 gives "0.5" and not "0.5000000000".
std::string PsrFmtNum(double x) {
    if (!std::isfinite(x)) return "0";
    // Integers within the int64 range without a point; -0.0 gives 0.
    if (x == std::trunc(x) && std::fabs(x) < 9.0e18) return IntToStr(TruncToInt64(x));
    // Whole values too large for the integer branch also arrive here; their decimals are all zeros
    // and are trimmed away again.
    std::string text = FloatToFixedInv(x, 10);
    const size_t point = text.find('.');
    if (point != std::string::npos) {
        size_t end = text.size();
        while (end > point + 1 && text[end - 1] == '0') --end;
        // With nothing but zeros behind the point, the point goes too: 1.00000000001 is rounded to
        // "1.0000000000" and ends as "1".
        if (end == point + 1) --end;
        text.resize(end);
    }
    // A value below the last decimal came out as "-0".
    if (text == "-0") return "0";
    return text;
}

std::string PsrSerOperand(const PsrOperand& operand) {
    std::string out;
    AppendOperand(out, operand);
    return out;
}

// Each operator is built in a line buffer that is reused, then added to the result. Inline images
// take a branch of their own, which ignores mcid.
std::string PsrSerProgram(const std::vector<PsrOp>& program) {
    std::string result;
    std::string line;
    for (const PsrOp& op : program) {
        line.clear();
        if (op.inlineImage) {
            line += "BI ";
            for (const PsrOperand& o : op.operands) {
                AppendOperand(line, o);
                line += ' ';
            }
            line += "ID ";
            // The data goes out byte for byte. Escaping it would change the image, as a reader
            // takes what follows the single space behind ID as raw data.
            line += op.inlineData;
            line += "\nEI\n";
            result += line;
            continue;
        }
        for (const PsrOperand& o : op.operands) {
            AppendOperand(line, o);
            line += ' ';
        }
        // A parsed operator carries its marked-content id in its dictionary
        // operand; one built with only an id gets a dictionary holding it.
        if (op.mcid != -1 && !HasDict(op))
            line += "<</MCID " + IntToStr(op.mcid) + ">> ";
        else if (LostPropertyList(op))
            line += "<<>> ";
        // The keyword comes last because content syntax is postfix: operands, including a property
        // list added above, must precede it.
        line += op.op;
        line += '\n';
        result += line;
    }
    return result;
}

// Copies plain bytes and resolves each backslash sequence in one pass; i always stands at the
// start of the next unread byte or sequence.
std::string PsrUnescapeLit(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        // A backslash at the very end has nothing to escape and is kept; reading on would run past
        // the view.
        if (i + 1 >= s.size()) {
            out += '\\';
            break;
        }
        const char n = s[i + 1];
        // One to three octal digits form a byte: \053 gives 5 * 8 + 3 = 43, a plus sign. A fourth
        // digit is ordinary text, so \0534 gives "+4".
        if (n >= '0' && n <= '7') {
            int value = 0;
            size_t j = i + 1;
            for (int digits = 0; digits < 3 && j < s.size() && s[j] >= '0' && s[j] <= '7'; ++digits, ++j)
                value = value * 8 + (s[j] - '0');
            // Three digits can reach 511, so only the low eight bits are kept: \777 gives 255.
            out += static_cast<char>(value & 0xFF);
            i = j;
            continue;
        }
        switch (n) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            default:
                out += n;
                break;
        }
        i += 2;
    }
    return out;
}

// Unlike the string case of AppendOperand, this also escapes tabs and line feeds, so the result
// holds no raw line break.
std::string PsrEscapeLit(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '(':
            case ')':
            case '\\':
                out += '\\';
                out += c;
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::string PsrHexDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size() / 2 + 1);
    // The first digit of a pair waits here; -1 means that none is waiting, since 0 is a valid
    // digit.
    int high = -1;
    for (const char ch : s) {
        const int v = HexValue(static_cast<unsigned char>(ch));
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>((high << 4) | v);
            high = -1;
        }
    }
    // An odd last digit counts as if a 0 followed it: "486" gives the bytes 0x48 and 0x60.
    if (high >= 0) out += static_cast<char>(high << 4);
    return out;
}

std::string PsrHexEncode(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (const char ch : s) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside the digit
        // table without this cast.
        const auto c = static_cast<unsigned char>(ch);
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 15];
    }
    return out;
}

// Works on units, not characters, so a character outside the basic plane, stored as a surrogate
// pair, becomes two question marks.
std::string UniToLatin1(std::u16string_view u) {
    std::string out;
    out.reserve(u.size());
    for (const char16_t unit : u) out += unit <= 0xFF ? static_cast<char>(unit) : '?';
    return out;
}

int32_t BytesIndexOf(std::string_view needle, std::string_view haystack, int32_t start) {
    if (start < 1 || needle.empty() || needle.size() > haystack.size()) return 0;
    const size_t from = static_cast<size_t>(start) - 1;
    // The subtraction cannot wrap, because the line above has ruled out a needle longer than the
    // haystack.
    if (from > haystack.size() - needle.size()) return 0;
    const size_t at = haystack.find(needle, from);
    // A position beyond the int32 range cannot be answered.
    if (at == std::string_view::npos || at >= static_cast<size_t>(INT32_MAX)) return 0;
    // Turns the 0-based index into a position: "ab" in "abcab" from start 2 is found at index 3
    // and gives 4.
    return static_cast<int32_t>(at + 1);
}

std::string BytesReplaceAll(std::string_view subject, std::string_view from, std::string_view to) {
    // An empty from would match at every position without moving pos on, and the loop below would
    // not end.
    if (from.empty() || from.size() > subject.size()) return std::string(subject);
    std::string out;
    out.reserve(subject.size());
    size_t pos = 0;
    for (;;) {
        const size_t at = subject.find(from, pos);
        if (at == std::string_view::npos) break;
        out.append(subject.substr(pos, at - pos));
        out.append(to);
        // The search resumes behind the match in the subject, so inserted text is not searched
        // again: "aa" to "a" turns "aaa" into "aa".
        pos = at + from.size();
    }
    out.append(subject.substr(pos));
    return out;
}

}  // namespace zorva

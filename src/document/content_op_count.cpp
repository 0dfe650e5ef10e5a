#include "document/content_op_count.h"

#include <cstddef>
#include <string>

#include "foundation/pdf_chars.h"

namespace zorva {

namespace {

bool IsSpace(std::string_view s, size_t i) { return IsPdfWhitespace(static_cast<uint8_t>(s[i])); }

bool IsRegularAt(std::string_view s, size_t i) {
    const auto b = static_cast<uint8_t>(s[i]);
    return !IsPdfWhitespace(b) && !IsPdfDelimiter(b);
}

// i stands after "ID": returns the position after the end marker of the
// image data, read as the content parser reads it (one separator byte, then
// up to "EI" between white space or the end).
size_t SkipInlineImageData(std::string_view s, size_t i) {
    const size_t n = s.size();
    if (i >= n) return n;
    const size_t start = ++i;
    for (; i < n; ++i) {
        if (s[i] != 'E' || (i > start && !IsSpace(s, i - 1))) continue;
        if (i + 1 < n && s[i + 1] == 'I' && (i + 2 == n || IsSpace(s, i + 2))) return i + 2 < n ? i + 3 : n;
    }
    return n;
}

// Calls onKeyword for every operator keyword of the content in order, as the
// content parser finds them: strings, hexadecimal strings, comments, names
// and inline image data are passed over, and so are keywords inside arrays,
// dictionaries and an inline image's dictionary.
template <typename F>
void ForEachKeyword(std::string_view s, F&& onKeyword) {
    const size_t n = s.size();
    size_t i = 0;
    bool inImageDict = false;
    // '[' and '<' for the arrays and dictionaries open around the position;
    // inside a dictionary brackets are not counted, as the parser skips it.
    std::string nesting;
    const auto inDict = [&] { return !nesting.empty() && nesting.back() == '<'; };
    while (i < n) {
        const char c = s[i];
        const bool pair = i + 1 < n && s[i + 1] == c;
        if (IsSpace(s, i)) {
            ++i;
        } else if (c == '%') {
            while (i < n && s[i] != '\n' && s[i] != '\r') ++i;
        } else if (c == '(') {
            int depth = 0;
            for (++i; i < n; ++i) {
                if (s[i] == '\\') {
                    ++i;
                } else if (s[i] == '(') {
                    ++depth;
                } else if (s[i] == ')' && depth-- == 0) {
                    ++i;
                    break;
                }
            }
        } else if (c == '<' && pair) {
            nesting.push_back('<');
            i += 2;
        } else if (c == '>' && pair) {
            if (inDict()) nesting.pop_back();
            i += 2;
        } else if (c == '<') {
            while (i < n && s[i] != '>') ++i;
            ++i;
        } else if (c == '[') {
            if (!inDict()) nesting.push_back('[');
            ++i;
        } else if (c == ']') {
            if (!nesting.empty() && !inDict()) nesting.pop_back();
            ++i;
        } else if (c == '/') {
            // "#" takes the two bytes after it whatever they are, as the
            // lexer reads an escape.
            for (++i; i < n && IsRegularAt(s, i);) i += s[i] == '#' ? 3 : 1;
        } else if (!IsRegularAt(s, i) && c != ')' && c != '{' && c != '}') {
            ++i;  // a lone '>'
        } else {
            // A stray ")", "{" or "}" begins a keyword, as the lexer reads it.
            const size_t start = i++;
            while (i < n && IsRegularAt(s, i)) ++i;
            const std::string_view word = s.substr(start, i - start);
            if (!nesting.empty()) continue;
            if (inImageDict) {
                if (word == "ID") {
                    inImageDict = false;
                    i = SkipInlineImageData(s, i);
                }
            } else if (word == "BI") {
                inImageDict = true;
            } else {
                onKeyword(word);
            }
        }
    }
}

}  // namespace

int32_t CountContentOp(std::string_view content, char op) {
    int32_t count = 0;
    const std::string_view wanted(&op, 1);
    ForEachKeyword(content, [&](std::string_view word) { count += word == wanted ? 1 : 0; });
    return count;
}

int32_t OpenMarkedContent(std::string_view content) {
    int32_t open = 0;
    ForEachKeyword(content, [&](std::string_view word) {
        if (word == "BMC" || word == "BDC")
            ++open;
        else if (word == "EMC" && open > 0)
            --open;
    });
    return open;
}

}  // namespace zorva

#include "document/content_op_count.h"

#include <cstddef>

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

// Calls onKeyword for every keyword token of the content in order; strings,
// hexadecimal strings, comments, names and inline image data are passed over,
// as are the keywords of an inline image's dictionary.
template <typename F>
void ForEachKeyword(std::string_view s, F&& onKeyword) {
    const size_t n = s.size();
    size_t i = 0;
    bool inImageDict = false;
    while (i < n) {
        const char c = s[i];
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
        } else if (c == '<' && i + 1 < n && s[i + 1] != '<') {
            while (i < n && s[i] != '>') ++i;
            ++i;
        } else if (c == '/') {
            for (++i; i < n && IsRegularAt(s, i);) ++i;
        } else if (!IsRegularAt(s, i) && c != ')' && c != '{' && c != '}') {
            ++i;
        } else {
            // A stray ")", "{" or "}" begins a keyword, as the lexer reads it.
            const size_t start = i++;
            while (i < n && IsRegularAt(s, i)) ++i;
            const std::string_view word = s.substr(start, i - start);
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

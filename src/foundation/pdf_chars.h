#pragma once

#include <cstdint>

namespace zorva {

// The character classes of PDF syntax, shared by every reader and writer of
// PDF text.

inline bool IsPdfWhitespace(uint8_t b) {
    return b == 0 || b == 9 || b == 10 || b == 12 || b == 13 || b == 32;
}

inline bool IsPdfDelimiter(uint8_t b) {
    switch (b) {
        case '%':
        case '(':
        case ')':
        case '/':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
            return true;
        default:
            return false;
    }
}

}  // namespace zorva

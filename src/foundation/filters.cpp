/*
 * Converts bytes to and from base-85 text, hexadecimal text and run-length records. Each function
 * works on a whole string and keeps no state between calls. The encoders close their output with
 * an end mark; the decoders stop there or at the end of the input, and ignore what follows the
 * mark. The text decoders discard all output on a bad character, while the run-length decoder
 * keeps what it has expanded.
 */
#include "foundation/filters.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zorva {

namespace {

// Place 0 is the most significant digit: 86 is 1 x 85 + 1, so places 3 and 4 give 1 and the others
// 0.
int Ascii85Digit(uint32_t value, int place) {
    static constexpr uint32_t kPowers[5] = {52200625, 614125, 7225, 85, 1};
    return static_cast<int>(value / kPowers[place] % 85);
}

bool IsFilterSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Appends the first count bytes of a base-85 group, most significant first.
void AppendGroup(std::string& out, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<char>(value >> (24 - 8 * i)));
}

// Completes a group of n (2..5) digits with "u" and stores its value; false when
// it exceeds four bytes.
bool GroupValue(const std::array<uint8_t, 5>& digits, int n, uint32_t& value) {
    // Five digits of 84 make 4437053124, more than 32 bits hold, so the sum is checked in 64.
    uint64_t v = 0;
    // Filling with the highest digit keeps the leading bytes intact. The byte 0x41 is encoded as
    // digits 20 and 75; filled with 84 they give 0x41 back as the top byte, while zeros would give
    // 0x40.
    for (int i = 0; i < 5; ++i) v = v * 85 + (i < n ? digits[i] : 84);
    if (v > UINT32_MAX) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

std::string Ascii85Encode(const std::string& data) {
    std::string out;
    out.reserve(data.size() / 4 * 5 + 7);
    for (size_t pos = 0; pos < data.size(); pos += 4) {
        int n = static_cast<int>(std::min<size_t>(4, data.size() - pos));
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 8 | (i < n ? static_cast<uint8_t>(data[pos + i]) : 0u);
        }
        // Only a full group may become "z", which decodes to four bytes; a single zero byte is
        // written as "!!".
        if (n == 4 && value == 0) {
            out.push_back('z');
            continue;
        }
        for (int place = 0; place <= n; ++place)
            out.push_back(static_cast<char>('!' + Ascii85Digit(value, place)));
    }
    out += "~>";
    return out;
}

std::string Ascii85Decode(std::string_view data) {
    std::string out;
    // Five digits make four bytes; sized once, a large image is not copied as it grows.
    out.reserve(data.size() / 5 * 4 + 4);
    std::array<uint8_t, 5> digits{};
    int n = 0;
    uint32_t value = 0;
    for (char c : data) {
        if (c == '~') break;
        if (IsFilterSpace(c)) continue;
        // Inside a group "z" falls through to the range check, which refuses it.
        if (c == 'z' && n == 0) {
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u') return {};
        digits[n++] = static_cast<uint8_t>(c - '!');
        if (n == 5) {
            if (!GroupValue(digits, 5, value)) return {};
            AppendGroup(out, value, 4);
            n = 0;
        }
    }
    // The n digits left over carry n - 1 bytes, so a single one adds nothing.
    if (n >= 2) {
        if (!GroupValue(digits, n, value)) return {};
        AppendGroup(out, value, n - 1);
    }
    return out;
}

std::string AsciiHexEncode(const std::string& data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 2 + 1);
    for (char c : data) {
        uint8_t byte = static_cast<uint8_t>(c);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 15]);
    }
    out.push_back('>');
    return out;
}

std::string AsciiHexDecode(std::string_view data) {
    std::string out;
    out.reserve(data.size() / 2);
    int high = -1;
    for (char c : data) {
        if (c == '>') break;
        if (IsFilterSpace(c)) continue;
        int digit = HexValue(c);
        if (digit < 0) return {};
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<char>(high << 4 | digit));
            high = -1;
        }
    }
    // "414" gives the bytes 0x41 and 0x40.
    if (high >= 0) out.push_back(static_cast<char>(high << 4));
    return out;
}

std::string RunLengthEncode(const std::string& data) {
    std::string out;
    size_t n = data.size();
    size_t pos = 0;
    while (pos < n) {
        size_t run = 1;
        while (pos + run < n && run < 128 && data[pos + run] == data[pos]) ++run;
        // A run record takes two bytes, so a pair would save nothing. Runs give length bytes 254
        // down to 129 and literals 0 to 127, which leaves 128 free as the end mark.
        if (run >= 3) {
            out.push_back(static_cast<char>(257 - run));
            out.push_back(data[pos]);
            pos += run;
            continue;
        }
        // A literal stops before the next pair of equal bytes, which may open a run.
        size_t end = pos + 1;
        while (end < n && end - pos < 128 && !(end + 1 < n && data[end] == data[end + 1])) ++end;
        out.push_back(static_cast<char>(end - pos - 1));
        out.append(data, pos, end - pos);
        pos = end;
    }
    out.push_back(static_cast<char>(128));
    return out;
}

std::string RunLengthDecode(std::string_view data) {
    std::string out;
    size_t pos = 0;
    while (pos < data.size()) {
        uint8_t length = static_cast<uint8_t>(data[pos++]);
        if (length == 128) break;
        // The bytes 2, "abc", 254, "x" expand to "abcxxx". A literal cut short by the end of the
        // input keeps the bytes present; a run without its byte adds nothing.
        if (length < 128) {
            size_t count = std::min<size_t>(length + 1u, data.size() - pos);
            out.append(data, pos, count);
            pos += count;
        } else if (pos < data.size()) {
            out.append(257u - length, data[pos++]);
        }
    }
    return out;
}

}  // namespace zorva

/*
 * Takes Type 1 font files apart. ParsePFB and ParsePFA remove the file's container and give one
 * program string with the lengths of its clear-text, encrypted and trailer parts. The remaining
 * parsers find names, encodings, subroutines, charstrings and widths by text search, without
 * executing any PostScript, and use the byte counts written in the text to step over binary data.
 * They need readable text, so an encrypted part has to pass through Type1Decrypt before /Subrs or
 * /CharStrings can be found in it. ReadLenIV supplies the lenIV that the charstring parsers take.
 */
#include "fonts/type1_program.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <limits>

namespace zorva {

namespace {

bool IsWhite(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
// The container level also treats NUL as white; the scanners of the font text do not.
bool IsPfaWhite(char c) { return IsWhite(c) || c == '\0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Goes through unsigned, as a plain char of 128 or more may be negative and would spoil
// comparisons and shifts.
uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

size_t SkipWhite(std::string_view text, size_t i) {
    while (i < text.size() && IsWhite(text[i])) ++i;
    return i;
}

// A run of decimal digits at i: its value (saturated, so that a huge count
// is simply too large for the text) and the position after it; -1 for none.
int64_t ReadDigits(std::string_view text, size_t& i) {
    const size_t start = i;
    int64_t value = 0;
    while (i < text.size() && IsDigit(text[i])) {
        // From 2^40 on the value stops growing while its digits are still consumed, so i ends
        // after the whole run. The result stays near 1.1e13 at most, far from overflowing int64_t.
        if (value < (int64_t{1} << 40)) value = value * 10 + (text[i] - '0');
        ++i;
    }
    return i == start ? -1 : value;
}

size_t TokenEnd(std::string_view text, size_t i) {
    while (i < text.size() && !IsWhite(text[i])) ++i;
    return i;
}

// The two customary names of the procedure that reads a charstring's bytes. An entry using another
// name is not recognised and gets skipped.
bool IsReadToken(std::string_view token) { return token == "RD" || token == "-|"; }

// Every failure leaves the outputs empty.
bool Fail(std::string& program, int32_t& length1, int32_t& length2, int32_t& length3) {
    program.clear();
    length1 = length2 = length3 = 0;
    return false;
}

// Glyphs and subroutines read from one program. Real programs hold a few
// thousand; entries of a few bytes each would otherwise cost far more in
// their lists than in the text.
constexpr size_t kMaxEntries = 65536;

// Walks the CharStrings dictionary: the glyph name and its still encrypted
// bytes of every entry that can be read.
bool ScanCharStrings(std::string_view text,
                     const std::function<void(std::string_view, std::string_view)>& visit) {
    const size_t dict = text.find("/CharStrings");
    if (dict == std::string_view::npos) return false;
    size_t i = dict + std::strlen("/CharStrings");
    // Counts the entries handed to visit; slashes that turn out not to start an entry do not use
    // up the limit.
    for (size_t visited = 0; visited < kMaxEntries;) {
        const size_t slash = text.find('/', i);
        if (slash == std::string_view::npos) break;
        size_t j = slash + 1;
        while (j < text.size() && !IsWhite(text[j]) && text[j] != '/') ++j;
        const std::string_view name = text.substr(slash + 1, j - slash - 1);
        j = SkipWhite(text, j);
        if (j >= text.size()) break;
        const int64_t count = ReadDigits(text, j);
        // A name without a byte count is no glyph entry, so the search resumes behind it.
        if (count < 0) {
            i = j;
            continue;
        }
        j = SkipWhite(text, j);
        if (j >= text.size()) break;
        const size_t tokenEnd = TokenEnd(text, j);
        if (!IsReadToken(text.substr(j, tokenEnd - j))) {
            i = tokenEnd;
            continue;
        }
        // Exactly one separator follows the read token. Skipping all white space here would
        // swallow leading data bytes that happen to look like blanks.
        const size_t start = tokenEnd + 1;
        // Comparing with the bytes left, instead of adding count to start, cannot overflow. It
        // also catches a read token at the very end of the text, where start is one past the size.
        if (start > text.size() || static_cast<uint64_t>(count) > text.size() - start) break;
        visit(name, text.substr(start, static_cast<size_t>(count)));
        ++visited;
        // Jumps over the bytes, since a '/' inside binary data would otherwise be taken for the
        // next name.
        i = start + static_cast<size_t>(count);
        if (text.substr(i).starts_with("end")) break;
    }
    return true;
}

// A charstring or subroutine as the interpreter takes it. A negative lenIV
// marks charstrings stored without encryption.
std::string PlainCharstring(std::string_view stored, int32_t lenIV) {
    return lenIV < 0 ? std::string(stored) : Type1Decrypt(stored, kCharstringKey, lenIV);
}

}  // namespace

bool ParsePFB(std::string_view file, std::string& program, int32_t& length1, int32_t& length2,
              int32_t& length3) {
    // Empties the outputs first, so that the plain returns below leave them empty too.
    Fail(program, length1, length2, length3);
    if (file.size() < 2 || Byte(file, 0) != 128) return false;
    int64_t lengths[3] = {0, 0, 0};
    bool seenBinary = false;
    size_t pos = 0;
    // pos never passes the end of the file, because each length is checked before it is added, so
    // the subtraction cannot wrap. A file that ends without an end segment is accepted.
    while (file.size() - pos >= 2) {
        if (Byte(file, pos) != 128) return Fail(program, length1, length2, length3);
        const uint8_t type = Byte(file, pos + 1);
        if (type == 3) break;
        if ((type != 1 && type != 2) || file.size() - pos < 6)
            return Fail(program, length1, length2, length3);
        // The length is little-endian: bytes 16 2 0 0 give 16 + 2 * 256 = 528. The top byte is
        // widened to unsigned first, as shifting it as an int could overflow.
        const uint32_t length = Byte(file, pos + 2) | (Byte(file, pos + 3) << 8) |
                                (Byte(file, pos + 4) << 16) |
                                (static_cast<uint32_t>(Byte(file, pos + 5)) << 24);
        if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
            length > file.size() - pos - 6)
            return Fail(program, length1, length2, length3);
        program.append(file.substr(pos + 6, length));
        if (type == 2) seenBinary = true;
        // Text before the first binary segment counts as clear text and text after it as trailer;
        // segments of one kind add up. Text 1000, binary 2000, binary 500 and text 532 give 1000,
        // 2500 and 532.
        lengths[type == 2 ? 1 : (seenBinary ? 2 : 0)] += length;
        pos += 6 + static_cast<size_t>(length);
    }
    // Each segment fits in int32_t, but the sum of several may not.
    for (int64_t length : lengths)
        if (length > std::numeric_limits<int32_t>::max()) return Fail(program, length1, length2, length3);
    length1 = static_cast<int32_t>(lengths[0]);
    length2 = static_cast<int32_t>(lengths[1]);
    length3 = static_cast<int32_t>(lengths[2]);
    // The trailer may be missing; the other two parts may not.
    return (length1 > 0 && length2 > 0) || Fail(program, length1, length2, length3);
}

bool ParsePFA(std::string_view file, std::string& program, int32_t& length1, int32_t& length2,
              int32_t& length3) {
    Fail(program, length1, length2, length3);
    // The size limit is what lets the positions and lengths below be cast to int32_t.
    if (file.size() < 8 || file[0] != '%' || file.size() > static_cast<size_t>(INT32_MAX)) return false;
    const size_t eexec = file.find("eexec");
    if (eexec == std::string_view::npos) return false;
    // White space after eexec goes to the clear-text part, so length1 ends exactly where the
    // encrypted data begins.
    size_t dataStart = eexec + std::strlen("eexec");
    while (dataStart < file.size() && IsPfaWhite(file[dataStart])) ++dataStart;

    size_t clearToMark = file.find("cleartomark", dataStart);
    if (clearToMark == std::string_view::npos) clearToMark = file.size();
    size_t trailerStart = clearToMark > dataStart ? clearToMark - 1 : dataStart;
    // A long run of zeros before cleartomark is the trailer's padding, not data.
    size_t i = trailerStart;
    while (i > dataStart && IsPfaWhite(file[i - 1])) --i;
    size_t zeros = 0;
    while (i > dataStart && (file[i - 1] == '0' || IsPfaWhite(file[i - 1]))) {
        if (file[i - 1] == '0') ++zeros;
        --i;
    }
    // A shorter run of zeros stays in the data, since hexadecimal data may contain some of its
    // own. When the run is long enough, i stands just behind the last character that is neither a
    // zero nor white.
    if (zeros > 127) trailerStart = i;

    const std::string_view data = file.substr(dataStart, trailerStart - dataStart);
    // The format allows both forms; four hexadecimal digits announce hex.
    bool hex = !data.empty();
    for (size_t k = 0, seen = 0; k < data.size() && seen < 4; ++k) {
        if (IsPfaWhite(data[k])) continue;
        if (HexValue(data[k]) < 0) hex = false;
        ++seen;
    }
    program.assign(file.substr(0, dataStart));
    if (hex) {
        int high = -1;
        // Characters that are not hexadecimal digits are skipped, so a line break may split a
        // pair: '4', newline, '1' still gives 4 * 16 + 1 = 65. An unpaired last digit is dropped.
        for (char c : data) {
            const int v = HexValue(c);
            if (v < 0) continue;
            if (high < 0) {
                high = v;
            } else {
                program += static_cast<char>(high * 16 + v);
                high = -1;
            }
        }
    } else {
        program.append(data);
    }
    length1 = static_cast<int32_t>(dataStart);
    // Has to be taken before the trailer is appended. It is the decoded size, about half the text
    // when the data was hexadecimal.
    length2 = static_cast<int32_t>(program.size() - dataStart);
    program.append(file.substr(trailerStart));
    length3 = static_cast<int32_t>(file.size() - trailerStart);
    return length2 > 0 || Fail(program, length1, length2, length3);
}

// Each plain byte is the stored byte XORed with the high byte of a running 16-bit key, and the key
// then advances from the stored byte, not the plain one. Bytes therefore have to be decrypted in
// order from the first.
std::string Type1Decrypt(std::string_view bytes, uint16_t key, int32_t skip) {
    std::string plain;
    plain.reserve(bytes.size());
    uint32_t r = key;
    for (char ch : bytes) {
        const uint32_t c = static_cast<uint8_t>(ch);
        plain += static_cast<char>(c ^ (r >> 8));
        // The sum c + r can reach 65790, and its product with 52845 is about 3.48e9: that fits
        // uint32_t but would overflow a signed int.
        r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
    }
    if (skip <= 0) return plain;
    // The leading bytes are dropped after decryption because they take part in advancing the key.
    // Data shorter than skip gives an empty string.
    if (plain.size() < static_cast<size_t>(skip)) return {};
    return plain.substr(static_cast<size_t>(skip));
}

std::string ExtractType1Name(std::string_view program) {
    const size_t key = program.find("/FontName");
    if (key == std::string_view::npos) return {};
    // The name is the next literal after the key: "/FontName /Foo def" gives "Foo".
    const size_t slash = program.find('/', key + std::strlen("/FontName"));
    if (slash == std::string_view::npos) return {};
    size_t end = slash + 1;
    while (end < program.size() && !IsWhite(program[end]) && program[end] != '(' && program[end] != '/')
        ++end;
    return std::string(program.substr(slash + 1, end - slash - 1));
}

// Reads entries of the form "dup 65 /A put", which sets names[65] to "A". The result has 256
// entries whatever the text holds, and a later entry for the same code replaces an earlier one.
void ParseT1Encoding(std::string_view text, std::vector<std::string>& names) {
    names.assign(256, std::string());
    size_t pos = 0;
    while (true) {
        const size_t dup = text.find("dup ", pos);
        if (dup == std::string_view::npos) break;
        size_t i = dup + 4;
        // Gives -1 when no number follows dup. Such a line is still scanned to its slash or its
        // end, but stores nothing.
        const int64_t code = ReadDigits(text, i);
        while (i < text.size()) {
            const char c = text[i];
            // An entry has to stand on one line; without this stop a stray dup could claim a name
            // from further down.
            if (c == '\r' || c == '\n') break;
            if (c == '/') {
                if (code < 0 || code > 255) break;
                const size_t end = TokenEnd(text, i + 1);
                names[static_cast<size_t>(code)] = std::string(text.substr(i + 1, end - i - 1));
                i = end;
                break;
            }
            ++i;
        }
        pos = i;
    }
    if (text.find("/Encoding StandardEncoding") != std::string_view::npos) FillStandardEncoding(names);
}

// Fills just the codes that have no name yet, so entries read from the font take precedence. A
// list that is already longer keeps its size.
void FillStandardEncoding(std::vector<std::string>& names) {
    if (names.size() < 256) names.resize(256);
    for (int code = 0; code < 256; ++code) {
        const std::string_view standard = StandardEncodingName(static_cast<uint8_t>(code));
        if (!standard.empty() && names[static_cast<size_t>(code)].empty())
            names[static_cast<size_t>(code)] = std::string(standard);
    }
}

bool ParseT1CharStrings(std::string_view text, int32_t lenIV, std::vector<std::string>& names,
                        std::vector<std::string>& charStrings) {
    names.clear();
    charStrings.clear();
    // One push to each list per entry keeps names and charstrings aligned by index, which
    // ComposeSeacGlyph relies on. The scan's own result is not needed, as an empty list covers
    // both kinds of failure.
    ScanCharStrings(text, [&](std::string_view name, std::string_view bytes) {
        names.emplace_back(name);
        charStrings.push_back(PlainCharstring(bytes, lenIV));
    });
    return !names.empty();
}

std::vector<std::string> ParseT1Subrs(std::string_view text, int32_t lenIV) {
    std::vector<std::string> subrs;
    const size_t key = text.find("/Subrs");
    if (key == std::string_view::npos) return subrs;
    const size_t charStrings = text.find("/CharStrings");
    // Subroutine entries are expected before the glyphs, so a dup at or after /CharStrings ends
    // the search.
    const size_t limit = charStrings == std::string_view::npos ? text.size() : charStrings;
    size_t i = key + std::strlen("/Subrs");
    while (true) {
        const size_t dup = text.find("dup ", i);
        if (dup == std::string_view::npos || dup >= limit) break;
        size_t j = SkipWhite(text, dup + 4);
        if (j >= text.size()) break;
        const int64_t number = ReadDigits(text, j);
        j = SkipWhite(text, j);
        if (j >= text.size()) break;
        const int64_t count = ReadDigits(text, j);
        j = SkipWhite(text, j);
        if (j >= text.size()) break;
        const size_t tokenEnd = TokenEnd(text, j);
        if (!IsReadToken(text.substr(j, tokenEnd - j))) {
            i = tokenEnd;
            continue;
        }
        const size_t start = tokenEnd + 1;
        // Every entry spells at least "dup N n RD " and its bytes, so a
        // number past an eighth of the text is no dense array; the bound
        // keeps the table within four times the text.
        if (number < 0 || count < 0 || static_cast<uint64_t>(number) > text.size() / 8) break;
        if (static_cast<uint64_t>(number) >= kMaxEntries) break;
        if (start > text.size() || static_cast<uint64_t>(count) > text.size() - start) break;
        // The table is indexed by subroutine number, so gaps stay as empty strings: entries 0 and
        // 3 give a size of 4, and calling 1 or 2 does nothing.
        if (subrs.size() <= static_cast<size_t>(number)) subrs.resize(static_cast<size_t>(number) + 1);
        subrs[static_cast<size_t>(number)] =
            PlainCharstring(text.substr(start, static_cast<size_t>(count)), lenIV);
        // Steps over the data so that bytes spelling "dup " inside it are not matched.
        i = start + static_cast<size_t>(count);
    }
    return subrs;
}

bool ParseT1CharWidths(std::string_view text, int32_t lenIV, std::vector<std::string>& names,
                       std::vector<int32_t>& widths) {
    names.clear();
    widths.clear();
    ScanCharStrings(text, [&](std::string_view name, std::string_view bytes) {
        int32_t width = 0;
        // A glyph whose width cannot be read is left out of both lists. They stay aligned with
        // each other, but their indices may differ from those of ParseT1CharStrings.
        if (!CharstringWidth(PlainCharstring(bytes, lenIV), width)) return;
        names.emplace_back(name);
        widths.push_back(width);
    });
    return !widths.empty();
}

// Decodes just the numbers ahead of the first command, which must be hsbw (13); its second operand
// is the width. Bytes 139, 248 136, 13 read as 0, 500, hsbw and give 500. Any other first command,
// including an escape such as div or sbw, returns false and leaves width untouched.
bool CharstringWidth(std::string_view charString, int32_t& width) {
    int32_t numbers[48];
    size_t count = 0;
    size_t i = 0;
    while (i < charString.size()) {
        const uint8_t b = Byte(charString, i);
        int32_t value = 0;
        if (b < 32) {
            if (b != 13 || count < 2) return false;
            width = numbers[1];
            return true;
        }
        if (b <= 246) {
            value = b - 139;
            i += 1;
        } else if (b <= 254) {
            if (i + 1 >= charString.size()) return false;
            const int32_t next = Byte(charString, i + 1);
            value = b <= 250 ? (b - 247) * 256 + next + 108 : -(b - 251) * 256 - next - 108;
            i += 2;
        } else {
            if (i + 4 >= charString.size()) return false;
            value = static_cast<int32_t>((static_cast<uint32_t>(Byte(charString, i + 1)) << 24) |
                                         (Byte(charString, i + 2) << 16) | (Byte(charString, i + 3) << 8) |
                                         Byte(charString, i + 4));
            i += 5;
        }
        // Numbers past the 48th are decoded but not stored; hsbw takes the first two.
        if (count < 48) numbers[count++] = value;
    }
    return false;
}

// Gives 4, the format's default, when the key is absent or its value is not a plain integer.
// "/lenIV -1 def" gives -1, which PlainCharstring takes as unencrypted.
int32_t ReadLenIV(std::string_view text) {
    // The number token after the key; "/lenIV 0 def" means 0, so the value
    // is read as a token rather than from a fixed-width window.
    const size_t key = text.find("/lenIV");
    if (key == std::string_view::npos) return 4;
    size_t i = key + std::strlen("/lenIV");
    while (i < text.size() && static_cast<uint8_t>(text[i]) < '!') ++i;
    size_t end = i;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    while (end < text.size() && IsDigit(text[end])) ++end;
    // The number has to end at white space or at the end of the text, so "4.5" falls back to the
    // default instead of being read as 4.
    const bool delimited = end == text.size() || static_cast<uint8_t>(text[end]) < '!';
    return delimited ? strToIntDef(text.substr(i, end - i), 4) : 4;
}

size_t pos1(std::string_view pattern, std::string_view text) { return posFrom(pattern, text, 1); }

// Positions count from 1 and 0 means not found: looking for "b" in "abcb" from 3 returns 4. An
// empty pattern is never found, unlike with std::string_view::find.
size_t posFrom(std::string_view pattern, std::string_view text, int64_t start) {
    if (pattern.empty()) return 0;
    if (start < 1) start = 1;
    if (static_cast<uint64_t>(start) > text.size()) return 0;
    const size_t found = text.find(pattern, static_cast<size_t>(start - 1));
    return found == std::string_view::npos ? 0 : found + 1;
}

int32_t strToIntDef(std::string_view text, int32_t fallback) {
    while (!text.empty() && static_cast<uint8_t>(text.front()) < '!') text.remove_prefix(1);
    while (!text.empty() && static_cast<uint8_t>(text.back()) < '!') text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return fallback;
    // from_chars would accept a minus sign of its own, so without this check "--5" would pass as a
    // number.
    for (char c : text)
        if (!IsDigit(c)) return fallback;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return fallback;
    if (negative) value = -value;
    // The range test runs in 64 bits after the sign is applied, so "-2147483648" is accepted while
    // "2147483648" gives the fallback.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return fallback;
    return static_cast<int32_t>(value);
}

}  // namespace zorva

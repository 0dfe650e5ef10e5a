/*
 * Builds DER elements as byte strings, from the inside out: a caller encodes the contents first,
 * then wraps them in a tag and length. Going the other way, BerToDer walks an outside encoding
 * recursively and re-encodes what used indefinite lengths, since a parent's length is known only
 * once its children are converted. The time functions turn Unix seconds into calendar parts and
 * print those as UTC text. Nothing here keeps state between calls, and failure shows as an empty
 * string, or as the input's own size from DerTotalLen.
 */
#include "security/der.h"

#include <cstdio>

namespace zorva {

namespace {

// Bit 0x20 of the tag marks an element whose content is itself a run of elements.
bool Constructed(unsigned char tag) { return (tag & 0x20) != 0; }

// Reads a definite length at pos (just after the tag): the short form or the
// long form with 1 to 4 bytes. Sets headerEnd to the first content byte.
bool ReadDefiniteLength(const std::string& in, size_t pos, size_t end, uint64_t& length, size_t& headerEnd) {
    if (pos >= end) return false;
    const unsigned char first = static_cast<unsigned char>(in[pos]);
    if (first < 0x80) {
        length = first;
        headerEnd = pos + 1;
        return true;
    }
    const size_t n = first & 0x7F;
    // A count of zero is the indefinite form, which BerNodeToDer handles before calling here.
    if (n == 0 || n > 4) return false;
    if (end - (pos + 1) < n) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(in[pos + 1 + i]);
    length = v;
    headerEnd = pos + 1 + n;
    return true;
}

// Converts the element at pos into out, reading nothing at or after end; the
// bytes consumed, 0 on failure. Recursion is bounded by kDerMaxDepth.
size_t BerNodeToDer(const std::string& in, size_t pos, size_t end, int depth, std::string& out) {
    // The depth limit keeps hostile or broken nesting from exhausting the stack.
    if (depth > kDerMaxDepth) return 0;
    if (pos > end || end - pos < 2) return 0;
    const unsigned char tag = static_cast<unsigned char>(in[pos]);
    const unsigned char lenByte = static_cast<unsigned char>(in[pos + 1]);
    // Indefinite form: children run up to a 00 00 marker. For example 30 80 02 01 05 00 00 becomes
    // 30 03 02 01 05, and 7 bytes count as consumed.
    if (lenByte == 0x80) {
        if (!Constructed(tag)) return 0;
        std::string children;
        size_t cur = pos + 2;
        for (;;) {
            // A child never consumes past end, so cur stays at or below it and the subtraction
            // cannot wrap.
            if (end - cur < 2) return 0;
            if (in[cur] == 0 && in[cur + 1] == 0) break;
            const size_t used = BerNodeToDer(in, cur, end, depth + 1, children);
            if (used == 0) return 0;
            cur += used;
        }
        out.push_back(static_cast<char>(tag));
        out += DerLen(children.size());
        out += children;
        return cur + 2 - pos;
    }
    uint64_t length = 0;
    size_t contentStart = 0;
    if (!ReadDefiniteLength(in, pos + 1, end, length, contentStart)) return 0;
    // Compared with the room left rather than added to contentStart, so a huge length cannot
    // overflow.
    if (length > end - contentStart) return 0;
    const size_t contentEnd = contentStart + static_cast<size_t>(length);
    const size_t total = contentEnd - pos;
    if (!Constructed(tag)) {
        out.append(in, pos, total);
        return total;
    }
    std::string children;
    size_t cur = contentStart;
    while (cur < contentEnd) {
        // A child reads only inside its parent's content.
        const size_t used = BerNodeToDer(in, cur, contentEnd, depth + 1, children);
        if (used == 0) return 0;
        cur += used;
    }
    // When no child changed, the original bytes are kept, header included, even if the length was
    // not in its shortest form. Otherwise the header is rebuilt for the new content size.
    if (children.size() == length && in.compare(contentStart, static_cast<size_t>(length), children) == 0) {
        out.append(in, pos, total);
    } else {
        out.push_back(static_cast<char>(tag));
        out += DerLen(children.size());
        out += children;
    }
    // This is the input consumed, which may differ from the number of bytes appended to out.
    return total;
}

// Proleptic Gregorian date of a day count from 1970-01-01.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    // Shifts the count to start at 0000-03-01. With years beginning in March the leap day comes
    // last, so month lengths follow one formula. Day 0 gives era 4, year of era 369, day of year
    // 306, and so 1970-01-01.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    if (m <= 2) ++y;
}

struct UtcParts {
    int64_t year;
    unsigned month, day;
    int hour, minute, second;
};

UtcParts SplitUtc(int64_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1 with
    // 86399 seconds, 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    UtcParts p{};
    CivilFromDays(days, p.year, p.month, p.day);
    p.hour = static_cast<int>(rest / 3600);
    p.minute = static_cast<int>(rest / 60 % 60);
    p.second = static_cast<int>(rest % 60);
    return p;
}

}  // namespace

// Shortest form, as DER requires: 127 gives 7F, 200 gives 81 C8, 300 gives 82 01 2C.
std::string DerLen(uint64_t length) {
    std::string out;
    if (length < 128) {
        out.push_back(static_cast<char>(length));
        return out;
    }
    int n = 0;
    for (uint64_t v = length; v != 0; v >>= 8) ++n;
    out.push_back(static_cast<char>(0x80 + n));
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    return out;
}

std::string DerTLV(unsigned char tag, const std::string& content) {
    std::string out(1, static_cast<char>(tag));
    out += DerLen(content.size());
    out += content;
    return out;
}

std::string DerSeq(const std::string& content) { return DerTLV(0x30, content); }
std::string DerSet(const std::string& content) { return DerTLV(0x31, content); }
std::string DerOctet(const std::string& content) { return DerTLV(0x04, content); }
// The explicit size keeps the zero byte, which would otherwise end the literal.
std::string DerNull() { return std::string("\x05\x00", 2); }

std::string DerContext(int number, const std::string& content, bool constructed) {
    const unsigned char tag =
        static_cast<unsigned char>(0x80 | (constructed ? 0x20 : 0) | (static_cast<unsigned>(number) & 0x1F));
    return DerTLV(tag, content);
}

std::string DerOidFromDotted(const std::string& dotted) {
    uint32_t components[64];
    size_t count = 0;
    uint32_t value = 0;
    bool digits = false;
    auto close = [&] {
        if (digits && count < 64) components[count++] = value;
        value = 0;
        digits = false;
    };
    for (char c : dotted) {
        if (c >= '0' && c <= '9') {
            value = value * 10u + static_cast<uint32_t>(c - '0');  // wraps by design
            digits = true;
        } else if (c == '.') {
            close();
        }
    }
    // The last component has no dot after it to close it.
    close();
    if (count < 2) return DerTLV(0x06, std::string());
    std::string body;
    // Writes base-128 groups, highest first, with the top bit set on all but the last: 840 gives
    // 86 48. Ten groups are enough for 64 bits.
    auto put = [&body](uint64_t sub) {
        char groups[10];
        int n = 0;
        do {
            groups[n++] = static_cast<char>(sub & 0x7F);
            sub >>= 7;
        } while (sub != 0);
        for (int i = n - 1; i >= 0; --i) body.push_back(static_cast<char>(groups[i] | (i > 0 ? 0x80 : 0)));
    };
    // 64 bits: 40 × first + second does not wrap for any pair of 32-bit parts.
    put(40ull * components[0] + components[1]);
    for (size_t i = 2; i < count; ++i) put(components[i]);
    return DerTLV(0x06, body);
}

std::string DerIntFromBytes(const std::string& magnitude) {
    size_t start = 0;
    while (start + 1 < magnitude.size() && magnitude[start] == 0) ++start;
    std::string body = magnitude.substr(start);
    if (body.empty()) body.push_back('\0');
    // A set top bit would read as negative, so a zero byte goes in front: 80 becomes 02 02 00 80.
    if (static_cast<unsigned char>(body[0]) & 0x80) body.insert(body.begin(), '\0');
    return DerTLV(0x02, body);
}

// Checks only the shape, not the ranges of month or hour. Text from FormatCmsUtcTime fits it.
std::string DerUtcTime(const std::string& text) {
    if (text.size() != 13 || text[12] != 'Z') return std::string();
    for (size_t i = 0; i < 12; ++i)
        if (text[i] < '0' || text[i] > '9') return std::string();
    return DerTLV(0x17, text);
}

// Bytes after the first element are ignored.
std::string BerToDer(const std::string& ber) {
    std::string out;
    if (BerNodeToDer(ber, 0, ber.size(), 0, out) == 0) return std::string();
    return out;
}

uint64_t DerTotalLen(const std::string& der) {
    const uint64_t size = der.size();
    if (der.size() < 2 || static_cast<unsigned char>(der[0]) != 0x30) return size;
    const unsigned char first = static_cast<unsigned char>(der[1]);
    if (first < 0x80) return static_cast<uint64_t>(first) + 2;
    const size_t n = first & 0x7F;
    if (n == 0 || n > 4 || der.size() - 2 < n) return size;
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(der[2 + i]);
    // Summed in 64 bits so a four-byte length cannot wrap. A header of 30 82 01 0A gives 266 + 2 +
    // 2 = 270.
    const uint64_t total = static_cast<uint64_t>(v) + n + 2;
    return total <= size ? total : size;
}

// A strict order, false for equal strings, so it can serve as a sort predicate. Plain char may be
// signed, hence the unsigned comparison.
bool DerLess(const std::string& a, const std::string& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

std::string FormatCmsUtcTime(int64_t unixSeconds) {
    const UtcParts p = SplitUtc(unixSeconds);
    // UTCTime has two year digits, read as 1950 to 2049; any other year would come back as the
    // wrong century.
    if (p.year < 1950 || p.year > 2049) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02u%02u%02d%02d%02dZ", static_cast<int>(p.year % 100), p.month,
                  p.day, p.hour, p.minute, p.second);
    return text;
}

std::string FormatPdfDateUtc(int64_t unixSeconds) {
    const UtcParts p = SplitUtc(unixSeconds);
    if (p.year < 0 || p.year > 9999) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "D:%04d%02u%02u%02d%02d%02dZ", static_cast<int>(p.year), p.month, p.day,
                  p.hour, p.minute, p.second);
    return text;
}

}  // namespace zorva

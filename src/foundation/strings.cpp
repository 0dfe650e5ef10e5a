/*
 * Builds new strings from byte views, so no result points into its argument. Case folding maps
 * ASCII letters alone and leaves bytes from 0x80 up, hence UTF-8 sequences, as they are. Number
 * text comes from the formatters of number_text.h and only has its trailing zeros cut here.
 */
#include "foundation/strings.h"

#include <algorithm>
#include <cmath>

#include "foundation/number_text.h"

namespace zorva {

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

namespace dstr {

bool SameText(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many bytes of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::string Copy(std::string_view s, int start, int64_t count) {
    if (count <= 0) return {};
    const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
    if (from >= s.size()) return {};
    // Copy("abcdef", 5, 10) starts at index 4, cuts the count to the 2 bytes left and gives "ef".
    return std::string(s.substr(from, static_cast<size_t>(std::min<int64_t>(count, s.size() - from))));
}

std::string Trim(std::string_view s) {
    const auto first = std::find_if_not(s.begin(), s.end(), IsBlankByte);
    const auto last = std::find_if_not(s.rbegin(), s.rend(), IsBlankByte).base();
    // In blank text first is the end and last the beginning, a range that must not be built.
    return first < last ? std::string(first, last) : std::string();
}

bool EndsWith(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

std::string ReplaceAll(std::string_view s, std::string_view search, std::string_view replacement) {
    // An empty search would match at pos without moving it, and the loop would not end.
    if (search.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    for (size_t hit; (hit = s.find(search, pos)) != std::string_view::npos; pos = hit + search.size()) {
        out.append(s.substr(pos, hit - pos));
        out.append(replacement);
    }
    out.append(s.substr(pos));
    return out;
}

std::vector<std::string> Split(std::string_view s, std::string_view delimiters, bool dropEmpty) {
    std::vector<std::string> parts;
    if (s.empty()) return parts;
    size_t start = 0;
    while (true) {
        const size_t end = s.find_first_of(delimiters, start);
        // A delimiter at the end leaves start at s.size(), which yields one more empty part: "a,"
        // gives "a" and "".
        const std::string_view part = s.substr(start, end == std::string_view::npos ? end : end - start);
        if (!dropEmpty || !part.empty()) parts.emplace_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

std::string NSTrim(double x) {
    // Below 1e15 the cast is exact. NaN and the infinities fail these tests and go to the fixed
    // formatter.
    if (std::trunc(x) == x && std::fabs(x) < 1e15) return IntToStr(static_cast<int64_t>(x));
    std::string out = FloatToFixedInv(x, 6);
    // Without a point the zeros count: "100" must not become "1". "2.000000" shrinks to "2." and
    // then to "2".
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.') out.pop_back();
    }
    return out;
}

}  // namespace dstr

std::string AnsiUpperCase(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), AsciiUpper);
    return out;
}

std::string AnsiLowerCase(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
    return out;
}

}  // namespace zorva

#include "content/visual_order.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zorva {

namespace {

enum class Dir : unsigned char { R, L, EN, CS, N };

bool IsRtl(char16_t u) {
    return (u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFC);
}

// The bidirectional class of a unit, as far as reading order needs it.
Dir DirOf(char16_t u) {
    if ((u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9)) return Dir::EN;
    if (IsRtl(u)) return Dir::R;
    if (u >= u'0' && u <= u'9') return Dir::EN;
    if (u == u',' || u == u'.' || u == u':' || u == u'/' || u == u'-' || u == u'+') return Dir::CS;
    if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) return Dir::L;
    if (u < 0xC0 || (u >= 0x2000 && u <= 0x206F) || (u >= 0x3000 && u <= 0x303F)) return Dir::N;
    return Dir::L;
}

// Reverses [from, to) of line keeping surrogate pairs in their order.
void ReverseUnits(std::u16string& line, size_t from, size_t to) {
    std::reverse(line.begin() + static_cast<std::ptrdiff_t>(from),
                 line.begin() + static_cast<std::ptrdiff_t>(to));
    for (size_t i = from; i + 1 < to; ++i)
        if (line[i] >= 0xDC00 && line[i] <= 0xDFFF && line[i + 1] >= 0xD800 && line[i + 1] <= 0xDBFF) {
            std::swap(line[i], line[i + 1]);
            ++i;
        }
}

// The embedding levels of the bidirectional algorithm, reduced to what a
// line of page text holds: numbers join over one separator and take the
// direction of the letters before them; blanks and punctuation take the
// direction of their two sides when those agree, else the line's.
std::vector<unsigned char> LevelsOf(const std::u16string& line, bool rtlLine) {
    const size_t n = line.size();
    std::vector<Dir> t(n);
    for (size_t i = 0; i < n; ++i) t[i] = DirOf(line[i]);
    for (size_t i = 1; i + 1 < n; ++i)
        if (t[i] == Dir::CS && t[i - 1] == Dir::EN && t[i + 1] == Dir::EN) t[i] = Dir::EN;
    Dir strong = rtlLine ? Dir::R : Dir::L;
    for (size_t i = 0; i < n; ++i) {
        if (t[i] == Dir::L || t[i] == Dir::R) strong = t[i];
        if (t[i] == Dir::CS) t[i] = Dir::N;
        if (t[i] == Dir::EN && strong == Dir::L) t[i] = Dir::L;
    }
    const Dir edge = rtlLine ? Dir::R : Dir::L;
    for (size_t i = 0; i < n;) {
        if (t[i] != Dir::N) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && t[end] == Dir::N) ++end;
        const Dir before = i > 0 ? (t[i - 1] == Dir::EN ? Dir::R : t[i - 1]) : edge;
        const Dir after = end < n ? (t[end] == Dir::EN ? Dir::R : t[end]) : edge;
        const Dir resolved = before == after ? before : edge;
        for (size_t k = i; k < end; ++k) t[k] = resolved;
        i = end;
    }
    std::vector<unsigned char> levels(n);
    for (size_t i = 0; i < n; ++i) {
        if (rtlLine)
            levels[i] = t[i] == Dir::R ? 1 : 2;
        else
            levels[i] = t[i] == Dir::L ? 0 : (t[i] == Dir::R ? 1 : 2);
    }
    return levels;
}

void LineToLogical(std::u16string& line) {
    size_t rtl = 0, ltr = 0;
    for (char16_t u : line) {
        const Dir d = DirOf(u);
        rtl += d == Dir::R;
        ltr += d == Dir::L;
    }
    if (rtl == 0) return;
    std::vector<unsigned char> levels = LevelsOf(line, rtl > ltr);
    // From the highest level down to 1, every stretch at or above the
    // level turns round: undone in the same way it was drawn.
    for (unsigned char level = 2; level >= 1; --level) {
        for (size_t i = 0; i < line.size();) {
            if (levels[i] < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < line.size() && levels[end] >= level) ++end;
            ReverseUnits(line, i, end);
            std::reverse(levels.begin() + static_cast<std::ptrdiff_t>(i),
                         levels.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
}

}  // namespace

std::u16string VisualToLogicalLines(const std::u16string& text) {
    if (std::none_of(text.begin(), text.end(), IsRtl)) return text;
    std::u16string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(start, end - start);
        LineToLogical(line);
        out += line;
        if (end == text.size()) break;
        out.push_back(u'\n');
        start = end + 1;
    }
    return out;
}

}  // namespace zorva

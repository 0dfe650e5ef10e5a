#include "content/line_assembly.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zorva {

std::u16string RunsToText(const std::vector<PsrTextRun>& runs, double lineFactor, double minGap,
                          double gapFactor) {
    std::u16string out;
    if (runs.empty()) return out;
    double largest = 0;
    for (const PsrTextRun& r : runs) largest = r.size > largest ? r.size : largest;
    const double tol = (largest > 0 ? largest : 12.0) * lineFactor;

    std::vector<int32_t> order(runs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
    // Insertion sort on purpose: the same-line test is not transitive, and
    // this order is the one callers see.
    for (size_t k = 1; k < order.size(); ++k) {
        for (size_t j = k; j > 0; --j) {
            const PsrTextRun& l = runs[static_cast<size_t>(order[j - 1])];
            const PsrTextRun& r = runs[static_cast<size_t>(order[j])];
            const double dy = l.y - r.y;
            if (dy < -tol || (std::fabs(dy) <= tol && l.x > r.x)) {
                std::swap(order[j - 1], order[j]);
            } else {
                break;
            }
        }
    }

    const PsrTextRun* prev = nullptr;
    for (int32_t i : order) {
        const PsrTextRun& r = runs[static_cast<size_t>(i)];
        if (r.text.empty()) continue;
        if (prev) {
            if (std::fabs(prev->y - r.y) > tol) {
                out.push_back(u'\n');
            } else {
                const double gap = r.x - prev->xEnd;
                if (minGap > 0) {
                    if (gap >= minGap) out.push_back(u' ');
                } else if (gapFactor > 0) {
                    double q = r.size * 0.25;
                    if (!(q > 0)) q = 3.0;
                    if (gap >= q * gapFactor) out.push_back(u' ');
                } else {
                    out.push_back(u' ');
                }
            }
        }
        out += r.text;
        prev = &r;
    }
    return out;
}

std::u16string TefAssembleRunsH(const std::vector<PsrTextRun>& runs, const AdvanceInFontFn& advance,
                                double wordGap, double spaceFactor) {
    std::u16string out;
    if (runs.empty()) return out;
    double height = 0;
    for (const PsrTextRun& r : runs) {
        const double h = std::fabs(r.fontSize) * std::hypot(r.upX, r.upY);
        height = h > height ? h : height;
    }
    if (!(height > 0)) height = 12;

    bool written = false;
    double prevEx = 0, prevEy = 0, nextX = 0, nextY = 0, prevHeight = 0, prevHalfSpace = 0;
    size_t start = 0;
    while (start < runs.size()) {
        size_t end = start + 1;
        while (end < runs.size() && runs[end].showIndex == runs[start].showIndex) ++end;
        const PsrTextRun& first = runs[start];
        const PsrTextRun& last = runs[end - 1];
        double len = std::hypot(first.dirX, first.dirY);
        if (len == 0) len = 1;
        const double ex = first.dirX / len;
        const double ey = first.dirY / len;

        double w = advance ? advance(first.font, " ") * std::fabs(first.fontSize) * len : 0;
        if (!(w > 0)) w = std::fabs(first.fontSize) * 0.25 * len;
        if (!(w > 0)) w = 0.25 * height;
        const double threshold = wordGap > 0 ? wordGap : (spaceFactor > 0 ? w * spaceFactor : w);

        // A line change is judged by the sizes of the two groups met there:
        // one large heading must not merge the lines of the body text.
        double groupHeight = std::fabs(first.fontSize) * std::hypot(first.upX, first.upY);
        if (!(groupHeight > 0)) groupHeight = height;

        std::u16string group;
        for (size_t i = start; i < end; ++i) {
            const PsrTextRun& r = runs[i];
            if (i > start && !group.empty()) {
                const PsrTextRun& p = runs[i - 1];
                const double sx = p.x + p.advance * len * ex;
                const double sy = p.y + p.advance * len * ey;
                const double d = (r.x - sx) * ex + (r.y - sy) * ey;
                if (d > 0.5 * w) group.push_back(u' ');
            }
            // Letter spacing that opens a word gap between codes (measured
            // as gaps between groups are) leaves every code a word of its
            // own, as readers see it; only where each code gave one unit
            // of text can the codes be told apart.
            const bool oneUnitPerCode = r.raw.size() == r.text.size() || r.raw.size() == 2 * r.text.size();
            if (r.charSpacing * len + 0.5 * w > threshold && oneUnitPerCode && r.text.size() > 1) {
                for (size_t k = 0; k < r.text.size(); ++k) {
                    const char16_t c = r.text[k];
                    group.push_back(c);
                    if (k + 1 < r.text.size() && c != u' ' && r.text[k + 1] != u' ' &&
                        !(c >= 0xD800 && c <= 0xDBFF))
                        group.push_back(u' ');
                }
                continue;
            }
            group += r.text;
        }
        start = end;
        if (group.empty()) continue;

        if (written) {
            const double dx = first.x - nextX;
            const double dy = first.y - nextY;
            if (prevEx * ex + prevEy * ey < 0.9) {
                out.push_back(u'\n');
            } else if (std::fabs(prevEx * dy - prevEy * dx) > 0.5 * std::max(prevHeight, groupHeight)) {
                out.push_back(u'\n');
            } else {
                // The half space is the new group's: a change to a font of
                // narrower spaces is no word break by itself.
                const double gap = dx * prevEx + dy * prevEy - prevHalfSpace + 0.5 * w;
                // A show that starts well back on the line (a fifth of its
                // size, as readers judge overlap) is another word too.
                if (gap > threshold || gap < -0.2 * groupHeight) out.push_back(u' ');
            }
        }
        out += group;
        const double tail = last.advance * len - 0.5 * w;
        nextX = last.x + tail * ex;
        nextY = last.y + tail * ey;
        prevEx = ex;
        prevEy = ey;
        prevHeight = groupHeight;
        prevHalfSpace = 0.5 * w;
        written = true;
    }
    return out;
}

bool PsrSameLine(const PsrTextRun& a, const PsrTextRun& b, double* gap) {
    const double la = std::hypot(a.dirX, a.dirY);
    const double lb = std::hypot(b.dirX, b.dirY);
    if (!(la > 0) || !(lb > 0)) return false;
    const double ex = a.dirX / la;
    const double ey = a.dirY / la;
    if ((b.dirX * ex + b.dirY * ey) / lb < 0.9) return false;
    double h = std::hypot(a.upX, a.upY) * std::fabs(a.fontSize);
    if (!(h > 0)) h = a.size;
    if (!(h > 0)) h = 12;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    if (std::fabs(ex * dy - ey * dx) > 0.5 * h) return false;
    const double along = dx * ex + dy * ey - la * a.advance;
    if (along < -h) return false;
    if (gap) *gap = along;
    return true;
}

}  // namespace zorva

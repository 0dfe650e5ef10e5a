// Text extraction from a parsed page's runs.

#include "content/psr_extract.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "content/line_assembly.h"
#include "content/psr_context.h"
#include "content/visual_order.h"

namespace zorva {

namespace {

double RunHeight(const PsrTextRun& r) {
    const double h = std::fabs(r.fontSize) * std::hypot(r.upX, r.upY);
    return h > 0 ? h : 12;
}

// Whether the gap from run a to the next run b calls for a blank.
bool GapCounts(const PsrTextRun& a, const PsrTextRun& b, double lineHeight) {
    double s = std::hypot(a.dirX, a.dirY);
    if (s == 0) s = 1;
    const double gap = b.x - (a.x + a.advance * s);
    const double size = std::fabs(a.fontSize) * s;
    const double limit = 0.25 * (size > 0 ? size : lineHeight);
    return gap > limit;
}

// A stable merge sort that stays inside its ranges whatever the order says:
// the row order compares within a tolerance and is not transitive, which the
// library's sorts may not be given.
template <class Less>
void StableSortBounded(std::vector<PsrTextRun>& v, Less less) {
    std::vector<PsrTextRun> buffer(v.size());
    for (size_t width = 1; width < v.size(); width *= 2) {
        for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, v.size());
            const size_t hi = std::min(lo + 2 * width, v.size());
            std::merge(std::make_move_iterator(v.begin() + lo), std::make_move_iterator(v.begin() + mid),
                       std::make_move_iterator(v.begin() + mid), std::make_move_iterator(v.begin() + hi),
                       buffer.begin() + lo, less);
        }
        v.swap(buffer);
    }
}

}  // namespace

std::u16string RunsToTextRtlLogicalH(const std::vector<PsrTextRun>& r) {
    std::u16string out;
    const size_t n = r.size();
    size_t h = 0;
    while (h < n) {
        double k = RunHeight(r[h]);
        double ymin = r[h].y, ymax = r[h].y;
        size_t last = h;
        for (size_t j = h + 1; j < n; ++j) {
            const double g = std::max(RunHeight(r[j]), k);
            if (r[j].y < ymin - 0.75 * g || r[j].y > ymax + 0.75 * g) break;
            last = j;
            ymin = std::min(ymin, r[j].y);
            ymax = std::max(ymax, r[j].y);
            k = g;
        }
        // The line as drawn, then turned into reading order: right-to-left
        // letters read from their right end whatever their codes' length,
        // numbers and Latin runs stay left to right.
        std::u16string line;
        for (size_t j = h; j <= last; ++j) {
            line += r[j].text;
            if (j < last && GapCounts(r[j], r[j + 1], k)) line.push_back(u' ');
        }
        if (!out.empty()) out.push_back(u'\n');
        out += VisualToLogicalLines(line);
        h = last + 1;
    }
    return out;
}

const std::u16string& PsrExtractText(PSRContext& ctx, int32_t flags, const PsrBBox* area) {
    std::vector<PsrTextRun> runs;
    if (area) {
        const double x1 = area->x1, y1 = area->y1, x2 = area->x2, y2 = area->y2;
        for (const PsrTextRun& run : ctx.runs)
            if (x1 <= run.x && run.x <= x2 && y1 <= run.y && run.y <= y2) runs.push_back(run);
    } else {
        runs = ctx.runs;
    }
    if (flags & 2) {
        StableSortBounded(runs, [](const PsrTextRun& a, const PsrTextRun& b) {
            const double dy = std::fabs(a.y - b.y);
            return dy > 0.5 ? a.y > b.y : a.x < b.x;
        });
    } else if (flags & 1) {
        StableSortBounded(runs, [](const PsrTextRun& a, const PsrTextRun& b) { return a.x < b.x; });
    }
    ctx.extractedText = (flags & 16) ? RunsToTextRtlLogicalH(runs) : RunsToText(runs, 0.5, 0, 0.5);
    ctx.returnedText = ctx.extractedText;
    return ctx.returnedText;
}

}  // namespace zorva

// Searching a parsed page's runs and measuring the hits.

#include "content/psr_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "content/line_assembly.h"
#include "content/psr_context.h"

namespace zorva {

// Finds a needle in the runs of a parsed page, ignoring ASCII case, and works out where the hit
// lies on the page. PsrFindText joins neighbouring runs into one searchable line that remembers
// the run and offset of each unit, lets PsrFindSub look for the needle, and maps the hit back to
// runs. A hit is stored twice: in the caller's record and as the selection of the context, which
// GLastPsrCtx then points to. PsrGetSelBBox measures from a record alone, while PsrGetSelBBox2
// reads that stored selection and so needs a successful search before it.
std::u16string LowerAsciiU16(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& u : out)
        if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u + 32);
    return out;
}

bool PsrIsWordChar(char16_t u) {
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// Here pos counts from 1, unlike the positions PsrFindSub returns: the unit before the word is
// s[pos - 2] and the one behind it s[pos + len - 1]. For "a cat" with pos 3 and len 3, s[1] is a
// blank and 6 > 5 means the word ends the text, so the answer is true.
bool PsrIsWholeWord(std::u16string_view s, int64_t pos, int64_t len) {
    const int64_t n = static_cast<int64_t>(s.size());
    if (pos >= 2 && pos - 2 < n && PsrIsWordChar(s[pos - 2])) return false;
    if (pos + len > n) return true;
    return pos + len >= 1 && !PsrIsWordChar(s[pos + len - 1]);
}

int64_t PsrFindSub(std::u16string_view hay, std::u16string_view needle, int64_t start, bool ignoreCase,
                   bool wholeWord) {
    if (start < 0 || needle.empty() || static_cast<int64_t>(hay.size()) < start) return -1;
    // These own the lowered copies that hay and needle are pointed at, so they must live as long
    // as the loop below. Lowering keeps the length, so a position found in the copy also holds in
    // the original text.
    std::u16string h, n;
    if (ignoreCase) {
        h = LowerAsciiU16(hay);
        n = LowerAsciiU16(needle);
        hay = h;
        needle = n;
    }
    // Rejected occurrences are skipped in a loop rather than by searching
    // again from the top, so a line of many near hits stays linear.
    size_t from = static_cast<size_t>(start);
    while (true) {
        const size_t p = hay.find(needle, from);
        if (p == std::u16string_view::npos) return -1;
        if (!wholeWord) return static_cast<int64_t>(p);
        const bool before = p >= 1 && PsrIsWordChar(hay[p - 1]);
        const size_t behind = p + needle.size();
        const bool after = behind < hay.size() && PsrIsWordChar(hay[behind]);
        if (!before && !after) return static_cast<int64_t>(p);
        // Moves on by one unit, not by the needle's length, so an overlapping occurrence is still
        // tried. With "cat" in "concat cat", the hit at 3 fails because of the "n" before it, and
        // the one at 7 is returned.
        from = p + 1;
    }
}

namespace {

// One line of runs joined for searching; blanks put between runs map to -1.
struct SearchLine {
    std::u16string text;
    // Both vectors stay as long as text, entry for entry; whatever adds a unit must push to all
    // three.
    std::vector<int32_t> unitRun;
    std::vector<int32_t> unitOffset;

    void Append(const PsrTextRun& run, int32_t index) {
        for (size_t k = 0; k < run.text.size(); ++k) {
            text.push_back(run.text[k]);
            unitRun.push_back(index);
            unitOffset.push_back(static_cast<int32_t>(k));
        }
    }
    void Blank() {
        text.push_back(u' ');
        unitRun.push_back(-1);
        unitOffset.push_back(-1);
    }
};

double BlankThreshold(const PsrTextRun& p) { return PsrBlankThreshold(p); }

// Along the baseline to unit e of run r, in the unit of its charPos.
double OffsetAlong(const PsrTextRun& r, int64_t e) {
    const int64_t n = static_cast<int64_t>(r.text.size());
    e = std::clamp<int64_t>(e, 0, std::max<int64_t>(n, 0));
    // With n + 1 entries charPos holds the edge before each unit and the end of the last, so e may
    // equal n. Otherwise the width is shared evenly: unit 3 of 4 with an advance of 12 lies at 9.
    if (static_cast<int64_t>(r.charPos.size()) == n + 1) return r.charPos[static_cast<size_t>(e)];
    if (n <= 0) return 0;
    const double w = r.advance != 0 ? r.advance : r.xEnd - r.x;
    return static_cast<double>(e) * w / static_cast<double>(n);
}

}  // namespace

double PsrBlankThreshold(const PsrTextRun& p) {
    // The gap that counts as a blank is an eighth of the text height, 1.5 for a 12 unit font with
    // an up vector of length 1. The negated comparison also sends a NaN height to the fallback.
    double h = std::fabs(p.fontSize) * std::hypot(p.upX, p.upY);
    if (!(h > 0)) h = p.size;
    return h > 0 ? h * 0.125 : 1.5;
}

// On false neither result nor the stored selection is touched. Flag 1 asks for whole words.
bool PsrFindText(PSRContext& ctx, int32_t flags, const PsrFoundTextRec* start, std::u16string_view needle,
                 PsrFoundTextRec& result) {
    const std::vector<PsrTextRun>& runs = ctx.runs;
    const int64_t count = static_cast<int64_t>(runs.size());
    int64_t s = 0, o = 0;
    if (start) {
        s = std::max<int64_t>(start->runIndex, 0);
        // Resumes right behind the earlier hit. The joined line starts with run s, so this sum is
        // a position in that line even when the hit ran on into later runs.
        o = static_cast<int64_t>(start->offset) + start->length;
    }
    if (s >= count) return false;
    const bool wholeWord = (flags & 1) != 0;
    int64_t c = s;
    while (c < count) {
        SearchLine line;
        line.Append(runs[c], static_cast<int32_t>(c));
        int64_t p = c;
        int64_t i = c + 1;
        for (; i < count; ++i) {
            double gap = 0;
            const bool same = PsrSameLine(runs[p], runs[i], &gap);
            // Only a new show operation can end the line. Pieces of one operation stay joined even
            // when they are not on the same line, and then get no blank between them.
            if (runs[p].showIndex != runs[i].showIndex) {
                if (!same) break;
            } else if (!same) {
                gap = 0;
            }
            const std::u16string& t = runs[i].text;
            if (gap > BlankThreshold(runs[p]) && (line.text.empty() || line.text.back() != u' ') &&
                (t.empty() || t.front() != u' '))
                line.Blank();
            line.Append(runs[i], static_cast<int32_t>(i));
            p = i;
        }
        const int64_t hit = PsrFindSub(line.text, needle, c == s ? o : 0, true, wholeWord);
        if (hit >= 0) {
            const int64_t len = static_cast<int64_t>(needle.size());
            const int64_t end = hit + len;
            const int64_t size = static_cast<int64_t>(line.text.size());
            int64_t u = -1;
            for (int64_t k = hit; k < end && k < size; ++k)
                if (line.unitRun[k] >= 0) {
                    u = k;
                    break;
                }
            // The hit consists only of inserted blanks, so it is reported at the unit behind it.
            // The last run then comes out as -1, which PsrGetSelBBox2 takes as a selection within
            // one run.
            if (u < 0) u = std::max(end, hit + 1);
            int64_t v = -1;
            for (int64_t k = std::min(end, size) - 1; k > u; --k)
                if (line.unitRun[k] >= 0) {
                    v = k;
                    break;
                }
            if (v < 0) v = std::min(u, end - 1);
            if (u < size && line.unitRun[u] >= 0) {
                const int32_t f = line.unitRun[u];
                const int32_t a = line.unitOffset[u];
                const int32_t g = v >= 0 && v < size ? line.unitRun[v] : -1;
                const int32_t b = v >= 0 && v < size ? line.unitOffset[v] : -1;
                if (len > INT32_MAX) throw std::length_error("search text");
                // Taken from the line, so it keeps the page's letter case. The record points into
                // this string, which the context owns.
                ctx.foundTexts.emplace_back(
                    line.text.substr(static_cast<size_t>(hit), static_cast<size_t>(len)));
                std::memset(&result, 0, sizeof result);
                result.structSize = sizeof(PsrFoundTextRec);
                result.runIndex = f;
                result.matrix[0] = 1;
                result.matrix[3] = 1;
                result.matrix[4] = runs[f].x;
                result.matrix[5] = runs[f].y;
                result.x = PsrToFloat(runs[f].x);
                result.y = PsrToFloat(runs[f].y);
                result.length = static_cast<int32_t>(len);
                result.offset = a;
                result.text = ctx.foundTexts.back().c_str();
                ctx.hasSel = true;
                ctx.selFirstRun = f;
                ctx.selFirstChar = a;
                ctx.selLength = static_cast<int32_t>(len);
                ctx.selSpansRuns = g != f;
                ctx.selLastRun = g;
                // An exclusive end within the last run, needed because selLength also counts
                // inserted blanks. For "lo wo" across the runs "Hello" and "world" the selection
                // starts at offset 3 of the first and ends at 2 of the second.
                ctx.selLastEnd = b + 1;
                GLastPsrCtx = &ctx;
                return true;
            }
        }
        c = i;
    }
    return false;
}

bool PsrGetSelBBox(const PSRContext& ctx, const PsrFoundTextRec& record, PsrBBox& out) {
    if (record.runIndex < 0 || static_cast<size_t>(record.runIndex) >= ctx.runs.size()) return false;
    const PsrTextRun& r = ctx.runs[static_cast<size_t>(record.runIndex)];
    const int64_t n = static_cast<int64_t>(r.text.size());
    const int64_t off = record.offset, len = record.length;
    double x1, x2;
    if (n == 0) {
        x1 = r.x;
        x2 = r.xEnd;
    } else if (!r.charPos.empty() && r.advance > 0) {
        const int64_t m = static_cast<int64_t>(r.charPos.size()) - 1;
        const int64_t i = std::clamp<int64_t>(off, 0, m);
        const int64_t j = std::clamp<int64_t>(off + len, 0, m);
        // Turns charPos units into page x: a run from 100 to 160 with an advance of 120 gives 0.5,
        // so a charPos of 40 lands at 120.
        const double scale = (r.xEnd - r.x) / r.advance;
        x1 = r.x + r.charPos[static_cast<size_t>(i)] * scale;
        x2 = r.x + r.charPos[static_cast<size_t>(j)] * scale;
    } else {
        const double t = static_cast<double>(off) / static_cast<double>(n);
        const double w = static_cast<double>(len) / static_cast<double>(n);
        x1 = r.x + (r.xEnd - r.x) * t;
        x2 = r.x + (r.xEnd - r.x) * (t + w);
    }
    out.x1 = PsrToFloat(x1);
    out.y1 = PsrToFloat(r.y);
    out.x2 = PsrToFloat(x2);
    out.y2 = PsrToFloat(r.y + r.size);
    return true;
}

// Follows the baseline direction, so turned text gets a turned quad. The corners run from the
// raised start to the raised end, then the end and the start on the baseline. The record is only
// written to, receiving the baseline start.
bool PsrGetSelBBox2(PsrFoundTextRec& record, PsrFltPoint out[4]) {
    const PSRContext* ctx = GLastPsrCtx;
    if (!ctx || !ctx->hasSel || ctx->selFirstRun < 0 ||
        static_cast<size_t>(ctx->selFirstRun) >= ctx->runs.size())
        return false;
    const PsrTextRun& F = ctx->runs[static_cast<size_t>(ctx->selFirstRun)];
    const bool multi =
        ctx->selSpansRuns && ctx->selLastRun >= 0 && static_cast<size_t>(ctx->selLastRun) < ctx->runs.size();
    const PsrTextRun& G = multi ? ctx->runs[static_cast<size_t>(ctx->selLastRun)] : F;
    const double t0 = OffsetAlong(F, ctx->selFirstChar);
    const double t1 = multi ? OffsetAlong(G, ctx->selLastEnd)
                            : OffsetAlong(F, static_cast<int64_t>(ctx->selFirstChar) + ctx->selLength);
    const double hgt = F.fontSize != 0 ? std::fabs(F.fontSize) : F.size;
    const double p0x = F.x + t0 * F.dirX, p0y = F.y + t0 * F.dirY;
    const double p1x = G.x + t1 * G.dirX, p1y = G.y + t1 * G.dirY;
    out[0] = {PsrToFloat(p0x + hgt * F.upX), PsrToFloat(p0y + hgt * F.upY)};
    out[1] = {PsrToFloat(p1x + hgt * G.upX), PsrToFloat(p1y + hgt * G.upY)};
    out[2] = {PsrToFloat(p1x), PsrToFloat(p1y)};
    out[3] = {PsrToFloat(p0x), PsrToFloat(p0y)};
    record.x = PsrToFloat(p0x);
    record.y = PsrToFloat(p0y);
    return true;
}

}  // namespace zorva

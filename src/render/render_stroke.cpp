#include "render/render_stroke.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <optional>

#include "render/render_clip.h"
#include "render/render_compose.h"

namespace zorva {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Dashes beyond this many per subpath are not worth cutting: the line
// is drawn solid instead, which bounds the work of a hostile pattern.
constexpr double kMaxDashStretches = 500000;

struct Stretch {
    std::vector<Pt> pts;  // consecutive points differ
    Pt dir{1, 0};         // direction of a stretch of one point
    bool cyclic = false;  // closed: joins all round, no caps
};

class Outliner {
public:
    // Polygons are appended to out; with used, they go to the elements of
    // out from *used on instead, whose storage is kept from band to band.
    Outliner(const StrokeStyle& style, DevPath& out, size_t* used = nullptr)
        : s_(style), hw_(style.halfWidth), out_(out), used_(used) {}

    void Stroke(const Stretch& p) {
        const size_t n = p.pts.size();
        if (n == 1) {
            Dot(p.pts[0], p.dir);
            return;
        }
        const size_t segs = p.cyclic ? n : n - 1;
        for (size_t i = 0; i < segs; ++i) Segment(p.pts[i], p.pts[(i + 1) % n]);
        if (p.cyclic) {
            for (size_t i = 0; i < n; ++i) Join(p.pts[(i + n - 1) % n], p.pts[i], p.pts[(i + 1) % n]);
        } else {
            for (size_t i = 1; i + 1 < n; ++i) Join(p.pts[i - 1], p.pts[i], p.pts[i + 1]);
            Cap(p.pts[0], Unit(p.pts[1], p.pts[0]));
            Cap(p.pts[n - 1], Unit(p.pts[n - 2], p.pts[n - 1]));
        }
    }

    static Pt Unit(const Pt& a, const Pt& b) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double l = std::sqrt(dx * dx + dy * dy);
        return {dx / l, dy / l};
    }

    void Poly(std::initializer_list<Pt> pts) { Poly(pts.begin(), pts.size()); }
    void Poly(const Pt* pts, size_t n) {
        double area = 0;
        for (size_t i = 0; i < n; ++i) {
            const Pt& a = pts[i];
            const Pt& b = pts[(i + 1) % n];
            area += a.x * b.y - b.x * a.y;
        }
        if (!std::isfinite(area) || area == 0) return;
        if (!used_ || *used_ == out_.size()) out_.push_back(SubPath{{}, true});
        std::vector<Pt>& dst = used_ ? out_[(*used_)++].pts : out_.back().pts;
        dst.assign(pts, pts + n);
        if (area < 0) std::reverse(dst.begin(), dst.end());
    }

    void Circle(const Pt& c) {
        if (round_.empty()) {
            // The offsets of a circle of the half width, the same for every
            // round cap and join of the stroke.
            const int32_t n = CircleVertices();
            round_.resize(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                const double a = 2 * kPi * i / n;
                round_[static_cast<size_t>(i)] = {hw_ * std::cos(a), hw_ * std::sin(a)};
            }
            circle_.resize(round_.size());
        }
        for (size_t i = 0; i < round_.size(); ++i) circle_[i] = {c.x + round_[i].x, c.y + round_[i].y};
        Poly(circle_.data(), circle_.size());
    }

    // Vertices of the circle Circle builds.
    int32_t CircleVertices() const {
        if (!(hw_ > 0.25)) return 8;
        return static_cast<int32_t>(std::clamp(std::ceil(kPi / std::acos(1 - 0.25 / hw_)), 8.0, 512.0));
    }

    void Segment(const Pt& p, const Pt& q) {
        const Pt d = Unit(p, q);
        const Pt n{-d.y * hw_, d.x * hw_};
        Poly(
            {{p.x + n.x, p.y + n.y}, {q.x + n.x, q.y + n.y}, {q.x - n.x, q.y - n.y}, {p.x - n.x, p.y - n.y}});
    }

    // A cap at end point p of a line leaving it in direction d (outward).
    void Cap(const Pt& p, const Pt& d) {
        if (s_.cap == 1) {
            Circle(p);
        } else if (s_.cap == 2) {
            const Pt n{-d.y * hw_, d.x * hw_};
            const Pt e{p.x + d.x * hw_, p.y + d.y * hw_};
            Poly({{p.x + n.x, p.y + n.y},
                  {e.x + n.x, e.y + n.y},
                  {e.x - n.x, e.y - n.y},
                  {p.x - n.x, p.y - n.y}});
        }
    }

    // A zero-length stretch: a round cap gives a dot, a square cap a square
    // along the direction of the line it lies on.
    void Dot(const Pt& p, const Pt& d) {
        if (s_.cap == 1) {
            Circle(p);
        } else if (s_.cap == 2) {
            const Pt n{-d.y * hw_, d.x * hw_};
            const Pt a{p.x - d.x * hw_, p.y - d.y * hw_};
            const Pt b{p.x + d.x * hw_, p.y + d.y * hw_};
            Poly({{a.x + n.x, a.y + n.y},
                  {b.x + n.x, b.y + n.y},
                  {b.x - n.x, b.y - n.y},
                  {a.x - n.x, a.y - n.y}});
        }
    }

    void Join(const Pt& a, const Pt& v, const Pt& b) {
        const Pt d0 = Unit(a, v), d1 = Unit(v, b);
        const double cross = d0.x * d1.y - d0.y * d1.x;
        const double dot = d0.x * d1.x + d0.y * d1.y;
        if (std::fabs(cross) < 1e-12 && dot > 0) return;
        if (s_.join == 1) {
            Circle(v);
            return;
        }
        const double side = cross > 0 ? -1 : 1;
        const Pt n0{-d0.y * hw_ * side, d0.x * hw_ * side};
        const Pt n1{-d1.y * hw_ * side, d1.x * hw_ * side};
        const Pt pa{v.x + n0.x, v.y + n0.y}, pb{v.x + n1.x, v.y + n1.y};
        if (s_.join == 0 && dot > -0.9999) {
            const double ratio = 1 / std::sqrt((1 + dot) / 2);
            if (ratio <= s_.miterLimit) {
                const Pt tip{v.x + (n0.x + n1.x) / (1 + dot), v.y + (n0.y + n1.y) / (1 + dot)};
                Poly({v, pa, tip, pb});
                return;
            }
        }
        Poly({v, pa, pb});
    }

private:
    const StrokeStyle& s_;
    double hw_;
    DevPath& out_;
    size_t* used_;
    std::vector<Pt> round_;
    std::vector<Pt> circle_;
};

// The subpath's points without repeats; cyclic when it was closed back to
// its first point.
Stretch Clean(const SubPath& sp, bool& degenerate) {
    Stretch p;
    for (const Pt& q : sp.pts) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
        if (!p.pts.empty()) {
            const double dx = q.x - p.pts.back().x, dy = q.y - p.pts.back().y;
            if (dx * dx + dy * dy < 1e-18) continue;
        }
        p.pts.push_back(q);
    }
    degenerate = p.pts.size() < 2;
    if (!degenerate && sp.closed && p.pts.size() >= 3) {
        const Pt& f = p.pts.front();
        const Pt& l = p.pts.back();
        if ((f.x - l.x) * (f.x - l.x) + (f.y - l.y) * (f.y - l.y) < 1e-18) {
            p.pts.pop_back();
            p.cyclic = true;
        }
    }
    return p;
}

// Where the dash pattern stands: the dash under way, the length left of
// it, and whether it is drawn.
struct DashState {
    size_t idx = 0;
    double left = 0;
    bool on = false;
};

// The dash pattern's lengths summed; false when it cannot dash (a length
// that is negative or not a number, or a period too short to cut).
bool DashPeriod(const StrokeStyle& s, double& period) {
    period = 0;
    bool valid = !s.dash.empty();
    for (double v : s.dash) {
        if (!(v >= 0) || !std::isfinite(v)) valid = false;
        period += v;
    }
    return valid && period > 1e-6 && std::isfinite(period);
}

// Whether a subpath of this length is cut into dashes or drawn solid.
bool DashWorth(double total, const StrokeStyle& s, double period) {
    return total / period < kMaxDashStretches / static_cast<double>(s.dash.size());
}

// The state at the start of every subpath: where the phase falls in the
// pattern.
DashState DashStart(const StrokeStyle& s, double period) {
    DashState st;
    double phase = std::fmod(s.dashPhase, period);
    if (phase < 0) phase += period;
    // A zero-length dash at the phase still counts: it draws a dot.
    while (phase > s.dash[st.idx] || (phase == s.dash[st.idx] && s.dash[st.idx] > 0)) {
        phase -= s.dash[st.idx];
        st.idx = (st.idx + 1) % s.dash.size();
    }
    st.left = s.dash[st.idx] - phase;
    st.on = st.idx % 2 == 0;
    return st;
}

// Cuts the segment a-b by the pattern from state st on. The dashes go to
// out point by point: Start(p) begins one, Add(p) extends it (a point equal
// to the last adds nothing), Dir(d) gives the direction of its last piece,
// Stop() ends it.
template <class Out>
void DashSegment(const Pt& a, const Pt& b, const std::vector<double>& dash, DashState& st, Out& out) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const Pt d{(b.x - a.x) / len, (b.y - a.y) / len};
    double at = 0;
    for (;;) {
        if (st.left <= len - at) {
            at += st.left;
            const Pt p{a.x + d.x * at, a.y + d.y * at};
            if (st.on) {
                out.Add(p);
                out.Dir(d);
                out.Stop();
            } else {
                out.Start(p);
                out.Dir(d);
            }
            st.on = !st.on;
            st.idx = (st.idx + 1) % dash.size();
            st.left = dash[st.idx];
            continue;
        }
        st.left -= len - at;
        if (st.on) {
            out.Add(b);
            out.Dir(d);
        }
        break;
    }
}

// Gathers the dashes of a subpath as stretches.
struct StretchCollector {
    std::vector<Stretch>& out;
    Stretch cur;
    void Start(const Pt& p) { cur.pts.assign(1, p); }
    void Add(const Pt& p) {
        if (cur.pts.empty() || cur.pts.back().x != p.x || cur.pts.back().y != p.y) cur.pts.push_back(p);
    }
    void Dir(const Pt& d) { cur.dir = d; }
    void Stop() {
        out.push_back(std::move(cur));
        cur = Stretch{};
    }
};

void Dashed(const Stretch& src, const StrokeStyle& s, double period, std::vector<Stretch>& out) {
    const std::vector<Pt>& pts = src.pts;
    const size_t n = pts.size();
    const size_t segs = src.cyclic ? n : n - 1;
    double total = 0;
    for (size_t i = 0; i < segs; ++i) {
        const Pt& a = pts[i];
        const Pt& b = pts[(i + 1) % n];
        total += std::hypot(b.x - a.x, b.y - a.y);
    }
    if (!DashWorth(total, s, period)) {
        Stretch whole = src;
        out.push_back(std::move(whole));
        return;
    }
    DashState st = DashStart(s, period);
    StretchCollector dashes{out, {}};
    if (st.on) dashes.Start(pts[0]);
    for (size_t i = 0; i < segs; ++i) DashSegment(pts[i], pts[(i + 1) % n], s.dash, st, dashes);
    if (st.on && !dashes.cur.pts.empty()) dashes.Stop();
}

}  // namespace

DevPath StrokeOutline(const DevPath& path, const StrokeStyle& style) {
    DevPath out;
    Outliner outliner(style, out);
    double period = 0;
    const bool dashValid = DashPeriod(style, period);
    for (const SubPath& sp : path) {
        bool degenerate = false;
        Stretch p = Clean(sp, degenerate);
        if (p.pts.empty()) continue;
        if (degenerate) {
            // A subpath of one point drawn by two or more (m x y l x y)
            // is a dot with round or square caps; a lone m is nothing.
            if (sp.pts.size() >= 2) outliner.Stroke(p);
            continue;
        }
        if (!dashValid) {
            outliner.Stroke(p);
            continue;
        }
        std::vector<Stretch> stretches;
        Dashed(p, style, period, stretches);
        for (const Stretch& stretch : stretches)
            if (!stretch.pts.empty()) outliner.Stroke(stretch);
    }
    return out;
}

namespace {

// Outline vertices a band aims to hold, and how far apart (in points and in
// outline vertices) the places lie where a band may take up the walk.
constexpr size_t kBandVertices = size_t{1} << 18;
constexpr size_t kPiecePoints = 4096;
constexpr size_t kPieceVertices = size_t{1} << 14;
// A miter reaches at most this many half widths from its corner: Join
// bevels sharper corners.
constexpr double kMaxMiterReach = 142;

// A subpath surveyed before it is stroked: what StrokeOutline learns from
// the whole list of its points.
struct SubInfo {
    size_t kept = 0;      // points left after dropping repeats
    size_t lastKept = 0;  // index of the last of them
    Pt first, second;     // the first two of them
    double total = 0;     // length of the segments between them
    bool cyclic = false;  // closed back to its first point
    bool draws = false;
    bool dashed = false;
};

// Everything a band needs to take up the walk before a point: the point,
// the subpath's survey, the dash pattern's state and the stretch being
// stroked (its last two points give the next join).
struct WalkState {
    size_t sub = 0, raw = 0;
    size_t kept = 0;
    Pt last;  // the last point kept, in the pen's space
    SubInfo info;
    DashState dash;
    size_t n = 0;  // points of the stretch so far
    Pt p1, p2;     // its last two
    Pt dir{1, 0};
    bool cyclic = false;
};

struct Piece {
    WalkState at;
    double y0 = HUGE_VAL, y1 = -HUGE_VAL;  // device rows its points span
    size_t points = 0;
    size_t vertices = 0;  // the most its outline may have
    double reach = 1;     // how far its outline strays from its points, in half widths
};

class CompactStroker {
public:
    CompactStroker(const CompactPath& path, const StrokeStyle& style, const PenSpace* pen, DevPath& out)
        : path_(path), style_(style), pen_(pen), outliner_(style, out, &used_), out_(out) {
        dashValid_ = DashPeriod(style, period_);
        if (dashValid_) dashStart_ = DashStart(style, period_);
        if (pen) {
            const Linear2& f = pen->toDevice;
            scale_ = std::sqrt(f.a * f.a + f.b * f.b + f.c * f.c + f.d * f.d);
        }
        capReach_ = style.cap == 2 ? std::sqrt(2.0) : 1;
        circle_ = static_cast<size_t>(outliner_.CircleVertices());
    }

    // How far on the device an outline strays from the points that make it,
    // given its reach in half widths (the corner of a square cap, the tip
    // of a miter), with room for rounding.
    double Pad(double reach) const {
        const double pad = style_.halfWidth * reach * scale_ + 2;
        return std::isfinite(pad) ? pad : HUGE_VAL;
    }

    // Walks the whole path once, counting, and cuts it into pieces.
    std::vector<Piece> Survey(size_t piecePoints) {
        std::vector<Piece> pieces;
        pieces_ = &pieces;
        piecePoints_ = piecePoints;
        const size_t subs = path_.Subs().size();
        for (size_t s = 0; s < subs; ++s) {
            const size_t count = path_.Subs()[s].count;
            // A subpath that does not fit in the piece starts one, so that
            // a band never surveys more than a piece's points.
            if (count > 0 && !pieces.empty() && pieces.back().points > 0 &&
                pieces.back().points + count > piecePoints)
                breakNext_ = true;
            BeginSub(s);
            Walk(s, 0, count);
            EndSub();
        }
        pieces_ = nullptr;
        return pieces;
    }

    // Strokes pieces[k] into the outline, keeping only what may reach rows
    // lo..hi-1.
    void Stroke(const std::vector<Piece>& pieces, size_t k, int32_t lo, int32_t hi) {
        lo_ = lo;
        hi_ = hi;
        segPad_ = Pad(1);
        pad_ = Pad(pieces[k].reach);
        w_ = pieces[k].at;
        const size_t subs = path_.Subs().size();
        const size_t endSub = k + 1 < pieces.size() ? pieces[k + 1].at.sub : subs;
        const size_t endRaw = k + 1 < pieces.size() ? pieces[k + 1].at.raw : 0;
        for (size_t s = w_.sub; s < subs && (s < endSub || (s == endSub && endRaw > 0)); ++s) {
            const size_t count = path_.Subs()[s].count;
            if (s != pieces[k].at.sub) BeginSub(s);
            const size_t to = s == endSub ? endRaw : count;
            walked_ += to - w_.raw;
            Walk(s, w_.raw, to);
            if (to == count) EndSub();
        }
    }

    // Polygons of the band so far: the first Used() of the outline.
    size_t Used() const { return used_; }
    void Reuse() { used_ = 0; }
    size_t Walked() const { return walked_; }
    size_t Polygons() const { return polygons_; }

    // The stretch being stroked, point by point (DashSegment's receiver).
    void Start(const Pt& p) {
        w_.n = 1;
        w_.p1 = p;
        w_.dir = {1, 0};
        w_.cyclic = false;
    }
    void Add(const Pt& p) {
        if (p.x == w_.p1.x && p.y == w_.p1.y) return;
        if (w_.n >= 2) {
            EmitJoin(w_.p2, w_.p1, p);
        } else if (!w_.cyclic) {
            EmitCap(w_.p1, Outliner::Unit(p, w_.p1));
        }
        EmitSegment(w_.p1, p);
        w_.p2 = w_.p1;
        w_.p1 = p;
        ++w_.n;
    }
    void Dir(const Pt& d) { w_.dir = d; }
    void Stop() {
        if (w_.n == 1) {
            EmitCap(w_.p1, w_.dir, true);
        } else if (w_.cyclic) {
            EmitJoin(w_.p2, w_.info.first, w_.info.second);
        } else {
            EmitCap(w_.p1, Outliner::Unit(w_.p2, w_.p1));
        }
        w_.n = 0;
    }

private:
    Pt ToPen(const Pt& p) const {
        if (!pen_) return p;
        const Linear2& m = pen_->toPen;
        return {m.a * p.x + m.c * p.y, m.b * p.x + m.d * p.y};
    }
    double DeviceY(const Pt& p) const {
        if (!pen_) return p.y;
        return pen_->toDevice.b * p.x + pen_->toDevice.d * p.y;
    }
    bool Reaches(double y0, double y1, double pad) const { return y1 + pad >= lo_ && y0 - pad <= hi_; }

    // The points of subpath s as StrokeOutline cleans them, in the pen's
    // space.
    template <class Fn>
    void Kept(size_t s, size_t from, size_t to, size_t& kept, Pt& last, Fn fn) const {
        size_t i = from;
        path_.Walk(path_.Subs()[s], from, to, [&](const Pt& dev) {
            const size_t at = i++;
            const Pt q = ToPen(dev);
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
            if (kept > 0) {
                const double dx = q.x - last.x, dy = q.y - last.y;
                if (dx * dx + dy * dy < 1e-18) return;
            }
            fn(at, dev, q);
            last = q;
            ++kept;
        });
    }

    void BeginSub(size_t s) {
        const CompactPath::Sub& sub = path_.Subs()[s];
        SubInfo& info = w_.info;
        info = SubInfo{};
        size_t kept = 0;
        Pt last, beforeLast;
        double sumBefore = 0;
        Kept(s, 0, sub.count, kept, last, [&](size_t at, const Pt&, const Pt& q) {
            if (kept == 0) info.first = q;
            if (kept == 1) info.second = q;
            if (kept > 0) {
                sumBefore = info.total;
                beforeLast = last;
                info.total += std::hypot(q.x - last.x, q.y - last.y);
            }
            info.lastKept = at;
        });
        info.kept = kept;
        if (kept >= 3 && sub.closed) {
            const Pt& f = info.first;
            if ((f.x - last.x) * (f.x - last.x) + (f.y - last.y) * (f.y - last.y) < 1e-18) {
                // The last point is dropped and the first stands for it.
                info.cyclic = true;
                info.total = sumBefore + std::hypot(f.x - beforeLast.x, f.y - beforeLast.y);
            }
        }
        info.draws = kept >= 2 || (kept == 1 && sub.count >= 2);
        info.dashed = kept >= 2 && dashValid_ && DashWorth(info.total, style_, period_);
        w_.sub = s;
        w_.raw = 0;
        w_.kept = 0;
        w_.n = 0;
    }

    void Walk(size_t s, size_t from, size_t to) {
        Kept(s, from, to, w_.kept, w_.last, [&](size_t at, const Pt& dev, const Pt& q) {
            if (pieces_) Count(at, dev);
            Point(at, q);
        });
        w_.raw = to;
    }

    // The survey: opens a new piece before the point when the last is full,
    // and marks the piece's rows.
    void Count(size_t at, const Pt& dev) {
        std::vector<Piece>& pieces = *pieces_;
        if (pieces.empty() || breakNext_ || pieces.back().points >= piecePoints_ ||
            pieces.back().vertices >= kPieceVertices) {
            breakNext_ = false;
            Piece p;
            p.at = w_;
            p.at.raw = at;
            if (w_.kept > 0) p.y0 = p.y1 = DeviceY(w_.last);
            pieces.push_back(p);
        }
        Piece& p = pieces.back();
        ++p.points;
        p.y0 = std::min(p.y0, dev.y);
        p.y1 = std::max(p.y1, dev.y);
    }

    void Point(size_t at, Pt q) {
        const SubInfo& info = w_.info;
        const Pt prev = w_.last;
        const bool first = w_.kept == 0;
        if (info.cyclic && at == info.lastKept) q = info.first;
        if (info.dashed) {
            if (first) {
                w_.dash = dashStart_;
                if (w_.dash.on) Start(q);
            } else {
                DashSegment(prev, q, style_.dash, w_.dash, *this);
            }
        } else if (first) {
            Start(q);
            w_.cyclic = info.cyclic;
        } else {
            Add(q);
        }
    }

    void EndSub() {
        const SubInfo& info = w_.info;
        if (!info.draws) return;
        if (!info.dashed || w_.dash.on) Stop();
    }

    // Each piece of outline is built only when it may reach the band; the
    // survey only counts its vertices.
    void Counted(size_t vertices) { pieces_->back().vertices += vertices; }
    void Reach(double r) { pieces_->back().reach = std::max(pieces_->back().reach, r); }
    template <class Build>
    void Emit(double y0, double y1, double pad, Build build) {
        if (!Reaches(y0, y1, pad)) return;
        const size_t from = used_;
        build();
        size_t keep = from;
        for (size_t k = from; k < used_; ++k) {
            std::vector<Pt>& pts = out_[k].pts;
            if (pen_) {
                const Linear2& f = pen_->toDevice;
                for (Pt& p : pts) p = {f.a * p.x + f.c * p.y, f.b * p.x + f.d * p.y};
            }
            // A polygon crosses no sample line of the band's rows (centres
            // lo + 0.5 to hi - 0.5) unless its rows reach them.
            double y0 = pts[0].y, y1 = pts[0].y;
            for (const Pt& p : pts) {
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
            if (!(y1 >= lo_ && y0 <= hi_)) continue;
            if (keep != k) std::swap(out_[keep], out_[k]);
            ++keep;
        }
        used_ = keep;
        polygons_ += keep - from;
    }
    void EmitSegment(const Pt& p, const Pt& q) {
        if (pieces_) return Counted(4);
        const double a = DeviceY(p), b = DeviceY(q);
        Emit(std::min(a, b), std::max(a, b), segPad_, [&] { outliner_.Segment(p, q); });
    }
    void EmitJoin(const Pt& a, const Pt& v, const Pt& b) {
        if (pieces_) {
            if (style_.join == 0) Reach(MiterReach(a, v, b));
            return Counted(style_.join == 1 ? circle_ : 4);
        }
        const double y = DeviceY(v);
        Emit(y, y, pad_, [&] { outliner_.Join(a, v, b); });
    }
    // A cap at the end of a stretch, or the dot of a stretch of one point.
    void EmitCap(const Pt& p, const Pt& d, bool dot = false) {
        if (pieces_) {
            Reach(capReach_);
            return Counted(style_.cap == 1 ? circle_ : 4);
        }
        const double y = DeviceY(p);
        Emit(y, y, pad_, [&] { dot ? outliner_.Dot(p, d) : outliner_.Cap(p, d); });
    }

    // How far the miter at v reaches, in half widths, as Join draws it: its
    // tip when within the limit, else the bevel.
    double MiterReach(const Pt& a, const Pt& v, const Pt& b) const {
        const Pt d0 = Outliner::Unit(a, v), d1 = Outliner::Unit(v, b);
        const double dot = d0.x * d1.x + d0.y * d1.y;
        if (!(dot > -0.9999)) return 1;
        const double ratio = 1 / std::sqrt((1 + dot) / 2);
        return ratio <= style_.miterLimit ? std::min(ratio, kMaxMiterReach) : 1;
    }

    const CompactPath& path_;
    const StrokeStyle& style_;
    const PenSpace* pen_;
    Outliner outliner_;
    DevPath& out_;
    double period_ = 0;
    bool dashValid_ = false;
    DashState dashStart_;
    double scale_ = 1;     // the most the pen's map stretches
    double capReach_ = 1;
    double segPad_ = 0, pad_ = 0;  // of the piece being stroked
    size_t circle_ = 8;
    WalkState w_;
    int32_t lo_ = 0, hi_ = 0;
    std::vector<Piece>* pieces_ = nullptr;  // the survey's, while it runs
    size_t piecePoints_ = kPiecePoints;
    bool breakNext_ = false;
    size_t walked_ = 0;
    size_t polygons_ = 0;
    size_t used_ = 0;
};

// The clip's rows lo..hi-1 alone.
ClipRegion ClipRows(const ClipRegion& clip, int32_t lo, int32_t hi) {
    ClipRegion band;
    band.x0 = clip.x0;
    band.x1 = clip.x1;
    band.y0 = std::max(lo, clip.y0);
    band.y1 = std::min(hi, clip.y1);
    if (clip.IsRect() || band.Empty()) return band;
    const size_t r0 = static_cast<size_t>(band.y0 - clip.y0), r1 = static_cast<size_t>(band.y1 - clip.y0);
    const uint32_t base = clip.rowStart[r0];
    band.rowStart.reserve(r1 - r0 + 1);
    for (size_t r = r0; r <= r1; ++r) band.rowStart.push_back(clip.rowStart[r] - base);
    band.runs.assign(clip.runs.begin() + base, clip.runs.begin() + clip.rowStart[r1]);
    return band;
}

// A row position clamped into [lo, hi].
int32_t RowIn(double v, int32_t lo, int32_t hi) {
    if (!(v > lo)) return lo;
    if (v > hi) return hi;
    return static_cast<int32_t>(v);
}

}  // namespace

void StrokeCompactThroughClip(const CompactPath& path, const StrokeStyle& style, const PenSpace* pen,
                              const ClipRegion& clip, SpanSink& sink, CompactStrokeWork* work) {
    CompactStrokeWork local;
    CompactStrokeWork& stats = work ? *work : local;
    if (clip.Empty() || path.Empty()) return;
    const size_t bandVertices = stats.bandVertices > 0 ? stats.bandVertices : kBandVertices;
    DevPath outline, spare;
    CompactStroker stroker(path, style, pen, outline);
    const std::vector<Piece> pieces = stroker.Survey(stats.piecePoints > 0 ? stats.piecePoints : kPiecePoints);
    stats.pieces = pieces.size();

    // The rows each piece may paint, and its vertices spread over them: the
    // bands are cut where that load reaches bandVertices.
    const int32_t rowLo = clip.y0, rowHi = clip.y1;
    const size_t rows = static_cast<size_t>(static_cast<int64_t>(rowHi) - rowLo);
    std::vector<int32_t> r0(pieces.size()), r1(pieces.size());
    std::vector<double> load(rows + 1, 0);
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        const double pad = stroker.Pad(p.reach);
        r0[k] = RowIn(std::floor(p.y0 - pad), rowLo, rowHi);
        r1[k] = RowIn(std::ceil(p.y1 + pad), rowLo - 1, rowHi - 1);
        // The load goes on the rows of its points: most of what the pad
        // adds paints nothing.
        const int32_t l0 = RowIn(std::floor(p.y0), rowLo, rowHi), l1 = RowIn(std::ceil(p.y1), rowLo - 1, rowHi - 1);
        if (l0 > l1) continue;
        const double share = static_cast<double>(p.vertices) / (l1 - l0 + 1);
        load[static_cast<size_t>(l0 - rowLo)] += share;
        load[static_cast<size_t>(l1 - rowLo) + 1] -= share;
    }
    for (size_t r = 1; r <= rows; ++r) load[r] += load[r - 1];

    // An output row may fall between two bands: one gathering of rows
    // serves them all, so that the compositor sees each row whole.
    Coverage* paint = dynamic_cast<Coverage*>(&sink);
    std::optional<PixelRowSink> gathered;
    if (paint != nullptr) gathered.emplace(*paint);
    SpanSink& out = gathered ? static_cast<SpanSink&>(*gathered) : sink;
    size_t r = 0;
    while (r < rows) {
        double held = 0;
        size_t end = r;
        do {
            held += load[end];
            ++end;
        } while (end < rows && held + load[end] <= static_cast<double>(bandVertices));
        const int32_t lo = rowLo + static_cast<int32_t>(r), hi = rowLo + static_cast<int32_t>(end);
        r = end;
        stroker.Reuse();
        for (size_t k = 0; k < pieces.size(); ++k)
            if (r0[k] < hi && r1[k] >= lo) stroker.Stroke(pieces, k, lo, hi);
        if (stroker.Used() == 0) continue;
        // The polygons not used by this band wait aside with their storage.
        spare.assign(std::make_move_iterator(outline.begin() + static_cast<std::ptrdiff_t>(stroker.Used())),
                     std::make_move_iterator(outline.end()));
        outline.resize(stroker.Used());
        size_t vertices = 0;
        for (const SubPath& sp : outline) vertices += sp.pts.size();
        stats.maxBandVertices = std::max(stats.maxBandVertices, vertices);
        ++stats.bands;
        FillThroughClip(outline, FillRule::kNonZero, ClipRows(clip, lo, hi), out);
        for (SubPath& sp : spare) outline.push_back(std::move(sp));
    }
    stats.pointsWalked = stroker.Walked();
    stats.polygons = stroker.Polygons();
}

}  // namespace zorva

#include "render/render_stroke.h"

#include <algorithm>
#include <cmath>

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
    Outliner(const StrokeStyle& style, DevPath& out) : s_(style), hw_(style.halfWidth), out_(out) {}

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

private:
    static Pt Unit(const Pt& a, const Pt& b) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double l = std::sqrt(dx * dx + dy * dy);
        return {dx / l, dy / l};
    }

    void Poly(std::vector<Pt> pts) {
        double area = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            const Pt& a = pts[i];
            const Pt& b = pts[(i + 1) % pts.size()];
            area += a.x * b.y - b.x * a.y;
        }
        if (!std::isfinite(area) || area == 0) return;
        if (area < 0) std::reverse(pts.begin(), pts.end());
        out_.push_back(SubPath{std::move(pts), true});
    }

    void Circle(const Pt& c) {
        int32_t n = 8;
        if (hw_ > 0.25)
            n = static_cast<int32_t>(std::clamp(std::ceil(kPi / std::acos(1 - 0.25 / hw_)), 8.0, 512.0));
        std::vector<Pt> pts(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const double a = 2 * kPi * i / n;
            pts[static_cast<size_t>(i)] = {c.x + hw_ * std::cos(a), c.y + hw_ * std::sin(a)};
        }
        Poly(std::move(pts));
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

    const StrokeStyle& s_;
    double hw_;
    DevPath& out_;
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
    if (!(total / period < kMaxDashStretches / static_cast<double>(s.dash.size()))) {
        Stretch whole = src;
        out.push_back(std::move(whole));
        return;
    }
    // Where the phase falls in the pattern.
    size_t idx = 0;
    double phase = std::fmod(s.dashPhase, period);
    if (phase < 0) phase += period;
    // A zero-length dash at the phase still counts: it draws a dot.
    while (phase > s.dash[idx] || (phase == s.dash[idx] && s.dash[idx] > 0)) {
        phase -= s.dash[idx];
        idx = (idx + 1) % s.dash.size();
    }
    double left = s.dash[idx] - phase;  // of the current dash
    bool on = idx % 2 == 0;
    Stretch cur;
    if (on) cur.pts.push_back(pts[0]);
    for (size_t i = 0; i < segs; ++i) {
        const Pt& a = pts[i];
        const Pt& b = pts[(i + 1) % n];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const Pt d{(b.x - a.x) / len, (b.y - a.y) / len};
        double at = 0;
        for (;;) {
            if (left <= len - at) {
                at += left;
                const Pt p{a.x + d.x * at, a.y + d.y * at};
                if (on) {
                    cur.pts.push_back(p);
                    if (cur.pts.size() >= 2 && cur.pts[cur.pts.size() - 2].x == p.x &&
                        cur.pts[cur.pts.size() - 2].y == p.y)
                        cur.pts.pop_back();
                    cur.dir = d;
                    out.push_back(std::move(cur));
                    cur = Stretch{};
                } else {
                    cur.pts.assign(1, p);
                    cur.dir = d;
                }
                on = !on;
                idx = (idx + 1) % s.dash.size();
                left = s.dash[idx];
                continue;
            }
            left -= len - at;
            if (on) {
                if (cur.pts.empty() || cur.pts.back().x != b.x || cur.pts.back().y != b.y)
                    cur.pts.push_back(b);
                cur.dir = d;
            }
            break;
        }
    }
    if (on && !cur.pts.empty()) out.push_back(std::move(cur));
}

}  // namespace

DevPath StrokeOutline(const DevPath& path, const StrokeStyle& style) {
    DevPath out;
    Outliner outliner(style, out);
    double period = 0;
    bool dashValid = !style.dash.empty();
    for (double v : style.dash) {
        if (!(v >= 0) || !std::isfinite(v)) dashValid = false;
        period += v;
    }
    if (!(period > 1e-6) || !std::isfinite(period)) dashValid = false;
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

}  // namespace zorva

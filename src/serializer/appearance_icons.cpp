// Note and file-attachment icon appearances: eleven small fixed pictures in a
// design box of about 20 x 20 points, tinted by the annotation colour where
// the placeholder "%C%" stands.

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "annotations/annot.h"
#include "foundation/number_text.h"
#include "serializer/appearance_gen.h"

namespace zorva {

namespace {

constexpr std::string_view kColorMark = "%C%";

// The two icons drawn from fixed texts.
constexpr std::string_view kNoteText =
    "%C% 0 G .61 w 10 M 16.959 1.3672 m 16.959 .9332 16.607 .5822 16.175 .5822 c 2.05 .58 l 1.614 .5822 "
    "1.263 .9332 1.263 1.3672 c 1.26 18.63 l 1.263 19.0662 1.614 19.4182 2.048 19.4182 c 16.17 19.42 l "
    "16.607 19.4182 16.959 19.0662 16.959 18.6332 c b 4.4 13.92 m 13.82 13.92 l 4.4 11.22 m 13.82 11.22 l "
    "4.4 8.52 m 13.82 8.52 l 4.4 5.81 m 13.82 5.81 l S";
constexpr std::string_view kInsertText = "%C% 0 G .59 w 10 M 8.54 19.85 m .15 .14 l 16.93 .14 l b";

enum IconId {
    kNote,
    kComment,
    kHelp,
    kInsert,
    kKey,
    kNewPara,
    kPara,
    kPushpin,
    kGraph,
    kPaperclip,
    kTag,
    kIconCount
};

// Icon numbers are short: at most four decimals, no zero before the point.
std::string IconNum(double v) {
    std::string s = FloatToFixedInv(v, 4);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") return "0";
    if (s.rfind("0.", 0) == 0) return s.substr(1);
    if (s.rfind("-0.", 0) == 0) return "-" + s.substr(2);
    return s;
}

struct Pt {
    double x;
    double y;
};

// A path text builder; every operator and operand is followed by a blank.
class Path {
public:
    Path& Op(std::string_view op) {
        s_ += op;
        s_ += ' ';
        return *this;
    }
    Path& M(double x, double y) { return Nums({x, y}).Op("m"); }
    Path& L(double x, double y) { return Nums({x, y}).Op("l"); }
    Path& M(Pt p) { return M(p.x, p.y); }
    Path& L(Pt p) { return L(p.x, p.y); }
    Path& C(double x1, double y1, double x2, double y2, double x3, double y3) {
        return Nums({x1, y1, x2, y2, x3, y3}).Op("c");
    }
    Path& Poly(const std::vector<Pt>& pts) {
        M(pts.front());
        for (size_t i = 1; i < pts.size(); ++i) L(pts[i]);
        return Op("h");
    }
    // An arc of a circle from angle a0 to a1 (radians, either direction) in
    // pieces of at most a quarter turn; the current point is its start.
    Path& ArcTo(Pt c, double r, double a0, double a1) {
        const int pieces =
            std::max(1, static_cast<int>(std::ceil(std::fabs(a1 - a0) / (std::numbers::pi / 2) - 1e-9)));
        const double step = (a1 - a0) / pieces;
        for (int i = 0; i < pieces; ++i) {
            const double b0 = a0 + i * step;
            const double b1 = b0 + step;
            const double hl = 4.0 / 3.0 * std::tan((b1 - b0) / 4) * r;
            C(c.x + r * std::cos(b0) - hl * std::sin(b0), c.y + r * std::sin(b0) + hl * std::cos(b0),
              c.x + r * std::cos(b1) + hl * std::sin(b1), c.y + r * std::sin(b1) - hl * std::cos(b1),
              c.x + r * std::cos(b1), c.y + r * std::sin(b1));
        }
        return *this;
    }
    // A whole circle, counter-clockwise when ccw, else clockwise; closed.
    Path& Circle(Pt c, double r, bool ccw) {
        M(c.x + r, c.y);
        ArcTo(c, r, 0, ccw ? 2 * std::numbers::pi : -2 * std::numbers::pi);
        return Op("h");
    }
    // A rectangle with rounded corners, counter-clockwise from the bottom edge.
    Path& RoundRect(double x1, double y1, double x2, double y2, double r) {
        const double k = 0.5523 * r;
        M(x1 + r, y1).L(x2 - r, y1).C(x2 - r + k, y1, x2, y1 + r - k, x2, y1 + r);
        L(x2, y2 - r).C(x2, y2 - r + k, x2 - r + k, y2, x2 - r, y2);
        L(x1 + r, y2).C(x1 + r - k, y2, x1, y2 - r + k, x1, y2 - r);
        L(x1, y1 + r).C(x1, y1 + r - k, x1 + r - k, y1, x1 + r, y1);
        return Op("h");
    }
    std::string Text() const {
        std::string s = s_;
        if (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

private:
    Path& Nums(std::initializer_list<double> vs) {
        for (double v : vs) {
            s_ += IconNum(v);
            s_ += ' ';
        }
        return *this;
    }
    std::string s_;
};

constexpr double kDeg = std::numbers::pi / 180;

std::string CommentIcon() {
    Path p;
    p.Op("1 g").RoundRect(.29, .29, 17.71, 17.71, 2).Op("f");
    p.Op("%C% 0 G 1 J 1 j .59 w 10 M");
    // The bubble runs clockwise, against the square, so it stays white.
    p.M(5.5, 14.5).L(12.5, 14.5).C(13.6, 14.5, 14.5, 13.6, 14.5, 12.5).L(14.5, 9);
    p.C(14.5, 7.9, 13.6, 7, 12.5, 7).L(8, 7).L(4.6, 3.8).L(5.9, 7).L(5.5, 7);
    p.C(4.4, 7, 3.5, 7.9, 3.5, 9).L(3.5, 12.5).C(3.5, 13.6, 4.4, 14.5, 5.5, 14.5).Op("h");
    p.RoundRect(.29, .29, 17.71, 17.71, 2).Op("b");
    return p.Text();
}

std::string HelpIcon() {
    const Pt c{10.4, 10.56};
    const double r = 9.86;
    Path p;
    p.Op("1 g").Circle(c, r, true).Op("f");
    p.Op("%C% 0 G 1 J 1 j .59 w 10 M");
    // The hook of the question mark: outer arc clockwise over the top, down
    // the stem, inner arc back; it winds against the disc and stays white.
    const Pt hc{10.4, 13.4};
    const double ro = 3.9;
    const double ri = 1.9;
    const double end = -40 * kDeg;
    p.M(hc.x - ro, hc.y).ArcTo(hc, ro, std::numbers::pi, end);
    p.L(11.45, 9.1).L(11.45, 7.7).L(9.35, 7.7).L(9.35, 9.9);
    p.L(hc.x + ri * std::cos(end), hc.y + ri * std::sin(end)).ArcTo(hc, ri, end, std::numbers::pi).Op("h");
    p.Circle({10.4, 5.3}, 1.15, false);
    p.Circle(c, r, true).Op("b");
    return p.Text();
}

// The key's outline: a round head on the left and a shaft with two teeth.
void KeyOutline(Path& p) {
    const Pt hc{6.2, 10};
    const double hr = 5.2;
    const double a = std::asin(1.2 / hr);
    p.M(hc.x + hr * std::cos(a), 8.8).L(14.6, 8.8).L(14.6, 5.8).L(16.2, 5.8).L(16.2, 8.8).L(17.4, 8.8);
    p.L(17.4, 5.2).L(19.2, 5.2).L(19.2, 11.2).L(hc.x + hr * std::cos(a), 11.2);
    p.ArcTo(hc, hr, a, 2 * std::numbers::pi - a).Op("h");
}

std::string KeyIcon() {
    Path p;
    p.Op("1 g");
    KeyOutline(p);
    p.Op("f").Op("%C% 0 G 1 J 1 j .59 w 10 M");
    p.Circle({4.4, 10}, 1.7, false);
    KeyOutline(p);
    p.Op("b");
    return p.Text();
}

std::string NewParaIcon() {
    Path p;
    p.Op("%C% 0 G 1 J 1 j .59 w 10 M");
    p.Poly({{10, 19.5}, {3.5, 11.2}, {16.5, 11.2}}).Op("b");
    p.Poly({{3, 1.5},
            {4.4, 1.5},
            {4.4, 6.6},
            {7.1, 1.5},
            {8.5, 1.5},
            {8.5, 9},
            {7.1, 9},
            {7.1, 3.9},
            {4.4, 9},
            {3, 9}});
    p.Op("f");
    // P: the outer shape counter-clockwise, its counter clockwise.
    p.M(10.5, 1.5).L(11.9, 1.5).L(11.9, 4.6).L(13.6, 4.6).C(15.1, 4.6, 16, 5.6, 16, 6.8);
    p.C(16, 8, 15.1, 9, 13.6, 9).L(10.5, 9).Op("h");
    p.M(11.9, 5.9).L(11.9, 7.7).L(13.5, 7.7).C(14.2, 7.7, 14.6, 7.3, 14.6, 6.8);
    p.C(14.6, 6.3, 14.2, 5.9, 13.5, 5.9).Op("h").Op("f");
    return p.Text();
}

std::string ParaIcon() {
    const Pt c{10, 10};
    const double r = 9.5;
    Path p;
    p.Op("1 g").Circle(c, r, true).Op("f");
    p.Op("0 G 1 J 1 j .59 w 10 M").Circle(c, r, true).Op("S");
    p.Op("%C%");
    p.M(9.4, 4).L(10.8, 4).L(10.8, 14.3).L(11.9, 14.3).L(11.9, 4).L(13.3, 4).L(13.3, 15.7).L(9.3, 15.7);
    p.C(7.4, 15.7, 6.1, 14.4, 6.1, 12.55).C(6.1, 10.7, 7.4, 9.4, 9.3, 9.4).L(9.4, 9.4).Op("h").Op("b");
    return p.Text();
}

std::string PushpinIcon() {
    // Drawn along an axis from the needle's tip, turned by 45 degrees.
    const Pt tip{2.5, 2.5};
    const double ca = std::cos(45 * kDeg);
    const double sa = std::sin(45 * kDeg);
    auto at = [&](double u, double v) { return Pt{tip.x + u * ca - v * sa, tip.y + u * sa + v * ca}; };
    Path p;
    p.Op("%C% 0 G 1 J 1 j .61 w 10 M");
    p.Poly({at(0, 0), at(8.6, -.55), at(8.6, .55)}).Op("b");
    p.Poly({at(8.2, -4), at(9.4, -4), at(9.4, -2), at(13.4, -2), at(13.4, -3.4), at(16.8, -3.4),
            at(16.8, 3.4), at(13.4, 3.4), at(13.4, 2), at(9.4, 2), at(9.4, 4), at(8.2, 4)})
        .Op("b");
    p.Op(".2 w");
    p.M(at(9.9, 1.2)).L(at(12.9, 1.2)).M(at(13.9, 2.5)).L(at(16.2, 2.5)).Op("S");
    return p.Text();
}

std::string GraphIcon() {
    struct Bar {
        double x;
        double h;
    };
    const std::array<Bar, 4> bars{{{3, 6}, {7, 11}, {11, 8.5}, {15, 14}}};
    Path p;
    p.Op("1 g 0 G 1 J 1 j .39 w 10 M");
    p.Poly({{.5, .5}, {19.5, .5}, {19.5, 19.5}, {.5, 19.5}}).Op("b");
    p.Op("0 g");
    for (const Bar& b : bars)
        p.Poly({{b.x, 2.5}, {b.x + 2.2, 2.5}, {b.x + 2.2, 2.5 + b.h}, {b.x, 2.5 + b.h}});
    p.Op("b").Op("%C%");
    // The coloured bars sit half a point up and left, the black ones show as a shadow.
    for (const Bar& b : bars)
        p.Poly({{b.x - .5, 3}, {b.x + 1.7, 3}, {b.x + 1.7, 3 + b.h}, {b.x - .5, 3 + b.h}});
    p.Op("b");
    return p.Text();
}

// The paper clip is a wire bent into three nested loops; its outline is the
// wire's centre line offset by half the wire's thickness on both sides.
std::string PaperclipIcon() {
    struct Piece {
        bool arc;
        Pt a;       // line start, or arc centre
        Pt b;       // line end
        double r;   // arc radius
        double a0;  // arc angles, clockwise (a1 < a0)
        double a1;
    };
    const double pi = std::numbers::pi;
    const std::vector<Piece> wire{
        {false, {8.6, 6.5}, {8.6, 14}, 0, 0, 0},     {true, {10.55, 14}, {}, 1.95, pi, 0},
        {false, {12.5, 14}, {12.5, 4.5}, 0, 0, 0},   {true, {9.75, 4.5}, {}, 2.75, 0, -pi},
        {false, {7, 4.5}, {7, 15.4}, 0, 0, 0},       {true, {10.75, 15.4}, {}, 3.75, pi, 0},
        {false, {14.5, 15.4}, {14.5, 8.5}, 0, 0, 0},
    };
    const double t = .75;
    // One side of the wire: s = +1 its left (the outside of the clockwise
    // bends), -1 its right.
    auto start = [&](const Piece& q, double s, bool forward) {
        if (q.arc) {
            const double ang = forward ? q.a0 : q.a1;
            return Pt{q.a.x + (q.r + s * t) * std::cos(ang), q.a.y + (q.r + s * t) * std::sin(ang)};
        }
        const double dx = q.b.x - q.a.x;
        const double dy = q.b.y - q.a.y;
        const double len = std::hypot(dx, dy);
        const Pt n{-dy / len * s * t, dx / len * s * t};
        const Pt p = forward ? q.a : q.b;
        return Pt{p.x + n.x, p.y + n.y};
    };
    auto trace = [&](Path& p, const Piece& q, double s, bool forward) {
        if (q.arc) {
            p.ArcTo(q.a, q.r + s * t, forward ? q.a0 : q.a1, forward ? q.a1 : q.a0);
            return;
        }
        const double dx = q.b.x - q.a.x;
        const double dy = q.b.y - q.a.y;
        const double len = std::hypot(dx, dy);
        const Pt p2 = forward ? q.b : q.a;
        p.L(p2.x - dy / len * s * t, p2.y + dx / len * s * t);
    };
    Path p;
    p.Op("%C% 0 G 1 J 1 j .59 w 10 M");
    p.M(start(wire.front(), 1, true));
    for (const Piece& q : wire) trace(p, q, 1, true);
    // Round end: half a turn around the last point, from the left side to the right.
    const Piece& last = wire.back();
    const double dirEnd = std::atan2(last.b.y - last.a.y, last.b.x - last.a.x);
    p.ArcTo(last.b, t, dirEnd + pi / 2, dirEnd - pi / 2);
    for (auto it = wire.rbegin(); it != wire.rend(); ++it) trace(p, *it, -1, false);
    const Piece& first = wire.front();
    const double dirStart = std::atan2(first.b.y - first.a.y, first.b.x - first.a.x);
    p.ArcTo(first.a, t, dirStart - pi / 2, dirStart - 3 * pi / 2).Op("h").Op("b");
    return p.Text();
}

void TagOutline(Path& p) {
    p.Poly({{7.2, 5}, {18.8, 5}, {18.8, 15}, {7.2, 15}, {2.6, 10}});
    p.Circle({6.3, 10}, 1.1, false);
}

std::string TagIcon() {
    Path p;
    p.Op("%C%");
    TagOutline(p);
    p.Op("f").Op("0 G 1 J 1 j .59 w 10 M");
    TagOutline(p);
    p.Op("S").Op("0 g");
    for (double y : {12.0, 9.7, 7.4}) p.Poly({{9.5, y}, {17, y}, {17, y + .6}, {9.5, y + .6}}).Op("f");
    // The string leaves the hole and hangs to the upper left.
    p.M(6.3, 10).C(4.6, 12.6, 3.2, 15.2, 1.3, 19.2).Op("S");
    return p.Text();
}

const std::array<std::string, kIconCount>& IconTexts() {
    // Built once, on first use; a function-local static is initialised under
    // the language's once-only guarantee.
    static const std::array<std::string, kIconCount> texts = [] {
        std::array<std::string, kIconCount> t;
        t[kNote] = std::string(kNoteText);
        t[kComment] = CommentIcon();
        t[kHelp] = HelpIcon();
        t[kInsert] = std::string(kInsertText);
        t[kKey] = KeyIcon();
        t[kNewPara] = NewParaIcon();
        t[kPara] = ParaIcon();
        t[kPushpin] = PushpinIcon();
        t[kGraph] = GraphIcon();
        t[kPaperclip] = PaperclipIcon();
        t[kTag] = TagIcon();
        return t;
    }();
    return texts;
}

AppearanceContent Tinted(IconId id, const AppearanceBox& box) {
    AppearanceContent out;
    out.text = IconTexts()[id];
    const size_t at = out.text.find(kColorMark);
    if (at != std::string::npos)
        out.text.replace(
            at, kColorMark.size(),
            FloatToStrInv(box.r) + " " + FloatToStrInv(box.g) + " " + FloatToStrInv(box.b) + " rg");
    return out;
}

}  // namespace

AppearanceContent NoteIconAppearance(const Annot& a, const IPdfDict&, const AppearanceBox& box) {
    const std::string& n = a.iconName;
    IconId id = kNote;
    if (n == "Comment")
        id = kComment;
    else if (n == "Help")
        id = kHelp;
    else if (n == "Insert")
        id = kInsert;
    else if (n == "Key")
        id = kKey;
    else if (n == "NewParagraph")
        id = kNewPara;
    else if (n == "Paragraph")
        id = kPara;
    return Tinted(id, box);
}

AppearanceContent FileAttachmentIconAppearance(const Annot& a, const IPdfDict&, const AppearanceBox& box) {
    const std::string& n = a.iconName;
    IconId id = kPushpin;
    if (n == "Graph")
        id = kGraph;
    else if (n == "Paperclip")
        id = kPaperclip;
    else if (n == "Tag")
        id = kTag;
    return Tinted(id, box);
}

}  // namespace zorva

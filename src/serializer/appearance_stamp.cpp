// Rubber-stamp appearances: a double rounded frame and the stamp's name in
// bold capitals over a grey drop shadow, sized to the annotation box.

#include <algorithm>
#include <string>

#include "annotations/annot.h"
#include "foundation/number_text.h"
#include "serializer/appearance_gen.h"

namespace zorva {

namespace {

// Changes a to z only, so bytes above 0x7F pass through unchanged whatever the locale.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The three common stamps are translated for German and French; every other
// name is spelled out from its camel case.
std::string StampText(const std::string& name, const std::string& language) {
    std::string lang;
    // Case is ignored but the whole code must match: de works, while de-DE falls through to the
    // camel-case spelling.
    for (char c : language) lang.push_back(UpperAscii(c));
    if (lang == "DE" || lang == "FR") {
        const bool de = lang == "DE";
        if (name == "Approved") return de ? "GENEHMIGT" : "APPROUV\xC9";
        if (name == "Draft") return de ? "ENTWURF" : "BROUILLON";
        if (name == "Confidential") return de ? "VERTRAULICH" : "CONFIDENTIEL";
    }
    std::string text;
    text.reserve(name.size() + name.size() / 4);
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // A capital after the first character gets a space before it: NotApproved becomes NOT
        // APPROVED, and TopABC becomes TOP A B C.
        if (i > 0 && c >= 'A' && c <= 'Z') text.push_back(' ');
        text.push_back(UpperAscii(c));
    }
    return text.empty() ? std::string("DRAFT") : text;
}

}  // namespace

// k = 0.5523 r approximates a quarter circle closely enough for a frame.
std::string StampRoundRectPath(double x1, double y1, double x2, double y2, double r) {
    const double k = 0.5523 * r;
    auto n = [](double v) { return FloatToStrInv(v); };
    std::string s;
    s.reserve(320);
    // Runs counter-clockwise from the left end of the bottom edge. Control points lie r - k from
    // their corner, 4.477 for r = 10. The last curve returns to the start, where s closes and
    // strokes.
    s += n(x1 + r) + " " + n(y1) + " m " + n(x2 - r) + " " + n(y1) + " l ";
    s += n(x2 - r + k) + " " + n(y1) + " " + n(x2) + " " + n(y1 + r - k) + " " + n(x2) + " " + n(y1 + r) +
         " c ";
    s += n(x2) + " " + n(y2 - r) + " l ";
    s += n(x2) + " " + n(y2 - r + k) + " " + n(x2 - r + k) + " " + n(y2) + " " + n(x2 - r) + " " + n(y2) +
         " c ";
    s += n(x1 + r) + " " + n(y2) + " l ";
    s += n(x1 + r - k) + " " + n(y2) + " " + n(x1) + " " + n(y2 - r + k) + " " + n(x1) + " " + n(y2 - r) +
         " c ";
    s += n(x1) + " " + n(y1 + r) + " l ";
    s += n(x1) + " " + n(y1 + r - k) + " " + n(x1 + r - k) + " " + n(y1) + " " + n(x1 + r) + " " + n(y1) +
         " c s\n";
    return s;
}

AppearanceContent StampAppearance(const Annot& a, const IPdfDict&, const AppearanceBox& box) {
    const std::string text = StampText(a.stampName, a.stampLanguage);
    const double w = box.w;
    const double h = box.h;
    const std::string rgb = FloatToStrInv(box.r) + " " + FloatToStrInv(box.g) + " " + FloatToStrInv(box.b);

    const double bw = std::max(1.5, 0.085 * h);
    const double rr = 0.18 * h;
    const double iw = std::max(0.6, 0.35 * bw);

    AppearanceContent out;
    std::string& c = out.text;
    c = "q\n" + rgb + " RG " + rgb + " rg\n" + FloatToStrInv(bw) + " w 1 j\n";
    // The inset of bw leaves room for the outer stroke, which reaches bw / 2 to each side of its
    // path, and keeps it clear of the inner frame at 2 * bw.
    c += StampRoundRectPath(bw, bw, w - bw, h - bw, rr);
    c += FloatToStrInv(iw) + " w\n";
    c += StampRoundRectPath(2 * bw, 2 * bw, w - 2 * bw, h - 2 * bw, 0.6 * rr);

    // Bold capitals average about 0.72 em; shrink until the estimate fits.
    const double n = static_cast<double>(text.size());
    double fs = 0.46 * h;
    double est = fs * n * 0.72;
    const double avail = w - 8 * bw;
    // For w = 200 and h = 50, bw is 4.25 and avail 166. Twelve characters at size 23 need 198.72,
    // so fs drops to about 19.21 and est to 166.
    if (est > avail && n >= 1) {
        fs = avail / (n * 0.72);
        est = n * fs * 0.72;
    }
    // Centres the estimated width, but does not start left of the inner frame's path.
    const double tx = std::max(2 * bw, (w - est) / 2);
    const double ty = (h - fs) / 2 + 0.12 * fs;
    const double sh = std::max(0.7, 0.055 * fs);

    // n was taken from the unescaped text, so added backslashes do not widen the estimate.
    const std::string lit = EscapePdfLiteral(text);
    const std::string font = "BT\n/TiBo " + FloatToStrInv(fs) + " Tf\n";
    // The shadow is painted first, offset right and down by sh, so that the coloured text covers
    // it. BT resets the text position, so both Td offsets count from the same origin.
    c += font + "0.75 g\n" + FloatToStrInv(tx + sh) + " " + FloatToStrInv(ty - sh) + " Td\n(" + lit +
         ") Tj\nET\n";
    c +=
        font + rgb + " rg\n" + FloatToStrInv(tx) + " " + FloatToStrInv(ty) + " Td\n(" + lit + ") Tj\nET\nQ\n";
    out.usesTiBo = true;
    return out;
}

}  // namespace zorva

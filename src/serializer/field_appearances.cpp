// Generated appearances of created form fields. Numbers go through
// ContentNum; text goes through WinAnsi and literal escaping.

#include "serializer/field_appearances.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fonts/std14_fonts.h"
#include "forms/form_fields.h"
#include "foundation/appearance_text.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

std::string N(double x) { return ContentNum(x); }

std::string Literal(const std::string& bytes) { return EscapePdfLiteral(bytes); }

std::string TextOf(const IPtr<IPdfObj>& obj) { return PdfTextToWinAnsi(PdfGetStr(obj)); }

const IPdfDict* AsDict(const IPtr<IPdfObj>& obj) {
    // Null and any other kind give nullptr, so callers test the pointer once instead of checking
    // the kind first.
    return obj && obj->Kind() == PdfObjKind::Dict ? dynamic_cast<const IPdfDict*>(obj.get()) : nullptr;
}
const IPdfArray* AsArray(const IPtr<IPdfObj>& obj) {
    return obj && obj->Kind() == PdfObjKind::Array ? dynamic_cast<const IPdfArray*>(obj.get()) : nullptr;
}

std::string BoxBorder(double w, double h) {
    // The half-unit inset keeps the 1-unit stroke inside the box, since a stroke spreads evenly to
    // both sides of its path.
    return "0 G 1 w 10 M .5 .5 " + N(w - 1) + " " + N(h - 1) + " re s\n";
}

// One option of a choice field: its export and display texts.
void OptionTexts(const IPtr<IPdfObj>& option, std::string& exportText, std::string& display) {
    if (const IPdfArray* pair = AsArray(option); pair && pair->Count() >= 2) {
        exportText = TextOf(pair->Items(0));
        display = TextOf(pair->Items(1));
        // An empty display text would leave a blank row in the list, so the export text stands in.
        if (display.empty()) display = exportText;
        return;
    }
    if (const IPdfArray* single = AsArray(option); single && single->Count() == 1) {
        display = TextOf(single->Items(0));
    } else {
        display = TextOf(option);
    }
    exportText = display;
}

// The next line of a multi-line value from pos: at most n bytes, broken at
// the last blank that fits and at a line feed. pos moves past the line, its
// line feed and, after a wrap, the blanks that follow.
std::string NextLine(const std::string& text, size_t& pos, size_t n) {
    // Needs pos <= text.size(), or the unsigned difference wraps. With pos before the end and n at
    // least 1, each call moves pos forward, which ends the caller's loop.
    const size_t left = text.size() - pos;
    size_t len = std::min(left, n);
    size_t skip = 0;
    const size_t lf = text.find('\n', pos);
    // A line feed right after n full bytes still belongs to this line: with n = 5, "hello\nworld"
    // yields "hello" and pos 6, not an extra empty line.
    if (lf != std::string::npos && lf - pos <= len) {
        len = lf - pos;
        skip = 1;
    } else if (left > n && n >= 2) {
        // The blank stays at the end of the line: with n = 6, "one two" breaks after "one ".
        // Without a blank from the second byte on, the word is cut at n bytes.
        for (size_t k = n; k >= 2; --k)
            if (text[pos + k - 1] == ' ') {
                len = k;
                break;
            }
    }
    std::string line = text.substr(pos, len);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    pos += len + skip;
    // Only after a wrap; blanks following a line feed are kept as indentation.
    if (skip == 0)
        while (pos < text.size() && text[pos] == ' ') ++pos;
    return line;
}

}  // namespace

double DAFontSize0(const std::string& da) {
    const size_t tf = da.find(" Tf");
    if (tf == std::string::npos) return 0;
    size_t end = tf;
    while (end > 0 && da[end - 1] == ' ') --end;
    // Walks back over the operand: "/Helv 12 Tf" has tf at 8 and start at 6, giving 12.
    size_t start = end;
    while (start > 0 && da[start - 1] != ' ') --start;
    double size = 0;
    // Negative sizes do pass, so callers test for <= 0 rather than for 0.
    if (!TryStrToFloatInv(std::string_view(da).substr(start, end - start), size) || !std::isfinite(size)) return 0;
    return size;
}

std::string SignatureAppearance(double w, double h) {
    // Height 20 gives size 8; heights of 30 and more stay at 12, those of 10 and less at 4.
    const double s = std::max(4.0, std::min(12.0, 0.4 * h));
    return "q\n0.6 0.6 0.6 RG 1 w\n0.5 0.5 " + N(w - 1) + " " + N(h - 1) + " re S\n" + "BT\n/Helv " + N(s) +
           " Tf\n0.3 0.3 0.3 rg\n" + "3 " + N((h - s) / 2) + " Td\n" + "(Signature) Tj\nET\nQ\n";
}

std::string PushButtonAppearance(const IPdfDict& field, double w, double h) {
    std::string caption;
    if (const IPdfDict* mk = AsDict(field.Get("MK"))) caption = TextOf(mk->Get("CA"));
    double fs = DAFontSize0(PdfGetStr(field.Get("DA")));
    if (fs <= 0) fs = 10;
    // Widths are in thousandths of the font size: 2500 at size 10 is 25 units. The raw caption is
    // measured, as escapes add bytes but no glyphs.
    const double cw = Std14TextWidth1000(Std14FontOf("Helvetica"), caption) * fs / 1000;
    std::string s = ".75294 .75294 .75294 rg 0 0 " + N(w) + " " + N(h) + " re f\n";
    // White strip along the left and top edges; the darker one below covers the right and bottom,
    // which makes the face look raised.
    s += "1 g 1 1 m 1 " + N(h - 1) + " l " + N(w - 1) + " " + N(h - 1) + " l " + N(w - 2) + " " + N(h - 2) +
         " l 2 " + N(h - 2) + " l 2 2 l f\n";
    s += ".55686 .55686 .55686 rg " + N(w - 1) + " " + N(h - 1) + " m " + N(w - 1) + " 1 l 1 1 l 2 2 l " +
         N(w - 2) + " 2 l " + N(w - 2) + " " + N(h - 2) + " l f\n";
    s += BoxBorder(w, h);
    // Clips to the inside of the border, so a caption too wide for the button is cut at its edge.
    s += "q .5 .5 " + N(w - 1) + " " + N(h - 1) + " re W n\n";
    // The lower limit of 2 makes an overlong caption start at the left edge instead of at a
    // negative x.
    s += "BT\n0 Tc 0 Tw 100 Tz 0 g 0 Tr\n/Helv " + N(fs) + " Tf\n1 0 0 1 " + N(std::max(2.0, (w - cw) / 2)) +
         " " + N((h - 0.72 * fs) / 2) + " Tm\n(" + Literal(caption) + ") Tj\nET\nQ\n";
    return s;
}

std::string TextFieldAppearance(const IPdfDict& field, const IPdfDict& source, double w, double h) {
    std::string value = TextOf(source.Get("V"));
    if (value.empty()) value = TextOf(source.Get("DV"));
    const std::string ft = PdfGetName(source.Get("FT"));
    const int64_t ff = PdfGetInt(source.Get("Ff"), 0);
    double fs = DAFontSize0(PdfGetStr(field.Get("DA")));
    // Size 0 means automatic: height 20 gives 11.52, height 100 is held at 40.
    if (fs <= 0) fs = std::max(4.0, std::min(40.0, (h - 4) * 0.72));

    // Opens both the marked content and a saved graphics state; each branch must leave them open
    // for the return to close, even with no value.
    std::string s = BoxBorder(w, h) + "/Tx BMC\nq\n1 1 " + N(w - 2) + " " + N(h - 2) + " re W n\n";
    const IPdfArray* options = AsArray(field.Get("Opt"));
    const std::string begin = "BT\n/Helv " + N(fs) + " Tf\n0 g\n";
    // A combo box shows its value on one line; a list box lists its options.
    if (ft == "Ch" && !(ff & kFfCombo) && options && options->Count() > 0) {
        // Kept apart from the rows because rectangles may not be painted between BT and ET, and
        // must come first to lie behind the text.
        std::string highlights;
        std::string rows;
        // Height 50 and size 12 give baselines 38, 26, 14 and 2; options past the last fitting row
        // are dropped.
        double y = h - fs;
        for (int32_t i = 0; i < options->Count() && y >= 0; ++i, y -= fs) {
            std::string exportText;
            std::string display;
            OptionTexts(options->Items(i), exportText, display);
            if (!value.empty() && (value == exportText || value == display))
                highlights += "0.6 0.75 0.85 rg 1 " + N(y - 0.25 * fs) + " " + N(w - 2) + " " + N(fs) + " re f\n";
            rows += "1 0 0 1 2 " + N(y) + " Tm\n(" + Literal(display) + ") Tj\n";
        }
        s += highlights + begin + rows + "ET\n";
    } else if (value.empty()) {
        // Nothing to draw.
    } else if (ft == "Tx" && (ff & kFfMultiLine)) {
        // Masked before the line breaking, so line feeds become stars too and only the width
        // breaks lines.
        if (ff & kFfPassword) value.assign(value.size(), '*');
        // Bytes per line; a tiny size must not overflow the count.
        const double perLine = std::trunc((w - 4) / (fs / 2));
        // Takes a character as half the font size wide: width 100 at size 12 gives 96 / 6 = 16.
        // Boxes too narrow still get 1, which NextLine needs to advance.
        const size_t n = perLine >= 2 ? static_cast<size_t>(std::min(perLine, 1e9)) : 1;
        s += begin;
        size_t pos = 0;
        // Lines stop once a baseline would fall below the box.
        for (double y = h - fs; pos < value.size() && y >= 0; y -= fs)
            s += "1 0 0 1 2 " + N(y) + " Tm\n(" + Literal(NextLine(value, pos, n)) + ") Tj\n";
        s += "ET\n";
    } else {
        if (ff & kFfPassword) value.assign(value.size(), '*');
        s += begin + "2 " + N(std::max(2.0, (h - fs) / 2)) + " Td\n(" + Literal(value) + ") Tj\nET\n";
    }
    return s + "Q\nEMC\n";
}

}  // namespace zorva

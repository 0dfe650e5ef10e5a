/*
 * Measures the box a content stream visibly paints by interpreting its operators without rendering
 * them. ScanContentBBox starts an Interpreter, which takes tokens from a Lexer, collects operands
 * until an operator arrives and then executes it. Painted paths, text, images and shadings end up
 * as boxes in Shared::Add, which crops them to the current clip and merges them into the caller's
 * result. Templates run in a nested Interpreter with its own graphics state, while Shared carries
 * the result, the chain of open templates and the remaining byte budget through every level.
 * ImagePaintedPart stands apart: it finds which part of an image's unit square holds non-white or
 * marking pixels.
 */
#include "content/content_bbox.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

#include "foundation/pdf_chars.h"

namespace zorva {

// The base class answers "unknown" to every lookup. Kind -1 makes SetWhite treat any colour set in
// that space as visible.
int32_t BBoxResources::ColorSpaceKind(std::string_view) const { return -1; }

// False makes Interpreter::Show estimate the width from the font size and the number of bytes.
bool BBoxResources::TextWidth(std::string_view, std::string_view, double, double, double, double&) const {
    return false;
}

// False sends a Do operator down the image path, so the name counts with an area of the unit
// square.
bool BBoxResources::FindTemplate(std::string_view, Template&) const { return false; }

bool BBoxResources::FindShading(std::string_view, int32_t&, std::vector<double>&) const { return false; }

bool BBoxResources::FindImage(std::string_view, BBoxRect&) const { return false; }

// The bit depth is tested first, so a 1-bit image gives 2 whatever its component count; the count
// matters just for deeper samples.
uint32_t BBoxImageClass(int32_t bitsPerComponent, int32_t components) {
    if (bitsPerComponent == 1) return 2;
    return components == 1 ? 4 : 8;
}

namespace {

constexpr BBoxRect kUnitSquare{0, 0, 1, 1};

// Columns and rows of the painted pixels seen so far.
struct PaintedSpan {
    // Both ends are inclusive. The minima start at the largest value so that the first Add
    // replaces them, and c0 still holding it is what marks the span as empty.
    uint64_t c0 = UINT64_MAX, c1 = 0, r0 = UINT64_MAX, r1 = 0;
    void Add(uint64_t c, uint64_t r) {
        c0 = std::min(c0, c);
        c1 = std::max(c1, c);
        r0 = std::min(r0, r);
        r1 = std::max(r1, r);
    }
    bool Empty() const { return c0 == UINT64_MAX; }
};

// A pixel of 8-bit components (the high byte of 16-bit ones) that paints.
bool Paints(const unsigned char* px, size_t step, int32_t components) {
    // Values 254 and 255 count as white, and CMYK inks of 0 and 1 as no ink, so slight rounding in
    // near-white pixels does not enlarge the box. step is the distance in bytes between
    // components: 1 for 8-bit samples, 2 for 16-bit ones.
    switch (components) {
        case 1:
            return px[0] < 254;
        case 3:
            return px[0] < 254 || px[step] < 254 || px[2 * step] < 254;
        default:  // CMYK
            return px[0] > 1 || px[step] > 1 || px[2 * step] > 1 || px[3 * step] > 1;
    }
}

}  // namespace

// Rows are stored from the top while the unit square's y axis points up, so rows are flipped. In a
// 4 by 4 image whose one painted pixel is at column 1, row 0, the result is x 0.25 to 0.5 and y
// 0.75 to 1.
BBoxRect ImagePaintedPart(const BBoxImageSamples& image) {
    if (image.width < 1 || image.height < 1 || image.data.empty()) return kUnitSquare;
    const uint64_t w = static_cast<uint64_t>(image.width);
    const uint64_t h = static_cast<uint64_t>(image.height);
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data.data());
    const uint64_t size = image.data.size();
    PaintedSpan span;
    if (image.bitsPerComponent == 1) {
        // Each row starts on a byte boundary: 10 pixels take 2 bytes.
        const uint64_t rowBytes = (w + 7) / 8;
        const unsigned marking = image.markingBit != 0 ? 1 : 0;
        for (uint64_t r = 0; r < h && r * rowBytes < size; ++r)
            for (uint64_t c = 0; c < w; ++c) {
                const uint64_t at = r * rowBytes + c / 8;
                // Data shorter than the stated size ends the row here; the absent pixels count as
                // unpainted.
                if (at >= size) break;
                // The leftmost pixel is the highest bit: column 10 is bit 5 of the row's second
                // byte.
                if (((bytes[at] >> (7 - c % 8)) & 1u) == marking) span.Add(c, r);
            }
    } else {
        const int32_t n = image.components;
        // Layouts that cannot be judged pixel by pixel count as painted all over.
        if ((n != 1 && n != 3 && n != 4) || (image.bitsPerComponent != 8 && image.bitsPerComponent != 16))
            return kUnitSquare;
        // 16-bit samples are judged by their high byte, the first of the two.
        const size_t step = image.bitsPerComponent / 8;
        const uint64_t pixelBytes = step * static_cast<uint64_t>(n);
        // Widths and heights are 32-bit, so rowBytes stays far below 2^64.
        const uint64_t rowBytes = w * pixelBytes;
        for (uint64_t r = 0; r < h && r * rowBytes < size; ++r)
            for (uint64_t c = 0; c < w; ++c) {
                const uint64_t at = r * rowBytes + c * pixelBytes;
                if (at + pixelBytes > size) break;
                if (Paints(bytes + at, step, n)) span.Add(c, r);
            }
    }
    // An image without a single painting pixel still counts with its whole square, not with an
    // empty box.
    if (span.Empty()) return kUnitSquare;
    const double dw = static_cast<double>(w), dh = static_cast<double>(h);
    // The + 1 turns the inclusive last column and row into their outer edges; without it a single
    // pixel would have no width or height.
    return {static_cast<double>(span.c0) / dw, 1 - static_cast<double>(span.r1 + 1) / dh,
            static_cast<double>(span.c1 + 1) / dw, 1 - static_cast<double>(span.r0) / dh};
}

namespace {

// A colour component within 1/255 of 0 or 1 counts as that value.
constexpr double kWhiteTolerance = 0.00392156862745098;
// Bytes of template content interpreted per call at most; beyond it a
// template counts with its whole box, so nested templates that draw each
// other many times cannot make one call run for ages.
constexpr uint64_t kTemplateByteBudget = uint64_t{1} << 28;

bool IsBlank(unsigned char c) { return c <= 32; }

bool IsTokenEnd(unsigned char c) { return IsPdfDelimiter(c) || IsBlank(c); }

// A closing parenthesis belongs to a name.
bool IsNameEnd(unsigned char c) { return c != ')' && IsTokenEnd(c); }

bool Near(double v, double target) { return std::fabs(v - target) <= kWhiteTolerance; }

// A product in the PDF sense: apply a first, then b.
BBoxMatrix Mul(const BBoxMatrix& a, const BBoxMatrix& b) {
    // Matrices hold a, b, c, d, e, f, and points are row vectors. A translation by (10, 0)
    // followed by a scaling by 2 gives e = 20, whereas the opposite order would give 10.
    return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3],        a[2] * b[0] + a[3] * b[2],
            a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
}

BBoxMatrix Translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }

// Grows a box by points; the first point sets it.
struct PointBox {
    // Tells an empty box from one that holds just the point (0, 0).
    bool any = false;
    BBoxRect r;
    void Add(const BBoxMatrix& m, double x, double y) {
        const double px = m[0] * x + m[2] * y + m[4];
        const double py = m[1] * x + m[3] * y + m[5];
        if (!any) {
            r = {px, py, px, py};
            any = true;
            return;
        }
        r.x1 = std::min(r.x1, px);
        r.y1 = std::min(r.y1, py);
        r.x2 = std::max(r.x2, px);
        r.y2 = std::max(r.y2, py);
    }
};

// Bounds of the four corners of (x1, y1, x2, y2) mapped by m.
BBoxRect MappedBounds(const BBoxMatrix& m, double x1, double y1, double x2, double y2) {
    // All four corners are needed because a rotation or skew can put the extremes on any of them.
    PointBox b;
    b.Add(m, x1, y1);
    b.Add(m, x2, y1);
    b.Add(m, x1, y2);
    b.Add(m, x2, y2);
    return b.r;
}

// The part of r inside clip; false when nothing is left.
bool Cut(const BBoxRect& r, const BBoxRect& clip, BBoxRect& out) {
    out = {std::max(r.x1, clip.x1), std::max(r.y1, clip.y1), std::min(r.x2, clip.x2),
           std::min(r.y2, clip.y2)};
    // A box of zero width or height still counts, so a horizontal line from (0, 5) to (10, 5) is
    // kept.
    return !(out.x1 > out.x2) && !(out.y1 > out.y2);
}

// Parses a whole token as a finite number: digits with an optional sign,
// point and exponent. Anything else (also "inf" or "nan") is an operator.
bool ParseNumber(std::string_view t, double& value) {
    if (t.empty()) return false;
    const char c = t.front();
    // This first-character test keeps from_chars from reading words such as "inf"; a signed "-inf"
    // gets past it and is rejected by the isfinite test below.
    if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
    // from_chars accepts a leading minus but no leading plus.
    if (c == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // The whole token has to be consumed, so "1.2.3" is no number, and a value out of range such
    // as "1e999" fails too. value stays untouched on failure.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class Tok { End, Number, Operator, Name, String, ArrayOpen, ArrayClose };

// Reads the tokens of a content stream; every read is bounds-checked.
class Lexer {
public:
    // Keeps a view, not a copy: the content must outlive the lexer and every view returned by
    // Text.
    explicit Lexer(std::string_view s) : s_(s) {}

    // With decode false, strings are skipped without keeping their bytes.
    Tok Next(bool decode) {
        const size_t n = s_.size();
        while (pos_ < n) {
            const unsigned char c = static_cast<unsigned char>(s_[pos_]);
            // Set again on every round, so after skipped blanks and comments it is the offset of
            // the token itself. TextCutoff and Run both depend on these offsets, which do not vary
            // with decode.
            start_ = pos_;
            if (IsBlank(c) || c == '{' || c == '}' || c == ')') {
                ++pos_;
            } else if (c == '%') {
                while (pos_ < n && s_[pos_] != '\n') ++pos_;
            } else if (c == '(') {
                ReadLiteral(decode);
                return Tok::String;
            } else if (c == '<') {
                // Dictionary brackets are skipped, not returned, so the names and numbers inside
                // come out as ordinary tokens. They are dropped as operands once the operator that
                // follows has run.
                if (pos_ + 1 < n && s_[pos_ + 1] == '<') {
                    pos_ += 2;
                    continue;
                }
                ReadHex(decode);
                return Tok::String;
            } else if (c == '>') {
                ++pos_;
            } else if (c == '/') {
                size_t e = pos_ + 1;
                while (e < n && !IsNameEnd(static_cast<unsigned char>(s_[e]))) ++e;
                // The name is kept as spelled in the content; # escapes are not decoded before the
                // resource lookups.
                text_ = s_.substr(pos_ + 1, e - pos_ - 1);
                pos_ = e;
                return Tok::Name;
            } else if (c == '[') {
                ++pos_;
                return Tok::ArrayOpen;
            } else if (c == ']') {
                ++pos_;
                return Tok::ArrayClose;
            } else {
                size_t e = pos_;
                while (e < n && !IsTokenEnd(static_cast<unsigned char>(s_[e]))) ++e;
                text_ = s_.substr(pos_, e - pos_);
                pos_ = e;
                // Whatever is not a number becomes an operator, even words like "true". Execute
                // ignores the ones it does not know, but they still use up the pending operands.
                return ParseNumber(text_, number_) ? Tok::Number : Tok::Operator;
            }
        }
        start_ = pos_;
        return Tok::End;
    }

    size_t Start() const { return start_; }
    std::string_view Text() const { return text_; }  // name (without slash) or operator
    double Number() const { return number_; }
    const std::string& Bytes() const { return bytes_; }

private:
    // Reads from the opening parenthesis to its match. Nested pairs are counted and stay part of
    // the string; a string that is never closed ends with the content.
    void ReadLiteral(bool decode) {
        const size_t n = s_.size();
        bytes_.clear();
        ++pos_;
        int depth = 0;
        while (pos_ < n) {
            const char c = s_[pos_++];
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (depth == 0) return;
                --depth;
            } else if (c == '\\') {
                if (pos_ >= n) return;
                ReadEscape(decode);
                // ReadEscape has already stored the character, so the append below must be
                // skipped.
                continue;
            }
            if (decode) bytes_ += c;
        }
    }

    // Called with pos_ on the character after the backslash, which the caller has checked to
    // exist. An unlisted character stands for itself, which covers escaped parentheses and
    // backslashes.
    void ReadEscape(bool decode) {
        const size_t n = s_.size();
        const char e = s_[pos_++];
        char out = e;
        switch (e) {
            case 'n':
                out = '\n';
                break;
            case 'r':
                out = '\r';
                break;
            case 't':
                out = '\t';
                break;
            case 'b':
                out = '\b';
                break;
            case 'f':
                out = '\f';
                break;
            case '\n':
                // A backslash before a line end joins the lines and adds nothing; CR LF counts as
                // one line end.
                return;
            case '\r':
                if (pos_ < n && s_[pos_] == '\n') ++pos_;
                return;
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    // Takes up to two more octal digits: \101 gives 65, the letter A. A value
                    // above 255 keeps its low eight bits, so \777 gives 255.
                    for (int k = 0; k < 2 && pos_ < n && s_[pos_] >= '0' && s_[pos_] <= '7'; ++k)
                        value = value * 8 + (s_[pos_++] - '0');
                    out = static_cast<char>(value & 0xFF);
                }
        }
        if (decode) bytes_ += out;
    }

    void ReadHex(bool decode) {
        const size_t n = s_.size();
        bytes_.clear();
        ++pos_;
        int high = -1;
        while (pos_ < n && s_[pos_] != '>') {
            const int v = HexValue(static_cast<unsigned char>(s_[pos_++]));
            // Blanks and other non-hex characters between the digits are passed over.
            if (v < 0 || !decode) continue;
            if (high < 0) {
                high = v;
            } else {
                bytes_ += static_cast<char>(high * 16 + v);
                high = -1;
            }
        }
        if (pos_ < n) ++pos_;
        // A missing last digit counts as 0: <414> gives the bytes 0x41 and 0x40.
        if (high >= 0) bytes_ += static_cast<char>(high * 16);
    }

    std::string_view s_;
    size_t pos_ = 0;
    size_t start_ = 0;
    std::string_view text_;
    double number_ = 0;
    std::string bytes_;
};

// Text operators are left out on purpose of the list, while "n" is in it although it only ends a
// path.
bool IsMarkingOp(std::string_view op) {
    static constexpr std::string_view kOps[] = {"f",  "F", "f*", "S", "s",  "B",
                                                "B*", "b", "b*", "n", "sh", "Do"};
    return std::find(std::begin(kOps), std::end(kOps), op) != std::end(kOps);
}

// Offset + 2 of the last painting, "sh" or "Do" operator when it lies at or
// after the edit mark, else the mark: text counts below this position.
int64_t TextCutoff(std::string_view content, int32_t editMark) {
    // Positions here are offsets plus one, matching opPos_ in Run. With the last marking operator
    // at offset 40 and a mark of 41, the result is 42, so text shown before that operator counts
    // and text after it does not. With a mark of 50 the mark itself is the limit.
    if (editMark == kBBoxNoCutoff) return kBBoxNoCutoff;
    Lexer lexer(content);
    int64_t last = -1;
    for (Tok t = lexer.Next(false); t != Tok::End; t = lexer.Next(false))
        if (t == Tok::Operator && IsMarkingOp(lexer.Text())) last = static_cast<int64_t>(lexer.Start());
    if (last >= 0 && last + 1 >= editMark) return last + 2;
    return editMark;
}

// What "q" saves.
struct GState {
    BBoxMatrix ctm = kBBoxIdentity;
    BBoxRect clip;
    // 0 is grey, 1 RGB, 2 CMYK; a value such as -1 is a space whose colours are never taken for
    // white.
    int32_t fillKind = 0;
    int32_t strokeKind = 0;
    bool fillWhite = false;
    bool strokeWhite = false;
    double lineWidth = 1;
    std::string font;
    double fontSize = 0;
    double charSpacing = 0;
    double wordSpacing = 0;
    // In percent, as Tz gives it: 100 leaves the widths unchanged.
    double scaling = 100;
    double leading = 0;
    int32_t renderMode = 0;
};

// State shared by every nesting level of one measurement.
struct Shared {
    const BBoxResources& resources;
    BBoxResult& result;
    // Canvases of the templates open right now, outermost first; entries are popped on return, so
    // this finds cycles, not repeated use.
    std::vector<const void*> visited;
    uint64_t budget = kTemplateByteBudget;

    void Add(const BBoxRect& r, const BBoxRect& clip) {
        BBoxRect cut;
        if (!Cut(r, clip, cut)) return;
        BBoxRect& u = result.box;
        // The first box is copied because result.box holds nothing meaningful until found is set.
        if (!result.found) {
            u = cut;
            result.found = true;
            return;
        }
        u.x1 = std::min(u.x1, cut.x1);
        u.y1 = std::min(u.y1, cut.y1);
        u.x2 = std::max(u.x2, cut.x2);
        u.y2 = std::max(u.y2, cut.y2);
    }
};

// One content stream: a template's stream gets its own interpreter.
class Interpreter {
public:
    Interpreter(Shared& shared, const BBoxMatrix& m, const BBoxRect& clip, int32_t depth)
        : sh_(shared), depth_(depth) {
        gs_.ctm = m;
        gs_.clip = clip;
    }

    void Run(std::string_view content, int32_t editMark) {
        cutoff_ = TextCutoff(content, editMark);
        Lexer lexer(content);
        for (Tok t = lexer.Next(true); t != Tok::End; t = lexer.Next(true)) {
            switch (t) {
                case Tok::Number:
                    // Numbers inside an array stay off the operand list, so "[3 2] 0 d" leaves 0
                    // as the one operand.
                    if (inArray_)
                        array_.push_back({false, lexer.Number(), {}});
                    else
                        PushNumber(lexer.Number());
                    break;
                case Tok::String:
                    if (inArray_)
                        array_.push_back({true, 0, lexer.Bytes()});
                    else
                        string_ = lexer.Bytes();
                    break;
                case Tok::Name:
                    name_.assign(lexer.Text());
                    // name_ outlives the operator, whereas this flag is reset after each one, so
                    // SetWhite can tell whether the current operator came with a name.
                    nameSeen_ = true;
                    break;
                case Tok::ArrayOpen:
                    array_.clear();
                    inArray_ = true;
                    break;
                case Tok::ArrayClose:
                    inArray_ = false;
                    break;
                case Tok::Operator:
                    opPos_ = static_cast<int64_t>(lexer.Start()) + 1;
                    Execute(lexer.Text());
                    count_ = 0;
                    nameSeen_ = false;
                    break;
                case Tok::End:
                    break;
            }
        }
    }

private:
    struct Item {
        bool isString;
        double number;
        std::string bytes;
    };

    // Keeps the last six operands: after 1 to 7 the list holds 2 to 7. Operators therefore work on
    // the numbers nearest to them.
    void PushNumber(double v) {
        if (count_ == 6) {
            std::copy(ops_.begin() + 1, ops_.end(), ops_.begin());
            count_ = 5;
        }
        ops_[count_++] = v;
    }
    double Op(int k) const { return ops_[static_cast<size_t>(k)]; }
    // Counts back from the newest operand. The caller must first check that count_ is greater than
    // back, or the index leaves the array.
    double Last(int back = 0) const { return ops_[static_cast<size_t>(count_ - 1 - back)]; }
    BBoxMatrix SixOps() const { return {Op(0), Op(1), Op(2), Op(3), Op(4), Op(5)}; }

    void Execute(std::string_view op);
    bool PathOp(std::string_view op);
    bool ColorOp(std::string_view op);
    bool TextOp(std::string_view op);
    void Paint(bool fills, bool strokes);
    void SetWhite(bool fill, int32_t kind);
    void Show(const std::string& s);
    // Moves from the start of the current line, not from where the last text ended, which is why
    // both matrices are set.
    void NextLine(double tx, double ty) {
        lineMatrix_ = Mul(Translation(tx, ty), lineMatrix_);
        textMatrix_ = lineMatrix_;
    }
    void DoXObject();
    void Shading();

    Shared& sh_;
    int32_t depth_;
    GState gs_;
    std::vector<GState> stack_;
    // The text matrices are not part of GState, so q and Q leave them alone.
    BBoxMatrix textMatrix_ = kBBoxIdentity;
    BBoxMatrix lineMatrix_ = kBBoxIdentity;
    // Holds points already mapped by the matrix in force when they were added, so a later cm does
    // not move them.
    PointBox path_;
    bool clipPending_ = false;
    std::array<double, 6> ops_{};
    int count_ = 0;
    std::string name_;
    bool nameSeen_ = false;
    std::string string_;
    std::vector<Item> array_;
    bool inArray_ = false;
    int64_t opPos_ = 0;
    int64_t cutoff_ = 0;
};

void Interpreter::Execute(std::string_view op) {
    if (op == "q") {
        stack_.push_back(gs_);
    } else if (op == "Q") {
        // A Q without its q is ignored. A template has its own stack, so its surplus Q cannot undo
        // the state of the stream that draws it.
        if (stack_.empty()) return;
        gs_ = std::move(stack_.back());
        stack_.pop_back();
    } else if (op == "cm") {
        if (count_ >= 6) gs_.ctm = Mul(SixOps(), gs_.ctm);
    } else if (op == "w") {
        if (count_ >= 1) gs_.lineWidth = Last();
    } else if (op == "Do") {
        DoXObject();
    } else if (op == "sh") {
        // PathOp and ColorOp return true for operators they know even when operands are missing,
        // which ends the search. The result of TextOp is not needed: unknown operators simply have
        // no effect.
        Shading();
    } else if (!PathOp(op) && !ColorOp(op)) {
        TextOp(op);
    }
}

bool Interpreter::PathOp(std::string_view op) {
    if (op == "m" || op == "l") {
        if (count_ >= 2) path_.Add(gs_.ctm, Last(1), Last());
    } else if (op == "c") {
        if (count_ < 6) return true;
        // Control points are added as if they were on the curve. A Bezier curve lies within the
        // hull of its points, so the box contains it but can be larger.
        for (int k = 0; k < 6; k += 2) path_.Add(gs_.ctm, Op(k), Op(k + 1));
    } else if (op == "v" || op == "y") {
        // Both forms give one control point and the end point; the third point they imply is the
        // current point or the end point, which the box already covers.
        if (count_ < 4) return true;
        path_.Add(gs_.ctm, Last(3), Last(2));
        path_.Add(gs_.ctm, Last(1), Last());
    } else if (op == "re") {
        if (count_ < 4) return true;
        const double x = Last(3), y = Last(2), w = Last(1), h = Last();
        // All four corners are mapped, since the matrix may rotate; a negative width or height
        // needs no special case.
        path_.Add(gs_.ctm, x, y);
        path_.Add(gs_.ctm, x + w, y);
        path_.Add(gs_.ctm, x, y + h);
        path_.Add(gs_.ctm, x + w, y + h);
    } else if (op == "f" || op == "F" || op == "f*") {
        Paint(true, false);
    } else if (op == "S" || op == "s") {
        Paint(false, true);
    } else if (op == "B" || op == "B*" || op == "b" || op == "b*") {
        Paint(true, true);
    } else if (op == "n") {
        Paint(false, false);
    } else if (op == "W" || op == "W*") {
        clipPending_ = true;
    } else {
        return false;
    }
    return true;
}

void Interpreter::Paint(bool fills, bool strokes) {
    // White paint adds nothing. A path that is filled and stroked counts as soon as one of the two
    // colours is not white.
    if (path_.any && ((fills && !gs_.fillWhite) || (strokes && !gs_.strokeWhite))) sh_.Add(path_.r, gs_.clip);
    // W takes effect after the painting operator that ends the path, so that painting still uses
    // the old clip. The new clip is the path's bounding box, not its exact outline.
    if (clipPending_ && path_.any) {
        BBoxRect cut;
        // An empty clip (right below left) lets nothing through until "Q".
        gs_.clip = Cut(path_.r, gs_.clip, cut) ? cut : BBoxRect{0, 0, -1, -1};
    }
    clipPending_ = false;
    path_ = PointBox();
}

void Interpreter::SetWhite(bool fill, int32_t kind) {
    bool white = false;
    // A name among the operands selects a pattern, which is taken as visible.
    if (nameSeen_) {
        white = false;
    } else if (kind == 2) {
        white = count_ >= 4 && Near(Last(3), 0) && Near(Last(2), 0) && Near(Last(1), 0) && Near(Last(), 0);
    } else if (kind == 1) {
        white = count_ >= 3 && Near(Last(2), 1) && Near(Last(1), 1) && Near(Last(), 1);
    } else if (kind == 0) {
        white = count_ >= 1 && Near(Last(), 1);
    }
    (fill ? gs_.fillWhite : gs_.strokeWhite) = white;
}

bool Interpreter::ColorOp(std::string_view op) {
    // Operators for filling start with a small letter, those for stroking with a capital.
    const bool fill = !op.empty() && op.front() >= 'a' && op.front() <= 'z';
    int32_t& kind = fill ? gs_.fillKind : gs_.strokeKind;
    bool& white = fill ? gs_.fillWhite : gs_.strokeWhite;
    if (op == "g" || op == "G") {
        if (count_ < 1) return true;
        // The device operators also switch the colour space, so a later sc or SC is read with the
        // matching number of components.
        kind = 0;
        white = Near(Last(), 1);
    } else if (op == "rg" || op == "RG") {
        if (count_ < 3) return true;
        kind = 1;
        white = Near(Last(2), 1) && Near(Last(1), 1) && Near(Last(), 1);
    } else if (op == "k" || op == "K") {
        if (count_ < 4) return true;
        kind = 2;
        white = Near(Last(3), 0) && Near(Last(2), 0) && Near(Last(1), 0) && Near(Last(), 0);
    } else if (op == "cs" || op == "CS") {
        if (name_ == "DeviceGray")
            kind = 0;
        else if (name_ == "DeviceRGB")
            kind = 1;
        else if (name_ == "DeviceCMYK")
            kind = 2;
        else if (name_ == "Pattern")
            kind = -1;
        else
            kind = sh_.resources.ColorSpaceKind(name_);
        // Selecting a space resets the colour, so an earlier white no longer applies.
        white = false;
    } else if (op == "sc" || op == "scn" || op == "SC" || op == "SCN") {
        SetWhite(fill, kind);
    } else {
        return false;
    }
    return true;
}

bool Interpreter::TextOp(std::string_view op) {
    if (op == "BT") {
        textMatrix_ = lineMatrix_ = kBBoxIdentity;
    } else if (op == "Tf") {
        gs_.font = name_;
        if (count_ >= 1) gs_.fontSize = Last();
    } else if (op == "Tc" || op == "Tw" || op == "Tz" || op == "TL") {
        if (count_ < 1) return true;
        double& field = op == "Tc"   ? gs_.charSpacing
                        : op == "Tw" ? gs_.wordSpacing
                        : op == "Tz" ? gs_.scaling
                                     : gs_.leading;
        field = Last();
    } else if (op == "Tr") {
        // The value is clamped before the cast because converting a double outside the int32 range
        // is undefined.
        if (count_ >= 1) gs_.renderMode = static_cast<int32_t>(std::clamp(std::round(Last()), -1e9, 1e9));
    } else if (op == "Td" || op == "TD") {
        if (count_ < 2) return true;
        // "0 -14 TD" sets the leading to 14, so a following T* moves down by another 14.
        if (op == "TD") gs_.leading = -Last();
        NextLine(Last(1), Last());
    } else if (op == "Tm") {
        if (count_ >= 6) textMatrix_ = lineMatrix_ = SixOps();
    } else if (op == "T*") {
        NextLine(0, -gs_.leading);
    } else if (op == "Tj") {
        Show(string_);
        // Cleared so that a following Tj without a string of its own does not show this one again.
        string_.clear();
    } else if (op == "'" || op == "\"") {
        // The two spacings stay in force after this operator; they must be set before Show uses
        // them.
        if (op == "\"" && count_ >= 2) {
            gs_.wordSpacing = Last(1);
            gs_.charSpacing = Last();
        }
        NextLine(0, -gs_.leading);
        Show(string_);
        string_.clear();
    } else if (op == "TJ") {
        // Numbers are thousandths of the font size, subtracted from the position: at size 10 and
        // scaling 100, a 200 moves the next string 2 units to the left.
        for (const Item& item : array_) {
            if (item.isString)
                Show(item.bytes);
            else
                textMatrix_ = Mul(Translation(gs_.scaling / 100 * gs_.fontSize * (-item.number / 1000), 0),
                                  textMatrix_);
        }
        array_.clear();
    } else {
        return false;
    }
    return true;
}

void Interpreter::Show(const std::string& s) {
    const size_t n = s.size();
    if (n == 0) return;
    double width = 0;
    // Without a known width each byte counts as half the font size, plus the character spacing
    // between bytes. Four bytes at size 10 with spacing 1 give 20 + 3 = 23, and a scaling of 50
    // makes that 11.5.
    if (!sh_.resources.TextWidth(gs_.font, s, gs_.fontSize, gs_.charSpacing, gs_.wordSpacing, width)) {
        width = gs_.fontSize * static_cast<double>(n) * 0.5;
        if (n > 1) width += static_cast<double>(n - 1) * gs_.charSpacing;
    }
    const double w = gs_.scaling / 100 * width;
    // Modes 3 and 7 paint no glyphs. The box reaches from the baseline up to the font size, and
    // text at or past the cutoff is left out.
    if (gs_.renderMode != 3 && gs_.renderMode != 7 && !gs_.fillWhite && opPos_ < cutoff_)
        sh_.Add(MappedBounds(Mul(textMatrix_, gs_.ctm), 0, 0, w, gs_.fontSize), gs_.clip);
    // The position advances even when the text was not counted, or the strings after it would be
    // measured in the wrong place.
    textMatrix_ = Mul(Translation(w, 0), textMatrix_);
}

void Interpreter::DoXObject() {
    BBoxResources::Template t;
    if (!sh_.resources.FindTemplate(name_, t)) {
        // An image counts with the part of its unit square its owner chose;
        // XObjects the document does not know fill the whole square.
        BBoxRect part = kUnitSquare;
        // The return value is not needed: part already holds the full square for the case that no
        // image is found.
        sh_.resources.FindImage(name_, part);
        sh_.Add(MappedBounds(gs_.ctm, part.x1, part.y1, part.x2, part.y2), gs_.clip);
        return;
    }
    const BBoxMatrix m = Mul(t.matrix, gs_.ctm);
    BBoxRect cut;
    // A template wholly outside the clip ends here and uses up none of the budget.
    if (!Cut(MappedBounds(m, t.bbox[0], t.bbox[1], t.bbox[2], t.bbox[3]), gs_.clip, cut)) return;
    auto& visited = sh_.visited;
    const bool cycle = std::find(visited.begin(), visited.end(), t.canvas) != visited.end();
    // In each of these cases the content is not interpreted and the template counts with its
    // clipped box, which bounds both recursion and running time.
    if (!t.canvas || depth_ >= kBBoxMaxDepth || cycle || t.content.size() > sh_.budget) {
        sh_.Add(cut, cut);
        return;
    }
    // Not given back after the run, so a template drawn again is charged again.
    sh_.budget -= t.content.size();
    visited.push_back(t.canvas);
    Interpreter nested(sh_, m, cut, depth_ + 1);
    // The edit mark is an offset into the outermost content and means nothing inside a template,
    // so all of its text counts.
    nested.Run(t.content, kBBoxNoCutoff);
    visited.pop_back();
}

void Interpreter::Shading() {
    int32_t type = 0;
    std::vector<double> c;
    if (!sh_.resources.FindShading(name_, type, c)) return;
    PointBox b;
    if (type == 3 && c.size() >= 6) {
        // Each circle adds two opposite corners of its enclosing square: centre (50, 50) with
        // radius 20 gives (30, 30) and (70, 70).
        b.Add(gs_.ctm, c[0] - c[2], c[1] - c[2]);
        b.Add(gs_.ctm, c[0] + c[2], c[1] + c[2]);
        b.Add(gs_.ctm, c[3] - c[5], c[4] - c[5]);
        b.Add(gs_.ctm, c[3] + c[5], c[4] + c[5]);
    } else if (c.size() >= 4) {
        // Other types count with the box of their first two points; with fewer than four numbers
        // nothing is added.
        b.Add(gs_.ctm, c[0], c[1]);
        b.Add(gs_.ctm, c[2], c[3]);
    } else {
        return;
    }
    sh_.Add(b.r, gs_.clip);
}

}  // namespace

void ScanContentBBox(std::string_view content, const BBoxResources& resources, const BBoxRect& clip,
                     int32_t editMark, BBoxResult& result) {
    // The result is not reset, so scans that share one result grow the same box. The template
    // budget starts afresh with each call.
    Shared shared{resources, result, {}, kTemplateByteBudget};
    Interpreter top(shared, kBBoxIdentity, clip, 0);
    top.Run(content, editMark);
}

}  // namespace zorva

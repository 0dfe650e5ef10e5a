/*
 * Turns graphics-state and colour calls into content-stream text, appended in call order to one
 * shared buffer. It also holds the number formatting and the coordinate mapping that the path
 * methods build on. Whether the mapping applies depends on state that SetCoords, ForceCoordReset,
 * a matrix change and the save and restore pair alter, so the order of calls decides where later
 * points land. Numbers given as doubles are clamped before they are formatted.
 */
#include "foundation/content_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "foundation/number_text.h"
#include "foundation/pdf_limits.h"

namespace zorva {

// reset_ makes this final: a later restore may bring suspended_ back to false, but MappingActive
// still sees reset_.
void RuzuvAduContent::ForceCoordReset() {
    suspended_ = true;
    reset_ = true;
}

// keepAfterCm_ overrides a suspension, but not a reset.
bool RuzuvAduContent::MappingActive() const { return mappingOn_ && !reset_ && (keepAfterCm_ || !suspended_); }

double RuzuvAduContent::EX(double x) const { return MappingActive() ? x + xOffset_ : x; }

// With the flip on, yOffset_ plays no part: on a page 800 high, y = 100 becomes 700.
double RuzuvAduContent::EY(double y) const {
    if (!MappingActive()) return y;
    return flip_ ? pageHeight_ - y : y + yOffset_;
}

bool RuzuvAduContent::Flipping() const { return flip_ && MappingActive(); }

// A box is placed by its lower edge, which in top-down coordinates lies h below y. On a page 800
// high, y = 100 and h = 50 give 650. Without the flip y already is that edge.
double RuzuvAduContent::CornerY(double y, double h) const { return Flipping() ? pageHeight_ - y - h : EY(y); }

double RuzuvAduContent::VP(double v) const {
    static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    // The range check also keeps the index inside kScale. With precision 2, 0.125 scales to 12.5,
    // rounds to the even 12 and comes back as 0.12.
    if (precision_ < 1 || precision_ > 6 || !std::isfinite(v)) return v;
    const double scaled = v * kScale[precision_];
    // Rounding through int64 would saturate here; a double this large is
    // integral anyway, so rounding could not change it.
    if (!(std::fabs(scaled) < 9.2e18)) return v;
    return static_cast<double>(RoundHalfEven(scaled)) / kScale[precision_];
}

// Adds no blank, unlike WriteRealS, so WriteLineDash can place the separators itself.
void RuzuvAduContent::AppendNumber(double v) {
    // The last line of defence: "nan", "inf" or a number too long for a
    // reader would corrupt the stream.
    // Digits go through a stack buffer: a stream holds millions of numbers.
    char text[kContentNumberChars];
    const char* end = WriteContentNumber(text, ClampContentNumber(v));
    // By count, not by iterators: the iterator form goes through replace.
    buffer_.append(text, static_cast<size_t>(end - text));
}

void RuzuvAduContent::AppendInt(int32_t v) {
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    char text[16];
    const char* end = std::to_chars(text, text + sizeof text, v).ptr;
    buffer_.append(text, static_cast<size_t>(end - text));
}

void RuzuvAduContent::WriteRealS(double v) {
    char text[kContentNumberChars + 1];
    char* end = WriteContentNumber(text, ClampContentNumber(v));
    *end++ = ' ';
    buffer_.append(text, static_cast<size_t>(end - text));
}

// The empty operator leaves "x y " in the buffer; the caller must append the operator next.
void RuzuvAduContent::WritePoint(double x, double y) { WriteNumbersOp({x, y}, {}); }

void RuzuvAduContent::WriteNumbersOp(std::initializer_list<double> numbers, std::string_view op) {
    constexpr size_t kNumbers = 6;
    constexpr size_t kOpChars = 8;
    char text[kNumbers * (kContentNumberChars + 1) + kOpChars];
    char* end = text;
    // Before each number the block must have room for one of full length and its blank. Once more
    // than five such slots are used, the text so far is flushed. The operator's own space is not
    // counted here, so a short operator still fits after the last number.
    for (double v : numbers) {
        // Longer lists go in pieces; no operator here has more than six.
        if (end - text > static_cast<ptrdiff_t>((kNumbers - 1) * (kContentNumberChars + 1))) {
            buffer_.append(text, static_cast<size_t>(end - text));
            end = text;
        }
        end = WriteContentNumber(end, ClampContentNumber(v));
        *end++ = ' ';
    }
    if (op.size() <= kOpChars) {
        end = std::copy(op.begin(), op.end(), end);
        buffer_.append(text, static_cast<size_t>(end - text));
    } else {
        buffer_.append(text, static_cast<size_t>(end - text));
        buffer_ += op;
    }
}

// Graphics state.

void RuzuvAduContent::WriteLineWidth(double w) { WriteNumbersOp({w}, "w\n"); }

// Values {3, 2} with phase 0 give "[3 2] 0 d". An empty list gives "[] 0 d", which is a solid
// line.
void RuzuvAduContent::WriteLineDash(const std::vector<double>& values, double phase) {
    buffer_ += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) buffer_ += ' ';
        AppendNumber(values[i]);
    }
    buffer_ += "] ";
    WriteRealS(phase);
    WriteOp("d\n");
}

void RuzuvAduContent::WriteLineCap(int32_t cap) {
    // AppendInt leaves no blank, so the operator text brings its own in front.
    AppendInt(cap);
    WriteOp(" J\n");
}

void RuzuvAduContent::WriteLineJoin(int32_t join) {
    AppendInt(join);
    WriteOp(" j\n");
}

void RuzuvAduContent::WriteMiterLimit(double m) { WriteNumbersOp({m}, "M\n"); }

// `op` must start with a blank, or it would run into the name.
void RuzuvAduContent::WriteRawNameOp(std::string_view name, std::string_view op) {
    // Callers register these names themselves; they are written as given.
    buffer_ += '/';
    buffer_ += name;
    WriteOp(op);
}

void RuzuvAduContent::WriteExtGState(std::string_view name) { WriteRawNameOp(name, " gs\n"); }

void RuzuvAduContent::WriteShading(std::string_view name) { WriteRawNameOp(name, " sh\n"); }

void RuzuvAduContent::WriteSaveGS() {
    WriteOp("q\n");
    // Q brings back the matrix in force at q, so the suspension that a matrix change caused has to
    // go back with it. saveWithQ_ must stay the same between the two calls, or the stack falls out
    // of step.
    if (saveWithQ_) suspensionStack_.push_back(suspended_);
}

void RuzuvAduContent::WriteRestoreGS() {
    WriteOp("Q\n");
    // A restore without a saved entry still writes Q, but leaves the suspension as it is.
    if (saveWithQ_ && !suspensionStack_.empty()) {
        suspended_ = suspensionStack_.back();
        suspensionStack_.pop_back();
    }
}

void RuzuvAduContent::WriteConcatMatrix(double a, double b, double c, double d, double e, double f) {
    // The matrix is written as given, without mapping. Only a flipped mapping is suspended
    // afterwards; plain offsets stay active.
    WriteNumbersOp({a, b, c, d, e, f}, "cm\n");
    // The mirror no longer matches the transformed space.
    if (flip_ && !keepAfterCm_) suspended_ = true;
}

void RuzuvAduContent::WriteCTMMatrix(double a, double b, double c, double d, double e, double f) {
    WriteConcatMatrix(a, b, c, d, e, f);
}

// Colours.

void RuzuvAduContent::WriteStrokeColorRGB(double r, double g, double b) { WriteNumbersOp({r, g, b}, "RG\n"); }

void RuzuvAduContent::WriteFillColorRGB(double r, double g, double b) { WriteNumbersOp({r, g, b}, "rg\n"); }

void RuzuvAduContent::WriteStrokeColorGray(double g) { WriteNumbersOp({g}, "G\n"); }

void RuzuvAduContent::WriteFillColorGray(double g) { WriteNumbersOp({g}, "g\n"); }

void RuzuvAduContent::WriteStrokeColorCMYK(double c, double m, double y, double k) {
    WriteNumbersOp({c, m, y, k}, "K\n");
}

void RuzuvAduContent::WriteFillColorCMYK(double c, double m, double y, double k) {
    WriteNumbersOp({c, m, y, k}, "k\n");
}

namespace {

// The text of every byte / 255 with its blank, made once: colours set from
// packed bytes repeat these 256 numbers millions of times. Each slot is
// copied whole, so it has room for any text of such a number.
struct ByteFractionTexts {
    // At most six decimals, a leading digit, the point and the blank make 9 characters, well
    // within the slot.
    static constexpr size_t kSlot = 16;
    char text[256][kSlot];
    uint8_t length[256];
};

const ByteFractionTexts& ByteFractions() {
    // Built on the first call; the language guarantees a single initialisation even with several
    // threads. Byte 255 becomes "1 " with length 2.
    static const ByteFractionTexts table = [] {
        ByteFractionTexts t{};
        for (int b = 0; b < 256; ++b) {
            char number[kContentNumberChars];
            const char* end = WriteContentNumber(number, b / 255.0);
            const auto n = static_cast<size_t>(end - number);
            std::copy(number, number + n, t.text[b]);
            t.text[b][n] = ' ';
            t.length[b] = static_cast<uint8_t>(n + 1);
        }
        return t;
    }();
    return table;
}

}  // namespace

// The lowest byte is the first component: 0x00FF00 with 3 components fills with "0 1 0 rg".
void RuzuvAduContent::WritePackedDeviceColor(bool fill, int components, uint32_t color) {
    std::string_view op;
    switch (components) {
        case 1:
            op = fill ? "g\n" : "G\n";
            break;
        case 3:
            op = fill ? "rg\n" : "RG\n";
            break;
        case 4:
            op = fill ? "k\n" : "K\n";
            break;
        default:
            return;
    }
    const ByteFractionTexts& table = ByteFractions();
    char text[4 * ByteFractionTexts::kSlot + 4];
    char* end = text;
    for (int i = 0; i < components; ++i) {
        const uint32_t b = (color >> (8 * i)) & 0xFFu;
        // Copies the full slot but advances only by the text's length, so the next copy overwrites
        // the surplus. The fourth slot starts at 48 at the latest and still fits.
        std::memcpy(end, table.text[b], ByteFractionTexts::kSlot);
        end += table.length[b];
    }
    end = std::copy(op.begin(), op.end(), end);
    buffer_.append(text, static_cast<size_t>(end - text));
}

void RuzuvAduContent::WriteColorN(std::string_view csName, const std::vector<double>& components,
                                  std::string_view spaceOp, std::string_view colorOp) {
    // The colour space must come first, because selecting it resets the colour and decides how
    // many components the next operator takes. `spaceOp` needs a leading blank after the name;
    // `colorOp` does not, as WriteRealS leaves one.
    WriteRawNameOp(csName, spaceOp);
    for (double v : components) WriteRealS(v);
    WriteOp(colorOp);
}

void RuzuvAduContent::WriteFillColorN(std::string_view csName, const std::vector<double>& components) {
    WriteColorN(csName, components, " cs\n", "scn\n");
}

void RuzuvAduContent::WriteStrokeColorN(std::string_view csName, const std::vector<double>& components) {
    WriteColorN(csName, components, " CS\n", "SCN\n");
}

}  // namespace zorva

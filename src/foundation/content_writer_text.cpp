/*
 * Appends PDF operators for text and placed XObjects to buffer_, which these methods share. A text
 * call opens BT with the font, sets the position with Td or Tm, shows the string with Tj or TJ and
 * closes with ET; helpers that open a block leave the closing to their caller. Placements wrap
 * matrix and Do in q and Q, so the change does not reach later operators.
 */
#include <array>
#include <cmath>

#include "foundation/content_writer.h"
#include "foundation/number_text.h"

namespace zorva {
namespace {

constexpr double kDegToRad = 0.017453292519943295;
// Horizontal skew of synthetic italics.
constexpr double kItalicSkew = 0.2126;
// Stroke width of synthetic bold, relative to the font size.
constexpr double kBoldStroke = 0.03;
constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& out, unsigned char b) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0x0F];
}

}  // namespace

// Tokens.

void RuzuvAduContent::WriteNameToken(std::string_view name) {
    buffer_ += '/';
    // Runs of characters that stand for themselves go in whole.
    size_t run = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        // Other bytes become # and two hex digits, so "A B" is written /A#20B. An unescaped #
        // would itself read as the start of an escape.
        if (b >= 0x21 && b <= 0x7E && b != '/' && b != '#') continue;
        buffer_.append(name.data() + run, i - run);
        buffer_ += '#';
        AppendHexByte(buffer_, b);
        run = i + 1;
    }
    buffer_.append(name.data() + run, name.size() - run);
}

// Parentheses are escaped whether balanced or not, so only the final one can end the string: a(b
// becomes (a\(b).
void RuzuvAduContent::WriteLitStr(std::string_view text) {
    // The escape of each byte that needs one, by value: most text has none,
    // and runs without one go in whole.
    static constexpr auto kEscapes = [] {
        std::array<char, 256> table{};
        // Each pair holds the raw byte and the letter written after the backslash. A slot left at
        // 0 means the byte goes out unchanged.
        for (const char* pair : {"\tt", "\nn", "\rr", "((", "))", "\\\\"})
            table[static_cast<unsigned char>(pair[0])] = pair[1];
        return table;
    }();
    buffer_ += '(';
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char escape = kEscapes[static_cast<unsigned char>(text[i])];
        if (escape == 0) continue;
        buffer_.append(text.data() + run, i - run);
        const char pair[2] = {'\\', escape};
        buffer_.append(pair, 2);
        run = i + 1;
    }
    buffer_.append(text.data() + run, text.size() - run);
    buffer_ += ')';
}

void RuzuvAduContent::WriteHexStr(std::string_view bytes) {
    buffer_ += '<';
    for (char ch : bytes) AppendHexByte(buffer_, static_cast<unsigned char>(ch));
    buffer_ += '>';
}

// Call this right after BT: Td moves relative to the line start, which BT puts at the origin, so
// only then do the mapped coordinates act as absolute ones.
void RuzuvAduContent::WriteTextPos(double x, double y) {
    if (flip_ && reset_) {
        // The page space is mirrored for good: flip the text back upright.
        WriteOp("1 0 0 -1 ");
        WritePoint(x, y);
        WriteOp("Tm\n");
    } else {
        WriteNumbersOp({EX(x), EY(y)}, "Td\n");
    }
}

// Text blocks.

void RuzuvAduContent::WriteFontSelect(double size, std::string_view font) {
    WriteOp("BT\n");
    WriteNameToken(font);
    buffer_ += ' ';
    WriteNumbersOp({size}, "Tf\n");
}

void RuzuvAduContent::WriteTextBlock(double x, double y, double size, std::string_view font,
                                     std::string_view text) {
    WriteFontSelect(size, font);
    WriteTextPos(x, y);
    WriteLitStr(text);
    WriteOp(" Tj\nET\n");
}

void RuzuvAduContent::BeginStyledText(double x, double y, double size, std::string_view font, bool bold,
                                      bool italic) {
    // Line width and render mode outlive ET, so a styled block saves the graphics state. PDF does
    // not allow q inside a text object, hence its place before BT.
    if (bold || italic) WriteOp("q\n");
    if (bold) WriteLineWidth(kBoldStroke * size);
    WriteFontSelect(size, font);
    if (bold) WriteOp("2 Tr\n");
    if (italic) {
        // The matrix 1 0 0.2126 1 moves a point 10 units above the baseline 2.126 to the right and
        // keeps its height.
        WritePoint(1, 0);
        WritePoint(kItalicSkew, 1);
        WritePoint(EX(x), EY(y));
        WriteOp("Tm\n");
    } else {
        WriteTextPos(x, y);
    }
}

// Call after ET with the flags given to BeginStyledText, or q and Q no longer pair up.
void RuzuvAduContent::EndStyledText(bool bold, bool italic) {
    if (bold || italic) WriteOp("Q\n");
}

void RuzuvAduContent::WriteTextBlockGID(double x, double y, double size, std::string_view font,
                                        std::string_view glyphs, bool bold, bool italic) {
    BeginStyledText(x, y, size, font, bold, italic);
    WriteHexStr(glyphs);
    WriteOp(" Tj\nET\n");
    EndStyledText(bold, italic);
}

void RuzuvAduContent::WriteTextBlockTJ(double x, double y, double size, std::string_view font,
                                       const std::vector<std::string>& pieces, double kerning, bool /*flag*/,
                                       bool bold, bool italic) {
    if (pieces.empty()) return;
    BeginStyledText(x, y, size, font, bold, italic);
    buffer_ += '[';
    for (size_t i = 0; i < pieces.size(); ++i) {
        // The number goes between pieces only. TJ subtracts it in thousandths of the size, so 80
        // at size 10 pulls the next piece 0.8 to the left.
        if (i > 0) WriteRealS(kerning);
        WriteLitStr(pieces[i]);
    }
    WriteOp("] TJ\nET\n");
    EndStyledText(bold, italic);
}

// Runs share one TJ array while the font stays the same, the size is positive and the pen position
// is known; otherwise the array is closed and a new position starts the next one.
void RuzuvAduContent::WriteTextLineGID(double y, double size, const std::vector<GlyphRun>& runs) {
    if (runs.empty()) return;
    WriteOp("BT\n");
    bool open = false;  // inside a TJ array
    double lineX = 0;   // the line start the last Td set
    double at = 0;      // where the reader's next glyph starts, or NaN when unknown
    for (size_t i = 0; i < runs.size(); ++i) {
        const GlyphRun& run = runs[i];
        const bool fontChange = i == 0 || run.font != runs[i - 1].font;
        if (fontChange || std::isnan(at) || !(size > 0)) {
            if (open) WriteOp("] TJ\n");
            if (fontChange) {
                WriteNameToken(run.font);
                buffer_ += ' ';
                WriteRealS(size);
                WriteOp("Tf\n");
            }
            if (i == 0) {
                WriteTextPos(run.x, y);
            } else {
                // Td counts from the previous line start, not from the pen: with lineX 50, a run
                // at 80 needs 30.
                WritePoint(run.x - lineX, 0);
                WriteOp("Td\n");
            }
            lineX = at = run.x;
            buffer_ += '[';
            open = true;
        } else {
            // A displacement in thousandths of the size moves left when
            // positive; hundredths of it keep the run within 0.00005 of an em.
            const double move = static_cast<double>(RoundHalfEven((at - run.x) * 100000 / size)) / 100;
            // With at 110, run.x 112 and size 10, move is -200, which shifts the pen 2 to the
            // right. Runs that already touch need no number.
            if (move != 0) AppendNumber(move);
            // Follow the rounded move, as the reader does, so rounding errors do not add up along
            // the line.
            at -= move * size / 1000;
        }
        WriteHexStr(run.glyphs);
        // An advance of 500 at size 12 moves the pen by 6. A negative or NaN advance makes the
        // position unknown, so the next run gets its own Td.
        at = run.advance >= 0 ? at + run.advance * size / 1000 : std::nan("");
    }
    WriteOp("] TJ\nET\n");
}

void RuzuvAduContent::BeginAngleText(double x, double y, double size, double angleDeg,
                                     std::string_view font) {
    const double s = std::sin(angleDeg * kDegToRad), c = std::cos(angleDeg * kDegToRad);
    WriteFontSelect(size, font);
    // The raw flip flag decides, not the mapping state.
    WritePoint(c, flip_ ? -s : s);
    // Negating both sines reverses the rotation. At 90 degrees the matrix starts 0 1 -1 0
    // unflipped and 0 -1 1 0 flipped, up to rounding.
    WritePoint(flip_ ? s : -s, c);
    WritePoint(EX(x), EY(y));
    WriteOp("Tm\n");
}

void RuzuvAduContent::WriteAngleTextBlock(double x, double y, double size, double angleDeg,
                                          std::string_view font, std::string_view text) {
    BeginAngleText(x, y, size, angleDeg, font);
    WriteLitStr(text);
    WriteOp(" Tj\nET\n");
}

void RuzuvAduContent::WriteAngleTextBlockGID(double x, double y, double size, double angleDeg,
                                             std::string_view font, std::string_view glyphs) {
    BeginAngleText(x, y, size, angleDeg, font);
    WriteHexStr(glyphs);
    WriteOp(" Tj\nET\n");
}

void RuzuvAduContent::WriteTextMatrixBlock(double a, double b, double c, double d, double e, double f,
                                           double size, std::string_view font, std::string_view text) {
    WriteFontSelect(size, font);
    WritePoint(a, b);
    WritePoint(c, d);
    WritePoint(EX(e), EY(f));
    WriteOp("Tm\n");
    WriteLitStr(text);
    WriteOp(" Tj\nET\n");
}

// Text state.

void RuzuvAduContent::WriteTextRenderMode(int32_t mode) {
    // Written without q, as are the rise and spacings below, so it stays in force for later text
    // until changed or until an enclosing Q.
    AppendInt(mode);
    WriteOp(" Tr\n");
}

void RuzuvAduContent::WriteTextRise(double r) {
    WriteRealS(r);
    WriteOp("Ts\n");
}

void RuzuvAduContent::WriteCharSpacing(double c) {
    WriteRealS(c);
    WriteOp("Tc\n");
}

void RuzuvAduContent::WriteWordSpacing(double w) {
    WriteRealS(w);
    WriteOp("Tw\n");
}

// XObject placement. The cm here sits inside q ... Q, so it leaves the
// mapping alone.

void RuzuvAduContent::WritePlacement(double sx, double sy, double tx, double ty, std::string_view name) {
    WriteOp("q\n");
    WritePoint(sx, 0);
    WritePoint(0, sy);
    WritePoint(tx, ty);
    WriteOp("cm\n");
    WriteNameToken(name);
    WriteOp(" Do\nQ\n");
}

void RuzuvAduContent::WritePlaceXObject(double x, double y, double w, double h, std::string_view name) {
    WritePlacement(w, h, EX(x), CornerY(y, h), name);
}

void RuzuvAduContent::WritePlaceForm(double x, double y, double w, double h, double bx, double by, double bw,
                                     double bh, std::string_view name) {
    // A degenerate (or NaN) box dimension counts as 1 instead of dividing by it.
    const double sx = w / (bw > 0 ? bw : 1);
    const double sy = h / (bh > 0 ? bh : 1);
    // Subtracting the scaled box origin puts the box corner on the target: w 100 and bw 50 give sx
    // 2, so bx 10 shifts the form 20 to the left.
    WritePlacement(sx, sy, EX(x) - sx * bx, CornerY(y, h) - sy * by, name);
}

void RuzuvAduContent::WriteDoXObject(std::string_view name) {
    WriteOp("q\n");
    WriteNameToken(name);
    WriteOp(" Do\nQ\n");
}

void RuzuvAduContent::WriteRaw(std::string_view text) {
    buffer_ += text;
    buffer_ += '\n';
}

}  // namespace zorva

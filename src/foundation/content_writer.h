#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorva {

// Content-stream writer of one page or canvas. Every drawing call appends one
// or a few operators as text to the buffer. An optional coordinate mapping
// (offsets and a top-down flip at the page height) lets callers draw with a
// top-left origin while the stream holds ordinary PDF coordinates. The writer
// knows nothing about resources: callers pass names they registered.
//
// Numbers: integral values as integers, others with at most six decimals,
// always with a "." separator. A non-finite value is written as 0 and a
// magnitude beyond kMaxContentNumber (foundation/pdf_limits.h) as the end
// of that range, so the stream never holds a number a reader refuses. Each
// number is followed by one blank, each operator by "\n".
class RuzuvAduContent {
public:
    RuzuvAduContent() = default;

    // Decimal places 1 to 6 for move-to and line-to coordinates; any other
    // value means no rounding.
    void SetPrecision(int32_t precision) { precision_ = precision; }
    int32_t Precision() const { return precision_; }

    // The content bytes written so far.
    std::string& Buffer() { return buffer_; }
    const std::string& Buffer() const { return buffer_; }

    // Configures the mapping; it is on when flip is set or any number is not 0.
    // Leaves the suspended and reset states alone.
    // Inline: it runs before every drawing call.
    void SetCoords(bool flip, double xOffset, double pageHeight, double yOffset, bool keepAfterCm,
                   bool saveWithQ) {
        xOffset_ = xOffset;
        pageHeight_ = pageHeight;
        yOffset_ = yOffset;
        // A NaN compares unequal to 0, so it switches the mapping on.
        mappingOn_ = flip || xOffset != 0 || pageHeight != 0 || yOffset != 0;
        flip_ = flip;
        keepAfterCm_ = keepAfterCm;
        saveWithQ_ = saveWithQ;
    }
    // Switches the mapping off for the rest of the writer's life.
    void ForceCoordReset();

    // Mapped x and y; identity while the mapping is not active.
    double EX(double x) const;
    double EY(double y) const;
    // True when y is mirrored right now.
    bool Flipping() const;
    // v rounded half-even to the precision's decimals (unchanged without one).
    double VP(double v) const;

    // Path construction.
    void WriteMoveTo(double x, double y);
    void WriteLineTo(double x, double y);
    void WriteCubicBezier(double x1, double y1, double x2, double y2, double x3, double y3);
    void WriteCubicBezierV(double x2, double y2, double x3, double y3);
    void WriteCubicBezierY(double x1, double y1, double x3, double y3);
    // (x, y) is the top-left corner when flipping, else the bottom-left one.
    void WriteRectangle(double x, double y, double w, double h);
    // Rectangles in whole units (x, y, width, height) of a grid whose
    // origin is the lower-left corner of the box (x, y, ..., boxHeight) in
    // the caller's coordinates, one unit being unitW by unitH: barcode bars
    // and modules. Written under a matrix inside "q" ... "Q", so each takes
    // four small integers; each is filled on its own ("h", "f") when
    // fillEach is set, else all are filled once at the end ("f"). The grid
    // counts upwards from the box's lower edge on the page whichever way
    // the caller's coordinates run.
    void WriteUnitRects(const std::vector<std::array<uint32_t, 4>>& rects, double x, double y, double unitW,
                        double unitH, double boxHeight, bool fillEach);
    void WriteClosePath();
    void WriteEllipsePath(double cx, double cy, double rx, double ry);
    void WriteRoundRectPath(double x, double y, double w, double h, double rx, double ry);
    // Bezier segments of at most 90 degrees towards increasing angles, without
    // a move-to; nothing for a zero sweep or a non-finite argument.
    void WriteArcSegments(double cx, double cy, double rx, double ry, double startDeg, double endDeg);
    // The start point as a move-to, then the segments; nothing at all for a
    // non-finite argument.
    void WriteArcPath(double cx, double cy, double rx, double ry, double startDeg, double endDeg);

    // Painting and clipping.
    void WriteFillMode(int32_t mode);
    void WriteStrokePath();
    void WriteEndPathNoOp();
    // "W" or "W*", then `after` on its own line when not empty.
    void WriteClipPath(bool evenOdd, std::string_view after);

    // Graphics state.
    void WriteLineWidth(double w);
    void WriteLineDash(const std::vector<double>& values, double phase);
    void WriteLineCap(int32_t cap);
    void WriteLineJoin(int32_t join);
    void WriteMiterLimit(double m);
    void WriteExtGState(std::string_view name);
    void WriteShading(std::string_view name);
    void WriteSaveGS();
    void WriteRestoreGS();
    void WriteConcatMatrix(double a, double b, double c, double d, double e, double f);
    void WriteCTMMatrix(double a, double b, double c, double d, double e, double f);

    // Colours.
    void WriteStrokeColorRGB(double r, double g, double b);
    void WriteFillColorRGB(double r, double g, double b);
    void WriteStrokeColorGray(double g);
    void WriteFillColorGray(double g);
    void WriteStrokeColorCMYK(double c, double m, double y, double k);
    void WriteFillColorCMYK(double c, double m, double y, double k);
    void WriteFillColorN(std::string_view csName, const std::vector<double>& components);
    // A device colour of 1 (grey), 3 (RGB) or 4 (CMYK) components packed one
    // byte each from the lowest, each written as byte / 255 would be: "g",
    // "rg" or "k" when filling, else "G", "RG" or "K". Nothing for another
    // count.
    void WritePackedDeviceColor(bool fill, int components, uint32_t color);
    void WriteStrokeColorN(std::string_view csName, const std::vector<double>& components);

    // Tokens.
    void WriteNameToken(std::string_view name);
    void WriteLitStr(std::string_view text);
    void WriteHexStr(std::string_view bytes);
    // Td at the mapped point, or an upright Tm after a reset in top-down mode.
    void WriteTextPos(double x, double y);

    // Self-contained BT ... ET blocks; shown texts are already encoded for the font.
    void WriteTextBlock(double x, double y, double size, std::string_view font, std::string_view text);
    void WriteTextBlockGID(double x, double y, double size, std::string_view font, std::string_view glyphs,
                           bool bold, bool italic);
    // Writes nothing for an empty piece list; `flag` has no effect.
    void WriteTextBlockTJ(double x, double y, double size, std::string_view font,
                          const std::vector<std::string>& pieces, double kerning, bool flag, bool bold,
                          bool italic);
    void WriteAngleTextBlock(double x, double y, double size, double angleDeg, std::string_view font,
                             std::string_view text);
    void WriteAngleTextBlockGID(double x, double y, double size, double angleDeg, std::string_view font,
                                std::string_view glyphs);
    // One stretch of a text line in one font: its glyph codes (two bytes
    // each, high byte first), the x where it starts, and how far a reader
    // moves after its glyphs in thousandths of the size (the sum of the
    // font's widths), or a negative value when that is not known.
    struct GlyphRun {
        std::string_view font;
        std::string_view glyphs;
        double x = 0;
        double advance = 0;
    };
    // One text object for the runs of a line on baseline y, left to right:
    // Td at the first run's mapped point, Tf where the font changes, and
    // each next run placed by a TJ displacement (in hundredths of a
    // thousandth of the size, from where the reader stands) or, after a font
    // change or an unknown advance, by a Td from the line start. Writes
    // nothing for an empty list.
    void WriteTextLineGID(double y, double size, const std::vector<GlyphRun>& runs);
    void WriteTextMatrixBlock(double a, double b, double c, double d, double e, double f, double size,
                              std::string_view font, std::string_view text);

    // Text state.
    void WriteTextRenderMode(int32_t mode);
    void WriteTextRise(double r);
    void WriteCharSpacing(double c);
    void WriteWordSpacing(double w);

    // XObject placement, each wrapped in q ... Q.
    void WritePlaceXObject(double x, double y, double w, double h, std::string_view name);
    // Scales the form's bounding box (bx, by, bw, bh) into the rectangle.
    void WritePlaceForm(double x, double y, double w, double h, double bx, double by, double bw, double bh,
                        std::string_view name);
    void WriteDoXObject(std::string_view name);

    // The text unchanged, then "\n".
    void WriteRaw(std::string_view text);

private:
    bool MappingActive() const;
    // y of a box's lower edge in stream coordinates.
    double CornerY(double y, double h) const;

    void AppendNumber(double v);
    void AppendInt(int32_t v);
    void WriteRealS(double v);
    void WritePoint(double x, double y);
    // The numbers, each followed by a blank, then op, in one append: the
    // operators of a page are mostly a few numbers and a short name.
    void WriteNumbersOp(std::initializer_list<double> numbers, std::string_view op);
    void WriteOp(std::string_view op) { buffer_ += op; }
    void WriteRawNameOp(std::string_view name, std::string_view op);
    void WriteColorN(std::string_view csName, const std::vector<double>& components, std::string_view spaceOp,
                     std::string_view colorOp);

    void WriteCurve(double x1, double y1, double x2, double y2, double x3, double y3);
    void WriteArcCurve(double cx, double cy, double rx, double ry, double a1Deg, double a2Deg);
    void WriteFontSelect(double size, std::string_view font);
    void BeginStyledText(double x, double y, double size, std::string_view font, bool bold, bool italic);
    void EndStyledText(bool bold, bool italic);
    void WritePlacement(double sx, double sy, double tx, double ty, std::string_view name);
    void BeginAngleText(double x, double y, double size, double angleDeg, std::string_view font);

    int32_t precision_ = 0;
    std::string buffer_;
    bool mappingOn_ = false;
    bool flip_ = false;
    bool keepAfterCm_ = false;
    bool saveWithQ_ = false;
    bool suspended_ = false;
    bool reset_ = false;
    double xOffset_ = 0;
    double pageHeight_ = 0;
    double yOffset_ = 0;
    std::vector<bool> suspensionStack_;
};

}  // namespace zorva

// The placeholders' patterns: a data hash seeds a small generator that
// decides cell by cell, in a fixed cell order.

#include "drawing/placeholder_symbols.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/doc.h"
#include "foundation/content_writer.h"

namespace zorva {

namespace {

class Pattern {
public:
    Pattern(std::string_view data, uint32_t seed) : h_(seed) {
        for (char c : data) h_ = (h_ * 31 + static_cast<unsigned char>(c)) % 65521;
    }
    // Advances the generator; the new value.
    uint32_t Step() {
        h_ = (h_ * 75 + 74) % 65537;
        return h_;
    }

private:
    uint32_t h_;
};

// The writer of the current surface inside a saved graphics state; null
// without one.
RuzuvAduContent* Begin(TRuzuvAduDoc& doc) {
    if (!doc.content.open || !doc.CurrentSurface()) return nullptr;
    RuzuvAduContent* writer = doc.EnsureCurrentContent();
    if (writer) writer->WriteSaveGS();
    return writer;
}

void Dot(RuzuvAduContent& writer, double cx, double cy, double radius) {
    writer.WriteEllipsePath(cx, cy, radius, radius);
    writer.WriteFillMode(3);
}

}  // namespace

bool DrawCodeOneStandin(TRuzuvAduDoc& doc, std::string_view data, double x, double y, double width,
                        double height) {
    RuzuvAduContent* writer = Begin(doc);
    if (!writer) return false;
    Pattern pattern(data, 5);
    const double g = std::min(width, height) / 18;
    const double x0 = x + (width - 16 * g) / 2, y0 = y + (height - 18 * g) / 2;
    writer->WriteFillColorRGB(0, 0, 0);
    for (int r = 0; r < 18; ++r) {
        for (int c = 0; c < 16; ++c) {
            bool dark;
            if (r == 8 || r == 9)
                dark = true;
            else if (r == 10 || r == 12)
                dark = false;
            else if (r == 11)
                dark = c >= 1 && c <= 14;
            else if (r == 17)
                dark = c % 2 == 0 && c <= 14;
            else
                dark = pattern.Step() % 2 == 1;
            if (dark) writer->WriteRectangle(x0 + c * g, y0 + r * g, g, g);
        }
    }
    writer->WriteFillMode(3);
    writer->WriteRestoreGS();
    return true;
}

bool DrawDotCodeStandin(TRuzuvAduDoc& doc, std::string_view data, double x, double y, double width,
                        double height) {
    RuzuvAduContent* writer = Begin(doc);
    if (!writer) return false;
    Pattern pattern(data, 3);
    const double p = std::min(width / 14, height / 10);
    const double x0 = x + (width - 13 * p) / 2, y0 = y + (height - 9 * p) / 2;
    writer->WriteFillColorRGB(0, 0, 0);
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 14; ++c) {
            if ((r + c) % 2 != 0) continue;
            const uint32_t h = pattern.Step();
            const bool corner = (r == 0 && c == 0) || (r == 0 && c == 12) || (r == 9 && c == 1) || (r == 9 && c == 13);
            if (corner || h % 9 <= 4) Dot(*writer, x0 + c * p, y0 + r * p, 0.36 * p);
        }
    }
    writer->WriteRestoreGS();
    return true;
}

bool DrawUltracodeStandin(TRuzuvAduDoc& doc, std::string_view data, double x, double y, double width,
                          double height) {
    RuzuvAduContent* writer = Begin(doc);
    if (!writer) return false;
    Pattern pattern(data, 9);
    const double m = std::min(width / 22, height / 13);
    const double x0 = x + (width - 22 * m) / 2, y0 = y + (height - 10 * m) / 2;
    struct Rgb {
        double r, g, b;
    };
    static constexpr Rgb kBlack{0, 0, 0}, kWhite{1, 1, 1};
    static constexpr Rgb kColours[6] = {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0.85, 0.2}, kBlack, kWhite};
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 22; ++c) {
            Rgb colour;
            if (r == 0 || r == 9 || c == 21)
                colour = kBlack;
            else if (c == 2)
                colour = kWhite;
            else if (c == 0)
                colour = r % 2 ? kBlack : kWhite;
            else
                colour = kColours[pattern.Step() % 6];
            writer->WriteFillColorRGB(colour.r, colour.g, colour.b);
            writer->WriteRectangle(x0 + c * m, y0 + r * m, m, m);
            writer->WriteFillMode(3);
        }
    }
    writer->WriteRestoreGS();
    return true;
}

bool DrawMaxicodeStandin(TRuzuvAduDoc& doc, std::string_view data, double x, double y, double width,
                         double height) {
    RuzuvAduContent* writer = Begin(doc);
    if (!writer) return false;
    Pattern pattern(data, 11);
    const double cx = x + width / 2, cy = y + height / 2;
    const double m = std::min(width, height) / 33;
    writer->WriteStrokeColorRGB(0, 0, 0);
    writer->WriteLineWidth(m);
    for (int ring = 1; ring <= 3; ++ring) {
        writer->WriteEllipsePath(cx, cy, 2 * ring * m, 2 * ring * m);
        writer->WriteStrokePath();
    }
    for (int i = 0; i <= 30; ++i) {
        const double yc = y + (i + 1.5) * 1.05 * m;
        for (int k = 0; k <= 28; ++k) {
            if (pattern.Step() % 3 != 0) continue;
            const double shift = i % 2 ? 0.5 : 0;
            const double xc = x + (k + 1.5 + shift) * 1.05 * m;
            if (std::fabs(xc - cx) > 7 * m || std::fabs(yc - cy) > 7 * m) Dot(*writer, xc, yc, 0.48 * m);
        }
    }
    writer->WriteRestoreGS();
    return true;
}

}  // namespace zorva

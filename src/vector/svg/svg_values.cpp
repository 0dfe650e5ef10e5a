#include "vector/svg/svg_values.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "vector/svg/svg_converter.h"
#include "vector/svg/svg_parse.h"

namespace zorva {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // a byte that is no hex digit counts 0
}

struct NamedColor {
    std::string_view name;
    double r, g, b;
};

constexpr NamedColor kNamedColors[] = {
    {"red", 1, 0, 0},
    {"blue", 0, 0, 1},
    {"black", 0, 0, 0},
    {"white", 1, 1, 1},
    {"green", 0, 128.0 / 255, 0},
    {"yellow", 1, 1, 0},
    {"lime", 0, 1, 0},
    {"cyan", 0, 1, 1},
    {"magenta", 1, 0, 1},
    {"gray", 128.0 / 255, 128.0 / 255, 128.0 / 255},
    {"grey", 128.0 / 255, 128.0 / 255, 128.0 / 255},
    {"silver", 192.0 / 255, 192.0 / 255, 192.0 / 255},
    {"maroon", 128.0 / 255, 0, 0},
    {"navy", 0, 0, 128.0 / 255},
    {"orange", 1, 165.0 / 255, 0},
    {"purple", 128.0 / 255, 0, 128.0 / 255},
};

struct LengthUnit {
    std::string_view unit;
    double factor;
};

constexpr LengthUnit kLengthUnits[] = {
    {"px", 1},
    {"pt", 4.0 / 3.0},
    {"pc", 16},
    {"mm", 96 / 25.4},
    {"cm", 96 / 2.54},
    {"in", 96},
};

constexpr double kPi = 3.141592653589793;

}  // namespace

bool ParseColor(std::string_view text, double& r, double& g, double& b, bool& none) {
    none = false;
    const std::string t = dstr::Trim(text);
    if (t.empty() || (t.size() == 4 && dstr::SameText(t, "none"))) {
        none = true;
        return true;
    }
    if (t[0] == '#') {
        if (t.size() == 7) {
            r = (16 * HexValue(t[1]) + HexValue(t[2])) / 255.0;
            g = (16 * HexValue(t[3]) + HexValue(t[4])) / 255.0;
            b = (16 * HexValue(t[5]) + HexValue(t[6])) / 255.0;
            return true;
        }
        if (t.size() == 4) {
            r = 17 * HexValue(t[1]) / 255.0;
            g = 17 * HexValue(t[2]) / 255.0;
            b = 17 * HexValue(t[3]) / 255.0;
            return true;
        }
        return false;
    }
    if (t.compare(0, 4, "rgb(") == 0) {
        // The last byte is dropped whatever it is (normally the ')').
        const std::string_view inner =
            t.size() > 5 ? std::string_view(t).substr(4, t.size() - 5) : std::string_view();
        const std::vector<std::string> parts = dstr::Split(inner, ",", false);
        if (parts.size() < 3) return false;
        double v[3];
        for (int i = 0; i < 3; ++i) {
            double x = 0;
            v[i] = TryStrToFloatInv(dstr::Trim(parts[static_cast<size_t>(i)]), x) ? x / 255.0 : 0.0;
        }
        r = v[0];
        g = v[1];
        b = v[2];
        return true;
    }
    const std::string lower = AnsiLowerCase(t);
    for (const NamedColor& c : kNamedColors) {
        if (c.name == lower) {
            r = c.r;
            g = c.g;
            b = c.b;
            return true;
        }
    }
    return false;
}

bool TryParseLength(std::string_view text, double percentBase, double& value) {
    value = 0;
    const std::string t = dstr::Trim(text);
    if (t.empty()) return false;
    double number = 0;
    if (t.back() == '%') {
        if (percentBase < 0) return false;
        if (!TryStrToFloatInv(std::string_view(t).substr(0, t.size() - 1), number)) return false;
        value = number / 100 * percentBase;
        return true;
    }
    double factor = 1;
    std::string numberText = t;
    if (t.size() >= 2) {
        const std::string_view tail = std::string_view(t).substr(t.size() - 2);
        if (tail == "em" || tail == "ex") return false;
        for (const LengthUnit& u : kLengthUnits) {
            if (tail == u.unit) {
                factor = u.factor;
                numberText = dstr::Trim(std::string_view(t).substr(0, t.size() - 2));
                break;
            }
        }
    }
    if (!TryStrToFloatInv(numberText, number)) return false;
    value = factor * number;
    return true;
}

SvgMatrix SvgConverter::ParseTransform(std::string_view text) {
    SvgMatrix m = kSvgIdentity;
    const size_t n = text.size();
    size_t pos = 0;
    std::vector<double> p;
    std::string commands;
    while (pos < n) {
        while (pos < n && !((text[pos] >= 'A' && text[pos] <= 'Z') || (text[pos] >= 'a' && text[pos] <= 'z'))) ++pos;
        if (pos >= n) return m;
        const size_t nameStart = pos;
        while (pos < n && ((text[pos] >= 'A' && text[pos] <= 'Z') || (text[pos] >= 'a' && text[pos] <= 'z'))) ++pos;
        const std::string name = AnsiLowerCase(text.substr(nameStart, pos - nameStart));
        const size_t open = text.find('(', pos);
        if (open == std::string_view::npos) return m;
        const size_t close = text.find(')', open + 1);
        if (close == std::string_view::npos) return m;
        ParseNums(text.substr(open + 1, close - open - 1), p, commands);
        const size_t count = p.size();
        SvgMatrix t = kSvgIdentity;
        if (name == "translate" && count >= 1) {
            t = {1, 0, 0, 1, p[0], count >= 2 ? p[1] : 0};
        } else if (name == "scale" && count >= 1) {
            t = {p[0], 0, 0, count >= 2 ? p[1] : p[0], 0, 0};
        } else if (name == "rotate" && count >= 1) {
            const double a = p[0] * kPi / 180;
            const double c = std::cos(a), s = std::sin(a);
            if (count < 3)
                t = {c, s, -s, c, 0, 0};
            else
                t = {c, s, -s, c, p[1] - c * p[1] + s * p[2], p[2] - s * p[1] - c * p[2]};
        } else if (name == "matrix" && count >= 6) {
            t = {p[0], p[1], p[2], p[3], p[4], p[5]};
        }
        m = SvgMatMul(t, m);
        pos = close + 1;
    }
    return m;
}

}  // namespace zorva

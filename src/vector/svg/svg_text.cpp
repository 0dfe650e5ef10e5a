#include <cmath>
#include <string>
#include <string_view>

#include "foundation/unicode_text.h"
#include "vector/svg/svg_converter.h"
#include "vector/svg/svg_image_size.h"

namespace zorva {

namespace {

constexpr double kDefaultFontSize = 16;

// Both ends cut at every byte of value 32 or less (controls included).
std::string_view TrimLowBytes(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(begin, end - begin);
}

bool IsContinuation(std::string_view text, size_t at) {
    if (at >= text.size()) return false;
    const auto b = static_cast<unsigned char>(text[at]);
    return b >= 0x80 && b <= 0xBF;
}

unsigned ByteAt(std::string_view text, size_t at) { return static_cast<unsigned char>(text[at]); }

// One character from `at`, which moves past it. A byte that starts no
// complete sequence is a character of its own: such text was most likely
// written in the 8-bit code page, so the byte is read as Windows-1252.
char32_t NextCharacter(std::string_view text, size_t& at) {
    const unsigned b0 = ByteAt(text, at);
    if (b0 >= 0xC2 && b0 <= 0xDF && IsContinuation(text, at + 1)) {
        const char32_t code = ((b0 & 0x1Fu) << 6) | (ByteAt(text, at + 1) & 0x3Fu);
        at += 2;
        return code;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && IsContinuation(text, at + 1) && IsContinuation(text, at + 2)) {
        const char32_t code =
            ((b0 & 0x0Fu) << 12) | ((ByteAt(text, at + 1) & 0x3Fu) << 6) | (ByteAt(text, at + 2) & 0x3Fu);
        at += 3;
        return code;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && IsContinuation(text, at + 1) && IsContinuation(text, at + 2) &&
        IsContinuation(text, at + 3)) {
        const char32_t code = ((b0 & 0x07u) << 18) | ((ByteAt(text, at + 1) & 0x3Fu) << 12) |
                              ((ByteAt(text, at + 2) & 0x3Fu) << 6) | (ByteAt(text, at + 3) & 0x3Fu);
        at += 4;
        return code;
    }
    ++at;
    return b0 >= 0x80 && b0 <= 0x9F ? kCp1252HighTable[b0 - 0x80] : b0;
}

}  // namespace

// The one font of SVG text is written with the Windows-1252 encoding, so
// every character it holds keeps its glyph and only the rest become "?".
std::string SvgTextBytes(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const char32_t code = NextCharacter(utf8, at);
        if (code == U'\t') {
            out += ' ';
        } else if (code == U'\n' || code == U'\r') {
            out += static_cast<char>(code);
        } else if (code > 0xFFFF) {
            out += '?';
        } else {
            const char16_t unit = static_cast<char16_t>(code);
            out += WinAnsiEncode(std::u16string_view(&unit, 1));
        }
    }
    return out;
}

std::string EscapeSvgTextBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '(':
            case ')':
            case '\\':
                out += '\\';
                out += c;
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string EncodeSvgText(std::string_view utf8) { return EscapeSvgTextBytes(SvgTextBytes(utf8)); }

std::string DecodeSvgBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t bits = 0;
    int pending = 0;
    for (const char c : text) {
        if (c == '=') break;
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        if (value < 0) continue;
        bits = ((bits << 6) | static_cast<uint32_t>(value)) & 0xFFFFFu;  // at most 14 bits are ever pending
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            out += static_cast<char>((bits >> pending) & 0xFFu);
        }
    }
    return out;
}

void SvgConverter::RenderText(int index, const TSt& inherited) {
    if (index < 0 || static_cast<size_t>(index) >= nodes.size()) return;
    const SvgNode& node = nodes[static_cast<size_t>(index)];
    const std::string& st = node.startTag;
    TSt state = inherited;
    ConcatTransformAttr(st, state);
    ApplyStyleAttr(st, state);
    auto painter = [&]() {
        // An explicit none paints nothing, as it does for shapes.
        if (state.fillNone) return;
        double x = AttrF(st, "x", 0);
        const double y = AttrF(st, "y", 0);
        double size = AttrF(st, "font-size", kDefaultFontSize);
        if (!(size > 0)) size = kDefaultFontSize;
        const std::string_view text = TrimLowBytes(node.charData);
        if (textFontAlias.empty() || text.empty()) return;
        const std::string bytes = SvgTextBytes(text);
        // The element's text is one chunk: an anchor moves its start back
        // by that share of the chunk's advance in the font it is set in.
        if (state.textAnchor > 0 && services.textWidthService) {
            const double advance = services.textWidthService(bytes) / 1000 * size;
            if (std::isfinite(advance)) x -= state.textAnchor * advance;
        }
        const bool colored = state.hasFill && state.fillIsRef == 0;
        const std::array<double, 3> color = colored ? state.fillColor : std::array<double, 3>{0, 0, 0};
        const SvgMatrix& m = state.ctm;
        for (const double v : m) {
            AppendNum(v);
            outContent += ' ';
        }
        outContent += "cm\n";
        for (const double v : color) {
            AppendNum(v);
            outContent += ' ';
        }
        outContent += "rg\nBT\n/";
        outContent += textFontAlias;
        outContent += ' ';
        AppendNum(size);
        outContent += " Tf\n1 0 0 -1 ";
        AppendNum(x);
        outContent += ' ';
        AppendNum(y);
        outContent += " Tm\n(";
        outContent += EscapeSvgTextBytes(bytes);
        outContent += ") Tj\nET\n";
    };
    RenderWithClipMask(st, state.ctm, painter);
}

void SvgConverter::RenderImage(int index, const TSt& inherited) {
    if (index < 0 || static_cast<size_t>(index) >= nodes.size()) return;
    const std::string& st = nodes[static_cast<size_t>(index)].startTag;
    // Only the placement is read: an image's own opacity and style have no
    // effect (an enclosing group's opacity still applies).
    TSt state = inherited;
    ConcatTransformAttr(st, state);
    auto painter = [&]() {
        const double x = AttrF(st, "x", 0), y = AttrF(st, "y", 0);
        const double w = AttrF(st, "width", 0), h = AttrF(st, "height", 0);
        std::string reference;
        if (!GetAttr(st, "href", reference)) GetAttr(st, "xlink:href", reference);
        static constexpr std::string_view kMarker = "base64,";
        const size_t marker = reference.find(kMarker);
        if (!services.imageService || !(w > 0) || !(h > 0) || marker == std::string::npos) return;
        const std::string bytes =
            DecodeSvgBase64(TrimLowBytes(std::string_view(reference).substr(marker + kMarker.size())));
        if (bytes.empty()) return;
        const std::string name = services.imageService(bytes);
        if (name.empty()) return;
        const SvgMatrix& m = state.ctm;
        for (const double v : m) {
            AppendNum(v);
            outContent += ' ';
        }
        outContent += "cm\n";
        // The picture keeps its aspect inside the viewport as
        // preserveAspectRatio says; what a slice pushes out is clipped.
        double iw = 0, ih = 0;
        double px = x, py = y, pw = w, ph = h;
        if (SvgImagePixelSize(bytes, iw, ih)) {
            const SvgMatrix fit = FitViewport(st, w, h, 0, 0, iw, ih, true, false).matrix;
            pw = iw * fit[0];
            ph = ih * fit[3];
            px = x + fit[4];
            py = y + fit[5];
            if (pw > w || ph > h) AppendClipRe(x, y, w, h);
        }
        AppendNum(pw);
        outContent += " 0 0 ";
        AppendNum(-ph);
        outContent += ' ';
        AppendNum(px);
        outContent += ' ';
        AppendNum(py + ph);
        outContent += " cm\n0 0 1 1 re W n\n/";
        outContent += name;
        outContent += " Do\n";
        if (measureOn) {
            double ox = 0, oy = 0;
            SvgMapPoint(m, x, y, ox, oy);
            MeasurePoint(ox, oy);
            SvgMapPoint(m, x + w, y + h, ox, oy);
            MeasurePoint(ox, oy);
        }
    };
    RenderWithClipMask(st, state.ctm, painter);
}

}  // namespace zorva

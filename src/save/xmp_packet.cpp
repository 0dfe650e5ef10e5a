/*
 * Builds XMP packets as plain strings, from the inside out: Line makes one property element,
 * XmpDescription groups such lines under a namespace, and XmpPacketWrap puts the finished blocks
 * in the outer envelope. InjectXMPDescCpp adds a further block to a packet that already exists.
 * Other functions prepare the values, turning clock readings, PDF dates, information strings and
 * paths into text for those elements. No state is kept between calls, so the order of blocks is
 * simply the order in which callers join them.
 */
#include "save/xmp_packet.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "foundation/unicode_text.h"

namespace zorva {

namespace {

constexpr const char* kProducer = "Zorva PDF Engine";

// The indent and closing line feed are the form XmpDescription needs for its lines; value goes in
// as given, so markup characters must be escaped beforehand.
std::string Line(std::string_view prefix, std::string_view name, std::string_view value) {
    std::string s = "   <";
    s.append(prefix).append(":").append(name).append(">").append(value);
    s.append("</").append(prefix).append(":").append(name).append(">\n");
    return s;
}

// The offset comes from reading the local fields back as if they were UTC: two hours east of UTC,
// t = 0 gives local 02:00:00, timegm returns 7200, and 7200 / 60 is 120 minutes. Zones west of UTC
// give a negative number.
bool ReadClock(std::time_t t, std::tm& local, long& offsetMinutes) {
    tzset();
    if (!localtime_r(&t, &local)) return false;
    // timegm may normalise the structure it is given, so it works on a copy and the caller's local
    // fields stay as localtime_r left them.
    std::tm copy = local;
    const long offset = static_cast<long>(timegm(&copy) - t);
    offsetMinutes = offset / 60;
    return true;
}

// XmpTextFromU16 passes single UTF-16 units, so a surrogate arriving here has no partner and is
// refused.
bool XmlChar(uint32_t c) {
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// PDFDocEncoding; 0 drops a byte no character stands for here: delete,
// the soft hyphen and the undefined 0x9F.
char16_t XmpDocUnit(uint8_t b) {
    if (b == 0x7F || b == 0xAD || b == 0x9F) return 0;
    return PdfDocUnit(b);
}

bool ValidUtf8(std::string_view bytes) { return RptUtf8Sanitize(bytes) == bytes; }

std::u16string PathToU16(std::string_view path) {
    return ValidUtf8(path) ? u16_from_utf8(path) : u16_from_bytes(path);
}

// False means either that the text ends too early or that a non-digit is in the way; the date
// parser compares its position with the size to tell the two apart.
bool Digits(std::string_view s, size_t pos, size_t count) {
    if (pos + count > s.size()) return false;
    for (size_t i = pos; i < pos + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

}  // namespace

ClockTexts ClockTextsAt(std::time_t t) {
    std::tm tm{};
    long m = 0;
    if (!ReadClock(t, tm, m)) return {};
    // The sign is taken from the total minutes because the hour part alone can lose it: -30 gives
    // h = 0 and mm = 30, written -00:30, and -210 gives -03:30.
    const char sign = m < 0 ? '-' : '+';
    const long h = std::labs(m) / 60;
    const long mm = std::labs(m) % 60;
    char xmp[64];
    char pdf[64];
    std::snprintf(xmp, sizeof xmp, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, h, mm);
    std::snprintf(pdf, sizeof pdf, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, h, mm);
    return {xmp, pdf};
}

ClockTexts NowClockTexts() { return ClockTextsAt(std::time(nullptr)); }
// This and the next function each read the clock anew; a caller needing both forms of one instant
// must take them from a single ClockTexts.
std::string NowXmpDateCpp() { return NowClockTexts().xmp; }
std::string NowPdfDateCpp() { return NowClockTexts().pdf; }

std::string XmpPacketWrap(std::string_view blocks) {
    std::string s = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    s.append("<x:xmpmeta xmlns:x=\"").append(xmpns::kMeta).append("\">\n");
    s.append(" <rdf:RDF xmlns:rdf=\"").append(xmpns::kRdf).append("\">\n");
    s.append(blocks);
    // InjectXMPDescCpp looks for this closing tag with its one leading space, so a change to the
    // indent here affects where it inserts.
    s.append(" </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
    return s;
}

std::string XmpDescription(std::string_view prefix, std::string_view ns, std::string_view lines) {
    std::string s = "  <rdf:Description rdf:about=\"\" xmlns:";
    s.append(prefix).append("=\"").append(ns).append("\">\n");
    s.append(lines);
    s.append("  </rdf:Description>\n");
    return s;
}

std::string ProducerDescCpp() {
    return XmpDescription("pdf", xmpns::kPdf, Line("pdf", "Producer", kProducer));
}

std::string PdfAIdDescCpp(int32_t part, std::string_view level) {
    std::string lines = Line("pdfaid", "part", std::to_string(part));
    if (!level.empty()) lines += Line("pdfaid", "conformance", level);
    if (part == 4) lines += Line("pdfaid", "rev", "2020");
    return XmpDescription("pdfaid", xmpns::kPdfaId, lines);
}

std::string PdfXIdDescCpp(std::string_view version, std::string_view conformance) {
    std::string lines = Line("pdfxid", "GTS_PDFXVersion", version);
    if (!conformance.empty()) lines += Line("pdfxid", "GTS_PDFXConformance", conformance);
    return XmpDescription("pdfxid", xmpns::kPdfxId, lines);
}

std::string PdfUADescCpp() {
    return XmpDescription("pdfuaid", xmpns::kPdfuaId, Line("pdfuaid", "part", "1"));
}

std::string PdfVTDescCpp(std::string_view version, std::string_view modDate) {
    return XmpDescription(
        "pdfvtid", xmpns::kPdfvtId,
        Line("pdfvtid", "GTS_PDFVTVersion", version) + Line("pdfvtid", "GTS_PDFVTModDate", modDate));
}

// Built without Line because the title is a language alternative with nested elements. Escaping
// single bytes is sound in UTF-8, where every byte of a multi-byte character is 0x80 or above and
// cannot equal one of the three markup characters.
std::string DCTitleDescCpp(std::string_view title) {
    std::string escaped;
    for (char c : title) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return XmpDescription("dc", xmpns::kDc,
                          "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + escaped +
                              "</rdf:li></rdf:Alt></dc:title>\n");
}

std::string DocumentIdText(std::string_view fileId) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (char c : fileId) {
        const auto b = static_cast<uint8_t>(c);
        s += kHex[b >> 4];
        s += kHex[b & 15];
        // The sizes include hyphens already written: 8 digits, then 9 + 4 = 13, 14 + 4 = 18 and 19
        // + 4 = 23. A 16-byte identifier fills the form exactly; other lengths are neither padded
        // nor cut.
        if (s.size() == 8 || s.size() == 13 || s.size() == 18 || s.size() == 23) s += '-';
    }
    return s;
}

std::string DateIdentityDescCpp(std::string_view date, std::string_view fileId, bool trapped) {
    return DateIdentityDescCpp(date, date, date, fileId, trapped);
}

std::string DateIdentityDescCpp(std::string_view createDate, std::string_view modifyDate,
                                std::string_view metadataDate, std::string_view fileId, bool trapped) {
    std::string s =
        XmpDescription("xmp", xmpns::kXmp,
                       Line("xmp", "CreateDate", createDate) + Line("xmp", "ModifyDate", modifyDate) +
                           Line("xmp", "MetadataDate", metadataDate));
    s += XmpDescription("xmpMM", xmpns::kXmpMM,
                        Line("xmpMM", "DocumentID", "uuid:" + DocumentIdText(fileId)) +
                            Line("xmpMM", "VersionID", "1") + Line("xmpMM", "RenditionClass", "default"));
    s += XmpDescription("pdf", xmpns::kPdf, Line("pdf", "Trapped", trapped ? "True" : "False"));
    return s;
}

std::string BuildPdfAXMPCpp(int32_t part, std::string_view level) {
    return XmpPacketWrap(PdfAIdDescCpp(part, level) + ProducerDescCpp());
}

std::string BuildPdfUAXMPCpp() { return XmpPacketWrap(PdfUADescCpp() + ProducerDescCpp()); }

std::string BuildPdfXMPCpp(std::string_view version, std::string_view conformance) {
    return XmpPacketWrap(PdfXIdDescCpp(version, conformance) + ProducerDescCpp());
}

std::string InjectXMPDescCpp(std::string_view packet, std::string_view block) {
    // Matching the leading space first puts the block ahead of the tag's indent, so the tag keeps
    // its own line; the second search serves packets laid out differently.
    size_t p = packet.find(" </rdf:RDF>");
    if (p == std::string_view::npos) p = packet.find("</rdf:RDF>");
    if (p == std::string_view::npos) return std::string(packet);
    std::string s(packet.substr(0, p));
    s.append(block);
    s.append(packet.substr(p));
    return s;
}

std::string XmpTextFromU16(std::u16string_view text) {
    std::u16string kept;
    kept.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // A proper surrogate pair is kept whole and skips the XmlChar test, which would drop both
        // halves. D83D DE00 survives, while D83D followed by 0041 leaves only the A.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            kept += u;
            kept += text[++i];
            continue;
        }
        if (XmlChar(u)) kept += u;
    }
    return utf8_from_u16(kept);
}

std::string XmpTextFromInfo(std::string_view value) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(value[i]); };
    if (value.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        std::u16string units;
        // Units are read high byte first, and an odd last byte is left out: FE FF 00 41 00 yields
        // just 0041.
        for (size_t i = 2; i + 1 < value.size(); i += 2)
            units += static_cast<char16_t>((byte(i) << 8) | byte(i + 1));
        return XmpTextFromU16(units);
    }
    if (value.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        return XmpTextFromU16(u16_from_utf8(value.substr(3)));
    std::u16string units;
    for (size_t i = 0; i < value.size(); ++i)
        if (const char16_t u = XmpDocUnit(byte(i))) units += u;
    return XmpTextFromU16(units);
}

std::string XmpTitleFromPath(std::u16string_view path) {
    const size_t slash = path.find_last_of(u"/\\");
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    // The dot is sought only after the folders are cut off, so /v1.2/report gives report. The last
    // dot counts: a.tar.gz becomes a.tar, and .profile becomes empty.
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string_view::npos) name = name.substr(0, dot);
    return XmpTextFromU16(name);
}

std::string XmpTitleFromPath(std::string_view path) { return XmpTitleFromPath(PathToU16(path)); }

std::string XmpDateFromPdfDate(std::string_view v) {
    if (v.substr(0, 2) == "D:") v.remove_prefix(2);
    if (!Digits(v, 0, 4)) return {};
    std::string out(v.substr(0, 4));
    size_t pos = 4;
    // Month, day: "-MM", "-DD"; then hours and minutes come together.
    for (const char* sep : {"-", "-"}) {
        // Text ending exactly here is a valid shorter date, so 2024 is returned as it stands;
        // leftovers such as the 5 in 20245 make the whole value invalid.
        if (!Digits(v, pos, 2)) return pos == v.size() ? out : std::string();
        out.append(sep).append(v.substr(pos, 2));
        pos += 2;
    }
    if (pos == v.size()) return out;
    if (!Digits(v, pos, 2)) return {};
    out.append("T").append(v.substr(pos, 2));
    pos += 2;
    // An hour is never written without minutes, so missing ones become 00: 2024050112 turns into
    // 2024-05-01T12:00. The position moves on only if digits were really there.
    out.append(":").append(Digits(v, pos, 2) ? v.substr(pos, 2) : std::string_view("00"));
    if (Digits(v, pos, 2)) pos += 2;
    if (Digits(v, pos, 2)) {
        out.append(":").append(v.substr(pos, 2));
        pos += 2;
    }
    if (pos == v.size()) return out;
    const char o = v[pos++];
    // Whatever follows the Z is ignored, so Z00'00' also ends as a plain Z.
    if (o == 'Z') return out + "Z";
    if ((o != '+' && o != '-') || !Digits(v, pos, 2)) return {};
    out.append(1, o).append(v.substr(pos, 2));
    pos += 2;
    // The apostrophe is optional, so +02'00' and +0200 both give +02:00, and +02 alone gets 00 as
    // its minutes.
    if (pos < v.size() && v[pos] == '\'') ++pos;
    out.append(":").append(Digits(v, pos, 2) ? v.substr(pos, 2) : std::string_view("00"));
    return out;
}

}  // namespace zorva

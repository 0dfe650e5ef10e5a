/*
 * Converts between UTF-8, UTF-16, Latin-1, Windows-1252 and PDF text strings. Two step functions
 * each read one code point and move the caller's index: the lenient one collects the full length
 * before it judges the value, the strict one limits the second byte beforehand. Their results go
 * to AppendUtf16 or AppendUtf8, which check nothing themselves. The PDF functions choose the
 * encoding by the leading mark. Apart from constant tables the functions share no state.
 */
#include "foundation/unicode_text.h"

namespace zorva {

// Indexed by the byte minus 0x80, so 0x80 gives U+20AC. No unit occurs twice, which lets
// WinAnsiEncode search the table backwards without ambiguity.
const char16_t kCp1252HighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Continuation bytes have the bits 10xxxxxx, that is 0x80..0xBF.
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool IsSurrogate(char32_t v) { return v >= 0xD800 && v <= 0xDFFF; }

// Expects at most 0x10FFFF; a larger value would push the first half out of the high surrogate
// range. U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give
// 0xD83D 0xDE00.
void AppendUtf16(std::u16string& out, char32_t v) {
    if (v <= 0xFFFF) {
        out.push_back(static_cast<char16_t>(v));
        return;
    }
    v -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
}

// Each continuation byte carries six bits, the lead byte the rest: U+20AC splits into 0x2, 0x02
// and 0x2C and gives E2 82 AC. Surrogates would be encoded like any other value, so callers
// replace them beforehand.
void AppendUtf8(std::string& out, char32_t v) {
    if (v < 0x80) {
        out.push_back(static_cast<char>(v));
    } else if (v < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (v >> 6)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (v >> 12)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (v >> 18)));
        out.push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    }
}

// Where char is signed, a byte from 0x80 up would otherwise widen to a negative value and fail the
// range tests.
unsigned char ByteAt(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// Lenient step: decodes the sequence at i, advances i past what it used.
char32_t DecodeLenient(std::string_view s, size_t& i) {
    const unsigned char lead = ByteAt(s, i);
    if (lead < 0x80) return ++i, lead;
    int extra;
    char32_t v;
    char32_t smallest;  // below this the form is overlong
    if (lead >= 0xC0 && lead <= 0xDF) {
        extra = 1, v = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, v = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        extra = 3, v = lead & 0x07, smallest = 0x10000;
    } else {
        return ++i, kReplacement;
    }
    // A sequence cut off by the end uses up only its lead, so a final "E2 82" gives two U+FFFD,
    // one for each byte.
    if (s.size() - i <= static_cast<size_t>(extra)) return ++i, kReplacement;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = ByteAt(s, i + k);
        // Only the lead is dropped, so an ASCII character that follows a broken lead is still read
        // as itself.
        if (!IsContinuation(b)) return ++i, kReplacement;
        v = (v << 6) | (b & 0x3F);
    }
    // The index moves before the value is judged, so a rejected sequence is swallowed whole: C0 AF
    // gives one U+FFFD, not two.
    i += extra + 1;
    // Overlong forms would let "C0 AF" smuggle a "/" past byte-level checks.
    if (v < smallest || v > 0x10FFFF || IsSurrogate(v)) return kReplacement;
    return v;
}

// Strict step (maximal ill-formed parts each give one U+FFFD).
char32_t DecodeUtf8Cp(std::string_view s, size_t& i) {
    const unsigned char lead = ByteAt(s, i);
    if (lead < 0x80) return ++i, lead;
    // 0x80..0xBF are stray continuation bytes, C0 and C1 could start only overlong forms, and F5
    // up lies beyond U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return ++i, kReplacement;
    const int extra = lead <= 0xDF ? 1 : lead <= 0xEF ? 2 : 3;
    if (i + 1 >= s.size() || !IsContinuation(ByteAt(s, i + 1))) return ++i, kReplacement;
    const unsigned char second = ByteAt(s, i + 1);
    unsigned char low = 0x80, high = 0xBF;
    // These bounds on the second byte rule out overlong forms (E0, F0), surrogates (ED) and values
    // above U+10FFFF (F4), so the finished value needs no check.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (second < low || second > high) return i += 2, kReplacement;
    char32_t v = lead & (extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07);
    for (int k = 1; k <= extra; ++k) {
        // Skips the lead and the k - 1 good bytes but not the offending one: E2 82 41 gives one
        // U+FFFD and then "A".
        if (i + k >= s.size() || !IsContinuation(ByteAt(s, i + k))) return i += k, kReplacement;
        v = (v << 6) | (ByteAt(s, i + k) & 0x3F);
    }
    i += extra + 1;
    return v;
}

}  // namespace

std::u16string u16_from_bytes(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = ByteAt(bytes, i);
    return out;
}

// Units up to 0xFF are not surrogates, so nothing is replaced on the way: E9 becomes C3 A9.
std::string Utf8FromLatin1(std::string_view bytes) { return utf8_from_u16(u16_from_bytes(bytes)); }

std::u16string u16_from_utf8(std::string_view utf8) {
    std::u16string out;
    // The byte count is enough room: each step takes at least one byte per unit, and a pair comes
    // from four bytes.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) AppendUtf16(out, DecodeLenient(utf8, i));
    return out;
}

std::string utf8_from_u16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t v = text[i];
        if (v >= 0xD800 && v <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The ++i takes the low half along, so the loop goes on behind the pair.
            v = 0x10000 + ((v - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (IsSurrogate(v)) {
            v = kReplacement;  // a lone surrogate has no UTF-8 form
        }
        AppendUtf8(out, v);
    }
    return out;
}

std::u16string WinAnsiDecode(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = ByteAt(bytes, i);
        out[i] = b >= 0x80 && b <= 0x9F ? kCp1252HighTable[b - 0x80] : b;
    }
    return out;
}

std::string WinAnsiEncode(std::u16string_view text) {
    // Prefilled with '?', so a unit that the table search does not find needs no branch of its
    // own.
    std::string out(text.size(), '?');
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // Units 0x80..0x9F are kept out of the direct copy, as only the unassigned bytes map to
        // themselves: U+0081 is found in the table and gives 0x81, U+0080 is not and stays '?'.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out[i] = static_cast<char>(u);
            continue;
        }
        // Assigned bytes of 0x80..0x9F map to other units; unassigned ones to themselves.
        for (unsigned b = 0x80; b <= 0x9F; ++b) {
            if (kCp1252HighTable[b - 0x80] == u) {
                out[i] = static_cast<char>(b);
                break;
            }
        }
    }
    return out;
}

std::string RptUtf8Sanitize(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) AppendUtf8(out, DecodeUtf8Cp(bytes, i));
    return out;
}

std::u16string RptUtf8ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) AppendUtf16(out, DecodeUtf8Cp(bytes, i));
    return out;
}

namespace {

bool Marked(std::string_view bytes, std::string_view mark) {
    return bytes.size() >= mark.size() && bytes.substr(0, mark.size()) == mark;
}

constexpr std::string_view kUtf16Mark("\xFE\xFF", 2);
constexpr std::string_view kUtf8Mark("\xEF\xBB\xBF", 3);

// Holds for units whose single byte PdfDocUnit reads back as the same unit. 0xA0 is left out
// because that byte reads as U+20AC.
bool PdfDocKeepsUnit(char16_t u) {
    return u == 0x09 || u == 0x0A || u == 0x0D || (u >= 0x20 && u <= 0x7E) ||
           (u >= 0xA1 && u <= 0xFF && u != 0xAD);
}

}  // namespace

char16_t PdfDocUnit(unsigned char b) {
    static const char16_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    // Reaches up to 0xA0 inclusive, hence 33 entries; 0x9F maps to itself.
    static const char16_t kHigh[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                       0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                       0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                       0x0142, 0x0153, 0x0161, 0x017E, 0x009F, 0x20AC};
    if (b >= 0x18 && b <= 0x1F) return kLow[b - 0x18];
    if (b >= 0x80 && b <= 0xA0) return kHigh[b - 0x80];
    return b;
}

bool IsMarkedPdfText(std::string_view bytes) { return Marked(bytes, kUtf16Mark) || Marked(bytes, kUtf8Mark); }

std::u16string U16FromPdfText(std::string_view bytes) {
    std::u16string out;
    if (Marked(bytes, kUtf16Mark)) {
        out.reserve(bytes.size() / 2);
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<char16_t>(ByteAt(bytes, i) << 8 | ByteAt(bytes, i + 1)));
        return out;
    }
    if (Marked(bytes, kUtf8Mark)) return RptUtf8ToUtf16(bytes.substr(kUtf8Mark.size()));
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) out.push_back(PdfDocUnit(ByteAt(bytes, i)));
    return out;
}

std::string PdfTextFromUnicode(std::u16string_view text) {
    std::string out;
    bool narrow = true;
    // Empty text stays narrow and gives an empty string without a mark.
    for (char16_t u : text) narrow = narrow && PdfDocKeepsUnit(u);
    if (narrow) {
        out.reserve(text.size());
        for (char16_t u : text) out.push_back(static_cast<char>(u));
        // Text that begins as a mark would ("þÿ", "ï»¿") is read as marked: it
        // goes as UTF-16BE instead.
        if (!IsMarkedPdfText(out)) return out;
        out.clear();
    }
    // Replacing lone surrogates keeps the length, so two mark bytes and two per unit are the exact
    // size. U+03A9 alone becomes FE FF 03 A9.
    const std::u16string valid = ValidUtf16(text);
    out.reserve(2 + 2 * valid.size());
    out.append(kUtf16Mark);
    for (char16_t u : valid) {
        out.push_back(static_cast<char>(u >> 8));
        out.push_back(static_cast<char>(u & 0xFF));
    }
    return out;
}

std::string WinAnsiFromPdfText(std::string_view bytes) {
    if (!IsMarkedPdfText(bytes)) return std::string(bytes);
    // A pair stands for one character, so it becomes one '?'.
    const std::u16string text = U16FromPdfText(bytes);
    std::u16string characters;
    for (size_t i = 0; i < text.size(); ++i) {
        // The high half goes in first and is overwritten once its partner is seen. A lone
        // surrogate stays, and WinAnsiEncode turns it into '?' as well.
        characters.push_back(text[i]);
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            characters.back() = u'?';
            ++i;
        }
    }
    return WinAnsiEncode(characters);
}

std::u16string U16FromSystemBytes(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t next = i;
        const char32_t v = DecodeUtf8Cp(bytes, next);
        // A correctly encoded U+FFFD decodes to the same value as an error, so only its bytes tell
        // the two apart.
        const bool encodedReplacement = next - i == 3 && bytes.substr(i, 3) == "\xEF\xBF\xBD";
        if (v == kReplacement && !encodedReplacement) {
            // Only one byte is used and next is ignored, so the rest is decoded afresh: E2 82 41
            // gives U+00E2, U+201A and "A".
            const unsigned char b = ByteAt(bytes, i++);
            out.push_back(b >= 0x80 && b <= 0x9F ? kCp1252HighTable[b - 0x80] : b);
            continue;
        }
        AppendUtf16(out, v);
        i = next;
    }
    return out;
}

std::u16string ValidUtf16(std::u16string_view text) {
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const char16_t u = out[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 &&
            out[i + 1] <= 0xDFFF) {
            // Steps over the low half, which the next round would otherwise take for a lone
            // surrogate.
            ++i;  // a pair stays
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out[i] = 0xFFFD;
        }
    }
    return out;
}

}  // namespace zorva

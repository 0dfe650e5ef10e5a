/*
 * Converts between XML's escaped text and plain UTF-8. Decoding makes one pass over the input:
 * each reference goes to the numeric or the named decoder, which append to the same output string,
 * and a name that is not known is copied as written. Since decoded output is not scanned again,
 * "&amp;lt;" gives "&lt;" and not "<". Encoding is a chain of whole-string replacements, so there
 * the order matters.
 */
#include "foundation/xml_tree.h"

// Entity decoding and escaping for the XML tree.

#include <cstdint>

#include "foundation/number_text.h"
#include "foundation/strings.h"

namespace zorva {
namespace {

// A ";" farther than this from the "&" does not end a reference.
constexpr size_t kMaxReferenceLength = 12;
constexpr int kReplacementCharacter = 0xFFFD;

// Case is ignored, so "&LT;" decodes as "&lt;" does. False leaves out untouched, and the caller
// then copies the reference itself.
bool DecodeNamed(std::string_view name, std::string& out) {
    static const struct {
        const char* name;
        char value;
    } kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& entity : kNamed) {
        if (dstr::SameText(name, entity.name)) {
            out.push_back(entity.value);
            return true;
        }
    }
    return false;
}

// "#65", "#x41", "#$41", "#0x41": appends the character, or nothing when the
// number does not parse or is not positive in its low 32 bits.
void DecodeNumeric(std::string_view name, std::string& out) {
    std::string_view digits = name.substr(1);
    int64_t value = 0;
    bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    bool parsed = hex ? TryStrToInt64AllowHex("0x" + std::string(digits.substr(1)), value)
                      : TryStrToInt64AllowHex(digits, value);
    if (!parsed) return;
    // Only the low 32 bits count: 4294967361 is 2^32 + 65 and gives "A", while 4294967295 becomes
    // -1 and is dropped.
    auto codePoint = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
    if (codePoint <= 0) return;
    // Surrogates and values beyond Unicode would make ill-formed UTF-8.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = kReplacementCharacter;
    AppendUtf8CodePoint(out, codePoint);
}

}  // namespace

void AppendUtf8CodePoint(std::string& s, int codePoint) {
    if (codePoint < 0 || codePoint > 0x10FFFF) codePoint = kReplacementCharacter;
    auto cp = static_cast<uint32_t>(codePoint);
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | cp >> 6));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: its top 4 bits, then two groups of 6.
        s.push_back(static_cast<char>(0xE0 | cp >> 12));
        s.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | cp >> 18));
        s.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string XmlDecodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out.push_back(text[i++]);
            continue;
        }
        // The search starts after the "&", so semicolon is relative to i + 1 and at most 11. For
        // "&amp;" at i = 0 it is 3, the name is "amp" and next is 5.
        size_t semicolon = text.substr(i + 1, kMaxReferenceLength).find(';');
        if (semicolon == std::string_view::npos) {
            out.push_back(text[i++]);
            continue;
        }
        std::string_view name = text.substr(i + 1, semicolon);
        size_t next = i + 1 + semicolon + 1;
        if (name.size() >= 2 && name[0] == '#') {
            DecodeNumeric(name, out);
        } else if (!DecodeNamed(name, out)) {
            out.append(text.substr(i, next - i));
        }
        i = next;
    }
    return out;
}

std::string XmlEncodeText(std::string_view text) {
    // The ampersand goes first; done later, it would turn the "&lt;" just made into "&amp;lt;".
    std::string s = dstr::ReplaceAll(text, "&", "&amp;");
    s = dstr::ReplaceAll(s, "<", "&lt;");
    return dstr::ReplaceAll(s, ">", "&gt;");
}

std::string XmlEncodeAttr(std::string_view text) {
    return dstr::ReplaceAll(XmlEncodeText(text), "\"", "&quot;");
}

}  // namespace zorva

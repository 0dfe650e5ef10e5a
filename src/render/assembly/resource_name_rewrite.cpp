#include "render/assembly/resource_name_rewrite.h"

#include <cstddef>
#include <cstdint>

#include "foundation/pdf_chars.h"

namespace zorva {

namespace {

bool EndsToken(uint8_t b) { return IsPdfWhitespace(b) || IsPdfDelimiter(b); }

int HexValue(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

// The bytes a name stands for; a '#' without two hex digits is kept as it is.
std::string DecodeName(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const auto b = static_cast<uint8_t>(raw[i]);
        if (b == '#' && i + 2 < raw.size()) {
            const int hi = HexValue(static_cast<uint8_t>(raw[i + 1]));
            const int lo = HexValue(static_cast<uint8_t>(raw[i + 2]));
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(static_cast<char>(b));
    }
    return out;
}

// A name as content text: "/" and the bytes, escaping only those that would
// otherwise end the name or read as an escape, so ordinary names stay plain.
void AppendName(std::string& out, std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('/');
    for (const char c : name) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x21 || b > 0x7E || b == '#' || IsPdfDelimiter(b)) {
            out.push_back('#');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        } else {
            out.push_back(c);
        }
    }
}

enum class LexKind { Verbatim, Name, Token };

struct Lexeme {
    LexKind kind = LexKind::Verbatim;
    std::string_view raw;  // for a name: with its slash
};

// Splits content text into pieces that together are the text, byte for byte.
// Strings, hexadecimal strings, comments and inline image data come as one
// verbatim piece each, so names inside them are never taken for operands.
// One forward pass with no recursion: nested parentheses are only counted.
class ContentPieces {
public:
    explicit ContentPieces(std::string_view text) : text_(text) {}

    bool Next(Lexeme& lex) {
        if (pos_ >= text_.size()) return false;
        const size_t start = pos_;
        if (afterID_) {
            afterID_ = false;
            SkipInlineData();
            if (pos_ > start) return Emit(lex, LexKind::Verbatim, start);
        }
        const auto b = static_cast<uint8_t>(text_[pos_]);
        if (IsPdfWhitespace(b)) {
            while (pos_ < text_.size() && IsPdfWhitespace(At(pos_))) ++pos_;
            return Emit(lex, LexKind::Verbatim, start);
        }
        switch (b) {
            case '%':
                while (pos_ < text_.size() && At(pos_) != '\r' && At(pos_) != '\n') ++pos_;
                return Emit(lex, LexKind::Verbatim, start);
            case '(':
                SkipString();
                return Emit(lex, LexKind::Verbatim, start);
            case '/':
                ++pos_;
                while (pos_ < text_.size() && !EndsToken(At(pos_))) ++pos_;
                return Emit(lex, LexKind::Name, start);
            case '<':
                ++pos_;
                if (pos_ < text_.size() && At(pos_) == '<') {
                    ++pos_;
                } else {
                    while (pos_ < text_.size() && At(pos_) != '>') ++pos_;
                    if (pos_ < text_.size()) ++pos_;  // an unterminated one runs to the end
                }
                return Emit(lex, LexKind::Verbatim, start);
            default:
                break;
        }
        if (IsPdfDelimiter(b)) {
            ++pos_;
            return Emit(lex, LexKind::Verbatim, start);
        }
        while (pos_ < text_.size() && !EndsToken(At(pos_))) ++pos_;
        Emit(lex, LexKind::Token, start);
        afterID_ = lex.raw == "ID";
        return true;
    }

private:
    uint8_t At(size_t i) const { return static_cast<uint8_t>(text_[i]); }

    bool Emit(Lexeme& lex, LexKind kind, size_t start) {
        lex.kind = kind;
        lex.raw = text_.substr(start, pos_ - start);
        return true;
    }

    // A backslash takes the next byte with it, so an escaped parenthesis
    // neither opens nor closes; an unterminated string runs to the end.
    void SkipString() {
        size_t depth = 0;
        while (pos_ < text_.size()) {
            const uint8_t b = At(pos_++);
            if (b == '\\') {
                if (pos_ < text_.size()) ++pos_;
            } else if (b == '(') {
                ++depth;
            } else if (b == ')' && --depth == 0) {
                return;
            }
        }
    }

    // Inline image bytes after ID: one separator, then data up to an EI that
    // stands between whitespace (or at the data's start, or the text's end).
    // The EI itself is left to be read as a token.
    void SkipInlineData() {
        if (pos_ >= text_.size()) return;
        const size_t dataStart = pos_ + 1;
        for (size_t i = dataStart; i < text_.size(); ++i) {
            if (At(i) != 'E' || i + 1 >= text_.size() || At(i + 1) != 'I') continue;
            if (i > dataStart && !IsPdfWhitespace(At(i - 1))) continue;
            if (i + 2 < text_.size() && !IsPdfWhitespace(At(i + 2))) continue;
            pos_ = i;
            return;
        }
        pos_ = text_.size();
    }

    std::string_view text_;
    size_t pos_ = 0;
    bool afterID_ = false;
};

bool IsNumberToken(std::string_view token) {
    for (const char c : token)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    return true;
}

}  // namespace

std::string ReplaceFormRefH(std::string_view text, std::string_view oldName, std::string_view newName) {
    std::string out;
    out.reserve(text.size());
    ContentPieces pieces(text);
    Lexeme lex;
    while (pieces.Next(lex)) {
        if (lex.kind == LexKind::Name && DecodeName(lex.raw.substr(1)) == oldName)
            AppendName(out, newName);
        else
            out.append(lex.raw);
    }
    return out;
}

std::string RemapAPResourceNamesH(std::string_view text, const std::map<std::string, std::string>& fonts,
                                  const std::map<std::string, std::string>& gstates,
                                  const std::map<std::string, std::string>& xobjects) {
    if (fonts.empty() && gstates.empty() && xobjects.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size() + 64);
    // The last name seen: its decoded form, where its slash was written and
    // where the text after it begins in the output.
    bool haveName = false;
    std::string name;
    size_t slashAt = 0;
    size_t afterName = 0;
    ContentPieces pieces(text);
    Lexeme lex;
    while (pieces.Next(lex)) {
        if (lex.kind == LexKind::Name) {
            haveName = true;
            name = DecodeName(lex.raw.substr(1));
            slashAt = out.size();
            out.append(lex.raw);
            afterName = out.size();
            continue;
        }
        out.append(lex.raw);
        if (lex.kind != LexKind::Token) continue;
        const std::map<std::string, std::string>* names = nullptr;
        if (lex.raw == "Tf")
            names = &fonts;
        else if (lex.raw == "gs")
            names = &gstates;
        else if (lex.raw == "Do")
            names = &xobjects;
        if (names && haveName && !name.empty()) {
            if (const auto it = names->find(name); it != names->end()) {
                // Each output byte lies between a name and its operator at
                // most once, since the operator ends the name's reach.
                const std::string tail = out.substr(afterName);
                out.resize(slashAt);
                AppendName(out, it->second);
                out.append(tail);
            }
        }
        if (!IsNumberToken(lex.raw)) haveName = false;
    }
    return out;
}

}  // namespace zorva

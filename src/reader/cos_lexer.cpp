/*
 * Turns PDF bytes into tokens on demand, without building objects from them. Next and Peek serve
 * pushed-back tokens first and otherwise call FetchNext, which skips white space and comments,
 * notes the offset and lets the first byte choose the reading method. Lookahead exists on two
 * levels: one byte in the reader and up to two tokens here. ReadB and PeekB work below the token
 * level, so after a Peek they continue behind the peeked token.
 */
#include "reader/cos_lexer.h"

#include <stdexcept>

#include "foundation/number_text.h"

namespace zorva {

namespace {

bool IsRegular(uint8_t b) { return !CosLexer::IsWS(b) && !CosLexer::IsDelim(b); }

Token Simple(CosTokenKind kind, int64_t pos) {
    Token t;
    t.kind = kind;
    t.position = pos;
    return t;
}

Token WithText(CosTokenKind kind, int64_t pos, std::string text) {
    Token t = Simple(kind, pos);
    t.text = std::move(text);
    return t;
}

}  // namespace

CosLexer::CosLexer(const IPtr<IPdfStream>& stream) : reader_(stream) {}

CosLexer::CosLexer(const uint8_t* data, size_t size, size_t start) : reader_(data, size, start) {}

bool CosLexer::IsDelim(uint8_t b) { return IsPdfDelimiter(b); }

// Takes an int so that the -1 which ReadB returns at the end of the data also yields -1.
int CosLexer::HexNibble(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The int result keeps a byte of 255 distinct from -1, the end of the data.
int CosLexer::ReadB() {
    uint8_t b = 0;
    return reader_.TryReadByte(b) ? b : -1;
}

int CosLexer::PeekB() {
    uint8_t b = 0;
    return reader_.PeekByte(b) ? b : -1;
}

// Pushed-back tokens form a stack: after Unget(a) and Unget(b), b comes first and then a. Several
// tokens must therefore be returned in the reverse of their reading order.
Token CosLexer::Next() {
    if (pushed_ > 0) return std::move(pushback_[--pushed_]);
    return FetchNext();
}

// A fetched token stays in a pushback slot, which leaves room for one Unget before the limit is
// reached.
Token CosLexer::Peek() {
    if (pushed_ > 0) return pushback_[pushed_ - 1];
    Token t = FetchNext();
    pushback_[pushed_++] = t;
    return t;
}

void CosLexer::Unget(const Token& token) {
    if (pushed_ >= 2) throw std::logic_error("CosLexer.Unget: pushback buffer overflow (max 2)");
    pushback_[pushed_++] = token;
}

// With a token pushed back this is where that token starts. Otherwise it is the next unread byte,
// which may be white space in front of the next token.
int64_t CosLexer::Position() const { return pushed_ > 0 ? pushback_[pushed_ - 1].position : reader_.offset; }

bool CosLexer::SkipWS() {
    uint8_t b = 0;
    for (;;) {
        if (!reader_.TryReadByte(b)) return false;
        if (IsWS(b)) continue;
        if (b == '%') {
            // The line end is consumed with the comment; the "\n" of a "\r\n" pair is then skipped
            // as white space in the next round.
            while (reader_.TryReadByte(b) && b != '\n' && b != '\r') {
            }
            continue;
        }
        // Giving the byte back also steps the offset back, so FetchNext records the token's first
        // byte as its position.
        reader_.UnreadByte(b);
        return true;
    }
}

Token CosLexer::FetchNext() {
    SkipWS();
    const int64_t pos = reader_.offset;
    uint8_t b = 0;
    if (!reader_.TryReadByte(b)) return Simple(CosTokenKind::End, pos);
    switch (b) {
        case '(':
            return ReadLiteralStr(pos);
        case '/':
            return ReadName(pos);
        case '<':
            // One byte of lookahead separates "<<" from a hex string; when it is not a second "<",
            // it stays unread as the string's first byte.
            if (PeekB() == '<') {
                ReadB();
                return Simple(CosTokenKind::DictOpen, pos);
            }
            return ReadHexStr(pos);
        case '>':
            if (PeekB() == '>') {
                ReadB();
                return Simple(CosTokenKind::DictClose, pos);
            }
            return WithText(CosTokenKind::Error, pos, ">");
        case '[':
            return Simple(CosTokenKind::ArrayOpen, pos);
        case ']':
            return Simple(CosTokenKind::ArrayClose, pos);
        default:
            break;
    }
    // The first byte merely selects the attempt: ReadNumber still returns a keyword when the run
    // does not parse.
    if ((b >= '0' && b <= '9') || b == '+' || b == '-' || b == '.') return ReadNumber(pos, b);
    return ReadKeyword(pos, b);
}

Token CosLexer::ReadName(int64_t pos) {
    std::string name;
    uint8_t b = 0;
    // Peeking leaves the ending byte for the next token, so "/Type/Page" gives two names. A slash
    // followed directly by white space gives an empty name.
    while (reader_.PeekByte(b) && IsRegular(b)) {
        reader_.TryReadByte(b);
        if (b != '#') {
            name.push_back(static_cast<char>(b));
            continue;
        }
        const int hi = ReadB();
        if (hi < 0) {
            name.push_back('#');
            break;
        }
        const int lo = ReadB();
        if (lo < 0) {
            name.push_back('#');
            break;
        }
        const int h = HexNibble(hi), l = HexNibble(lo);
        // "A#20B" has h = 2 and l = 0, so 2 * 16 + 0 = 32 adds a space and the name is "A B".
        name.push_back(h >= 0 && l >= 0 ? static_cast<char>(h * 16 + l) : '#');
    }
    return WithText(CosTokenKind::Name, pos, std::move(name));
}

// Counts parentheses so that balanced ones belong to the text: "(a(b)c)" takes depth through 1, 2,
// 1, 0 and yields "a(b)c". If the data ends before the closing one is found, the text so far comes
// back in an error token.
Token CosLexer::ReadLiteralStr(int64_t pos) {
    std::string s;
    int depth = 1;
    for (;;) {
        const int c = ReadB();
        if (c < 0) return WithText(CosTokenKind::Error, pos, std::move(s));
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) break;
        } else if (c == '\\') {
            const int e = ReadB();
            if (e < 0) break;
            switch (e) {
                // A backslash before a line end joins the lines, so nothing is added; "\r\n"
                // counts as one line end.
                case '\n':
                    continue;
                case '\r':
                    if (PeekB() == '\n') ReadB();
                    continue;
                case 'b':
                    s.push_back('\b');
                    continue;
                case 'f':
                    s.push_back('\f');
                    continue;
                case 'n':
                    s.push_back('\n');
                    continue;
                case 'r':
                    s.push_back('\r');
                    continue;
                case 't':
                    s.push_back('\t');
                    continue;
                default:
                    break;
            }
            if (e >= '0' && e <= '7') {
                int value = e - '0';
                // Takes at most two more octal digits: "\0534" gives 43, a plus sign, and leaves
                // the 4 as ordinary text. "\777" is 511, which the mask cuts to 255.
                for (int i = 0; i < 2; ++i) {
                    const int d = PeekB();
                    if (d < '0' || d > '7') break;
                    ReadB();
                    value = value * 8 + (d - '0');
                }
                s.push_back(static_cast<char>(value & 0xFF));
            } else {
                // The backslash is dropped and the character kept. An escaped parenthesis is added
                // here and so does not change depth.
                s.push_back(static_cast<char>(e));
            }
            continue;
        }
        s.push_back(static_cast<char>(c));
    }
    return WithText(CosTokenKind::LiteralString, pos, std::move(s));
}

Token CosLexer::ReadHexStr(int64_t pos) {
    std::string s;
    int high = -1;
    for (;;) {
        const int c = ReadB();
        if (c < 0) return WithText(CosTokenKind::Error, pos, std::move(s));
        if (c == '>') break;
        const int n = HexNibble(c);
        // Bytes that are not hex digits are passed over, so white space may even split a pair.
        if (n < 0) continue;
        if (high < 0) {
            high = n;
        } else {
            s.push_back(static_cast<char>(high * 16 + n));
            high = -1;
        }
    }
    // A last digit without a partner counts as if 0 followed: "<901FA>" gives the bytes 90, 1F and
    // A0.
    if (high >= 0) s.push_back(static_cast<char>(high * 16));
    return WithText(CosTokenKind::HexString, pos, std::move(s));
}

void CosLexer::ReadRegularRun(std::string& text) {
    uint8_t b = 0;
    while (reader_.PeekByte(b) && IsRegular(b)) {
        reader_.TryReadByte(b);
        text.push_back(static_cast<char>(b));
    }
}

// Collects the whole run before parsing, so the text is complete if parsing fails and it has to
// become a keyword. A ".", "E" or "e" selects the real parser; a run that one parser turns down is
// not tried with the other.
Token CosLexer::ReadNumber(int64_t pos, uint8_t first) {
    std::string text(1, static_cast<char>(first));
    ReadRegularRun(text);
    if (text.find_first_of(".Ee") != std::string::npos) {
        double v = 0;
        if (TryStrToFloatInv(text, v)) {
            Token t = Simple(CosTokenKind::Real, pos);
            t.realValue = v;
            return t;
        }
    } else {
        int64_t v = 0;
        if (TryStrToInt64AllowHex(text, v)) {
            Token t = Simple(CosTokenKind::Integer, pos);
            t.intValue = v;
            return t;
        }
    }
    return WithText(CosTokenKind::Keyword, pos, std::move(text));
}

// The first byte is taken whatever it is, so a stray ")" also becomes a keyword and reading moves
// on.
Token CosLexer::ReadKeyword(int64_t pos, uint8_t first) {
    std::string text(1, static_cast<char>(first));
    ReadRegularRun(text);
    return WithText(CosTokenKind::Keyword, pos, std::move(text));
}

}  // namespace zorva

#pragma once

// Splits PDF object syntax into tokens. Never rejects input: malformed syntax
// becomes error or keyword tokens, the end of the data an end token.

#include <cstdint>
#include <string>

#include "foundation/byte_stream.h"
#include "foundation/pdf_chars.h"
#include "reader/byte_reader.h"

namespace zorva {

enum class CosTokenKind : int32_t {
    End = 0,
    Error = 1,
    Name = 2,
    Integer = 3,
    Real = 4,
    LiteralString = 5,
    HexString = 6,
    DictOpen = 7,
    DictClose = 8,
    ArrayOpen = 9,
    ArrayClose = 10,
    Keyword = 11,
};

struct Token {
    CosTokenKind kind = CosTokenKind::End;
    int64_t position = 0;
    int64_t intValue = 0;
    double realValue = 0;
    std::string text;

    bool IsKeyword(const char* word) const { return kind == CosTokenKind::Keyword && text == word; }
};

class CosLexer {
public:
    // Reading begins at the stream's current position.
    explicit CosLexer(const IPtr<IPdfStream>& stream);
    // Reads data[start..size) in place (see PdfByteReader).
    CosLexer(const uint8_t* data, size_t size, size_t start);
    CosLexer(const std::string& data, size_t start)
        : CosLexer(reinterpret_cast<const uint8_t*>(data.data()), data.size(), start) {}

    Token Next();
    Token Peek();
    // Throws std::logic_error when two tokens are already pushed back.
    void Unget(const Token& token);
    int64_t Position() const;

    int ReadB();
    int PeekB();
    PdfByteReader& Reader() { return reader_; }

    static bool IsWS(uint8_t b) { return IsPdfWhitespace(b); }
    static bool IsDelim(uint8_t b);
    static int HexNibble(int c);
    bool SkipWS();

private:
    Token FetchNext();
    Token ReadName(int64_t pos);
    Token ReadLiteralStr(int64_t pos);
    Token ReadHexStr(int64_t pos);
    Token ReadNumber(int64_t pos, uint8_t first);
    Token ReadKeyword(int64_t pos, uint8_t first);
    void ReadRegularRun(std::string& text);

    PdfByteReader reader_;
    Token pushback_[2];
    int pushed_ = 0;
};

}  // namespace zorva

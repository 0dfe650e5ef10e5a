#pragma once

// Turns the tokens of a CosLexer into PDF objects. Lenient: what cannot be
// read (a reference whose numbers do not fit among them) is an empty
// handle, and arrays and dictionaries drop such members.

#include <cstdint>
#include <string>

#include "foundation/pdf_object.h"
#include "reader/cos_lexer.h"

namespace zorva {

struct PdfIndirectDef {
    uint32_t objNum = 0;
    uint16_t gen = 0;
    int64_t position = 0;  // offset of the keyword "obj"
    IPtr<IPdfObj> object;
};

class CosParser {
public:
    // Containers nested deeper than this read as no object, so hostile input
    // cannot exhaust the stack (here, in the destructors or in the writers).
    static constexpr int kMaxDepth = 256;

    explicit CosParser(CosLexer* lexer) : lex_(lexer) {}

    IPtr<IPdfObj> ParseObject();
    IPtr<IPdfObj> ParseValue(const Token& token);
    IPtr<IPdfObj> ParseArray();
    IPtr<IPdfObj> ParseDict();
    IPtr<IPdfObj> ReadStreamBody(const IPtr<IPdfDict>& dict);
    bool ParseIndirectDef(PdfIndirectDef& def);

    static std::string ReadBytes(PdfByteReader& reader, int64_t count);
    static std::string ScanToEndstream(PdfByteReader& reader);

private:
    CosLexer* lex_;
    int depth_ = 0;
};

}  // namespace zorva

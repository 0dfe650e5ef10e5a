#pragma once

// Turns the tokens of a CosLexer into PDF objects. Lenient: what cannot be
// read (a reference whose numbers do not fit among them) is an empty
// handle, and arrays and dictionaries drop such members.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/pdf_object.h"
#include "reader/cos_lexer.h"

namespace zorva {

struct PdfIndirectDef {
    uint32_t objNum = 0;
    uint16_t gen = 0;
    int64_t position = 0;  // offset of the keyword "obj"
    IPtr<IPdfObj> object;
};

// Where stream bodies end when their /Length cannot be trusted (a file
// being repaired): the sorted places of every "endstream" keyword and of
// every object header in data, found once by the caller, so that no body
// is searched for more than once.
struct StreamBodyBounds {
    const uint8_t* data = nullptr;
    int64_t size = 0;
    std::vector<int64_t> endstreams;
    std::vector<int64_t> headers;

    // End of a body starting at start: start + length when that lands on
    // "endstream" (after an optional end of line), otherwise the first
    // "endstream" or object header at or after start, or the end of data,
    // less the end of line before it.
    int64_t BodyEnd(int64_t start, int64_t length) const;
};

// The names, nulls and booleans of one document's objects, one object per
// value: a file repeats a few hundred names millions of times, and its
// objects stay cached for the document's life. Used by one parser at a time.
class CosValuePool {
public:
    IPtr<IPdfObj> Name(const std::string& name);
    IPtr<IPdfObj> Null();
    IPtr<IPdfObj> Bool(bool value);

private:
    // Past these, values are made afresh: a hostile file could otherwise
    // grow the pool with names met once.
    static constexpr size_t kMaxNames = 1 << 16;
    static constexpr size_t kMaxNameLength = 64;

    std::unordered_map<std::string, IPtr<IPdfObj>> names_;
    IPtr<IPdfObj> null_, true_, false_;
};

class CosParser {
public:
    // Containers nested deeper than this read as no object, so hostile input
    // cannot exhaust the stack (here, in the destructors or in the writers).
    static constexpr int kMaxDepth = 256;

    explicit CosParser(CosLexer* lexer) : lex_(lexer) {}
    // The lexer must then read the same bytes in place; bounds must outlive the parser.
    CosParser(CosLexer* lexer, const StreamBodyBounds* bounds) : lex_(lexer), bounds_(bounds) {}
    // A /Length not followed by "endstream" is replaced by a search for the
    // keyword, as readers of damaged files do.
    void CheckLengths() { checkLengths_ = true; }
    // Reads an indirect /Length (-1 when it cannot be read); the resolver
    // may move the stream the lexer reads.
    void SetLengthResolver(std::function<int64_t(uint32_t objNum)> resolver) {
        lengthOf_ = std::move(resolver);
    }
    // No stream body read by this parser runs past limit (an absolute
    // offset: where the next object starts), so a body whose length is
    // unusable is searched within its own object only.
    void SetBodyLimit(int64_t limit) { bodyLimit_ = limit; }
    // Bodies of streams that keep() turns down are skipped, not read: a scan
    // of a whole file needs only a few kinds of stream.
    void SetBodyFilter(bool (*keep)(const IPdfDict& dict)) { keepBody_ = keep; }
    // Values inside arrays and dictionaries come from the pool (and small
    // integers from the process's shared ones); top-level objects are
    // always new, so no two indirect objects are one.
    void SetValuePool(CosValuePool* pool) { pool_ = pool; }

    IPtr<IPdfObj> ParseObject();
    IPtr<IPdfObj> ParseValue(const Token& token);
    IPtr<IPdfObj> ParseArray();
    IPtr<IPdfObj> ParseDict();
    IPtr<IPdfObj> ReadStreamBody(const IPtr<IPdfDict>& dict);
    static IPtr<IPdfObj> MakeStream(const IPtr<IPdfDict>& dict, std::string&& data);
    bool ParseIndirectDef(PdfIndirectDef& def);

    // True when the data ended where an object still needed a token (an
    // open array or dictionary, or no object at all): a longer piece of the
    // same data may read differently.
    bool MetEnd() const { return metEnd_; }


    // Stream body bytes all parsers of the process have taken so far: tests
    // compare it with the size of the input.
    static int64_t BodyBytesTaken();

private:
    // The body's length: a direct /Length, or an indirect one through the resolver.
    int64_t DeclaredLength(const IPtr<IPdfDict>& dict);
    // Whether "endstream" (after an optional end of line) follows start + length.
    bool LandsOnEndstream(int64_t start, int64_t length);
    // Where a body starting at start ends by the first "endstream" before
    // the body limit (or the end of data), less the end of line before it.
    int64_t SearchBodyEnd(int64_t start);
    IPtr<IPdfObj> IntValue(int64_t value) const;

    CosLexer* lex_;
    const StreamBodyBounds* bounds_ = nullptr;
    std::function<int64_t(uint32_t)> lengthOf_;
    int64_t bodyLimit_ = -1;
    bool (*keepBody_)(const IPdfDict&) = nullptr;
    CosValuePool* pool_ = nullptr;
    bool checkLengths_ = false;
    bool metEnd_ = false;
    int depth_ = 0;
};

// Whether an object read from a prefix of decoded data may continue past
// it: the data ended inside the object, or after a plain value that more
// bytes could extend (a number that may start a reference, a cut string).
// A closed dictionary or array ends where it closes.
inline bool MemberCut(const CosParser& parser, CosLexer& lex, const IPtr<IPdfObj>& obj) {
    if (parser.MetEnd()) return true;
    const bool closed = obj && (obj->Kind() == PdfObjKind::Dict || obj->Kind() == PdfObjKind::Array);
    return !closed && lex.Reader().RanOut();
}

}  // namespace zorva

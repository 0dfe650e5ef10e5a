/*
 * Builds PDF objects by recursive descent over the lexer's tokens: the first token, with up to two
 * more for a reference, selects a plain value, an array or a dictionary, and a dictionary followed
 * by the keyword stream goes on into a raw body. For that body the code leaves the tokens and
 * works on the lexer's byte reader, so the reader's position matters before and after it. The
 * nested calls share depth_, which limits the recursion and also decides whether a value may be a
 * shared one.
 */
#include "reader/cos_parser.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

#include "foundation/checked_int.h"

namespace zorva {

namespace {

// Keeps the nesting count right however a container read ends.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

// Relaxed order is enough for this total, because no other data is published through it.
std::atomic<int64_t> gBodyBytes{0};

constexpr char kEndstream[] = "endstream";
// sizeof counts the terminating zero as well, so one is taken off: 9.
constexpr int64_t kEndstreamLen = sizeof(kEndstream) - 1;

bool IsEndOfContainer(CosTokenKind k) { return k == CosTokenKind::End || k == CosTokenKind::DictClose; }

}  // namespace

int64_t StreamBodyBounds::BodyEnd(int64_t start, int64_t length) const {
    const auto endstreamAt = [&](int64_t at) {
        // The upper bound keeps the comparison inside data. With a size under 9 it is negative, so
        // no offset passes.
        return at >= 0 && at <= size - kEndstreamLen &&
               std::memcmp(data + at, kEndstream, kEndstreamLen) == 0;
    };
    // Compared with the room left instead of adding first, so a huge length cannot overflow the
    // sum.
    if (length >= 0 && length <= size - start) {
        int64_t at = start + length;
        if (at < size && data[at] == '\r') ++at;
        if (at < size && data[at] == '\n') ++at;
        if (endstreamAt(at) || endstreamAt(start + length)) return start + length;
    }
    int64_t end = size;
    // The binary searches need both lists sorted. The nearer hit ends the body: with start 100, an
    // endstream at 180 and a header at 150, end becomes 150.
    const auto e = std::lower_bound(endstreams.begin(), endstreams.end(), start);
    if (e != endstreams.end()) end = std::min(end, *e);
    const auto h = std::lower_bound(headers.begin(), headers.end(), start);
    if (h != headers.end()) end = std::min(end, *h);
    while (end > start && (data[end - 1] == '\r' || data[end - 1] == '\n')) --end;
    return end;
}

IPtr<IPdfObj> CosValuePool::Name(const std::string& name) {
    if (name.size() > kMaxNameLength) return PdfNameObj(name);
    const auto it = names_.find(name);
    if (it != names_.end()) return it->second;
    IPtr<IPdfObj> made = PdfNameObj(name);
    // A full pool goes on serving the names it holds; only names it has not met are made anew.
    if (names_.size() < kMaxNames) names_.emplace(name, made);
    return made;
}

IPtr<IPdfObj> CosValuePool::Null() {
    if (!null_) null_ = PdfNull();
    return null_;
}

IPtr<IPdfObj> CosValuePool::Bool(bool value) {
    // A reference to the member, so that the object made below stays in the pool for the next
    // call.
    IPtr<IPdfObj>& slot = value ? true_ : false_;
    if (!slot) slot = PdfBool(value);
    return slot;
}

IPtr<IPdfObj> CosParser::IntValue(int64_t value) const {
    // ParseArray and ParseDict raise depth_ before they read a member, so 0 here means a top-level
    // value.
    return depth_ > 0 ? PdfSharedInt(value) : PdfInt(value);
}

int64_t CosParser::BodyBytesTaken() { return gBodyBytes.load(std::memory_order_relaxed); }

IPtr<IPdfObj> CosParser::ParseObject() {
    Token first = lex_->Next();
    if (first.kind != CosTokenKind::Integer) return ParseValue(first);
    if (lex_->Peek().kind != CosTokenKind::Integer) return IntValue(first.intValue);
    Token second = lex_->Next();
    const Token third = lex_->Peek();
    if (third.IsKeyword("R")) {
        // Taken before the numbers are checked, so a reference that does not fit is dropped whole
        // and its R is not met again as a keyword.
        lex_->Next();
        // Numbers that do not fit name no object: the reference reads as none.
        const std::optional<uint32_t> num = TryCast<uint32_t>(first.intValue);
        const std::optional<uint16_t> gen = TryCast<uint16_t>(second.intValue);
        if (!num || !gen) return {};
        return PdfRef(*num, *gen);
    }
    // The third token was only peeked, so just the second goes back, and the lexer has to hand it
    // out ahead of the third. For [1 2 3] this call returns 1 and the next one starts at 2.
    lex_->Unget(second);
    return IntValue(first.intValue);
}

IPtr<IPdfObj> CosParser::ParseValue(const Token& t) {
    CosValuePool* pool = depth_ > 0 ? pool_ : nullptr;
    switch (t.kind) {
        case CosTokenKind::Name:
            return pool ? pool->Name(t.text) : PdfNameObj(t.text);
        case CosTokenKind::Integer:
            return IntValue(t.intValue);
        case CosTokenKind::Real:
            return PdfReal(t.realValue);
        case CosTokenKind::LiteralString:
            return PdfLitStr(t.text);
        case CosTokenKind::HexString:
            return PdfHexStr(t.text);
        case CosTokenKind::DictOpen:
            return ParseDict();
        case CosTokenKind::ArrayOpen:
            return ParseArray();
        case CosTokenKind::Keyword:
            if (t.text == "true") return pool ? pool->Bool(true) : PdfBool(true);
            if (t.text == "false") return pool ? pool->Bool(false) : PdfBool(false);
            if (t.text == "null") return pool ? pool->Null() : PdfNull();
            return {};
        case CosTokenKind::End:
            metEnd_ = true;
            return {};
        default:
            return {};
    }
}

IPtr<IPdfObj> CosParser::ParseArray() {
    // The first container is entered at depth 0, so the 256th nested one is still read and the
    // 257th gives an empty handle.
    if (depth_ >= kMaxDepth) return {};
    DepthGuard guard(depth_);
    IPtr<IPdfArray> array = PdfArray();
    for (;;) {
        const CosTokenKind k = lex_->Peek().kind;
        if (k == CosTokenKind::ArrayClose) {
            lex_->Next();
            break;
        }
        // The token is only peeked: in << /A [1 2 >> the array ends with two items and the
        // dictionary around it still finds its own close.
        if (IsEndOfContainer(k)) {
            metEnd_ = metEnd_ || k == CosTokenKind::End;
            break;
        }
        IPtr<IPdfObj> item = ParseObject();
        if (item) array->Add(item);
    }
    PdfShrinkToFit(array);
    return array;
}

IPtr<IPdfObj> CosParser::ParseDict() {
    if (depth_ >= kMaxDepth) return {};
    DepthGuard guard(depth_);
    IPtr<IPdfDict> dict = PdfDict();
    for (;;) {
        const Token t = lex_->Next();
        if (IsEndOfContainer(t.kind)) {
            metEnd_ = metEnd_ || t.kind == CosTokenKind::End;
            break;
        }
        // Tokens standing where a key belongs are passed over one at a time until a name or the
        // end of the dictionary comes.
        if (t.kind != CosTokenKind::Name) continue;
        IPtr<IPdfObj> value = ParseObject();
        if (value) dict->Put(t.text, value);
    }
    PdfShrinkToFit(dict);
    if (lex_->Peek().IsKeyword("stream")) {
        // Nothing may be peeked after this, because ReadStreamBody takes raw bytes from where the
        // lexer's reader stands.
        lex_->Next();
        return ReadStreamBody(dict);
    }
    return dict;
}

int64_t CosParser::DeclaredLength(const IPtr<IPdfDict>& dict) {
    const IPtr<IPdfObj> lengthObj = dict->Get("Length");
    if (!lengthObj) return -1;
    if (lengthObj->Kind() == PdfObjKind::Int) return PdfGetInt(lengthObj, -1);
    const auto* ref = dynamic_cast<const IPdfRefNums*>(lengthObj.get());
    // -1 marks an unknown length, which makes the caller find the end of the body by other means.
    if (!ref || !lengthOf_) return -1;
    const int64_t length = lengthOf_(ref->RefObjNum());
    // The resolver read elsewhere in the same stream.
    if (!lex_->Reader().Resync()) return -1;
    return length;
}

bool CosParser::LandsOnEndstream(int64_t start, int64_t length) {
    PdfByteReader& r = lex_->Reader();
    if (length < 0 || (bodyLimit_ >= 0 && length > bodyLimit_ - start)) return false;
    bool landed = false;
    if (r.Reposition(start + length)) {
        // Room for CR, LF and the nine letters of the keyword: 11 bytes.
        char tail[kEndstreamLen + 2];
        int64_t got = 0;
        uint8_t b = 0;
        while (got < static_cast<int64_t>(sizeof(tail)) && r.TryReadByte(b)) tail[got++] = static_cast<char>(b);
        int64_t at = 0;
        if (at < got && tail[at] == '\r') ++at;
        if (at < got && tail[at] == '\n') ++at;
        landed = got - at >= kEndstreamLen && std::memcmp(tail + at, kEndstream, kEndstreamLen) == 0;
    }
    // Whatever the answer, the reader goes back to start, since the caller reads or searches the
    // body from there.
    r.Reposition(start);
    return landed;
}

int64_t CosParser::SearchBodyEnd(int64_t start) {
    PdfByteReader& r = lex_->Reader();
    int64_t end = -1;
    // The last bytes read, compared with the keyword whenever its last letter arrives.
    char window[kEndstreamLen] = {};
    int64_t seen = 0;
    uint8_t b = 0;
    while ((bodyLimit_ < 0 || r.offset < bodyLimit_) && r.TryReadByte(b)) {
        window[seen++ % kEndstreamLen] = static_cast<char>(b);
        if (b != 'm' || seen < kEndstreamLen) continue;
        bool match = true;
        // The window is a ring whose oldest byte sits at seen % 9. After 20 bytes that is slot 2,
        // which holds byte 11 counted from 0, so the comparison starts there and wraps round.
        for (int64_t i = 0; i < kEndstreamLen && match; ++i)
            match = window[(seen + i) % kEndstreamLen] == kEndstream[i];
        if (match) {
            end = r.offset - kEndstreamLen;
            break;
        }
    }
    // Without the keyword the body runs to the limit, or to where the data stopped.
    if (end < 0) end = r.offset;
    r.Reposition(start);
    // The end of line before the keyword belongs to it, not to the body.
    std::string tail;
    // At most two bytes are looked at, so further line ends stay in the body. With "ab", CR, LF
    // and the keyword from offset 100, end goes from 104 to 102.
    const int64_t from = std::max(start, end - 2);
    if (r.Reposition(from)) r.ReadInto(tail, end - from);
    r.Reposition(start);
    while (!tail.empty() && (tail.back() == '\r' || tail.back() == '\n')) {
        tail.pop_back();
        --end;
    }
    return end;
}

IPtr<IPdfObj> CosParser::ReadStreamBody(const IPtr<IPdfDict>& dict) {
    PdfByteReader& r = lex_->Reader();
    uint8_t b = 0;
    if (r.TryReadByte(b) && b == '\r') {
        uint8_t n = 0;
        if (r.PeekByte(n) && n == '\n') r.TryReadByte(n);
    }
    const int64_t length = DeclaredLength(dict);
    const int64_t start = r.offset;
    int64_t end = 0;
    bool byLength = false;
    if (bounds_) {
        end = bounds_->BodyEnd(start, length);
    } else if (length >= 0 && (!checkLengths_ || LandsOnEndstream(start, length))) {
        end = CheckedAdd(start, length);
        byLength = true;
    } else {
        end = SearchBodyEnd(start);
    }
    std::string data;
    // A body that is turned down leaves data empty, but the stream object still gets the
    // dictionary's entries.
    if (keepBody_ && !keepBody_(*dict)) {
        r.Reposition(end);
    } else if (end > start) {
        r.ReadInto(data, end - start);
    }
    if (byLength && r.PeekByte(b) && (b == '\r' || b == '\n')) {
        r.TryReadByte(b);
        uint8_t n = 0;
        if (b == '\r' && r.PeekByte(n) && n == '\n') r.TryReadByte(n);
    }
    return MakeStream(dict, std::move(data));
}

IPtr<IPdfObj> CosParser::MakeStream(const IPtr<IPdfDict>& dict, std::string&& data) {
    // Counted before the data is moved into the stream below.
    gBodyBytes.fetch_add(static_cast<int64_t>(data.size()), std::memory_order_relaxed);
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    for (int32_t i = 0; i < dict->Count(); ++i) stream->Put(dict->KeyAt(i), dict->ValAt(i));
    stream->AdoptData(std::move(data));
    PdfShrinkToFit(stream);
    return stream;
}

bool CosParser::ParseIndirectDef(PdfIndirectDef& def) {
    def = PdfIndirectDef{};
    Token a = lex_->Next();
    if (a.kind != CosTokenKind::Integer) {
        lex_->Unget(a);
        return false;
    }
    Token b = lex_->Next();
    if (b.kind != CosTokenKind::Integer) {
        // Given back in reverse order, so that the lexer returns a first and then b.
        lex_->Unget(b);
        lex_->Unget(a);
        return false;
    }
    const Token obj = lex_->Next();
    // Unlike the two failures above, a false from here on leaves the tokens used up.
    if (obj.kind != CosTokenKind::Keyword || obj.text != "obj") return false;
    const std::optional<uint32_t> num = TryCast<uint32_t>(a.intValue);
    const std::optional<uint16_t> gen = TryCast<uint16_t>(b.intValue);
    if (!num || !gen) return false;
    def.objNum = *num;
    def.gen = *gen;
    def.position = obj.position;
    // The object may be empty and the result is still true, so callers have to check def.object.
    def.object = ParseObject();
    if (lex_->Peek().IsKeyword("endobj")) lex_->Next();
    return true;
}

}  // namespace zorva

#include "reader/xref_repair.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/checked_int.h"
#include "foundation/flate.h"
#include "foundation/pdf_chars.h"
#include "reader/cos_parser.h"
#include "reader/stream_decode.h"

namespace zorva {

namespace {

constexpr uint32_t kMaxScannedNumber = 0x7FFFFF;
constexpr uint32_t kNoMember = 0xFFFFFFFFu;
// Decoded beyond the last member's start before that member is read.
constexpr size_t kMemberSlack = 64 * 1024;
// Member text the catalog search parses per byte of file, and at least this much.
constexpr int64_t kMemberTextPerFileByte = 16;
constexpr int64_t kMinMemberText = int64_t{4} << 20;

// What the scan keeps of one object stream: its header only. The decoded
// data is not kept, since a few kilobytes of file can inflate to hundreds of
// megabytes each; the members are decoded again, one stream at a time, if
// the search for a catalog needs them.
struct ObjStmScan {
    bool isObjStm = false;
    std::vector<uint32_t> members;
    std::vector<int64_t> offsets;
    int64_t first = 0;
    int64_t at = 0;  // file offset of the stream's object header
};

// The first limit bytes of an object stream's decoded data; capped tells
// whether more would follow.
std::string DecodedPrefix(const IPtr<IPdfStreamObj>& s, size_t limit, bool& capped) {
    const std::string stored = s->DataSize()
                                   ? std::string(reinterpret_cast<const char*>(s->DataPtr()), s->DataSize())
                                   : std::string();
    if (s->HasKey("Filter")) {
        // A filter name or a chain of them, in order.
        bool cut = false;
        std::string out = DecodeStructureStream(s, stored, limit, &cut);
        capped = cut && limit < ReaderDecodeCap();
        return out;
    }
    capped = stored.size() > limit;
    return capped ? stored.substr(0, limit) : stored;
}

// The scan reads the bodies of object and cross-reference streams only: the
// others are found again through the rebuilt table when needed, so a file
// made of large streams is not held twice.
bool ScanKeepsBody(const IPdfDict& dict) {
    const std::string type = PdfGetName(dict.Get("Type"));
    return type == "ObjStm" || type == "XRef";
}

bool IsWs(uint8_t b) { return IsPdfWhitespace(b); }
bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }
bool EndsHeader(uint8_t b) { return IsWs(b) || b == '(' || b == '/' || b == '<' || b == '['; }

struct Header {
    int64_t numberStart = 0;
    uint32_t number = 0;
    int32_t gen = 0;
};

// Value of the digit run p[from..to), saturating far above any accepted number.
uint64_t DigitValue(const uint8_t* p, int64_t from, int64_t to) {
    uint64_t v = 0;
    for (int64_t i = from; i < to; ++i) v = v > (uint64_t{1} << 40) ? v : v * 10 + (p[i] - '0');
    return v;
}

// Reads "<number> <gen>" backwards from the byte before "obj" at pos; false
// also when the numbers do not fit their places.
bool HeaderBefore(const std::string& buf, int64_t pos, Header& h) {
    const auto* p = reinterpret_cast<const uint8_t*>(buf.data());
    int64_t i = pos - 1;
    while (i >= 0 && IsWs(p[i])) --i;
    const int64_t genEnd = i + 1;
    while (i >= 0 && IsDigit(p[i])) --i;
    if (i + 1 == genEnd || i < 0 || !IsWs(p[i])) return false;
    const int64_t genStart = i + 1;
    while (i >= 0 && IsWs(p[i])) --i;
    const int64_t numEnd = i + 1;
    while (i >= 0 && IsDigit(p[i])) --i;
    if (i + 1 == numEnd) return false;
    const std::optional<uint32_t> number = TryCast<uint32_t>(DigitValue(p, i + 1, numEnd));
    const std::optional<int32_t> gen = TryCast<int32_t>(DigitValue(p, genStart, genEnd));
    if (!number || !gen) return false;
    h.numberStart = i + 1;
    h.number = *number;
    h.gen = *gen;
    return true;
}

class Scanner {
public:
    explicit Scanner(std::string buf) : buf_(std::move(buf)) {}

    std::unique_ptr<XRefTable> Run();

private:
    void FindHeaders();
    void ScanObject(uint32_t num);
    void ReadObjStmHeader(uint32_t num, const IPtr<IPdfStreamObj>& s, ObjStmScan& scan);
    IPtr<IPdfDict> TrailerAfterKeyword();
    IPtr<IPdfDict> CatalogByText();
    IPtr<IPdfDict> CatalogByObjects();
    IPtr<IPdfObj> ReadPlainObject(const XRefEntry& e);
    void CatalogMembers(uint32_t num, const ObjStmScan& s, std::vector<uint32_t>& catalogs);
    IPtr<IPdfDict> MadeTrailer(uint32_t catalogNum) const;

    std::string buf_;
    std::unique_ptr<XRefTable> table_ = std::make_unique<XRefTable>();
    std::vector<uint32_t> found_;
    uint64_t highest_ = 0;
    std::unordered_map<uint32_t, ObjStmScan> objStms_;
    IPtr<IPdfDict> xrefTrailer_;
    // Stream bodies end by the file's keywords and headers, not by /Length.
    StreamBodyBounds bounds_;
    // Bytes of member text the catalog search may still parse.
    int64_t memberTextLeft_ = 0;
};

void Scanner::FindHeaders() {
    const int64_t n = static_cast<int64_t>(buf_.size());
    memberTextLeft_ = std::max(kMinMemberText, n * kMemberTextPerFileByte);
    const char* p = buf_.data();
    for (int64_t pos = 1; pos + 3 <= n; ++pos) {
        const void* hit = std::memchr(p + pos, 'o', static_cast<size_t>(n - pos));
        if (!hit) break;
        pos = static_cast<const char*>(hit) - p;
        if (pos + 3 > n || p[pos + 1] != 'b' || p[pos + 2] != 'j') continue;
        if (pos + 3 < n && !EndsHeader(static_cast<uint8_t>(p[pos + 3]))) continue;
        Header h;
        if (!HeaderBefore(buf_, pos, h) || h.number > kMaxScannedNumber) continue;
        table_->entries[h.number] = XRefEntry{1, h.numberStart, h.gen};
        bounds_.headers.push_back(h.numberStart);
        found_.push_back(h.number);
        highest_ = std::max<uint64_t>(highest_, h.number);
    }
    bounds_.data = reinterpret_cast<const uint8_t*>(p);
    bounds_.size = n;
    for (size_t at = buf_.find("endstream"); at != std::string::npos; at = buf_.find("endstream", at + 9))
        bounds_.endstreams.push_back(static_cast<int64_t>(at));
}

void Scanner::ReadObjStmHeader(uint32_t num, const IPtr<IPdfStreamObj>& s, ObjStmScan& scan) {
    const int64_t n = PdfGetInt(s->Get("N"), 0), first = PdfGetInt(s->Get("First"), 0);
    if (n <= 0 || first <= 0) return;
    // The header is all the scan needs: only /First bytes are decoded.
    bool capped = false;
    const std::string header =
        DecodedPrefix(s, static_cast<size_t>(std::min<int64_t>(first, int64_t{1} << 40)), capped);
    if (header.empty()) return;
    CosLexer lex(header, 0);
    // Each pair takes at least four header bytes, which bounds what a forged /N can ask for.
    for (int64_t i = 0; i < n && i <= static_cast<int64_t>(header.size()) / 2; ++i) {
        const Token a = lex.Next();
        const Token b = lex.Next();
        if (a.kind != CosTokenKind::Integer || b.kind != CosTokenKind::Integer) break;
        scan.members.push_back(TryCast<uint32_t>(a.intValue).value_or(kNoMember));
        scan.offsets.push_back(b.intValue);
    }
    scan.isObjStm = true;
    scan.first = first;
    for (size_t i = 0; i < scan.members.size(); ++i) {
        const uint32_t m = scan.members[i];
        if (m == kNoMember) continue;
        highest_ = std::max<uint64_t>(highest_, m);
        auto it = table_->entries.find(m);
        if (it != table_->entries.end() && it->second.type == 1) continue;
        table_->entries[m] = XRefEntry{2, num, CheckedCast<int32_t>(i)};
    }
}

void Scanner::ScanObject(uint32_t num) {
    const XRefEntry e = table_->entries[num];
    if (e.type != 1 || e.offset < 0 || e.offset >= static_cast<int64_t>(buf_.size())) return;
    CosLexer lex(buf_, static_cast<size_t>(e.offset));
    CosParser parser(&lex, &bounds_);
    parser.SetBodyFilter(ScanKeepsBody);
    PdfIndirectDef def;
    if (!parser.ParseIndirectDef(def)) return;
    IPtr<IPdfDict> dict = DynamicIPtrCast<IPdfDict>(def.object);
    if (!dict) return;
    ObjStmScan scan;
    scan.at = e.offset;
    const std::string type = PdfGetName(dict->Get("Type"));
    if (type == "XRef" && dict->HasKey("Root")) xrefTrailer_ = dict;
    if (type == "ObjStm") {
        if (IPtr<IPdfStreamObj> s = DynamicIPtrCast<IPdfStreamObj>(def.object))
            ReadObjStmHeader(num, s, scan);
    }
    if (scan.isObjStm) objStms_[num] = std::move(scan);
}

IPtr<IPdfDict> Scanner::TrailerAfterKeyword() {
    const size_t at = buf_.rfind("trailer");
    if (at == std::string::npos) return nullptr;
    CosLexer lex(buf_, at + 7);
    CosParser parser(&lex, &bounds_);
    IPtr<IPdfObj> obj = parser.ParseObject();
    if (!obj || obj->Kind() != PdfObjKind::Dict) return nullptr;
    IPtr<IPdfDict> dict = DynamicIPtrCast<IPdfDict>(obj);
    return dict->HasKey("Root") ? dict : nullptr;
}

IPtr<IPdfDict> Scanner::MadeTrailer(uint32_t catalogNum) const {
    IPtr<IPdfDict> t = PdfDict();
    t->Put("Root", PdfRef(catalogNum, 0));
    t->Put("Size", PdfInt(static_cast<int64_t>(highest_) + 1));
    return t;
}

IPtr<IPdfDict> Scanner::CatalogByText() {
    for (size_t at = buf_.find("/Catalog", 5); at != std::string::npos; at = buf_.find("/Catalog", at + 1)) {
        const size_t objAt = buf_.rfind("obj", at);
        if (objAt == std::string::npos) continue;
        Header h;
        if (HeaderBefore(buf_, static_cast<int64_t>(objAt), h)) return MadeTrailer(h.number);
    }
    return nullptr;
}

IPtr<IPdfObj> Scanner::ReadPlainObject(const XRefEntry& e) {
    if (e.offset < 0 || e.offset >= static_cast<int64_t>(buf_.size())) return nullptr;
    CosLexer lex(buf_, static_cast<size_t>(e.offset));
    CosParser parser(&lex, &bounds_);
    parser.SetBodyFilter(ScanKeepsBody);
    PdfIndirectDef def;
    return parser.ParseIndirectDef(def) ? def.object : nullptr;
}

void Scanner::CatalogMembers(uint32_t num, const ObjStmScan& s, std::vector<uint32_t>& catalogs) {
    IPtr<IPdfStreamObj> container = DynamicIPtrCast<IPdfStreamObj>(ReadPlainObject(XRefEntry{1, s.at, 0}));
    if (!container) return;
    // Decoded as far as the members reach, then further only while the last
    // one read runs into the end of what was decoded.
    constexpr int64_t kFar = int64_t{1} << 40;  // beyond any decode cap, and no overflow below
    int64_t reach = 0;
    for (const int64_t off : s.offsets) reach = std::clamp(off, reach, kFar);
    size_t limit = static_cast<size_t>(std::min(s.first, kFar) + reach) + kMemberSlack;
    bool capped = false;
    std::string data = DecodedPrefix(container, limit, capped);
    for (size_t i = 0; i < s.members.size(); ++i) {
        const uint32_t m = s.members[i];
        const auto it = table_->entries.find(m);
        if (m == kNoMember || it == table_->entries.end() || it->second.type != 2 ||
            it->second.offset != static_cast<int64_t>(num) || it->second.gen != static_cast<int32_t>(i))
            continue;
        const int64_t place = CheckedAdd(s.first, s.offsets[i]);
        if (place < 0) continue;
        for (;;) {
            if (place > static_cast<int64_t>(data.size()) || memberTextLeft_ <= 0) break;
            // No further than the text budget left: parsed objects multiply
            // the decoded text, which multiplies the file.
            const size_t end = static_cast<size_t>(
                std::min<int64_t>(static_cast<int64_t>(data.size()), place + memberTextLeft_));
            CosLexer lex(reinterpret_cast<const uint8_t*>(data.data()), end, static_cast<size_t>(place));
            CosParser parser(&lex);
            IPtr<IPdfObj> obj;
            try {
                obj = parser.ParseObject();
            } catch (...) {
            }
            const bool cut = MemberCut(parser, lex, obj);
            if (cut && end < data.size()) {
                memberTextLeft_ = 0;
                break;
            }
            memberTextLeft_ -= lex.Reader().offset - place;
            if (capped && cut) {
                limit = data.size() * 2;
                data = DecodedPrefix(container, limit, capped);
                continue;
            }
            const IPtr<IPdfDict> d = DynamicIPtrCast<IPdfDict>(obj);
            if (d && d->Kind() == PdfObjKind::Dict && PdfGetName(d->Get("Type")) == "Catalog")
                catalogs.push_back(m);
            break;
        }
    }
}

IPtr<IPdfDict> Scanner::CatalogByObjects() {
    // The lowest-numbered catalog, plain or member. Members are read stream by
    // stream, each stream decoded once, whatever order their numbers take.
    std::optional<uint32_t> best;
    for (const auto& [num, e] : table_->entries) {
        if (e.type != 1 || (best && num >= *best)) continue;
        try {
            IPtr<IPdfDict> d = DynamicIPtrCast<IPdfDict>(ReadPlainObject(e));
            if (d && d->Kind() == PdfObjKind::Dict && PdfGetName(d->Get("Type")) == "Catalog") best = num;
        } catch (...) {
        }
    }
    for (const auto& [num, s] : objStms_) {
        std::vector<uint32_t> catalogs;
        try {
            CatalogMembers(num, s, catalogs);
        } catch (...) {
        }
        for (const uint32_t m : catalogs)
            if (!best || m < *best) best = m;
    }
    return best ? MadeTrailer(*best) : nullptr;
}

std::unique_ptr<XRefTable> Scanner::Run() {
    FindHeaders();
    if (found_.empty()) return nullptr;
    // A number defined several times reads the same last definition each
    // time, so only its last place in the list is handled.
    std::unordered_map<uint32_t, size_t> last;
    for (size_t i = 0; i < found_.size(); ++i) last[found_[i]] = i;
    for (size_t i = 0; i < found_.size(); ++i) {
        const uint32_t num = found_[i];
        if (last[num] != i) continue;
        try {
            ScanObject(num);
        } catch (...) {
        }
    }
    IPtr<IPdfDict> trailer = TrailerAfterKeyword();
    if (!trailer) trailer = xrefTrailer_;
    if (!trailer) trailer = CatalogByText();
    if (!trailer) trailer = CatalogByObjects();
    if (!trailer) return nullptr;
    table_->trailer = trailer;
    return std::move(table_);
}

}  // namespace

std::unique_ptr<XRefTable> RebuildXRefByScan(const IPtr<IPdfStream>& stream) {
    if (!stream) return nullptr;
    const int64_t size = stream->Size();
    if (size < 8 || size >= (int64_t{1} << 31)) return nullptr;
    std::string buf(static_cast<size_t>(size), '\0');
    stream->Seek(0, SeekOrigin::Begin);
    size_t got = 0;
    while (got < buf.size()) {
        const size_t n = stream->Read(buf.data() + got, buf.size() - got);
        if (n == 0) break;
        got += n;
    }
    Scanner scanner(std::move(buf));
    return scanner.Run();
}

}  // namespace zorva

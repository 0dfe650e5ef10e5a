#include "reader/source_doc.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "foundation/checked_int.h"
#include "foundation/flate.h"
#include "foundation/predictors.h"
#include "reader/cos_parser.h"
#include "reader/source_lock.h"
#include "reader/stream_decode.h"
#include "reader/xref_repair.h"

namespace zorva {

namespace {

// Removes every occurrence of a number from the in-progress list however the load ends.
class ResolvingGuard {
public:
    ResolvingGuard(std::vector<uint32_t>& list, uint32_t num) : list_(list), num_(num) {
        list_.push_back(num);
    }
    ~ResolvingGuard() { std::erase(list_, num_); }
    ResolvingGuard(const ResolvingGuard&) = delete;
    ResolvingGuard& operator=(const ResolvingGuard&) = delete;

private:
    std::vector<uint32_t>& list_;
    uint32_t num_;
};

std::string StoredBytes(const IPtr<IPdfStreamObj>& s) {
    return s->DataSize() ? std::string(reinterpret_cast<const char*>(s->DataPtr()), s->DataSize())
                         : std::string();
}

// Decoded beyond where a member starts before it is read.
constexpr size_t kObjStmSlack = 64 * 1024;

// Member text parsed per byte of file, and at least this much in all.
constexpr int64_t kMemberTextPerFileByte = 16;
constexpr int64_t kMinMemberText = int64_t{4} << 20;

// Loads nested inside one another at most: an object stream inside an
// object stream, a length inside one; a hostile chain ends here instead of
// exhausting the stack.
constexpr size_t kMaxNestedLoads = 32;

}  // namespace

int32_t& PdfSourceDoc::LockDepth() {
    thread_local int32_t depth = 0;
    return depth;
}

PdfSourceDoc::PdfSourceDoc(const IPtr<IPdfStream>& source, const std::string& pwd, bool skipEmpty)
    : stream(source), password(pwd), skipEmptyUserPwd(skipEmpty) {
    xref = ReadXRefFromStream(stream, &repaired);
    usable = xref && xref->trailer;
    try {
        SetupDecryptor();
    } catch (...) {
        xref.reset();
        throw;
    }
}

PdfSourceDoc::~PdfSourceDoc() = default;

IPtr<IPdfDict> PdfSourceDoc::Trailer() const { return xref ? xref->trailer : nullptr; }

IPtr<IPdfObj> PdfSourceDoc::Resolve(uint32_t objNum) {
    lookups_.fetch_add(1, std::memory_order_relaxed);
    if (!usable) return nullptr;
    int32_t& depth = LockDepth();
    if (depth > 0) {
        const auto it = objCache.find(objNum);
        return it != objCache.end() ? it->second : ResolveMiss(objNum);
    }
    {
        std::shared_lock shared(cacheLock);
        const auto it = objCache.find(objNum);
        if (it != objCache.end()) return it->second;
    }
    SourceExclusiveScope scope(cacheLock, depth);
    const auto it = objCache.find(objNum);
    if (it != objCache.end()) return it->second;
    return ResolveMiss(objNum);
}

IPtr<IPdfObj> PdfSourceDoc::ResolveMiss(uint32_t objNum) {
    XRefEntry entry;
    if (!usable || !xref || !xref->GetEntry(objNum, entry)) return nullptr;
    if (std::find(resolving.begin(), resolving.end(), objNum) != resolving.end()) return nullptr;
    if (resolving.size() >= kMaxNestedLoads) return nullptr;
    ResolvingGuard guard(resolving, objNum);
    IPtr<IPdfObj> result;
    if (entry.type == 2) {
        // Members are not decrypted: their object stream was, as a whole.
        result = ResolveCompressed(objNum, entry.offset, entry.gen);
    } else if (entry.type == 1) {
        bool matched = false;
        bool member = false;
        int32_t gen = entry.gen;
        result = ResolveRegular(objNum, entry.offset, matched);
        if ((!result || !matched) && TryRebuildXRef()) {
            XRefEntry fresh;
            if (xref->GetEntry(objNum, fresh) && fresh.type == 2) {
                if (IPtr<IPdfObj> again = ResolveCompressed(objNum, fresh.offset, fresh.gen)) {
                    result = again;
                    member = true;
                }
            } else if (xref->GetEntry(objNum, fresh) && fresh.type == 1) {
                bool again = false;
                IPtr<IPdfObj> second = ResolveRegular(objNum, fresh.offset, again);
                if (second && again) {
                    result = second;
                    gen = fresh.gen;
                }
            }
        }
        if (!member) result = DecryptLoaded(result, objNum, gen);
        if (result && !member) releasable_.push_back(objNum);
    }
    if (result) objCache[objNum] = result;
    return result;
}

size_t PdfSourceDoc::CachedObjectCount() {
    std::shared_lock shared(cacheLock);
    return objCache.size();
}

void PdfSourceDoc::ReleaseUnheldObjects() {
    // Inside a locked call a caller may still read what it resolved.
    if (LockDepth() > 0) return;
    SourceExclusiveScope scope(cacheLock, LockDepth());
    if (!resolving.empty()) return;
    // Forgets n when the cache's own reference is the only one: no copy,
    // page list or caller can meet the object again but through a new
    // lookup. A stream whose bytes a copy shares stays: forgetting it would
    // give back only its dictionary, and reading it again would make a
    // second copy of the bytes. Numbers still held go to stillHeld.
    auto release = [this](uint32_t n, std::vector<uint32_t>& stillHeld) {
        const auto it = objCache.find(n);
        if (it == objCache.end() || !it->second) return;
        const IPtr<IPdfObj>& obj = it->second;
        if (obj->RefCount() > 1) {
            stillHeld.push_back(n);
            return;
        }
        const IPdfStreamObj* stream =
            obj->Kind() == PdfObjKind::Stream ? dynamic_cast<const IPdfStreamObj*>(obj.get()) : nullptr;
        // Body() hands out one more reference than the stream's own.
        if (!stream || stream->Body().use_count() <= 2) objCache.erase(it);
    };
    for (const uint32_t n : releasable_) release(n, held_);
    releasable_.clear();
    constexpr size_t kFewHeld = 64;
    if (held_.size() >= 2 * heldLastLook_ + kFewHeld) {
        std::vector<uint32_t> still;
        for (const uint32_t n : held_) release(n, still);
        held_ = std::move(still);
        heldLastLook_ = held_.size();
    }
}

IPtr<IPdfObj> PdfSourceDoc::ResolveRegular(uint32_t objNum, int64_t offset, bool& numberMatched) {
    numberMatched = false;
    try {
        if (offset < 0 || offset >= stream->Size()) return nullptr;
        const auto known = numberAt_.find(offset);
        if (known != numberAt_.end() && known->second != objNum) return nullptr;
        const int64_t limit = NextObjectStart(offset);
        // Bytes already in memory are parsed in place, not pulled through
        // the block reader; offsets count from their start either way.
        const uint8_t* inPlace = stream->InPlaceBytes();
        if (!inPlace) stream->Seek(offset, SeekOrigin::Begin);
        CosLexer lex =
            inPlace ? CosLexer(inPlace, static_cast<size_t>(stream->Size()), static_cast<size_t>(offset))
                    : CosLexer(stream);
        CosParser parser(&lex);
        parser.CheckLengths();
        parser.SetBodyLimit(limit);
        parser.SetLengthResolver([this](uint32_t num) { return LengthValue(num); });
        parser.SetValuePool(&valuePool_);
        PdfIndirectDef def;
        if (!parser.ParseIndirectDef(def)) return nullptr;
        numberAt_[offset] = def.objNum;
        numberMatched = def.objNum == objNum;
        return def.object;
    } catch (...) {
        return nullptr;
    }
}

int64_t PdfSourceDoc::NextObjectStart(int64_t offset) {
    if (!objectStartsReady_) {
        objectStarts_.clear();
        for (const auto& [num, entry] : xref->entries)
            if (entry.type == 1 && entry.offset >= 0) objectStarts_.push_back(entry.offset);
        std::sort(objectStarts_.begin(), objectStarts_.end());
        objectStartsReady_ = true;
    }
    const auto next = std::upper_bound(objectStarts_.begin(), objectStarts_.end(), offset);
    return next == objectStarts_.end() ? -1 : *next;
}

int64_t PdfSourceDoc::LengthValue(uint32_t objNum) {
    const IPtr<IPdfObj> value = Resolve(objNum);
    return value && value->Kind() == PdfObjKind::Int ? PdfGetInt(value, -1) : -1;
}

void PdfSourceDoc::DecodeObjStmPrefix(size_t limit) {
    const IPtr<IPdfStreamObj>& container = objStm_.container;
    // A filter name or a chain of them, in order, decoded up to limit.
    bool capped = false;
    std::string data = DecodeStructureStream(container, StoredBytes(container), limit, &capped);
    objStm_.capped = capped && limit < ReaderDecodeCap();
    objStm_.data = std::move(data);
}

bool PdfSourceDoc::LoadObjStm(uint32_t streamObjNum) {
    if (objStm_.valid && objStm_.number == streamObjNum) return true;
    IPtr<IPdfStreamObj> container = DynamicIPtrCast<IPdfStreamObj>(Resolve(streamObjNum));
    // Resolving may have loaded another stream; whatever happens next, the
    // cache holds one whole stream or none.
    objStm_ = ObjStmCache{};
    if (!container) return false;
    const int64_t n = PdfGetInt(container->Get("N"), 0);
    const int64_t first = PdfGetInt(container->Get("First"), 0);
    if (n < 1) return false;
    objStm_.container = container;
    // The header and the first members; more is decoded when a member reaches further.
    DecodeObjStmPrefix(static_cast<size_t>(std::clamp<int64_t>(first, 0, int64_t{1} << 40)) + kObjStmSlack);
    const std::string& data = objStm_.data;
    if (data.empty()) {
        objStm_ = ObjStmCache{};
        return false;
    }
    std::vector<int64_t> offsets;
    std::vector<uint32_t> numbers;
    // Each pair takes at least four bytes, so a forged /N cannot ask for more room than the data holds.
    offsets.reserve(static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(data.size() / 4 + 1))));
    numbers.reserve(offsets.capacity());
    {
        CosLexer lex(data, 0);
        for (int64_t i = 0; i < n; ++i) {
            const Token num = lex.Next();
            const Token off = lex.Next();
            if (num.kind != CosTokenKind::Integer || off.kind != CosTokenKind::Integer) {
                objStm_ = ObjStmCache{};
                return false;
            }
            offsets.push_back(off.intValue);
            numbers.push_back(
                num.intValue >= 0 && num.intValue <= UINT32_MAX ? static_cast<uint32_t>(num.intValue) : 0);
        }
    }
    objStm_.number = streamObjNum;
    objStm_.offsets = std::move(offsets);
    objStm_.numbers = std::move(numbers);
    objStm_.first = first;
    objStm_.valid = true;
    return true;
}

IPtr<IPdfObj> PdfSourceDoc::ResolveCompressed(uint32_t objNum, int64_t streamObjNum, int32_t index) {
    try {
        if (!LoadObjStm(CheckedCast<uint32_t>(streamObjNum))) return nullptr;
        index = ObjStmIndexOf(objNum, index);
        if (index < 0 || static_cast<size_t>(index) >= objStm_.offsets.size()) return nullptr;
        const int64_t place = CheckedAdd(objStm_.first, objStm_.offsets[static_cast<size_t>(index)]);
        if (place < 0) return nullptr;
        if (memberTextLeft_ < 0)
            memberTextLeft_ = std::max(kMinMemberText, CheckedMul(stream->Size(), kMemberTextPerFileByte));
        for (;;) {
            const int64_t decoded = static_cast<int64_t>(objStm_.data.size());
            if (objStm_.capped && place > decoded - static_cast<int64_t>(kObjStmSlack))
                DecodeObjStmPrefix(
                    std::max(static_cast<size_t>(place) + kObjStmSlack, objStm_.data.size() * 2));
            if (place > static_cast<int64_t>(objStm_.data.size())) return nullptr;
            // In place: a copy per member would make reading a whole stream
            // quadratic. The text is read no further than the budget left.
            const size_t end = static_cast<size_t>(
                std::min<int64_t>(static_cast<int64_t>(objStm_.data.size()), place + memberTextLeft_));
            const bool budgetEnds = end < objStm_.data.size();
            CosLexer lex(reinterpret_cast<const uint8_t*>(objStm_.data.data()), end,
                         static_cast<size_t>(place));
            CosParser parser(&lex);
            parser.SetValuePool(&valuePool_);
            IPtr<IPdfObj> obj = parser.ParseObject();
            const bool cut = MemberCut(parser, lex, obj);
            if (cut && budgetEnds) {
                if (memberTextLeft_ > 0 && xref)
                    xref->warnings.push_back(
                        "object-stream members hold more text than the file size allows; "
                        "the rest are not read");
                memberTextLeft_ = 0;
                return nullptr;
            }
            // A member that runs into the end of a prefix is read again from a longer one.
            if (objStm_.capped && cut) {
                DecodeObjStmPrefix(objStm_.data.size() * 2);
                continue;
            }
            memberTextLeft_ -= lex.Reader().offset - place;
            return obj;
        }
    } catch (...) {
        return nullptr;
    }
}

int32_t PdfSourceDoc::ObjStmIndexOf(uint32_t objNum, int32_t index) {
    const std::vector<uint32_t>& numbers = objStm_.numbers;
    if (index >= 0 && static_cast<size_t>(index) < numbers.size() &&
        numbers[static_cast<size_t>(index)] == objNum)
        return index;
    // The stream's own header names its members; writers that miscount the
    // index in the cross-reference data still list the number there, and
    // other readers go by it.
    if (!objStm_.indexReady) {
        objStm_.indexOf.reserve(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            objStm_.indexOf.emplace(numbers[i], static_cast<int32_t>(i));
        objStm_.indexReady = true;
    }
    const auto found = objStm_.indexOf.find(objNum);
    return found == objStm_.indexOf.end() ? index : found->second;
}

bool PdfSourceDoc::TryRebuildXRef() {
    if (rebuildTried) return false;
    rebuildTried = true;
    std::unique_ptr<XRefTable> table = RebuildXRefByScan(stream);
    if (!table || !table->trailer) return false;
    xref = std::move(table);
    objCache.clear();
    objStm_ = ObjStmCache{};
    objectStartsReady_ = false;
    numberAt_.clear();
    pageObjNumsReady = false;
    pagesReady = false;
    pages.clear();
    repaired = true;
    return true;
}

IPtr<IPdfObj> PdfSourceDoc::Deref(const IPtr<IPdfObj>& obj) {
    if (!obj) return nullptr;
    if (obj->Kind() == PdfObjKind::Ref) return Resolve(dynamic_cast<IPdfRefNums*>(obj.get())->RefObjNum());
    return obj;
}

IPtr<IPdfDict> PdfSourceDoc::DerefDict(const IPtr<IPdfObj>& obj) {
    return DynamicIPtrCast<IPdfDict>(Deref(obj));
}

IPtr<IPdfObj> PdfSourceDoc::DerefKey(const IPtr<IPdfDict>& dict, const std::string& key) {
    return dict ? Deref(dict->Get(key)) : nullptr;
}

bool PdfSourceDoc::DetachToMemory(int64_t limit) {
    SourceExclusiveScope scope(cacheLock, LockDepth());
    if (!stream) return false;
    if (stream->InPlaceBytes()) return true;  // already in memory of its own
    const int64_t size = stream->Size();
    if (size <= 0 || size > limit) return false;
    IPtr<IPdfStream> copy = NewMemoryStreamReading(*stream, static_cast<size_t>(size));
    if (!copy) return false;
    stream = copy;
    return true;
}

}  // namespace zorva

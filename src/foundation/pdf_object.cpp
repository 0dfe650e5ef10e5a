/*
 * Implements PDF values as reference-counted objects and writes them out as PDF text. Factory
 * functions create the objects and hand out interface pointers, while the PdfGet functions find
 * the way back to a value and give a fallback or an empty result when the object is something
 * else. Writing is recursive: a container writes its own brackets and passes the same output to
 * its items, and a reference writes only its numbers, so the recursion ends there. Stream data set
 * by any route ends in ShareBody, which also records /Length in the stream's dictionary.
 */
#include "foundation/pdf_object.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/pdf_write.h"

namespace zorva {

namespace {

// Holes left by Put of an empty pointer are written as null.
void WriteItem(const IPtr<IPdfStream>& out, const IPtr<IPdfObj>& item) {
    if (item)
        item->WritePdf(out);
    else
        WritePdfText(out, "null");
}

class PdfNullImpl final : public IPdfObj {
public:
    PdfObjKind Kind() const override { return PdfObjKind::Null; }
    void WritePdf(const IPtr<IPdfStream>& out) override { WritePdfText(out, "null"); }
};

// Scalars carry no interface beyond IPdfObj: every vtable pointer is eight
// bytes on each of the millions of values a large file holds.
class PdfBoolImpl final : public IPdfObj {
public:
    explicit PdfBoolImpl(bool value) : value_(value) {}
    PdfObjKind Kind() const override { return PdfObjKind::Bool; }
    void WritePdf(const IPtr<IPdfStream>& out) override { WritePdfText(out, value_ ? "true" : "false"); }
    bool BoolVal() const { return value_; }

private:
    const bool value_;
};

class PdfIntImpl final : public IPdfObj {
public:
    explicit PdfIntImpl(int64_t value) : value_(value) {}
    PdfObjKind Kind() const override { return PdfObjKind::Int; }
    void WritePdf(const IPtr<IPdfStream>& out) override { WritePdfIntText(out, value_); }
    int64_t IntVal() const { return value_; }

private:
    // Must stay unchangeable: PdfSharedInt hands the same object to many holders, so a change
    // through one would show in all of them.
    const int64_t value_;
};

class PdfRealImpl final : public IPdfObj {
public:
    explicit PdfRealImpl(double value) : value_(value) {}
    PdfObjKind Kind() const override { return PdfObjKind::Real; }
    void WritePdf(const IPtr<IPdfStream>& out) override { WritePdfRealText(out, value_); }
    double RealVal() const { return value_; }

private:
    const double value_;
};

class PdfLitStrImpl final : public IPdfObj {
public:
    explicit PdfLitStrImpl(std::string bytes) : bytes_(std::move(bytes)) {}
    PdfObjKind Kind() const override { return PdfObjKind::String; }
    void WritePdf(const IPtr<IPdfStream>& out) override { WritePdfLitStrText(out, bytes_); }
    const std::string& StrData() const { return bytes_; }

private:
    const std::string bytes_;
};

class PdfHexStrImpl final : public IPdfObj {
public:
    explicit PdfHexStrImpl(std::string bytes) : bytes_(std::move(bytes)) {}
    // The same kind as a literal string, so Kind() cannot tell the two apart; PdfGetStr has to try
    // both classes.
    PdfObjKind Kind() const override { return PdfObjKind::String; }
    void WritePdf(const IPtr<IPdfStream>& out) override { WritePdfHexStrText(out, bytes_); }
    const std::string& StrData() const { return bytes_; }

private:
    const std::string bytes_;
};

class PdfNameImpl final : public IPdfObj {
public:
    explicit PdfNameImpl(std::string name) : name_(std::move(name)) {}
    PdfObjKind Kind() const override { return PdfObjKind::Name; }
    void WritePdf(const IPtr<IPdfStream>& out) override { WriteNameStr(out, name_); }
    const std::string& NameStr() const { return name_; }

private:
    const std::string name_;
};

// PdfGetRefNum recognises a reference by the IPdfRefNums interface, not by this class or its kind.
class PdfRefImpl final : public IPdfObj, public IPdfRefNums {
public:
    PdfRefImpl(uint32_t objNum, uint16_t gen) : objNum_(objNum), gen_(gen) {}
    PdfObjKind Kind() const override { return PdfObjKind::Ref; }
    // Object 12 of generation 0 gives "12 0 R". The target itself is neither looked up nor
    // written.
    void WritePdf(const IPtr<IPdfStream>& out) override {
        WritePdfIntText(out, objNum_);
        WritePdfText(out, " ");
        WritePdfIntText(out, gen_);
        WritePdfText(out, " R");
    }
    uint32_t RefObjNum() const override { return objNum_; }
    uint16_t RefGenNum() const override { return gen_; }

private:
    const uint32_t objNum_;
    const uint16_t gen_;
};

class PdfArrayImpl final : public IPdfArray {
public:
    PdfObjKind Kind() const override { return PdfObjKind::Array; }
    void WritePdf(const IPtr<IPdfStream>& out) override {
        WritePdfText(out, "[");
        for (size_t i = 0; i < items_.size(); ++i) {
            // Blanks go between items only: 1, an empty pointer and 3 give "[1 null 3]".
            if (i > 0) WritePdfText(out, " ");
            WriteItem(out, items_[i]);
        }
        WritePdfText(out, "]");
    }
    // An empty pointer is stored as a hole; it counts in Count() and comes back from Items() as
    // empty.
    void Add(const IPtr<IPdfObj>& item) override { items_.push_back(item); }
    int32_t Count() const override { return static_cast<int32_t>(items_.size()); }
    // A negative index turns into a huge size_t, so at() throws std::out_of_range for it just as
    // for one past the end.
    IPtr<IPdfObj> Items(int32_t index) const override { return items_.at(static_cast<size_t>(index)); }
    void ShrinkToFit() { items_.shrink_to_fit(); }
    void Reserve(size_t room) { items_.reserve(room); }

private:
    std::vector<IPtr<IPdfObj>> items_;
};

// A dictionary key in 16 bytes: up to 15 bytes inline (nearly every key a
// file holds), a longer one on the heap. A std::string would take 32.
class PackedKey {
public:
    explicit PackedKey(std::string_view key) {
        // At most 15 bytes fit, because the last byte is the tag. For an inline key the tag is the
        // length itself: "Type" fills bytes 0 to 3 and sets the tag to 4.
        if (key.size() < sizeof(buf_)) {
            std::memcpy(buf_, key.data(), key.size());
            buf_[kTag] = static_cast<char>(key.size());
            return;
        }
        // The heap form keeps its length in 32 bits. The test comes before the allocation, so
        // nothing leaks when it throws.
        if (key.size() > UINT32_MAX) throw std::length_error("PDF name too long");
        char* heap = new char[key.size()];
        std::memcpy(heap, key.data(), key.size());
        const auto length = static_cast<uint32_t>(key.size());
        // With 8-byte pointers, the pointer takes bytes 0 to 7 and the length bytes 8 to 11, clear
        // of the tag at 15. memcpy is used because a char array need not be aligned for either
        // type.
        std::memcpy(buf_, &heap, sizeof heap);
        std::memcpy(buf_ + sizeof heap, &length, sizeof length);
        buf_[kTag] = kOnHeap;
    }
    // Builds a new key from the other's text, so a long key gets a heap block of its own and the
    // two destructors never free the same one.
    PackedKey(const PackedKey& other) : PackedKey(other.View()) {}
    // Takes over the raw bytes, heap pointer included. Tag 0 turns the source into an empty inline
    // key, without which both destructors would free the block.
    PackedKey(PackedKey&& other) noexcept {
        std::memcpy(buf_, other.buf_, sizeof buf_);
        other.buf_[kTag] = 0;
    }
    // The parameter is already a copy or a moved-in key, so swapping the bytes is enough: the old
    // contents leave with it and are freed by its destructor. Assigning a key to itself works too.
    PackedKey& operator=(PackedKey other) noexcept {
        char tmp[sizeof buf_];
        std::memcpy(tmp, buf_, sizeof buf_);
        std::memcpy(buf_, other.buf_, sizeof buf_);
        std::memcpy(other.buf_, tmp, sizeof buf_);
        return *this;
    }
    ~PackedKey() {
        if (buf_[kTag] == kOnHeap) delete[] HeapPtr();
    }

    // The view points into this object for an inline key and into its heap block for a long one,
    // so it must not be used after the key is moved, assigned to or destroyed.
    std::string_view View() const {
        if (buf_[kTag] != kOnHeap) return {buf_, static_cast<size_t>(buf_[kTag])};
        uint32_t length = 0;
        std::memcpy(&length, buf_ + sizeof(char*), sizeof length);
        return {HeapPtr(), length};
    }

private:
    static constexpr size_t kTag = 15;
    // One more than the longest inline length, so no inline key can be taken for a heap key.
    static constexpr char kOnHeap = 16;
    char* HeapPtr() const {
        char* p = nullptr;
        std::memcpy(&p, buf_, sizeof p);
        return p;
    }

    // Left uninitialised on purpose of use: bytes beyond an inline key's length hold no meaning,
    // and View never exposes them.
    char buf_[16];
};
static_assert(sizeof(PackedKey) == 16);

struct KVPair {
    PackedKey key;
    IPtr<IPdfObj> value;
};

// Entries keep the order in which their keys were first put, and that is the order of writing.
// Lookup is a linear search, and Put keeps each key unique.
class PdfDictImpl : public virtual IPdfDict {
public:
    PdfObjKind Kind() const override { return PdfObjKind::Dict; }
    void WritePdf(const IPtr<IPdfStream>& out) override {
        WritePdfText(out, "<< ");
        for (const KVPair& entry : entries_) {
            WriteNameStr(out, std::string(entry.key.View()));
            WritePdfText(out, " ");
            WriteItem(out, entry.value);
            WritePdfText(out, "\n");
        }
        WritePdfText(out, ">>");
    }
    // An existing key keeps its position and only its value changes. An empty pointer does not
    // remove the key: it stays and is written as null; Drop removes it.
    void Put(const std::string& key, const IPtr<IPdfObj>& value) override {
        if (KVPair* entry = Find(key))
            entry->value = value;
        else
            entries_.push_back({PackedKey(key), value});
    }
    // Empty both for a missing key and for one stored with an empty pointer; HasKey tells the two
    // apart.
    IPtr<IPdfObj> Get(const std::string& key) const override {
        const KVPair* entry = Find(key);
        return entry ? entry->value : IPtr<IPdfObj>();
    }
    bool HasKey(const std::string& key) const override { return Find(key) != nullptr; }
    int32_t Count() const override { return static_cast<int32_t>(entries_.size()); }
    std::string KeyAt(int32_t index) const override {
        return std::string(entries_.at(static_cast<size_t>(index)).key.View());
    }
    IPtr<IPdfObj> ValAt(int32_t index) const override {
        return entries_.at(static_cast<size_t>(index)).value;
    }
    void Drop(const std::string& key) override {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const KVPair& e) { return e.key.View() == key; });
        // Later entries move down by one, so a loop over KeyAt or ValAt that drops entry 3 finds
        // the old entry 4 at index 3.
        if (it != entries_.end()) entries_.erase(it);
    }
    void ShrinkToFit() { entries_.shrink_to_fit(); }
    void Reserve(size_t room) { entries_.reserve(room); }

private:
    // The result points into entries_ and is valid only until an entry is added or erased or the
    // vector reallocates.
    const KVPair* Find(const std::string& key) const {
        for (const KVPair& entry : entries_)
            if (entry.key.View() == key) return &entry;
        return nullptr;
    }
    // std::as_const selects the const overload; without it this function would call itself without
    // end.
    KVPair* Find(const std::string& key) { return const_cast<KVPair*>(std::as_const(*this).Find(key)); }

    std::vector<KVPair> entries_;
};

class PdfStreamObjImpl final : public PdfDictImpl, public virtual IPdfStreamObj {
public:
    PdfObjKind Kind() const override { return PdfObjKind::Stream; }
    void WritePdf(const IPtr<IPdfStream>& out) override;
    void SetData(const void* bytes, size_t length) override;
    void SetData(const IPtr<IPdfStream>& source) override;
    void AdoptData(std::string&& bytes) override;
    size_t DataSize() const override { return body_ ? body_->size() : 0; }
    const uint8_t* DataPtr() const override {
        return DataSize() ? reinterpret_cast<const uint8_t*>(body_->data()) : nullptr;
    }
    // Shares the bytes instead of copying them; another stream can take the result through
    // ShareBody.
    PdfStreamBody Body() const override { return body_; }
    void ShareBody(PdfStreamBody body) override;

private:
    // Lengths below 1024 use a shared integer object; longer ones get a new one.
    void PutLength(size_t length) { Put("Length", PdfSharedInt(static_cast<int64_t>(length))); }
    std::string_view Bytes() const { return body_ ? std::string_view(*body_) : std::string_view(); }

    PdfStreamBody body_;  // null when the stream holds no data
};

void PdfStreamObjImpl::WritePdf(const IPtr<IPdfStream>& out) {
    if (!SaveCryptActive()) {
        PdfDictImpl::WritePdf(out);
        WritePdfText(out, "\nstream\n");
        WritePdfText(out, Bytes());
        WritePdfText(out, "\nendstream");
        return;
    }
    static const std::string kNoBytes;
    // Both branches are existing strings, so choosing between them copies nothing. body_ keeps the
    // plain bytes, and a later write seals them afresh.
    const std::string sealed = SaveCryptApply(body_ ? *body_ : kNoBytes);
    // The dictionary goes out ahead of the data, so /Length must take the sealed size before it is
    // written.
    PutLength(sealed.size());
    PdfDictImpl::WritePdf(out);
    WritePdfText(out, "\nstream\n");
    WritePdfText(out, sealed);
    WritePdfText(out, "\nendstream");
}

void PdfStreamObjImpl::SetData(const void* bytes, size_t length) {
    // A length without bytes would describe data that is not there. Copied
    // before the old buffer goes, so bytes may point into it.
    std::string copy = bytes ? std::string(static_cast<const char*>(bytes), length) : std::string();
    AdoptData(std::move(copy));
}

void PdfStreamObjImpl::AdoptData(std::string&& bytes) {
    // What a caller reserved beyond the bytes is not kept for the object's life.
    if (bytes.capacity() > bytes.size() + bytes.size() / 8 + 64) bytes.shrink_to_fit();
    ShareBody(bytes.empty() ? PdfStreamBody() : std::make_shared<const std::string>(std::move(bytes)));
}

void PdfStreamObjImpl::ShareBody(PdfStreamBody body) {
    // An empty body is stored as null, so "no data" has a single form for the other methods to
    // test.
    body_ = body && !body->empty() ? std::move(body) : PdfStreamBody();
    // Has to follow the assignment, since DataSize reads the new body_.
    PutLength(DataSize());
}

// Takes the bytes from the source's current position to its end, not the whole source, and leaves
// the source at its end.
void PdfStreamObjImpl::SetData(const IPtr<IPdfStream>& source) {
    if (!source) {
        SetData(nullptr, 0);
        return;
    }
    const int64_t pos = source->Tell();
    const int64_t end = source->Seek(0, SeekOrigin::End);
    source->Seek(pos, SeekOrigin::Begin);
    // At position 10 of a 50-byte source this is 40. A position at or past the end, or a negative
    // one, gives 0 instead of a wrapped size.
    const size_t wanted = end > pos && pos >= 0 ? static_cast<size_t>(end - pos) : 0;
    std::string buffer(wanted, '\0');
    const size_t got = wanted > 0 ? source->Read(buffer.data(), wanted) : 0;
    source->Seek(0, SeekOrigin::End);
    // A short read records what arrived, never unread bytes.
    buffer.resize(got);
    AdoptData(std::move(buffer));
}

// The concrete class behind a kind; null for other kinds and foreign classes.
template <class Impl>
const Impl* As(const IPtr<IPdfObj>& obj, PdfObjKind kind) {
    // The kind test comes first and settles a mismatch without a dynamic_cast. The result is a
    // plain pointer that holds no reference, so obj must outlive its use.
    return obj && obj->Kind() == kind ? dynamic_cast<const Impl*>(obj.get()) : nullptr;
}

// Values a parsed file repeats most: small integers (coordinates, flags,
// generation numbers), made once and shared for the life of the process.
constexpr int64_t kSharedIntLow = -128;
// Exclusive: the table holds -128 to 1023, which makes 1152 values.
constexpr int64_t kSharedIntHigh = 1024;

// The table is built on the first call, and the language makes concurrent first callers wait until
// it is complete.
const std::vector<PdfIntImpl*>& SharedInts() {
    // Made on the heap and never destroyed, so the values stay reachable (and
    // valid for objects released during static destruction) until exit.
    static const std::vector<PdfIntImpl*>* const table = [] {
        auto* made = new std::vector<PdfIntImpl*>();
        for (int64_t v = kSharedIntLow; v < kSharedIntHigh; ++v) {
            made->push_back(new PdfIntImpl(v));
            made->back()->AddRef();  // never released: the table holds them for good
        }
        return made;
    }();
    return *table;
}

}  // namespace

IPtr<IPdfObj> PdfNull() { return IPtr<IPdfObj>(new PdfNullImpl()); }
IPtr<IPdfObj> PdfBool(bool value) { return IPtr<IPdfObj>(new PdfBoolImpl(value)); }
// Makes a new object on every call, even for small values; PdfSharedInt is the one that uses the
// table.
IPtr<IPdfObj> PdfInt(int64_t value) { return IPtr<IPdfObj>(new PdfIntImpl(value)); }
IPtr<IPdfObj> PdfReal(double value) { return IPtr<IPdfObj>(new PdfRealImpl(value)); }
IPtr<IPdfObj> PdfLitStr(const std::string& bytes) { return IPtr<IPdfObj>(new PdfLitStrImpl(bytes)); }
IPtr<IPdfObj> PdfHexStr(const std::string& bytes) { return IPtr<IPdfObj>(new PdfHexStrImpl(bytes)); }
IPtr<IPdfObj> PdfNameObj(const std::string& name) { return IPtr<IPdfObj>(new PdfNameImpl(name)); }
IPtr<IPdfObj> PdfRef(uint32_t objNum, uint16_t gen) { return IPtr<IPdfObj>(new PdfRefImpl(objNum, gen)); }
IPtr<IPdfArray> PdfArray() { return IPtr<IPdfArray>(new PdfArrayImpl()); }
IPtr<IPdfDict> PdfDict() { return IPtr<IPdfDict>(new PdfDictImpl()); }
IPtr<IPdfStreamObj> PdfStreamObj() { return IPtr<IPdfStreamObj>(new PdfStreamObjImpl()); }

namespace {

// A new container with room for `room` items, held before it reserves so
// that a failed reservation frees it.
template <class Impl, class Interface>
IPtr<Interface> WithRoom(size_t room) {
    // The concrete pointer is kept beside the counted one because Reserve is called on the class,
    // not through the interface.
    auto* made = new Impl();
    IPtr<Interface> held(made);
    made->Reserve(room);
    return held;
}

}  // namespace

IPtr<IPdfArray> PdfArray(size_t room) { return WithRoom<PdfArrayImpl, IPdfArray>(room); }
IPtr<IPdfDict> PdfDict(size_t room) { return WithRoom<PdfDictImpl, IPdfDict>(room); }
IPtr<IPdfStreamObj> PdfStreamObj(size_t room) { return WithRoom<PdfStreamObjImpl, IPdfStreamObj>(room); }

IPtr<IPdfObj> PdfSharedInt(int64_t value) {
    if (value < kSharedIntLow || value >= kSharedIntHigh) return PdfInt(value);
    // The offset maps values to indexes: -128 to 0, 0 to 128, 1023 to 1151. The range test above
    // keeps the index inside the table.
    return IPtr<IPdfObj>(SharedInts()[static_cast<size_t>(value - kSharedIntLow)]);
}

// Trims only the container itself, not those nested in it. For a stream this means the dictionary
// entries; the data is untouched.
void PdfShrinkToFit(const IPtr<IPdfObj>& obj) {
    if (!obj) return;
    const PdfObjKind kind = obj->Kind();
    if (kind == PdfObjKind::Array) {
        if (auto* array = dynamic_cast<PdfArrayImpl*>(obj.get())) array->ShrinkToFit();
    } else if (kind == PdfObjKind::Dict || kind == PdfObjKind::Stream) {
        if (auto* dict = dynamic_cast<PdfDictImpl*>(obj.get())) dict->ShrinkToFit();
    }
}

// A real is not truncated and a reference is not followed; both give the fallback.
int64_t PdfGetInt(const IPtr<IPdfObj>& obj, int64_t fallback) {
    const auto* v = As<PdfIntImpl>(obj, PdfObjKind::Int);
    return v ? v->IntVal() : fallback;
}

// Returns 0 for anything but a reference, an empty pointer included. PDF reserves object 0 for the
// head of the free list, so it never names a usable object.
uint32_t PdfGetRefNum(const IPtr<IPdfObj>& obj) {
    const auto* v = dynamic_cast<const IPdfRefNums*>(obj.get());
    return v ? v->RefObjNum() : 0;
}

// Integers are accepted too, since PDF allows them wherever a real is expected. Beyond 2^53 the
// conversion may round.
double PdfGetReal(const IPtr<IPdfObj>& obj, double fallback) {
    if (const auto* i = As<PdfIntImpl>(obj, PdfObjKind::Int)) return static_cast<double>(i->IntVal());
    const auto* v = As<PdfRealImpl>(obj, PdfObjKind::Real);
    return v ? v->RealVal() : fallback;
}

bool PdfGetBool(const IPtr<IPdfObj>& obj, bool fallback) {
    const auto* v = As<PdfBoolImpl>(obj, PdfObjKind::Bool);
    return v ? v->BoolVal() : fallback;
}

// Gives the stored bytes without delimiters or escapes. An empty result may mean an empty string
// or an object that is no string.
std::string PdfGetStr(const IPtr<IPdfObj>& obj) {
    if (!obj || obj->Kind() != PdfObjKind::String) return std::string();
    if (const auto* lit = dynamic_cast<const PdfLitStrImpl*>(obj.get())) return lit->StrData();
    const auto* hex = dynamic_cast<const PdfHexStrImpl*>(obj.get());
    return hex ? hex->StrData() : std::string();
}

std::string PdfGetName(const IPtr<IPdfObj>& obj) {
    const auto* v = As<PdfNameImpl>(obj, PdfObjKind::Name);
    return v ? v->NameStr() : std::string();
}

}  // namespace zorva

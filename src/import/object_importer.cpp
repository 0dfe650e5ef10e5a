/*
 * Copies objects of a source PDF into a sink under new numbers, and reads imported resources back.
 * CopyDirect duplicates a value and asks NumberFor for a number wherever it meets a reference.
 * NumberFor queues the object behind a new number, and DrainPending copies queued objects until
 * the queue is empty. The number map outlives each call, so later imports reuse earlier copies.
 * PdfImpRes uses none of that state and follows references through the source, or through the pool
 * when there is no source.
 */
#include "import/object_importer.h"

#include <algorithm>
#include <cstdint>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "reader/source_doc.h"
#include "reader/stream_decode.h"

namespace zorva {

namespace {

std::string StoredData(const IPdfStreamObj& s) {
    // The size is tested first so that no string is built from the data pointer of an empty
    // stream. The bytes are copied still encoded.
    return s.DataSize() ? std::string(reinterpret_cast<const char*>(s.DataPtr()), s.DataSize())
                        : std::string();
}

// Clears the draining flag when the drain ends, also by an exception.
class DrainScope {
public:
    explicit DrainScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~DrainScope() { flag_ = false; }
    DrainScope(const DrainScope&) = delete;
    DrainScope& operator=(const DrainScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

uint32_t TDocImportSink::AllocObjNum() { return doc_.Part<ImportedObjects>().AllocObjNum(); }

void TDocImportSink::StoreObject(uint32_t objNum, const IPtr<IPdfObj>& obj) {
    doc_.Part<ImportedObjects>().StoreObject(objNum, obj);
}

TPdfObjectImporter::TPdfObjectImporter(PdfSourceDoc* source, IPdfImportSink* sink)
    : source_(source), sink_(sink) {}

uint32_t TPdfObjectImporter::MappedNumber(uint32_t srcObjNum) const {
    const auto found = map_.find(srcObjNum);
    return found == map_.end() ? 0 : found->second;
}

uint32_t TPdfObjectImporter::NumberFor(uint32_t srcObjNum) {
    const auto found = map_.find(srcObjNum);
    // Suppose source object 12 got pool number 5 and its children refer back to 12: the second
    // request finds 5 here and queues nothing, so cycles end and no object is queued twice.
    if (found != map_.end()) return found->second;
    const uint32_t pool = sink_->AllocObjNum();
    map_.emplace(srcObjNum, pool);
    pending_.push_back({srcObjNum, pool});
    return pool;
}

IPtr<IPdfObj> TPdfObjectImporter::CopyDirect(const IPtr<IPdfObj>& value) {
    // A missing value becomes a PDF null, so the elements after it in an array keep their
    // positions.
    if (!value) return PdfNull();
    switch (value->Kind()) {
        case PdfObjKind::Array: {
            const auto* src = dynamic_cast<const IPdfArray*>(value.get());
            IPtr<IPdfArray> copy = PdfArray(src ? static_cast<size_t>(src->Count()) : 0);
            // Direct containers nest no deeper than the parser allows.
            for (int32_t i = 0; src && i < src->Count(); ++i) copy->Add(CopyDirect(src->Items(i)));
            return copy;
        }
        case PdfObjKind::Dict: {
            const auto* src = dynamic_cast<const IPdfDict*>(value.get());
            IPtr<IPdfDict> copy = PdfDict(src ? static_cast<size_t>(src->Count()) : 0);
            for (int32_t i = 0; src && i < src->Count(); ++i)
                copy->Put(src->KeyAt(i), CopyDirect(src->ValAt(i)));
            return copy;
        }
        case PdfObjKind::Stream: {
            // The size given to PdfStreamObj counts the final entries: four keys including /Length
            // stay four, while four keys without it make five.
            const auto* src = dynamic_cast<const IPdfStreamObj*>(value.get());
            if (!src) return PdfStreamObj();
            // The source's /Length gives way to the one the body puts last.
            IPtr<IPdfStreamObj> copy =
                PdfStreamObj(static_cast<size_t>(src->Count()) + (src->HasKey("Length") ? 0 : 1));
            for (int32_t i = 0; i < src->Count(); ++i) {
                const std::string key = src->KeyAt(i);
                if (key != "Length") copy->Put(key, CopyDirect(src->ValAt(i)));
            }
            // The bytes stay encoded as stored and are shared with the
            // source's object, not copied: neither ever changes them in
            // place. Setting them writes /Length last.
            copy->ShareBody(src->Body());
            return copy;
        }
        case PdfObjKind::Ref: {
            const auto* ref = dynamic_cast<const IPdfRefNums*>(value.get());
            // Only the number is settled here and the target waits in the queue, so recursion
            // stays within one object. The new reference has generation 0 whatever the source's
            // was.
            return ref ? PdfRef(NumberFor(ref->RefObjNum()), 0) : PdfNull();
        }
        default:
            return value;  // scalars are immutable and shared
    }
}

void TPdfObjectImporter::DrainPending() {
    if (draining_) return;  // the outer call finishes the queue
    // Declared outside the try block, so the flag is still set while the handler below empties the
    // queue.
    DrainScope scope(draining_);
    try {
        while (!pending_.empty()) {
            // Taken by value before the pop, because CopyDirect below may push onto pending_ and
            // move its elements.
            const PendingCopy next = pending_.back();
            pending_.pop_back();
            IPtr<IPdfObj> resolved = source_ ? source_->Resolve(next.source) : IPtr<IPdfObj>();
            // Missing, free and unloadable objects stay pooled nulls, so
            // references to them remain valid.
            if (resolved) sink_->StoreObject(next.pool, CopyDirect(resolved));
        }
    } catch (...) {
        // Copies not finished keep their null placeholders.
        pending_.clear();
        throw;
    }
}

uint32_t TPdfObjectImporter::ImportRef(uint32_t srcObjNum) {
    // An object imported before keeps its number and adds nothing to the queue. For a new one, the
    // drain fills the placeholder and follows what it refers to before the number is returned.
    const uint32_t pool = NumberFor(srcObjNum);
    DrainPending();
    return pool;
}

IPtr<IPdfObj> TPdfObjectImporter::ImportValue(const IPtr<IPdfObj>& value) {
    // The value itself gets no pool number. The caller receives the copy and places it, while
    // objects it refers to go to the sink.
    IPtr<IPdfObj> copy = CopyDirect(value);
    DrainPending();
    return copy;
}

IPtr<IPdfObj> PdfImpRes::PoolAt(uint32_t n) const { return pool_ ? pool_->PoolAt(n) : IPtr<IPdfObj>(); }

IPtr<IPdfObj> PdfImpRes::DR(const IPtr<IPdfObj>& obj) const {
    // References in obj must belong to the side being read: source numbers with a source, pool
    // numbers without one.
    if (source_) return source_->Deref(obj);
    if (!obj) return {};
    if (obj->Kind() != PdfObjKind::Ref) return obj;
    const auto* ref = dynamic_cast<const IPdfRefNums*>(obj.get());
    // Follows a single reference and returns the pool's object as it is.
    return ref ? PoolAt(ref->RefObjNum()) : IPtr<IPdfObj>();
}

IPtr<IPdfDict> PdfImpRes::DRDict(const IPtr<IPdfObj>& obj) const {
    return DynamicIPtrCast<IPdfDict>(DR(obj));
}

IPtr<IPdfArray> PdfImpRes::DRArr(const IPtr<IPdfObj>& obj) const {
    return DynamicIPtrCast<IPdfArray>(DR(obj));
}

IPtr<IPdfStreamObj> PdfImpRes::DRStream(const IPtr<IPdfObj>& obj) const {
    return DynamicIPtrCast<IPdfStreamObj>(DR(obj));
}

IPtr<IPdfObj> PdfImpRes::DRKey(const IPtr<IPdfDict>& dict, const std::string& key) const {
    return dict ? DR(dict->Get(key)) : IPtr<IPdfObj>();
}

IPtr<IPdfDict> PdfImpRes::DRKeyDict(const IPtr<IPdfDict>& dict, const std::string& key) const {
    return DynamicIPtrCast<IPdfDict>(DRKey(dict, key));
}

std::string PdfImpRes::DecodeStream(const IPtr<IPdfObj>& obj) const {
    if (source_) return source_->DecodeContentStream(obj);
    IPtr<IPdfStreamObj> s = DRStream(obj);
    if (!s) return {};
    // /Filter may be a name, an array of names or a reference to either, hence the DR call here
    // and again on each array item.
    IPtr<IPdfObj> filter = DR(s->Get("Filter"));
    if (!filter) return StoredData(*s);
    // The first filter reads the stored bytes in place; only results are copies.
    const std::string_view stored =
        s->DataSize() ? std::string_view(reinterpret_cast<const char*>(s->DataPtr()), s->DataSize())
                      : std::string_view();
    if (IPtr<IPdfArray> chain = DynamicIPtrCast<IPdfArray>(filter)) {
        // An empty filter array means the same as no filter, and Items(0) below needs at least one
        // element.
        if (chain->Count() == 0) return StoredData(*s);
        std::string data = DecodeOneContentFilter(PdfGetName(DR(chain->Items(0))), stored);
        // Filters are undone in array order: for [/ASCII85Decode /FlateDecode] the first call
        // turns the stored text into Flate data, and this loop then inflates it.
        for (int32_t i = 1; i < chain->Count(); ++i)
            data = ApplyOneFilter(PdfGetName(DR(chain->Items(i))), std::move(data));
        return data;
    }
    return DecodeOneContentFilter(PdfGetName(filter), stored);
}

}  // namespace zorva

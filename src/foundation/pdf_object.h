#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/byte_stream.h"
#include "foundation/ref_counted.h"

namespace zorva {

enum class PdfObjKind : int32_t {
    Null = 0,
    Bool = 1,
    Int = 2,
    Real = 3,
    String = 4,  // literal and hexadecimal alike
    Name = 5,
    Array = 6,
    Dict = 7,
    Stream = 8,
    Ref = 9,
};

// Every PDF object of the engine. Scalars are immutable; arrays, dictionaries
// and streams change in place and are shared by every IPtr that holds them.
// Types are told by Kind() or by dynamic cast to an interface.
class IPdfObj : public RefCounted {
public:
    ~IPdfObj() override = default;
    virtual PdfObjKind Kind() const = 0;
    // Writes the object's PDF text to the stream.
    virtual void WritePdf(const IPtr<IPdfStream>& out) = 0;
};

// Scalar values are read through the accessors below. References also
// answer to this interface.
class IPdfRefNums {
public:
    virtual ~IPdfRefNums() = default;
    virtual uint32_t RefObjNum() const = 0;
    virtual uint16_t RefGenNum() const = 0;
};

class IPdfArray : public IPdfObj {
public:
    ~IPdfArray() override = default;
    // Appends the pointer; the element is shared, not copied.
    virtual void Add(const IPtr<IPdfObj>& item) = 0;
    virtual int32_t Count() const = 0;
    // index must lie in 0..Count()-1.
    virtual IPtr<IPdfObj> Items(int32_t index) const = 0;
};

// Entries keep insertion order, which is also their written order. Keys are
// names without the slash, compared byte for byte.
class IPdfDict : public IPdfObj {
public:
    ~IPdfDict() override = default;
    // Replaces the value of a present key in place, else appends an entry.
    virtual void Put(const std::string& key, const IPtr<IPdfObj>& value) = 0;
    // Empty when the key is absent.
    virtual IPtr<IPdfObj> Get(const std::string& key) const = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual int32_t Count() const = 0;
    // index must lie in 0..Count()-1.
    virtual std::string KeyAt(int32_t index) const = 0;
    virtual IPtr<IPdfObj> ValAt(int32_t index) const = 0;
    // Removes the entry, keeping the order of the others; absent keys are ignored.
    virtual void Drop(const std::string& key) = 0;
};

// A stream's bytes as one buffer that never changes once made, so that
// streams holding the same bytes (an object and its copies) share it
// instead of copying it; a new SetData replaces the buffer, never edits it.
using PdfStreamBody = std::shared_ptr<const std::string>;

// A stream is also a dictionary: dictionary operations act on its dictionary.
class IPdfStreamObj : public virtual IPdfDict {
public:
    // Copies the bytes and puts /Length; a null pointer records length 0.
    virtual void SetData(const void* bytes, size_t length) = 0;
    // Takes the bytes from the source's position to its end, leaving the
    // source at its end, and puts /Length.
    virtual void SetData(const IPtr<IPdfStream>& source) = 0;
    // Takes the bytes without copying them (large bodies read from files
    // would otherwise be held twice) and puts /Length.
    virtual void AdoptData(std::string&& bytes) = 0;
    virtual size_t DataSize() const = 0;
    // Null when the stream holds no data; valid until the next SetData.
    virtual const uint8_t* DataPtr() const = 0;
    // The buffer behind DataPtr, null when the stream holds no data.
    virtual PdfStreamBody Body() const = 0;
    // Holds the same bytes as the stream body came from, without copying
    // them, and puts /Length; a null body records length 0.
    virtual void ShareBody(PdfStreamBody body) = 0;
    ~IPdfStreamObj() override = default;
};

// Factories; each result holds the one reference to a new object.
IPtr<IPdfObj> PdfNull();
IPtr<IPdfObj> PdfBool(bool value);
IPtr<IPdfObj> PdfInt(int64_t value);
IPtr<IPdfObj> PdfReal(double value);
IPtr<IPdfObj> PdfLitStr(const std::string& bytes);
IPtr<IPdfObj> PdfHexStr(const std::string& bytes);
// name is given without its slash.
IPtr<IPdfObj> PdfNameObj(const std::string& name);
IPtr<IPdfObj> PdfRef(uint32_t objNum, uint16_t gen);
IPtr<IPdfArray> PdfArray();
IPtr<IPdfDict> PdfDict();
// Empty dictionary (no /Length yet) and no data.
IPtr<IPdfStreamObj> PdfStreamObj();
// The same with room for `room` items or entries, for copies whose size is
// known: growing by doubling leaves up to half of the room unused for the
// life of the object.
IPtr<IPdfArray> PdfArray(size_t room);
IPtr<IPdfDict> PdfDict(size_t room);
IPtr<IPdfStreamObj> PdfStreamObj(size_t room);

// A small integer may be one object shared by every holder (parsers use it
// for values inside containers, where millions of them repeat); others are new.
IPtr<IPdfObj> PdfSharedInt(int64_t value);
// Gives back the room an array, dictionary or stream dictionary reserved
// beyond its entries while it was filled; other objects are left alone.
void PdfShrinkToFit(const IPtr<IPdfObj>& obj);

// Accessors: none follows an indirect reference; each accepts an empty
// pointer and returns its fallback (or "") for objects of another kind.
int64_t PdfGetInt(const IPtr<IPdfObj>& obj, int64_t fallback);  // integers only
double PdfGetReal(const IPtr<IPdfObj>& obj, double fallback);   // integers and reals
bool PdfGetBool(const IPtr<IPdfObj>& obj, bool fallback);
std::string PdfGetStr(const IPtr<IPdfObj>& obj);   // literal or hexadecimal string bytes
std::string PdfGetName(const IPtr<IPdfObj>& obj);  // name without its slash
uint32_t PdfGetRefNum(const IPtr<IPdfObj>& obj);   // a reference's object number, else 0

}  // namespace zorva

/*
 * Finds data providers by name and keeps fetched rows in memory in a compact byte form. A lookup
 * compares names under the registry's mutex and opens the provider after letting it go. The spool
 * cursor encodes each appended row into scratch_, copies it into a block and notes its place in
 * rowStart_; a read finds the row through RowBytes, the cell through CellOffsets, and rebuilds the
 * value with DecodeCell. EncodeCell, SkipCell and DecodeCell share one byte layout, so a change to
 * a tag has to be made in all three.
 */
#include "report/rpt_provider.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "foundation/strings.h"
#include "report/rpt_error.h"

namespace zorva {

void RptSetParam(std::vector<TRptParam>& params, const std::string& name, const TRptValue& value) {
    for (TRptParam& p : params) {
        if (dstr::SameText(p.name, name)) {
            p.value = value;
            return;
        }
    }
    params.push_back(TRptParam{name, value});
}

void TRptProviderRegistry::RegisterProvider(IPtr<IRptDataProvider> provider) {
    if (!provider) return;
    // The name is asked for before the lock is taken, so the provider's ProviderName does not run
    // while the mutex is held.
    const std::string name = provider->ProviderName();
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < names_.size(); ++i) {
        if (dstr::SameText(names_[i], name)) {
            // names_ and providers_ are parallel: index i in one belongs to index i in the other,
            // so both grow together and a replacement touches only the provider.
            providers_[i] = std::move(provider);
            return;
        }
    }
    names_.push_back(name);
    providers_.push_back(std::move(provider));
}

IPtr<IRptDataProvider> TRptProviderRegistry::Find(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < names_.size(); ++i) {
        if (dstr::SameText(names_[i], name)) return providers_[i];
    }
    return nullptr;
}

IPtr<IRptCursor> TRptProviderRegistry::Open(const std::string& name, const std::string& source,
                                            const std::string& query, const std::vector<TRptParam>& params) {
    // Find takes and releases the lock itself, so a slow Open does not hold up other threads, and
    // a provider that calls the registry from its Open does not wait on a mutex its own thread
    // holds.
    IPtr<IRptDataProvider> provider = Find(name);
    if (!provider) {
        throw ERptDataError(4001, "Unknown data provider \"" + name +
                                      "\". Register it first (built-ins: mem, csv, json, xml).");
    }
    return provider->Open(source, query, params);
}

std::vector<std::string> TRptProviderRegistry::Names() {
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
}

namespace {

// One tag byte per cell; the common canonical values (what RVInt, RVStr and
// their siblings make) take only the bytes they need, anything else is kept
// field by field so every value reads back exactly as it was stored.
enum : uint8_t {
    kCellNull = 0,
    kCellFalse = 1,
    kCellTrue = 2,
    kCellInt = 3,         // zigzag varint
    kCellFloat = 4,       // eight bytes
    kCellFloatWhole = 5,  // a float holding a whole number: zigzag varint
    kCellDate = 6,
    kCellDateWhole = 7,
    kCellStr = 8,   // varint length, then the bytes
    kCellFull = 9,  // kind (4 bytes), boolean (1), integer (8), number (8), text as kCellStr
};

// Rows go into blocks of this size; a larger row gets a block of its own.
constexpr size_t kSpoolBlock = 64 * 1024;
// Whole floats up to this magnitude convert to int64 and back exactly.
constexpr double kWholeLimit = 9007199254740992.0;  // 2^53

// Writes seven bits per byte, lowest first, with the high bit set on every byte but the last. 300
// becomes 0xAC 0x02; values below 128 take one byte.
void PutVarint(std::vector<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

// Leaves p on the byte after the varint. The loop ends only at a byte below 0x80, so p must stand
// at the start of something PutVarint wrote.
uint64_t GetVarint(const uint8_t*& p) {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = *p++;
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (b < 0x80) return v;
    }
}

// Interleaves negative and positive numbers so that small magnitudes give short varints: 0, -1, 1,
// -2 become 0, 1, 2, 3. The shift is done unsigned, so no int64 value overflows.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ (v < 0 ? ~uint64_t{0} : uint64_t{0}); }

// The low bit becomes a mask of all zeros or all ones: 3 gives 1 ^ -1, which is -2.
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// Writes the value in the machine's own byte order, which is enough because GetRaw reads it back
// from memory in the same process.
template <typename T>
void PutRaw(std::vector<uint8_t>& out, T v) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Cells follow each other without padding, so p may be unaligned; memcpy reads the value where a
// cast pointer could not.
template <typename T>
T GetRaw(const uint8_t*& p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    return v;
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
    PutVarint(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

// Compares the bits, not the value: negative zero equals 0.0 but has its sign bit set, and
// treating it as zero would lose that sign.
bool ZeroNumber(double d) { return std::bit_cast<uint64_t>(d) == 0; }

// A float or date serial that survives a trip through int64: finite, whole,
// within 2^53 and not negative zero.
bool IsWhole(double d) {
    // Negative zero is refused because int64 has only one zero. 3.0 passes; 2.5, infinity and 2^53
    // + 2 do not.
    return std::isfinite(d) && std::fabs(d) <= kWholeLimit && std::trunc(d) == d &&
           !(d == 0.0 && std::signbit(d));
}

// A short form is used only when the fields its kind does not need hold their defaults, because
// DecodeCell cannot restore them. The integer 5 becomes the tag and the byte 10; the same integer
// with text beside it goes to the full form at the end.
void EncodeCell(std::vector<uint8_t>& out, const TRptValue& v) {
    const bool noBool = !v.boolean, noInt = v.integer == 0, noNumber = ZeroNumber(v.number),
               noText = v.text.empty();
    switch (v.kind) {
        case kRptVNull:
            if (noBool && noInt && noNumber && noText) {
                out.push_back(kCellNull);
                return;
            }
            break;
        case kRptVBool:
            if (noInt && noNumber && noText) {
                out.push_back(v.boolean ? kCellTrue : kCellFalse);
                return;
            }
            break;
        case kRptVInt:
            if (noBool && noNumber && noText) {
                out.push_back(kCellInt);
                PutVarint(out, ZigZag(v.integer));
                return;
            }
            break;
        case kRptVFloat:
        case kRptVDate:
            if (noBool && noInt && noText) {
                const bool date = v.kind == kRptVDate;
                // Whole numbers are usually shorter as varints: 1000000.0 takes three bytes after
                // the tag instead of eight.
                if (IsWhole(v.number)) {
                    out.push_back(date ? kCellDateWhole : kCellFloatWhole);
                    PutVarint(out, ZigZag(static_cast<int64_t>(v.number)));
                } else {
                    out.push_back(date ? kCellDate : kCellFloat);
                    PutRaw(out, v.number);
                }
                return;
            }
            break;
        case kRptVStr:
            if (noBool && noInt && noNumber) {
                out.push_back(kCellStr);
                PutText(out, v.text);
                return;
            }
            break;
    }
    // Reached by the breaks above and by a kind the switch does not list, which survives because
    // the kind itself is stored. The order of these writes is the order DecodeCell reads.
    out.push_back(kCellFull);
    PutRaw(out, static_cast<int32_t>(v.kind));
    out.push_back(v.boolean ? 1 : 0);
    PutRaw(out, v.integer);
    PutRaw(out, v.number);
    PutText(out, v.text);
}

// Moves p past one cell.
void SkipCell(const uint8_t*& p) {
    switch (*p++) {
        case kCellInt:
        case kCellFloatWhole:
        case kCellDateWhole:
            GetVarint(p);
            break;
        case kCellFloat:
        case kCellDate:
            p += sizeof(double);
            break;
        case kCellFull:
            // The fixed part of a full cell is 4 + 1 + 8 + 8 = 21 bytes; its text has the same
            // layout as a string cell, hence the fall through.
            p += sizeof(int32_t) + 1 + sizeof(int64_t) + sizeof(double);
            [[fallthrough]];
        case kCellStr:
            // GetVarint first moves p past the length, and only then is the length added, so p
            // lands just after the text.
            p += GetVarint(p);
            break;
        // Null, false and true are a tag alone, and p has already passed it.
        default:
            break;
    }
}

// Reverses EncodeCell. p is a copy, so the caller's pointer does not move, and text is copied out,
// so the result does not refer to the block.
TRptValue DecodeCell(const uint8_t* p) {
    const uint8_t tag = *p++;
    switch (tag) {
        case kCellFalse:
        case kCellTrue:
            return RVBool(tag == kCellTrue);
        case kCellInt:
            return RVInt(UnZigZag(GetVarint(p)));
        case kCellFloat:
            return RVFloat(GetRaw<double>(p));
        case kCellFloatWhole:
            return RVFloat(static_cast<double>(UnZigZag(GetVarint(p))));
        case kCellDate:
            return RVDate(GetRaw<double>(p));
        case kCellDateWhole:
            return RVDate(static_cast<double>(UnZigZag(GetVarint(p))));
        case kCellStr: {
            const size_t n = GetVarint(p);
            return RVStr(std::string(reinterpret_cast<const char*>(p), n));
        }
        case kCellFull: {
            TRptValue v;
            v.kind = static_cast<TRptValueKind>(GetRaw<int32_t>(p));
            v.boolean = *p++ != 0;
            v.integer = GetRaw<int64_t>(p);
            v.number = GetRaw<double>(p);
            const size_t n = GetVarint(p);
            v.text.assign(reinterpret_cast<const char*>(p), n);
            return v;
        }
        default:
            return RVNull();
    }
}

}  // namespace

IPtr<TRptSpoolCursor> TRptSpoolCursor::CreateEmpty(const std::vector<TRptFieldDef>& schema) {
    IPtr<TRptSpoolCursor> cursor(new TRptSpoolCursor());
    cursor->schema_ = schema;
    return cursor;
}

// Takes the rows from where the source stands to its end and keeps no reference to it. position_
// stays at -1, so the first Fetch delivers row 0.
TRptSpoolCursor::TRptSpoolCursor(IRptCursor& source) : schema_(source.Schema()) {
    const int32_t width = static_cast<int32_t>(schema_.size());
    std::vector<TRptValue> row;
    while (source.Fetch()) {
        row.clear();
        row.reserve(schema_.size());
        for (int32_t c = 0; c < width; ++c) row.push_back(source.GetValue(c));
        AppendRow(row);
    }
}

std::vector<TRptFieldDef> TRptSpoolCursor::Schema() { return schema_; }

bool TRptSpoolCursor::Fetch() {
    // At the end position_ stays on the last row, so repeated calls go on returning false, and a
    // row appended later would be the next one delivered.
    if (position_ + 1 < count_) {
        ++position_;
        return true;
    }
    return false;
}

TRptValue TRptSpoolCursor::GetValue(int32_t column) {
    // Catches a read before the first Fetch, where position_ is -1, and one after a Seek past the
    // last row.
    if (position_ < 0 || position_ >= count_) throw ERptDataError(4006, "GetValue outside a fetched row");
    if (column < 0 || static_cast<size_t>(column) >= schema_.size())
        throw ERptDataError(4004, "Field index out of range");
    return DecodeCell(RowBytes(position_) + CellOffsets(position_)[static_cast<size_t>(column)]);
}

bool TRptSpoolCursor::CanRewind() { return true; }

void TRptSpoolCursor::Rewind() { position_ = -1; }

void TRptSpoolCursor::AppendRow(const std::vector<TRptValue>& values) {
    if (count_ == std::numeric_limits<int32_t>::max()) throw ERptDataError(4006, "Too many rows");
    // Rows of another width are cut or padded with nulls, so every stored row
    // matches the schema and reads stay in bounds.
    scratch_.clear();
    const size_t width = schema_.size();
    for (size_t c = 0; c < width; ++c) {
        if (c < values.size())
            EncodeCell(scratch_, values[c]);
        else
            scratch_.push_back(kCellNull);
    }
    const size_t n = scratch_.size();
    // CellOffsets keeps offsets inside a row as 32-bit numbers, so a row must fit that range.
    if (n > std::numeric_limits<uint32_t>::max()) throw ERptDataError(4006, "Row too large");
    // A block is filled only within the capacity it reserved, so its bytes do not move; a row that
    // does not fit starts a new block and leaves the rest of the old one unused.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < n) {
        if (blocks_.size() > std::numeric_limits<uint32_t>::max()) throw ERptDataError(4006, "Too many rows");
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(kSpoolBlock, n));
    }
    std::vector<uint8_t>& block = blocks_.back();
    // Capacity goes 0, 16, 48, 112 and so on, so growth costs little per row.
    if (static_cast<size_t>(count_) >= rowStart_.size()) rowStart_.resize(rowStart_.size() * 2 + 16);
    // The offset is taken before the bytes are inserted, while block.size() is still the row's
    // start. Block 2 at offset 100 is stored as 0x200000064.
    rowStart_[static_cast<size_t>(count_)] = (static_cast<uint64_t>(blocks_.size() - 1) << 32) | block.size();
    block.insert(block.end(), scratch_.begin(), scratch_.end());
    // Raised last, so an exception in an earlier step leaves the stored rows and their count as
    // they were.
    ++count_;
}

int32_t TRptSpoolCursor::RowCount() const { return count_; }

TRptValue TRptSpoolCursor::RowValue(int32_t row, int32_t column) const {
    if (row < 0 || row >= count_) throw ERptDataError(4006, "Row index out of range");
    if (column < 0 || static_cast<size_t>(column) >= schema_.size())
        throw ERptDataError(4004, "Field index out of range");
    return DecodeCell(RowBytes(row) + CellOffsets(row)[static_cast<size_t>(column)]);
}

// Does no range check; its callers have tested the row against count_.
const uint8_t* TRptSpoolCursor::RowBytes(int32_t row) const {
    const uint64_t start = rowStart_[static_cast<size_t>(row)];
    return blocks_[static_cast<size_t>(start >> 32)].data() + (start & 0xFFFFFFFFu);
}

const std::vector<uint32_t>& TRptSpoolCursor::CellOffsets(int32_t row) const {
    // Cells vary in length, so a column is found only by walking the row. Stored rows do not
    // change, so the offsets stay right for offsetsRow_, and -1 matches no stored row. Const reads
    // update this cache too.
    if (offsetsRow_ != row) {
        offsets_.resize(schema_.size());
        const uint8_t* first = RowBytes(row);
        const uint8_t* p = first;
        // For the integer 5, the text "ab" and a null, the offsets are 0, 2 and 6: tag and one
        // byte, then tag, length and two bytes.
        for (uint32_t& offset : offsets_) {
            offset = static_cast<uint32_t>(p - first);
            SkipCell(p);
        }
        offsetsRow_ = row;
    }
    return offsets_;
}

void TRptSpoolCursor::Seek(int32_t row) {
    // position is row - 1; clamp so the arithmetic cannot overflow.
    position_ = row <= 0 ? -1 : row - 1;
}

size_t TRptSpoolCursor::RowCapacity() const { return rowStart_.size(); }

}  // namespace zorva

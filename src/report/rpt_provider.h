#pragma once

// How a report reads rows: a provider turns a source and a query into a
// cursor; the registry finds providers by name; the spool cursor keeps rows
// in memory so they can be rewound, sought and read at random.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/ref_counted.h"
#include "report/rpt_value.h"

namespace zorva {

struct TRptFieldDef {
    std::string name;                // UTF-8
    TRptValueKind kind = kRptVNull;  // null: each value carries its own kind
};

struct TRptParam {
    std::string name;  // UTF-8
    TRptValue value;
};

// Replaces the value of the parameter whose name matches in any ASCII letter
// case (its first spelling stays), else appends one.
void RptSetParam(std::vector<TRptParam>& params, const std::string& name, const TRptValue& value);

class IRptCursor : public RefCounted {
public:
    ~IRptCursor() override = default;
    virtual std::vector<TRptFieldDef> Schema() = 0;
    // Moves to the next row; false at the end.
    virtual bool Fetch() = 0;
    // Valid only after a Fetch that returned true.
    virtual TRptValue GetValue(int32_t column) = 0;
    virtual bool CanRewind() = 0;
    // Goes back before the first row.
    virtual void Rewind() = 0;
};

class IRptDataProvider : public RefCounted {
public:
    ~IRptDataProvider() override = default;
    virtual std::string ProviderName() = 0;
    // Raises ERptDataError when the source cannot be opened.
    virtual IPtr<IRptCursor> Open(const std::string& source, const std::string& query,
                                  const std::vector<TRptParam>& params) = 0;
};

// Providers by name, compared ASCII case-insensitively. Registering and
// finding may run on any thread; a provider's Open runs outside the lock.
class TRptProviderRegistry {
public:
    // Replaces a provider of the same name (the first-registered spelling of
    // the name stays) or appends it.
    void RegisterProvider(IPtr<IRptDataProvider> provider);
    // Null when no provider has that name.
    IPtr<IRptDataProvider> Find(const std::string& name);
    // Raises 4001 for an unknown name; the provider's errors pass through.
    IPtr<IRptCursor> Open(const std::string& name, const std::string& source, const std::string& query,
                          const std::vector<TRptParam>& params);
    // The registered names in registration order.
    std::vector<std::string> Names();

private:
    std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<IPtr<IRptDataProvider>> providers_;
};

// Rows kept in memory. Filled completely before it is handed out; only the
// position changes afterwards.
class TRptSpoolCursor : public IRptCursor {
public:
    static IPtr<TRptSpoolCursor> CreateEmpty(const std::vector<TRptFieldDef>& schema);
    // Reads every row of the source, so a forward-only cursor becomes
    // rewindable.
    explicit TRptSpoolCursor(IRptCursor& source);

    std::vector<TRptFieldDef> Schema() override;
    bool Fetch() override;
    TRptValue GetValue(int32_t column) override;
    bool CanRewind() override;
    void Rewind() override;

    // The row must have the schema's width.
    void AppendRow(const std::vector<TRptValue>& values);
    int32_t RowCount() const;
    // Independent of the position; raises 4006 for a row out of range.
    TRptValue RowValue(int32_t row, int32_t column) const;
    // The next Fetch delivers `row`.
    void Seek(int32_t row);
    // Slots reserved for rows (grows to twice plus 16).
    size_t RowCapacity() const;

private:
    TRptSpoolCursor() = default;
    // Byte offsets of every cell of a stored row, relative to the row's
    // first byte; kept for the last row asked, so reading a row's columns in
    // turn decodes it once.
    const std::vector<uint32_t>& CellOffsets(int32_t row) const;
    const uint8_t* RowBytes(int32_t row) const;

    std::vector<TRptFieldDef> schema_;
    // Rows are encoded cell after cell (a tag byte, then a varint, eight
    // bytes or a length and the text) into blocks of bytes that never move;
    // rowStart_ holds (block << 32) | offset for each slot, and its length is
    // the row capacity.
    std::vector<std::vector<uint8_t>> blocks_;
    std::vector<uint64_t> rowStart_;
    std::vector<uint8_t> scratch_;
    int32_t count_ = 0;
    int32_t position_ = -1;
    mutable int32_t offsetsRow_ = -1;
    mutable std::vector<uint32_t> offsets_;
};

}  // namespace zorva

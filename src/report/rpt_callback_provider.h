#pragma once

// A data provider the host implements through a table of function pointers.
// The provider opens host cursors; each host cursor is read through a
// TCallbackCursor, which closes it once when the last reference goes.

#include <cstdint>
#include <string>
#include <vector>

#include "report/rpt_provider.h"
#include "zorva/rpt.h"

namespace zorva {

// The host's table, with the layout the public header fixes.
using TRptProviderVTable = ZorvaRptProviderVTable;
static_assert(sizeof(TRptProviderVTable) == 72 && offsetof(TRptProviderVTable, close) == 64);
static_assert(sizeof(ZorvaRptField) == 68 && offsetof(ZorvaRptField, kind) == 64);

// Records of the field buffer a schema call fills.
constexpr int32_t kRptCallbackSchemaCapacity = 256;

class TCallbackCursor : public IRptCursor {
public:
    // Reads the schema at once. When the host's schema call fails (4002)
    // the host cursor is closed before the error propagates, as nothing
    // else could close it.
    TCallbackCursor(const TRptProviderVTable& vtable, void* handle);
    ~TCallbackCursor() override;
    TCallbackCursor(const TCallbackCursor&) = delete;
    TCallbackCursor& operator=(const TCallbackCursor&) = delete;

    std::vector<TRptFieldDef> Schema() override;
    bool Fetch() override;
    // The column goes to the host unchecked; a string is copied at once.
    TRptValue GetValue(int32_t column) override;
    bool CanRewind() override;
    void Rewind() override;

private:
    void ReadSchema();
    void CloseHandle() noexcept;

    TRptProviderVTable vtable_;
    void* handle_;
    std::vector<TRptFieldDef> schema_;
};

class TRptCallbackProvider : public IRptDataProvider {
public:
    // Keeps a copy of the table; `user` stays the host's and goes only to open.
    TRptCallbackProvider(const std::string& name, const TRptProviderVTable& vtable, void* user);

    std::string ProviderName() override;
    // Raises 4002 when the host's open fails or sets no cursor.
    IPtr<IRptCursor> Open(const std::string& source, const std::string& query,
                          const std::vector<TRptParam>& params) override;

private:
    std::string name_;
    TRptProviderVTable vtable_;
    void* user_;
};

}  // namespace zorva

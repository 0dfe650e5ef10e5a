#pragma once

// The built-in provider "mem": datasets that code embedding the engine builds
// in memory and registers by name. A dataset holds typed fields and either
// stored rows or a row function that produces rows on demand.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "report/rpt_provider.h"

namespace zorva {

// Fills `row` (already sized to the field count, all null) with row `index`;
// false when there is no such row.
using TRptMemRowFunc = bool (*)(void* user, int32_t index, std::vector<TRptValue>& row);

// A plain object, not reference-counted: a registered dataset must outlive
// every cursor over it, and must not change while a cursor reads it.
class TRptMemDataset {
public:
    // Raises 4005 once rows were added.
    void DefineField(const std::string& name, TRptValueKind kind);
    // Raises 4005 when the row's width differs from the field count.
    void AddRow(const std::vector<TRptValue>& values);
    // A null function makes the dataset read its stored rows again.
    void SetVirtual(TRptMemRowFunc function, void* user);
    int32_t RowCount() const;
    IPtr<IRptCursor> CreateCursor();

    const std::vector<TRptFieldDef>& Fields() const { return fields_; }
    bool IsVirtual() const { return rowFunc_ != nullptr; }
    const TRptValue& StoredValue(int32_t row, int32_t column) const;
    bool CallRowFunc(int32_t index, std::vector<TRptValue>& row) const;

private:
    std::vector<TRptFieldDef> fields_;
    std::vector<std::vector<TRptValue>> rows_;
    int32_t count_ = 0;
    TRptMemRowFunc rowFunc_ = nullptr;
    void* user_ = nullptr;
};

// Reads one dataset it borrows; rewindable in both modes.
class TMemCursor : public IRptCursor {
public:
    explicit TMemCursor(TRptMemDataset& dataset);

    std::vector<TRptFieldDef> Schema() override;
    bool Fetch() override;
    // Raises 4004 for a column outside the fields, 4006 before the first row
    // or after the end.
    TRptValue GetValue(int32_t column) override;
    bool CanRewind() override;
    void Rewind() override;

private:
    TRptMemDataset& dataset_;
    int32_t position_ = -1;
    std::vector<TRptValue> rowBuffer_;
    bool ended_ = false;
};

class TRptMemProvider : public IRptDataProvider {
public:
    TRptMemProvider() = default;
    TRptMemProvider(const TRptMemProvider&) = delete;
    TRptMemProvider& operator=(const TRptMemProvider&) = delete;
    // Destroys the datasets registered as owned.
    ~TRptMemProvider() override;

    // Names compare ASCII case-insensitively; a registered name keeps its
    // first spelling. Replacing an owned dataset destroys it.
    void RegisterDataset(const std::string& name, TRptMemDataset* dataset, bool owned);
    std::string ProviderName() override;
    // The dataset named by source; the query and parameters are not used.
    // Raises 4002 when no dataset has that name.
    IPtr<IRptCursor> Open(const std::string& source, const std::string& query,
                          const std::vector<TRptParam>& params) override;

private:
    std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<TRptMemDataset*> datasets_;
    std::vector<bool> owned_;
};

}  // namespace zorva

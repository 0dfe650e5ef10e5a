#include "report/rpt_provider.h"

#include <algorithm>
#include <cstddef>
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
    const std::string name = provider->ProviderName();
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < names_.size(); ++i) {
        if (dstr::SameText(names_[i], name)) {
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

IPtr<TRptSpoolCursor> TRptSpoolCursor::CreateEmpty(const std::vector<TRptFieldDef>& schema) {
    IPtr<TRptSpoolCursor> cursor(new TRptSpoolCursor());
    cursor->schema_ = schema;
    return cursor;
}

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
    if (position_ + 1 < count_) {
        ++position_;
        return true;
    }
    return false;
}

TRptValue TRptSpoolCursor::GetValue(int32_t column) {
    if (position_ < 0 || position_ >= count_) throw ERptDataError(4006, "GetValue outside a fetched row");
    const auto& row = rows_[static_cast<size_t>(position_)];
    if (column < 0 || static_cast<size_t>(column) >= schema_.size() ||
        static_cast<size_t>(column) >= row.size())
        throw ERptDataError(4004, "Field index out of range");
    return row[static_cast<size_t>(column)];
}

bool TRptSpoolCursor::CanRewind() { return true; }

void TRptSpoolCursor::Rewind() { position_ = -1; }

void TRptSpoolCursor::AppendRow(const std::vector<TRptValue>& values) {
    if (count_ == std::numeric_limits<int32_t>::max()) throw ERptDataError(4006, "Too many rows");
    if (static_cast<size_t>(count_) >= rows_.size()) rows_.resize(rows_.size() * 2 + 16);
    // Rows of another width are cut or padded with nulls, so every stored row
    // matches the schema and reads stay in bounds.
    std::vector<TRptValue>& slot = rows_[static_cast<size_t>(count_)];
    slot.assign(values.begin(),
                values.begin() + static_cast<ptrdiff_t>(std::min(values.size(), schema_.size())));
    slot.resize(schema_.size());
    ++count_;
}

int32_t TRptSpoolCursor::RowCount() const { return count_; }

TRptValue TRptSpoolCursor::RowValue(int32_t row, int32_t column) const {
    if (row < 0 || row >= count_) throw ERptDataError(4006, "Row index out of range");
    if (column < 0 || static_cast<size_t>(column) >= schema_.size())
        throw ERptDataError(4004, "Field index out of range");
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void TRptSpoolCursor::Seek(int32_t row) {
    // position is row - 1; clamp so the arithmetic cannot overflow.
    position_ = row <= 0 ? -1 : row - 1;
}

size_t TRptSpoolCursor::RowCapacity() const { return rows_.size(); }

}  // namespace zorva

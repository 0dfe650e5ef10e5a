/*
 * Serves report rows from memory. A dataset gets its fields first, then rows from storage or from
 * a row function, and is registered with the provider under a name; Open looks that name up and
 * returns a cursor that borrows the dataset. Fetch and GetValue ask the dataset for its mode and
 * either index the stored rows or use a buffer refilled through the row function. The provider's
 * mutex guards its name table, not the datasets or the cursors.
 */
#include "report/rpt_mem_provider.h"

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "report/rpt_error.h"

namespace zorva {

void TRptMemDataset::DefineField(const std::string& name, TRptValueKind kind) {
    if (count_ > 0) throw ERptDataError(4005, "DefineField after rows were added");
    fields_.push_back(TRptFieldDef{name, kind});
}

// The width check lets StoredValue index a row by any valid field number without a test of its
// own.
void TRptMemDataset::AddRow(const std::vector<TRptValue>& values) {
    if (values.size() != fields_.size())
        throw ERptDataError(
            4005, Format("AddRow: %d values for %d fields",
                         {static_cast<int64_t>(values.size()), static_cast<int64_t>(fields_.size())}));
    // rows_ grows ahead of need (0, 16, 48, 112 slots), so count_, not rows_.size(), is the number
    // of real rows.
    if (static_cast<size_t>(count_) >= rows_.size()) rows_.resize(rows_.size() * 2 + 16);
    rows_[static_cast<size_t>(count_)] = values;
    ++count_;
}

void TRptMemDataset::SetVirtual(TRptMemRowFunc function, void* user) {
    rowFunc_ = function;
    user_ = function ? user : nullptr;
}

int32_t TRptMemDataset::RowCount() const { return count_; }

IPtr<IRptCursor> TRptMemDataset::CreateCursor() { return IPtr<IRptCursor>(new TMemCursor(*this)); }

const TRptValue& TRptMemDataset::StoredValue(int32_t row, int32_t column) const {
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

// Calls through rowFunc_ without a null test, so callers check IsVirtual first, as Fetch does.
bool TRptMemDataset::CallRowFunc(int32_t index, std::vector<TRptValue>& row) const {
    return rowFunc_(user_, index, row);
}

TMemCursor::TMemCursor(TRptMemDataset& dataset) : dataset_(dataset) {}

std::vector<TRptFieldDef> TMemCursor::Schema() { return dataset_.Fields(); }

bool TMemCursor::Fetch() {
    if (!dataset_.IsVirtual()) {
        if (position_ + 1 >= dataset_.RowCount()) return false;
        ++position_;
        return true;
    }
    // Once the row function has reported the end it is not called again until Rewind.
    if (ended_) return false;
    ++position_;
    const size_t width = dataset_.Fields().size();
    // Clearing the buffer keeps values of the previous row out of fields the function leaves
    // unset.
    rowBuffer_.assign(width, TRptValue{});
    const bool more = dataset_.CallRowFunc(position_, rowBuffer_);
    // A function that resized the buffer still yields exactly one value per field.
    rowBuffer_.resize(width);
    if (!more) ended_ = true;
    return more;
}

TRptValue TMemCursor::GetValue(int32_t column) {
    if (column < 0 || static_cast<size_t>(column) >= dataset_.Fields().size())
        throw ERptDataError(4004, "Field index out of range");
    if (dataset_.IsVirtual()) {
        if (position_ < 0 || ended_ || static_cast<size_t>(column) >= rowBuffer_.size())
            throw ERptDataError(4006, "GetValue outside a fetched row");
        return rowBuffer_[static_cast<size_t>(column)];
    }
    if (position_ < 0 || position_ >= dataset_.RowCount())
        throw ERptDataError(4006, "GetValue outside a fetched row");
    return dataset_.StoredValue(position_, column);
}

bool TMemCursor::CanRewind() { return true; }

// The next Fetch moves to row 0 again. The old buffer may stay, since GetValue refuses a negative
// position.
void TMemCursor::Rewind() {
    position_ = -1;
    ended_ = false;
}

TRptMemProvider::~TRptMemProvider() {
    for (size_t i = 0; i < datasets_.size(); ++i)
        if (owned_[i]) delete datasets_[i];
}

// names_, datasets_ and owned_ are parallel: one index describes one registration, so they must
// grow together.
void TRptMemProvider::RegisterDataset(const std::string& name, TRptMemDataset* dataset, bool owned) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < names_.size(); ++i) {
        if (!dstr::SameText(names_[i], name)) continue;
        // Registering the object a name already holds must not free it.
        if (owned_[i] && datasets_[i] != dataset) delete datasets_[i];
        datasets_[i] = dataset;
        owned_[i] = owned;
        return;
    }
    names_.push_back(name);
    datasets_.push_back(dataset);
    owned_.push_back(owned);
}

std::string TRptMemProvider::ProviderName() { return "mem"; }

IPtr<IRptCursor> TRptMemProvider::Open(const std::string& source, const std::string& /*query*/,
                                       const std::vector<TRptParam>& /*params*/) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < names_.size(); ++i) {
        if (!dstr::SameText(names_[i], source)) continue;
        // A name registered with no dataset reads as not registered.
        if (!datasets_[i]) break;
        // The lock ends with this return, and the cursor keeps only a reference to the dataset.
        return IPtr<IRptCursor>(new TMemCursor(*datasets_[i]));
    }
    throw ERptDataError(4002, "Memory dataset \"" + source + "\" is not registered");
}

}  // namespace zorva

/*
 * Reads rows from a cursor, caches the current one and serves base, calculated, aggregate and
 * lookup fields through one index range. Rows of a forward-only cursor are copied into accum_ as
 * they pass; AdoptAccum drains the rest and makes that copy both cursor and spool, which
 * rewinding, key partitions and lookups rely on. Each successful Fetch updates the cached row,
 * then the aggregates unless they are manual, then re-keys the linked details. Expressions are
 * evaluated by the context, which calls back into GetFieldValue, so field reads can nest.
 */
#include "report/rpt_dataset.h"

#include <utility>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "report/rpt_data_context.h"
#include "report/rpt_error.h"

namespace zorva {

TRptDataset::TRptDataset(TRptDataContext* context, IPtr<IRptCursor> cursor)
    : context_(context), cursor_(std::move(cursor)) {
    if (!cursor_) throw ERptDataError(4004, "Dataset without a cursor");
    schema_ = cursor_->Schema();
    spool_ = DynamicIPtrCast<TRptSpoolCursor>(cursor_);
    // Until AdoptAccum runs, exactly one of spool_ and accum_ is set; a null spool_ means the
    // source has not been fully copied yet.
    if (!spool_) accum_ = TRptSpoolCursor::CreateEmpty(schema_);
}

TRptDataset::~TRptDataset() = default;

bool TRptDataset::Fetch() {
    if (partitioned_) {
        // A detail reads only the spool rows of its active key.
        if (partPos_ + 1 >= static_cast<int32_t>(partRows_.size())) {
            atEnd_ = true;
            return false;
        }
        ++partPos_;
        // Seek places the spool so that the Fetch below returns exactly this row.
        spool_->Seek(partRows_[static_cast<size_t>(partPos_)]);
    }
    if (!cursor_->Fetch()) {
        atEnd_ = true;
        return false;
    }
    // The row is built aside and moved in when complete, so an error while reading a value keeps
    // the previous one.
    std::vector<TRptValue> row;
    row.reserve(schema_.size());
    for (size_t i = 0; i < schema_.size(); ++i) row.push_back(cursor_->GetValue(static_cast<int32_t>(i)));
    if (!spool_ && accum_) accum_->AppendRow(row);
    currentRow_ = std::move(row);
    atEnd_ = false;
    ++rowNo_;
    // The aggregate programs read their fields through currentRow_, so this has to follow the
    // assignment above.
    if (!manualAggregates_) AdvanceAggregates();
    // Details follow the fetched row, never an override row.
    for (size_t i = 0; i < details_.size(); ++i)
        details_[i]->ActivateForKey(KeyOf(currentRow_[static_cast<size_t>(masterKeyFields_[i])]));
    return true;
}

// Does nothing once a spool exists. The rows drained here go to the spool alone: the current row,
// the row number and the aggregates do not change.
void TRptDataset::AdoptAccum() {
    if (spool_) return;
    const size_t width = schema_.size();
    while (cursor_->Fetch()) {
        std::vector<TRptValue> row;
        row.reserve(width);
        for (size_t i = 0; i < width; ++i) row.push_back(cursor_->GetValue(static_cast<int32_t>(i)));
        accum_->AppendRow(row);
    }
    spool_ = accum_;
    cursor_ = accum_;
    accum_.reset();
    // Before the switch rowNo_ equals the number of rows fetched. After 3 fetches this seeks to
    // zero-based row 3, so the next Fetch delivers the fourth row as if nothing had been drained.
    spool_->Seek(rowNo_);
}

// Resets the position only. The cached row stays until the next Fetch, and aggregates keep their
// totals unless the caller resets them.
void TRptDataset::Rewind() {
    if (partitioned_) {
        partPos_ = -1;  // the same partition is read again
    } else {
        if (!spool_) AdoptAccum();
        cursor_->Rewind();
    }
    rowNo_ = 0;
    atEnd_ = false;
}

void TRptDataset::EnsureSpool() { AdoptAccum(); }

std::vector<TRptValue> TRptDataset::CurrentRowCopy() const { return currentRow_; }

void TRptDataset::SetOverrideRow(const std::vector<TRptValue>& values) { overrideRow_ = values; }

int32_t TRptDataset::BaseFieldCount() const { return static_cast<int32_t>(schema_.size()); }

int32_t TRptDataset::TotalFieldCount() const {
    return static_cast<int32_t>(schema_.size() + calcFields_.size() + aggFields_.size() +
                                lookupFields_.size());
}

// Walks the groups in the same order as FieldName and GetFieldValue; the three must agree or an
// index would reach a different field. With equal names the earliest group wins.
int32_t TRptDataset::FieldIndex(const std::string& name) const {
    int32_t index = 0;
    for (const TRptFieldDef& f : schema_) {
        if (dstr::SameText(f.name, name)) return index;
        ++index;
    }
    for (const TCalcField& f : calcFields_) {
        if (dstr::SameText(f.name, name)) return index;
        ++index;
    }
    for (const TAggField& f : aggFields_) {
        if (dstr::SameText(f.name, name)) return index;
        ++index;
    }
    for (const TLookupField& f : lookupFields_) {
        if (dstr::SameText(f.name, name)) return index;
        ++index;
    }
    return -1;
}

std::string TRptDataset::FieldName(int32_t index) const {
    if (index < 0) return {};
    size_t i = static_cast<size_t>(index);
    if (i < schema_.size()) return schema_[i].name;
    // Each subtraction makes the index relative to the next group. With 4 base and 2 calculated
    // fields, index 5 becomes 1, the second calculated field.
    i -= schema_.size();
    if (i < calcFields_.size()) return calcFields_[i].name;
    i -= calcFields_.size();
    if (i < aggFields_.size()) return aggFields_[i].name;
    i -= aggFields_.size();
    if (i < lookupFields_.size()) return lookupFields_[i].name;
    return {};
}

TRptValue TRptDataset::GetFieldValue(int32_t index) {
    if (index < 0) throw ERptDataError(4004, "Negative field index");
    size_t i = static_cast<size_t>(index);
    if (i < schema_.size()) {
        // A row shorter than the schema (an override from elsewhere) reads
        // as null rather than past its end.
        const std::vector<TRptValue>& row = overrideRow_.empty() ? currentRow_ : overrideRow_;
        return i < row.size() ? row[i] : RVNull();
    }
    i -= schema_.size();
    if (i < calcFields_.size()) {
        // The flag is set while the field's program runs. If A reads B and B reads A, the second
        // request for A finds it set and raises an error instead of recursing without end.
        if (calcBusy_[i])
            throw ERptDataError(4004, "Circular calculated field \"" + calcFields_[i].name + "\"");
        calcBusy_[i] = true;
        try {
            TRptValue v = context_->EvalProgram(*calcFields_[i].program);
            calcBusy_[i] = false;
            return v;
        } catch (...) {
            // Cleared on failure too, or each later read of this field would be reported as
            // circular.
            calcBusy_[i] = false;
            throw;
        }
    }
    i -= calcFields_.size();
    if (i < aggFields_.size()) return aggFields_[i].aggregator->Value();
    i -= aggFields_.size();
    if (i < lookupFields_.size()) return LookupValue(lookupFields_[i]);
    throw ERptDataError(4004, "Field index out of range");
}

TRptValue TRptDataset::ValueByName(const std::string& name) {
    const int32_t index = FieldIndex(name);
    if (index < 0) throw ERptDataError(4004, "Unknown field \"" + name + "\"");
    return GetFieldValue(index);
}

// The name is checked before compiling, because compiling can add inline aggregate fields to the
// default dataset and a refused name should leave none behind.
std::unique_ptr<TRptExprProgram> TRptDataset::CompileForField(const std::string& name,
                                                              const std::string& expression) {
    if (FieldIndex(name) >= 0) throw ERptDataError(4004, "Duplicate field name \"" + name + "\"");
    return context_->CompileExpr(expression);
}

void TRptDataset::AddCalcField(const std::string& name, const std::string& expression) {
    std::unique_ptr<TRptExprProgram> program = CompileForField(name, expression);
    calcFields_.push_back(TCalcField{name, std::move(program)});
    // Keeps one flag per calculated field. It also clears them all, so fields must not be added
    // while one is being evaluated.
    calcBusy_.assign(calcFields_.size(), false);
}

void TRptDataset::AddAggregate(const std::string& name, TRptAggKind kind, const std::string& expression) {
    std::unique_ptr<TRptExprProgram> program = CompileForField(name, expression);
    aggFields_.push_back(
        TAggField{name, std::make_unique<TRptAggregator>(kind), std::move(program), kind, {}, 0});
}

int32_t TRptDataset::AddAggregateProg(const std::string& name, TRptAggKind kind,
                                      std::unique_ptr<TRptExprProgram> program, const std::string& inlineText,
                                      int32_t scope) {
    aggFields_.push_back(
        TAggField{name, std::make_unique<TRptAggregator>(kind), std::move(program), kind, inlineText, scope});
    // The field is already in the list, hence the -1: with 4 base fields, 2 calculated ones and
    // the first aggregate just added, 4 + 2 + 1 - 1 = 6.
    return static_cast<int32_t>(schema_.size() + calcFields_.size() + aggFields_.size() - 1);
}

int32_t TRptDataset::FindInlineAgg(TRptAggKind kind, const std::string& inlineText, int32_t scope) const {
    for (size_t i = 0; i < aggFields_.size(); ++i) {
        const TAggField& f = aggFields_[i];
        if (f.kind == kind && f.scope == scope && f.inlineText == inlineText)
            return static_cast<int32_t>(schema_.size() + calcFields_.size() + i);
    }
    return -1;
}

void TRptDataset::ResetAggregates() {
    for (TAggField& f : aggFields_) f.aggregator->Reset();
}

// With level 1, scopes 1 and 2 are reset while scope 0 and the unscoped -1 carry on.
void TRptDataset::ResetAggregatesScoped(int32_t level) {
    for (TAggField& f : aggFields_)
        if (f.scope >= 0 && f.scope >= level) f.aggregator->Reset();
}

void TRptDataset::SetManualAggregates(bool on) { manualAggregates_ = on; }

void TRptDataset::AdvanceAggregates() {
    for (TAggField& f : aggFields_) f.aggregator->Update(context_->EvalProgram(*f.program));
}

// An integer 5 and a float 5.0 give the same key, so they link across differently typed columns.
// The text "5" does not match them, since its key starts with its kind number instead of "n:".
std::string TRptDataset::KeyOf(const TRptValue& value) {
    switch (value.kind) {
        case kRptVInt:
        case kRptVFloat:
        case kRptVDate:
            return "n:" + FloatToStrInv(AsFloatV(value));
        default:
            return IntToStr(value.kind) + ":" + AsStrV(value);
    }
}

bool TRptDataset::IsBaseField(int32_t index) const { return index >= 0 && index < BaseFieldCount(); }

void TRptDataset::AddDetail(TRptDataset* detail, const std::string& masterField,
                            const std::string& detailField) {
    // An unknown name gives -1, which IsBaseField rejects, so the error covers both missing and
    // derived fields.
    const int32_t masterIndex = FieldIndex(masterField);
    if (!IsBaseField(masterIndex))
        throw ERptDataError(4004, "Master link field \"" + masterField + "\" must be a base field");
    if (!detail) throw ERptDataError(4004, "Detail link without a detail dataset");
    const int32_t detailIndex = detail->FieldIndex(detailField);
    if (!detail->IsBaseField(detailIndex))
        throw ERptDataError(4004, "Detail link field \"" + detailField + "\" must be a base field");
    // Comes before the two lists grow, so if spooling or indexing throws, the master gains no
    // link. The lists are read side by side in Fetch and must stay equally long.
    detail->BuildPartIndex(detailIndex);
    details_.push_back(detail);
    masterKeyFields_.push_back(masterIndex);
}

void TRptDataset::BuildPartIndex(int32_t column) {
    AdoptAccum();
    if (indexed_) return;
    if (!IsBaseField(column)) throw ERptDataError(4004, "Field index out of range");
    // Built aside so a failure leaves the dataset as it was.
    std::unordered_map<std::string, std::vector<int32_t>> index;
    const int32_t rows = spool_->RowCount();
    for (int32_t r = 0; r < rows; ++r) index[KeyOf(spool_->RowValue(r, column))].push_back(r);
    partIndex_ = std::move(index);
    indexed_ = true;
    // From here Fetch serves only partRows_, which stays empty until ActivateForKey, normally
    // called from the master's Fetch.
    partitioned_ = true;
    partRows_.clear();
    partPos_ = -1;
}

// The rows are copied out of the index, and rowNo_ then counts within the key. The cached row and
// the aggregates are left as they are.
void TRptDataset::ActivateForKey(const std::string& key) {
    if (!indexed_) return;
    const auto it = partIndex_.find(key);
    if (it != partIndex_.end())
        partRows_ = it->second;
    else
        partRows_.clear();
    partPos_ = -1;
    rowNo_ = 0;
    atEnd_ = false;
}

void TRptDataset::AddLookupField(const std::string& name, const std::string& localKey,
                                 TRptDataset* lookupDataset, const std::string& lookupKey,
                                 const std::string& lookupValue) {
    if (FieldIndex(name) >= 0) throw ERptDataError(4004, "Duplicate field name \"" + name + "\"");
    const int32_t local = FieldIndex(localKey);
    if (!IsBaseField(local))
        throw ERptDataError(4004, "Lookup local key \"" + localKey + "\" must be a base field");
    if (!lookupDataset) throw ERptDataError(4004, "Lookup field without a lookup dataset");
    const int32_t keyField = lookupDataset->FieldIndex(lookupKey);
    const int32_t valueField = lookupDataset->FieldIndex(lookupValue);
    if (!lookupDataset->IsBaseField(keyField) || !lookupDataset->IsBaseField(valueField))
        throw ERptDataError(4004, "Lookup remote fields must be base fields of the lookup dataset");
    // The lookup dataset keeps its reading position, since AdoptAccum seeks back to it. The index
    // below stores spool row numbers, and the dataset pointer is not owned, so the lookup dataset
    // must live as long as this field is read.
    lookupDataset->AdoptAccum();
    TLookupField field{name, local, lookupDataset, keyField, valueField, {}};
    const TRptSpoolCursor& spool = *lookupDataset->spool_;
    const int32_t rows = spool.RowCount();
    // The first row of a key wins.
    for (int32_t r = 0; r < rows; ++r) field.index.emplace(KeyOf(spool.RowValue(r, keyField)), r);
    lookupFields_.push_back(std::move(field));
}

// Reads the remote value straight from the spool without moving the lookup dataset. The key comes
// from the fetched row even while an override row is set, and before the first Fetch the result is
// null.
TRptValue TRptDataset::LookupValue(const TLookupField& field) const {
    if (currentRow_.empty()) return RVNull();
    const auto it = field.index.find(KeyOf(currentRow_[static_cast<size_t>(field.localKey)]));
    if (it == field.index.end()) return RVNull();
    return field.dataset->spool_->RowValue(it->second, field.valueField);
}

}  // namespace zorva

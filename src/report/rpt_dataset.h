#pragma once

// One data source of a report run as the layout reads it: the cursor's rows
// with the current one cached, every row kept in a spool so the data can be
// read again, and derived fields beside the cursor's own (calculated fields,
// running aggregates and lookups into another dataset). A dataset may also
// be the master of detail datasets whose rows it selects by key. The owning
// data context evaluates every expression a dataset needs.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/ref_counted.h"
#include "report/rpt_aggregate.h"
#include "report/rpt_expr_compile.h"
#include "report/rpt_provider.h"
#include "report/rpt_value.h"

namespace zorva {

class TRptDataContext;

// Fields are numbered base fields first (schema order), then calculated
// fields, then aggregate fields, then lookup fields, each group in the order
// of adding. An index stays valid only while no field is added to an earlier
// group.
class TRptDataset {
public:
    // cursor must not be null. A spool cursor is used as the spool itself;
    // any other source is copied into an accumulating spool as it is read.
    TRptDataset(TRptDataContext* context, IPtr<IRptCursor> cursor);
    ~TRptDataset();
    TRptDataset(const TRptDataset&) = delete;
    TRptDataset& operator=(const TRptDataset&) = delete;

    // Next row; false at the end. A failed fetch keeps the previous row.
    bool Fetch();
    // Back before the first row; a forward-only source is drained into the
    // spool first, so it is never read twice.
    void Rewind();
    // Makes the dataset fully spooled without moving it.
    void EnsureSpool();
    std::vector<TRptValue> CurrentRowCopy() const;
    // While not empty, base fields read from these values; empty switches
    // the override off.
    void SetOverrideRow(const std::vector<TRptValue>& values);

    int32_t RowNo() const { return rowNo_; }
    bool AtEnd() const { return atEnd_; }
    const std::vector<TRptFieldDef>& Schema() const { return schema_; }

    int32_t BaseFieldCount() const;
    int32_t TotalFieldCount() const;
    // Names compare ASCII case-insensitively; -1 when there is none.
    int32_t FieldIndex(const std::string& name) const;
    // Empty for an index outside the fields.
    std::string FieldName(int32_t index) const;
    // Raises ERptDataError 4004 for a bad index or a calculated field that
    // reads itself; evaluation errors pass through.
    TRptValue GetFieldValue(int32_t index);
    // Raises 4004 for an unknown name.
    TRptValue ValueByName(const std::string& name);

    // Both raise 4004 for a name already in use and pass compile errors on.
    void AddCalcField(const std::string& name, const std::string& expression);
    void AddAggregate(const std::string& name, TRptAggKind kind, const std::string& expression);
    // Takes over program (not null); no duplicate check. Returns the new
    // field's index.
    int32_t AddAggregateProg(const std::string& name, TRptAggKind kind,
                             std::unique_ptr<TRptExprProgram> program, const std::string& inlineText,
                             int32_t scope);
    // The aggregate field of that kind, byte-equal text and scope, or -1.
    int32_t FindInlineAgg(TRptAggKind kind, const std::string& inlineText, int32_t scope) const;

    void ResetAggregates();
    // Resets the aggregates whose scope is 0 or more and at least level.
    void ResetAggregatesScoped(int32_t level);
    // With on, Fetch stops feeding the aggregates.
    void SetManualAggregates(bool on);
    // Feeds the current row to every aggregate.
    void AdvanceAggregates();

    // Makes detail show only the rows whose detailField has the key of this
    // dataset's masterField in the current row. Both must be base fields,
    // else 4004 and nothing is linked. The detail is spooled and indexed by
    // its first link only; a later link reuses that index.
    void AddDetail(TRptDataset* detail, const std::string& masterField, const std::string& detailField);
    // Spools this dataset and, unless already indexed, groups its rows by
    // the key of one base column. Until a key is activated it has no rows.
    void BuildPartIndex(int32_t column);
    // Selects the rows under a key text (none for an unknown key) and puts
    // the dataset before the first of them.
    void ActivateForKey(const std::string& key);
    // A field whose value is lookupValue of the first lookupDataset row whose
    // lookupKey has the key of this dataset's localKey; null without a
    // match. All three must name base fields, else 4004 and nothing is added.
    void AddLookupField(const std::string& name, const std::string& localKey, TRptDataset* lookupDataset,
                        const std::string& lookupKey, const std::string& lookupValue);
    // The text under which values match: numbers and dates by their numeric
    // value ("n:" prefix), anything else by kind and text.
    static std::string KeyOf(const TRptValue& value);

private:
    struct TCalcField {
        std::string name;
        std::unique_ptr<TRptExprProgram> program;
    };
    struct TAggField {
        std::string name;
        std::unique_ptr<TRptAggregator> aggregator;
        std::unique_ptr<TRptExprProgram> program;
        TRptAggKind kind = kRptAggSum;
        std::string inlineText;  // empty for a named aggregate
        int32_t scope = 0;       // -1 for none
    };
    struct TLookupField {
        std::string name;
        int32_t localKey = 0;  // base field of this dataset
        TRptDataset* dataset = nullptr;
        int32_t keyField = 0;  // base fields of the lookup dataset
        int32_t valueField = 0;
        std::unordered_map<std::string, int32_t> index;  // key -> first spool row
    };

    void AdoptAccum();
    bool IsBaseField(int32_t index) const;
    TRptValue LookupValue(const TLookupField& field) const;
    std::unique_ptr<TRptExprProgram> CompileForField(const std::string& name, const std::string& expression);

    TRptDataContext* context_;
    IPtr<IRptCursor> cursor_;
    IPtr<TRptSpoolCursor> spool_;
    IPtr<TRptSpoolCursor> accum_;
    std::vector<TRptFieldDef> schema_;
    std::vector<TRptValue> currentRow_;
    std::vector<TRptValue> overrideRow_;
    int32_t rowNo_ = 0;
    bool atEnd_ = false;
    std::vector<TCalcField> calcFields_;
    std::vector<bool> calcBusy_;
    std::vector<TAggField> aggFields_;
    bool manualAggregates_ = false;
    std::vector<TLookupField> lookupFields_;

    // As a master: the details re-keyed on every fetched row, and for each
    // the base field of this dataset that gives the key.
    std::vector<TRptDataset*> details_;
    std::vector<int32_t> masterKeyFields_;
    // As a detail: spool rows (ascending) under each key, and the rows of
    // the active key read in place of the cursor once partitioned.
    std::unordered_map<std::string, std::vector<int32_t>> partIndex_;
    bool indexed_ = false;
    bool partitioned_ = false;
    std::vector<int32_t> partRows_;
    int32_t partPos_ = -1;
};

}  // namespace zorva

/*
 * Folds one value at a time into running results and reads out the one that the kind selects.
 * Update skips nulls and keeps first, last and count for every kind, then does the extra work of
 * its own kind. Value changes nothing, so it can be read between updates. With nothing fed, count
 * and distinct give 0 and the other kinds give null.
 */
#include "report/rpt_aggregate.h"

#include "foundation/number_text.h"

namespace zorva {

TRptAggregator::TRptAggregator(TRptAggKind kind) : kind_(kind) { Reset(); }

void TRptAggregator::Reset() {
    sum_ = RVNull();
    min_ = RVNull();
    max_ = RVNull();
    first_ = RVNull();
    last_ = RVNull();
    count_ = 0;
    distinctKeys_.clear();
}

void TRptAggregator::Update(const TRptValue& value) {
    if (IsNullV(value)) return;
    if (count_ == 0) first_ = value;
    last_ = value;
    ++count_;
    switch (kind_) {
        case kRptAggSum:
        case kRptAggAvg:
            sum_ = IsNullV(sum_) ? value : ValAdd(sum_, value);
            break;
        case kRptAggMin:
            if (IsNullV(min_) || AsCond(ValCompare(kRptCmpLt, value, min_))) min_ = value;
            break;
        case kRptAggMax:
            if (IsNullV(max_) || AsCond(ValCompare(kRptCmpGt, value, max_))) max_ = value;
            break;
        case kRptAggDistinct:
            // The kind number goes into the key so that an integer 1 and a text "1" count as two
            // distinct values.
            distinctKeys_.insert(IntToStr(value.kind) + ":" + AsStrV(value));
            break;
        default:
            break;
    }
}

TRptValue TRptAggregator::Value() const {
    switch (kind_) {
        case kRptAggSum:
            return sum_;
        case kRptAggMin:
            return min_;
        case kRptAggMax:
            return max_;
        case kRptAggFirst:
            return first_;
        case kRptAggLast:
            return last_;
        case kRptAggAvg:
            if (count_ == 0) return RVNull();
            return RVFloat(AsFloatV(sum_) / static_cast<double>(count_));
        case kRptAggCount:
            return RVInt(count_);
        case kRptAggDistinct:
            return RVInt(static_cast<int64_t>(distinctKeys_.size()));
    }
    return RVNull();
}

}  // namespace zorva

#pragma once

// Running results of one expression over the rows of a dataset: sum, average,
// count, minimum, maximum, first, last and the number of distinct values.
// Null values are never counted.

#include <cstdint>
#include <string>
#include <unordered_set>

#include "report/rpt_value.h"

namespace zorva {

// The kinds of aggregate an expression can call, by the names it calls
// them with.
enum TRptAggKind : int32_t {
    kRptAggSum = 0,
    kRptAggMin = 1,
    kRptAggMax = 2,
    kRptAggAvg = 3,
    kRptAggCount = 4,
    kRptAggFirst = 5,
    kRptAggLast = 6,
    kRptAggDistinct = 7,  // DISTINCT and COUNTDISTINCT
};

class TRptAggregator {
public:
    explicit TRptAggregator(TRptAggKind kind);

    TRptAggKind Kind() const { return kind_; }
    // Forgets everything fed so far.
    void Reset();
    // Raises ERptExprError 3004 when the value does not add to or compare with
    // the earlier ones; first, last and the count already include it then.
    void Update(const TRptValue& value);
    // AVG raises the conversion error of a text sum that is not a number.
    TRptValue Value() const;

private:
    TRptAggKind kind_;
    TRptValue sum_;
    TRptValue min_;
    TRptValue max_;
    TRptValue first_;
    TRptValue last_;
    int64_t count_ = 0;
    std::unordered_set<std::string> distinctKeys_;
};

}  // namespace zorva

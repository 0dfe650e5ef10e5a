#pragma once

// Services the data providers and the host interface share: the host's value
// records, the kind of a column of text cells, one text cell as a value, and
// run parameters put into a query text.

#include <cstddef>
#include <string>
#include <vector>

#include "report/rpt_provider.h"
#include "report/rpt_value.h"
#include "zorva/rpt.h"

namespace zorva {

// The host's records, with the layout the public header fixes.
using TRptCValue = ZorvaRptCValue;
using TRptCParam = ZorvaRptCParam;
static_assert(sizeof(TRptCValue) == 32 && offsetof(TRptCValue, b) == 4 && offsetof(TRptCValue, i) == 8 &&
              offsetof(TRptCValue, d) == 16 && offsetof(TRptCValue, s) == 24);
static_assert(sizeof(TRptCParam) == 40 && offsetof(TRptCParam, value) == 8);

// A string kind with a null pointer gives the empty string; unknown kinds null.
TRptValue RptValueFromC(const TRptCValue& cvalue);
// `buffer` receives a string value's text; cvalue.s points into it, so it must
// outlive every use of the record.
void RptValueToC(const TRptValue& value, TRptCValue& cvalue, std::string& buffer);

// One kind for a column of text cells; blank cells do not count.
TRptValueKind RptInferKind(const std::vector<std::string>& cells);
// A blank cell is null; a cell that does not read as `kind` is its untrimmed text.
TRptValue RptCellValue(const std::string& text, TRptValueKind kind);
// Replaces ":name" (any case) by each parameter's text, in parameter order.
std::string RptSubstParams(const std::string& text, const std::vector<TRptParam>& params);

}  // namespace zorva

#pragma once

// The built-in provider "json": a JSON document from a file, or inline after
// "text:", whose query is a dotted path to an array of row objects. Columns
// come from the scalar members of the first 64 rows and of objects nested
// one level inside them; all rows are read at once into a spool cursor.

#include <string>
#include <vector>

#include "report/rpt_provider.h"

namespace zorva {

class TRptJsonProvider : public IRptDataProvider {
public:
    std::string ProviderName() override;
    // Raises ERptDataError 4002 (no file), 4008 (parse error, no scalar
    // fields) or 4003 (nesting deeper than 512 levels, a path that does not
    // lead to an array).
    IPtr<IRptCursor> Open(const std::string& source, const std::string& query,
                          const std::vector<TRptParam>& params) override;
};

}  // namespace zorva

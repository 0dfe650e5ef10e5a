#pragma once

// The built-in provider "xml": an XML document from a file, or inline after
// "text:", whose row elements are picked by a slash-separated path of element
// names (root first, row element last). Columns come from the rows'
// attributes and leaf child elements; all rows are read into a spool cursor.

#include <string>
#include <vector>

#include "report/rpt_provider.h"

namespace zorva {

class TRptXmlProvider : public IRptDataProvider {
public:
    std::string ProviderName() override;
    // Raises ERptDataError 4002 (no file), 4003 (bad path, wrong root) or
    // 4008 (unreadable document, no columns).
    IPtr<IRptCursor> Open(const std::string& source, const std::string& query,
                          const std::vector<TRptParam>& params) override;
};

}  // namespace zorva

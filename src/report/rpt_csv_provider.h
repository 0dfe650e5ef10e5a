#pragma once

// The built-in provider "csv": delimited text from a file, or inline after
// "text:", read whole into a spool cursor. The query carries the options
// "delim=<char>|tab", "noheader" and "raw".

#include <string>
#include <vector>

#include "report/rpt_provider.h"

namespace zorva {

class TRptCsvProvider : public IRptDataProvider {
public:
    std::string ProviderName() override;
    // Raises ERptDataError 4002 (no file), 4003 (bad option) or 4008 (no rows,
    // unterminated quote).
    IPtr<IRptCursor> Open(const std::string& source, const std::string& query,
                          const std::vector<TRptParam>& params) override;
};

// Semicolon or tab when they outnumber the others on the first line, else comma.
char RptCsvDetectDelim(const std::string& text);
// Rows of untrimmed cells; blank lines are dropped. Raises 4008 for an
// unterminated quoted field.
std::vector<std::vector<std::string>> RptCsvParse(const std::string& text, char delimiter);

}  // namespace zorva

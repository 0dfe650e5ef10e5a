#pragma once

// The report definition XML (root element "report"): the text form of a
// report, in definition files, in compiled reports and for subreports.

#include <memory>
#include <string>

#include "report/rpt_model.h"

namespace zorva {

// A new report from the whole document (UTF-8). Malformed values take their
// defaults and unknown attributes and elements are ignored; a text that is no
// well-formed XML (2001), a wrong root, a data source without alias, an
// unknown band kind or element (2002) raise ERptFormatError.
std::unique_ptr<TRptReport> RptReportFromXml(const std::string& xml);

// The document text of a report: an XML declaration and the compact tree,
// which reads back into an equal report. Raises nothing of its own.
std::string RptReportToXml(const TRptReport& report);

}  // namespace zorva

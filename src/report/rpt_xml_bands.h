#pragma once

// The "bands" section of the report definition XML, read and written inside
// RptReportFromXml and RptReportToXml.

#include "foundation/xml_tree.h"
#include "report/rpt_model.h"

namespace zorva::rptxml {

// Reads every child of the section as a band, in order, with its elements
// and their inline styles. Raises ERptFormatError 2002 for an unknown band
// kind or element name.
void ReadBands(const XmlNode& section, TRptReport& report);
// Writes the report's bands as children of `section`.
void WriteBands(const TRptReport& report, XmlNode& section);

}  // namespace zorva::rptxml

#pragma once

// The report compiler: checks a report definition for everything that would
// make a run meaningless (names, sizes, references, the syntax of every
// expression and tag) and splits the texts of text and barcode elements
// into literals and tags, so that a run only evaluates the tags. The first
// problem ends the compilation as an ERptFormatError with a code, a context
// naming the item and a message.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report/rpt_model.h"

namespace zorva {

// The segments of one element's text (RptTagSplit): literals at even
// positions, tag contents at odd ones.
struct TRptTextSegs {
    int32_t band = 0;     // index into the report's bands
    int32_t element = 0;  // index into that band's elements
    std::vector<std::string> segs;
};

struct TRptCompiledReport {
    std::unique_ptr<TRptReport> report;
    // One entry per text and barcode element, in band and element order.
    std::vector<TRptTextSegs> texts;
};

// Checks and compiles the report, taking it over in every case: when a check
// fails the report is destroyed with the partial result.
std::unique_ptr<TRptCompiledReport> RptCompileReport(std::unique_ptr<TRptReport> report);
// The report of definition XML, compiled.
std::unique_ptr<TRptCompiledReport> RptCompileFromXml(const std::string& xml);
// The report of a compiled report file, compiled.
std::unique_ptr<TRptCompiledReport> RptCompileFromBlob(const std::string& blob);

// Checks the syntax of one expression (the empty text passes); a syntax
// error becomes ERptFormatError 2102 with context `where`.
void CheckExpr(const std::string& expr, const std::string& where);
// Throws ERptFormatError(code, context, message).
[[noreturn]] void VErr(int32_t code, const std::string& context, const std::string& message);

}  // namespace zorva

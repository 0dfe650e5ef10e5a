// Reads arbitrary bytes as a report definition, made valid UTF-8 first as the
// engine does. A refusal must be one of the reader's format errors; a report
// that reads must write a text that reads back without error into the same
// sections, bands and elements.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/unicode_text.h"
#include "report/rpt_error.h"
#include "report/rpt_model.h"
#include "report/rpt_xml.h"

namespace {

bool SameShape(const zorva::TRptReport& a, const zorva::TRptReport& b) {
    if (a.name != b.name || a.tagLangVersion != b.tagLangVersion || a.params != b.params ||
        a.variables != b.variables || a.datasources.size() != b.datasources.size() ||
        a.bands.size() != b.bands.size() || a.styles.size() > b.styles.size())
        return false;
    for (size_t i = 0; i < a.bands.size(); ++i) {
        const zorva::TRptBand& x = *a.bands[i];
        const zorva::TRptBand& y = *b.bands[i];
        if (x.kind != y.kind || x.name != y.name || x.group != y.group || x.condition != y.condition ||
            x.data != y.data || x.elements.size() != y.elements.size())
            return false;
        for (size_t j = 0; j < x.elements.size(); ++j) {
            const zorva::TRptElement& e = *x.elements[j];
            const zorva::TRptElement& f = *y.elements[j];
            if (e.kind != f.kind || e.name != f.name || e.text != f.text || e.barcodeData != f.barcodeData)
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string xml =
        zorva::RptUtf8Sanitize(std::string_view(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<zorva::TRptReport> report;
    try {
        report = zorva::RptReportFromXml(xml);
    } catch (const zorva::ERptFormatError& e) {
        if ((e.code == 2001 && e.context.empty()) || e.code == 2002) return 0;
        std::abort();
    }
    const std::string written = zorva::RptReportToXml(*report);
    std::unique_ptr<zorva::TRptReport> back;
    try {
        back = zorva::RptReportFromXml(written);
    } catch (const zorva::ERptFormatError&) {
        std::abort();
    }
    if (!SameShape(*report, *back)) std::abort();
    return 0;
}

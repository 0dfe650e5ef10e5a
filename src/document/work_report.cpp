/*
 * Keeps a per-thread stack of reports, linked through previous_, that collects cuts without
 * duplicates and raises them as warnings when the report ends.
 */
#include "document/work_report.h"

#include <algorithm>

#include "document/doc.h"
#include "document/error_codes.h"

namespace zorva {

namespace {

thread_local WorkReport* tCurrent = nullptr;

}  // namespace

WorkReport::WorkReport(TRuzuvAduDoc& doc, std::string_view operation)
    : doc_(doc), operation_(operation), budget_(doc.Part<RenderLimits>().opBudget), previous_(tCurrent) {
    // Reports must end in reverse order of creation, as scoped objects do, because the destructor
    // restores the saved pointer.
    tCurrent = this;
}

WorkReport::~WorkReport() {
    tCurrent = previous_;
    // The work still gave its result: these are warnings, not failures, and
    // nothing leaves the export through them.
    try {
        for (const std::string& cut : cuts_)
            doc_.RaiseErrorSimple(0, kErrClassFile, operation_ + ": Warning: " + cut + ".");
    } catch (...) {
    }
}

WorkReport* WorkReport::Current() { return tCurrent; }

void WorkReport::Cut(const std::string& text) {
    WorkReport* report = tCurrent;
    if (!report) return;
    const std::string line = report->page_ > 0 ? "page " + std::to_string(report->page_) + ": " + text : text;
    // The page prefix is part of the comparison, so the same cut on pages 1 and 2 is kept twice.
    if (std::find(report->cuts_.begin(), report->cuts_.end(), line) == report->cuts_.end())
        report->cuts_.push_back(line);
}

void WorkReport::OnPage(int32_t pageIndex) {
    if (tCurrent) tCurrent->page_ = pageIndex >= 0 ? pageIndex + 1 : 0;
}

}  // namespace zorva

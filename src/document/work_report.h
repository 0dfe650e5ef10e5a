#pragma once

// What a walk over page content may do, and what it left out. Hostile
// content can draw a form inside itself or fan forms out to astronomic
// counts: a page render runs under an operator budget, and every walk
// (rendering, text extraction, the content walk, the content editor) skips
// an object that is already being drawn. An export installs a report for
// the work its thread does; when the report ends, each cut is told on the
// document's error channel as "<Operation>: Warning: page N: ...". Without
// a report the default budget holds and nothing is told.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

// Operators one page render executes at most, counted across the page and
// everything it draws (forms, patterns, soft masks, Type 3 glyphs). The
// busiest of the 4,342 pages of our corpora executes 15,294, a path of two
// million curves about two million: this leaves a wide margin over both,
// while a hostile page still ends in seconds.
inline constexpr int64_t kDefaultRenderOpBudget = 20'000'000;

// The document's render budget, a setting: kept when the document is
// emptied for the next one.
class RenderLimits final : public DocComponent {
public:
    explicit RenderLimits(TRuzuvAduDoc& /*doc*/) {}
    // Operators per page render; 0: kDefaultRenderOpBudget.
    int64_t opBudget = 0;
};

class WorkReport {
public:
    // Installs the report for the work of this thread while it lives, with
    // the document's budget; the previous report (if any) comes back after
    // it. The cuts are told when it ends.
    WorkReport(TRuzuvAduDoc& doc, std::string_view operation);
    ~WorkReport();
    WorkReport(const WorkReport&) = delete;
    WorkReport& operator=(const WorkReport&) = delete;

    // The innermost report of this thread; null when none.
    static WorkReport* Current();
    // Adds "page N: " + text to the innermost report, each text once;
    // nothing without one.
    static void Cut(const std::string& text);
    // The page (0-based index) the next work of the innermost report is on.
    static void OnPage(int32_t pageIndex);
    // The cut of a walk that skips an object it is drawing already: what is
    // its kind ("form", "pattern", ...), name its resource name.
    static std::string DrawnInsideItself(std::string_view what, const std::string& name) {
        return std::string(what) + " \"" + name + "\" is drawn inside itself; skipped";
    }
    // The cut of a walk that skips further forms once the forms it entered
    // ran this many operators.
    static std::string FormBudgetCut(int64_t budget) {
        return "forms past " + std::to_string(budget) + " operators of form content are skipped";
    }

    int64_t RenderBudget() const { return budget_ > 0 ? budget_ : kDefaultRenderOpBudget; }
    const std::vector<std::string>& Cuts() const { return cuts_; }
    // Operators the last page render executed.
    int64_t executed = 0;

private:
    TRuzuvAduDoc& doc_;
    std::string operation_;
    int64_t budget_ = 0;
    int32_t page_ = 0;  // from 1; 0: not known
    std::vector<std::string> cuts_;
    WorkReport* previous_;
};

}  // namespace zorva

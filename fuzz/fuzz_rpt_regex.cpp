// Compiles the bytes before the first line feed as a report regular
// expression and searches the rest with it. A pattern either compiles or
// fails with a positioned pattern error; a search either finds a match
// inside the subject, finds none, or stops at the attempt budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "report/rpt_error.h"
#include "report/rpt_regex.h"

namespace {

void CheckBudgetError(const zorva::ERptExprError& e) {
    if (e.code != 3007 || e.position != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    const std::string pattern = input.substr(0, cut);
    const std::string subject = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    const auto patternLen = static_cast<int32_t>(pattern.size());
    const auto subjectLen = static_cast<int32_t>(subject.size());

    std::string compiled;
    try {
        zorva::TRptRegex re(pattern);
        try {
            int32_t start = 0;
            int32_t length = 0;
            if (re.Find(subject, 1, start, length)) {
                if (start < 1 || length < 0 || start + length > subjectLen + 1) std::abort();
                for (int32_t g = 0; g < 10; ++g) {
                    const auto c = re.Cap(g);
                    if (c.start == 0 && c.end == 0) continue;
                    if (c.start < 1 || c.end < c.start || c.end > subjectLen + 1) std::abort();
                }
                const zorva::TRptValue whole = re.Extract(subject, 0);
                if (whole.kind != zorva::kRptVStr ||
                    whole.text != subject.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)))
                    std::abort();
            } else if (start != 0 || length != 0) {
                std::abort();
            }
        } catch (const zorva::ERptExprError& e) {
            CheckBudgetError(e);
        }
        try {
            // Replacing every match with nothing never adds a byte.
            const std::string kept = re.Replace(subject, "");
            if (kept.size() > subject.size()) std::abort();
        } catch (const zorva::ERptExprError& e) {
            CheckBudgetError(e);
        }
    } catch (const zorva::ERptExprError& e) {
        if (e.code == 3007 && e.position >= 1 && e.position <= patternLen) return 0;  // nesting too deep
        if (e.code != 3008 || e.position < 1 || e.position > patternLen + 1) std::abort();
    }
    return 0;
}

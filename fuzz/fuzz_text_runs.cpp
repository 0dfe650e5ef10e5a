// Content bytes through the text interpreter: any operator sequence, with
// forms that draw themselves (a Do names the same content again), must
// end with bounded work, give one more character position than text units
// per run, and assemble into lines whose reading order keeps every unit.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/line_assembly.h"
#include "content/psr_extract.h"
#include "content/text_runs.h"
#include "content/visual_order.h"
#include "reader/psr_content.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::vector<zorva::PsrOp> program = zorva::PsrContentParser(content).Parse();
    auto decode = [](const std::string&, const std::string& bytes) {
        std::u16string out;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<char16_t>((static_cast<uint8_t>(bytes[i]) << 8) |
                                                static_cast<uint8_t>(bytes[i + 1])));
        return out;
    };
    auto advance = [](const std::string& font, const std::string& bytes) {
        return (font.size() % 3 + 1) * 0.25 * static_cast<double>(bytes.size());
    };
    auto vertical = [](const std::string& font) { return !font.empty() && font[0] == 'V'; };
    // The first lookups give the input itself, so forms draw themselves;
    // later ones a small fixed form, which keeps each input quick to run.
    const std::vector<zorva::PsrOp> small = zorva::PsrContentParser("BT (f) Tj ET").Parse();
    int lookups = 0;
    auto form = [&](const std::string& name, std::vector<zorva::PsrOp>& out, double& a, double& b, double& c,
                    double& d, double& e, double& f) {
        if (name.empty() || name[0] == 'I') return false;
        out = ++lookups <= 64 ? program : small;
        a = 1, b = 0, c = 0, d = 1, e = static_cast<double>(name.size()), f = 0;
        return true;
    };
    for (int round = 0; round < 2; ++round) {
        const std::vector<zorva::PsrTextRun> runs =
            round == 0 ? zorva::ExtractRuns(program, nullptr, decode, advance, vertical, form)
                       : zorva::ExtractRuns(program, nullptr, nullptr, nullptr, nullptr, form);
        for (const zorva::PsrTextRun& r : runs)
            if (r.charPos.size() != r.text.size() + 1) std::abort();
        // Reading order is an insertion sort, quadratic by design: pages
        // hold few enough runs, fuzzed forms may not.
        const std::vector<zorva::PsrTextRun> page(runs.begin(),
                                                  runs.begin() + std::min<size_t>(runs.size(), 2000));
        (void)zorva::RunsToText(page, 0.5, 0, 0.5);
        const std::u16string text = zorva::TefAssembleRunsH(runs, advance, 0, 0);
        if (zorva::VisualToLogicalLines(text).size() != text.size()) std::abort();
        (void)zorva::RunsToTextRtlLogicalH(page);
        if (runs.size() > 1) {
            double gap = 0;
            (void)zorva::PsrSameLine(runs[0], runs[1], &gap);
        }
    }
    return 0;
}

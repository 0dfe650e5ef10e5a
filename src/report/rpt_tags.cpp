#include "report/rpt_tags.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "report/rpt_data_context.h"
#include "report/rpt_error.h"

namespace zorva {

namespace {

constexpr int kTagLangVersion = 1;

// Drops bytes 0x20 and below at both ends.
std::string TrimControls(const std::string& s) {
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && static_cast<unsigned char>(s[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(s[end - 1]) <= 0x20) --end;
    return s.substr(begin, end - begin);
}

}  // namespace

std::vector<std::string> RptTagSplit(const std::string& s, int version) {
    if (version != kTagLangVersion)
        ExprErr(2007, 0,
                Format("Tag language version %d is not supported by this runtime (max %d)",
                       {FmtArg(int64_t{version}), FmtArg(int64_t{kTagLangVersion})}));
    std::vector<std::string> segs;
    std::string literal;
    size_t p = 0;
    while (p < s.size()) {
        // Literal runs are copied whole up to the next brace.
        const size_t brace = std::min(s.find('{', p), s.size());
        literal.append(s, p, brace - p);
        p = brace;
        if (p == s.size()) break;
        if (p + 1 < s.size() && s[p + 1] == '{') {
            if (s.size() - p >= 4 && s[p + 2] == '{' && s[p + 3] == '{') {
                literal += "{{";
                p += 4;
                continue;
            }
            const size_t content = p + 2;
            const size_t close = s.find("}}", content);
            if (close == std::string::npos)
                ExprErr(2102, static_cast<int32_t>(std::min<size_t>(content + 1, INT32_MAX)),
                        "Unterminated {{ }} interpolation");
            segs.push_back(std::move(literal));
            literal.clear();
            segs.push_back(s.substr(content, close - content));
            p = close + 2;
            continue;
        }
        literal += s[p++];
    }
    segs.push_back(std::move(literal));
    return segs;
}

std::string RptTagSnippetToExpr(const std::string& tag) {
    const std::string trimmed = TrimControls(tag);
    if (trimmed.empty()) ExprErr(2102, 0, "Empty {{ }} interpolation");
    for (const char* prefix : {"expr:", "var:", "fields."}) {
        const std::string p(prefix);
        if (StartsTextCI(p, trimmed)) return TrimControls(trimmed.substr(p.size()));
    }
    return trimmed;
}

bool StartsTextCI(const std::string& prefix, const std::string& s) {
    return s.size() >= prefix.size() && dstr::SameText(std::string_view(s).substr(0, prefix.size()), prefix);
}

std::string RptTagExpand(const std::string& s, TRptDataContext* ctx, int version) {
    const std::vector<std::string> segments = RptTagSplit(s, version);
    std::string out;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i % 2 == 0)
            out += segments[i];
        else if (!ctx)
            throw ERptDataError(4004, "No data context for text tags");
        else
            out += AsStrV(ctx->Eval(RptTagSnippetToExpr(segments[i])));
    }
    return out;
}

}  // namespace zorva

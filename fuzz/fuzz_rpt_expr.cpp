// Parses arbitrary bytes as a report expression. A text either gives a tree
// no taller than the parser's bound, whose canonical text is never empty, or
// fails with a syntax error positioned inside the text or just after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "report/rpt_error.h"
#include "report/rpt_expr_ast.h"
#include "report/rpt_expr_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto root = zorva::RptParseExpr(text);
        if (!root || root->height < 1 || root->height > zorva::kRptMaxTreeHeight) std::abort();
        if (zorva::UnparseAst(root.get()).empty()) std::abort();
    } catch (const zorva::ERptExprError& e) {
        if (e.code != 3001 || e.position < 1 || static_cast<size_t>(e.position) > size + 1) std::abort();
    }
    return 0;
}

// The content-stream parser over arbitrary bytes: it must end on any input,
// keep array and dictionary nesting within its bound, and give inline images (and only
// them) data, never together with a marked-content id. Written back as
// content, the program must parse again to the same operators and operands;
// the document room's operator count must find the same q and Q operators.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/psr_serialize.h"
#include "document/content_op_count.h"
#include "reader/psr_content.h"

namespace {

int Depth(const zorva::PsrOperand& o) {
    int deepest = 0;
    for (const auto& item : o.items) {
        const int d = Depth(item);
        if (d > deepest) deepest = d;
    }
    return o.kind == zorva::kPsrArray || o.kind == zorva::kPsrDict ? deepest + 1 : 0;
}

// Numbers are written with ten decimals: equal within 1e-9, relative above 1.
bool SameOperand(const zorva::PsrOperand& a, const zorva::PsrOperand& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case zorva::kPsrNumber:
            return std::fabs(a.num - b.num) <= 1e-9 * std::max(1.0, std::fabs(a.num));
        case zorva::kPsrString:
        case zorva::kPsrName:
            return a.str == b.str;
        case zorva::kPsrBool:
            return a.boolValue == b.boolValue;
        case zorva::kPsrArray:
        case zorva::kPsrDict:
            return a.items.size() == b.items.size() &&
                   std::equal(a.items.begin(), a.items.end(), b.items.begin(), SameOperand);
        default:
            return true;
    }
}

bool SameOp(const zorva::PsrOp& a, const zorva::PsrOp& b) {
    return a.op == b.op && a.inlineImage == b.inlineImage && a.mcid == b.mcid &&
           a.inlineData == b.inlineData && a.operands.size() == b.operands.size() &&
           std::equal(a.operands.begin(), a.operands.end(), b.operands.begin(), SameOperand);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    zorva::PsrContentParser parser(content);
    const std::vector<zorva::PsrOp> program = parser.Parse();
    for (const zorva::PsrOp& op : program) {
        if (op.op.empty()) std::abort();
        if (op.inlineImage && (op.op != "INLINE_IMAGE" || op.mcid != -1)) std::abort();
        if (!op.inlineImage && !op.inlineData.empty()) std::abort();
        if (op.inlineData.size() > size) std::abort();
        for (const auto& operand : op.operands)
            if (Depth(operand) > zorva::kPsrMaxArrayDepth) std::abort();
    }
    // The operator count of the document room reads the same operators,
    // unless nesting beyond the bound ended the program early.
    if (std::count(content.begin(), content.end(), '[') + std::count(content.begin(), content.end(), '<') <=
        zorva::kPsrMaxArrayDepth) {
        for (const char name : {'q', 'Q'}) {
            const auto found = std::count_if(program.begin(), program.end(), [&](const zorva::PsrOp& op) {
                return op.op.size() == 1 && op.op[0] == name;
            });
            if (zorva::CountContentOp(content, name) != found) std::abort();
        }
    }
    zorva::PsrContentParser again(zorva::PsrSerProgram(program));
    const std::vector<zorva::PsrOp> reread = again.Parse();
    if (reread.size() != program.size() ||
        !std::equal(program.begin(), program.end(), reread.begin(), SameOp))
        std::abort();
    return 0;
}

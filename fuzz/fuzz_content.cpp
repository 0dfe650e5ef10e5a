// The content-stream parser over arbitrary bytes: it must end on any input,
// keep array nesting within its bound, and give inline images (and only
// them) data, never together with a marked-content id. The program written
// back as content must parse again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/psr_serialize.h"
#include "reader/psr_content.h"

namespace {

int Depth(const zorva::PsrOperand& o) {
    int deepest = 0;
    for (const auto& item : o.items) {
        const int d = Depth(item);
        if (d > deepest) deepest = d;
    }
    return o.kind == zorva::kPsrArray ? deepest + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    zorva::PsrContentParser parser(content);
    const std::vector<zorva::PsrOp> program = parser.Parse();
    for (const zorva::PsrOp& op : program) {
        const bool image = op.op == "INLINE_IMAGE";
        if (op.op.empty()) std::abort();
        // Content may spell the pseudo-operator as a keyword: that one comes
        // with no data, but may carry a marked-content id.
        if (op.mcid != -1 && !op.inlineData.empty()) std::abort();
        if (!image && !op.inlineData.empty()) std::abort();
        if (op.inlineData.size() > size) std::abort();
        for (const auto& operand : op.operands)
            if (Depth(operand) > zorva::kPsrMaxArrayDepth) std::abort();
    }
    // Written back as content, the program must parse again without harm.
    // Keywords glued to odd bytes may split differently on the second read,
    // so the operators are not compared here; corpus pages are.
    zorva::PsrContentParser again(zorva::PsrSerProgram(program));
    (void)again.Parse();
    return 0;
}

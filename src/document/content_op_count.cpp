#include "document/content_op_count.h"

namespace zorva {

int32_t CountContentOp(std::string_view content, char op) {
    int32_t count = 0;
    bool inString = false;
    int depth = 0;
    const size_t n = content.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = content[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '(')
                ++depth;
            else if (c == ')') {
                if (depth == 0)
                    inString = false;
                else
                    --depth;
            }
            continue;
        }
        if (c == '(') {
            inString = true;
            depth = 0;
        } else if (c == op) {
            const bool before = i == 0 || IsContentSpace(content[i - 1]);
            const bool after = i + 1 == n || IsContentSpace(content[i + 1]);
            if (before && after) ++count;
        }
    }
    return count;
}

}  // namespace zorva

// Parses arbitrary bytes as a FormCalc script: it either builds a tree or
// fails with a positioned syntax error, never anything else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "xfa/xfa_fc_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto root = zorva::XfaFcParse(text);
        if (!root || root->kind != zorva::kFcBlock) std::abort();
    } catch (const zorva::EXfaFcError& e) {
        if (e.kind != zorva::kXfaFcErrSyntax || e.position < 1 || static_cast<size_t>(e.position) > size + 1)
            std::abort();
    }
    return 0;
}

// Runs arbitrary bytes as a FormCalc script: parse, compile and run against
// a host that resolves nothing, under the machine's own step limit. Every
// stage either succeeds or fails with an EXfaFcError of its own kinds: the
// parser with a positioned syntax error, the compiler with kind 1 or 4 at a
// position inside the source, the machine with kinds 1 to 8 at position 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xfa/xfa_fc_compile.h"
#include "xfa/xfa_fc_parse.h"
#include "xfa/xfa_fc_vm.h"

namespace {

class NoNodesHost : public zorva::IXfaScriptHost {
public:
    bool ResolveSom(const zorva::TXfaSomDescriptor&, const zorva::XfaNode*, int&) override { return false; }
    // Never reached: no handle is ever given out.
    zorva::TXfaValue GetNodeValue(int) override { std::abort(); }
    void SetNodeValue(int, const zorva::TXfaValue&) override { std::abort(); }
    zorva::TXfaValue CallBuiltin(const std::string&, const std::vector<zorva::TXfaValue>&,
                                 bool& handled) override {
        handled = false;
        return zorva::XfaVNull();
    }
};

bool InSource(int32_t position, size_t size) {
    return position >= 1 && static_cast<size_t>(position) <= size + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto root = zorva::XfaFcParse(text);
        if (!root || root->kind != zorva::kFcBlock) std::abort();
    } catch (const zorva::EXfaFcError& e) {
        if (e.kind != zorva::kXfaFcErrSyntax || !InSource(e.position, size)) std::abort();
        return 0;
    }

    std::unique_ptr<zorva::TXfaFcProgram> program;
    try {
        program = zorva::XfaFcCompile(text);
        if (!program || program->code.empty() || program->code.back().op != zorva::TXfaFcOp::RET)
            std::abort();
    } catch (const zorva::EXfaFcError& e) {
        const bool compileKind = e.kind == zorva::kXfaFcErrSyntax || e.kind == zorva::kXfaFcErrArgCount;
        if (!compileKind || !InSource(e.position, size)) std::abort();
        return 0;
    }

    NoNodesHost host;
    zorva::TXfaFcVM vm;
    try {
        const zorva::TXfaValue value = vm.Execute(*program, &host, nullptr);
        if (value.kind < zorva::kXfaVNull || value.kind > zorva::kXfaVTime) std::abort();
    } catch (const zorva::EXfaFcError& e) {
        if (e.kind < zorva::kXfaFcErrSyntax || e.kind > zorva::kXfaFcErrSomMissing || e.position != 0)
            std::abort();
    }
    return 0;
}

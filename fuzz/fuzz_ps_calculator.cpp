// The calculator of type 4 functions over arbitrary program text. The first
// byte gives the number of inputs (0 to 7), taken as raw doubles from the
// bytes that follow, so NaN and infinities come in too; the rest is the
// program. Parsing must end with every block reachable in brace order;
// evaluation must end within its stack bound, give the same values twice,
// and with a Range keep every output a number inside it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/pdf_function.h"
#include "render/ps_calculator.h"

namespace {

bool Same(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0 && !(std::isnan(a[i]) && std::isnan(b[i])))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t count = data[0] % 8;
    size_t at = 1;
    std::vector<double> inputs;
    for (size_t i = 0; i < count && at + sizeof(double) <= size; ++i, at += sizeof(double)) {
        double v = 0;
        std::memcpy(&v, data + at, sizeof v);
        inputs.push_back(v);
    }
    const std::string program(reinterpret_cast<const char*>(data + at), size - at);

    const zorva::PSBlock* root = nullptr;
    std::vector<std::unique_ptr<zorva::PSBlock>> blocks;
    const bool ok = zorva::ParsePSCalculator(program, root, blocks);
    if (ok && !root) std::abort();
    size_t opened = 0;
    for (char c : program) opened += c == '{';
    if (blocks.size() > opened) std::abort();
    // A procedure pushes only blocks opened after its own.
    for (size_t b = 0; b < blocks.size(); ++b) {
        for (const zorva::PSInstr& in : blocks[b]->Instrs) {
            if (in.Op < zorva::kPSNumber || in.Op > zorva::kPSRoll) std::abort();
            if ((in.Op == zorva::kPSProcedure) != (in.Block != nullptr)) std::abort();
            if (!in.Block) continue;
            size_t index = b + 1;
            while (index < blocks.size() && blocks[index].get() != in.Block) ++index;
            if (index == blocks.size()) std::abort();
        }
    }

    const auto plain = zorva::PdfFunction::NewType4({}, {}, program);
    const std::vector<double> first = plain->Eval(inputs);
    if (first.size() > inputs.size() + zorva::kPSMaxOperands) std::abort();
    if (!Same(first, plain->Eval(inputs))) std::abort();
    if (plain->Program.empty() && !Same(first, inputs)) std::abort();

    const auto ranged = zorva::PdfFunction::NewType4({0, 1, -1, 1}, {0, 1, 1, -1, 0, 0}, program);
    std::vector<double> out;
    ranged->EvalInto(inputs.data(), inputs.size(), out);
    if (out.size() > 3) std::abort();
    const double low[] = {0, -1, 0}, high[] = {1, 1, 0};
    for (size_t j = 0; j < out.size(); ++j)
        if (!(out[j] >= low[j] && out[j] <= high[j])) std::abort();
    return 0;
}

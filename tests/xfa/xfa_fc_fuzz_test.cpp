// Random FormCalc scripts, compiled and run: whatever the tokens, a script
// ends in a value or in an EXfaFcError of kind 1 to 8, never in a crash,
// another exception or a hang (the sanitizer build runs this too). Scripts
// are drawn with a fixed seed from the language's keywords, operators,
// literals, SOM paths and built-in names: half follow the grammar so that
// they reach the machine, the rest are mutated or plain token soup.

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "xfa/xfa_fc_builtin.h"
#include "xfa/xfa_fc_compile.h"
#include "xfa/xfa_fc_vm.h"

namespace zorva {
namespace {

// clang-format off
const std::vector<std::string> kKeywords = {
    "if", "then", "elseif", "else", "endif", "for", "upto", "downto", "step", "do", "endfor",
    "while", "endwhile", "foreach", "in", "func", "endfunc", "var", "break", "continue",
    "and", "or", "not", "null", "IF", "EndFor", "NULL",
};
const std::vector<std::string> kOperators = {
    "(", ")", "[", "]", ",", ".", "..", "#", "+", "-", "*", "/", "==", "<>", "<", "<=", ">", ">=", "=",
};
const std::vector<std::string> kLiterals = {
    "0", "1", "2", "3.5", "1e3", "1e308", "1e999", "0.000001", "9223372036854775807", "2000", "-1",
    "\"abc\"", "\"\"", "'x'", "\"12\"", "\" 7 \"", "\"a\"\"b\"", "\"\xc3\xa9\"",
};
const std::vector<std::string> kPaths = {
    "a", "a.b", "a.b[1]", "a[*]", "a[+1]", "a.b[-1]", "$data.x", "$form.y", "$", "$record.z",
    "#subform", "a..c", "$data..x[2]", "q", "b.c.d.e", "#field",
};
const std::vector<std::string> kBuiltins = {
    "Abs", "Ceil", "Floor", "Round", "Mod", "Sum", "Count", "Avg", "Min", "Max", "Pow", "Sqrt",
    "If", "Choose", "Exists", "HasValue", "Oneof", "Within", "At", "Concat", "Left", "Len",
    "Lower", "Ltrim", "Replace", "Right", "Rtrim", "Space", "Str", "Stuff", "Substr", "Upper",
    "Date", "Date2Num", "Num2Date", "Time", "DateFmt", "TimeFmt", "sum", "CONCAT", "NoSuchFunction",
};
const std::vector<std::string> kVariables = {"v", "w", "i", "n"};
const std::vector<std::string> kFunctions = {"f", "g"};
// Tokens the parser refuses wherever they stand; drawn only off the grammar.
const std::vector<std::string> kRefused = {"9223372036854775808", "#field[0]", ";", "//", "\"open", "@"};
// clang-format on

// Everything a token may be drawn from when the grammar is left behind.
std::vector<std::string> AllTokens() {
    std::vector<std::string> all = kRefused;
    for (const auto* list :
         {&kKeywords, &kOperators, &kLiterals, &kPaths, &kBuiltins, &kVariables, &kFunctions})
        all.insert(all.end(), list->begin(), list->end());
    return all;
}

// Draws scripts as token lists. The grammar's depth is bounded by a fixed
// constant, so its recursion is too.
class ScriptGen {
public:
    explicit ScriptGen(uint32_t seed) : rng_(seed), all_(AllTokens()) {}

    std::vector<std::string> Next() {
        out_.clear();
        fParams_ = -1;
        const uint32_t shape = Pick(10);
        if (shape == 0) {
            const uint32_t count = 1 + Pick(30);
            for (uint32_t i = 0; i < count; ++i) out_.push_back(Any(all_));
            return out_;
        }
        if (Pick(2) == 0) Func();
        const uint32_t statements = 1 + Pick(5);
        for (uint32_t i = 0; i < statements; ++i) Stmt(kDepth);
        if (shape <= 4) Mutate();
        return out_;
    }

private:
    static constexpr int kDepth = 3;

    uint32_t Pick(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
    const std::string& Any(const std::vector<std::string>& list) {
        return list[Pick(static_cast<uint32_t>(list.size()))];
    }
    void Put(const std::string& token) { out_.push_back(token); }

    void Func() {
        const std::string& name = Any(kFunctions);
        const uint32_t params = Pick(3);
        if (name == kFunctions[0]) fParams_ = static_cast<int>(params);
        Put("func");
        Put(name);
        Put("(");
        for (uint32_t i = 0; i < params; ++i) {
            if (i) Put(",");
            Put(kVariables[i]);
        }
        Put(")");
        Put("do");
        Block(kDepth - 1);
        Put("endfunc");
    }

    void Block(int depth) {
        const uint32_t count = 1 + Pick(3);
        for (uint32_t i = 0; i < count; ++i) Stmt(depth);
    }

    void LoopBody(int depth) {
        ++loops_;
        Block(depth);
        --loops_;
    }

    void Stmt(int depth) {
        const uint32_t kind = depth <= 0 ? Pick(3) : Pick(10);
        switch (kind) {
            case 0:
                Put("var");
                Put(Any(kVariables));
                Put("=");
                Expr(depth);
                return;
            case 1:
                Put(Pick(2) ? Any(kVariables) : Any(kPaths));
                Put("=");
                Expr(depth);
                return;
            case 2:
                Expr(depth);
                return;
            case 3:
                Put("if");
                Put("(");
                Expr(depth - 1);
                Put(")");
                Put("then");
                Block(depth - 1);
                if (Pick(2)) {
                    Put("elseif");
                    Put("(");
                    Expr(depth - 1);
                    Put(")");
                    Put("then");
                    Block(depth - 1);
                }
                if (Pick(2)) {
                    Put("else");
                    Block(depth - 1);
                }
                Put("endif");
                return;
            case 4:
                Put("for");
                Put(Any(kVariables));
                Put("=");
                Bound();
                Put(Pick(2) ? "upto" : "downto");
                Bound();
                if (Pick(2)) {
                    // A step of 0 or null never leaves the loop.
                    Put("step");
                    Put(Pick(8) ? "2" : "0");
                }
                Put("do");
                LoopBody(depth - 1);
                Put("endfor");
                return;
            case 5:
                // Mostly counted by k, a variable no other statement
                // assigns; the rest, and mutated ones, may run into the step
                // limit.
                Put("var");
                Put("k");
                Put("=");
                Put("0");
                Put("while");
                Put("(");
                if (Pick(8)) {
                    Put("k");
                    Put("<");
                    Put("5");
                } else {
                    Expr(depth - 1);
                }
                Put(")");
                Put("do");
                Put("k");
                Put("=");
                Put("k");
                Put("+");
                Put("1");
                LoopBody(depth - 1);
                Put("endwhile");
                return;
            case 6: {
                Put("foreach");
                Put(Any(kVariables));
                Put("in");
                Put("(");
                const uint32_t items = 1 + Pick(3);
                for (uint32_t i = 0; i < items; ++i) {
                    if (i) Put(",");
                    Expr(0);
                }
                Put(")");
                Put("do");
                LoopBody(depth - 1);
                Put("endfor");
                return;
            }
            case 7:
                if (loops_ > 0) {
                    Put(Pick(2) ? "break" : "continue");
                    return;
                }
                Expr(depth);
                return;
            default:
                Expr(depth);
                return;
        }
    }

    // Mostly a small loop bound: a loop that runs into the step limit
    // costs a million steps, and a few of them suffice.
    void Bound() {
        static const std::vector<std::string> small = {"-2", "0", "1", "3", "\"2\"", "null"};
        if (Pick(8))
            Put(Any(small));
        else
            Expr(0);
    }

    void Expr(int depth) {
        const uint32_t kind = depth <= 0 ? Pick(3) : Pick(9);
        switch (kind) {
            case 0:
                Put(Any(kLiterals));
                return;
            case 1:
                Put(Any(kPaths));
                return;
            case 2:
                Put(Any(kVariables));
                return;
            case 3:
            case 4: {
                static const std::vector<std::string> binary = {"+", "-",  "*", "/",  "==",  "<>",
                                                                "<", "<=", ">", ">=", "and", "or"};
                // Bracketed: comparisons do not chain, and "not" binds
                // looser than them.
                Put("(");
                Expr(depth - 1);
                Put(Any(binary));
                Expr(depth - 1);
                Put(")");
                return;
            }
            case 5:
                Put(Pick(2) ? "-" : "not");
                Put("(");
                Expr(depth - 1);
                Put(")");
                return;
            case 6:
            case 7: {
                // Mostly a count the callee takes; the rest fail to compile.
                std::string name = Pick(4) ? Any(kBuiltins) : Any(kFunctions);
                uint32_t args = Pick(5);
                if (Pick(8)) {
                    if (name == kFunctions[0] && fParams_ >= 0) {
                        args = static_cast<uint32_t>(fParams_);
                    } else if (const int id = XfaFcFindBuiltin(name); id >= 0) {
                        const TXfaFcBuiltin& row = XfaFcBuiltins[static_cast<size_t>(id)];
                        const uint32_t spread =
                            row.maxArgs < 0 ? 3 : static_cast<uint32_t>(row.maxArgs - row.minArgs + 1);
                        args = static_cast<uint32_t>(row.minArgs) + Pick(spread);
                    }
                }
                Put(name);
                Put("(");
                for (uint32_t i = 0; i < args; ++i) {
                    if (i) Put(",");
                    Expr(depth - 1);
                }
                Put(")");
                return;
            }
            default:
                Put("(");
                Expr(depth - 1);
                Put(")");
                return;
        }
    }

    // Replaces, inserts or drops a few tokens.
    void Mutate() {
        const uint32_t edits = 1 + Pick(3);
        for (uint32_t e = 0; e < edits && !out_.empty(); ++e) {
            const size_t at = Pick(static_cast<uint32_t>(out_.size()));
            switch (Pick(3)) {
                case 0:
                    out_[at] = Any(all_);
                    break;
                case 1:
                    out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(at), Any(all_));
                    break;
                default:
                    out_.erase(out_.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
            }
        }
    }

    std::mt19937 rng_;
    std::vector<std::string> all_;
    std::vector<std::string> out_;
    int loops_ = 0;     // loops around the statement being drawn
    int fParams_ = -1;  // parameters of the script's function f, when it declares one
};

// Paths that begin with "q" and class references to fields name nothing, so
// kind 8 is reached; every other path names one of three nodes.
class SmallFormHost : public IXfaScriptHost {
public:
    bool ResolveSom(const TXfaSomDescriptor& descriptor, const XfaNode*, int& handle) override {
        if (descriptor.className == "field") return false;
        if (!descriptor.steps.empty() && descriptor.steps[0].name == "q") return false;
        handle = static_cast<int>(descriptor.steps.size() % values_.size());
        return true;
    }
    TXfaValue GetNodeValue(int handle) override { return values_.at(static_cast<size_t>(handle)); }
    void SetNodeValue(int handle, const TXfaValue& value) override {
        values_.at(static_cast<size_t>(handle)) = value;
    }
    TXfaValue CallBuiltin(const std::string& name, const std::vector<TXfaValue>& args,
                          bool& handled) override {
        handled = name == "g";
        return handled ? XfaVInt(static_cast<int64_t>(args.size())) : XfaVNull();
    }

private:
    std::vector<TXfaValue> values_ = {XfaVInt(4), XfaVStr("text"), XfaVFloat(2.5)};
};

std::string Join(const std::vector<std::string>& tokens) {
    std::string text;
    for (const std::string& token : tokens) {
        if (!text.empty()) text += ' ';
        text += token;
    }
    return text;
}

TEST(XfaFcFuzz, RandomScriptsEndInAValueOrAFormCalcError) {
    ScriptGen gen(20240611);
    SmallFormHost host;
    TXfaFcVM vm;  // one machine for every run, as a form's scripts share one
    bool sawValue = false;
    bool sawRunError = false;
    bool sawCompileError = false;
    int faults = 0;
    for (int i = 0; i < 10000 && faults < 5; ++i) {
        const std::string source = Join(gen.Next());
        try {
            std::unique_ptr<TXfaFcProgram> program;
            try {
                program = XfaFcCompile(source);
            } catch (const EXfaFcError& e) {
                sawCompileError = true;
                const bool kind = e.kind == kXfaFcErrSyntax || e.kind == kXfaFcErrArgCount;
                const bool inSource = e.position >= 1 && static_cast<size_t>(e.position) <= source.size() + 1;
                if (!kind || !inSource) {
                    ++faults;
                    ADD_FAILURE() << "compile error kind " << e.kind << " at " << e.position << ": "
                                  << source;
                }
                continue;
            }
            try {
                const TXfaValue value = vm.Execute(*program, &host, nullptr);
                sawValue = true;
                if (value.kind < kXfaVNull || value.kind > kXfaVTime) {
                    ++faults;
                    ADD_FAILURE() << "value of kind " << value.kind << ": " << source;
                }
            } catch (const EXfaFcError& e) {
                sawRunError = true;
                if (e.kind < kXfaFcErrSyntax || e.kind > kXfaFcErrSomMissing || e.position != 0) {
                    ++faults;
                    ADD_FAILURE() << "run error kind " << e.kind << " at " << e.position << ": " << source;
                }
            }
        } catch (const std::exception& e) {
            ++faults;
            ADD_FAILURE() << "foreign exception \"" << e.what() << "\": " << source;
        }
    }
    // The draw reached every stage; a generator that only made syntax
    // errors would prove nothing about the compiler and the machine.
    EXPECT_TRUE(sawCompileError && sawValue && sawRunError);
}

}  // namespace
}  // namespace zorva

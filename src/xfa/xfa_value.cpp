// Script values, FormCalc errors and syntax-tree ownership.
#include "xfa/xfa_value.h"

#include <bit>
#include <utility>

namespace zorva {

namespace {

// Every value starts from the cleared null value and sets one slot.
TXfaValue NumberValue(int32_t kind, double v) {
    TXfaValue r;
    r.kind = kind;
    r.number = v;
    return r;
}

}  // namespace

bool TXfaValue::operator==(const TXfaValue& o) const {
    return kind == o.kind && integer == o.integer &&
           std::bit_cast<uint64_t>(number) == std::bit_cast<uint64_t>(o.number) && text == o.text;
}

TXfaValue XfaVNull() { return TXfaValue(); }

TXfaValue XfaVInt(int64_t v) {
    TXfaValue r;
    r.kind = kXfaVInteger;
    r.integer = v;
    return r;
}

TXfaValue XfaVFloat(double v) { return NumberValue(kXfaVFloat, v); }

TXfaValue XfaVStr(std::string v) {
    TXfaValue r;
    r.kind = kXfaVString;
    r.text = std::move(v);
    return r;
}

TXfaValue XfaVDate(double v) { return NumberValue(kXfaVDate, v); }
TXfaValue XfaVTime(double v) { return NumberValue(kXfaVTime, v); }

bool XfaIsNullV(const TXfaValue& v) { return v.kind == kXfaVNull; }

bool XfaIsNumericV(const TXfaValue& v) {
    return v.kind == kXfaVInteger || v.kind == kXfaVFloat || v.kind == kXfaVDate || v.kind == kXfaVTime;
}

void XfaFcErr(int32_t kind, int32_t position, const std::string& message) {
    throw EXfaFcError(kind, position, message);
}

TXfaSomDescriptor XfaSelfSomDescriptor() { return TXfaSomDescriptor(); }

TXfaFcNode::~TXfaFcNode() {
    // Detach grandchildren before each child dies: a script of nested
    // parentheses must not cost a stack frame per level.
    std::vector<std::unique_ptr<TXfaFcNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<TXfaFcNode> node = std::move(pending.back());
        pending.pop_back();
        if (!node) continue;
        for (std::unique_ptr<TXfaFcNode>& child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
}

namespace {

// Address sanitizer builds skip the pool so that it still sees every free.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kNodePoolCap = 0;
#else
constexpr size_t kNodePoolCap = 4096;  // about 1 MiB of nodes per thread at most
#endif

struct TNodePool {
    std::vector<void*> blocks;
    ~TNodePool() {
        for (void* block : blocks) ::operator delete(block);
    }
};

TNodePool& NodePool() {
    thread_local TNodePool pool;
    return pool;
}

}  // namespace

void* TXfaFcNode::operator new(std::size_t size) {
    if (size == sizeof(TXfaFcNode)) {
        TNodePool& pool = NodePool();
        if (!pool.blocks.empty()) {
            void* block = pool.blocks.back();
            pool.blocks.pop_back();
            return block;
        }
    }
    return ::operator new(size);
}

void TXfaFcNode::operator delete(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size == sizeof(TXfaFcNode)) {
        TNodePool& pool = NodePool();
        if (pool.blocks.size() < kNodePoolCap) {
            try {
                pool.blocks.push_back(block);
                return;
            } catch (...) {  // no room to remember it: give it back
            }
        }
    }
    ::operator delete(block);
}

void TXfaFcNode::Add(std::unique_ptr<TXfaFcNode> child) {
    if (child) children.push_back(std::move(child));
}

std::string XfaFcOpName(TXfaFcOp op) {
    const auto i = static_cast<int32_t>(op);
    return i >= 0 && static_cast<size_t>(i) < XfaFcOpNames.size()
               ? std::string(XfaFcOpNames[static_cast<size_t>(i)])
               : std::string();
}

}  // namespace zorva

/*
 * Keeps a mutex-guarded list of named callbacks and looks them up by linear search over
 * upper-cased names. The position RegisterFn returns is the id that Find reports and that GetDef
 * and Call take. Each method takes the lock itself, so none may be called while it is held.
 */
#include "report/rpt_user_funcs.h"

#include "foundation/strings.h"
#include "report/rpt_error.h"

namespace zorva {

int32_t TRptUserFuncs::RegisterFn(const std::string& name, int32_t minArgs, int32_t maxArgs, TRptUserFn fn,
                                  void* context) {
    TEntry entry{AnsiUpperCase(name), minArgs, maxArgs, fn, context};
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name == entry.name) {
            // Overwriting in place keeps the index, so an id resolved earlier now reaches the new
            // callback.
            entries_[i] = std::move(entry);
            return static_cast<int32_t>(i);
        }
    }
    entries_.push_back(std::move(entry));
    return static_cast<int32_t>(entries_.size() - 1);
}

int32_t TRptUserFuncs::Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(entries_.size());
}

int32_t TRptUserFuncs::Find(const std::string& name) {
    const std::string upper = AnsiUpperCase(name);
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == upper) return static_cast<int32_t>(i);
    return -1;
}

void TRptUserFuncs::GetDef(int32_t id, int32_t& minArgs, int32_t& maxArgs) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (id < 0 || static_cast<size_t>(id) >= entries_.size()) {
        minArgs = 0;
        maxArgs = 0;
        return;
    }
    minArgs = entries_[static_cast<size_t>(id)].minArgs;
    maxArgs = entries_[static_cast<size_t>(id)].maxArgs;
}

TRptValue TRptUserFuncs::Call(int32_t id, const std::vector<TRptValue>& args) {
    // Callback and context are copied out together under the lock; a callback that registers
    // functions would otherwise lock the same non-recursive mutex twice.
    TRptUserFn fn = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (id >= 0 && static_cast<size_t>(id) < entries_.size()) {
            fn = entries_[static_cast<size_t>(id)].fn;
            context = entries_[static_cast<size_t>(id)].context;
        }
    }
    // Also reached for a valid id whose entry was registered with a null callback.
    if (!fn) throw ERptExprError(3006, 0, "Invalid user function id");
    return fn(context, args);
}

}  // namespace zorva

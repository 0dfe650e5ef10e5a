#pragma once

// The functions a host adds to report expressions. Ids are positions in
// registration order and stay valid for the table's lifetime: entries are
// replaced, never removed, so a program compiled earlier keeps calling the
// ids it resolved.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "report/rpt_expr_compile.h"
#include "report/rpt_value.h"

namespace zorva {

// A host function: the context given at registration and the arguments.
using TRptUserFn = TRptValue (*)(void* context, const std::vector<TRptValue>& args);

class TRptUserFuncs : public IRptFuncTable {
public:
    struct TEntry {
        std::string name;  // upper-cased (ASCII letters only)
        int32_t minArgs = 0;
        int32_t maxArgs = 0;  // negative: no maximum
        TRptUserFn fn = nullptr;
        void* context = nullptr;
    };

    // Replaces the function of the same name in any ASCII letter case,
    // keeping its id, or appends one; returns the id. Name and range are
    // stored as given.
    int32_t RegisterFn(const std::string& name, int32_t minArgs, int32_t maxArgs, TRptUserFn fn,
                       void* context);
    int32_t Count();

    int32_t Find(const std::string& name) override;
    // For an id from Find; an unknown id gives 0 and 0.
    void GetDef(int32_t id, int32_t& minArgs, int32_t& maxArgs) override;
    // Runs the callback outside the lock, so it may register functions or
    // evaluate expressions itself. Raises 3006 for an unknown id; whatever
    // the callback raises passes through.
    TRptValue Call(int32_t id, const std::vector<TRptValue>& args) override;

private:
    std::mutex mutex_;
    std::vector<TEntry> entries_;
};

}  // namespace zorva

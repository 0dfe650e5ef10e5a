#include <initializer_list>
#include <utility>

#include "document/doc.h"

namespace zorva {

namespace {

// Category of an error by its flags; the first matching bit wins.
// 0 means no category: such reports pass every non-zero mode.
int32_t ErrorClassOf(int32_t flags) {
    static constexpr std::pair<uint32_t, int32_t> kClasses[] = {
        {0x02000000u, 4}, {0x04000000u, 1}, {0x08000000u, 2}, {0x10000000u, 16}, {0x40000000u, 8},
    };
    for (const auto& [bit, cls] : kClasses)
        if (static_cast<uint32_t>(flags) & bit) return cls;
    return 0;
}

}  // namespace

void TRuzuvAduDoc::RaiseErrorSimple(int32_t code, int32_t flags, const std::string& message) {
    if (errors.mode == 0) return;
    const int32_t cls = ErrorClassOf(flags);
    if (cls != 0 && (cls & errors.mode) == 0) return;

    errors.lastMessage = message;
    if (static_cast<uint32_t>(errors.logCodes.size()) < static_cast<uint32_t>(errors.logCapacity)) {
        // Allocate everything first so the three vectors never differ in length.
        std::string copy = message;
        const size_t n = errors.logCodes.size() + 1;
        errors.logCodes.reserve(n);
        errors.logFlags.reserve(n);
        errors.logMessages.reserve(n);
        errors.logCodes.push_back(code);
        errors.logFlags.push_back(flags);
        errors.logMessages.push_back(std::move(copy));
    }
    if (callbacks.errorProc) callbacks.errorProc(callbacks.errorData, code, message.c_str(), flags);
}

}  // namespace zorva

#include "document/resource_names.h"

#include "foundation/number_text.h"

namespace zorva {

std::set<std::string> ImportedResNames(const TRuzuvAduDoc&, const char*) {
    // Pages and templates cannot be imported yet, so no imported resource
    // dictionary exists whose names could collide with ours.
    return {};
}

std::string NextFreeGSAliasAmong(std::set<std::string> used, const std::vector<std::string>& ownAliases,
                                 int32_t start) {
    // Without imported names the number asked for is free by construction.
    if (used.empty()) return "GS" + IntToStr(start);
    used.insert(ownAliases.begin(), ownAliases.end());
    for (int64_t n = start;; ++n) {
        std::string alias = "GS" + IntToStr(n);
        if (!used.count(alias)) return alias;
    }
}

}  // namespace zorva

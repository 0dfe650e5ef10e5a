// The document's output intents: ICC output profiles with their condition.

#include "save/output_intents.h"

#include <string>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "foundation/checked_int.h"

namespace zorva {

// Output intents live in one list inside the document's graphics resources, and a position in that
// list is the handle callers pass back. Adding appends, so existing indexes stay good; deleting
// closes the gap, so each later index drops by one. Lookups check the index against the list
// before they touch an entry.
int32_t AddOutputIntentH(TRuzuvAduDoc& doc, const uint8_t* profile, int32_t length, int32_t components,
                         const std::string& identifier) {
    if (!profile || length <= 0) return -1;
    OutputIntentEntry e;
    e.profile.assign(profile, profile + length);
    // Component counts other than 1, 3 and 4 are stored as 3, so 2 becomes 3.
    e.components = (components == 1 || components == 3 || components == 4) ? components : 3;
    e.identifier = identifier.empty() ? "sRGB" : identifier;
    auto& list = doc.Part<GraphicsResources>().graphics.outputIntents;
    list.push_back(std::move(e));
    return static_cast<int32_t>(list.size() - 1);
}

int32_t DeleteOutputIntentH(TRuzuvAduDoc& doc, int32_t index) {
    auto& list = doc.Part<GraphicsResources>().graphics.outputIntents;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return -1;
    // With three entries, deleting index 1 moves the last to index 1 and returns 2.
    list.erase(list.begin() + index);
    return static_cast<int32_t>(list.size());
}

int32_t OutputIntentCountH(const TRuzuvAduDoc& doc) {
    return CheckedCast<int32_t>(doc.Part<GraphicsResources>().graphics.outputIntents.size());
}

bool GetOutputIntentH(const TRuzuvAduDoc& doc, int32_t index, OutputIntentInfo& info) {
    const auto& list = doc.Part<GraphicsResources>().graphics.outputIntents;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
    const OutputIntentEntry& e = list[static_cast<size_t>(index)];
    info.profileLength = CheckedCast<uint32_t>(e.profile.size());
    info.components = e.components;
    // Borrowed from the stored entry, not copied.
    info.identifier = e.identifier.c_str();
    return true;
}

}  // namespace zorva

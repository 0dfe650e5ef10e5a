/*
 * Keeps named scripts in a list and uses each one's 1-based position as its handle. AddJavaScript
 * hands out handles, and the change and name lookups check them through Valid before touching an
 * entry. The code here drops entries only all together, in OnReset, so positions stay stable until
 * then.
 */
#include "document/doc_scripts.h"

#include "foundation/checked_int.h"

namespace zorva {

void DocScripts::OnReset() {
    entries.clear();
    nameBuffer.clear();
    scriptBuffer.clear();
}

bool DocScripts::IsValidHandle(uint32_t handle) const {
    // Zero is ruled out before the subtraction, which would otherwise wrap around. An entry with
    // an empty name counts as invalid.
    return handle >= 1 && handle <= entries.size() && !entries[handle - 1].name.empty();
}

// The pointer leads into the vector, so it must not be kept across an AddJavaScript call that may
// reallocate it.
JsEntry* DocScripts::Valid(uint32_t handle) { return IsValidHandle(handle) ? &entries[handle - 1] : nullptr; }

int32_t DocScripts::AddJavaScript(const std::string& name, const std::string& script, bool isUnicode) {
    // A known name keeps its handle and takes the new script: with "A" and "B" stored, adding "B"
    // again returns 2.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name != name) continue;
        entries[i].script = script;
        entries[i].isUnicode = isUnicode;
        return CheckedCast<int32_t>(i + 1);
    }
    const int32_t handle = CheckedCast<int32_t>(entries.size() + 1);
    entries.push_back({name, script, isUnicode});
    return handle;
}

bool DocScripts::ChangeJSScript(uint32_t handle, const std::string& script, bool isUnicode) {
    JsEntry* entry = Valid(handle);
    if (!entry) return false;
    entry->script = script;
    entry->isUnicode = isUnicode;
    return true;
}

bool DocScripts::ChangeJSName(uint32_t handle, const std::string& name) {
    JsEntry* entry = Valid(handle);
    if (!entry || name.empty()) return false;
    entry->name = name;
    return true;
}

std::string DocScripts::GetJSScriptByName(const std::string& name, bool& isUnicode) {
    isUnicode = false;
    if (name.empty()) return std::string();
    for (const JsEntry& entry : entries) {
        if (entry.name != name) continue;
        scriptBuffer = entry.script;
        isUnicode = entry.isUnicode;
        return scriptBuffer;
    }
    return std::string();
}

std::string DocScripts::GetJSNameByHandle(uint32_t handle, bool& isUnicode) {
    isUnicode = false;
    const JsEntry* entry = Valid(handle);
    if (!entry) return std::string();
    nameBuffer = entry->name;
    return nameBuffer;
}

bool DocScripts::HasName(const std::string& name) const {
    if (name.empty()) return false;
    for (const JsEntry& entry : entries)
        if (entry.name == name) return true;
    return false;
}

}  // namespace zorva

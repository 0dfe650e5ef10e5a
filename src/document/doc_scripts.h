#pragma once

// Document-level scripts: named entries of the catalog's JavaScript name
// tree. They are stored and written only, never run here.

#include <cstdint>
#include <string>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

struct JsEntry {
    // An empty name keeps the entry counted but out of every lookup and of
    // the saved file.
    std::string name;
    std::string script;
    // Given as UTF-16: the script holds one byte per unit when every unit
    // fits in one, else FE FF and the units high byte first.
    bool isUnicode = false;
};

class DocScripts final : public DocComponent {
public:
    explicit DocScripts(TRuzuvAduDoc&) {}
    // Scripts belong to the document being built.
    void OnReset() override;

    // Replaces the script of the first entry with that name (empty names
    // match each other) or appends one; the entry's handle (1-based).
    int32_t AddJavaScript(const std::string& name, const std::string& script, bool isUnicode);
    bool ChangeJSScript(uint32_t handle, const std::string& script, bool isUnicode);
    // No test for another entry with the same name.
    bool ChangeJSName(uint32_t handle, const std::string& name);
    void DeleteAllJavaScripts() { entries.clear(); }
    // The script of the first entry with that (non-empty) name, also copied
    // into the script buffer; empty when there is none.
    std::string GetJSScriptByName(const std::string& name, bool& isUnicode);
    // The name of a valid entry, also copied into the name buffer; empty
    // otherwise. Names are bytes, so isUnicode is always false.
    std::string GetJSNameByHandle(uint32_t handle, bool& isUnicode);
    // Whether handle names an entry with a name: the entries that change,
    // rename and the name read accept.
    bool IsValidHandle(uint32_t handle) const;
    // Whether an entry with this non-empty name exists.
    bool HasName(const std::string& name) const;
    int32_t Count() const { return static_cast<int32_t>(entries.size()); }

    std::vector<JsEntry> entries;  // insertion order; handle = position + 1
    std::string nameBuffer;
    std::string scriptBuffer;

private:
    // The entry of a handle that names an entry with a name, else null.
    JsEntry* Valid(uint32_t handle);
};

}  // namespace zorva

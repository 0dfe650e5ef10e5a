#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

// Information keys in the engine's fixed enumeration order: the slot order
// of an open-addressing hash table they are inserted into one by one. The
// written /Info keys follow it, so it must be reproduced exactly.
std::vector<int> LegacyInfoKeyOrder(const std::vector<int>& keys);

// The /Info entry name of a key code, or null for codes without one.
const char* InfoKeyName(int key);

// Host UTF-16 as an information value: Latin-1 bytes when every unit fits
// in one, else a PDF text string (FE FF and UTF-16BE) so nothing is lost.
std::string InfoValueFromU16(std::u16string_view text);

// An information value as UTF-16: a PDF text string is decoded, anything
// else is taken as Latin-1.
std::u16string InfoValueToU16(std::string_view value);

struct DocInfoTables {
    std::vector<std::pair<int, std::string>> info;                // (key code, value)
    std::vector<std::pair<std::string, std::string>> customInfo;  // (key, value)
    std::u16string infoQuery;                                     // filled by QueryDocInfo
    std::string infoEnum;                                         // filled by GetDocInfoByIndex
};

// The information entries of the document being built.
class DocInformation final : public DocComponent {
public:
    explicit DocInformation(TRuzuvAduDoc& doc);
    // The entries belong to the document being built; the reset of the
    // document adds the producer entry again.
    void OnReset() override;

    // Sets (or adds) the entry of a key code, document open or not.
    void SetInfoMapValue(int32_t key, const std::string& value);
    // False without an open document.
    bool SetDocInfo(int32_t key, const std::string& value);
    // The custom selector with a name sets a custom entry.
    bool SetDocInfoEx(int32_t key, const std::string& name, const std::string& value);
    std::string GetDocInfoValue(int32_t key) const;
    // The value as UTF-16 in infoQuery: its length, 0 (and null) when empty.
    int32_t QueryDocInfo(int32_t key, const char16_t** text);
    // Entry index in the written order: its key and value (in infoEnum).
    bool GetDocInfoByIndex(int32_t index, int32_t* key, int32_t* length);

    DocInfoTables tables;

private:
    TRuzuvAduDoc& doc_;
};

}  // namespace zorva

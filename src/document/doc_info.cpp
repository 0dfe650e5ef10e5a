/*
 * Stores the document's information entries as pairs of key code and value, with named custom
 * entries in a separate list. Setters replace an existing key in place or append a new one, so a
 * key appears once. Host text passes through InfoValueFromU16 and InfoValueToU16, which choose
 * between single bytes and a marked UTF-16 form. Enumeration does not follow the stored list:
 * LegacyInfoKeyOrder replays the keys into a small hash table and reads off the slots.
 */
#include "document/doc_info.h"

#include <cstddef>
#include <cstdint>

#include "document/doc.h"
#include "document/named_dests.h"

namespace zorva {

namespace {

// The selector of custom entries; a value stored under it is never written.
constexpr int32_t kInfoCustom = 8;

// A key of -1 marks a free slot. The hash is kept so that growing the table need not compute it
// again.
struct Slot {
    int key = -1;
    uint32_t hash = 0;
};

// FNV-1a over the four bytes of the key, lowest first, then one is added and the top bit cleared.
// Any change here changes the enumeration order.
uint32_t InfoKeyHash(int key) {
    uint32_t h = 0x811C9DC5u;
    const uint32_t k = static_cast<uint32_t>(key);
    for (int i = 0; i < 4; ++i) h = (h ^ ((k >> (8 * i)) & 0xFF)) * 16777619u;
    return (h + 1) & 0x7FFFFFFFu;
}

// Linear probing with wrap-around. It needs a power-of-two table size for the mask and at least
// one free slot to end the loop; the growth rule in LegacyInfoKeyOrder provides both.
void Place(std::vector<Slot>& slots, int key, uint32_t hash) {
    const size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    while (slots[i].key != -1) i = (i + 1) & mask;
    slots[i] = {key, hash};
}

}  // namespace

// The table starts at 4 slots and doubles once half full. For keys 3, 0, 5: 3 takes slot 3 and 0
// takes slot 2; the third key grows the table to 8, where they move to 7 and 6, and 5 takes slot
// 1. The result is 5, 0, 3.
std::vector<int> LegacyInfoKeyOrder(const std::vector<int>& keys) {
    std::vector<Slot> slots;
    size_t threshold = 0;
    size_t inserted = 0;
    for (int key : keys) {
        if (inserted >= threshold) {
            std::vector<Slot> old = std::move(slots);
            slots.assign(old.empty() ? 4 : old.size() * 2, Slot{});
            // Old entries move in slot order, not in the order they were added, which decides who
            // wins a collision in the larger table.
            for (const Slot& s : old)
                if (s.key != -1) Place(slots, s.key, s.hash);
            threshold = slots.size() / 2;
        }
        Place(slots, key, InfoKeyHash(key));
        ++inserted;
    }
    std::vector<int> order;
    for (const Slot& s : slots)
        if (s.key != -1) order.push_back(s.key);
    return order;
}

const char* InfoKeyName(int key) {
    static const char* const kNames[] = {
        "Author",       "Creator", "Keywords",        "Producer", "Subject",
        "Title",        "Company", "GTS_PDFXVersion", nullptr,    "GTS_PDFXConformance",
        "CreationDate", "ModDate"};
    return key >= 0 && key < 12 ? kNames[key] : nullptr;
}

std::string InfoValueFromU16(std::u16string_view text) {
    // Bytes are read as PDFDocEncoding, which agrees with Unicode only below
    // 0x7F and from 0xA1 on (0xA0 is the euro sign there, 0xAD undefined).
    for (char16_t unit : text)
        if (unit > 0xFF || (unit >= 0x7F && unit <= 0xA0) || unit == 0xAD) return PdfTextBEFromU16(text);
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t unit : text) bytes.push_back(static_cast<char>(unit));
    return bytes;
}

std::u16string InfoValueToU16(std::string_view value) {
    std::u16string out;
    if (value.size() >= 2 && static_cast<uint8_t>(value[0]) == 0xFE &&
        static_cast<uint8_t>(value[1]) == 0xFF) {
        // An odd trailing byte is not a unit; it is dropped.
        for (size_t i = 2; i + 1 < value.size(); i += 2)
            out.push_back(static_cast<char16_t>((static_cast<uint8_t>(value[i]) << 8) |
                                                static_cast<uint8_t>(value[i + 1])));
        return out;
    }
    // The cast stops a signed char from being sign-extended: byte 0xE9 must become U+00E9, not
    // U+FFE9.
    for (char c : value) out.push_back(static_cast<uint8_t>(c));
    return out;
}

DocInformation::DocInformation(TRuzuvAduDoc& doc) : doc_(doc) {}

void DocInformation::OnReset() { tables = DocInfoTables{}; }

void DocInformation::SetInfoMapValue(int32_t key, const std::string& value) {
    for (auto& entry : tables.info)
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    tables.info.emplace_back(key, value);
}

bool DocInformation::SetDocInfo(int32_t key, const std::string& value) {
    if (!doc_.content.open) return false;
    SetInfoMapValue(key, value);
    return true;
}

bool DocInformation::SetDocInfoEx(int32_t key, const std::string& name, const std::string& value) {
    if (!doc_.content.open) return false;
    // A name given with any other key is ignored. The custom selector without a name goes to the
    // plain list, where its code has no entry name.
    if (key != kInfoCustom || name.empty()) {
        SetInfoMapValue(key, value);
        return true;
    }
    for (auto& entry : tables.customInfo)
        if (entry.first == name) {
            entry.second = value;
            return true;
        }
    tables.customInfo.emplace_back(name, value);
    return true;
}

std::string DocInformation::GetDocInfoValue(int32_t key) const {
    for (const auto& entry : tables.info)
        if (entry.first == key) return entry.second;
    return std::string();
}

// The returned pointer refers to infoQuery, so the next query overwrites the text. The length
// counts UTF-16 units, without the terminator.
int32_t DocInformation::QueryDocInfo(int32_t key, const char16_t** text) {
    std::u16string& buffer = tables.infoQuery;
    buffer = InfoValueToU16(GetDocInfoValue(key));
    if (buffer.empty()) {
        if (text) *text = nullptr;
        return 0;
    }
    if (text) *text = buffer.c_str();
    return static_cast<int32_t>(buffer.size());
}

bool DocInformation::GetDocInfoByIndex(int32_t index, int32_t* key, int32_t* length) {
    *key = 0;
    *length = 0;
    tables.infoEnum.clear();
    const auto& entries = tables.info;
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return false;
    std::vector<int> keys;
    keys.reserve(entries.size());
    for (const auto& entry : entries) keys.push_back(entry.first);
    // The order is worked out anew on each call, so adding a key during an enumeration can shift
    // the indexes: 3 and 0 list as 0, 3, but adding 5 puts 5 first.
    const int wanted = LegacyInfoKeyOrder(keys).at(index);
    for (const auto& entry : entries) {
        if (entry.first != wanted) continue;
        *key = wanted;
        tables.infoEnum = entry.second;
        *length = static_cast<int32_t>(entry.second.size());
        return true;
    }
    return false;
}

}  // namespace zorva

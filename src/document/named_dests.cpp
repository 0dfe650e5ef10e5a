/*
 * Keeps named destinations as rows that are appended and blanked but not removed, so a handle
 * stays the row number plus one. liveCount follows the named rows through creation, deletion and
 * renaming, and bounds the lookup by index. At a save, WrittenNamedDests picks and orders the rows
 * to write.
 */
#include "document/named_dests.h"

#include <algorithm>

#include "document/navigation.h"

namespace zorva {

std::string PdfTextBEFromU16(std::u16string_view text) {
    // Empty text gives no bytes, not a lone byte order mark.
    if (text.empty()) return std::string();
    std::string out("\xFE\xFF", 2);
    out.reserve(2 + 2 * text.size());
    for (char16_t unit : text) {
        out.push_back(static_cast<char>(unit >> 8));
        out.push_back(static_cast<char>(unit & 0xFF));
    }
    return out;
}

std::vector<const NamedDest*> WrittenNamedDests(const NamedDestTable& table, int32_t pageCount) {
    std::vector<const NamedDest*> rows;
    for (const NamedDest& row : table.rows)
        if (!row.name.empty() && row.page >= 1 && row.page <= pageCount) rows.push_back(&row);
    // The stable sort keeps rows of one name in creation order, so unique, which keeps the first
    // of each run, leaves the earliest.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const NamedDest* a, const NamedDest* b) { return a->name < b->name; });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const NamedDest* a, const NamedDest* b) { return a->name == b->name; }),
               rows.end());
    return rows;
}

int32_t Navigation::CreateNamedDest(const std::string& name, int32_t page, int32_t type, double a, double b,
                                    double c, double d) {
    if (name.empty()) return 0;
    NamedDestTable& table = tables.dests;
    table.rows.push_back({name, page, type, {a, b, c, d}});
    ++table.liveCount;
    return static_cast<int32_t>(table.rows.size());
}

int32_t Navigation::NamedDestCount() const { return tables.dests.liveCount; }

bool Navigation::GetNamedDestI(int32_t index, const char** name, int32_t* page, int32_t* type) {
    NamedDestTable& table = tables.dests;
    if (index < 0 || index >= table.liveCount) return false;
    for (const NamedDest& row : table.rows) {
        // Deleted rows are passed over before index is counted down: with rows A, deleted, C,
        // index 1 skips A and returns C.
        if (row.name.empty() || index-- > 0) continue;
        table.returnBuffer = row.name;
        *name = table.returnBuffer.c_str();
        *page = row.page;
        *type = row.type;
        return true;
    }
    return false;
}

bool Navigation::ChangeNamedDestNameH(uint32_t handle, const std::string& name) {
    NamedDestTable& table = tables.dests;
    if (handle < 1 || handle > table.rows.size() || name.empty()) return false;
    NamedDest& row = table.rows[handle - 1];
    if (row.name.empty()) ++table.liveCount;  // a deleted row comes back
    row.name = name;
    return true;
}

bool Navigation::DeleteNamedDestByName(const std::string& name) {
    if (name.empty()) return false;
    NamedDestTable& table = tables.dests;
    for (NamedDest& row : table.rows) {
        // Names may repeat; the first match goes and later ones stay.
        if (row.name != name) continue;
        row.name.clear();
        --table.liveCount;
        return true;
    }
    return false;
}

// index is the row position with deleted rows counted, that is the handle minus 1, unlike the live
// position GetNamedDestI takes.
bool Navigation::DeleteNamedDestByIdx(int32_t index) {
    NamedDestTable& table = tables.dests;
    if (index < 0 || static_cast<size_t>(index) >= table.rows.size() || table.rows[index].name.empty())
        return false;
    table.rows[index].name.clear();
    --table.liveCount;
    return true;
}

}  // namespace zorva

/*
 * Maintains two orders of the form: the calculation order held in Actions, and the places of the
 * current page's created fields within createdFields. The first is copied out through a buffer or
 * edited in place. Both sorts hand a key and a comparison to SortCurrentPage, which lifts the
 * page's records out of the table, sorts them and puts them back into the same slots.
 */
#include "forms/field_order.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "annotations/actions.h"
#include "document/doc.h"
#include "forms/form_fields.h"
#include "foundation/checked_int.h"

namespace zorva {

namespace {

// Stable, so records with equal keys keep their order; key(record) must
// read the record's own dictionary only.
template <class Key, class Less>
bool SortCurrentPage(TRuzuvAduDoc& doc, Key key, Less less) {
    const int32_t page = doc.content.currentPage;
    if (page < 0 || static_cast<size_t>(page) >= doc.content.pages.size()) return false;
    std::vector<AcroField>& table = doc.Part<FormFields>().createdFields;
    std::vector<size_t> positions;
    // With records on pages 0, 1, 0, 0 and page 0 current, positions is 0, 2, 3; the sorted
    // records return to those slots and slot 1 is not touched.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].pageIndex == page) positions.push_back(i);

    using KeyType = decltype(key(table.front()));
    std::vector<std::pair<KeyType, AcroField>> records;
    records.reserve(positions.size());
    // std::move is just a cast here, so key reads the record while it is whole; the move happens
    // inside emplace_back.
    for (size_t i : positions) records.emplace_back(key(table[i]), std::move(table[i]));
    std::stable_sort(records.begin(), records.end(),
                     [&less](const auto& a, const auto& b) { return less(a.first, b.first); });
    for (size_t k = 0; k < positions.size(); ++k) table[positions[k]] = std::move(records[k].second);
    // The lookup by name finds the first record of a name, by position.
    doc.Part<FormFields>().InvalidateNameIndex();
    return true;
}

}  // namespace

int32_t GetFieldCalcOrderH(TRuzuvAduDoc& doc, const uint32_t*& out) {
    std::vector<uint32_t>& buf = doc.Part<FormFields>().calcOrderBuf;
    // The copy keeps out valid when the order is edited later; the next call refills the buffer.
    buf = doc.Part<Actions>().calcOrder;
    out = buf.empty() ? nullptr : buf.data();
    return CheckedCast<int32_t>(buf.size());
}

bool SetFieldCalcOrderH(TRuzuvAduDoc& doc, int32_t pos, uint32_t newPos) {
    std::vector<uint32_t>& order = doc.Part<Actions>().calcOrder;
    if (order.empty()) return true;
    const auto count = static_cast<int64_t>(order.size());
    if (pos < 0 || pos >= count) return false;
    // After the erase the list is one shorter, so count - 1 is its end and still a valid place to
    // insert. From A B C D, pos 0 and newPos 2 give B C A D; a newPos of 0xFFFFFFFF reads as -1
    // and goes to 0.
    const int64_t to = std::clamp<int64_t>(static_cast<int32_t>(newPos), 0, count - 1);
    const uint32_t moved = order[static_cast<size_t>(pos)];
    order.erase(order.begin() + pos);
    order.insert(order.begin() + to, moved);
    return true;
}

bool SortFieldsByIndex(TRuzuvAduDoc& doc) {
    return SortCurrentPage(
        doc,
        [](const AcroField& f) { return f.fieldDict ? PdfGetInt(f.fieldDict->Get("TI"), 0) : int64_t{0}; },
        [](int64_t a, int64_t b) { return a < b; });
}

bool SortFieldsByName(TRuzuvAduDoc& doc) {
    return SortCurrentPage(
        doc,
        [](const AcroField& f) { return f.fieldDict ? PdfGetStr(f.fieldDict->Get("T")) : std::string(); },
        [](const std::string& a, const std::string& b) {
            // Bytes above 0x7F sort after ASCII whatever the sign of char.
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
        });
}

}  // namespace zorva

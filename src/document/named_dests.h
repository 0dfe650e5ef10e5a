#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// A page location with a name; an empty name marks a deleted row, whose
// slot stays so that other handles (1-based row numbers) keep their meaning.
struct NamedDest {
    std::string name;
    int32_t page = 0;  // 1-based
    int32_t type = 0;
    std::array<double, 4> values{};
};

struct NamedDestTable {
    std::vector<NamedDest> rows;
    int32_t liveCount = 0;
    std::string returnBuffer;
};

// The rows a saved file carries under /Dests, sorted by name bytes as a
// name tree wants them: live rows whose page exists among pageCount pages,
// the first such row of each name. A destination may be created before its
// page, so a page that still does not exist at the save is not an error
// then; the row is left out instead of pointing at no page.
std::vector<const NamedDest*> WrittenNamedDests(const NamedDestTable& table, int32_t pageCount);

// UTF-16 as a PDF text string: FE FF, then each unit high byte first.
std::string PdfTextBEFromU16(std::u16string_view text);

}  // namespace zorva

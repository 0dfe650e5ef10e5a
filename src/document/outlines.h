#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/pdf_object.h"

namespace zorva {

// One outline entry. The tree is not stored as links: an entry names its
// parent by handle (0 = top level) and siblings follow in table order.
struct Bookmark {
    std::u16string title;
    uint32_t destPage = 0;  // 1-based; 0 = no page destination
    int32_t parent = 0;
    bool open = false;
    int32_t style = 0;   // bit 0 italic, bit 1 bold
    uint32_t color = 0;  // 0x00BBGGRR; 0 = none
    int32_t handle = 0;
    int32_t objectNumber = 0;  // given by the last save
    int32_t destType = 0;
    std::array<double, 4> destValues{};
    std::string namedDest;
    // A destination of an imported outline still to be resolved, the source
    // it belongs to and, once that was closed, the retained import that
    // serves it (neither owned).
    IPtr<IPdfObj> importedDest;
    const void* importSource = nullptr;
    void* retainedImport = nullptr;
    std::array<uint8_t, 8> reserved{};
};

struct OutlineTable {
    std::vector<Bookmark> items;
    // Largest live handle, so a new entry never repeats one.
    int32_t maxHandle = 0;
    std::u16string searchTitle;
    int32_t searchPage = 0;
    int32_t searchNext = 0;
    std::u16string titleBuffer;
};

// Bookmark style flags kept from the host's value: italic as given, bold
// when bit 1 is set with bits 22..31 clear, or for values above 0x257FFFFF.
int32_t MapBookmarkStyle(uint32_t style);

}  // namespace zorva

#pragma once

// Outlines, named destinations and page labels of the document being built.
// The operations live beside their records: outlines.cpp, named_dests.cpp
// and page_labels.cpp.

#include <cstdint>
#include <string>
#include <string_view>

#include "document/doc_component.h"
#include "document/named_dests.h"
#include "document/outlines.h"
#include "document/page_labels.h"

namespace zorva {

class TRuzuvAduDoc;

struct NavigationTables {
    OutlineTable outlines;
    NamedDestTable dests;
    PageLabelTable labels;
};

class Navigation final : public DocComponent {
public:
    explicit Navigation(TRuzuvAduDoc& doc);
    // The tables belong to the document being built.
    void OnReset() override;

    // Outlines: handles start at 1; 0 when nothing was added or found.
    int32_t AddBookmark(std::u16string_view title, int32_t parent, uint32_t page, bool open);
    int32_t AddBookmarkNamed(std::u16string_view title, int32_t parent, const std::string& name, bool open);
    bool SetBookmarkStyleH(int32_t handle, int32_t style, uint32_t color);
    bool SetBookmarkDestH(int32_t handle, int32_t type, double a, double b, double c, double d);
    bool ChangeBookmarkH(int32_t handle, std::u16string_view title, int32_t parent, uint32_t page, bool open);
    bool ExchangeBookmarksH(int32_t handle1, int32_t handle2);
    // Removes the entry with its descendants; the number removed.
    int32_t DeleteBookmarkH(uint32_t handle);
    int32_t FindBookmarkH(std::u16string_view title, int32_t page, bool first);
    bool GetBookmarkData(int32_t handle, Bookmark& out) const;
    bool GetBookmarkForExport(int32_t handle, Bookmark& out, const char16_t** title, uint32_t* length);
    // 0 alike, 1 different, -1 for positions outside the table.
    int32_t CompareBookmarksH(int32_t a, int32_t b) const;
    // Position (0-based) of the first entry with the handle, or -1.
    int32_t BookmarkIndex(int32_t handle) const;

    // Named destinations: handles are 1-based row numbers.
    int32_t CreateNamedDest(const std::string& name, int32_t page, int32_t type, double a, double b, double c,
                            double d);
    int32_t NamedDestCount() const;
    bool GetNamedDestI(int32_t index, const char** name, int32_t* page, int32_t* type);
    bool ChangeNamedDestNameH(uint32_t handle, const std::string& name);
    bool DeleteNamedDestByName(const std::string& name);
    bool DeleteNamedDestByIdx(int32_t index);

    // Page labels: the number of ranges after the addition.
    int32_t AddPageLabel(uint32_t firstPage, int32_t style, const std::string& prefix, int32_t firstNumber);
    bool GetPageLabelData(int32_t index, uint32_t* firstPage, int32_t* style, int32_t* firstNumber,
                          const char** prefix);

    NavigationTables tables;

private:
    TRuzuvAduDoc& doc_;
};

}  // namespace zorva

#pragma once

// Fills the fields the bookmark records share, from one outline entry.

#include <cstdint>

#include "document/doc.h"
#include "document/navigation.h"

namespace zorva {

// Copies one outline entry into a record type chosen by the caller, and writes to the record only
// once the entry was found, so a false return leaves it as it was.
template <class Record>
bool FillBookmarkRecord(TRuzuvAduDoc& doc, int32_t handle, Record& record) {
    Bookmark entry;
    const char16_t* title = nullptr;
    uint32_t length = 0;
    if (!doc.Part<Navigation>().GetBookmarkForExport(handle, entry, &title, &length)) return false;
    record.color = entry.color;
    record.destPage = static_cast<int32_t>(entry.destPage);
    for (int i = 0; i < 4; ++i) record.destPos[i] = entry.destValues[i];
    record.destType = entry.destType;
    record.open = entry.open ? -1 : 0;
    record.parent = entry.parent;
    record.style = entry.style;
    // Only the pointer goes into the record, not the text, so titleLen must travel with it.
    record.title = reinterpret_cast<const uint16_t*>(title);
    record.titleLen = length;
    return true;
}

}  // namespace zorva

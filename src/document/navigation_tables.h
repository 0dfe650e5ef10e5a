#pragma once

// The navigation and information tables of the document being built.

#include <string>

#include "document/doc_settings.h"
#include "document/named_dests.h"
#include "document/outlines.h"
#include "document/page_labels.h"

namespace zorva {

struct NavigationTables {
    OutlineTable outlines;
    NamedDestTable dests;
    PageLabelTable labels;
    std::u16string infoQuery;  // filled by QueryDocInfo
    std::string infoEnum;      // filled by GetDocInfoByIndex
};

}  // namespace zorva

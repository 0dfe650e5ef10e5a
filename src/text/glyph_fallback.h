#pragma once

// Caches of the per-character font fallback: host font paths by name and
// style, the font-table index each loaded host file produced, and the
// Unicode fallback font. They index the document's font table, so they
// belong to the document being built and go with it on a reset.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fonts/host_font_search.h"

namespace zorva {

struct GlyphFallbackTables {
    // "name|style" -> host path, possibly empty.
    std::map<std::string, std::string> systemFontPathCache;
    // "name|style" -> host file and face found by family name, possibly none.
    std::map<std::string, HostFontFace> hostFaceCache;
    // Faces cut out of collection files, with the font-table index each
    // produced (-1 for a failed load).
    struct CollectionFace {
        std::string path;
        int32_t face = 0;
        int32_t index = -1;
    };
    std::vector<CollectionFace> collectionFaces;
    std::vector<std::string> substFontPaths;
    std::vector<int32_t> substFontIndexes;  // parallel; -1 for a failed load
    int32_t unicodeFallbackFont = -1;
};

}  // namespace zorva

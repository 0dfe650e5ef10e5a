// The embedded program of an OpenType font with CFF outlines: its CFF table
// cut down to the glyphs used and the subroutines they call, or nothing when
// no subsetter applies and the whole program goes in. The subsetters that
// carry every subroutine only stand in for programs the rebuild refuses.

#include "fonts/cff_subset.h"
#include "fonts/tt_font.h"
#include "serializer/doc_serializer.h"

namespace zorva {

std::string DocSerializer::SubsetCFFOutlines(const ZorvaTTFont& program,
                                             const std::vector<uint16_t>& glyphs) {
    const uint64_t end = static_cast<uint64_t>(program.cffOffset) + program.cffLength;
    if (program.cffLength == 0 || end > program.program.size()) return {};
    const std::string_view cff =
        std::string_view(program.program).substr(program.cffOffset, program.cffLength);
    for (auto subset : {RebuildCFFSubset, CompactCFFCID, SubsetCFFCID, SubsetCFFSimple}) {
        std::string bytes = subset(cff, glyphs);
        if (!bytes.empty()) return bytes;
    }
    return {};
}

}  // namespace zorva

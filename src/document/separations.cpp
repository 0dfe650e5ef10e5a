// Separation colour spaces, the page's separation info and DeviceN attributes.

#include <string>
#include <vector>

#include "document/color_space_table.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/page.h"

namespace zorva {

namespace {

// Finds an entry by handle and rejects one of another kind. Entries marked removed are still
// returned, so a caller that cares must test that itself. The pointer goes into the entry table
// and must not be kept across a registration that may grow it.
ColorSpaceEntry* EntryOfKind(GraphicsResources& res, int32_t handle, int32_t kind) {
    const int32_t index = res.FindCSByHandle(handle);
    if (index < 0) return nullptr;
    ColorSpaceEntry& e = res.colorSpaces.entries[index];
    return e.kind == kind ? &e : nullptr;
}

// Reports CMYK and gray as they are and any other value as RGB.
int32_t MappedSpace(int32_t v) { return (v == kSelCMYK || v == kSelGray) ? v : kSelRGB; }

}  // namespace

int32_t GraphicsResources::CreateSeparationCSH(const std::string& name, int32_t alternate, uint32_t color) {
    if (name.empty()) return -1;
    // RegisterColorSpaceH yields an index into the table, not a handle; callers outside get
    // e.handle, which the other methods look up.
    ColorSpaceEntry& e = colorSpaces.entries[RegisterColorSpaceH(kCsSeparation)];
    e.components = 1;
    e.separationName = name;
    e.alternate = alternate;
    e.separationColor = color;
    return e.handle;
}

bool GraphicsResources::ChangeSeparationColorH(int32_t handle, uint32_t color, int32_t alternate) {
    ColorSpaceEntry* e = EntryOfKind(*this, handle, kCsSeparation);
    if (!e) return false;
    e->separationColor = color;
    e->alternate = alternate;
    return true;
}

// Marks the separations instead of erasing them, so the remaining entries keep their indexes. The
// result says whether this call marked anything: a second call straight after the first returns
// false.
bool GraphicsResources::DeleteSeparationInfoH() {
    bool marked = false;
    for (ColorSpaceEntry& e : colorSpaces.entries) {
        if (e.kind != kCsSeparation || e.removed) continue;
        e.removed = true;
        marked = true;
    }
    return marked;
}

// Takes the first separation in table order that is not marked removed. Both outputs are reset
// beforehand, so they hold an empty name and 0 when the result is false.
bool GraphicsResources::GetFirstSeparationInfoH(std::string& name, int32_t& alternate) {
    name.clear();
    alternate = 0;
    for (const ColorSpaceEntry& e : colorSpaces.entries) {
        if (e.kind != kCsSeparation || e.removed) continue;
        name = e.separationName;
        // Keeps a copy in the graphics tables, because SepInfoBufPtr returns a pointer into that
        // string, which must outlive this call.
        graphics.separationInfoText = name;
        alternate = MappedSpace(e.alternate);
        return true;
    }
    return false;
}

const char* GraphicsResources::SepInfoBufPtr() const {
    const std::string& text = graphics.separationInfoText;
    return text.empty() ? nullptr : text.c_str();
}

bool GraphicsResources::SetSeparationInfoH(int32_t handle) {
    const ColorSpaceEntry* e = EntryOfKind(*this, handle, kCsSeparation);
    // All checks come before the first write, so a refused call leaves both the page and
    // lastSeparationInfo as they were.
    if (!e || e->removed || !doc_.content.open) return false;
    TRuzuvAduPage* page = doc_.CurrentPagePtr();
    if (!page) return false;
    page->separationInfo = handle;
    graphics.lastSeparationInfo = handle;
    return true;
}

bool GraphicsResources::AddDeviceNProcessAttrH(int32_t handle, const std::vector<std::string>& names,
                                               int32_t space) {
    ColorSpaceEntry* e = EntryOfKind(*this, handle, kCsDeviceN);
    if (!e || names.empty()) return false;
    // Replaces the names of an earlier call instead of adding to them. The space is stored as
    // given; GetDeviceNAttrH narrows it when reading.
    e->processNames = names;
    e->processSpace = space;
    e->processSet = true;
    return true;
}

bool GraphicsResources::AddDeviceNSeparationsAttrH(int32_t handle, const std::vector<std::string>& names,
                                                   const std::vector<int32_t>& spaces) {
    ColorSpaceEntry* e = EntryOfKind(*this, handle, kCsDeviceN);
    // Names and spaces belong together by position, so lists of different length are refused.
    if (!e || names.empty() || names.size() != spaces.size()) return false;
    e->attrNames = names;
    e->attrSpaces = spaces;
    return true;
}

bool GraphicsResources::GetDeviceNAttrH(int32_t handle, int32_t& count, int32_t& space) const {
    count = space = 0;
    const int32_t index = FindCSByHandle(handle);
    if (index < 0) return false;
    const ColorSpaceEntry& e = colorSpaces.entries[index];
    if (e.kind != kCsDeviceN) return false;
    // Counts the process names only, not those from AddDeviceNSeparationsAttrH. A DeviceN space
    // whose process names are empty gives 0 and still returns true.
    count = static_cast<int32_t>(e.processNames.size());
    // A space other than CMYK or gray is reported as 0, whereas MappedSpace would give kSelRGB.
    space = (e.processSpace == kSelCMYK || e.processSpace == kSelGray) ? e.processSpace : 0;
    return true;
}

}  // namespace zorva

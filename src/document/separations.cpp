// Separation colour spaces, the page's separation info and DeviceN attributes.

#include <string>
#include <vector>

#include "document/color_space_table.h"
#include "document/doc.h"
#include "document/graphics_tables.h"
#include "document/page.h"

namespace zorva {

namespace {

ColorSpaceEntry* EntryOfKind(TRuzuvAduDoc& doc, int32_t handle, int32_t kind) {
    const int32_t index = doc.FindCSByHandle(handle);
    if (index < 0) return nullptr;
    ColorSpaceEntry& e = doc.content.colorSpaces.entries[index];
    return e.kind == kind ? &e : nullptr;
}

int32_t MappedSpace(int32_t v) { return (v == kSelCMYK || v == kSelGray) ? v : kSelRGB; }

}  // namespace

int32_t TRuzuvAduDoc::CreateSeparationCSH(const std::string& name, int32_t alternate, uint32_t color) {
    if (name.empty()) return -1;
    ColorSpaceEntry& e = content.colorSpaces.entries[RegisterColorSpaceH(kCsSeparation)];
    e.components = 1;
    e.separationName = name;
    e.alternate = alternate;
    e.separationColor = color;
    return e.handle;
}

bool TRuzuvAduDoc::ChangeSeparationColorH(int32_t handle, uint32_t color, int32_t alternate) {
    ColorSpaceEntry* e = EntryOfKind(*this, handle, kCsSeparation);
    if (!e) return false;
    e->separationColor = color;
    e->alternate = alternate;
    return true;
}

bool TRuzuvAduDoc::DeleteSeparationInfoH() {
    bool marked = false;
    for (ColorSpaceEntry& e : content.colorSpaces.entries) {
        if (e.kind != kCsSeparation || e.removed) continue;
        e.removed = true;
        marked = true;
    }
    return marked;
}

bool TRuzuvAduDoc::GetFirstSeparationInfoH(std::string& name, int32_t& alternate) {
    name.clear();
    alternate = 0;
    for (const ColorSpaceEntry& e : content.colorSpaces.entries) {
        if (e.kind != kCsSeparation || e.removed) continue;
        name = e.separationName;
        content.graphics.separationInfoText = name;
        alternate = MappedSpace(e.alternate);
        return true;
    }
    return false;
}

const char* TRuzuvAduDoc::SepInfoBufPtr() const {
    const std::string& text = content.graphics.separationInfoText;
    return text.empty() ? nullptr : text.c_str();
}

bool TRuzuvAduDoc::SetSeparationInfoH(int32_t handle) {
    const ColorSpaceEntry* e = EntryOfKind(*this, handle, kCsSeparation);
    if (!e || e->removed || !content.open) return false;
    TRuzuvAduPage* page = CurrentPagePtr();
    if (!page) return false;
    page->separationInfo = handle;
    content.graphics.lastSeparationInfo = handle;
    return true;
}

bool TRuzuvAduDoc::AddDeviceNProcessAttrH(int32_t handle, const std::vector<std::string>& names,
                                          int32_t space) {
    ColorSpaceEntry* e = EntryOfKind(*this, handle, kCsDeviceN);
    if (!e || names.empty()) return false;
    e->processNames = names;
    e->processSpace = space;
    e->processSet = true;
    return true;
}

bool TRuzuvAduDoc::AddDeviceNSeparationsAttrH(int32_t handle, const std::vector<std::string>& names,
                                              const std::vector<int32_t>& spaces) {
    ColorSpaceEntry* e = EntryOfKind(*this, handle, kCsDeviceN);
    if (!e || names.empty() || names.size() != spaces.size()) return false;
    e->attrNames = names;
    e->attrSpaces = spaces;
    return true;
}

bool TRuzuvAduDoc::GetDeviceNAttrH(int32_t handle, int32_t& count, int32_t& space) const {
    count = space = 0;
    const int32_t index = FindCSByHandle(handle);
    if (index < 0) return false;
    const ColorSpaceEntry& e = content.colorSpaces.entries[index];
    if (e.kind != kCsDeviceN) return false;
    count = static_cast<int32_t>(e.processNames.size());
    space = (e.processSpace == kSelCMYK || e.processSpace == kSelGray) ? e.processSpace : 0;
    return true;
}

}  // namespace zorva

// Colour-management settings, rendering intents and profile replacement.

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "foundation/content_writer.h"
#include "images/image_table.h"
#include "save/conformance.h"

namespace zorva {

int32_t IccHeaderComponents(const uint8_t* bytes, size_t size) {
    if (!bytes || size < 20) return 3;
    if (std::memcmp(bytes + 16, "CMYK", 4) == 0) return 4;
    if (std::memcmp(bytes + 16, "GRAY", 4) == 0) return 1;
    return 3;
}

bool IccLooksWhole(const uint8_t* bytes, size_t size) {
    if (!bytes || size < 132 || std::memcmp(bytes + 36, "acsp", 4) != 0) return false;
    const uint32_t declared = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                              (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
    return declared >= 132 && declared <= size;
}

bool Conformance::ReplaceICCProfile(uint32_t handle, const uint8_t* bytes, int32_t length) {
    if (!bytes || length <= 0) return false;
    const int32_t index = doc_.Part<GraphicsResources>().FindCSByHandle(static_cast<int32_t>(handle));
    if (index < 0) return false;
    ColorSpaceEntry& e = doc_.Part<GraphicsResources>().colorSpaces.entries[index];
    if (e.kind != kCsICCBased) return false;
    const auto size = static_cast<size_t>(length);
    // The space keeps its /N, so a profile of another colour model (or one
    // that is no profile) would make the colour space unreadable.
    if (!IccLooksWhole(bytes, size) || IccHeaderComponents(bytes, size) != e.components) return false;
    e.profile.assign(bytes, bytes + size);
    return true;
}

bool Conformance::SetRenderingIntentH(uint32_t image, int32_t intent) {
    colorManagement.renderingIntent = intent;
    // An intent above 3 clears the image's /Intent instead of writing a name
    // that does not exist.
    if (image != 0 && image <= static_cast<uint32_t>(INT32_MAX))
        doc_.Part<ImageTable>().SetImageIntent(static_cast<int32_t>(image), intent);
    const char* name = RenderingIntentName(static_cast<uint32_t>(intent));
    if (!name) return true;
    if (RuzuvAduContent* writer = doc_.EnsureCurrentContent())
        writer->WriteRaw(std::string("/") + name + " ri");
    return true;
}

bool Conformance::InitColorManagement(int32_t setting1, int32_t setting2, std::vector<uint8_t> profile) {
    colorManagement.colorManaged = true;
    colorManagement.cmSetting1 = setting1;
    colorManagement.cmSetting2 = setting2;
    colorManagement.cmProfile = std::move(profile);
    return true;
}

}  // namespace zorva

// Reads arbitrary bytes as a host XMP packet: its properties, and the
// insertion of a block the way a save completes a packet.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "save/xmp_packet.h"
#include "save/xmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view packet(reinterpret_cast<const char*>(data), size);
    const auto props = zorva::ReadXmpProperties(packet);
    zorva::HasXmpProperty(props, zorva::xmpns::kPdfaId, "part");
    const std::string completed = zorva::InjectXMPDescCpp(packet, zorva::PdfAIdDescCpp(2, "B"));
    zorva::ReadXmpProperties(completed);
    zorva::XmpTextFromInfo(packet);
    zorva::XmpDateFromPdfDate(packet);
    zorva::XmpTitleFromPath(packet);
    return 0;
}

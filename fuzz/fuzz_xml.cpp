// Parses arbitrary bytes as XML, writes the tree back and parses that again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/xml_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto root = zorva::XmlParse(text);
    std::string written = zorva::XmlSerialize(root.get());
    auto again = zorva::XmlParse(written);
    if (again) again->FindChild("field");
    zorva::XmlDecodeEntities(text);
    return 0;
}

// Host text for UTF-16 flowing text: the inline command language, with font
// switches resolved to a small table.

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/flow_commands_w.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    const zorva::FlowCharList list = zorva::ParseFlowTextW(
        text, 0, 0,
        [](const std::string& family, bool bold, bool) { return family.size() % 3 == 0 ? -1 : bold; });
    if (list.units.size() != list.fonts.size() || list.units.size() != list.colors.size()) __builtin_trap();
    return 0;
}

// Host font files from outside: the faces' names read for the search, each
// face cut out of a collection and loaded, and an OpenType program with CFF
// outlines built into the simple font that stands in for an imported one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_collection.h"
#include "fonts/imported_simple_font.h"
#include "fonts/tt_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<zorva::SfntFaceInfo> faces = zorva::ReadSfntFaces(bytes);
    for (const char* family : {"DejaVu Sans", "NimbusSans", "Liberation Sans", ""})
        for (int32_t style = 0; style < 4; ++style) (void)zorva::FindFaceByFamily(faces, family, style);
    std::vector<std::string> programs;
    if (zorva::IsFontCollection(bytes)) {
        for (uint32_t face = 0; face < faces.size() && face < 4; ++face)
            programs.push_back(zorva::ExtractCollectionFace(bytes, face));
    } else {
        programs.emplace_back(bytes);
    }
    for (const std::string& program : programs) {
        zorva::ZorvaTTFont font;
        (void)zorva::LoadTTFontFromMemory(program, font);
        zorva::ImpSimpleFontSpec spec;
        spec.baseFont = "Fuzzed-Regular";
        spec.encodingName = "WinAnsiEncoding";
        spec.usedCodes.fill(true);
        spec.glyphNames.assign(256, "");
        spec.glyphNames[65] = "B";
        zorva::IPtr<zorva::IPdfDict> fontDict;
        std::vector<zorva::IPtr<zorva::IPdfObj>> objects;
        std::string message;
        (void)zorva::BuildCFFSimpleFont(spec, program, fontDict, objects, message);
    }
    return 0;
}

// EMF bytes over the converter: drawn once at the bounds' own size with no
// resource callbacks bound, and once into a fixed rectangle with callbacks
// that answer with fixed names (so image, font and glyph paths run too),
// and asked for its bounds.
//
// Seeds are in fuzz/emf/, for example:
//   mkdir -p /tmp/emf-found && cp fuzz/emf/* /tmp/emf-found/
//   build-fuzz/fuzz/fuzz_emf -max_total_time=300 -malloc_limit_mb=512 /tmp/emf-found
// Inputs that once crashed go into fuzz/emf/, replayed by the test suite.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vector/emf/emf_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view emf(reinterpret_cast<const char*>(data), size);
    std::string out;

    const zorva::MetafileImageCallback noImage;
    const zorva::MetafileFontCallback noFont;
    const zorva::MetafileGlyphCallback noGlyph;
    zorva::EMFToPDF(emf, 0, 0, 0, 0, "F1", noImage, 0, out, noFont, noGlyph, 4.0);

    const zorva::MetafileImageCallback image = [](const std::string& bmp) {
        return bmp.size() > 54 ? std::string("Im1") : std::string();
    };
    const zorva::MetafileFontCallback font = [](const std::string& face, bool, bool) {
        return face.empty() ? std::string("F2") : std::string("F3");
    };
    const zorva::MetafileGlyphCallback glyph = [](const std::string&, std::u16string_view units) {
        return units.size() % 2 ? std::string("<0001>") : std::string();
    };
    zorva::EMFToPDF(emf, 10, 20, 300, 200, "F1", image, 0, out, font, glyph, 0.0);

    int32_t left = 0, top = 0, right = 0, bottom = 0;
    zorva::EMFGetBounds(emf, left, top, right, bottom);
    return 0;
}

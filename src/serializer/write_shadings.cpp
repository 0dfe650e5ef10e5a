// Shadings: one dictionary each with an inline exponential function from
// the start to the end colour.

#include "document/color_space_table.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// Components written for a selector: 1 gray, 4 CMYK, 3 otherwise.
size_t ShadingComponents(int32_t selector) {
    return selector == kSelGray ? 1 : (selector == kSelCMYK ? 4 : 3);
}

// n must not exceed 4, the size of the colour array. Gray takes just the first component and RGB
// the first three; the rest are ignored.
IPtr<IPdfArray> Components(const std::array<double, 4>& color, size_t n) {
    IPtr<IPdfArray> array = PdfArray();
    for (size_t i = 0; i < n; ++i) array->Add(PdfReal(color[i]));
    return array;
}

IPtr<IPdfDict> ShadingDict(const ShadingEntry& e) {
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("ShadingType", PdfInt(e.type));
    const int32_t cs = e.colorSpace;
    // The space name and the component count below come from the same selector and must agree: a
    // selector that is neither CMYK nor gray gives DeviceRGB here and 3 components there.
    dict->Put("ColorSpace",
              PdfNameObj(cs == kSelCMYK ? "DeviceCMYK" : (cs == kSelGray ? "DeviceGray" : "DeviceRGB")));
    IPtr<IPdfArray> coords = PdfArray();
    for (double v : e.coords) coords->Add(PdfReal(v));
    dict->Put("Coords", coords);
    IPtr<IPdfDict> function = PdfDict();
    function->Put("FunctionType", PdfInt(2));
    IPtr<IPdfArray> domain = PdfArray();
    domain->Add(PdfReal(0));
    domain->Add(PdfReal(1));
    function->Put("Domain", domain);
    const size_t n = ShadingComponents(cs);
    function->Put("C0", Components(e.start, n));
    function->Put("C1", Components(e.end, n));
    // An exponent of 1 makes the blend linear: halfway along, a component going from 0.2 to 0.8 is
    // 0.5.
    function->Put("N", PdfReal(1));
    dict->Put("Function", function);
    IPtr<IPdfArray> extend = PdfArray();
    extend->Add(PdfBool(e.extendStart));
    extend->Add(PdfBool(e.extendEnd));
    dict->Put("Extend", extend);
    return dict;
}

}  // namespace

// shadingNums_ runs parallel to this table. WritePatterns looks up a shading's number by the same
// index, so the order must not change between numbering and writing.
void DocSerializer::WriteShadings() {
    const auto& list = doc_.Part<GraphicsResources>().graphics.shadings;
    for (size_t i = 0; i < list.size(); ++i) WriteObj(shadingNums_[i], ShadingDict(list[i]));
}

}  // namespace zorva

// Barcode data from a host: the first byte picks the type code, the second
// the coordinate system and the box, the rest is the data (up to its first
// zero byte) and, for the composite codes, the second text after it. Every
// encoder must stay inside its tables, and what it accepts must draw.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "drawing/barcode_dispatch.h"
#include "drawing/barcode_draw.h"
#include "zorva.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t type = data[0] % 151;
    const uint8_t layout = data[1];
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t zero = rest.find('\0');
    const std::string first(rest.substr(0, zero));
    const std::string second(zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1));

    const zorva::LinearBarcode code = zorva::EncodeLinearBarcode(type, first, second);
    if (!code.ok) {
        Check(code.bars.empty() && code.states.empty() && code.rows.empty());
    }

    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, "");
    pdfAppend(pdf);
    if (layout & 1) pdfSetFontA(pdf, "Helvetica", 0, 0, 1 + (layout >> 4));
    pdfSetPageCoords(pdf, (layout >> 1) & 1);
    const double width = (layout & 4) ? 3 : 400, height = (layout & 8) ? 0.5 : 120;
    ZorvaBarcodeParams rec{};
    rec.structSize = sizeof rec;
    pdfInitBarcode2(&rec);
    rec.barcodeType = type;
    rec.data = first.c_str();
    rec.text2 = second.c_str();
    const int32_t r = pdfInsertBarcode(pdf, 0, 0, &rec, 10, 10, width, height);
    Check(r == 0 || r == -1);
    pdfEndPage(pdf);
    pdfDeletePDF(pdf);
    return 0;
}

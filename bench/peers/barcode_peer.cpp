// The peer barcode library, called as its own documentation shows: a
// symbol object per barcode, encoded, turned into a vector layout, freed.

#include "barcode_peer.h"

#include <cstring>

#include <qrencode.h>
#include <zint.h>

int PeerBarcodeVector(int type, const char* data, int option1, int option2) {
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol) return -1;
    symbol->symbology = type;
    if (option1) symbol->option_1 = option1;
    if (option2) symbol->option_2 = option2;
    int rects = -1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (ZBarcode_Encode(symbol, bytes, static_cast<int>(std::strlen(data))) < ZINT_ERROR &&
        ZBarcode_Buffer_Vector(symbol, 0) < ZINT_ERROR && symbol->vector) {
        rects = 0;
        for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) ++rects;
    }
    ZBarcode_Delete(symbol);
    return rects;
}

int PeerQrMatrix(const char* data) {
    QRcode* code = QRcode_encodeString8bit(data, 0, QR_ECLEVEL_M);
    if (!code) return -1;
    const int side = code->width;
    QRcode_free(code);
    return side;
}

#pragma once

// The barcode workload done by the peer encoder: one symbol of a type code
// (13 EAN, 20 Code 128, 3 Interleaved 2 of 5, 58 QR Code, 55 PDF417,
// 71 Data Matrix, 92 Aztec) encoded and laid out as vector rectangles and
// strings. The number of rectangles, so the work
// cannot be optimised away; -1 when the peer refuses the data.
// option1 and option2 are the peer's symbology options (error-correction
// level, columns), 0 for its defaults.
int PeerBarcodeVector(int type, const char* data, int option1 = 0, int option2 = 0);
// A QR Code matrix of the data at level M from the peer QR library, its
// side in modules; -1 when it refuses.
int PeerQrMatrix(const char* data);

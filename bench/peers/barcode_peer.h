#pragma once

// The barcode workload done by the peer encoder: one symbol of a type code
// (13 EAN, 20 Code 128, 3 Interleaved 2 of 5) encoded and laid out as
// vector rectangles and strings. The number of rectangles, so the work
// cannot be optimised away; -1 when the peer refuses the data.
int PeerBarcodeVector(int type, const char* data);

#pragma once

// What a document page takes over from a source page besides content and
// resources: its size, boxes, rotation and structure entries. Page import,
// import onto the current page and whole-file import read them alike.

#include <array>
#include <cstdint>
#include <optional>

#include "foundation/pdf_object.h"

namespace zorva {

class PdfSourceDoc;
class TRuzuvAduPage;

// x1, y1, x2, y2 of the page's /MediaBox as stored, items followed through
// references; 0, 0, 612, 792 unless the box is an array of exactly four.
std::array<double, 4> SourceMediaBox(PdfSourceDoc& source, const IPtr<IPdfDict>& page);
// The page's /Rotate brought into 0..359 (a non-integer reads as 0);
// nothing when the page has none.
std::optional<int32_t> SourceRotation(PdfSourceDoc& source, const IPtr<IPdfDict>& page);
// Size from the media box (595 or 842 for a side that is not positive), the
// box as stored and whether it leaves the origin.
void SetImportedSize(TRuzuvAduPage& page, const std::array<double, 4>& box);
// Crop, bleed, trim and art boxes, rotation and, with the 0x400 import
// flag, /StructParents and /Tabs.
void CopySourcePageAttributes(PdfSourceDoc& source, const IPtr<IPdfDict>& sourcePage, TRuzuvAduPage& page,
                              uint32_t importFlags);

}  // namespace zorva

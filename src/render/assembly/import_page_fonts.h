#pragma once

// Fonts of imported pages for the render bundle. Every entry of a /Font
// dictionary whose value is a dictionary becomes one RFont named by its
// key, in the dictionary's order, by the first step that takes it:
//   1. /Type1 with an embedded CFF or Type 1 program: outlines;
//   2. /Type0 with a TrueType descendant, or /TrueType with a program:
//      program bytes;
//   3. /Type0 with a CID-keyed CFF descendant: outlines by CID;
//   4. /Type3 with /CharProcs: the glyph procedures by code;
//   5. /Type0 of a CJK collection: a host family and a CID-to-Unicode map;
//   6. anything else: a host family chosen from the font's name.
// Sources are named by import page keys (render/assembly/import_page_keys.h).

#include <cstdint>
#include <string>

#include "foundation/pdf_object.h"
#include "render/render_resources.h"

namespace zorva {

class PdfImpRes;
class TRuzuvAduDoc;

// One font dictionary read through ctx, appended as one record named name.
void AddImportFontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                    RenderBundle& bundle);

// Every entry of a /Font dictionary read through ctx, in its order.
void AddImportFontDictH(const PdfImpRes& ctx, const IPtr<IPdfDict>& fonts, RenderBundle& bundle);

// The fonts of the source key names, or, when fontDict is given, of that
// dictionary (the key is then unused): read through the open import file
// unless there is none or usePool is set, else through the pool of
// imported objects. Records already in the bundle stay.
void FillImportPageFontsH(TRuzuvAduDoc& doc, int32_t key, RenderBundle& bundle,
                          const IPtr<IPdfDict>& fontDict, bool usePool);

// As FillImportPageFontsH; nothing for a null document.
void AddImportPageFonts(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle, const IPtr<IPdfDict>& fontDict,
                        bool usePool);

}  // namespace zorva

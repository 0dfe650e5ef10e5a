#pragma once

// Simple fonts of imported pages whose program is embedded: CFF
// (/FontFile3) and Type 1 (/FontFile) programs become 256 outlines, one
// per 8-bit code, under the program's font matrix and placed by the font's
// /Widths, and are handed on as bytes for filled text; TrueType programs
// (/FontFile2) are handed on as bytes with a usable character map, a family
// name of their own and the glyph of each code. Each step appends one RFont
// or declines, and the font dispatch goes on.
//
// Reading rule shared by the font steps: /Subtype, /BaseFont, the Type0
// /Encoding name, /BaseEncoding, /Length1, /Length2, /Ordering and Type 3
// /Differences elements are read as stored (a reference there counts as
// missing); every other key is dereferenced through the context.

#include <string>
#include <string_view>

#include "foundation/pdf_object.h"
#include "render/render_resources.h"

namespace zorva {

class PdfImpRes;

// /FirstChar, /Widths and the descriptor's /MissingWidth of a simple font
// into rec, each width rounded half to even; nothing for a Type0 font or a
// missing or empty /Widths.
void FillSimpleFontWidthsH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, RFont& rec);

// A /Type1 font with an embedded program: the CFF step when /FontFile3 of
// the descriptor is a stream (one that does not parse declines the whole
// step), else the Type 1 step with /FontFile. False when it declined.
bool AddImportEmbeddedType1FontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                                 RenderBundle& bundle);

// A TrueType program from descriptor's /FontFile2. composite is set for the
// descendant of a Type0 font, which passes its CMap name and decoded
// /CIDToGIDMap; a simple font passes empty ones and gets its widths. False
// when there is no program of at least 12 bytes.
bool AddImportTrueTypeFontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                            const IPtr<IPdfDict>& descriptor, bool composite, const std::string& cmapName,
                            std::string_view cidToGid, RenderBundle& bundle);

}  // namespace zorva

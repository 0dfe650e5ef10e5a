#pragma once

// Composite (/Type0) fonts of imported pages. Codes select CIDs through the
// encoding CMap and glyphs come from the first descendant font, in one of
// three ways the font dispatch tries at different points of its order: a
// TrueType descendant handed on as program bytes with its CIDToGIDMap, a
// CID-keyed CFF descendant turned into one outline per CID, or a CJK host
// family drawn through the collection's CID-to-Unicode map. Each step
// appends one RFont or declines.
//
// Fonts that write vertically (Identity-V, or a CMap of writing mode 1)
// also carry the descendant's /DW2 and /W2 metrics.

#include <string>

#include "foundation/pdf_object.h"
#include "render/render_resources.h"

namespace zorva {

class PdfImpRes;

// A Type0 font whose descendant's descriptor holds a /FontFile2 program of
// at least 12 bytes. False when it declined.
bool AddImportType0TrueTypeFontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                                 RenderBundle& bundle);

// A Type0 font over Identity or a predefined CMap whose /CIDFontType0
// descendant holds a CID-keyed CFF program in /FontFile3: outlines and
// /W widths by CID. False when it declined.
bool AddImportType0CffFontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                            RenderBundle& bundle);

// A Type0 font without a TrueType program whose character collection is
// one of GB1, CNS1, Japan1 and Korea1: a host family of that script with
// the collection's CID-to-Unicode map. False when it declined.
bool AddImportCJKHostFontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                           RenderBundle& bundle);

// A Type0 font over Identity-H or Identity-V whose descendant embeds no
// program and whose /ToUnicode maps its codes: drawn by character through
// the substitute of its family, placed by /W and /DW. False when it
// declined.
bool AddImportUnicodeSubstituteFontH(const PdfImpRes& ctx, const IPtr<IPdfDict>& font,
                                     const std::string& name, RenderBundle& bundle);

}  // namespace zorva

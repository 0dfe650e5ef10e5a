#pragma once

// Metrics and maps of the fonts of imported pages, for text: public font
// records of simple fonts with their widths, default widths and width maps
// of Type0 fonts, their ToUnicode texts, and the advance of shown bytes.
// A page's fonts are read from the resources its import copied into the
// imported-object pool, never from an open import file's page of the same
// number, and are cached per document.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "document/doc_component.h"
#include "fonts/font_pub.h"
#include "foundation/pdf_object.h"

namespace zorva {

class PdfImpRes;
class TRuzuvAduDoc;

// Code to width in 1/1000 em, from a descendant font's /W.
using CidWidthMap = std::map<uint32_t, int32_t>;

// Entries are made once and never replaced, so the records and width maps
// handed out stay valid until the document is emptied.
class ImportedFontCache final : public DocComponent {
public:
    explicit ImportedFontCache(TRuzuvAduDoc& doc);
    void OnReset() override;

    std::mutex mutex;
    std::map<std::string, std::unique_ptr<FntPub>> records;
    std::map<std::string, int32_t> cidDefaultWidths;
    std::map<std::string, CidWidthMap> cidWidths;
    std::map<std::string, std::string> cidToUnicode;
};

// Stream data with its filters undone; damaged data reads as nothing, as
// decoders of shown text report no errors. Only running out of memory
// escapes.
std::string DecodedStream(const PdfImpRes& ctx, const IPtr<IPdfObj>& stream);

// The font dictionary under alias in the /Font of resources; null when
// there is none.
IPtr<IPdfDict> ImpFontDictFor(const PdfImpRes& ctx, const IPtr<IPdfDict>& resources,
                              const std::string& alias);

// The record of a simple font of the imported page at index (name, 1000
// units per em, 256 widths from /FirstChar and /Widths over 500, 250 for
// the space); a Type0 font keeps the default widths. Null when the page
// is not imported or has no such font.
const FntPub* BuildImportFntPubH(TRuzuvAduDoc& doc, int32_t index, const std::string& alias);
// As BuildImportFntPubH, but an alias whose value is no font dictionary
// still gives a record with an empty name and the default widths.
const FntPub* ImportFntPubForPageH(TRuzuvAduDoc& doc, int32_t index, const std::string& alias);
// For the current page, or the last one when none is current.
const FntPub* ImportFntPubForActivePageH(TRuzuvAduDoc& doc, const std::string& alias);

// True for a Type0 font of the imported page at index (a negative index
// means the current page, else the last): its /DW (1000 without), its
// first descendant's /W as a map (null when none) and its ToUnicode text.
bool GetImportCidMetricsH(TRuzuvAduDoc& doc, int32_t index, const std::string& alias, int32_t& dw,
                          const CidWidthMap*& widths, std::string& toUnicode);
// The decoded ToUnicode text of a font of the imported page at index and
// its code width (2 for Type0 fonts, else 1); true when the text is not
// empty.
bool GetImportPageFontToUniH(TRuzuvAduDoc& doc, int32_t index, const std::string& alias,
                             std::string& toUnicode, int32_t& codeBytes);

// Advance in em of bytes in a document font: glyph advances of a font
// written as glyph ids, standard-14 widths, else half an em per byte.
double AdvanceEmForAliasH(TRuzuvAduDoc& doc, const std::string& alias, const std::string& bytes);
// Advance in em on the current page: document fonts first, then the
// page's Type0 and simple fonts, else half an em per byte.
double AdvanceEmForActivePageH(TRuzuvAduDoc& doc, const std::string& alias, const std::string& bytes);

}  // namespace zorva

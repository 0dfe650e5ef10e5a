#pragma once

// What the document's open import file says of itself, and the two imports
// of its facts into the document (information entries, encryption settings).
// Nothing here reports on the error channel: missing entries give the
// results of an absent entry, and reader exceptions reach the caller.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/pdf_object.h"
#include "import/version_info.h"

namespace zorva {

class TRuzuvAduDoc;

// Import facts report this value when no import file is open.
inline constexpr int32_t kNoImportFile = static_cast<int32_t>(0xBFFFFF45u);

// Info entries of the import file ----------------------------------------

// The trailer's /Info as a dictionary; null without import file or Info.
IPtr<IPdfDict> ImportInfoDictQ(TRuzuvAduDoc& doc);
// Info entry of key code 0..11, its bytes widened one to one UTF-16 unit
// (not decoded) into the document's buffer: the unit count. text is null
// for codes without a key (6, 8 and out of range) and without Info.
int32_t QueryImportDocInfo(TRuzuvAduDoc& doc, int32_t key, const char16_t*& text);
// Info entry by position: key code (8 for keys outside the table), key
// text and raw value bytes in the document's buffers, value length.
bool ImportDocInfoByIndex(TRuzuvAduDoc& doc, int32_t index, int32_t& key, const char*& name,
                          const char*& value, int32_t& length);
int32_t InDocInfoCount(TRuzuvAduDoc& doc);
// 1 when /Trapped is the name True.
int32_t InIsTrapped(TRuzuvAduDoc& doc);

// Version, catalog and page facts -----------------------------------------

// Header version of the import file (20 for PDF 2.0), or kNoImportFile.
int32_t InPDFVersion(TRuzuvAduDoc& doc);
// Version index 0..8 of the import file, or -1.
int32_t ImportPDFVersionOrd(TRuzuvAduDoc& doc);
// Top-level form fields.
int32_t InFieldCount(TRuzuvAduDoc& doc);
int32_t InIsSigned(TRuzuvAduDoc& doc);
int32_t InIsCollection(TRuzuvAduDoc& doc);
int32_t InIsTaggedPDF(TRuzuvAduDoc& doc);
int32_t InIsXFAForm(TRuzuvAduDoc& doc);
// /Rotate of page (from 1) as stored; 0 without page or import file.
int32_t InOrientation(TRuzuvAduDoc& doc, int32_t page);
// The catalog's /Metadata data as the reader holds it, copied into the
// document's buffer.
bool ImportMetadataOut(TRuzuvAduDoc& doc, const unsigned char*& data, uint32_t& size);

// Encryption facts and settings -------------------------------------------

int32_t InIsEncrypted(TRuzuvAduDoc& doc);
// /P of /Encrypt as stored (low 32 bits); kNoImportFile without import file.
int32_t InEncryptionFlags(TRuzuvAduDoc& doc);
// -1 without import file, 0 when not encrypted, else 1 with the save
// strength code of the file's method and its restriction mask.
int32_t ImportEncInfoQuery(TRuzuvAduDoc& doc, int32_t& keyLen, uint32_t& restrictions);
bool ImportIsEncryptedVal(TRuzuvAduDoc& doc);
int32_t ImportEncFlags(TRuzuvAduDoc& doc);
// The next saves use AES-128, empty passwords and the file's /P. False,
// changing nothing, without import file or when it is not encrypted.
bool ImportEncryptionSettings(TRuzuvAduDoc& doc);

// Info import -------------------------------------------------------------

// Copies the import file's Info entries into the document information;
// with onlyIfEmpty entries already set stay. True when one was stored.
bool ImportDocInfoInternal(TRuzuvAduDoc& doc, bool onlyIfEmpty);
bool ImportDocInfo(TRuzuvAduDoc& doc);

// Conformance claims and password test -------------------------------------

// Rebuilds the document's record from the import file (reset without one).
const ImportVersionInfo* ImportVersionInfoH(TRuzuvAduDoc& doc);
// Trimmed text of the first element of that local name in XMP text.
std::string XmpElem(std::string_view text, std::string_view name);
// True when password opens the import file (kind 1: as owner password), or
// the file is not encrypted; false without an import file.
bool TestPasswordH(TRuzuvAduDoc& doc, uint32_t kind, const std::string& password);

}  // namespace zorva

#pragma once

// The document's open import file as the document's own code may read it:
// through the hooks the import subsystem installs, since this folder cannot
// include the reader.

#include <cstdint>
#include <string>

#include "foundation/pdf_object.h"

namespace zorva {

class TRuzuvAduDoc;

bool HasImportFile(const TRuzuvAduDoc& doc);
// Page index (from 0) of the import file, inherited attributes filled in;
// null without an import file or for an index outside it.
IPtr<IPdfDict> ImportFilePage(const TRuzuvAduDoc& doc, int32_t index);
// obj with a reference followed through the import file; obj itself without
// one.
IPtr<IPdfObj> ImportFileDeref(const TRuzuvAduDoc& doc, const IPtr<IPdfObj>& obj);
// The import file's catalog (its trailer's /Root, followed); null without
// an import file or when /Root names no dictionary.
IPtr<IPdfDict> ImportFileCatalog(const TRuzuvAduDoc& doc);
// With an import file open: true, and bytes is element part of its trailer's
// /ID (empty when /ID is no array, part is outside it or the element is no
// string). False without an import file, bytes untouched.
bool ImportFileIdentifier(const TRuzuvAduDoc& doc, int32_t part, std::string& bytes);

}  // namespace zorva

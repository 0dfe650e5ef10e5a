#pragma once

// Rewrites a classic file with every non-stream object packed into an object
// stream and a cross-reference stream in place of the table and trailer.

#include <cstdint>
#include <string>

#include "foundation/objstm_writer.h"
#include "foundation/pdf_object.h"

namespace zorva {

// The repacked file, or empty when the input stands (empty, encrypted,
// unreadable, or without /Size above 1 or /Root). versionIndex is the
// document's PDF version index (-1 unset); fileId its identifier bytes.
std::string RepackClassicFile(const std::string& classic, int32_t versionIndex, const std::string& fileId);

// The object's PDF text as its own WritePdf gives it.
std::string ObjBytes(const IPtr<IPdfObj>& obj);
// Copy without leading and trailing blanks, tabs, CR and LF.
std::string TrimWs(const std::string& text);

}  // namespace zorva

#pragma once

// Closing a document to its output: a file, the document's output buffer,
// or a snapshot for printing. Each prepares the document for the save and
// then has the serializer write it.

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;

// Sets the output path of an open document; opens a new one on it otherwise.
bool OpenOutputFileReal(TRuzuvAduDoc& doc, const std::string& path);
// Writes the document to its file or output buffer and closes it.
bool CloseFile(TRuzuvAduDoc& doc);
// Writes the document into the output buffer and hands the bytes out.
const uint8_t* GetBuffer(TRuzuvAduDoc& doc, uint32_t* size);
// Writes the document into out, leaving it open.
bool SnapshotToBuffer(TRuzuvAduDoc& doc, std::vector<uint8_t>& out);

}  // namespace zorva

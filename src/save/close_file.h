#pragma once

// Closing a document to its output: a file, the document's output buffer,
// or a snapshot for printing. Each prepares the document for the save and
// then has the serializer write it.

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;

// The operation a host called, named in the messages of the saves it makes
// on this thread ("EncryptPDF: cannot open ..."), also where the save is
// reached through other steps; "CloseFile" outside any. Scopes nest.
class SaveOperation {
public:
    explicit SaveOperation(const char* name);
    ~SaveOperation();
    SaveOperation(const SaveOperation&) = delete;
    SaveOperation& operator=(const SaveOperation&) = delete;
    static const char* Current();

private:
    const char* previous_;
};

// Sets the output path of an open document; opens a new one on it otherwise.
bool OpenOutputFileReal(TRuzuvAduDoc& doc, const std::string& path);
// Writes the document to its file or output buffer and closes it.
bool CloseFile(TRuzuvAduDoc& doc);
// Writes the document into the output buffer and hands the bytes out; a
// document that a save has closed into the buffer hands out those bytes
// without being written again. While a deferred signature is armed it hands
// out the bytes the signature must cover instead, and writes nothing.
const uint8_t* GetBuffer(TRuzuvAduDoc& doc, uint32_t* size);
// Writes the document into out, leaving it open: its pages, fonts and
// decorations are afterwards as they were before, so that drawing may go
// on and the save still draws the header and footer lines. why, when
// given, receives the reason of a failure.
bool SnapshotToBuffer(TRuzuvAduDoc& doc, std::vector<uint8_t>& out, std::string* why = nullptr);
// The file a save writes: the UTF-16 output path when there is one, else the
// 8-bit one; empty for a save into the output buffer.
std::string DocOutputPath(const TRuzuvAduDoc& doc);

}  // namespace zorva

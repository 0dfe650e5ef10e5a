#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "document/doc_state.h"
#include "document/document_lock.h"
#include "foundation/zorva_memory.h"

namespace zorva {

// The document object: one per document handle, owner of every page and
// table of the document being built, of its settings and error channel.
class TRuzuvAduDoc : public ZObject {
public:
    TRuzuvAduDoc();
    ~TRuzuvAduDoc() override;
    TRuzuvAduDoc(const TRuzuvAduDoc&) = delete;
    TRuzuvAduDoc& operator=(const TRuzuvAduDoc&) = delete;

    // Makes this an empty open document writing to path (empty: to memory).
    bool ResetNewDocument(const std::string& path);
    bool ResetNewDocumentW(std::u16string_view path);
    // Empties the document and leaves it closed.
    bool FreePDFReset();

    // Records a recoverable error: filtered by the error mode, kept as the
    // last message, logged while the log has room and passed to the host.
    void RaiseErrorSimple(int32_t code, int32_t flags, const std::string& message);

    OutputSettings output;
    DrawingState drawing;
    DocSettings settings;
    FontSettings fonts;
    TextSettings text;
    MiscSettings misc;
    XfaSettings xfa;
    PrintSettings print;
    ResultBuffers results;
    HostCallbacks callbacks;
    ErrorChannel errors;
    DocContent content;

    // Device and bitmap of the off-screen viewer canvas, if any.
    int64_t viewerCanvasDevice = 0;
    int64_t viewerCanvasBitmap = 0;

    // Host-level serialisation; taken by the lock exports only when enabled.
    DocumentLock documentMutex;
    bool documentMutexEnabled = false;
    // Readers render; materialising imported pages takes it exclusively.
    std::shared_mutex renderImportLock;
    std::mutex materializeMutex;
};

}  // namespace zorva

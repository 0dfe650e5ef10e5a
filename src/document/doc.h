#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_component.h"
#include "document/doc_state.h"
#include "document/document_lock.h"
#include "foundation/byte_stream.h"
#include "foundation/zorva_memory.h"

namespace zorva {

class RuzuvAduContent;
class TRuzuvAduPage;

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

    // The component of kind C: a subsystem's state and operations, made on
    // first use (also from a query, hence const).
    template <class C>
    C& Part() const {
        return parts_.Get<C>(const_cast<TRuzuvAduDoc&>(*this));
    }

    // Tells every component that the page list changed (see
    // DocComponent::FollowPages).
    void FollowPages(const std::vector<int32_t>& newIndex) { parts_.FollowPagesAll(newIndex); }

    // Page list (1-based page numbers; the current page is a 0-based index).
    void SetPendingWidth(double w);
    void SetPendingHeight(double h);
    uint32_t AppendPage();
    bool EndPage();
    bool EditPageH(int32_t page);
    int32_t DeletePageH(int32_t page);
    bool ExchangePagesH(int32_t a, int32_t b);
    bool MovePageH(int32_t from, int32_t to);
    TRuzuvAduPage* GetPagePtr(int32_t page) const;
    TRuzuvAduPage* CurrentPagePtr() const;
    bool EncapsulateContent();
    bool SetCompressionLevel(int32_t level);
    bool SetCompressionFilter(int32_t filter);

    // Drawing surface: the top canvas, else the current page of an open document.
    TRuzuvAduPage* CurrentSurface() const;
    // The surface's writer with the document's mapping and precision applied.
    RuzuvAduContent* EnsureCurrentContent();
    void ApplyCoordCfg(RuzuvAduContent* writer, TRuzuvAduPage* page) const;
    // Copies the current page's content into the content copy buffer.
    uint64_t GetContentH(const uint8_t** out);

    // Content and page operations.
    bool SetPageContent(const uint8_t* bytes, uint32_t length);
    int32_t NewContentStreamH();
    int32_t ContentStreamCountH() const;
    bool BalanceContent();
    int32_t ClonePagesH(int32_t first, int32_t last, int32_t position);
    const char* GetPageMetricsToStringA(int32_t page);
    const uint16_t* GetPageMetricsToStringW(int32_t page);

    // Records a recoverable error: filtered by the error mode, kept as the
    // last message, logged while the log has room and passed to the host.
    void RaiseErrorSimple(int32_t code, int32_t flags, const std::string& message);

    OutputSettings output;
    DocSettings settings;
    MiscSettings misc;
    XfaSettings xfa;
    PrintSettings print;
    ResultBuffers results;
    HostCallbacks callbacks;
    ErrorChannel errors;
    DocContent content;

    // Host-level serialisation; taken by the lock exports only when enabled.
    DocumentLock documentMutex;
    std::atomic<bool> documentMutexEnabled{false};  // read by lock calls on any thread
    // Readers render; materialising imported pages takes it exclusively.
    std::shared_mutex renderImportLock;
    std::mutex materializeMutex;

private:
    // Last, so components go before the tables and pages they may refer to.
    mutable ComponentSlots parts_;
};

}  // namespace zorva

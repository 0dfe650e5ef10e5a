#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_state.h"
#include "document/document_lock.h"
#include "document/file_analysis.h"
#include "foundation/byte_stream.h"
#include "foundation/zorva_memory.h"

namespace zorva {

class RuzuvAduContent;
class TRuzuvAduPage;

// Import facts report this value when no import file is open.
inline constexpr int32_t kNoImportFile = static_cast<int32_t>(0xBFFFFF45u);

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
    // Closes the orientation compensation of that page index, if it is active.
    void CloseOrientationCompensation(int32_t pageIndex);

    // Drawing surface: the top canvas, else the current page of an open document.
    TRuzuvAduPage* CurrentSurface() const;
    // The surface's writer with the document's mapping and precision applied.
    RuzuvAduContent* EnsureCurrentContent();
    void ApplyCoordCfg(RuzuvAduContent* writer, TRuzuvAduPage* page) const;
    // Copies the current page's content into the content copy buffer.
    uint64_t GetContentH(const uint8_t** out);

    // Content and page operations
    bool SetPageContent(const uint8_t* bytes, uint32_t length);
    int32_t NewContentStreamH();
    int32_t ContentStreamCountH() const;
    bool BalanceContent();
    int32_t ClonePagesH(int32_t first, int32_t last, int32_t position);
    const char* GetPageMetricsToStringA(int32_t page);
    const uint16_t* GetPageMetricsToStringW(int32_t page);

    // Output
    // Thrown when a progress callback asks to stop a save.
    struct ProgressCanceled {};
    bool OpenOutputFileReal(const std::string& path);
    // Writes the document to its file or output buffer and closes it.
    bool CloseFile();
    // Writes the document into the output buffer and hands the bytes out.
    const uint8_t* GetBuffer(uint32_t* size);
    // Writes the document into out, leaving it open and unchanged.
    bool SnapshotToBuffer(std::vector<uint8_t>& out);
    // One classic-form save into out; throws on failure.
    void SerializeTo(const IPtr<IPdfStream>& out);
    // The classic file repacked with object streams, or empty when it stands.
    std::string RepackWithObjStm(const std::string& classic);

    // Import facts: header version of the import file (20 for PDF 2.0), or
    // kNoImportFile; its version index 0..8, or -1.
    int32_t InPDFVersion() const;
    int32_t ImportPDFVersionOrd() const;
    // Decrypts the open import file into a new file; pages written, or 0.
    int32_t ImportDecryptToFile(const std::string& outPath, const std::string& password);

    // File analysis and source-file queries.
    int32_t AnalyseFileH(const std::string& path, const std::string& password);
    std::string GetAnalysisItem(int32_t handle, int32_t item) const;
    bool DeleteAnalysisH(int32_t handle);
    bool GetObjectAsString(int32_t objNum, std::string& out);
    bool IsLinearizedH();
    uint32_t GetDocFileSize() const;
    uint32_t GetDocumentID(int32_t part) const;

    // Drawing: paths, graphics state, colours, colour spaces.
    // (end of drawing)

    // Fonts and text output.
    // (end of fonts and text)

    // Outlines, named destinations, page labels, information and settings.
    // (end of navigation and settings)

    // Structure tags, viewports and measures.
    // (end of structure)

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
    FileAnalyses analyses;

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

#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_state.h"
#include "document/document_lock.h"
#include "document/viewports.h"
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

    // Import facts: header version of the import file (20 for PDF 2.0), or
    // kNoImportFile; its version index 0..8, or -1.
    int32_t InPDFVersion() const;
    int32_t ImportPDFVersionOrd() const;
    // Decrypts the open import file into a new file; pages written, or 0.
    int32_t ImportDecryptToFile(const std::string& outPath, const std::string& password);

    // Drawing: paths, graphics state, colours, colour spaces.
    // (end of drawing)

    // Fonts and text output.
    // (end of fonts and text)

    // Outlines, named destinations, page labels, information and settings.
    // (end of navigation and settings)

    // Structure tags, viewports and measures.
    bool OpenStructTagEx(int32_t type, const std::string& alt, const std::string& lang,
                         const std::string& expansion, const std::string& actualText, bool noMarkedContent);
    void SetLastTagBBox(double x1, double y1, double x2, double y2);
    bool SetLastTagID(const std::string& id);
    bool SetLastTagTitle(const std::string& title);
    bool AddObjRefToStruct(uint32_t annot);
    bool CloseStructTag();
    bool AddRoleMapEntryH(const std::string& type, const std::string& standardType);
    bool AddClassMapEntryH(const std::string& className, const std::string& owner,
                           const std::string& attribute, const std::string& value);
    // Viewports of the current page; the results are 1-based viewport numbers, 0 on failure.
    uint32_t CreateViewportH(const std::string& name, double a, double b, double c, double d);
    uint32_t CreateRectilinearMeasureH(uint32_t viewport, double scale, const std::string& unitX,
                                       const std::string& unitD, const std::string& unitA);
    uint32_t CreateGeospatialMeasureH(uint32_t viewport, const std::string& wkt);
    // Viewport queries by 1-based page number and 0-based viewport index;
    // pages beyond the document's own are those of the open import file.
    IPtr<IPdfDict> ResolveViewportDict(int32_t page, int32_t index) const;
    uint32_t ViewportCount(int32_t page) const;
    IPtr<IPdfDict> ResolveMeasureDict(int32_t page, int32_t index) const;
    IPtr<IPdfDict> ResolvePtDataDict(int32_t page, int32_t index) const;
    bool GetViewportH(int32_t page, int32_t index, std::string& name, double& a, double& b, double& c,
                      double& d) const;
    bool HasViewportMeasureH(int32_t page, int32_t index) const;
    bool HasViewportPtDataH(int32_t page, int32_t index) const;
    bool GetMeasureInfoH(int32_t page, int32_t index, bool& rectilinear, std::string& ratio, int32_t& xCount,
                         int32_t& dCount, int32_t& aCount) const;
    bool GetPtDataInfoH(int32_t page, int32_t index, std::string& subtype, int32_t& nameCount,
                        int32_t& rowCount) const;
    bool GetPtDataColH(int32_t page, int32_t index, int32_t col, std::string& name,
                       std::vector<double>& values) const;
    // A new descriptor, registered as a host handle and owned by this document.
    MeasureObjDescriptor* MintMeasureDescriptor(int32_t kind, int32_t page, int32_t index, int32_t array,
                                                int32_t element);
    // 1 and the named values for a registered descriptor, else 0 with the outputs cleared.
    static int32_t ResolveMeasureDescriptorH(const void* handle, TRuzuvAduDoc*& doc, int32_t& kind,
                                             int32_t& page, int32_t& index);
    MeasureQueries measureQueries;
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

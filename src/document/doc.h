#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_component.h"
#include "document/doc_state.h"
#include "document/document_lock.h"
#include "document/viewports.h"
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

    // The component of kind C: a subsystem's state and operations, made on
    // first use (also from a query, hence const).
    template <class C>
    C& Part() const {
        return parts_.Get<C>(const_cast<TRuzuvAduDoc&>(*this));
    }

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

    // Output intents: the new index or the number left, -1 on failure.
    int32_t AddOutputIntentH(const uint8_t* profile, int32_t length, int32_t components,
                             const std::string& identifier);
    int32_t DeleteOutputIntentH(int32_t index);

    // Fonts and text output.
    // Selects a standard font by family or base name and style bits (bit 0
    // bold, bit 1 italic) and makes it active at size: its 1-based handle,
    // -1 with error 352 when nothing matches, 0 without an open document.
    int32_t LoadFont(const std::string& name, int32_t style, double size, bool embed);
    // Makes the entry at handle - 1 active: 1, or 0 for a bad handle.
    int32_t ChangeFontByHandle(int32_t handle);
    const FontEntry* GetFontEntryByHandle(int32_t handle) const;
    // Index of the first entry with exactly this lookup name, or -1.
    int32_t FindFontEntry(std::string_view name) const;
    // "F" and the first number above n that no entry's alias uses.
    std::string NextFreeFontAlias(int32_t n) const;
    // The active entry; null when none is active or the active index no
    // longer lies inside the table (the table may have been compacted).
    const FontEntry* ActiveFontEntry() const;
    bool SetFontDifference(int32_t handle, int32_t code, const std::string& glyphName);
    void SetFontFlagsOverride(bool fixedPitch, bool serif, bool symbolic, bool script, bool italic, bool allCaps,
                              bool smallCaps, bool forceBold);

    // Text placement on the current surface with the active font and size.
    bool WriteTextA(double x, double y, std::string_view text);
    bool WriteTextW(double x, double y, std::u16string_view text);
    bool WriteAngleTextA(double x, double y, double angle, std::string_view text);
    bool WriteAngleTextW(double x, double y, double angle, std::u16string_view text);
    bool DrawTextArcW(double x, double y, double radius, double startAngle, std::u16string_view text,
                      int32_t alignment);
    bool WriteTextMatrix(double a, double b, double c, double d, double e, double f, std::string_view text);
    bool WriteTextMatrixW(double a, double b, double c, double d, double e, double f, std::u16string_view text);
    bool WriteTextJustifiedA(double x, double y, const std::vector<std::string>& words, double gap);
    void EmitUnderline(RuzuvAduContent* content, double x, double y, double width);
    bool BeginTextShaderFill(TRuzuvAduPage* surface);
    void EndTextShaderFill(TRuzuvAduPage* surface);

    // Text measurement in the active font at the current size, in points.
    double GetTextWidthStr(std::string_view text) const;
    double GetTextWidthStrW(std::u16string_view text) const;
    double GetTextWidth(int32_t count) const;
    double CharWidthOverrideAdjustA(std::string_view text) const;
    double CharWidthOverrideAdjustW(std::u16string_view text) const;
    bool SetCharWidthOverride(int32_t code, int32_t width);
    // Names, path and descriptor flags of a font (handle or 1-based position).
    bool GetFontInfoExH(uint32_t handle, std::string& family, std::string& psName, std::string& baseFont,
                        std::string& path, uint32_t& vertical, uint32_t& flags, bool& trueType) const;

    UnderlineStyle underlineStyle;
    bool kerningOn = false;
    bool textRectSet = false;  // the flow-text rectangle was given a width
    // Texts handed out by the font information export.
    std::array<std::string, 4> fontInfoStrings;
    // Program fonts: the loaded program of a handle (negative = active
    // font), null unless the entry is a loaded TrueType or OpenType font.
    const ZorvaTTFont* ResolveTTFontPtr(int32_t handle) const;
    // Loads a program from a file or from memory into the table and makes it
    // active: its handle, 0 on failure (error reported).
    int32_t LoadFontFromFile(const std::string& path, double size);
    int32_t LoadFontFromBuffer(std::string_view program, double size);
    // Two-byte glyph ids of text in program p, recording each glyph with the
    // code point that produced it; empty when p is not a program.
    std::string EncodeGIDs(int32_t program, std::u16string_view text);
    // Records the glyphs of text in the active program without writing:
    // the number of code units that reach a glyph other than 0.
    int32_t UpdateCurrentSubset(std::u16string_view text);
    // Metrics of a program font as fractions of the em, and its name.
    bool GetFontObjFields(int32_t handle, double& ascent, double& descent, double& capHeight,
                          std::string& name, uint32_t& value) const;
    // Metrics of a program font in 1/1000 em; outputs zeroed first.
    bool GetFontMetricsData(int32_t handle, double& ascent, double& descent, double& capHeight, double& zero1,
                            double& underlinePos, double& underlineThick, double& lineGap, double& maxAdvance,
                            double& italicAngle, double& zero2) const;
    // (end of fonts and text)

    // Outlines, named destinations, page labels, information and settings.
    int32_t AddBookmark(std::u16string_view title, int32_t parent, uint32_t page, bool open);
    int32_t AddBookmarkNamed(std::u16string_view title, int32_t parent, const std::string& name, bool open);
    bool SetBookmarkStyleH(int32_t handle, int32_t style, uint32_t color);
    bool SetBookmarkDestH(int32_t handle, int32_t type, double a, double b, double c, double d);
    bool ChangeBookmarkH(int32_t handle, std::u16string_view title, int32_t parent, uint32_t page, bool open);
    bool ExchangeBookmarksH(int32_t handle1, int32_t handle2);
    // Removes the entry with its descendants; the number removed.
    int32_t DeleteBookmarkH(uint32_t handle);
    int32_t FindBookmarkH(std::u16string_view title, int32_t page, bool first);
    bool GetBookmarkData(int32_t handle, Bookmark& out) const;
    bool GetBookmarkForExport(int32_t handle, Bookmark& out, const char16_t** title, uint32_t* length);
    // 0 alike, 1 different, -1 for positions outside the table.
    int32_t CompareBookmarksH(int32_t a, int32_t b) const;
    // Position (0-based) of the first entry with the handle, or -1.
    int32_t BookmarkIndex(int32_t handle) const;

    int32_t CreateNamedDest(const std::string& name, int32_t page, int32_t type, double a, double b, double c,
                            double d);
    int32_t NamedDestCount() const;
    bool GetNamedDestI(int32_t index, const char** name, int32_t* page, int32_t* type);
    bool ChangeNamedDestNameH(uint32_t handle, const std::string& name);
    bool DeleteNamedDestByName(const std::string& name);
    bool DeleteNamedDestByIdx(int32_t index);

    int32_t AddPageLabel(uint32_t firstPage, int32_t style, const std::string& prefix, int32_t firstNumber);
    bool GetPageLabelData(int32_t index, uint32_t* firstPage, int32_t* style, int32_t* firstNumber,
                          const char** prefix);

    void SetInfoMapValue(int32_t key, const std::string& value);
    bool SetDocInfo(int32_t key, const std::string& value);
    bool SetDocInfoEx(int32_t key, const std::string& name, const std::string& value);
    std::string GetDocInfoValue(int32_t key) const;
    int32_t QueryDocInfo(int32_t key, const char16_t** text);
    bool GetDocInfoByIndex(int32_t index, int32_t* key, int32_t* length);

    bool SetPageFormat(int32_t code);
    bool SetPageBBox(int32_t box, double x1, double y1, double x2, double y2);
    bool GetCurrentPageBBox(int32_t box, double* x1, double* y1, double* x2, double* y2) const;
    bool SetPageOrient(int32_t angle);
    bool SetViewerPreferences(int32_t flags);
    bool GetViewerPreferences(int32_t* flags, int32_t* second) const;
    bool SetResolution(uint32_t dpi);
    bool SetUseTransparency(bool value);
    bool SetUseGlobalImpFiles(bool value);
    bool SetPageLayout(int32_t code);
    bool SetPageMode(int32_t code);
    bool SetTabsMode(const std::string& text);
    const char* GetTabOrderModeA();
    const char16_t* GetTabOrderModeW();
    const char* GetBaseURLA();
    const char16_t* GetBaseURLW();
    const char* GetDocFileNameA();
    const char16_t* GetDocFileNameW();
    const char* GetCairoFileNameA();
    const char16_t* GetCairoFileNameW();
    const char* GetPDFiumFileNameA();
    const char16_t* GetPDFiumFileNameW();

    HostSettings hostSettings;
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

    // Layers, attachments, article threads, document parts and LGI texts.
    int32_t CreateOCG(const std::string& name, bool visible);
    // prefix + the first number from k that no imported page or table uses.
    std::string NextFreeOcgAlias(const std::string& prefix, int32_t k) const;
    int32_t CreateOCMD(int32_t policy, const std::vector<int32_t>& handles);
    int32_t CreateOCLayerConfigH(const std::string& name, const std::string& creator, uint32_t intent,
                                 bool baseStateOff);
    bool AddOCGRadioGroupH(int32_t config, const std::vector<int32_t>& handles);
    int32_t AddLayerToDisplayTree(int32_t parent, int32_t group, const std::string& label);
    bool DeleteOCUINode(int32_t node);
    bool GetOCUINodeInfo(int32_t node, std::string& label, int32_t& group, int32_t& firstChild,
                         int32_t& nextSibling) const;
    // Marked optional sections, counted per surface.
    bool BeginLayer(int32_t handle);
    bool EndLayer();
    // Ends every section still open on the surface; called when it closes.
    void CloseOpenLayers(const TRuzuvAduPage* surface);
    bool GetPageContentFiltered(int32_t pageIndex, const std::vector<int32_t>& hidden, std::string& out);
    bool ChangeOCGNameH(int32_t group, const std::string& name);
    bool AddOCGToAppEventH(int32_t group, uint32_t events, uint32_t categories);
    bool DeleteOCGFromAppEventH(int32_t group, uint32_t events, uint32_t categories, bool categoriesOnly);
    bool DeleteOCGFromDisplayTree(int32_t group);
    bool SetOCGConfigStateH(int32_t config, int32_t group, bool on);
    bool SetOCGStateH(int32_t group, bool on);
    bool LoadLayerConfig(int32_t index);
    bool LockLayerH(int32_t group, bool locked);
    bool SetOCGUsageH(int32_t group, int32_t view, int32_t print, int32_t exportState, int32_t userKind,
                      const std::string& userName, const std::string& creator, const std::string& subtype);
    bool GetOCGUsageH(int32_t group, int32_t& view, int32_t& print, int32_t& exportState, int32_t& userKind,
                      std::string& userName, std::string& creator, std::string& subtype) const;
    bool GetOCGUserNameH(int32_t group, int32_t index, std::string& name) const;
    bool GetOCGInfoH(int32_t group, std::string& name) const;
    // 0 without groups, else the alternate configurations + 1 (the default one).
    int32_t LayerConfigCount() const;
    bool GetLayerConfigInfoH(int32_t index, uint32_t& intent, bool& isDefault, const char*& name);

    uint32_t AttachFileBuf(const std::string& name, const std::string& description, std::string data);
    uint32_t AttachFilePath(const std::string& path, const std::string& description);
    bool GetEmbFileDataH(uint32_t handle, std::string& out) const;
    bool GetEmbFileNodeH(uint32_t handle, std::string& name, uint64_t& size) const;
    bool DeleteEmbFileH(int32_t handle);
    int32_t FindEmbeddedFileH(const std::string& name) const;
    // Property 0 description, 1 relationship, 2 name.
    bool SetEmbFileStrProp(int32_t handle, int32_t property, const std::string& value);
    bool CreateCollectionH(int32_t view);
    bool GetCollectionInfoH(int32_t& defaultFile, int32_t& view, std::string& sortKey) const;
    uint32_t CreateCollectionFieldH(int32_t type, int32_t column, const std::string& name, const std::string& key,
                                    bool visible, bool editable);
    bool SetColSortFieldH(int32_t field, bool ascending);
    bool SetColDefFileH(int32_t file);
    bool CreateColItemH(uint32_t file, const std::string& key, bool isNumber, const std::string& text,
                        double number, const std::string& prefix);
    bool AddFileCommentH(const std::string& text);
    int32_t AddToFileListH(const std::string& listName, const std::string& entry);
    int32_t ClearFileListH(const std::string& listName);

    int32_t CreateArticleThread(const std::string& title);
    int32_t AddArticleBead(double x, double y, double width, double height);
    int32_t AddLGIDictH(const std::string& text);
    const char* GetLGIDictContentA(int32_t index);
    const char16_t* GetLGIDictContentW(int32_t index);
    bool DeleteLGIDictH(int32_t index);
    bool CreateDPartRootH(const std::vector<std::string>& names, int32_t recordLevel);
    uint32_t AddDPartNodeH(int32_t parent, int32_t firstPage, int32_t lastPage, const std::string& dpm);
    bool DeleteDPartNodeH(int32_t node);
    // One line at the continued-text position, which then moves down a line.
    bool AddContinueTextA(std::string_view text);
    bool AddContinueTextW(std::u16string_view text);
    // (end of layers, attachments, threads and document parts)

    // Content queries and document operations
    // Answers about the current page's content (see content_query.h).
    bool ContentBalanced() const;
    bool PageHasFontResourcesH(int32_t page) const;
    // 1 empty (or no current page), 0 not.
    int32_t IsEmptyPageH() const;
    // 1 a colour operator sets a chromatic colour, 0 none, -1 no surface.
    int32_t IsColorPageH(bool countGray) const;
    // 1 when a unit is a right-to-left letter, -1 when none is or text is null.
    static int32_t IsBidiTextH(const char16_t* text);
    // Resource names of one category that imported pages and templates use.
    std::set<std::string> ImportedResNames(const char* category) const;
    // Union of what the current surface paints, in its own space; false
    // (and zeros) when nothing paints or there is no surface.
    bool ComputeContentBBoxH(uint32_t flags, double& x1, double& y1, double& x2, double& y2);
    // A continued line of 8-bit text, or UTF-16 after the bytes FE FF.
    bool AddContinueTextH(std::string_view text);
    // Off-screen canvas of the viewer service; 0 / false without one.
    int64_t CreateCanvasDCH(int32_t width, int32_t height);
    bool CaptureCanvasToPage(bool newPage, double dpi);
    // Resource maintenance.
    bool OptimizeDoc(int32_t flags);
    int32_t CheckAndRepairFonts();
    int32_t RenameSpotColorH(const std::string& oldName, const std::string& newName);
    bool SetCapturedPageOptionalH(int32_t templatePos, int32_t group);
    bool SetCapturedPageTransparencyGroupH(int32_t templatePos, int32_t colorSpace, int32_t isolated,
                                           int32_t knockout);
    // Display formats of form fields and the number formats of measures.
    bool SetNumberFormatH(uint32_t field, int32_t grouping, uint32_t decimals, int32_t negative,
                          const char* currency, bool prepend);
    bool SetDateTimeFormatH(uint32_t field, int32_t dateKind);
    bool GetMeasureNumFmtH(int32_t page, int32_t index, int32_t array, int32_t element, std::string& label,
                           double& factor) const;
    // (end of content queries and document operations)

    // Document identifiers, catalog entries, styles and environment
    // Named styles: the text and line style under a case-blind name.
    bool SaveStyleH(const std::string& name);
    bool RemoveStyleH(const std::string& name);
    // Host data under (name, index): 1 stored, 0 for an empty name.
    int32_t StoreCustomData(const std::string& name, std::string data, int32_t index);
    bool RetrieveCustomDataBlobH(const std::string& name, int32_t index, std::string& out) const;
    // The data in the custom-data result string (all bytes), or null.
    const char* RetrieveCustomDataStr(const std::string& name, int32_t index);
    // Text of a code page (below 1: 1252) into the UTF-16 conversion buffer; null when empty or invalid.
    const char16_t* ConvToUnicodeBuf(const std::string& text, int32_t codePage);
    // Zero-terminated conversions into the shared code-unit array; null for null or empty input.
    const uint32_t* AllocUTF32(const char16_t* text, uint32_t& count);
    const uint16_t* AllocUTF16(const uint32_t* text, uint32_t& count);

    // The identifier bytes of the last save (empty before one).
    std::string GetDocIdentifierBytes(int32_t index) const;
    // Raw bytes or upper-case hex in the 8-bit / UTF-16 result buffer.
    const char* GetDocumentIdentifierA(int32_t index, bool raw);
    const char16_t* GetDocumentIdentifierW(int32_t index, bool raw);
    // "Font <name>\n" per font of the table.
    std::string GetResourceListStr() const;
    const char* GetDocumentResourceListA();
    const char16_t* GetDocumentResourceListW();
    // Adds or replaces an extra catalog entry; false for an empty key.
    bool SetCatalogInfo(const std::string& key, const std::string& value);
    // Turns the current page by angle and keeps later drawing upright with an
    // open "q ... cm" closed again by "Q"; false for other angles.
    bool SetOrientationCompensation(int32_t angle);
    // True when the compensation is open on that page.
    bool OrientationOpenOn(const TRuzuvAduPage* page) const;
    // The page's rotation only, content untouched; false for other angles.
    static bool SetPageOrientationH(TRuzuvAduPage& page, int32_t angle);
    // Needs page rendering, which this build lacks: always false.
    bool SetPageThumbnail();
    HostKeepsakes keepsakes;
    EnvironmentSettings environment;
    // (end of document identifiers, catalog entries, styles and environment)

    // CFF fonts
    // (end of CFF fonts)

    // Type 1 fonts, AFM and font records
    // Loads a PFB or PFA program (metrics from the .afm beside it, else from
    // the charstrings) as a new active entry: its handle, 0 on failure.
    int32_t LoadType1FromFileH(const std::string& path, double size);
    // Puts a standard or host font behind the entry of an enumerated record
    // and rebuilds the record in place: the entry's handle, 0 on failure.
    int32_t ReplaceFontH(const ZorvaFntPub* record, const std::string& name);
    // The program bytes of the active TrueType or OpenType font.
    bool GetCurrentFontBytes(std::string& out) const;
    // Rebuilds fontPubs and hands each record to the callback; the count.
    int32_t EnumDocFontsH(void* userData, ZorvaEnumDocFontsCallback callback);
    // A new public record of the font at a table position; null outside.
    std::unique_ptr<ZorvaFntPub> BuildFntPub(int32_t position) const;
    FontPubList fontPubs;
    // (end of Type 1 fonts, AFM and font records)

    // Flow text, text metrics and HTML text
    // The flowing-text rectangle: y counts from the page bottom, or from the
    // top in top-down mode; a height of 0 or less reaches the page bottom.
    void SetTextRect(double x, double y, double width, double height);
    // Gives the rectangle its default (50-point margins) when none is set.
    void EnsureDefaultTextRect();
    // Height of the page (or canvas) that flow text measures its frame in.
    double FlowFrameHeight() const;
    double ResetFrameTextY(double y) const;
    // Pours 8-bit text with inline commands into the rectangle, continuing
    // on new frames: the number of lines written, 0 when none was.
    int32_t WriteFlowText(int32_t alignment, std::string_view text);
    // Height (and line count) of text wrapped at width, commands not read.
    double GetFlowTextHeightH(double width, std::string_view text, int32_t& lines) const;
    double GetFlowTextHeightWH(double width, std::u16string_view text, int32_t& lines) const;
    // Text wrapped at width in the active font, lines joined by separator;
    // with breakWords a word wider than width is cut, pieces ending in the
    // break string.
    std::u16string WrapTextToWidth(std::u16string_view text, double width, std::u16string_view separator,
                                   bool breakWords, int32_t& lineCount) const;
    // Metrics of the active font at the current size, in points.
    double GetFontAscent() const;
    double GetFontDescent() const;
    double GetFontCapHeight() const;
    double GetTypoLeading() const;
    // Kerning of the first two units in 1/1000 em; 0 when there is none.
    int32_t GetKerningPair(std::u16string_view text) const;
    // Outline points of a glyph of the active Type 1 font; false when unavailable.
    bool GetGlyphOutlineH(uint32_t code, const float*& points, uint32_t& count, int32_t& width);
    // Units of text the font cannot show, recorded as the missing list.
    int32_t TestGlyphsH(int32_t fontHandle, std::u16string_view text);
    const uint32_t* MissingGlyphsPtr(int32_t& count) const;
    // HTML text: slot 0 normal, 1 bold, 2 italic, 3 bold italic.
    void SetHtmlFont(int32_t slot, const std::string& name);
    // Lays out (and unless measureOnly draws) HTML text with its top at y.
    bool RenderHtml(std::u16string_view text, double x, double y, double width, double fontSize, int32_t align,
                    bool measureOnly, double maxHeight, int32_t& lineCount, double& maxLineWidth, double& height,
                    const Matrix6* matrix);
    // (end of flow text, text metrics and HTML text)

    // Watermarks, headers and footers
    // Draws the user watermark into the current page of width x height, page
    // (1-based) of count.
    void DrawWatermarkOnCurrent(double width, double height, const WatermarkBag& bag, int32_t page,
                                int32_t count);
    // Rotation of page index i in 0..359, -1 outside the page list.
    int32_t GetPageRotate(int32_t index) const;
    // False for the conformance targets that forbid transparency.
    bool WatermarkTransparencyAllowed() const;
    void SetWatermarkTextH(std::u16string_view text, uint32_t color, double size, double angle, double opacity);
    void ResetWatermarkH();
    // Removes watermarks already in the document from page (1-based) or all
    // pages (-1): the number removed, -1 when closed or for a bad page.
    int32_t DeleteWatermarkH(int32_t page, bool withAnnots);
    void SetPageHeaderH(std::u16string_view left, std::u16string_view centre, std::u16string_view right,
                        uint32_t color, int32_t firstPage, double size);
    void SetPageFooterH(std::u16string_view left, std::u16string_view centre, std::u16string_view right,
                        uint32_t color, int32_t firstPage, double size);
    // One simple header or footer line on the current page at baseline y.
    void DrawHdrFtrLine(double width, double y, double size, uint32_t color, std::u16string_view left,
                        std::u16string_view centre, std::u16string_view right, int32_t page, int32_t count);
    // Stamps the slots on the requested pages now: 1, or 0 when refused or a font fails.
    int32_t AddHeaderFooterH(const HdrFtrInitCpp& request, const std::vector<HdrFtrSlotCpp>& slots);
    // Reads settings XML (empty: the stored one); the slots read, or the
    // query flags 64 (+32 with a Bates number) when queryOnly.
    int32_t LoadHeaderFooterSettingsH(bool queryOnly, bool requireBates, bool acceptAny, std::string_view xml,
                                      HdrFtrLoadedCpp& out) const;
    // The save-time watermark and header and footer lines, once per document.
    void DrawPageDecorations();
    DecorSettings decor;
    // (end of watermarks, headers and footers)

    // CMaps and CID fonts
    // The CMap folder: stored when path is a folder, then its CMap files
    // (and those of its subfolders when recursive) counted; 0 otherwise.
    int32_t SetCMapDirCount(const std::string& path, bool recursive);
    // Adds Identity-H/-V, a built-in CMap or a file of the CMap folder to
    // the CMap list: its 1-based handle (the old one for a known name), -1
    // when the name is empty or found nowhere.
    int32_t LoadCMapH(const std::string& name);
    // The CMaps that the font table uses, in order of first use.
    std::vector<std::string> BuildActiveCMapList() const;
    // Describes entry index of the active list; the texts live in
    // cmapInfoStrings until the next call. False for an index outside it.
    bool GetCMapInfoH(int32_t index, const char*& name, const char*& registry, const char*& ordering,
                      const char*& description, const char*& extra, int32_t& supplement, int32_t& wMode,
                      uint32_t& one, uint32_t& zero, float& version);
    // Selects a new CID font over CMap handle (1-based in cmapNames) with
    // the host program of name: its font handle; -1 with error 40 for a bad
    // CMap handle; 0 when the CMap does not load. The identity CMaps select
    // a program font instead.
    int32_t SetCIDFontH(uint32_t cmapHandle, const std::string& name, int32_t style, double size, bool embed);
    // Records the mapped codes of bytes as used by CID font cidIndex.
    void MarkCIDCodes(int32_t cidIndex, std::string_view bytes);
    // The codes a CID entry shows for text (8-bit text as it is, UTF-16 as
    // big-endian units), recorded as used.
    std::string CIDTextCodes(const FontEntry& entry, std::u16string_view wide, std::string_view bytes);
    // Codes of text in the font of a resource alias, for content editing:
    // glyph ids of a program font or units of a UCS-2 CID font.
    bool FontCodeBytesForAlias(const std::string& alias, std::u16string_view text, std::string& out,
                               bool& twoByte);
    // The /ToUnicode CMap of a CID font for the given codes.
    std::string BuildCIDToUnicodeCMapH(int32_t cidIndex, const std::vector<uint32_t>& codes, const TCID2Uni& map,
                                       bool mapLoaded) const;
    // The CMap folder and the CMap list outlive a reset: CMap handles stay
    // valid for the life of the document object.
    std::string cmapDir;
    bool cmapDirRecursive = false;
    std::vector<std::string> cmapNames;
    std::array<std::string, 4> cmapInfoStrings;  // name, registry, ordering, description
    // (end of CMaps and CID fonts)

    // Conformance and metadata
    // Sets a target code (0..41 except 1): 0, or -1 for a refused code.
    int32_t CheckConformanceH(int32_t code);
    // The effective target at save time; changes nothing.
    int32_t ConformanceTargetTypeH() const;
    // Whether the claim may be written now.
    bool ConformanceClaimAllowedH();
    // The violations the check of the import file recorded: their count.
    int32_t CheckImportConformanceH(int32_t code, uint32_t flags, void* userData, void* onViolation,
                                    void* onProgress);
    bool GetConformanceViolationH(int32_t index, int32_t& code, std::string& message) const;
    // The save's gate: withholds an unverified claim (error 354); false then.
    bool ApplyConformanceGateH();
    std::string BuildFacturXMPH(int32_t code, const std::string& level) const;
    // The packet (the default one, stored, when there is none).
    bool GetDocMetadataOut(const uint8_t** data, uint32_t* length);
    // Version index 0..8, or a target by version code 10..33 and flag bits.
    bool SetPDFVersionH(int32_t code);
    // Colour management.
    int32_t ConvertColorsH();
    bool ReplaceICCProfile(uint32_t handle, const uint8_t* bytes, int32_t length);
    bool SetRenderingIntentH(uint32_t image, int32_t intent);
    bool InitColorManagement(int32_t setting1, int32_t setting2, std::vector<uint8_t> profile);
    // Host colour-management settings; they outlive a document reset.
    ColorManagementSettings colorManagement;
    // (end of conformance and metadata)

    // TrueType outlines, cmap repair and renaming
    // (end of TrueType outlines, cmap repair and renaming)

    // Shaping and fallback fonts
    // Host font path for a family and style (bits 0-1), cached per document.
    std::string SubstSystemFontPath(const std::string& name, int32_t style);
    // Font-table indexes (not handles) below.
    bool FontHasGlyphW(int32_t index, uint16_t unit) const;
    int32_t LoadSubstFontIdx(const std::string& path);
    int32_t EnsureUnicodeFallbackFontIdx();
    int32_t ResolveGlyphFontIdx(uint16_t unit);
    int32_t ResolveGlyphFontIdxBase(uint16_t unit, int32_t base);
    int32_t ResolveNamedFontIdx(const std::string& name, bool bold, bool italic);
    void StampFontSizeH(int32_t index, double size);
    // Flows UTF-16 text into the text rectangle with per-character fallback
    // fonts; the number of lines written.
    int32_t WriteFlowTextW(int32_t alignment, std::u16string_view text);
    // (end of shaping and fallback fonts)

    // Records a recoverable error: filtered by the error mode, kept as the
    // last message, logged while the log has room and passed to the host.
    void RaiseErrorSimple(int32_t code, int32_t flags, const std::string& message);

    OutputSettings output;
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

private:
    // Last, so components go before the tables and pages they may refer to.
    mutable ComponentSlots parts_;
};

}  // namespace zorva

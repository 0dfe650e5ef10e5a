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

    // Content and page operations
    bool SetPageContent(const uint8_t* bytes, uint32_t length);
    int32_t NewContentStreamH();
    int32_t ContentStreamCountH() const;
    bool BalanceContent();
    int32_t ClonePagesH(int32_t first, int32_t last, int32_t position);
    const char* GetPageMetricsToStringA(int32_t page);
    const uint16_t* GetPageMetricsToStringW(int32_t page);


    // Drawing: paths, graphics state, colours, colour spaces.
    // Paths and painting: true when a surface took the operators. Non-finite
    // numbers are refused with error 15.
    bool Rectangle(double x, double y, double w, double h, int32_t fillMode);
    bool MoveTo(double x, double y);
    bool LineTo(double x, double y);
    bool Bezier123(double x1, double y1, double x2, double y2, double x3, double y3);
    bool Bezier13(double x1, double y1, double x3, double y3);
    bool Bezier23(double x2, double y2, double x3, double y3);
    bool ClosePath(int32_t fillMode);
    bool StrokePath();
    bool AbortPath();
    bool ClipPath(int32_t clipMode, int32_t fillMode);
    bool Ellipse(double x, double y, double w, double h, int32_t fillMode);
    bool DrawCircle(double x, double y, double r, int32_t fillMode);
    bool RoundRect(double x, double y, double w, double h, double r, int32_t fillMode);
    bool RoundRectEx(double x, double y, double w, double h, double rx, double ry, int32_t fillMode);
    bool DrawArc(double x, double y, double r, double start, double end);
    bool DrawArcEx(double x, double y, double w, double h, double start, double end);
    bool DrawPie(double x, double y, double w, double h, double start, double end, int32_t fillMode);
    bool DrawChord(double x, double y, double w, double h, double start, double end, int32_t fillMode);
    bool DrawNGon(double x, double y, double r, double startAngle, int32_t sides, int32_t fillMode);
    bool DrawTriangle(double x1, double y1, double x2, double y2, double x3, double y3, int32_t fillMode);
    // The path-open flag of the current surface.
    bool HavePathOpen();
    // Ends a path that a non-painting fill mode left open ("n"), so that the
    // operator the caller writes next is not inside a path object.
    void EndUnpaintedPath(RuzuvAduContent* writer);

    // Line style and dash patterns.
    bool SetLineWidth(double w);
    bool SetMiterLimit(double limit);
    bool SetLineCapStyle(int32_t style);
    bool SetLineJoinStyle(int32_t style);
    bool SetLineDashStr(std::string_view text, double phase);
    bool SetLineDashArr(const float* values, int32_t count, double phase);
    bool ResetLineDash();
    // Graphics-state stack and transformations (the CTM is tracked beside the content).
    bool SaveGS();
    bool RestoreGS();
    void PushCTM();
    void PopCTM();
    bool TranslateCoords(double dx, double dy);
    bool ScaleCoords(double sx, double sy);
    bool RotateCoords(double angle, double x, double y);
    bool SkewCoords(double alpha, double beta, double x, double y);
    bool ConcatMatrix(double a, double b, double c, double d, double e, double f);
    void ComposeCTM(double a, double b, double c, double d, double e, double f);
    // Text state.
    bool SetCharSpacing(double value);
    bool SetWordSpacing(double value);
    bool SetTextRise(double value);
    bool SetTextRenderMode(int32_t mode);
    bool SetTextScaling(double percent);
    void SetLeading(double value);
    // Settings without an operator.
    void SetPageCoords(int32_t mode);
    void SetGStateFlags(int32_t flags, bool reset);
    void SetFloatPrecision(int32_t general, int32_t contentDigits);
    void SetOpacity(double value);

    // Colours in the active colour spaces.
    bool EmitColorRef(RuzuvAduContent* writer, bool fill, int32_t selector, uint32_t color);
    bool EmitColorComps(RuzuvAduContent* writer, bool fill, int32_t selector, const std::vector<double>& comps);
    bool SetFillColor(uint32_t color);
    bool SetStrokeColor(uint32_t color);
    bool SetColors(uint32_t color);
    bool SetColorSpace(int32_t selector);
    bool SetExtCSH(uint32_t handle);
    bool SetExtFillCSH(uint32_t handle);
    bool SetExtStrokeCSH(uint32_t handle);
    bool SetFillColorEx(const uint8_t* bytes, int32_t count);
    bool SetStrokeColorEx(const uint8_t* bytes, int32_t count);
    bool SetFillColorF(const float* values, int32_t count);
    bool SetStrokeColorF(const float* values, int32_t count);
    // Components of a selector's space; -1 for an unknown handle.
    int32_t ActiveCSComps(int32_t selector) const;
    static void CRefToRGB(uint32_t color, double& r, double& g, double& b);
    void MarkCSUsedOnPage(int32_t index);

    // Colour-space table: creators return the new handle, or -1.
    int32_t RegisterColorSpaceH(int32_t kind);
    std::string NextFreeCSAlias(int32_t start) const;
    int32_t FindCSByHandle(int32_t handle) const;
    int32_t CreateCIEColorSpaceH(int32_t family, const float* white, const float* black, const float* gamma,
                                 const float* matrix);
    int32_t CreateDeviceNColorSpaceH(const std::vector<std::string>& colorants, int32_t alternate,
                                     const std::string& tintFunction);
    int32_t CreateICCBasedColorSpaceH(int32_t components, int32_t alternate, const uint8_t* bytes,
                                      uint32_t length);
    // lookupSize is the number of bytes the caller holds at lookup.
    int32_t CreateIndexedColorSpaceH(int32_t base, int32_t baseHandle, const uint8_t* lookup,
                                     uint32_t lookupSize, int32_t count);
    bool GetColorSpaceInfoH(int32_t handle, int32_t& family, int32_t& deviceEquivalent,
                            int32_t& components) const;
    // The one descriptor of (kind, colour-space handle), registered on first use.
    ColorSpaceDescriptor* MintColorSpaceDescriptor(int32_t kind, int32_t csHandle);
    // Shadings and patterns; closing the top canvas.
    int32_t RegisterShadingH(int32_t type, uint32_t start, uint32_t end, bool extendStart, bool extendEnd);
    std::string NextFreeShAlias(int32_t start) const;
    int32_t CreateAxialShadingH(double x0, double y0, double x1, double y1, uint32_t start, uint32_t end,
                                bool extendStart, bool extendEnd);
    int32_t CreateRadialShadingH(double x0, double y0, double r0, double x1, double y1, double r1,
                                 uint32_t start, uint32_t end, bool extendStart, bool extendEnd);
    int32_t FindShByHandle(int32_t handle) const;
    double ShadeYH(double y) const;
    bool ApplyShadingH(int32_t handle);
    int32_t BeginCapturedPatternH(int32_t paintType, int32_t tilingType, double width, double height);
    std::string NextFreePatternAlias(int32_t start) const;
    int32_t CreateStdPatternH(int32_t style, double lineWidth, double distance, uint32_t lineColor,
                              uint32_t background);
    int32_t FindPatByHandle(int32_t handle) const;
    bool ApplyPatternH(int32_t handle, int32_t mode, uint32_t color);
    bool EndCaptureH();
    void PushCanvas(TRuzuvAduPage* canvas);

    // Templates (handles from 1; deleted records stay in the table).
    int32_t BeginTemplateEx(double x1, double y1, double x2, double y2, bool hasMatrix, const double* matrix);
    int32_t BeginTemplate(double width, double height);
    bool BeginPageTemplateH(const std::string& name);
    bool EditTemplateByIndex(int32_t index);
    bool EditTemplateByHandle(int32_t handle);
    bool DeleteTemplateH(int32_t handle);
    bool DeleteTemplateIdx(int32_t index);
    int32_t FindTemplateH(int32_t handle) const;
    // Position of the first record with the handle, deleted ones included; -1.
    int32_t FindTemplateAnyH(int32_t handle) const;
    bool PlaceTemplateH(int32_t handle, double x, double y, double width, double height);
    bool AddAutoTemplate(int32_t handle, double x, double y, double width, double height);
    bool MarkTemplateAsWatermarkH(int32_t handle);
    bool SetTemplBBoxH(int32_t handle, double x1, double y1, double x2, double y2);
    int32_t RenderTemplateCountH() const;
    bool GetRenderTemplateH(int32_t index, std::string& alias, std::string& contentText,
                            std::array<double, 4>& bbox, std::array<double, 6>& matrix, int32_t& sourcePage);
    void PlaceAutoTemplates();

    // Extended graphics states, soft masks and transparency groups.
    int32_t CreateExtGStateH(double fillAlpha, double strokeAlpha, int32_t blendMode, bool alphaIsShape,
                             bool softMaskNone, int32_t fillOverprint, int32_t strokeOverprint,
                             int32_t overprintMode, int32_t strokeAdjustment, int32_t textKnockout,
                             int32_t renderingIntent, double flatness, double smoothness);
    std::string NextFreeGSAlias(int32_t start) const;
    int32_t FindGSByHandle(int32_t handle) const;
    bool SetExtGStatePrepressH(int32_t handle, int32_t transfer, int32_t blackGen, int32_t undercolor,
                               int32_t halftone);
    bool SetTransferFunctionH(int32_t handle, const std::vector<uint8_t>& bytes);
    bool SetBlackGenFunctionH(int32_t handle, const std::vector<uint8_t>& bytes);
    bool SetUndercolorRemovalFunctionH(int32_t handle, const std::vector<uint8_t>& bytes);
    bool SetHalftoneH(int32_t handle, double frequency, double angle, int32_t spotFunction);
    bool SetExtGStateH(int32_t handle);
    int32_t CreateSoftMaskGSH(int32_t templateHandle, bool luminosity, uint32_t backdrop);
    bool CopySoftMaskGroup(int32_t target, int32_t source);
    int32_t BeginTransparencyGroupH(double x1, double y1, double x2, double y2, bool isolated, bool knockout,
                                    int32_t colorSpace);

    // Separation spaces, page separation info and DeviceN attributes.
    int32_t CreateSeparationCSH(const std::string& name, int32_t alternate, uint32_t color);
    bool ChangeSeparationColorH(int32_t handle, uint32_t color, int32_t alternate);
    bool DeleteSeparationInfoH();
    bool GetFirstSeparationInfoH(std::string& name, int32_t& alternate);
    const char* SepInfoBufPtr() const;
    bool SetSeparationInfoH(int32_t handle);
    bool AddDeviceNProcessAttrH(int32_t handle, const std::vector<std::string>& names, int32_t space);
    bool AddDeviceNSeparationsAttrH(int32_t handle, const std::vector<std::string>& names,
                                    const std::vector<int32_t>& spaces);
    bool GetDeviceNAttrH(int32_t handle, int32_t& count, int32_t& space) const;
    // (end of drawing)


    // Content queries and document operations
    // Display formats of form fields and the number formats of measures.
    // (end of content queries and document operations)


    // Conformance and metadata
    // (end of conformance and metadata)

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
    bool documentMutexEnabled = false;
    // Readers render; materialising imported pages takes it exclusively.
    std::shared_mutex renderImportLock;
    std::mutex materializeMutex;

private:
    // Last, so components go before the tables and pages they may refer to.
    mutable ComponentSlots parts_;
};

}  // namespace zorva

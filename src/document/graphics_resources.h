#pragma once

// The document's graphics resources: the colour-space table (with
// separations and DeviceN attributes), shadings, patterns, templates and
// transparency groups, extended graphics states and soft masks. They belong
// to the document being built, so a reset empties them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/color_space_table.h"
#include "document/doc_component.h"
#include "document/graphics_tables.h"
#include "foundation/pdf_object.h"

namespace zorva {

// The form an imported template draws, as the import left it in the
// imported-object pool: the stream (its bytes still encoded), the form's
// /Resources (null when it has none), its box (the record's when the stream
// gives none or an empty one), its /Matrix (identity unless six numbers) and
// its transparency-group attributes; groupColorSpace is the name of /CS, or
// the family name when /CS is an array.
struct ImportedTemplateForm {
    std::string alias;
    int32_t sourcePage = -1;
    IPtr<IPdfStreamObj> stream;
    IPtr<IPdfDict> resources;
    std::array<double, 4> bbox{0, 0, 0, 0};
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    bool isGroup = false;
    bool isolated = false;
    bool knockout = false;
    std::string groupColorSpace;
};

class TRuzuvAduDoc;
class TRuzuvAduPage;

class GraphicsResources final : public DocComponent {
public:
    explicit GraphicsResources(TRuzuvAduDoc& doc);
    void OnReset() override;

    // Components of a selector's space; -1 for an unknown handle.
    int32_t ActiveCSComps(int32_t selector) const;
    // Names the colour space of table position index as used by the current surface.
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
    // Template record index when it is an imported one whose form is a
    // stream of the pool; false (out reset) for authored, deleted or unknown
    // records.
    bool GetImportedTemplateFormH(int32_t index, ImportedTemplateForm& out) const;
    void PlaceAutoTemplates();
    // Group attributes of template record index: false, flags cleared, when
    // there is no such record or it is no transparency group.
    bool GetRenderTemplateGroupH(int32_t index, bool& isolated, bool& knockout) const;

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

    ColorSpaceTables colorSpaces;
    GraphicsTables graphics;

private:
    TRuzuvAduDoc& doc_;
};

}  // namespace zorva

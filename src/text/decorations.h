#pragma once

// Page decorations: the user watermark and the header and footer lines,
// both the simple ones drawn at save time and the immediate stamping.

#include <cstdint>
#include <string_view>
#include <vector>

#include "document/doc_component.h"
#include "text/decor_state.h"

namespace zorva {

class TRuzuvAduDoc;

class Decorations final : public DocComponent {
public:
    explicit Decorations(TRuzuvAduDoc& doc);
    // The settings are the host's and outlive a reset; the tables do not.
    void OnReset() override;

    // Draws the user watermark into the current page of width x height, page
    // (1-based) of count.
    void DrawWatermarkOnCurrent(double width, double height, const WatermarkBag& bag, int32_t page,
                                int32_t count);
    void SetWatermarkTextH(std::u16string_view text, uint32_t color, double size, double angle,
                           double opacity);
    void ResetWatermarkH();
    // Removes watermarks already in the document (templates and imported
    // form objects) from page (1-based) or all pages (-1): the number
    // removed, -1 when closed or for a bad page.
    int32_t DeleteWatermarkH(int32_t page);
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

    DecorSettings settings;
    DecorTables tables;

private:
    TRuzuvAduDoc& doc_;
};

}  // namespace zorva

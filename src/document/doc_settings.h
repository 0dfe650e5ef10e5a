#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

// Host settings of the settings exports that no other group holds; like
// every settings group they survive a reset of the document.
struct HostSettings {
    std::string tabOrderMode;  // one of R, C, S, A, W; empty = none
    std::u16string baseURL;
    std::string cairoFileName;
    std::string pdfiumFileName;
    bool trappedSet = false;
    std::array<int32_t, 2> imageCache{0, 0};
    bool renderDCErasePage = false;
    std::array<int32_t, 2> renderDCOffset{0, 0};
    int32_t unsafeContentStreams = 0;
    std::vector<int32_t> printRangeBuffer;  // what pdfGetPrintSettings hands out
    // Kept for hosts that ask for it: the engine keeps no list of host
    // fonts, so there is nothing for the request to clear.
    bool clearHostFonts = false;
};

// Width and height of a standard page format code 0..27; false otherwise.
bool PageFormatSize(int32_t code, double& width, double& height);

// The tab order letter a host text names (blanks around it ignored, any
// case), or an empty string when it names none.
std::string TabOrderLetter(const std::string& text);

// The page, viewer and host settings operations. What they set outlives a
// reset of the document, so the component has nothing to drop then.
class DocSetup final : public DocComponent {
public:
    explicit DocSetup(TRuzuvAduDoc& doc);

    // Page size, boxes and orientation of the current (or next) page.
    bool SetPageFormat(int32_t code);
    bool SetPageBBox(int32_t box, double x1, double y1, double x2, double y2);
    bool GetCurrentPageBBox(int32_t box, double* x1, double* y1, double* x2, double* y2) const;
    bool SetPageOrient(int32_t angle);
    // Viewer, output and import settings.
    bool SetViewerPreferences(int32_t flags);
    bool GetViewerPreferences(int32_t* flags, int32_t* second) const;
    bool SetResolution(uint32_t dpi);
    bool SetUseTransparency(bool value);
    bool SetUseGlobalImpFiles(bool value);
    bool SetPageLayout(int32_t code);
    bool SetPageMode(int32_t code);
    bool SetTabsMode(const std::string& text);
    // Texts in the document's result buffers; the tab order mode and the base
    // URL are null while unset.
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

private:
    TRuzuvAduDoc& doc_;
};

}  // namespace zorva

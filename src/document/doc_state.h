#pragma once

// Plain member groups of the document object, each with the defaults a newly
// constructed document has. Settings groups survive a reset; DocContent is
// what a reset throws away.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>


namespace zorva {

class TRuzuvAduPage;

using Matrix6 = std::array<double, 6>;
// The host's callbacks; the exports check that these match their public types.
using ErrorCallback = int32_t (*)(void* userData, int32_t code, const char* message, int32_t flags);
using PageBreakCallback = int32_t (*)(void* userData, int32_t flag, double lastX, double lastY);
using ProgressInitCallback = int32_t (*)(void* userData, int32_t kind, int32_t pageCount);
using ProgressCallback = int32_t (*)(void* userData, int32_t page);

struct OutputSettings {
    bool useObjectStreams = true;
    double pendingPageWidth = 595;
    double pendingPageHeight = 842;
    int compressionLevel = 1;
    int pdfVersion = -1;  // none chosen; reported as 5
};

struct DocSettings {
    int defaultOrientation = 0;
    int viewerPreferences = 0;
    int resolution = 150;
    bool useTransparency = false;
    bool useGlobalImportFiles = false;
    int compressionFilter = 1;
    int pageLayout = 6;
    int pageMode = 0;
    bool trapped = false;
    double opacity = 1;
    int bidiMode = 2;
    int drawDirection = 0;
    int fontSelectionMode = 0;
    int linkHighlightMode = 0;
    bool useStdFonts = true;
    bool useExactPassword = true;
    int metafileFlags = 0;
    int borderStyle = 0;
    int allocationStep = 16384;
    uint32_t transparentColor = 0x00FFFFFF;
    std::string language;
    double emfPatternDistance = 4;
    bool docUsesTransparency = false;
    double renderScale = 1;
    int jpegQuality = 70;
    int defaultBitsPerPixel = 24;
    bool saveNewImageFormat = true;
    int wmfPixelsPerInch = 2400;
    std::array<int, 2> wmfDefaultExtent{0, 0};
    std::array<int, 2> metafileResolution{96, 96};
    int rendererSelection = 0;
    int importFlags = 0x0FFFFFFE;
    int importFlags2 = 0;
};

struct MiscSettings {
    bool ansiMode = false;  // 8-bit text arrives as UTF-8
    int decodeMode = 0;
    int findImagesMode = 0;
    uint32_t iconColor = 0x0099FFFF;
    int checkBoxChar = 0;
    double userUnit = 1;
    bool useSystemFonts = true;
    int fontOrigin = 0;
    std::array<double, 4> textRect{0, 0, 0, 0};
    bool useSwapFile = false;
    bool documentPartRoot = false;
};

struct XfaSettings {
    int renderMode = 0;
    int expandMode = 0;
    bool scriptsEnabled = true;
    std::string lastError;
};

struct PrintSettings {
    int duplexMode = 0;  // 0 none, 1 Simplex, 2 DuplexFlipShortEdge, 3 DuplexFlipLongEdge
    int copies = 1;
    bool pickTrayByPdfSize = false;
    bool printScalingNone = false;
    std::vector<std::pair<int32_t, int32_t>> pageRanges;
};

struct HostCallbacks {
    ErrorCallback errorProc = nullptr;
    void* errorData = nullptr;
    PageBreakCallback pageBreakProc = nullptr;
    void* pageBreakData = nullptr;
    void* progressData = nullptr;
    ProgressInitCallback progressInitProc = nullptr;
    ProgressCallback progressProc = nullptr;
};

struct ErrorChannel {
    int32_t mode = 0xFFFF;
    int32_t logCapacity = 100;  // compared unsigned: negative means unlimited
    std::string lastMessage;
    std::vector<int32_t> logCodes;
    std::vector<int32_t> logFlags;
    std::vector<std::string> logMessages;
    std::string logMessageCopy;  // what pdfGetErrLogMessage hands out
};

// Storage behind the pointers that exports return.
struct ResultBuffers {
    std::string ansi;
    std::u16string wide;
    std::u16string conversion;
    std::string infoQuery;
    std::string contentCopy;  // pdfGetContent
};

// Everything that belongs to the document being built. A reset replaces it
// with a fresh instance, so nothing of a previous document (pages, tables,
// handles pointing at pages) leaks into the next one.
struct DocContent {
    DocContent();
    ~DocContent();
    DocContent(DocContent&&) noexcept;
    DocContent& operator=(DocContent&&) noexcept;

    bool open = false;
    std::string outputPath;
    std::u16string outputPathW;
    std::vector<uint8_t> memoryOutput;
    std::vector<std::unique_ptr<TRuzuvAduPage>> pages;
    int currentPage = -1;
    std::string fileId;  // 16 bytes, new for every save
    int32_t contentStreamCount = 0;

    // Canvas stack: the open template, pattern or group canvas on top, the
    // saved tops below it (a null entry stands for the page as surface).
    TRuzuvAduPage* currentCanvas = nullptr;
    std::vector<TRuzuvAduPage*> canvasStack;

    // Conformance and metadata: the claim and the XMP packet as the save's
    // preparation leaves them for the serializer; the conformance component
    // of the save pipeline sets, gates and completes them.
    int conformanceTarget = -1;  // stored PDF/A or e-invoice target, -1 none
    std::string pdfxVersion;     // e.g. "PDF/X-4"; empty for no PDF/X claim
    std::string metadataPacket;
    std::string saveDate;  // the clock reading of the save being written (PDF date form)
};

}  // namespace zorva

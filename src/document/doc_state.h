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

#include "annotations/annot.h"
#include "document/decor_state.h"
#include "document/conformance.h"
#include "document/structure.h"
#include "document/navigation_tables.h"
#include "document/embedded_files.h"
#include "document/optional_content.h"
#include "document/page_extras.h"
#include "document/styles_custom_data.h"
#include "document/doc_identity.h"
#include "document/environment_settings.h"
#include "document/content_ops_tables.h"
#include "zorva/pdf.h"
#include "text/font_table.h"
#include "text/glyph_fallback.h"
#include "text/flow_tables.h"
#include "text/underline_style.h"

namespace zorva {

class TRuzuvAduPage;

using Matrix6 = std::array<double, 6>;
using ErrorCallback = ZorvaErrorCallback;
using PageBreakCallback = ZorvaPageBreakCallback;
using ProgressInitCallback = ZorvaProgressInitCallback;
using ProgressCallback = ZorvaProgressCallback;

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

struct FontSettings {
    std::string textShaderName;
    std::string unicodeFallbackFontName;
    int fontFlagsOverride = 0;
    int fontWeight = 1000;
    int listFont = 0;
    // HTML text fonts: normal, bold, italic, bold italic.
    std::array<std::string, 4> htmlFonts{"Helvetica", "Helvetica", "Helvetica", "Helvetica"};
    std::vector<std::string> fontsNotToEmbed;
    std::array<int, 4> fontSearchOrder{0, 1, 2, 3};
    std::vector<std::string> fontSearchPaths;
    int fontStyleOverride = 0;
};

struct TextSettings {
    double italicAngle = 14;
    bool needAppearances = false;
    double spaceWidthFactor = 1;
    int tabLength = 3;
    bool tabFlag = false;
    // Underline
    bool underlineOn = false;
    double underlineWidth = 0;
    double underlineDistance = 0;
    uint32_t underlineColor = 0xFFFFFFFF;
    // Text extraction
    double extractWordGap = 0;
    double extractScaleX = 1;
    double extractScaleY = 1;
    int extractScaleMode = 0;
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
    std::vector<std::pair<int, std::string>> info;                // (key code, value)
    std::vector<std::pair<std::string, std::string>> customInfo;  // (key, value)
    std::string fileId;                                           // 16 bytes, new for every save
    int32_t contentStreamCount = 0;
    std::vector<Annot> annots;

    // Canvas stack: the open template, pattern or group canvas on top, the
    // saved tops below it (a null entry stands for the page as surface).
    TRuzuvAduPage* currentCanvas = nullptr;
    std::vector<TRuzuvAduPage*> canvasStack;

    // Text state
    int currentFont = -1;
    double fontSize = 12;
    double lastTextX = 0;
    double lastTextY = 0;
    int lastTextOffset = 0;
    bool continueText = false;
    double continueX = 0;
    double continueY = 0;

    // Conformance and metadata
    int conformanceTarget = -1;
    uint32_t conformanceFlags = 0;
    std::string conformanceText;
    std::string metadataPacket;

    // Orientation compensation: the page it is open on (tied to the page,
    // not its position, so moving pages keeps the closing "Q" on it) and its angle.
    const TRuzuvAduPage* orientationPage = nullptr;
    int orientationActive = 0;

    // LGI dictionaries by page index
    std::map<int, std::vector<std::string>> lgiDicts;

    // Font and text tables.
    FontTables fontTables;
    // (end of font tables)

    // Navigation tables (outlines, destinations, labels).
    NavigationTables navigation;
    // (end of navigation tables)

    // Structure and viewport tables.
    StructTables structure;
    // (end of structure tables)

    // Layers, attachments, article threads, document parts.
    OptionalContentTables optionalContent;
    EmbeddedFileTables attachments;
    PageExtraTables pageExtras;
    // (end of layer and attachment tables)

    // Content queries and document operations tables.
    ContentOpTables contentOps;
    // (end of content tables)

    // Document identifiers, catalog entries, styles and environment tables.
    DocIdentityTables identity;
    // (end of docinfo tables)

    // CFF fonts tables.
    // (end of cff tables)

    // Type 1 fonts, AFM and font records tables.
    // (end of type1 tables)

    // Flow text, text metrics and HTML text tables.
    FlowTables flow;
    // (end of flow tables)

    // Watermarks, headers and footers tables.
    DecorTables decorTables;
    // (end of decor tables)

    // CMaps and CID fonts tables.
    // (end of cmap tables)

    // Conformance and metadata tables.
    ConformanceTables conformance;
    // (end of conform tables)

    // TrueType outlines, cmap repair and renaming tables.
    // (end of ttextra tables)

    // Shaping and fallback fonts tables.
    GlyphFallbackTables glyphFallback;
    // (end of shaping tables)
};

}  // namespace zorva

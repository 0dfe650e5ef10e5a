#pragma once

// The EMF converter's device-context state and the members its record loop,
// pens and fills, text and bitmaps share. Coordinates written are device
// units: logical points after the world transform and the window-to-
// viewport mapping; the one opening "cm" maps them onto the target.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vector/emf/metafile_callbacks.h"

namespace zorva {

// One object-table entry; the current pen and brush are entries too.
struct TEmfObj {
    uint8_t kind = 0;  // 0 free, 1 pen, 2 brush, 3 font
    double r = 0, g = 0, b = 0;
    double width = 0;  // pen width in logical units; below 1 stored as 0
    bool isNull = false;  // null pen, hollow brush
    double height = 0;  // font height in logical units
    int32_t hatch = -1;  // 0..5, -1 without hatching; 5 for a monochrome pattern brush
    int32_t style = 0;  // pen style, low four bits
    int32_t escapement = 0;  // tenths of a degree
    bool underline = false;
    bool bold = false;
    bool italic = false;
    bool ownBg = false;  // the brush carries its own background colour
    double bgR = 0, bgG = 0, bgB = 0;
    std::string face;  // 8-bit
};

// A text record met inside a path bracket, drawn when the path is painted.
struct TEmfPathText {
    int32_t recPos = 0;
    bool wide = false;
};

// One save slot.
struct TEmfDCState {
    bool hasXform = false;
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    bool hasMapping = false;
    double winOrgX = 0, winOrgY = 0;
    double winExtX = 1, winExtY = 1;
    double vpOrgX = 0, vpOrgY = 0;
    double vpExtX = 1, vpExtY = 1;
    TEmfObj pen;
    TEmfObj brush;
    double fontHeight = 12;
    double txR = 0, txG = 0, txB = 0;
    double curX = 0, curY = 0;
    int32_t textAlign = 0;
    int32_t fontEsc = 0;
    bool fontUnderline = false;
    int32_t bkMode = 2;
    double bkR = 1, bkG = 1, bkB = 1;
    bool fontBold = false, fontItalic = false;
    std::string fontRes;
    bool fontResolved = false;
};

// Save levels a metafile may hold open at once; deeper EMR_SAVEDC records
// are ignored together with the restores that would close them.
inline constexpr int32_t kMaxEmfSaveDepth = 256;
// Lines one hatch family writes at most: the spacing widens to keep a huge
// figure or a tiny pattern distance within it.
inline constexpr int64_t kMaxHatchLines = 10000;

class EmfConv {
public:
    EmfConv(std::string_view data, const std::string& defFont, const MetafileImageCallback& imageCb,
            const MetafileFontCallback& fontCb, const MetafileGlyphCallback& glyphCb, uint32_t flags,
            double patternDist);

    // Fits the bounds into the target, writes prologue, records and the
    // closing "Q" into `out`; false only for empty bounds.
    bool run(double x, double y, double width, double height, std::string& out);

    // ---- bounded readers and mapping (emf_state.cpp)
    // Reads are bounded by the data and by the end of the record being
    // executed (`recEnd`): a field past either reads as 0.
    int32_t RdI32(int64_t pos) const;
    uint32_t RdU32(int64_t pos) const;
    int32_t RdI16(int64_t pos) const;
    uint32_t RdU16(int64_t pos) const;
    uint32_t RdU8(int64_t pos) const;
    float RdF32(int64_t pos) const;
    // True when [pos, pos + length) lies inside the data and the record.
    bool Holds(int64_t pos, int64_t length) const;
    void PtI32(int64_t pos, double& x, double& y) const;
    void PtI16(int64_t pos, double& x, double& y) const;
    void WT(double& x, double& y) const;
    double WTScaleX() const;
    double WTScaleY() const;
    static void ColFromRef(uint32_t colorRef, double& r, double& g, double& b);
    // «r» «g» «b» RG or rg, and a line feed.
    static std::string ColStr(double r, double g, double b, bool stroke);
    static std::string EscLit(std::u16string_view units);
    // Appends v with three decimals, clamped to the content range (a value
    // that is not finite writes 0).
    static void Num(std::string& to, double v);

    // ---- pens, brushes and fills (emf_pens.cpp)
    void ApplyPen();
    void ApplyBrush();
    void EmitPoly(int64_t pointsPos, uint32_t count, bool points16, bool close, bool bezier, bool fill,
                  bool fromCurrent);
    void EmitStrokeFill(bool close, bool fill);

    // ---- text (emf_text.cpp)
    void EmitText(int64_t recPos, bool wide, int mode);

    // ---- bitmaps (emf_bitmaps.cpp)
    void EmitDibAt(int64_t recPos, int32_t sizeField, int32_t bmiField, int32_t bitsField, int32_t ropField);

    // ---- record loop, objects, save levels, paths (emf_records.cpp)
    void RunRecords(int64_t start);
    void Dispatch(uint32_t type, int64_t pos);

    // Widens the figure box by a device point.
    void AddBox(double x, double y);
    // True when the path text ends inside a subpath that a line or curve
    // may continue; otherwise one must start at the current position, or
    // the segment would have no current point.
    bool PathSubpathOpen() const { return !pathText.empty() && !pathText.ends_with("h\n"); }

    // ---- state (field order and initial values as a converter starts)
    std::string_view data;
    const std::string& defFont;
    const MetafileImageCallback& imageCb;
    const MetafileFontCallback& fontCb;
    const MetafileGlyphCallback& glyphCb;
    uint32_t flags = 0;
    double patternDist = 4;
    std::string content;
    std::vector<TEmfObj> objs;
    TEmfObj pen;
    TEmfObj brush;
    double curX = 0, curY = 0;
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    bool hasXform = false;
    double fontHeight = 12;
    int32_t textAlign = 0;
    int32_t fontEsc = 0;
    bool fontUnderline = false;
    int32_t bkMode = 2;
    double bkR = 1, bkG = 1, bkB = 1;
    int64_t figStart = -1;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool bboxValid = false;
    double txR = 0, txG = 0, txB = 0;
    bool hasMapping = false;
    double winOrgX = 0, winOrgY = 0;
    double winExtX = 1, winExtY = 1;
    double vpOrgX = 0, vpOrgY = 0;
    double vpExtX = 1, vpExtY = 1;
    std::vector<TEmfDCState> saved;
    int32_t saveDepth = 0;
    bool fontBold = false, fontItalic = false;
    std::string fontRes;
    bool fontResolved = false;
    bool inPath = false;
    std::vector<TEmfPathText> pathTexts;
    int32_t pathTextCount = 0;
    std::string pathText;
    bool noPathYet = true;
    int32_t nHandles = 0;
    double scaleX = 1, scaleY = 1;
    // End of the record being executed (the data's end outside the loop).
    int64_t recEnd = 0;
    // EMR_SAVEDC records ignored beyond kMaxEmfSaveDepth, still to be
    // matched by restores.
    int64_t ignoredSaves = 0;
};

}  // namespace zorva

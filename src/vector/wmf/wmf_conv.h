#pragma once

// The WMF converter's state for one call of WMFToPDF: the object table, the
// selected pen, brush and font height, the text colour and the record being
// executed. The drawing members write raw logical coordinates; the opening
// "cm" maps them onto the target.

#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "vector/emf/metafile_callbacks.h"

namespace zorva {

// One object-table entry; the current pen and brush are entries too.
struct TWObj {
    uint8_t kind = 0;  // 0 free slot, 1 pen, 2 brush, 3 font, 4 held by an object not drawn
    double r = 0, g = 0, b = 0;
    double width = 0;     // pen width in logical units
    bool isNull = false;  // null pen (style 5), hollow brush (style 1)
    double height = 0;    // font height in logical units
};

// «r» «g» «b» RG (stroke) or rg (fill), and a line feed.
std::string ColStr(double r, double g, double b, bool stroke);

class WmfConv {
public:
    WmfConv(std::string_view data, const std::string& defFont, const MetafileImageCallback& imageCb,
            uint32_t flags);

    // ---- bounded readers (wmf_converter.cpp)
    // Reads are bounded by the data and by the end of the record being
    // executed (`recEnd`): a field past either reads as 0.
    int32_t RI16(int64_t pos) const;
    uint32_t RU16(int64_t pos) const;
    uint32_t RU32(int64_t pos) const;
    uint32_t RU8(int64_t pos) const;
    // True when [pos, pos + length) lies inside the data and the record.
    bool Holds(int64_t pos, int64_t length) const;

    // ---- record loop and object table (wmf_converter.cpp)
    // Executes one record of the second pass; `recOffset`, `recSize` and
    // `recEnd` describe it.
    void Dispatch(uint32_t function);
    // The slot a new object takes: the lowest free one, else a new one.
    int32_t AddObj();
    void SelectObj(uint32_t index);
    void DeleteObj(uint32_t index);

    // ---- drawing (wmf_draw.cpp)
    void ApplyPen();
    void ApplyBrush();
    // "S", "f" or "B" and a line feed, by the brush's and pen's null flags.
    void PaintOp();
    void PolyOp(int64_t pointsPos, int64_t count, bool closed);
    void RectOp(double left, double top, double right, double bottom);
    void LineTo(double x, double y);
    void EllipseOp(double left, double top, double right, double bottom);
    void EmitWText(double x, double y, int64_t strPos, int64_t length);
    void EmitWDib(int64_t bmpPos, double x, double y, double w, double h);
    // Appends v with three decimals, clamped to the content range (a value
    // that is not finite writes 0).
    void Num(double v);
    // Appends the two numbers of a point and the operator after a blank.
    void Pair(double x, double y, const char* op);

    // ---- state (field order and initial values as a converter starts)
    std::string_view data;
    const std::string& defFont;
    const MetafileImageCallback& imageCb;
    uint32_t flags = 0;
    std::string content;
    std::vector<TWObj> objs;
    TWObj pen;
    TWObj brush;
    double curX = 0, curY = 0;
    double fontHeight = 12;
    double txR = 0, txG = 0, txB = 0;
    double scaleX = 1, scaleY = 1;
    int64_t recOffset = 0;
    int64_t recSize = 0;
    // End of the record being executed (the data's end outside the walk).
    int64_t recEnd = 0;

private:
    // The free slots of `objs`, lowest first, so that a file of many
    // creations without deletes does not rescan the table each time.
    std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> freeSlots_;
};

}  // namespace zorva

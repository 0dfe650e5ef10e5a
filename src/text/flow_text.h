#pragma once

// The frame that flowing text fills: the text rectangle on the current page,
// the baseline of the line being placed, and the page-break protocol that
// moves to the next frame. Shared by the 8-bit and the UTF-16 flow writers.

#include <cstdint>

namespace zorva {

class TRuzuvAduDoc;

// Page breaks one flow call may make; the rest of the text is cut.
inline constexpr int32_t kFlowMaxBreaks = 2000;
// Code of the warning raised when the limit cuts a text.
inline constexpr int32_t kErrFlowTextCut = 21;

class FlowFrame {
public:
    // Saves the coordinate mode and fill colour, switches to bottom-up
    // coordinates for the call and computes the first frame.
    explicit FlowFrame(TRuzuvAduDoc& doc);
    // When the call ends by an exception, at least the document's settings
    // come back (nothing can be written then).
    ~FlowFrame();
    FlowFrame(const FlowFrame&) = delete;
    FlowFrame& operator=(const FlowFrame&) = delete;

    // Top and bottom of the frame from the text rectangle, with the
    // rectangle's y counted from the top when mode is 1; prepares the surface.
    void Compute(int32_t mode);
    // Writer of the current surface, created when missing, with the
    // bottom-up coordinate configuration applied.
    void PrepareSurface();
    // Moves to the next frame: the host's page-break procedure decides, or a
    // new page is appended. requested is true for breaks the text asks for;
    // x is handed to the procedure with the current baseline. A positive
    // answer r of the procedure is stored in hostAlignment as (r - 1) mod 4.
    // False when output must stop (limit, or a negative answer).
    bool NextFrame(bool requested, double x);
    // Puts the fill colour and the coordinate mode back as they were.
    void Restore();

    // The line height of the document now: the leading, at least the size.
    double LineHeight() const;
    double RectX() const;
    double RectWidth() const;

    TRuzuvAduDoc& doc;
    double top = 0;
    double bottom = 0;
    double y = 0;  // baseline of the line being placed
    bool linePlaced = false;
    double prevLineHeight = 0;
    int32_t breakCount = 0;
    bool cut = false;  // the break limit stopped the output
    int32_t hostAlignment = -1;

private:
    int32_t savedMode_;
    uint32_t savedFill_;
    bool restored_ = false;
};

}  // namespace zorva

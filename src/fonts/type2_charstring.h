#pragma once

// Drawing one glyph of a parsed CFF program: its Type 2 charstring becomes
// polygon contours (curves flattened into eight pieces) and an advance,
// both in units of 1/1000 em with y pointing up.

#include <cstdint>
#include <string_view>
#include <vector>

#include "fonts/cff_parser.h"

namespace zorva {

struct CFFPointF {
    float x = 0;
    float y = 0;
};
using CFFContour = std::vector<CFFPointF>;

// The state of one glyph's interpretation, shared by the charstring and
// every subroutine it calls.
class T2Interp {
public:
    static constexpr int kStackSize = 64;
    static constexpr int kMaxDepth = 10;

    const CFFReadFont* font = nullptr;
    std::vector<CFFContour>* contours = nullptr;
    double stack[kStackSize] = {};
    int32_t stackCount = 0;
    int32_t hintCount = 0;
    int32_t contourCount = 0;
    int32_t depth = 0;
    double curX = 0;
    double curY = 0;
    bool widthParsed = false;
    bool haveWidth = false;
    double width = 0;
    double scale = 1.0;
    const std::vector<std::string>* localSubrs = nullptr;
    double nominalWidthX = 0;
    // An endchar with four more operands asks for an accented composition:
    // accent offset x and y, base and accent codes of the Standard Encoding.
    bool haveSeac = false;
    double seac[4] = {};
    // Tokens left for this glyph: nesting is limited by depth, but a
    // subroutine calling others many times over could still multiply the
    // work without end.
    int64_t budget = kTokenBudget;
    static constexpr int64_t kTokenBudget = 200000;

    void Run(std::string_view charstring);
    void AddPt(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);

private:
    void Push(double v);
    void Clear() { stackCount = 0; }
    // Takes the width from the bottom of the stack at the first
    // stack-clearing operator when it carries one operand more.
    void WidthRule(bool oneMore);
    void StartContour();
    void LineBy(double dx, double dy);
    void CurveBy(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);
    void CallSubr(const std::vector<std::string>& subrs);
    void Operator(int op, std::string_view charstring, size_t& i);
    void Escape(int op);
    void AlternatingCurves(bool verticalFirst);
};

// Contours and advance of a glyph; false for an id out of range or a
// record that did not parse. Damaged charstrings draw what they can.
bool CFFGlyphContours(const CFFReadFont& font, int32_t glyph, std::vector<CFFContour>& contours,
                      int32_t& advance);

// The base and accent glyphs an accented glyph of a name-keyed program is
// composed of; false when the glyph is not accented or a part is missing.
bool CFFAccentParts(const CFFReadFont& font, int32_t glyph, int32_t& base, int32_t& accent);

}  // namespace zorva

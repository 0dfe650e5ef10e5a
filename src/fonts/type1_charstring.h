#pragma once

// The Type 1 charstring interpreter: one decrypted charstring (with the
// font's Subrs) becomes a path of absolute segments in charstring units,
// with its width, side bearing and the parameters of an accented
// character built with seac. Hints are never applied.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

enum T1SegKind : int32_t { kT1Move = 0, kT1Line = 1, kT1Curve = 2, kT1Close = 3 };

struct T1Seg {
    T1SegKind kind = kT1Move;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

struct T1Glyph {
    std::vector<T1Seg> segs;
    double width = 0;
    double sbx = 0;
    bool ok = false;
    bool isSeac = false;
    double asb = 0;
    double adx = 0;
    double ady = 0;
    int32_t bchar = 0;
    int32_t achar = 0;
};

struct T1Interp {
    const std::vector<std::string>* subrs = nullptr;
    double stack[64] = {};
    int32_t stackCount = 0;
    double psStack[32] = {};
    int32_t psCount = 0;
    double curX = 0, curY = 0;
    double flexPoints[16] = {};
    int32_t flexCount = 0;
    bool inFlex = false;
    bool done = false;
    std::vector<T1Seg> segs;
    double width = 0;
    double sbx = 0;
    bool isSeac = false;
    double asb = 0, adx = 0, ady = 0;
    int32_t bchar = 0, achar = 0;

    void Run(std::string_view charString, int32_t depth);
    void AddSeg(T1SegKind kind, double x1, double y1, double x2, double y2, double x3, double y3);

private:
    // Subroutines may call each other many times at every level; the budget
    // bounds the work of one glyph whatever the nesting does.
    int64_t budget_ = 200000;
    void Push(double v);
    void PushPs(double v);
    void Clear() { stackCount = 0; }
    void MoveTo();
    void LineTo();
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void Operator(uint8_t op);
    void Escape(uint8_t op);
    void CallOtherSubr();
};

T1Glyph InterpretCharstring(std::string_view charString, const std::vector<std::string>& subrs);
// Builds an accented character from its base and accent glyphs, found by
// their standard-encoding names among the font's glyphs.
T1Glyph ComposeSeacGlyph(const T1Glyph& seac, const std::vector<std::string>& glyphNames,
                         const std::vector<std::string>& encodingNames,
                         const std::vector<std::string>& charStrings, const std::vector<std::string>& subrs);

}  // namespace zorva

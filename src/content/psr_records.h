#pragma once

// The records a parsed page is handed to the host as. They cross the
// exported boundary, so their layout is fixed byte for byte (a 64-bit
// little-endian host); the public header declares the same layouts and the
// exports check both against each other.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace zorva {

// Content numbers cross as the host's floats; values beyond their range are
// held at the largest float rather than left to the conversion.
inline float PsrToFloat(double v) {
    if (std::isnan(v)) return static_cast<float>(v);
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

struct PsrFltPoint {
    float x, y;
};

struct PsrBBox {
    float x1, y1, x2, y2;
};

#pragma pack(push, 1)
// One entry of the operator list: 9 bytes, no padding.
struct PsrContentOpRec {
    uint8_t kind;
    void* data;
};
#pragma pack(pop)
static_assert(sizeof(PsrContentOpRec) == 9);

struct PsrContentRec {
    int32_t count;
    int32_t pad;
    PsrContentOpRec* ops;
};
static_assert(sizeof(PsrContentRec) == 16 && offsetof(PsrContentRec, ops) == 8);

struct PsrPathRec {
    PsrBBox bbox;
    int32_t fillMode;
    int32_t pad20;
    uint8_t* codes;
    uint32_t codeCount;
    int32_t pad36;
    PsrFltPoint* points;
    uint32_t pointCount;
    int32_t evenOdd;
};
static_assert(sizeof(PsrPathRec) == 56 && offsetof(PsrPathRec, codes) == 24 &&
              offsetof(PsrPathRec, points) == 40 && offsetof(PsrPathRec, evenOdd) == 52);

struct PsrColorRec {
    int32_t colorSpace;
    int32_t pad4;
    float* components;
    int32_t numComponents;
    int32_t pad20;
};
static_assert(sizeof(PsrColorRec) == 24 && offsetof(PsrColorRec, numComponents) == 16);

struct PsrMatrixRec {
    float m[6];
};
static_assert(sizeof(PsrMatrixRec) == 24);

struct PsrTextDetailRec {
    uint8_t pad0[8];
    float width;
    float height;
    float charSpacing;
    float renderMatrix[6];
    int32_t pad44;
    PsrColorRec* fillColor;
    uint8_t pad56[8];
    float lineWidth;
    float textMatrix[6];
    float origin[2];
    uint8_t pad100[12];
    PsrColorRec* strokeColor;
    uint8_t pad120[8];
    float horzScaling;
    int32_t renderMode;
    float wordSpacing;
    int32_t pad140;
};
static_assert(sizeof(PsrTextDetailRec) == 144 && offsetof(PsrTextDetailRec, renderMatrix) == 20 &&
              offsetof(PsrTextDetailRec, fillColor) == 48 && offsetof(PsrTextDetailRec, lineWidth) == 64 &&
              offsetof(PsrTextDetailRec, textMatrix) == 68 && offsetof(PsrTextDetailRec, origin) == 92 &&
              offsetof(PsrTextDetailRec, strokeColor) == 112 &&
              offsetof(PsrTextDetailRec, horzScaling) == 128 &&
              offsetof(PsrTextDetailRec, wordSpacing) == 136);

struct PsrTextRec {
    PsrTextDetailRec* detail;
    uint8_t pad8[8];
    float fontSize;
    int32_t opIndex;
    float textMatrix[6];
    uint8_t pad48[8];
    int32_t minusOne56;
    float width;
};
static_assert(sizeof(PsrTextRec) == 64 && offsetof(PsrTextRec, fontSize) == 16 &&
              offsetof(PsrTextRec, textMatrix) == 24 && offsetof(PsrTextRec, width) == 60);

struct PsrInlineImageRec {
    uint8_t pad0[8];
    uint8_t* data;
    int32_t dataSize;
    int32_t bitsPerComponent;
    int32_t pad24;
    int32_t colorSpace;
    uint8_t pad32[40];
    int32_t height;
    int32_t imageMask;
    int32_t minusOne80;
    int32_t pad84;
    int32_t interpolate;
    int32_t numComponents;
    int32_t pad96;
    int32_t minusOne100;
    int32_t width;
    int32_t pad108;
};
static_assert(sizeof(PsrInlineImageRec) == 112 && offsetof(PsrInlineImageRec, colorSpace) == 28 &&
              offsetof(PsrInlineImageRec, height) == 72 && offsetof(PsrInlineImageRec, interpolate) == 88 &&
              offsetof(PsrInlineImageRec, width) == 104);

struct PsrMarkedContentRec {
    int32_t mcid;
    int32_t minusOne4;
    int32_t tagType;
    uint8_t pad12[36];
    char* tag;
    int32_t tagLength;
    int32_t pad60;
};
static_assert(sizeof(PsrMarkedContentRec) == 64 && offsetof(PsrMarkedContentRec, tag) == 48);

// The found-text record of the search calls, 112 bytes.
struct PsrFoundTextRec {
    int32_t structSize;
    int32_t runIndex;
    double matrix[6];
    double zero56;
    int32_t length;
    int32_t pad68;
    const char16_t* text;
    int32_t offset;
    float x, y;
    uint8_t pad92[20];
};
static_assert(sizeof(PsrFoundTextRec) == 112 && offsetof(PsrFoundTextRec, length) == 64 &&
              offsetof(PsrFoundTextRec, text) == 72 && offsetof(PsrFoundTextRec, offset) == 80 &&
              offsetof(PsrFoundTextRec, x) == 84);

// Operator kinds of the list entries.
enum PsrOpKind : uint8_t {
    kPsrKindBX = 1,
    kPsrKindMarked = 2,
    kPsrKindBT = 3,
    kPsrKindClip = 4,
    kPsrKindDo = 6,
    kPsrKindInlineImage = 7,
    kPsrKindPath = 8,
    kPsrKindSh = 10,
    kPsrKindEX = 13,
    kPsrKindEMC = 14,
    kPsrKindET = 15,
    kPsrKindD0 = 16,
    kPsrKindD1 = 17,
    kPsrKindMarkedPoint = 19,
    kPsrKindCm = 20,
    kPsrKindRestore = 22,
    kPsrKindSave = 23,
    kPsrKindTc = 24,
    kPsrKindGs = 25,
    kPsrKindFillColor = 26,
    kPsrKindFlatness = 29,
    kPsrKindTf = 30,
    kPsrKindLineCap = 31,
    kPsrKindLineJoin = 33,
    kPsrKindLineWidth = 34,
    kPsrKindMiterLimit = 35,
    kPsrKindStrokeColor = 37,
    kPsrKindTr = 40,
    kPsrKindTz = 41,
    kPsrKindTw = 42,
    kPsrKindText = 43,
};

// The size of a kind's record as hosts are told it; 0 outside 2..43.
int32_t PsrOpStructSize(int32_t kind);

// Fields of the packed graphics-state word hosts keep.
int32_t PsrGetBlendMode(uint32_t word);
int32_t PsrGetLineCapStyle(uint32_t word);
int32_t PsrGetLineJoinStyle(uint32_t word);
int32_t PsrGetRenderingIntent(uint32_t word);
int32_t PsrGetTextDrawMode(uint32_t word);
int32_t PsrIsInvisible(uint32_t word, int32_t selector);
// The setters do not mask the value: one wider than its field spills over.
void PsrSetBlendMode(uint32_t* word, int32_t value);
void PsrSetLineCapStyle(uint32_t* word, int32_t value);
void PsrSetLineJoinStyle(uint32_t* word, int32_t value);
void PsrSetRenderingIntent(uint32_t* word, int32_t value);
void PsrSetTextDrawMode(uint32_t* word, int32_t value);

}  // namespace zorva

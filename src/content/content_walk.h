#pragma once

// A host follows the content of a page through its own table of callbacks:
// path construction with points through the CTM, clips, matrices, graphics
// state saves, text state, every shown string decoded with its widths,
// marked content and forms, entered recursively. The walk reads the page
// and never changes it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fonts/font_pub.h"
#include "foundation/pdf_object.h"
#include "reader/psr_content.h"

namespace zorva {

class TemplateFontDecoder;

class TRuzuvAduDoc;

// One string of a show operation as the host sees it. The A form carries
// the shown bytes, the W form the decoded UTF-16 units; 24 bytes each.
struct WalkTextRecordA {
    float advance;  // the TJ number before the string, in text space
    uint32_t reserved;
    const char* text;
    int32_t length;
    float width;  // 0 in the A form
};
struct WalkTextRecordW {
    float advance;
    uint32_t reserved;
    const uint16_t* text;
    int32_t length;
    float width;  // text space, horizontal scaling included
};

// An image of the page as the host sees it; 264 bytes, zero where not set.
struct WalkImage {
    const uint8_t* buffer;
    int32_t bufSize;
    int32_t zero;
    uint8_t reserved1[20];
    int32_t bitsPerPixel;
    int32_t reserved2;
    int32_t components;
    uint8_t reserved3[28];
    int32_t width;
    int32_t height;
    int32_t scanLineLength;
    uint8_t reserved4[80];
    uint64_t imageID;
    uint8_t reserved5[88];
};
static_assert(sizeof(WalkTextRecordA) == 24 && offsetof(WalkTextRecordA, text) == 8 &&
              offsetof(WalkTextRecordA, length) == 16 && offsetof(WalkTextRecordA, width) == 20);
static_assert(sizeof(WalkTextRecordW) == 24 && offsetof(WalkTextRecordW, text) == 8);
static_assert(sizeof(WalkImage) == 264 && offsetof(WalkImage, bitsPerPixel) == 36 &&
              offsetof(WalkImage, components) == 44 && offsetof(WalkImage, width) == 76 &&
              offsetof(WalkImage, scanLineLength) == 84 && offsetof(WalkImage, imageID) == 168);

// The host's table: 63 slots, each a function or null, laid out as the
// public record; only the slots named below are ever called. The first
// argument is the host's user data.
struct WalkInterface {
    void* unused0[3];
    void (*curveY)(void*, const void*, double, double, double, double);                  // 3
    void (*curveV)(void*, const void*, double, double, double, double);                  // 4
    void (*curveC)(void*, const void*, double, double, double, double, double, double);  // 5
    void (*clip)(void*, const void*, int32_t evenOdd, int32_t);                          // 6
    void (*closePath)(void*, const void*, int32_t);                                      // 7
    void* unused8[3];
    void (*lineTo)(void*, const void*, double, double);                     // 11
    void (*moveTo)(void*, const void*, double, double);                     // 12
    void (*matrix)(void*, const void*, const double* m);                    // 13
    void (*rectangle)(void*, const void*, double, double, double, double);  // 14
    void (*restoreState)(void*);                                            // 15
    void (*saveState)(void*);                                               // 16
    void (*charSpacing)(void*, const void*, double);                        // 17
    void* unused18[2];
    void (*font)(void*, const void*, int32_t kind, int32_t program, const char* name, int32_t style,
                 double size,
                 const FntPub* record);  // 20
    void* unused21[4];
    void (*lineWidth)(void*, const void*, double);  // 25
    void* unused26[3];
    void (*textScale)(void*, const void*, double);    // 29
    void (*wordSpacing)(void*, const void*, double);  // 30
    void* unused31[2];
    void (*showTextW)(void*, const WalkTextRecordA*, const double* tm, const WalkTextRecordW*, int32_t count,
                      int32_t minusOne, double width);  // 33
    int32_t (*image)(void*, const WalkImage*);          // 34
    void (*showTextA)(void*, const void*, const double* tm, const WalkTextRecordA*, int32_t count,
                      double width);  // 35
    void* unused36[3];
    void (*beginMarked)(void*, int32_t kind, const void*, const void*, const void*, const void*);  // 39
    void (*endMarked)(void*, const void*, int32_t);                                                // 40
    void* unused41[22];
};
static_assert(sizeof(WalkInterface) == 63 * sizeof(void*));
static_assert(offsetof(WalkInterface, curveY) == 3 * sizeof(void*));
static_assert(offsetof(WalkInterface, lineTo) == 11 * sizeof(void*));
static_assert(offsetof(WalkInterface, font) == 20 * sizeof(void*));
static_assert(offsetof(WalkInterface, lineWidth) == 25 * sizeof(void*));
static_assert(offsetof(WalkInterface, showTextW) == 33 * sizeof(void*));
static_assert(offsetof(WalkInterface, beginMarked) == 39 * sizeof(void*));

// Parsed forms by XObject name, with their /Matrix, shared by one walk and
// every form it enters.
struct FormProgram {
    std::vector<PsrOp> program;
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
};
struct FormProgCache {
    std::map<std::string, FormProgram> forms;
    // Form XObjects of the imported templates (and their forms) entered so
    // far, by name, as the pool holds them.
    std::map<std::string, IPtr<IPdfObj>> nested;
    // Fonts of the imported templates the page draws; made on first use.
    std::shared_ptr<TemplateFontDecoder> templateFonts;
    // Operators of the forms entered so far: forms drawing forms many
    // times over multiply the work at every level, so past a bound further
    // forms are skipped.
    int64_t formWork = 0;
    // Names of the forms being walked, outermost first: a form already on
    // it is drawn inside itself and is skipped.
    std::vector<std::string> chain;
};

// Forms nest at most this many levels below the page.
constexpr int32_t kWalkFormDepthLimit = 12;

// The form a Do of the page at pageIndex draws under name: a template the
// document made itself, else a form of the page's imported resources. The
// matrix is the identity when nothing is found.
bool ResolveDoFormProg(TRuzuvAduDoc& doc, int32_t pageIndex, FormProgCache& cache, const std::string& name,
                       std::vector<PsrOp>& program, std::array<double, 6>& matrix);

// Walks program with the given starting CTM; a null cache makes one for
// this walk and the forms it enters.
void DispatchContentWalk(TRuzuvAduDoc& doc, int32_t pageIndex, const WalkInterface& table, void* userData,
                         const std::vector<PsrOp>& program, const std::array<double, 6>& ctm, int32_t depth,
                         FormProgCache* cache);

// The whole walk of the open page (the first page when none is open): its
// images to the image slot first, then its content. False, with nothing
// called, for a document without that page.
bool ParseContent(TRuzuvAduDoc& doc, const WalkInterface& table, void* userData);

}  // namespace zorva

// Record sizes and the packed graphics-state word of the psr* family.

#include "content/psr_records.h"

namespace zorva {

namespace {

// Sizes of kinds 2 to 43; kinds that are never produced keep the sizes
// hosts were told, so a host allocating by them stays right.
constexpr int32_t kSizes[] = {
    64, 0, 56, 28, 40, 112, 56, 28, 16, 80, 112, 0, 0, 0, 16, 48, 16, 64, 24, 112, 0,
    0,  4, 8,  24, 8,  32,  4,  40, 4,  16, 4,   4, 4, 4, 24, 8,  32, 4,  4,  4,   64,
};
static_assert(sizeof(kSizes) / sizeof(kSizes[0]) == 42);

int32_t Field(uint32_t word, int shift, uint32_t mask) {
    return static_cast<int32_t>((word >> shift) & mask);
}

void SetField(uint32_t* word, int shift, uint32_t cleared, int32_t value) {
    if (!word) return;
    *word = (*word & ~(cleared << shift)) | (static_cast<uint32_t>(value) << shift);
}

}  // namespace

int32_t PsrOpStructSize(int32_t kind) { return kind >= 2 && kind <= 43 ? kSizes[kind - 2] : 0; }

int32_t PsrGetBlendMode(uint32_t word) { return Field(word, 0, 0xFF); }
int32_t PsrGetLineCapStyle(uint32_t word) { return Field(word, 8, 0x3); }
int32_t PsrGetLineJoinStyle(uint32_t word) { return Field(word, 12, 0x3); }
int32_t PsrGetRenderingIntent(uint32_t word) { return Field(word, 16, 0xF); }
int32_t PsrGetTextDrawMode(uint32_t word) { return Field(word, 20, 0xFF); }

int32_t PsrIsInvisible(uint32_t word, int32_t selector) {
    return selector != 0 ? Field(word, 28, 1) : Field(word, 29, 1) * 2;
}

void PsrSetBlendMode(uint32_t* word, int32_t value) { SetField(word, 0, 0xFF, value); }
void PsrSetLineCapStyle(uint32_t* word, int32_t value) { SetField(word, 8, 0xF, value); }
void PsrSetLineJoinStyle(uint32_t* word, int32_t value) { SetField(word, 12, 0xF, value); }
void PsrSetRenderingIntent(uint32_t* word, int32_t value) { SetField(word, 16, 0xF, value); }
void PsrSetTextDrawMode(uint32_t* word, int32_t value) { SetField(word, 20, 0xFF, value); }

}  // namespace zorva

#pragma once

// Read-only questions about annotation records. Texts handed out point into
// document-owned buffers of the annotation table, valid until the next call
// that fills the same buffer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "annotations/annot.h"

namespace zorva {

class TRuzuvAduDoc;

// The annotation type code of a record; -1 for an unknown handle.
int32_t GetAnnotTypeH(TRuzuvAduDoc& doc, uint32_t annot);
// The same code from a record.
int32_t AnnotTypeOf(const Annot& annot);
bool GetAnnotBBoxH(TRuzuvAduDoc& doc, uint32_t annot, std::array<double, 4>& rect);
bool GetAnnotColorTypeH(TRuzuvAduDoc& doc, uint32_t annot, int32_t colorType, PackedColor& color);
// Flags of the current annotation; 4 (print) when it has none.
int32_t GetAnnotFlagsCur(TRuzuvAduDoc& doc);

struct AnnotFull {
    int32_t type = 0;
    std::array<double, 4> rect{};
    PackedColor color = 0;
    const char* author = nullptr;
    const char* contents = nullptr;
    const char* name = nullptr;
    const char* subject = nullptr;
    uint32_t page = 0;
};
// Pointers into document buffers.
bool GetAnnotFullH(TRuzuvAduDoc& doc, uint32_t annot, AnnotFull& out);

struct AnnotBrief {
    int32_t type = 0;
    std::array<double, 4> rect{};
    uint32_t page = 0;
};
bool GetPageAnnotFullByIdx(TRuzuvAduDoc& doc, int32_t index, AnnotBrief& out);
const char* GetAnnotLinkURIPtr(TRuzuvAduDoc& doc, uint32_t annot);
// The text as zero-terminated UTF-16 in a document-owned slot.
const uint16_t* AnnotTextToWSlot(TRuzuvAduDoc& doc, int32_t slot, const std::string& text);
std::string FindExtraPutStr(const Annot& annot, std::string_view key);
// Sound data of an imported Sound annotation.
const char* GetAnnotSoundStringPtr(TRuzuvAduDoc& doc, uint32_t annot);
// The first record with the handle and sound data; no drain.
const Annot* FindSoundAnnot(TRuzuvAduDoc& doc, uint32_t annot);

}  // namespace zorva

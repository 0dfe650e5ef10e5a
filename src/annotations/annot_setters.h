#pragma once

// Property setters of annotation records. Each one finds the record by
// handle (draining the import queue first), changes typed fields or appends
// extra dictionary entries, and records the change id the writer follows.
// Every setter returns false for an unknown handle and raises nothing: the
// export tells the host why.

#include <array>
#include <cstdint>
#include <string>

#include "annotations/annot.h"
#include "foundation/pdf_object.h"

namespace zorva {

class TRuzuvAduDoc;

bool SetAnnotBorderStyleH(TRuzuvAduDoc& doc, uint32_t annot, int32_t style);
bool SetAnnotFlagsH(TRuzuvAduDoc& doc, uint32_t annot, int32_t flags);
// Sets the flags of the current annotation.
bool SetAnnotFlagsCur(TRuzuvAduDoc& doc, uint32_t flags);
bool SetAnnotOpenStateH(TRuzuvAduDoc& doc, uint32_t annot, bool open);
bool SetAnnotColorTypeH(TRuzuvAduDoc& doc, uint32_t annot, int32_t colorType, PackedColor color);
bool SetAnnotBorderEffectH(TRuzuvAduDoc& doc, uint32_t annot, int32_t intensity);
bool SetAnnotBorderWidthH(TRuzuvAduDoc& doc, uint32_t annot, double width);
bool SetAnnotHighlightModeH(TRuzuvAduDoc& doc, uint32_t annot, int32_t mode);
bool SetAnnotIconH(TRuzuvAduDoc& doc, uint32_t annot, int32_t icon);
bool SetAnnotLineEndStyleH(TRuzuvAduDoc& doc, uint32_t annot, int32_t start, int32_t end);
bool SetAnnotOpacityH(TRuzuvAduDoc& doc, uint32_t annot, double opacity);
bool SetAnnotOrFieldDateH(TRuzuvAduDoc& doc, uint32_t handle, bool isField, int32_t dateKey, uint32_t value);
bool SetAnnotLineDashH(TRuzuvAduDoc& doc, uint32_t annot, const float* values, uint32_t count);
// values holds 2 * pointCount numbers.
bool SetAnnotQuadPointsH(TRuzuvAduDoc& doc, uint32_t annot, const float* values, uint32_t pointCount);
bool SetAnnotStringH2(TRuzuvAduDoc& doc, uint32_t annot, int32_t key, const std::string& text);
bool SetAnnotSubjectH(TRuzuvAduDoc& doc, uint32_t annot, const std::string& text);
bool SetAnnotIntPropH(TRuzuvAduDoc& doc, uint32_t annot, int32_t key, int32_t value);
bool SetAnnotDblPropH(TRuzuvAduDoc& doc, uint32_t annot, int32_t key, double value);
bool SetAnnotStrPropH(TRuzuvAduDoc& doc, uint32_t annot, int32_t key, const std::string& text);
bool ChangeAnnotNameH(TRuzuvAduDoc& doc, uint32_t annot, const std::string& name);
bool ChangeLinkAnnotH(TRuzuvAduDoc& doc, uint32_t annot, const std::string& uri);
bool ChangeAnnotPosH(TRuzuvAduDoc& doc, uint32_t annot, double x, double y, double width, double height);
// A copy of an imported geometry entry mapped from oldRect to newRect, or
// null when it holds anything but numbers and arrays of numbers.
IPtr<IPdfObj> MapImportedAnnotGeometry(const IPtr<IPdfObj>& object, const std::array<double, 4>& oldRect,
                                       const std::array<double, 4>& newRect);

}  // namespace zorva

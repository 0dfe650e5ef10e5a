#include "annotations/annot_setters.h"

#include "document/doc.h"

namespace zorva {

bool SetAnnotBorderStyleH(TRuzuvAduDoc&, uint32_t, int32_t) { return false; }
bool SetAnnotFlagsH(TRuzuvAduDoc&, uint32_t, int32_t) { return false; }
bool SetAnnotFlagsCur(TRuzuvAduDoc&, uint32_t) { return false; }
bool SetAnnotOpenStateH(TRuzuvAduDoc&, uint32_t, bool) { return false; }
bool SetAnnotColorTypeH(TRuzuvAduDoc&, uint32_t, int32_t, PackedColor) { return false; }
bool SetAnnotBorderEffectH(TRuzuvAduDoc&, uint32_t, int32_t) { return false; }
bool SetAnnotBorderWidthH(TRuzuvAduDoc&, uint32_t, double) { return false; }
bool SetAnnotHighlightModeH(TRuzuvAduDoc&, uint32_t, int32_t) { return false; }
bool SetAnnotIconH(TRuzuvAduDoc&, uint32_t, int32_t) { return false; }
bool SetAnnotLineEndStyleH(TRuzuvAduDoc&, uint32_t, int32_t, int32_t) { return false; }
bool SetAnnotOpacityH(TRuzuvAduDoc&, uint32_t, double) { return false; }
bool SetAnnotOrFieldDateH(TRuzuvAduDoc&, uint32_t, bool, int32_t, uint32_t) { return false; }
bool SetAnnotLineDashH(TRuzuvAduDoc&, uint32_t, const float*, uint32_t) { return false; }
bool SetAnnotQuadPointsH(TRuzuvAduDoc&, uint32_t, const float*, uint32_t) { return false; }
bool SetAnnotStringH2(TRuzuvAduDoc&, uint32_t, int32_t, const std::string&) { return false; }
bool SetAnnotSubjectH(TRuzuvAduDoc&, uint32_t, const std::string&) { return false; }
bool SetAnnotIntPropH(TRuzuvAduDoc&, uint32_t, int32_t, int32_t) { return false; }
bool SetAnnotDblPropH(TRuzuvAduDoc&, uint32_t, int32_t, double) { return false; }
bool SetAnnotStrPropH(TRuzuvAduDoc&, uint32_t, int32_t, const std::string&) { return false; }
bool ChangeAnnotNameH(TRuzuvAduDoc&, uint32_t, const std::string&) { return false; }
bool ChangeLinkAnnotH(TRuzuvAduDoc&, uint32_t, const std::string&) { return false; }
bool ChangeAnnotPosH(TRuzuvAduDoc&, uint32_t, double, double, double, double) { return false; }
IPtr<IPdfObj> MapImportedAnnotGeometry(const IPtr<IPdfObj>&, const std::array<double, 4>&,
                                       const std::array<double, 4>&) {
    return nullptr;
}

}  // namespace zorva

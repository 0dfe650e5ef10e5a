#include "annotations/annot_queries.h"

#include "document/doc.h"

namespace zorva {

int32_t GetAnnotTypeH(TRuzuvAduDoc&, uint32_t) { return -1; }
int32_t AnnotTypeOf(const Annot&) { return -1; }
bool GetAnnotBBoxH(TRuzuvAduDoc&, uint32_t, std::array<double, 4>&) { return false; }
bool GetAnnotColorTypeH(TRuzuvAduDoc&, uint32_t, int32_t, PackedColor&) { return false; }
int32_t GetAnnotFlagsCur(TRuzuvAduDoc&) { return 4; }
bool GetAnnotFullH(TRuzuvAduDoc&, uint32_t, AnnotFull&) { return false; }
bool GetPageAnnotFullByIdx(TRuzuvAduDoc&, int32_t, AnnotBrief&) { return false; }
const char* GetAnnotLinkURIPtr(TRuzuvAduDoc&, uint32_t) { return nullptr; }
const uint16_t* AnnotTextToWSlot(TRuzuvAduDoc&, int32_t, const std::string&) { return nullptr; }
std::string FindExtraPutStr(const Annot&, std::string_view) { return {}; }
const char* GetAnnotSoundStringPtr(TRuzuvAduDoc&, uint32_t) { return nullptr; }
const Annot* FindSoundAnnot(TRuzuvAduDoc&, uint32_t) { return nullptr; }

}  // namespace zorva

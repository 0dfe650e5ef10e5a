#include "annotations/annot_creators.h"
#include "document/doc.h"

namespace zorva {

uint32_t TextAnnotH(TRuzuvAduDoc&, double, double, double, double, const std::string&, const std::string&,
                    int32_t, bool) {
    return 0;
}
uint32_t AddFreeTextAnnotH(TRuzuvAduDoc&, double, double, double, double, const std::string&,
                           const std::string&, int32_t) {
    return 0;
}
bool ConvToFreeTextCalloutH(TRuzuvAduDoc&, uint32_t, double, double, double, int32_t) { return false; }
std::string_view StampNameOf(uint32_t) { return "Draft"; }
uint32_t StampAnnotH(TRuzuvAduDoc&, const std::string&, double, double, double, double, const std::string&,
                     const std::string&, const std::string&) {
    return 0;
}
uint32_t AddCaretAnnotH(TRuzuvAduDoc&, double, double, double, double, PackedColor, const std::string&,
                        const std::string&, const std::string&) {
    return 0;
}
uint32_t AddWatermarkAnnotH(TRuzuvAduDoc&, double, double, double, double) { return 0xFFFFFFFFu; }
uint32_t AddFileAttachAnnotH(TRuzuvAduDoc&, double, double, int32_t, const std::string&, const std::string&,
                             const std::string&, const std::string&) {
    return 0xFFFFFFFFu;
}
uint32_t SetAnnotMigrationStateH(TRuzuvAduDoc&, uint32_t, int32_t, const std::string&) { return 0; }

}  // namespace zorva

#include "annotations/annot_creators.h"
#include "document/doc.h"

namespace zorva {

uint32_t AddShapeAnnotH(TRuzuvAduDoc&, bool, double, double, double, double, double, PackedColor, PackedColor,
                        const std::string&, const std::string&, const std::string&) {
    return 0;
}
uint32_t AddLineAnnotH(TRuzuvAduDoc&, double, double, double, double, double, int32_t, int32_t, PackedColor,
                       PackedColor, const std::string&, const std::string&, const std::string&) {
    return 0;
}
bool SetLineAnnotParmsH(TRuzuvAduDoc&, uint32_t, int32_t, double, bool, float, float, int32_t, float, float,
                        float) {
    return false;
}
bool SetLineAnnotPtsH(TRuzuvAduDoc&, uint32_t, float, float, float, float) { return false; }
uint32_t AddPolyAnnotH(TRuzuvAduDoc&, bool, const float*, uint32_t, double, PackedColor, PackedColor,
                       const std::string&, const std::string&, const std::string&) {
    return 0;
}
uint32_t AddInkAnnotH(TRuzuvAduDoc&, const float*, uint32_t, double, PackedColor, const std::string&,
                      const std::string&, const std::string&) {
    return 0;
}
bool AddInkListH(TRuzuvAduDoc&, uint32_t, const double*, uint32_t) { return false; }
uint32_t GetInkStrokeCountH(TRuzuvAduDoc&, uint32_t) { return 0; }
bool GetInkStrokeH(TRuzuvAduDoc&, uint32_t, int32_t, std::vector<double>& out) {
    out.clear();
    return false;
}
uint32_t AddMarkupAnnotH(TRuzuvAduDoc&, const std::string&, double, double, double, double, PackedColor,
                         const std::string&, const std::string&, const std::string&) {
    return 0;
}

}  // namespace zorva

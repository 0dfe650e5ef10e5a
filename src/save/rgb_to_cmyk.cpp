// Imported pages to CMYK: their content and their RGB images.

#include "save/rgb_to_cmyk.h"

namespace zorva {

int32_t ConvertImportedRGBtoCMYK(TRuzuvAduDoc&, std::string_view, int32_t) { return 0; }

}  // namespace zorva

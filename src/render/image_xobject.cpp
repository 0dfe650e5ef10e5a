#include "render/image_xobject.h"

namespace zorva {

int32_t CountXObjectImages(const PdfImpRes&, const IPtr<IPdfDict>&) { return 0; }

bool ExtractImageFromXObjectDict(const PdfImpRes&, const IPtr<IPdfDict>&, int32_t, RImage&,
                                 uint32_t* objNum) {
    if (objNum) *objNum = 0;
    return false;
}

bool DecodeImageStream(const PdfImpRes&, const IPtr<IPdfStreamObj>&, RImage&) { return false; }

}  // namespace zorva

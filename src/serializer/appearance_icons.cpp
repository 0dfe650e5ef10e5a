// Note and file-attachment icon appearances.

#include "annotations/annot.h"
#include "serializer/appearance_gen.h"

namespace zorva {

AppearanceContent NoteIconAppearance(const Annot&, const IPdfDict&, const AppearanceBox&) { return {}; }
AppearanceContent FileAttachmentIconAppearance(const Annot&, const IPdfDict&, const AppearanceBox&) {
    return {};
}

}  // namespace zorva

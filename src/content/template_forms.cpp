#include "content/template_forms.h"

#include "content/imported_fonts.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "import/object_importer.h"

namespace zorva {

bool ReadImportedTemplate(TRuzuvAduDoc& doc, int32_t index, ImportedTemplateForm& form,
                          std::string& content) {
    content.clear();
    if (!doc.Part<GraphicsResources>().GetImportedTemplateFormH(index, form)) return false;
    const PdfImpRes ctx(nullptr, &doc.Part<ImportedObjects>());
    content = DecodedStream(ctx, form.stream);
    if (content.empty()) form = ImportedTemplateForm{};
    return !content.empty();
}

}  // namespace zorva

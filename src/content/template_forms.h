#pragma once

// The content of an imported template: its form as the pool holds it,
// decoded once for whoever draws or reads it (the renderer's working
// templates and every text route).

#include <cstdint>
#include <string>

#include "document/graphics_resources.h"

namespace zorva {

class TRuzuvAduDoc;

// Template record index when it is imported: its form and the decoded
// content. False (both emptied) when it is no imported template, its stream
// decodes to nothing or cannot be decoded.
bool ReadImportedTemplate(TRuzuvAduDoc& doc, int32_t index, ImportedTemplateForm& form, std::string& content);

}  // namespace zorva

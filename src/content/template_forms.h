#pragma once

// The content of an imported template: its form as the pool holds it,
// decoded once for whoever draws or reads it (the renderer's working
// templates and every text route). And the forms of the pool a page draws,
// found through its Do operators, for the routes that edit their text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/graphics_resources.h"

namespace zorva {

class TRuzuvAduDoc;

// Template record index when it is imported: its form and the decoded
// content. False (both emptied) when it is no imported template, its stream
// decodes to nothing or cannot be decoded.
bool ReadImportedTemplate(TRuzuvAduDoc& doc, int32_t index, ImportedTemplateForm& form, std::string& content);

// A form of the imported-object pool that a page draws: an imported
// template placed on it, a form of an imported page's own resources, or a
// form either of them draws in turn.
struct DrawnForm {
    uint32_t pool = 0;                            // pool entry of the form's stream
    int32_t parent = -1;                          // index of the form that draws it; -1 for the page
    size_t doPos = 0;                             // where its first Do stands in the parent's content
    std::array<double, 6> ctm{1, 0, 0, 1, 0, 0};  // form space to the page's user space
    std::string content;                          // decoded
};

// The forms page (0-based) draws from content, its content text, in drawing
// order: each form's own forms follow it. A form drawn again is listed once;
// nesting ends at the depth of the text interpreter.
std::vector<DrawnForm> FindDrawnForms(TRuzuvAduDoc& doc, int32_t pageIndex, const std::string& content);

// The decoded content of pool entry pool when it is a form stream; false
// (content emptied) otherwise.
bool ReadPoolForm(TRuzuvAduDoc& doc, uint32_t pool, std::string& content);
// Pool entry pool, a form stream, takes content unfiltered, the rest of its
// dictionary kept; the page (0-based) that draws it notes the change.
// False when the entry is no stream.
bool StorePoolForm(TRuzuvAduDoc& doc, int32_t pageIndex, uint32_t pool, const std::string& content);

}  // namespace zorva

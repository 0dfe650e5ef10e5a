#pragma once

// Appearances of annotation records beyond the generated ones: the
// default-appearance request, templates the host draws as an annotation's
// appearance, the list of such templates for the renderer, the lookup of one
// appearance stream, and flattening simple annotations into page content.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;

// One template appearance handed to the renderer.
struct AuthoredAP {
    std::string templateName;              // the template's resource alias
    std::array<double, 4> templateBBox{};  // as stored in the template table
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    std::array<double, 4> annotRect{};  // the annotation's effective rectangle
};

// Asks the writer for a generated appearance; false for an unknown handle.
bool QueueDefaultAnnotAP(TRuzuvAduDoc& doc, uint32_t handle);
// Opens a new template of the annotation's size as its appearance (the old
// one is deleted) and makes it the drawing surface: its handle, or -1 (an
// unknown handle is reported with code 40).
int32_t CreateAnnotAPH(TRuzuvAduDoc& doc, uint32_t handle);
// Replaces out with the template appearances of the 0-based page, in table
// order; hidden and no-view annotations are left out.
void AuthoredAnnotAPsForPageH(TRuzuvAduDoc& doc, int32_t page, std::vector<AuthoredAP>& out);
// The object number of one appearance stream of an annotation (its extra
// AP/AS entries) or, for other handles, of a form field. kind 1 the down,
// 2 the rollover, else the normal appearance; an empty state takes AS,
// then "Off". objNum is 0 unless the result is true.
bool SelectAnnotAPStreamH(TRuzuvAduDoc& doc, uint32_t handle, int32_t kind, const std::string& state,
                          uint32_t& objNum);
// Draws the annotations of existing pages into their content and takes them
// off their pages: squares, circles and lines as paths, any other record
// with an appearance as that appearance. The number of records taken off.
int32_t FlattenAnnotsDocH(TRuzuvAduDoc& doc);
// The same for the one authored record at a position of the annotation
// table; false (nothing drawn) for an imported record or one without a page.
bool FlattenOneAnnot(TRuzuvAduDoc& doc, size_t position);

}  // namespace zorva

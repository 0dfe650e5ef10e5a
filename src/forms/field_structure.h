#pragma once

// Where a field stands among the others: the n-th widget of the open page,
// its raw type name, whether it is a barcode field, its parent, its kids
// and its page. Created fields keep their links as records (group
// membership, links under group fields) until the writer turns them into
// /Parent and /Kids; the answers here follow those records, so they agree
// with the file the writer makes.

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;

// The handle of widget n (from 0) of the open page: created widgets first,
// then imported ones, each in table order; 0 without an open page or such
// a widget. Pending imported widgets are imported first.
uint32_t GetPageFieldHandleAt(TRuzuvAduDoc& doc, int32_t n);
// The /FT name the field has or inherits; empty when none or no field.
std::string GetFieldFTRaw(TRuzuvAduDoc& doc, uint32_t handle);
bool FieldIsBarcodeH(TRuzuvAduDoc& doc, uint32_t handle);
// The field the handle is listed under: an imported field's parent, a
// further widget's group, a field's group field. parent is 0 and the
// answer false without one.
bool GetFieldParentH(TRuzuvAduDoc& doc, uint32_t handle, uint32_t& parent);
// The handles listed under the field, in order: an imported field's widget
// kids, every widget of a group (the first one shares the group's handle),
// the fields linked under a group field. False when there are none.
bool GetFieldKidsH(TRuzuvAduDoc& doc, uint32_t handle, std::vector<uint32_t>& kids);
// Form-field descriptors of the kids, in the document's buffer that the
// next call refills.
const std::vector<void*>& FieldKidsDescriptors(TRuzuvAduDoc& doc, uint32_t handle);
// The page (from 1) of the field's widget, of an imported field's first
// kid on a page; -1 none.
int32_t GetFieldPageNumH(TRuzuvAduDoc& doc, uint32_t handle);

}  // namespace zorva

#pragma once

// Fillable AcroForm fields made over the laid-out XFA fields of a page, so
// that a reader without XFA can still fill the form: text, numeric and date
// edits become text fields, check buttons check boxes or radio buttons,
// choice lists combo or list boxes, and push buttons keep their click
// scripts and submits as actions. The drawing (xfa_draw.h) leaves the values
// of these fields out in render mode 1, so the widgets show them.

#include <cstdint>
#include <string>
#include <string_view>

#include "xfa/xfa_layout.h"
#include "xfa/xfa_node.h"
#include "xfa/xfa_script_seam.h"

namespace zorva {

class TRuzuvAduDoc;

// The class of the field's UI element: the first child of `ui` that is a
// textEdit, numericEdit, dateTimeEdit, checkButton, choiceList, button or
// imageEdit; Exclude when there is no node, no ui or none of these.
TXfaClass XfaFieldUiClass(const XfaNode* node);

// The node's parent is an exclGroup.
bool XfaIsExclGroupMember(const XfaNode* node);

// prefix + the node's name, or prefix + "Field" when it has none.
std::string XfaBuildQualifiedFieldName(std::string_view prefix, const XfaNode* node);

// Where the widget goes, in PDF coordinates (bottom-left corner): the box,
// less the left caption's reserve, or its lower half under a caption placed
// elsewhere; check buttons and buttons keep the whole box.
void XfaFieldValueRect(const XfaNode* node, const TXfaLayoutBox& box, double pageHeight,
                       const XfaRunSettings& run, double& x, double& y, double& w, double& h);

// The node's font size (10 without a font or a parsable size), bounded to
// 4 .. h - 4 points.
double XfaFieldFontSize(const XfaNode* node, double h);

// The creators; each answers the field handle (created when above 0), or 0
// or -1 when the form-field creator refused (no open page, a widget smaller
// than 4 points). Texts are UTF-8 as the XFA XML holds them.
int32_t SynthTextEditWidget(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, const XfaNode* node,
                            const std::string& name, double x, double y, double w, double h);
int32_t SynthNumericEditWidget(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, const XfaNode* node,
                               const std::string& name, double x, double y, double w, double h);
int32_t SynthDateTimeEditWidget(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, const XfaNode* node,
                                const std::string& name, double x, double y, double w, double h);
int32_t SynthCheckButtonWidget(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, const XfaNode* node,
                               const std::string& name, double x, double y, double w, double h);
int32_t SynthChoiceListWidget(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, const XfaNode* node,
                              const std::string& name, double x, double y, double w, double h);
int32_t SynthButtonWidget(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, const XfaNode* node,
                          const std::string& name, double x, double y, double w, double h);

// Makes a field on the document's open page for every field box of the
// subtree whose UI is one of the creators' (not imageEdit), named after the
// field and its repeated ancestors (Row[2].Name, item[0].Field), and
// answers how many it made. Refused creations are not counted and raise no
// error. Walks without recursion, so a box tree of any depth is safe.
// Leaves the document's current font size at the last text field's.
int32_t XfaSynthesizeWidgets(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, double pageHeight,
                             std::string_view prefix, const XfaRunSettings& run);

}  // namespace zorva

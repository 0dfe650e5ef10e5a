#pragma once

// Drawing a laid-out XFA page (a tree of TXfaLayoutBox) as ordinary content
// of the document's open page: borders and fills, captions and values as
// single lines cut to their box, static texts, lines, rectangles, images,
// check marks, bevelled buttons, and table subforms through the table
// drawing. Texts are UTF-8 in the XFA XML and go to the text output as
// UTF-16, table cells included. Coordinates here are PDF page coordinates
// (bottom-left origin) whatever coordinate mode the host chose; the mode is
// restored afterwards.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/unicode_lenient.h"
#include "xfa/xfa_layout.h"
#include "xfa/xfa_node.h"
#include "xfa/xfa_script_seam.h"

namespace zorva {

class TRuzuvAduDoc;

// Render mode 0 draws everything; mode 1 leaves out what the widgets of
// xfa_widgets.h show instead: field values (except of fields without UI or
// with imageEdit) and push buttons.
inline constexpr int32_t kXfaRenderStatic = 0;
inline constexpr int32_t kXfaRenderWidgets = 1;

// Draws the box and its subtree on the open page of a page `pageHeight`
// points high. Failures of the primitives go to the document's error
// channel and drawing goes on. Walks without recursion.
void XfaRenderBoxTree(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, double pageHeight, int32_t renderMode,
                      const XfaRunSettings& run);

// Fill, then outline, of the rectangle (x, y bottom-left) from an XFA
// border element; nothing without one or for a size of 0 or less.
void DrawBorderFill(TRuzuvAduDoc& doc, const XfaNode* border, double x, double y, double w, double h);

// Colours are packed red | green << 8 | blue << 16.
// A fill's first color (white without one).
uint32_t FillColorOf(const XfaNode* fill);
// An edge's first color (black by default) and thickness in points (1 by
// default; percent and em thicknesses give 0).
void EdgeColorAndWidth(const XfaNode* edge, uint32_t& color, double& width);
// "r,g,b": each part read like a C integer prefix and clamped to 0..255;
// fewer than three parts give black.
uint32_t ColorFromRgbAttr(std::string_view text);
// The colour of the node's font fill; black without one.
uint32_t FontColorOf(const XfaNode* node);

// The font style bits of the node's font: bold for weight "bold".
int32_t XfaFontStyleOf(const XfaNode* node);

// One line of text vertically centred in the band (x, y, h), its font size
// bounded to 4 .. h - 4, inset by pad and cut to the longest prefix that
// fits width - pad (no cut when that is 0 or less). With a band width, a
// centred or right alignment moves the line inside x .. x + band, never
// left of x + pad.
void DrawFieldLine(TRuzuvAduDoc& doc, const std::string& fontName, uint32_t color, double fontSize, double x,
                   double y, double h, std::string_view text, double pad, double width, int32_t style = 0,
                   TXfaHAlign align = TXfaHAlign::Left, double band = 0);

}  // namespace zorva

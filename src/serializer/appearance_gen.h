#pragma once

// Generated annotation appearances: the frame (write_appearances.cpp) finds
// the box and colour, a generator per kind makes the content text, and the
// frame wraps it in a form XObject with the resources it asks for.

#include <string>
#include <string_view>

#include "foundation/appearance_text.h"
#include "foundation/pdf_object.h"

namespace zorva {

struct Annot;

// The working values of one appearance: origin, size (each at least 1) and
// the annotation colour (0 0 0 without one). Content is relative to (ox, oy).
struct AppearanceBox {
    double ox = 0;
    double oy = 0;
    double w = 1;
    double h = 1;
    double r = 0;
    double g = 0;
    double b = 0;
};

// What a generator hands back to the frame.
struct AppearanceContent {
    std::string text;
    bool multiply = false;  // drawn with /GS0 in Multiply blend mode
    bool usesHelv = false;  // the content selects /Helv
    bool usesTiBo = false;  // the content selects /TiBo
};

// Generators; dict is the finished annotation dictionary, read back.
AppearanceContent StampAppearance(const Annot& a, const IPdfDict& dict, const AppearanceBox& box);
AppearanceContent NoteIconAppearance(const Annot& a, const IPdfDict& dict, const AppearanceBox& box);
AppearanceContent FileAttachmentIconAppearance(const Annot& a, const IPdfDict& dict,
                                               const AppearanceBox& box);
AppearanceContent FreeTextAppearance(const Annot& a, const IPdfDict& dict, const AppearanceBox& box);

// The stamp frame: a closed, stroked rectangle with corners rounded by r.
std::string StampRoundRectPath(double x1, double y1, double x2, double y2, double r);

// Generators of the frame's own: a line with leader lines, caption and
// endings; the four text-markup styles; the grey box of every kind without
// a generator of its own.
AppearanceContent LineAppearance(const Annot& a, const IPdfDict& dict, const AppearanceBox& box);
AppearanceContent TextMarkupAppearance(const Annot& a, const IPdfDict& dict, const AppearanceBox& box);
AppearanceContent FallbackBoxAppearance(const AppearanceBox& box);

// Endings drawn as a closed shape around the point, so the line stops short
// of it by the line width: Circle, ClosedArrow, Diamond, OpenArrow, Square.
bool IsShapedLineEnding(std::string_view name);

// An appearance generated outside a save, for flattening: its content, its
// bounding box [0 0 w h] placed at (ox, oy) on the page, and what its
// resources must hold.
struct StandaloneAppearance {
    std::string content;
    double ox = 0;
    double oy = 0;
    double w = 1;
    double h = 1;
    bool multiply = false;
    bool opacityApplies = false;
    double opacity = 1;
    bool usesHelv = false;
    bool usesTiBo = false;
};
// Builds the record's generated appearance from its fields; false when the
// record asks for none.
bool GenerateStandaloneAppearance(const Annot& a, StandaloneAppearance& out);

}  // namespace zorva

#pragma once

// Extended graphics states of imported pages for the render bundle: fill
// and stroke alpha, the blend mode as an ordinal, the soft mask made ready
// for painting (with the resources its group names, renamed as a form's
// private resources are), the line style and the font. Other
// graphics-state parameters are not carried.
// Sources are named by import page keys (render/assembly/import_page_keys.h).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/pdf_object.h"
#include "render/render_resources.h"

namespace zorva {

class PdfImpRes;
class TRuzuvAduDoc;

// Blend-mode name to its ordinal: 2 Color to 16 SoftLight in alphabetical
// order, matched case-sensitively on the whole name; every other name,
// Normal, Compatible and the empty name among them, gives 1.
int32_t BlendOrdOfName(std::string_view name);

// One /ExtGState entry as read.
struct ImportExtGStateOut {
    std::string name;
    double fillAlpha = 1;
    double strokeAlpha = 1;
    std::string blendName;  // empty for an array of names
    // Whether the entry names each: a gs leaves what it does not name.
    bool hasFillAlpha = false;
    bool hasStrokeAlpha = false;
    bool hasBlend = false;
    bool maskNone = false;  // /SMask /None: later painting is not masked
    bool luminosity = false;
    std::string content;  // the soft mask's group content
    // The group's own /Resources, valid while the source is open; null when
    // it has none and names the page's.
    IPtr<IPdfDict> maskResources;
    std::array<double, 4> bbox{0, 0, 0, 0};
    RMatrix matrix = kRIdentity;
    std::array<uint8_t, 3> backdrop{0, 0, 0};
    std::string transfer;  // 256 bytes; empty for the identity
    // /LW, /LC, /LJ, /ML and /D, each only where it is a number (for /D an
    // array of a dash array and a phase).
    RLineStyle line;
    // /Font [font size]: the font read into a record of its own; null when
    // the state names none or it cannot be read.
    std::shared_ptr<const RFont> font;
    double fontSize = 0;
};

// Entry i of an /ExtGState dictionary read through context; out is reset
// first. False when there is no such entry or its value is no dictionary.
bool FillExtGStateEntryH(const PdfImpRes* context, const IPtr<IPdfDict>& states, int32_t i,
                         ImportExtGStateOut& out);

// The render record of an entry read as above, under name. It names no
// font: see AddImportGStateH.
RGState ImportGStateRecord(const ImportExtGStateOut& entry, std::string name);

// Appends the render record of entry under name, and the font it names to
// the bundle's fonts under a name content does not write, the record
// pointing at it by position.
void AddImportGStateH(const ImportExtGStateOut& entry, std::string name, RenderBundle& bundle);

// Entries of the source's /ExtGState dictionary; 0 when it has none.
int32_t GetImportPageExtGStateCountH(TRuzuvAduDoc& doc, int32_t key);
bool GetImportPageExtGStateH(TRuzuvAduDoc& doc, int32_t key, int32_t i, ImportExtGStateOut& out);

// Appends one RGState per entry that is a dictionary, in the dictionary's
// order, with the resources of their soft masks' groups.
void AddImportPageExtGStates(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle);

}  // namespace zorva

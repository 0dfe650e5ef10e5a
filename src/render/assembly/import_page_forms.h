#pragma once

// The form XObjects an imported page draws with Do, for whole-page renders.
// A form's own resources cannot keep their names in the bundle's flat
// lists, so its graphics states are entered here under "__ZorFmEG" names
// and its fonts, images and nested forms by the private-resource pass
// (render/assembly/import_form_private_res.h) under "__ZorFmP" names; the form's
// content is rewritten to match. Sources are named by import page keys
// (render/assembly/import_page_keys.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/pdf_object.h"
#include "render/assembly/import_page_gstates.h"
#include "render/render_resources.h"

namespace zorva {

class PdfImpRes;
class TRuzuvAduDoc;

// Appends one RForm (decoded content, bounding box, matrix, transparency
// group attributes) per form XObject of the imported page at 0-based
// pageIndex, in the order of its /XObject dictionary; a name already in the
// bundle's forms is not added again. A page not imported, an index outside
// the pages or a form that decodes to nothing adds nothing.
void AddImportPageContentForms(TRuzuvAduDoc& doc, int32_t pageIndex, RenderBundle& bundle);

// One form XObject as read: its resource name, decoded content, /BBox
// (zeros when absent), /Matrix (identity unless six numbers are given) and
// its transparency-group attributes. The group colour space is the name of
// /CS, or the family name when /CS is an array ("ICCBased").
struct ImportFormOut {
    std::string name;
    std::string content;
    std::array<double, 4> bbox{0, 0, 0, 0};
    RMatrix matrix = kRIdentity;
    bool isGroup = false;
    bool isolated = false;
    bool knockout = false;
    std::string groupColorSpace;
};

// The keys of the /XObject entries of resources whose values are form
// streams, in the dictionary's order; form i of a page is entry i.
void ImportPageFormAliasesH(const PdfImpRes& ctx, const IPtr<IPdfDict>& resources,
                            std::vector<std::string>& names);

// The render record of a form as read, under its name.
RForm ImportFormRecord(ImportFormOut&& form);

// Reads a form stream through ctx into out, all but out.name, which stays.
// The other outputs are reset first; nothing more without a context or a
// stream.
void ReadFormStreamH(const PdfImpRes* ctx, const IPtr<IPdfObj>& stream, ImportFormOut& out);

// The /Resources of the /XObject entry name of resources (null when it has
// none); false when that entry is not a stream.
bool ImportPageFormResourcesH(const PdfImpRes& ctx, const IPtr<IPdfDict>& resources, const std::string& name,
                              IPtr<IPdfDict>& formResources);

// Number of forms of the source key names; 0 when it names nothing.
int32_t GetImportPageFormCountH(TRuzuvAduDoc& doc, int32_t key);

// Form i of the source key names; out is reset first. False when there is
// no such form or its entry is not a stream.
bool GetImportPageFormH(TRuzuvAduDoc& doc, int32_t key, int32_t i, ImportFormOut& out);

// Entries of form i's /ExtGState dictionary; 0 when there is none.
int32_t GetImportPageFormExtGStateCountH(TRuzuvAduDoc& doc, int32_t key, int32_t i);

// Entry j of form i's /ExtGState dictionary, read as the page's own are;
// out is reset first.
bool GetImportPageFormExtGStateH(TRuzuvAduDoc& doc, int32_t key, int32_t i, int32_t j,
                                 ImportExtGStateOut& out);

// Appends the form XObjects of the source that import page key names, with
// their own graphics states entered under generated names, then gathers
// the private resources of the forms in the bundle that content (may be
// null: every form) draws, directly or through other forms.
void AddImportPageForms(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle, std::string* content);

}  // namespace zorva

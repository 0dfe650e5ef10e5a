#pragma once

// Private resources of imported form XObjects: the fonts, images, shadings,
// shading patterns, nested forms and (for nested forms) graphics states that live only in a
// form's own /Resources. The group of a soft mask brings its resources the
// same way. Their keys (F1, Im0, GS0) usually clash with the page's,
// so they enter the bundle as "__ZorFmP" + the form's position in Forms +
// "_" + key, and the form's content is rewritten to those names. Only forms
// the page content draws, directly or through other forms, are gathered;
// nesting is followed to depth 8.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/pdf_object.h"
#include "render/assembly/import_page_forms.h"
#include "render/assembly/import_page_gstates.h"
#include "render/assembly/import_page_shadings.h"
#include "render/render_resources.h"

namespace zorva {

class PdfImpRes;
class TRuzuvAduDoc;

// The resources of one form between reading and entering them into a
// bundle, already decoded. A record owns its whole tree of nested forms.
struct ImportFormPrivateRes {
    using Img = RImage;             // Name is the key in the form's /XObject
    using Gs = ImportExtGStateOut;  // one /ExtGState entry as read
    struct Fm {
        ImportFormOut form;                           // name: the key in the parent's /XObject
        std::unique_ptr<ImportFormPrivateRes> Child;  // the nested form's own resources
    };
    IPtr<IPdfDict> FontDict;  // null when the content shows no text
    bool UsePool = false;     // read through the imported-object pool
    std::vector<Img> Images;
    std::vector<Gs> GStates;  // only for nested forms
    // The resources of each state's soft mask group, at the same index;
    // null where it has none.
    std::vector<std::unique_ptr<ImportFormPrivateRes>> GStateMasks;
    std::vector<RShading> Shadings;  // Name is the key in the form's /Shading
    // Patterns of the form's /Pattern (name: the key), with the resources
    // of each tiling cell at the same index; null where it has none.
    std::vector<ImportPatternOut> Patterns;
    std::vector<std::unique_ptr<ImportFormPrivateRes>> PatternCells;
    std::vector<Fm> Forms;
};

// A form tree repeats a nested form once per parent that draws it, so a
// few forms that each draw the next one many times would grow it
// exponentially. One gathering stops taking nested forms and soft mask
// groups, and decoded bytes, past these amounts.
struct HarvestBudget {
    size_t forms = 4096;
    uint64_t bytes = uint64_t{512} << 20;
    bool Take(uint64_t n) {
        if (n > bytes) return false;
        bytes -= n;
        return true;
    }
};

// Adds the operand names of the Do operators of text to names.
void CollectContentDoNamesH(std::string_view text, std::set<std::string>& names);

// Reads what resources (a form's /Resources) give for content, through ctx;
// depth is 0 for a form taken from a page and grows by one per nesting.
// usePool says ctx reads the imported-object pool, for the font reader.
void HarvestFormPrivateResH(TRuzuvAduDoc* doc, const PdfImpRes& ctx, const IPtr<IPdfDict>& resources,
                            std::string_view content, ImportFormPrivateRes& out, int depth, bool usePool);

// Reads the resources of a soft mask group whose content is content, as
// those of a nested form (its graphics states too), within budget.
void HarvestSoftMaskResH(TRuzuvAduDoc* doc, const PdfImpRes& ctx, const IPtr<IPdfDict>& resources,
                         std::string_view content, ImportFormPrivateRes& out, bool usePool,
                         HarvestBudget& budget);

// Moves record into the bundle for the soft mask of the graphics state at
// position g of its GStates, whose mask content is rewritten to the new
// names.
void AttachSoftMaskResH(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle, size_t g,
                        ImportFormPrivateRes& record);

// The private resources of form i of the source key names; out is emptied
// first. False when there is no such form or it has no /Resources.
bool GetImportPageFormPrivateResH(TRuzuvAduDoc& doc, int32_t key, int32_t i, ImportFormPrivateRes& out);

// Moves record into the bundle for the form at position k of its Forms.
void AttachFormPrivateResH(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle, size_t k,
                           ImportFormPrivateRes& record);

// Gathers, once each, the private resources of the forms of the bundle
// that came from a page and that content draws (every such form when
// content is null).
void HarvestReferencedFormPrivateRes(TRuzuvAduDoc* doc, RenderBundle& bundle, const std::string* content);

}  // namespace zorva

#pragma once

// Annotation appearances of imported pages for the render bundle: one form
// per visible annotation of the source a key names (render/assembly/import_page_keys.h),
// with its graphics states, images and fonts under names of their own, and
// the calls that paint the forms appended to the page content.
//
// The annotations are read from the open import file when there is one (the
// document's records of them only exclude, re-flag or move them), otherwise
// from the imported-object pool through the document's records and the
// page's inline annotation objects.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pdf_object.h"
#include "import/object_importer.h"
#include "render/render_resources.h"

namespace zorva {

class ImportedObjects;
class PdfSourceDoc;
class TRuzuvAduDoc;
class TRuzuvAduPage;
struct Annot;
struct TemplateEntry;

// Adds the appearances of the annotations of the source key names to bundle
// and appends their drawing calls to content. start numbers the generated
// names of the first annotation, so several sources of one page stay
// distinct. Returns how many annotations were listed (each consumes a
// number, drawn or not); 0 for a null document.
int32_t AddImportPageAnnotAP(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle, std::string& content,
                             int32_t start);

// The drawable annotations of one source, in drawing order.
struct ImportAnnotList {
    PdfImpRes res{nullptr, nullptr};  // what every object of them is read through
    bool live = false;                // res reads the open import file
    bool pool = false;                // res reads the imported-object pool
    std::vector<IPtr<IPdfDict>> dicts;
    std::vector<int32_t> orderKeys;  // each one's position in its source /Annots; -1 unknown
    int32_t page = -1;               // the document page they belong to; -1 none
};

// Lists the annotations of the source key names that are displayed and
// have a normal appearance or one that can be synthesised. source and pool
// may be null; the live source is used whenever there is one.
void ImportPageAnnotsWithAPT(PdfSourceDoc* source, const ImportedObjects* pool,
                             const std::vector<std::unique_ptr<TRuzuvAduPage>>& pages,
                             const std::vector<Annot>& annots, const std::vector<TemplateEntry>& templates,
                             int32_t key, ImportAnnotList& out);

// The normal appearance stream of dict: /N itself, or the state /AS names
// ("Off" when missing), or else the first state. An "Off" that /N lacks
// draws nothing: another state would show the field as set.
bool ResolveImportAnnotAPNH(const PdfImpRes* res, const IPtr<IPdfDict>& dict, IPtr<IPdfObj>& ap);

// True when the flags (the override when given, else /F) hide the
// annotation: Hidden (2) or NoView (32).
bool AnnotNotDisplayedH(const PdfImpRes* res, const IPtr<IPdfDict>& dict, bool hasOverride,
                        int32_t overrideFlags);

// One appearance as drawn: its content, box, matrix and placement
// rectangle, and the graphics states of its resources (key, /BM, /ca, /CA,
// and which of the three each names).
struct ImportAnnotAP {
    std::string content;
    std::array<double, 4> bbox{0, 0, 0, 0};
    RMatrix matrix = kRIdentity;
    std::array<double, 4> rect{0, 0, 0, 0};
    std::vector<std::string> gsNames;
    std::vector<std::string> blendNames;
    std::vector<double> fillAlphas;
    std::vector<double> strokeAlphas;
    // Which of /ca, /CA and /BM each state names: gs leaves the others be.
    std::vector<bool> setsFillAlpha;
    std::vector<bool> setsStrokeAlpha;
    std::vector<bool> setsBlend;
};

// The accessors list the annotations anew on every call; index n means the
// same annotation in all of them while the document does not change.
int32_t GetImportPageAnnotAPCountH(TRuzuvAduDoc& doc, int32_t key);
bool ImportPageAnnotIsTextH(TRuzuvAduDoc& doc, int32_t key, int32_t n);
bool GetImportPageAnnotAPH(TRuzuvAduDoc& doc, int32_t key, int32_t n, ImportAnnotAP& out);
int32_t GetImportAnnotAPImageCountH(TRuzuvAduDoc& doc, int32_t key, int32_t n);
bool GetImportAnnotAPImageH(TRuzuvAduDoc& doc, int32_t key, int32_t n, int32_t j, RImage& out);
IPtr<IPdfDict> GetImportAnnotAPFontDictH(TRuzuvAduDoc& doc, int32_t key, int32_t n);

// One placed appearance with the /Resources of its stream (null for a
// made-up one), read through the pool when pool is set, else through the
// open import file; dict names the annotation, so an annotation listed
// under two sources of one page can be told apart.
struct ImportAnnotAPWithRes {
    ImportAnnotAP ap;
    IPtr<IPdfDict> resources;
    bool pool = false;
    const void* dict = nullptr;
};

// Every appearance of the source key names that the renderer would draw,
// Popup annotations left out, from one listing: readers of a page's text
// walk them all, and listing anew per annotation would be quadratic.
void ListImportPageAnnotAPsH(TRuzuvAduDoc& doc, int32_t key, std::vector<ImportAnnotAPWithRes>& out);

}  // namespace zorva

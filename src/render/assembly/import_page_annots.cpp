/*
 * Finds the annotations of an imported page that have something to draw and turns their normal
 * appearances into form XObjects that the page content calls. The query functions and
 * AddImportPageAnnotAP go through WithAnnotList, which builds a fresh list for a key, from the
 * open import file when there is one and otherwise from the pool of imported objects. ExtractAP
 * then reads one listed annotation, with the document's own record overriding flags and rectangle.
 * AddOneAP enters that appearance's resources into the bundle under prefixed names, rewrites its
 * content to match and appends the call that places it. An index n is a position in this list, so
 * it stays meaningful only while pages, annotation records and templates are unchanged.
 */
#include "render/assembly/import_page_annots.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "annotations/annot.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "import/import_state.h"
#include "reader/source_doc.h"
#include "render/assembly/annot_placement.h"
#include "render/assembly/import_form_private_res.h"
#include "render/assembly/import_page_colorspaces.h"
#include "render/assembly/import_page_fonts.h"
#include "render/assembly/import_page_gstates.h"
#include "render/assembly/import_page_keys.h"
#include "render/assembly/import_page_shadings.h"
#include "render/assembly/resource_name_rewrite.h"
#include "render/assembly/synth_annot_ap.h"
#include "render/image_xobject.h"

namespace zorva {

namespace {

constexpr int32_t kFlagHidden = 2;
constexpr int32_t kFlagNoView = 32;

// Either bit is enough to hide: flags 4 give 4 & 34 = 0 and the annotation shows, while 6 leaves 2
// and 36 leaves 32, so both are hidden.
bool FlagsHide(int64_t flags) { return (flags & (kFlagHidden | kFlagNoView)) != 0; }

// The source page index the key names and the document page it stands
// for (-1 when the key names none); false for a key that is rejected.
bool ResolveAnnotKey(const std::vector<std::unique_ptr<TRuzuvAduPage>>& pages,
                     const std::vector<TemplateEntry>& templates, int32_t key, int32_t& sourcePage,
                     int32_t& docPage) {
    // Set first because the template branch and the plain source page branch leave it at -1, which
    // makes the listing functions look for a matching document page themselves.
    docPage = -1;
    if (key <= kImportTemplateKeyBase) {
        // Template keys count downwards from the base: the base itself is template 0, the base
        // minus 3 is template 3. This range has to be tested before the document pages, since its
        // keys would also pass the test for -2 and below.
        const int64_t t = static_cast<int64_t>(kImportTemplateKeyBase) - key;
        if (t >= static_cast<int64_t>(templates.size())) return false;
        const TemplateEntry& entry = templates[static_cast<size_t>(t)];
        if (entry.deleted || entry.authored || entry.sourcePage < 0) return false;
        sourcePage = entry.sourcePage;
        return true;
    }
    if (key <= -2) {
        // Document pages count downwards from -2: key -2 is page 0 and key -5 is page 3. Only
        // imported pages have a source page to give.
        const int64_t p = -2 - static_cast<int64_t>(key);
        if (p >= static_cast<int64_t>(pages.size())) return false;
        const TRuzuvAduPage* page = pages[static_cast<size_t>(p)].get();
        if (!page || !page->imported) return false;
        sourcePage = page->sourcePageIndex;
        docPage = static_cast<int32_t>(p);
        return true;
    }
    // What is left, including -1, is taken as a source page index without a range check; ListLive
    // checks it against the page count.
    sourcePage = key;
    return true;
}

// Handles of the templates that are not deleted: an annotation whose
// appearance one of them replaces is drawn by that template instead.
std::unordered_set<int32_t> LiveTemplateHandles(const std::vector<TemplateEntry>& templates) {
    std::unordered_set<int32_t> handles;
    for (const TemplateEntry& t : templates)
        if (!t.deleted) handles.insert(t.handle);
    return handles;
}

// An apTemplate of zero or less means no replacement. A deleted template is not in live, so its
// annotation goes back to drawing its own appearance.
bool ReplacedByTemplate(const Annot& a, const std::unordered_set<int32_t>& live) {
    return a.apTemplate > 0 && live.count(a.apTemplate) != 0;
}

int32_t OverrideFlags(const Annot& a) { return static_cast<int32_t>(a.flags); }

// An annotation is drawable when it has a normal appearance or one can be
// made up from its geometry.
bool Drawable(const PdfImpRes& res, const IPtr<IPdfDict>& dict) {
    // Content, box and rect are made only to learn whether synthesis succeeds and are then
    // dropped; ExtractAP makes them again when the appearance is really wanted.
    IPtr<IPdfObj> ap;
    if (ResolveImportAnnotAPNH(&res, dict, ap)) return true;
    std::string content;
    std::array<double, 4> box{}, rect{};
    return SynthesizeImportAnnotAPH(&res, dict, content, box, rect);
}

// Lists from the open import file. The page's /Annots array gives the entries and their order, and
// the document's records only exclude entries or override their flags.
void ListLive(PdfSourceDoc& source, const std::vector<std::unique_ptr<TRuzuvAduPage>>& pages,
              const std::vector<Annot>& annots, const std::vector<TemplateEntry>& templates,
              int32_t sourcePage, int32_t docPage, ImportAnnotList& out) {
    // Set before the checks below, so a page that is out of range or has no /Annots still yields a
    // live list that is merely empty.
    out.res = PdfImpRes(&source, nullptr);
    out.live = true;
    if (sourcePage < 0 || sourcePage >= source.PageCount()) return;
    IPtr<IPdfDict> page = source.GetPage(sourcePage);
    if (!page) return;
    IPtr<IPdfArray> list = out.res.DRArr(page->Get("Annots"));
    if (!list) return;
    // A key that names no document page borrows the first imported page made from the same source
    // page, so that its deletions and flag changes apply. A page that names another import source
    // does not match. If none is found, t stays -1 and the file's entries are listed with no
    // record consulted.
    int32_t t = docPage;
    if (t < 0) {
        for (size_t i = 0; i < pages.size(); ++i) {
            const TRuzuvAduPage* p = pages[i].get();
            if (p && p->imported && p->sourcePageIndex == sourcePage &&
                (!p->importSource || p->importSource == &source)) {
                t = static_cast<int32_t>(i);
                break;
            }
        }
    }
    out.page = t;
    const int32_t count = list->Count();
    // Both tables are indexed by position in /Annots, not by position in the output. The clamp
    // keeps a negative count from turning into a huge size.
    std::vector<bool> excluded(static_cast<size_t>(std::max(count, 0)), false);
    std::vector<std::pair<bool, int32_t>> overrides(excluded.size(), {false, 0});
    if (t >= 0) {
        const std::unordered_set<int32_t> live = LiveTemplateHandles(templates);
        for (const Annot& a : annots) {
            if (!a.imported || a.sourcePosition < 0 || a.sourcePosition >= count) continue;
            const auto p = static_cast<size_t>(a.sourcePosition);
            if (a.deleted) {
                // A deleted record is matched by the page it was on before deletion; its current
                // page is not consulted.
                if (a.pageBeforeDeletion == t) excluded[p] = true;
                continue;
            }
            if (a.page != t) continue;
            if (ReplacedByTemplate(a, live)) excluded[p] = true;
            // The flag beside the value tells an override of 0, which makes a hidden annotation
            // visible, from no override at all.
            if (a.hasFlags) overrides[p] = {true, OverrideFlags(a)};
        }
    }
    for (int32_t p = 0; p < count; ++p) {
        const auto at = static_cast<size_t>(p);
        if (excluded[at]) continue;
        IPtr<IPdfDict> dict = out.res.DRDict(list->Items(p));
        if (!dict) continue;
        if (AnnotNotDisplayedH(&out.res, dict, overrides[at].first, overrides[at].second)) continue;
        if (!Drawable(out.res, dict)) continue;
        // dicts and orderKeys grow together. With three entries of which the middle one is hidden,
        // dicts holds two and orderKeys is {0, 2}, which is how a listed annotation is traced back
        // to its record.
        out.dicts.push_back(std::move(dict));
        out.orderKeys.push_back(p);
    }
}

// Lists from the imported-object pool when no import file is open. Here the document page is the
// starting point: its annotation records and its kidObjs supply the candidates, and without an
// imported page there is nothing to list.
void ListPool(const ImportedObjects& pool, const std::vector<std::unique_ptr<TRuzuvAduPage>>& pages,
              const std::vector<Annot>& annots, const std::vector<TemplateEntry>& templates,
              int32_t sourcePage, int32_t docPage, ImportAnnotList& out) {
    int32_t o = docPage;
    if (o < 0) {
        for (size_t i = 0; i < pages.size(); ++i) {
            const TRuzuvAduPage* p = pages[i].get();
            if (p && p->imported && p->sourcePageIndex == sourcePage) {
                o = static_cast<int32_t>(i);
                break;
            }
        }
    }
    if (o < 0 || static_cast<size_t>(o) >= pages.size()) return;
    const TRuzuvAduPage* page = pages[static_cast<size_t>(o)].get();
    if (!page || !page->imported) return;
    out.page = o;
    const PdfImpRes res(nullptr, &pool);

    struct Candidate {
        int32_t key;
        IPtr<IPdfDict> dict;
    };
    std::vector<Candidate> candidates;
    const std::unordered_set<int32_t> live = LiveTemplateHandles(templates);
    for (const Annot& a : annots) {
        // Records without a source dictionary have nothing to read in the pool. Deleted ones need
        // no test of their own here beyond the page they stand on.
        if (!a.imported || a.page != o || !a.sourceDict) continue;
        IPtr<IPdfDict> dict = res.DRDict(a.sourceDict);
        if (!dict || AnnotNotDisplayedH(&res, dict, a.hasFlags, OverrideFlags(a))) continue;
        if (ReplacedByTemplate(a, live)) continue;
        candidates.push_back({a.sourcePosition, std::move(dict)});
    }
    for (size_t i = 0; i < page->kidObjs.size(); ++i) {
        IPtr<IPdfDict> dict = res.DRDict(res.PoolAt(page->kidObjs[i]));
        if (!dict || AnnotNotDisplayedH(&res, dict, false, 0)) continue;
        // An object beyond the end of kidObjSourcePos gets -1 for an unknown position. A lone
        // candidate may keep it, since one annotation needs no order.
        candidates.push_back(
            {i < page->kidObjSourcePos.size() ? page->kidObjSourcePos[i] : -1, std::move(dict)});
    }
    // Without their /Annots positions several annotations have no known
    // painting order.
    if (candidates.size() >= 2 &&
        std::any_of(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.key < 0; }))
        return;
    // Candidates with equal positions keep the order they were gathered in, records before
    // kidObjs.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
    for (Candidate& c : candidates) {
        if (!Drawable(res, c.dict)) continue;
        out.dicts.push_back(std::move(c.dict));
        out.orderKeys.push_back(c.key);
    }
    // res and pool are filled in only when something was listed. Each earlier return leaves both
    // live and pool false, which callers read as no usable list.
    if (out.dicts.empty()) return;
    out.res = res;
    out.pool = true;
}

// Runs fn with the annotation list of the key. The import file's context
// lock is held while its objects are read.
template <class Fn>
void WithAnnotList(TRuzuvAduDoc& doc, int32_t key, Fn&& fn) {
    // The source pointer is read under the lock, and with a source the lock stays held until fn
    // has returned, because fn still resolves objects of that file. Without a source only the pool
    // is read and the lock is released early. The list dies with this call, so fn must copy out
    // what it wants to keep.
    ImportState& import = doc.Part<ImportState>();
    std::unique_lock<std::recursive_mutex> hold(import.ctxLock);
    PdfSourceDoc* source = import.ctx.source.get();
    if (!source) hold.unlock();
    ImportAnnotList list;
    ImportPageAnnotsWithAPT(source, &doc.Part<ImportedObjects>(), doc.content.pages,
                            doc.Part<Annotations>().table, doc.Part<GraphicsResources>().graphics.templates,
                            key, list);
    fn(list);
}

// The record that stands for listed annotation n: imported, not deleted,
// on the list's page, at its /Annots position.
const Annot* RecordOf(const std::vector<Annot>& annots, const ImportAnnotList& list, size_t n) {
    // A listed annotation may have no known position (-1), and then no record can be matched to
    // it.
    if (list.page < 0 || n >= list.orderKeys.size() || list.orderKeys[n] < 0) return nullptr;
    for (const Annot& a : annots)
        if (a.imported && !a.deleted && a.page == list.page && a.sourcePosition == list.orderKeys[n])
            return &a;
    return nullptr;
}

// The first record per /Annots position of the list's page, so a whole
// page finds its records in one pass.
std::unordered_map<int32_t, const Annot*> RecordsByPosition(const std::vector<Annot>& annots,
                                                            const ImportAnnotList& list) {
    // emplace keeps the first record of a position, which is the one RecordOf would return. The
    // pointers lead into annots, so the map must not outlive a change to that table.
    std::unordered_map<int32_t, const Annot*> found;
    if (list.page < 0) return found;
    for (const Annot& a : annots)
        if (a.imported && !a.deleted && a.page == list.page && a.sourcePosition >= 0)
            found.emplace(a.sourcePosition, &a);
    return found;
}

template <size_t N>
void ReadNumbers(const PdfImpRes& res, const IPtr<IPdfObj>& obj, std::array<double, N>& out) {
    IPtr<IPdfArray> array = res.DRArr(obj);
    // An array that is missing or too short leaves out as it was, so the defaults of ImportAnnotAP
    // stand; a longer one is read up to N numbers. An entry that is not a number counts as 0.
    if (!array || array->Count() < static_cast<int32_t>(N)) return;
    for (size_t i = 0; i < N; ++i) out[i] = PdfGetReal(res.DR(array->Items(static_cast<int32_t>(i))), 0);
}

// The appearance of dict, with record (may be null) overriding its flags
// and rectangle.
bool ExtractAP(const PdfImpRes& res, const IPtr<IPdfDict>& dict, const Annot* record, ImportAnnotAP& out) {
    out = ImportAnnotAP{};
    // Flags set on the record replace /F completely: a record whose flags are 0 shows an
    // annotation that the file hides. /F is consulted only when the record sets none.
    if (record && record->hasFlags && FlagsHide(record->flags)) return false;
    if (!record || !record->hasFlags) {
        if (dict->HasKey("F") && FlagsHide(PdfGetInt(res.DR(dict->Get("F")), 0))) return false;
    }
    // Only the target rectangle changes. PlaceAppearanceH later fits the appearance box to it, so
    // moving or resizing needs no change to the content.
    const bool moved = record && record->rectSet;
    IPtr<IPdfObj> ap;
    if (!ResolveImportAnnotAPNH(&res, dict, ap)) {
        // A synthesised appearance brings its own box and rect, keeps the default matrix and has
        // no resources, so the reading below is skipped for it.
        if (!SynthesizeImportAnnotAPH(&res, dict, out.content, out.bbox, out.rect)) return false;
        if (moved) out.rect = record->rect;
        return true;
    }
    IPtr<IPdfStreamObj> stream = res.DRStream(ap);
    if (!stream) return false;
    out.content = res.DecodeStream(ap);
    ReadNumbers(res, stream->Get("BBox"), out.bbox);
    ReadNumbers(res, stream->Get("Matrix"), out.matrix);
    ReadNumbers(res, dict->Get("Rect"), out.rect);
    if (moved) out.rect = record->rect;
    if (IPtr<IPdfDict> states = res.DRKeyDict(res.DRKeyDict(stream, "Resources"), "ExtGState")) {
        for (int32_t i = 0; i < states->Count(); ++i) {
            IPtr<IPdfDict> gs = res.DRDict(states->ValAt(i));
            if (!gs) continue;
            // These vectors run in parallel, one element each per state read, so every push here
            // needs its counterparts. The sets flags tell a state that gives an opacity of 1 from
            // one that says nothing and so leaves the current opacity alone.
            out.gsNames.push_back(states->KeyAt(i));
            out.blendNames.push_back(PdfGetName(gs->Get("BM")));
            out.fillAlphas.push_back(gs->HasKey("ca") ? PdfGetReal(res.DR(gs->Get("ca")), 1.0) : 1.0);
            out.strokeAlphas.push_back(gs->HasKey("CA") ? PdfGetReal(res.DR(gs->Get("CA")), 1.0) : 1.0);
            out.setsFillAlpha.push_back(gs->HasKey("ca"));
            out.setsStrokeAlpha.push_back(gs->HasKey("CA"));
            out.setsBlend.push_back(gs->HasKey("BM"));
        }
    }
    // Empty content draws nothing, and a box or rectangle without width or height gives no scale
    // to fit one to the other. Comparing with != lets corners in reversed order pass.
    return !out.content.empty() && out.bbox[2] != out.bbox[0] && out.bbox[3] != out.bbox[1] &&
           out.rect[2] != out.rect[0] && out.rect[3] != out.rect[1];
}

// The /Resources of the normal appearance stream of dict; null for a
// synthesised appearance.
IPtr<IPdfDict> APResources(const PdfImpRes& res, const IPtr<IPdfDict>& dict) {
    IPtr<IPdfObj> ap;
    if (!ResolveImportAnnotAPNH(&res, dict, ap)) return {};
    return res.DRKeyDict(res.DRStream(ap), "Resources");
}

bool IsImageStream(const PdfImpRes& res, const IPtr<IPdfObj>& value) {
    IPtr<IPdfStreamObj> stream = res.DRStream(value);
    return stream && PdfGetName(stream->Get("Subtype")) == "Image";
}

// Counts image streams only, so three entries of which one is a form give 2. AddOneAP uses this as
// the bound of the index it passes to ExtractImageFromXObjectDict.
int32_t CountAPImages(const PdfImpRes& res, const IPtr<IPdfDict>& resources) {
    IPtr<IPdfDict> xobjects = res.DRKeyDict(resources, "XObject");
    if (!xobjects) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < xobjects->Count(); ++i)
        if (IsImageStream(res, xobjects->ValAt(i))) ++count;
    return count;
}

using NameMap = std::map<std::string, std::string>;

// Shadings, colour spaces and patterns of an appearance are named by
// operators the appearance rewriter does not know (sh, cs, scn), so they
// are renamed as whole names wherever they stand.
void AddNamedResources(const PdfImpRes& res, const IPtr<IPdfDict>& resources, const std::string& prefix,
                       RenderBundle& bundle, NameMap& renamed) {
    if (IPtr<IPdfDict> shadings = res.DRKeyDict(resources, "Shading")) {
        for (int32_t i = 0; i < shadings->Count(); ++i) {
            const std::string key = shadings->KeyAt(i);
            ImportShadingOut out;
            // The map is shared by all three kinds of resource, because replacing a whole name can
            // give it only one new name: the first entry read under a name claims it. An entry
            // that cannot be read is left out of the map, so its name in the content stays
            // unchanged.
            if (key.empty() || renamed.count(key) || !ReadShadingObjH(&res, res.DR(shadings->ValAt(i)), out))
                continue;
            bundle.Shadings.push_back(ImportShadingRecord(std::move(out), prefix + key));
            renamed.emplace(key, prefix + key);
        }
    }
    if (IPtr<IPdfDict> spaces = res.DRKeyDict(resources, "ColorSpace")) {
        for (int32_t i = 0; i < spaces->Count(); ++i) {
            ImportColorSpaceOut out;
            if (!ReadImportColorSpaceEntryH(res, spaces, i, out) || out.name.empty() ||
                renamed.count(out.name))
                continue;
            RColorSpace cs = ImportColorSpaceRecord(out, prefix + out.name, bundle);
            // Takes the name from the finished record, so that content and bundle agree on it.
            renamed.emplace(out.name, cs.Name);
            bundle.ColorSpaces.push_back(std::move(cs));
        }
    }
    if (IPtr<IPdfDict> patterns = res.DRKeyDict(resources, "Pattern")) {
        for (int32_t i = 0; i < patterns->Count(); ++i) {
            ImportPatternOut out;
            if (!ReadImportPatternEntryH(res, patterns, i, out) || out.name.empty() ||
                renamed.count(out.name))
                continue;
            RPattern p;
            // Copied before the call because out is moved away in it.
            const std::string original = out.name;
            if (!ImportPatternRecord(std::move(out), prefix + original, bundle, p)) continue;
            renamed.emplace(original, p.Name);
            bundle.Patterns.push_back(std::move(p));
        }
    }
}

// Adds listed annotation i under number n; returns without a form when the
// appearance cannot be placed.
void AddOneAP(TRuzuvAduDoc& doc, int32_t key, const ImportAnnotList& list, size_t i, const Annot* record,
              int64_t n, RenderBundle& bundle, std::string& calls) {
    const PdfImpRes& res = list.res;
    const IPtr<IPdfDict>& dict = list.dicts[i];
    ImportAnnotAP ap;
    if (!ExtractAP(res, dict, record, ap)) return;
    // The number keeps annotations apart that use the same keys. For n = 7 the form is "__ZorAP7"
    // and its font F1 becomes "__ZorAPr7_F1"; the r keeps resource names distinct from form names.
    const std::string number = std::to_string(n);
    const std::string prefix = "__ZorAPr" + number + "_";
    const std::string formName = "__ZorAP" + number;
    NameMap states, images, fonts, named;

    for (size_t g = 0; g < ap.gsNames.size(); ++g) {
        const std::string& name = ap.gsNames[g];
        if (name.empty() || states.count(name)) continue;
        RGState state;
        state.Name = prefix + name;
        state.FillAlpha = ap.fillAlphas[g];
        state.StrokeAlpha = ap.strokeAlphas[g];
        state.BlendMode = BlendOrdOfName(ap.blendNames[g]);
        state.SetsFillAlpha = ap.setsFillAlpha[g];
        state.SetsStrokeAlpha = ap.setsStrokeAlpha[g];
        state.SetsBlendMode = ap.setsBlend[g];
        states.emplace(name, state.Name);
        bundle.GStates.push_back(std::move(state));
    }

    const IPtr<IPdfDict> resources = APResources(res, dict);
    if (IPtr<IPdfDict> xobjects = res.DRKeyDict(resources, "XObject")) {
        // Takes every image of the dictionary, whether or not the content draws it.
        const int32_t count = CountAPImages(res, resources);
        for (int32_t j = 0; j < count; ++j) {
            RImage image;
            if (!ExtractImageFromXObjectDict(res, xobjects, j, image)) continue;
            // A stencil mask carries its coverage in Alpha and no samples.
            if (image.Name.empty() || (image.Stencil ? image.Alpha.empty() : image.Pixels.empty())) continue;
            if (images.count(image.Name)) continue;
            // Multiplied in 64 bits, since 70000 by 70000 is 4,900,000,000 and does not fit in 32.
            // An Alpha that does not have exactly one element per pixel is dropped, so later code
            // can index it by pixel.
            const uint64_t pixels = static_cast<uint64_t>(std::max(image.Width, 0)) *
                                    static_cast<uint64_t>(std::max(image.Height, 0));
            if (image.Alpha.size() != pixels) image.Alpha.clear();
            const std::string source = image.Name;
            image.Name = prefix + source;
            images.emplace(source, image.Name);
            bundle.Images.push_back(std::move(image));
        }
    }

    if (IPtr<IPdfDict> fontDict = res.DRKeyDict(resources, "Font")) {
        // AddImportFontDictH appends to the bundle, so the fonts from this index on are the ones
        // of this appearance, and only those are renamed.
        const size_t before = bundle.Fonts.size();
        AddImportFontDictH(res, fontDict, bundle);
        for (size_t f = before; f < bundle.Fonts.size(); ++f) {
            RFont& font = bundle.Fonts[f];
            if (font.Name.empty() || fonts.count(font.Name)) continue;
            std::string name = prefix + font.Name;
            fonts.emplace(font.Name, name);
            font.Name = std::move(name);
        }
    }
    if (resources) AddNamedResources(res, resources, prefix, bundle, named);

    // A failed placement ends here with no form and no call. Records entered above remain in the
    // bundle and still count towards the bytes spent on the page.
    const std::optional<AppearancePlacement> placed = PlaceAppearanceH(ap.bbox, ap.matrix, ap.rect);
    if (!placed) return;

    RForm form;
    form.Name = formName;
    // Fonts, states and images are renamed first by the rewriter that knows their operators; the
    // names of the other resources follow one at a time.
    form.Content = RemapAPResourceNamesH(ap.content, fonts, states, images);
    for (const auto& [from, to] : named) form.Content = ReplaceFormRefH(form.Content, from, to);
    form.BBox = ap.bbox;
    form.Matrix = ap.matrix;
    form.SourcePage = 0;
    form.SourceFormIndex = -1;

    // Forms the appearance draws come with resources of their own, gathered
    // as those of a page's forms are; the appearance's own images and fonts
    // are entered above.
    const size_t k = bundle.Forms.size();
    // The form is addressed by index from here on, because entering nested forms can append to
    // Forms and move its elements.
    bundle.Forms.push_back(std::move(form));
    if (resources) {
        ImportFormPrivateRes nested;
        // Runs on the rewritten content, where the names of nested forms still stand as the file
        // gave them, since none of the maps above holds forms. Depth 0 treats the appearance like
        // a form taken from a page.
        HarvestFormPrivateResH(&doc, res, resources, bundle.Forms[k].Content, nested, 0, list.pool);
        nested.FontDict = nullptr;
        nested.Images.clear();
        nested.GStates.clear();
        // Names the appearance maps itself stay its own.
        std::erase_if(nested.Forms,
                      [&](const ImportFormPrivateRes::Fm& fm) { return images.count(fm.form.name); });
        if (!nested.Forms.empty()) {
            bundle.Forms[k].PrivateResAttached = true;
            AttachFormPrivateResH(&doc, key, bundle, k, nested);
        }
    }

    // Appended last, so a call is written only for a form that is already in the bundle.
    AppendPlacedFormCallH(calls, *placed, formName, 15, false);
}

// What one page's appearances may add to a bundle: every annotation decodes
// its own appearance, images and fonts, so many annotations that share one
// large appearance would otherwise multiply it without bound.
constexpr uint64_t kMaxPageAPBytes = uint64_t{512} << 20;

// Record counts of a bundle at one moment. Comparing them later finds what was added, which relies
// on records being appended and never inserted or removed in between.
struct BundleSizes {
    size_t images, fonts, forms;
};

BundleSizes SizesOf(const RenderBundle& bundle) {
    return {bundle.Images.size(), bundle.Fonts.size(), bundle.Forms.size()};
}

// Bytes of the records appended since before.
uint64_t AddedBytes(const RenderBundle& bundle, const BundleSizes& before) {
    // Counts decoded sizes, which can be far larger than the streams in the file. Resources that
    // nested forms append to these vectors are included.
    uint64_t bytes = 0;
    for (size_t i = before.images; i < bundle.Images.size(); ++i)
        bytes += bundle.Images[i].Pixels.size() + bundle.Images[i].Alpha.size();
    for (size_t i = before.fonts; i < bundle.Fonts.size(); ++i) {
        // Program bytes are shared between records. Outlines may be shared
        // too (fonts kept by the memo); counting them keeps the bound safe.
        const RFont& font = bundle.Fonts[i];
        for (const std::string& proc : font.Type3Procs) bytes += proc.size();
        for (const auto& glyph : font.Glyphs)
            for (const auto& contour : glyph) bytes += contour.size() * sizeof(contour[0]);
    }
    for (size_t i = before.forms; i < bundle.Forms.size(); ++i) bytes += bundle.Forms[i].Content.size();
    return bytes;
}

// True for the /Text subtype, the sticky note annotation, and not for annotations that merely
// contain text. An n past the end gives false.
bool IsText(const ImportAnnotList& list, size_t n) {
    return n < list.dicts.size() && PdfGetName(list.res.DR(list.dicts[n]->Get("Subtype"))) == "Text";
}

// Indexes come from callers and are checked against the list just built, which may be shorter than
// the one they were counted in.
bool ValidIndex(const ImportAnnotList& list, int32_t n) {
    return n >= 0 && static_cast<size_t>(n) < list.dicts.size() && (list.live || list.pool);
}

}  // namespace

// An override replaces /F rather than adding to it. Without an override, a missing res or dict
// counts as flags 0, which is displayed.
bool AnnotNotDisplayedH(const PdfImpRes* res, const IPtr<IPdfDict>& dict, bool hasOverride,
                        int32_t overrideFlags) {
    int64_t flags = 0;
    if (hasOverride)
        flags = overrideFlags;
    else if (res && dict)
        flags = PdfGetInt(res->DR(dict->Get("F")), 0);
    return FlagsHide(flags);
}

// /N is either the stream itself or a dictionary of streams by state, as check boxes have. ap is
// null whenever the result is false.
bool ResolveImportAnnotAPNH(const PdfImpRes* res, const IPtr<IPdfDict>& dict, IPtr<IPdfObj>& ap) {
    ap = nullptr;
    if (!res || !dict) return false;
    IPtr<IPdfDict> appearances = res->DRKeyDict(dict, "AP");
    if (!appearances) return false;
    IPtr<IPdfObj> normal = res->DRKey(appearances, "N");
    if (!normal) return false;
    if (IPtr<IPdfStreamObj> stream = DynamicIPtrCast<IPdfStreamObj>(normal)) {
        ap = stream;
        return true;
    }
    IPtr<IPdfDict> states = DynamicIPtrCast<IPdfDict>(normal);
    if (!states) return false;
    std::string state = PdfGetName(dict->Get("AS"));
    // Without /AS the state is Off. An /N holding only On then yields no appearance, whereas /AS
    // Yes with the same /N falls back to On.
    if (state.empty()) state = "Off";
    IPtr<IPdfObj> chosen = res->DRKey(states, state);
    // The off look that /N lacks is no look at all; any other state that
    // is missing falls back to the first one.
    if (!chosen && state != "Off" && states->Count() > 0) chosen = res->DR(states->ValAt(0));
    if (!DynamicIPtrCast<IPdfStreamObj>(chosen)) return false;
    ap = chosen;
    return true;
}

// An open import file takes precedence over the pool, even when its list turns out empty. A
// rejected key leaves out in its default state.
void ImportPageAnnotsWithAPT(PdfSourceDoc* source, const ImportedObjects* pool,
                             const std::vector<std::unique_ptr<TRuzuvAduPage>>& pages,
                             const std::vector<Annot>& annots, const std::vector<TemplateEntry>& templates,
                             int32_t key, ImportAnnotList& out) {
    out = ImportAnnotList{};
    int32_t sourcePage = -1, docPage = -1;
    if (!ResolveAnnotKey(pages, templates, key, sourcePage, docPage)) return;
    if (source)
        ListLive(*source, pages, annots, templates, sourcePage, docPage, out);
    else if (pool)
        ListPool(*pool, pages, annots, templates, sourcePage, docPage, out);
}

// Counts listed annotations, not drawable results: GetImportPageAnnotAPH can still return false
// for an index below this count, for example when the appearance has an empty box.
int32_t GetImportPageAnnotAPCountH(TRuzuvAduDoc& doc, int32_t key) {
    int32_t count = 0;
    WithAnnotList(doc, key, [&](const ImportAnnotList& list) {
        count = static_cast<int32_t>(std::min<size_t>(list.dicts.size(), INT32_MAX));
    });
    return count;
}

bool ImportPageAnnotIsTextH(TRuzuvAduDoc& doc, int32_t key, int32_t n) {
    bool text = false;
    WithAnnotList(doc, key, [&](const ImportAnnotList& list) {
        text = n >= 0 && IsText(list, static_cast<size_t>(n));
    });
    return text;
}

// False for an index out of range and for an appearance ExtractAP turns down; in the second case
// out may already be partly filled.
bool GetImportPageAnnotAPH(TRuzuvAduDoc& doc, int32_t key, int32_t n, ImportAnnotAP& out) {
    out = ImportAnnotAP{};
    bool ok = false;
    WithAnnotList(doc, key, [&](const ImportAnnotList& list) {
        if (!ValidIndex(list, n)) return;
        const auto at = static_cast<size_t>(n);
        ok = ExtractAP(list.res, list.dicts[at], RecordOf(doc.Part<Annotations>().table, list, at), out);
    });
    return ok;
}

int32_t GetImportAnnotAPImageCountH(TRuzuvAduDoc& doc, int32_t key, int32_t n) {
    int32_t count = 0;
    WithAnnotList(doc, key, [&](const ImportAnnotList& list) {
        if (ValidIndex(list, n))
            count = CountAPImages(list.res, APResources(list.res, list.dicts[static_cast<size_t>(n)]));
    });
    return count;
}

// j runs over the images that GetImportAnnotAPImageCountH counts for the same annotation. A
// synthesised appearance has no /XObject and so gives false.
bool GetImportAnnotAPImageH(TRuzuvAduDoc& doc, int32_t key, int32_t n, int32_t j, RImage& out) {
    out = RImage{};
    bool ok = false;
    WithAnnotList(doc, key, [&](const ImportAnnotList& list) {
        if (!ValidIndex(list, n)) return;
        IPtr<IPdfDict> resources = APResources(list.res, list.dicts[static_cast<size_t>(n)]);
        IPtr<IPdfDict> xobjects = list.res.DRKeyDict(resources, "XObject");
        ok = xobjects && ExtractImageFromXObjectDict(list.res, xobjects, j, out);
    });
    return ok;
}

IPtr<IPdfDict> GetImportAnnotAPFontDictH(TRuzuvAduDoc& doc, int32_t key, int32_t n) {
    IPtr<IPdfDict> fonts;
    WithAnnotList(doc, key, [&](const ImportAnnotList& list) {
        if (ValidIndex(list, n))
            fonts = list.res.DRKeyDict(APResources(list.res, list.dicts[static_cast<size_t>(n)]), "Font");
    });
    return fonts;
}

// Popup annotations and appearances that cannot be extracted are left out, so positions in out do
// not match the index n of the functions above.
void ListImportPageAnnotAPsH(TRuzuvAduDoc& doc, int32_t key, std::vector<ImportAnnotAPWithRes>& out) {
    out.clear();
    WithAnnotList(doc, key, [&](const ImportAnnotList& list) {
        if (!list.live && !list.pool) return;
        const auto records = RecordsByPosition(doc.Part<Annotations>().table, list);
        uint64_t spent = 0;
        for (size_t i = 0; i < list.dicts.size() && spent <= kMaxPageAPBytes; ++i) {
            const IPtr<IPdfDict>& dict = list.dicts[i];
            if (PdfGetName(list.res.DR(dict->Get("Subtype"))) == "Popup") continue;
            const Annot* record = nullptr;
            if (const int32_t k = list.orderKeys[i]; k >= 0) {
                const auto found = records.find(k);
                if (found != records.end()) record = found->second;
            }
            ImportAnnotAPWithRes entry;
            if (!ExtractAP(list.res, dict, record, entry.ap)) continue;
            // Only content is counted, since images and fonts are not decoded here; the entry just
            // refers to their dictionary.
            spent += entry.ap.content.size();
            entry.resources = APResources(list.res, dict);
            entry.pool = list.pool;
            entry.dict = dict.get();
            out.push_back(std::move(entry));
        }
    });
}

// Returns the number of listed annotations, not of placed ones, so that a caller can advance start
// by it. With start 3 and four listed the numbers are 3 to 6 and the next free one is 7, even if
// some were skipped.
int32_t AddImportPageAnnotAP(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle, std::string& content,
                             int32_t start) {
    if (!doc) return 0;
    int32_t listed = 0;
    // One listing serves the whole page: listing again per annotation would
    // make a page of many annotations quadratic.
    WithAnnotList(*doc, key, [&](const ImportAnnotList& list) {
        listed = static_cast<int32_t>(std::min<size_t>(list.dicts.size(), INT32_MAX));
        if (!list.live && !list.pool) return;
        const auto records = RecordsByPosition(doc->Part<Annotations>().table, list);
        std::string calls;
        uint64_t spent = 0;
        // The limit is tested before each annotation, so the one that crosses it is still added
        // whole: after 500 MiB a further 20 MiB is accepted, and the loop then stops at 520.
        for (size_t i = 0; i < list.dicts.size() && spent <= kMaxPageAPBytes; ++i) {
            if (bundle.HideTextAnnots && IsText(list, i)) continue;
            const BundleSizes before = SizesOf(bundle);
            const Annot* record = nullptr;
            if (const int32_t k = list.orderKeys[i]; k >= 0) {
                const auto found = records.find(k);
                if (found != records.end()) record = found->second;
            }
            // The number comes from the list position, so a skipped text annotation leaves a gap
            // and never shifts the names of those after it.
            AddOneAP(*doc, key, list, i, record, int64_t{start} + static_cast<int64_t>(i), bundle, calls);
            spent += AddedBytes(bundle, before);
        }
        // With no call to add, the page content stays exactly as it was. Otherwise the calls go
        // after it in list order, so annotations paint over the page and later ones over earlier
        // ones.
        if (!calls.empty()) {
            // Appearances are drawn in the page's own space: a page content
            // that leaves a transformation or a colour behind must not move
            // or tint them.
            if (!content.empty()) content = "q\n" + content + "\nQ";
            content += '\n';
            content += calls;
        }
    });
    return listed;
}

}  // namespace zorva

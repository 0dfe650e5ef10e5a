/*
 * Gives forms of imported pages resources of their own, so that equal names in different forms do
 * not meet. A harvest walks a form's resource dictionary, guided by what the content seems to use,
 * into a tree of records with children for nested forms, mask groups and pattern cells. Attaching
 * then moves these records into the bundle under prefixed names, rewrites the content to match and
 * goes down the tree. A budget of forms and bytes bounds each harvest, and the PrivateResAttached
 * flag keeps a form from being handled twice.
 */
#include "render/assembly/import_form_private_res.h"

#include <map>
#include <utility>

#include "document/doc.h"
#include "foundation/pdf_chars.h"
#include "import/import_state.h"
#include "import/object_importer.h"
#include "render/assembly/import_page_fonts.h"
#include "render/assembly/import_page_keys.h"
#include "render/assembly/import_page_shadings.h"
#include "render/assembly/resource_name_rewrite.h"
#include "render/image_xobject.h"

namespace zorva {

namespace {

// Nested forms are followed this deep; a form that draws itself, or a
// cycle of forms, ends here.
constexpr int kMaxNestingDepth = 8;

bool IsSpace(char c) { return IsPdfWhitespace(static_cast<uint8_t>(c)); }
bool IsDelimiter(char c) { return IsPdfDelimiter(static_cast<uint8_t>(c)); }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts any run of digits, signs and dots without checking that it forms a number; the scanner
// only needs to tell operands of this kind from operators.
bool IsNumberToken(std::string_view token) {
    for (char c : token)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    return true;
}

// The name as the content writes it, its #xx escapes decoded; any other
// '#' stays.
std::string DecodeName(std::string_view raw) {
    std::string name;
    name.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // Both digits must lie inside the name: "A#42" gives 4 * 16 + 2 = 66, so "AB", while "A#4"
        // is kept as written.
        if (raw[i] == '#' && i + 2 < raw.size()) {
            const int hi = HexValue(raw[i + 1]), lo = HexValue(raw[i + 2]);
            if (hi >= 0 && lo >= 0) {
                name.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        name.push_back(raw[i]);
    }
    return name;
}

// Declared ahead because Harvest and HarvestForm call each other for nested forms.
void Harvest(TRuzuvAduDoc* doc, const PdfImpRes& ctx, bool usePool, const IPtr<IPdfDict>& resources,
             std::string_view content, ImportFormPrivateRes& out, int depth, HarvestBudget& budget);

// Tells whether renaming a shading by its bare name would also hit a resource of another kind in
// the same dictionary. With patternsRenamed set, a pattern of that key does not count as a clash.
bool SharesKeyWithUnrenamedKind(const PdfImpRes& ctx, const IPtr<IPdfDict>& resources, const std::string& key,
                                bool patternsRenamed = false) {
    for (const char* kind : {"Pattern", "ColorSpace", "Properties"}) {
        if (patternsRenamed && kind == std::string_view("Pattern")) continue;
        if (IPtr<IPdfDict> d = ctx.DRKeyDict(resources, kind); d && d->Get(key)) return true;
    }
    return false;
}

// Patterns are named only before scn and SCN; without those the content
// uses none.
bool UsesPatterns(std::string_view content) {
    return content.find("scn") != std::string_view::npos || content.find("SCN") != std::string_view::npos;
}

void HarvestImage(const PdfImpRes& ctx, const IPtr<IPdfDict>& xobjects, int32_t index,
                  ImportFormPrivateRes& out, HarvestBudget& budget) {
    RImage image;
    if (!ExtractImageFromXObjectDict(ctx, xobjects, index, image)) return;
    if (image.Width <= 0 || image.Height <= 0) return;
    // A stencil mask carries its coverage in Alpha and no samples.
    if (image.Stencil ? image.Alpha.empty() : image.Pixels.empty()) return;
    // Multiplied in 64 bits, since 65536 by 65536 would already overflow 32. Alpha that does not
    // hold one byte per pixel is dropped and the samples are kept.
    const uint64_t pixels = static_cast<uint64_t>(image.Width) * static_cast<uint64_t>(image.Height);
    if (!image.Stencil && image.Alpha.size() != pixels) image.Alpha.clear();
    if (!budget.Take(image.Pixels.size() + image.Alpha.size())) return;
    out.Images.push_back(std::move(image));
}

void HarvestForm(TRuzuvAduDoc* doc, const PdfImpRes& ctx, bool usePool, const std::string& key,
                 const IPtr<IPdfStreamObj>& stream, ImportFormPrivateRes& out, int depth,
                 HarvestBudget& budget) {
    // A form that is empty or does not fit the byte budget is left out entirely, so its name stays
    // unrenamed in the content that draws it.
    if (budget.forms == 0) return;
    ImportFormPrivateRes::Fm fm;
    fm.form.name = key;
    ReadFormStreamH(&ctx, stream, fm.form);
    if (fm.form.content.empty() || !budget.Take(fm.form.content.size())) return;
    --budget.forms;
    // The form itself is kept at any depth; only its resources stop being followed. Harvesting
    // from depth 0, forms found at depth 7 still get a child harvested at depth 8, and forms found
    // there get none.
    if (depth < kMaxNestingDepth) {
        if (IPtr<IPdfDict> own = ctx.DRKeyDict(stream, "Resources")) {
            fm.Child = std::make_unique<ImportFormPrivateRes>();
            Harvest(doc, ctx, usePool, own, fm.form.content, *fm.Child, depth + 1, budget);
        }
    }
    out.Forms.push_back(std::move(fm));
}

void Harvest(TRuzuvAduDoc* doc, const PdfImpRes& ctx, bool usePool, const IPtr<IPdfDict>& resources,
             std::string_view content, ImportFormPrivateRes& out, int depth, HarvestBudget& budget) {
    if (!doc || !resources) return;
    // Only the font dictionary is kept here; the fonts are read when the record is attached, so
    // the choice between pool and open file has to travel with the record.
    out.UsePool = usePool;
    // A plain byte search: fonts are taken even when "Tf" stands only in a
    // string, which costs a font read at worst.
    if (content.find("Tf") != std::string_view::npos) out.FontDict = ctx.DRKeyDict(resources, "Font");
    // A form taken straight from a page had its graphics states entered
    // with the form itself.
    if (depth > 0 && content.find("gs") != std::string_view::npos) {
        if (IPtr<IPdfDict> states = ctx.DRKeyDict(resources, "ExtGState")) {
            for (int32_t j = 0; j < states->Count(); ++j) {
                ImportExtGStateOut entry;
                if (!FillExtGStateEntryH(&ctx, states, j, entry)) continue;
                // Stays null when the state has no mask resources or content, the depth is reached
                // or the budget is spent. The state is kept all the same.
                std::unique_ptr<ImportFormPrivateRes> mask;
                // A mask group is one more level of nesting, and counts as
                // a form against the budget.
                if (entry.maskResources && !entry.content.empty() && depth < kMaxNestingDepth &&
                    budget.forms > 0 && budget.Take(entry.content.size())) {
                    --budget.forms;
                    mask = std::make_unique<ImportFormPrivateRes>();
                    Harvest(doc, ctx, usePool, entry.maskResources, entry.content, *mask, depth + 1, budget);
                }
                // Both vectors grow together, with a null where there is no mask, because
                // attaching pairs them by index.
                out.GStates.push_back(std::move(entry));
                out.GStateMasks.push_back(std::move(mask));
            }
        }
    }
    if (content.find("sh") != std::string_view::npos) {
        if (IPtr<IPdfDict> shadings = ctx.DRKeyDict(resources, "Shading")) {
            for (int32_t j = 0; j < shadings->Count(); ++j) {
                // Shadings are renamed wherever their name stands; one that
                // shares its key with a kind that stays under its own name
                // is left to the page's.
                if (SharesKeyWithUnrenamedKind(ctx, resources, shadings->KeyAt(j), UsesPatterns(content)))
                    continue;
                ImportShadingOut read;
                // An entry that cannot be read or does not fit the budget is passed over alone;
                // later, smaller ones may still be taken.
                if (!ReadShadingObjH(&ctx, ctx.DR(shadings->ValAt(j)), read)) continue;
                if (!budget.Take(read.mesh.MeshData.size() + read.ramp.size())) continue;
                out.Shadings.push_back(ImportShadingRecord(std::move(read), shadings->KeyAt(j)));
            }
        }
    }
    if (UsesPatterns(content)) {
        if (IPtr<IPdfDict> patterns = ctx.DRKeyDict(resources, "Pattern")) {
            for (int32_t j = 0; j < patterns->Count(); ++j) {
                // Renamed wherever their name stands, as shadings are, so a
                // key that another kind, or a colour space family, also goes
                // by is left to the page's. Plotting programs fill each facet
                // of a surface from a pattern of the facet's own form.
                const std::string key = patterns->KeyAt(j);
                // These names also stand as operands of cs and CS. Renaming a pattern called
                // "Pattern" would turn "/Pattern cs" into a colour space that does not exist.
                if (key.empty() || key == "Pattern" || key.rfind("Device", 0) == 0) continue;
                bool shared = false;
                for (const char* kind : {"ColorSpace", "Properties", "Shading", "XObject", "Font", "ExtGState"})
                    if (IPtr<IPdfDict> d = ctx.DRKeyDict(resources, kind); d && d->Get(key)) shared = true;
                if (shared) continue;
                ImportPatternOut read;
                if (!ReadImportPatternEntryH(ctx, patterns, j, read)) continue;
                // A pattern of type 1 paints by its content stream, so without one there is
                // nothing to keep.
                if (read.patternType == 1 && read.content.empty()) continue;
                if (!budget.Take(read.content.size() + read.shading.mesh.MeshData.size() +
                                 read.shading.ramp.size()))
                    continue;
                // A cell's own resources are one more level of nesting.
                std::unique_ptr<ImportFormPrivateRes> cell;
                // The pattern's dictionary is looked up again to reach its own Resources, which
                // are followed for type 1 only. When depth or budget forbids that, the pattern is
                // kept with a null cell.
                IPtr<IPdfDict> dict = ctx.DRDict(ctx.DR(patterns->ValAt(j)));
                if (IPtr<IPdfDict> own =
                        dict && read.patternType == 1 ? ctx.DRKeyDict(dict, "Resources") : nullptr;
                    own && depth < kMaxNestingDepth && budget.forms > 0) {
                    --budget.forms;
                    cell = std::make_unique<ImportFormPrivateRes>();
                    Harvest(doc, ctx, usePool, own, read.content, *cell, depth + 1, budget);
                }
                read.name = key;
                // Pushed in step with PatternCells, whose entry at the same index belongs to this
                // pattern.
                out.Patterns.push_back(std::move(read));
                out.PatternCells.push_back(std::move(cell));
            }
        }
    }
    IPtr<IPdfDict> xobjects = ctx.DRKeyDict(resources, "XObject");
    if (!xobjects || xobjects->Count() <= 0) return;
    // XObjects are read only when the content draws them with Do, so large images that are merely
    // listed in shared resources cost nothing here.
    std::set<std::string> used;
    CollectContentDoNamesH(content, used);
    if (used.empty()) return;
    int32_t images = 0;
    for (int32_t i = 0; i < xobjects->Count(); ++i) {
        IPtr<IPdfStreamObj> stream = ctx.DRStream(xobjects->ValAt(i));
        if (!stream) continue;
        const std::string subtype = PdfGetName(ctx.DR(stream->Get("Subtype")));
        const std::string key = xobjects->KeyAt(i);
        if (subtype == "Image") {
            // The index counts image streams alone and goes up for unused ones too. With Fm1 (a
            // form), Im1 and Im2 in this order, Im2 is passed on as 1 even when Im1 is never
            // drawn.
            const int32_t index = images++;
            if (used.count(key)) HarvestImage(ctx, xobjects, index, out, budget);
        } else if (subtype == "Form" && used.count(key)) {
            HarvestForm(doc, ctx, usePool, key, stream, out, depth, budget);
        }
    }
}

// Finds form i of the page under key by its place in the alias list, then harvests it while the
// page's resources are available inside the callback. True means that the form and its Resources
// were found, even if nothing in them was taken; on false, out is left empty.
bool GetPrivateRes(TRuzuvAduDoc& doc, int32_t key, int32_t i, ImportFormPrivateRes& out,
                   HarvestBudget& budget) {
    out = ImportFormPrivateRes{};
    bool found = false;
    WithImportPageResources(doc, key, [&](const ImportPageResources* source) {
        if (!source) return;
        const PdfImpRes& ctx = source->context;
        std::vector<std::string> names;
        ImportPageFormAliasesH(ctx, source->resources, names);
        if (i < 0 || static_cast<size_t>(i) >= names.size()) return;
        IPtr<IPdfStreamObj> stream = ctx.DRStream(
            ctx.DRKey(ctx.DRKeyDict(source->resources, "XObject"), names[static_cast<size_t>(i)]));
        if (!stream) return;
        IPtr<IPdfDict> resources = ctx.DRKeyDict(stream, "Resources");
        if (!resources) return;
        // Keys of the open import file read through it; every other key
        // through the pool.
        const bool usePool = key < -1 || !ImportStateOf(doc).IsOpen();
        Harvest(&doc, ctx, usePool, resources, ctx.DecodeStream(stream), out, 0, budget);
        found = true;
    });
    return found;
}

}  // namespace

// Scans content token by token and adds to names, without clearing it, each name that Do takes as
// its operand. "/Fm0 Do (/Im1 Do) Tj" adds only Fm0, as strings and comments are skipped whole.
void CollectContentDoNamesH(std::string_view text, std::set<std::string>& names) {
    std::string last;
    bool pending = false;
    const size_t n = text.size();
    size_t p = 0;
    while (p < n) {
        const char c = text[p];
        if (IsSpace(c)) {
            ++p;
        } else if (c == '%') {
            while (p < n && text[p] != '\r' && text[p] != '\n') ++p;
        } else if (c == '(') {
            // Starts at 0 because the loop reads the opening parenthesis itself: "(a(b)c)" runs
            // through 1, 2, 1 and 0, and ends there.
            int nesting = 0;
            while (p < n) {
                const char s = text[p++];
                if (s == '\\') {
                    // The escaped character is passed over, so "\)" does not close the string nor
                    // "\(" open a level.
                    if (p < n) ++p;
                } else if (s == '(') {
                    ++nesting;
                } else if (s == ')' && --nesting == 0) {
                    break;
                }
            }
            // A string between a name and Do means that the name is not the operand of Do.
            pending = false;
        } else if (c == '/') {
            const size_t start = ++p;
            while (p < n && !IsSpace(text[p]) && !IsDelimiter(text[p])) ++p;
            last = DecodeName(text.substr(start, p - start));
            pending = true;
        } else if (c == '<') {
            if (p + 1 < n && text[p + 1] == '<') {
                // Only the brackets are skipped; the dictionary's keys and values then go through
                // the scanner as ordinary tokens.
                p += 2;
            } else {
                while (p < n && text[p] != '>') ++p;
                if (p < n) ++p;
                pending = false;
            }
        } else if (IsDelimiter(c)) {
            ++p;
        } else {
            const size_t start = p;
            while (p < n && !IsSpace(text[p]) && !IsDelimiter(text[p])) ++p;
            const std::string_view token = text.substr(start, p - start);
            if (token == "Do") {
                // The name must still be pending, so a second Do without a new name adds nothing.
                if (pending && !last.empty()) names.insert(last);
                pending = false;
            } else if (!IsNumberToken(token)) {
                // Any other operator uses up the name before it: in "/F1 12 Tf Do" the number
                // leaves F1 pending, but Tf ends it.
                pending = false;
            }
        }
    }
}

void HarvestFormPrivateResH(TRuzuvAduDoc* doc, const PdfImpRes& ctx, const IPtr<IPdfDict>& resources,
                            std::string_view content, ImportFormPrivateRes& out, int depth, bool usePool) {
    // A fresh budget for each call, unlike HarvestReferencedFormPrivateRes, where one budget
    // covers all forms of the bundle.
    HarvestBudget budget;
    Harvest(doc, ctx, usePool, resources, content, out, depth, budget);
}

bool GetImportPageFormPrivateResH(TRuzuvAduDoc& doc, int32_t key, int32_t i, ImportFormPrivateRes& out) {
    HarvestBudget budget;
    return GetPrivateRes(doc, key, i, out, budget);
}

// Consumes record: most entries are moved into the bundle. Form k and everything else in the
// bundle is addressed by index throughout, because the lists grow here and in the recursive calls,
// and a reference held across that could dangle.
void AttachFormPrivateResH(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle, size_t k,
                           ImportFormPrivateRes& record) {
    if (k >= bundle.Forms.size()) return;
    // The form's position makes the prefix unique: F1 becomes "__ZorFmP3_F1" for form 3 and
    // "__ZorFmP7_F1" for form 7.
    const std::string prefix = "__ZorFmP" + std::to_string(k) + "_";
    std::map<std::string, std::string> fonts, states, xobjects;
    std::vector<std::pair<size_t, std::unique_ptr<ImportFormPrivateRes>>> nested;

    if (record.FontDict && doc) {
        // The fonts are appended under their own names first; those from this position on belong
        // to the form and get the prefix. Fonts already in the bundle are not touched.
        const size_t before = bundle.Fonts.size();
        FillImportPageFontsH(*doc, key, bundle, record.FontDict, record.UsePool);
        for (size_t i = before; i < bundle.Fonts.size(); ++i) {
            RFont& font = bundle.Fonts[i];
            if (font.Name.empty() || fonts.count(font.Name)) continue;
            std::string name = prefix + font.Name;
            fonts.emplace(font.Name, name);
            font.Name = std::move(name);
        }
    }
    std::vector<std::pair<size_t, ImportFormPrivateRes*>> masks;
    for (size_t j = 0; j < record.GStates.size(); ++j) {
        const ImportFormPrivateRes::Gs& entry = record.GStates[j];
        if (entry.name.empty() || states.count(entry.name)) continue;
        std::string name = prefix + entry.name;
        // The mask is noted with the position its state is about to take, which relies on
        // AddImportGStateH appending at the end. This must stay before that call.
        if (j < record.GStateMasks.size() && record.GStateMasks[j])
            masks.emplace_back(bundle.GStates.size(), record.GStateMasks[j].get());
        AddImportGStateH(entry, name, bundle);
        states.emplace(entry.name, std::move(name));
    }
    std::map<std::string, std::string> shadings;
    for (RShading& shading : record.Shadings) {
        if (shading.Name.empty() || shadings.count(shading.Name)) continue;
        std::string name = prefix + shading.Name;
        shadings.emplace(shading.Name, name);
        shading.Name = std::move(name);
        bundle.Shadings.push_back(std::move(shading));
    }
    std::map<std::string, std::string> patterns;
    std::vector<std::pair<size_t, ImportFormPrivateRes*>> cells;
    for (size_t j = 0; j < record.Patterns.size(); ++j) {
        ImportPatternOut& entry = record.Patterns[j];
        if (entry.name.empty() || patterns.count(entry.name)) continue;
        std::string name = prefix + entry.name;
        // Copied because entry is moved from in the next call, while the old name is still needed
        // as the key of the map.
        const std::string from = entry.name;
        RPattern p;
        // A pattern that is declined gets no entry in the map, so the content keeps its name
        // unchanged.
        if (!ImportPatternRecord(std::move(entry), name, bundle, p)) continue;
        // The position is read after ImportPatternRecord, which is handed the bundle itself, and
        // right before the pattern is pushed.
        if (j < record.PatternCells.size() && record.PatternCells[j])
            cells.emplace_back(bundle.Patterns.size(), record.PatternCells[j].get());
        bundle.Patterns.push_back(std::move(p));
        patterns.emplace(from, std::move(name));
    }
    // Images and forms share one map since Do draws both from the same XObject names; if both held
    // a name, the image, entered first, would win.
    for (ImportFormPrivateRes::Img& image : record.Images) {
        if (image.Name.empty() || xobjects.count(image.Name)) continue;
        std::string name = prefix + image.Name;
        xobjects.emplace(image.Name, name);
        image.Name = std::move(name);
        bundle.Images.push_back(std::move(image));
    }
    for (ImportFormPrivateRes::Fm& fm : record.Forms) {
        if (fm.form.name.empty() || xobjects.count(fm.form.name)) continue;
        RForm form;
        form.Name = prefix + fm.form.name;
        form.Content = std::move(fm.form.content);
        form.BBox = fm.form.bbox;
        form.Matrix = fm.form.matrix;
        form.IsGroup = fm.form.isGroup;
        form.Isolated = fm.form.isolated;
        form.Knockout = fm.form.knockout;
        form.GroupColorSpace = std::move(fm.form.groupColorSpace);
        form.SourcePage = 0;
        // A negative index together with the flag keeps HarvestReferencedFormPrivateRes from
        // looking this form up on a page; its resources come from the child record below.
        form.SourceFormIndex = -1;
        form.PrivateResAttached = true;
        xobjects.emplace(fm.form.name, form.Name);
        bundle.Forms.push_back(std::move(form));
        // Remembered by position and attached last, so that the child's names get the prefix of
        // the nested form's own place in the bundle.
        if (fm.Child) nested.emplace_back(bundle.Forms.size() - 1, std::move(fm.Child));
    }
    // The content is rewritten only now, when the maps are complete. Names that were not harvested
    // are missing from them and stay as they were.
    if (!fonts.empty() || !states.empty() || !xobjects.empty())
        bundle.Forms[k].Content = RemapAPResourceNamesH(bundle.Forms[k].Content, fonts, states, xobjects);
    // Shading names stand only before sh (and in inline image dictionaries,
    // which never hold them), so every use of one is renamed.
    for (const auto& [from, to] : shadings)
        bundle.Forms[k].Content = ReplaceFormRefH(bundle.Forms[k].Content, from, to);
    // Pattern names stand only before scn and SCN.
    for (const auto& [from, to] : patterns)
        bundle.Forms[k].Content = ReplaceFormRefH(bundle.Forms[k].Content, from, to);
    for (auto& [position, cell] : cells) {
        // As the cells of a page's patterns: the resources go to a form that
        // carries the cell content, which goes back renamed.
        RForm carrier;
        carrier.Name = "__ZorPatFm" + std::to_string(position);
        carrier.Content = bundle.Patterns[position].Content;
        carrier.PrivateResAttached = true;
        bundle.Forms.push_back(std::move(carrier));
        // Fixed before the recursive call, which may append further forms behind the carrier.
        const size_t c = bundle.Forms.size() - 1;
        AttachFormPrivateResH(doc, key, bundle, c, *cell);
        bundle.Patterns[position].Content = std::move(bundle.Forms[c].Content);
        // The carrier stays in the list as an empty form: removing it would shift the positions of
        // the forms appended after it.
        bundle.Forms[c].Content.clear();
    }
    // Masks wait until here because attaching one appends to the bundle's lists, the graphics
    // states included, whose positions noted above stay valid.
    for (auto& [g, mask] : masks) AttachSoftMaskResH(doc, key, bundle, g, *mask);
    // The tree below a record is at most as deep as the harvest went.
    for (auto& [position, child] : nested) AttachFormPrivateResH(doc, key, bundle, position, *child);
}

void HarvestSoftMaskResH(TRuzuvAduDoc* doc, const PdfImpRes& ctx, const IPtr<IPdfDict>& resources,
                         std::string_view content, ImportFormPrivateRes& out, bool usePool,
                         HarvestBudget& budget) {
    // Depth 1: the group's graphics states are its own, unlike those of a
    // form taken straight from a page.
    Harvest(doc, ctx, usePool, resources, content, out, 1, budget);
}

// Renames the resources of the mask content of state g by lending that content to a temporary
// form, so that AttachFormPrivateResH can serve forms and masks alike. A position past the end
// does nothing.
void AttachSoftMaskResH(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle, size_t g,
                        ImportFormPrivateRes& record) {
    if (g >= bundle.GStates.size()) return;
    // The resources are attached to a form that carries the mask content
    // under a name no content uses; the renamed content goes back to the
    // state.
    RForm carrier;
    carrier.Name = "__ZorSMFm" + std::to_string(g);
    carrier.Content = std::move(bundle.GStates[g].SoftMaskContent);
    carrier.PrivateResAttached = true;
    bundle.Forms.push_back(std::move(carrier));
    const size_t k = bundle.Forms.size() - 1;
    AttachFormPrivateResH(doc, key, bundle, k, record);
    // Both sides are looked up by index again, as the call may have reallocated Forms and GStates.
    bundle.GStates[g].SoftMaskContent = std::move(bundle.Forms[k].Content);
    bundle.Forms[k].Content.clear();
}

// With content given, only forms reachable from it through Do are handled; with null, every form
// in the bundle is. One budget covers them all, so forms reached after it is spent may get only
// part of their resources, or none.
void HarvestReferencedFormPrivateRes(TRuzuvAduDoc* doc, RenderBundle& bundle, const std::string* content) {
    if (!doc) return;
    std::set<std::string> used;
    if (content) CollectContentDoNamesH(*content, used);
    std::vector<bool> visited(bundle.Forms.size(), false);
    HarvestBudget budget;
    // Repeats until a pass marks no form, since a form may be drawn by one that stands later. For
    // forms B, A and content that draws A, which draws B, the first pass skips B and marks A, the
    // second marks B and the third ends the loop.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < bundle.Forms.size(); ++i) {
            // Attaching appends forms, so the marks have to catch up before index i is read.
            if (visited.size() < bundle.Forms.size()) visited.resize(bundle.Forms.size(), false);
            if (visited[i]) continue;
            if (content) {
                if (!used.count(bundle.Forms[i].Name)) continue;
                // Read before attaching rewrites this form's content, so the names gathered are
                // still the ones it was imported with.
                CollectContentDoNamesH(bundle.Forms[i].Content, used);
            }
            visited[i] = true;
            changed = true;
            RForm& form = bundle.Forms[i];
            if (form.SourceFormIndex < 0 || form.PrivateResAttached) continue;
            // Set before the lookup, so a form whose source cannot be found is not tried again.
            form.PrivateResAttached = true;
            // The key is copied, and form is not used once AttachFormPrivateResH runs, because
            // that call may reallocate bundle.Forms.
            const int32_t key = form.SourcePage;
            ImportFormPrivateRes record;
            if (GetPrivateRes(*doc, key, form.SourceFormIndex, record, budget))
                AttachFormPrivateResH(doc, key, bundle, i, record);
        }
    }
}

}  // namespace zorva

#include "render/assembly/type3_resources.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "import/object_importer.h"
#include "render/assembly/import_form_private_res.h"
#include "render/assembly/import_page_fonts.h"
#include "render/assembly/import_page_forms.h"
#include "render/assembly/import_page_gstates.h"
#include "render/assembly/import_page_shadings.h"
#include "render/assembly/resource_name_rewrite.h"
#include "render/image_xobject.h"

namespace zorva {

namespace {

// Type 3 fonts whose resources name further Type 3 fonts: reading stops
// here, so a font that names itself cannot recurse without end.
constexpr int kMaxType3Nesting = 2;
thread_local int type3Nesting = 0;
// Resource dictionaries read below one font of the page (its own, those of
// its forms and tiling cells, and those of fonts inside them): fonts that
// name many fonts that name many fonts again, or forms that draw many
// forms, stop early.
constexpr int kMaxNestedResourceReads = 64;
thread_local int nestedReads = 0;
// Forms and tiling cells inside a font's resources are followed this deep;
// a form that draws itself ends here.
constexpr int kMaxContentNesting = 8;

// Decoded image and form bytes one font of the page may bring in, with
// everything below it.
constexpr size_t kMaxResourceBytes = size_t{64} << 20;
thread_local size_t resourceBytes = 0;

bool TakeBytes(size_t n) {
    if (n > kMaxResourceBytes - resourceBytes) return false;
    resourceBytes += n;
    return true;
}

class NestingGuard {
public:
    NestingGuard() { ++type3Nesting; }
    ~NestingGuard() { --type3Nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// The contents whose names one resource dictionary serves: a font's glyph
// procedures, or the content of one form or tiling cell.
using Contents = std::vector<std::string>;

bool AnyHas(const Contents& contents, const char* text) {
    for (const std::string& content : contents)
        if (content.find(text) != std::string::npos) return true;
    return false;
}

// What the resources of one content entered the bundle under.
struct Renames {
    std::map<std::string, std::string> fonts, states, xobjects;
    // Patterns and shadings: renamed wherever the content names them (scn,
    // SCN and sh take them).
    std::vector<std::pair<std::string, std::string>> others;

    bool Empty() const { return fonts.empty() && states.empty() && xobjects.empty() && others.empty(); }
    std::string Apply(const std::string& content) const {
        std::string out = RemapAPResourceNamesH(content, fonts, states, xobjects);
        for (const auto& [from, to] : others) out = ReplaceFormRefH(out, from, to);
        return out;
    }
};

Renames Gather(const PdfImpRes& ctx, const IPtr<IPdfDict>& resources, const Contents& contents,
               const std::string& prefix, RenderBundle& bundle, int depth);

// The own /Resources of a form or tiling cell whose content entered the
// bundle as content, gathered under a prefix of its own; the renames to
// apply to that content.
Renames GatherNested(const PdfImpRes& ctx, const IPtr<IPdfDict>& owner, const std::string& content,
                     const std::string& prefix, RenderBundle& bundle, int depth) {
    if (depth >= kMaxContentNesting || content.empty()) return {};
    IPtr<IPdfDict> own = ctx.DRKeyDict(owner, "Resources");
    if (!own) return {};
    return Gather(ctx, own, Contents{content}, prefix, bundle, depth + 1);
}

void AddFonts(const PdfImpRes& ctx, const IPtr<IPdfDict>& fonts, const std::string& prefix,
              RenderBundle& bundle, std::map<std::string, std::string>& names) {
    if (!fonts) return;
    std::set<std::string> keys;
    for (int32_t i = 0; i < fonts->Count(); ++i) keys.insert(fonts->KeyAt(i));
    const size_t before = bundle.Fonts.size();
    AddImportFontDictH(ctx, fonts, bundle);
    // Fonts nested inside these came in under their own prefixed names,
    // which are no keys of this dictionary.
    for (size_t i = before; i < bundle.Fonts.size(); ++i) {
        RFont& added = bundle.Fonts[i];
        if (!keys.count(added.Name) || names.count(added.Name)) continue;
        std::string name = prefix + added.Name;
        names.emplace(added.Name, name);
        added.Name = std::move(name);
    }
}

void AddStates(const PdfImpRes& ctx, const IPtr<IPdfDict>& states, const std::string& prefix,
               RenderBundle& bundle, std::map<std::string, std::string>& names) {
    if (!states) return;
    for (int32_t i = 0; i < states->Count(); ++i) {
        ImportExtGStateOut entry;
        if (!FillExtGStateEntryH(&ctx, states, i, entry) || entry.name.empty() || names.count(entry.name))
            continue;
        std::string name = prefix + entry.name;
        bundle.GStates.push_back(ImportGStateRecord(entry, name));
        names.emplace(entry.name, std::move(name));
    }
}

void AddXObjects(const PdfImpRes& ctx, const IPtr<IPdfDict>& xobjects, const Contents& contents,
                 const std::string& prefix, RenderBundle& bundle, std::map<std::string, std::string>& names,
                 int depth) {
    if (!xobjects) return;
    std::set<std::string> used;
    for (const std::string& content : contents)
        if (!content.empty()) CollectContentDoNamesH(content, used);
    if (used.empty()) return;
    int32_t images = 0;
    for (int32_t i = 0; i < xobjects->Count(); ++i) {
        IPtr<IPdfStreamObj> stream = ctx.DRStream(xobjects->ValAt(i));
        if (!stream) continue;
        const std::string subtype = PdfGetName(ctx.DR(stream->Get("Subtype")));
        const std::string key = xobjects->KeyAt(i);
        if (subtype == "Image") {
            const int32_t index = images++;
            if (!used.count(key) || names.count(key)) continue;
            RImage image;
            if (!ExtractImageFromXObjectDict(ctx, xobjects, index, image)) continue;
            if (image.Width <= 0 || image.Height <= 0) continue;
            if (image.Stencil ? image.Alpha.empty() : image.Pixels.empty()) continue;
            if (!TakeBytes(image.Pixels.size() + image.Alpha.size())) continue;
            image.Name = prefix + key;
            names.emplace(key, image.Name);
            bundle.Images.push_back(std::move(image));
        } else if (subtype == "Form" && used.count(key) && !names.count(key)) {
            ImportFormOut out;
            ReadFormStreamH(&ctx, stream, out);
            if (out.content.empty() || !TakeBytes(out.content.size())) continue;
            out.name = prefix + key;
            RForm form = ImportFormRecord(std::move(out));
            form.PrivateResAttached = true;
            names.emplace(key, form.Name);
            const std::string content = form.Content;
            bundle.Forms.push_back(std::move(form));
            // The form's own resources come in under names of its own,
            // before the names of the font's reach it.
            const size_t k = bundle.Forms.size() - 1;
            const Renames own =
                GatherNested(ctx, stream, content, "__ZorT3F" + std::to_string(k) + "_", bundle, depth);
            if (!own.Empty()) bundle.Forms[k].Content = own.Apply(bundle.Forms[k].Content);
        }
    }
}

void AddPatterns(const PdfImpRes& ctx, const IPtr<IPdfDict>& patterns, const std::string& prefix,
                 RenderBundle& bundle, std::vector<std::pair<std::string, std::string>>& renames, int depth) {
    if (!patterns) return;
    for (int32_t i = 0; i < patterns->Count(); ++i) {
        ImportPatternOut out;
        if (!ReadImportPatternEntryH(ctx, patterns, i, out) || out.name.empty()) continue;
        RPattern p;
        const std::string original = out.name;
        if (!ImportPatternRecord(std::move(out), prefix + original, bundle, p)) continue;
        renames.emplace_back(original, p.Name);
        const bool tiling = p.PatternType == 1;
        const std::string content = tiling ? p.Content : std::string();
        bundle.Patterns.push_back(std::move(p));
        if (!tiling) continue;
        // A tiling cell names the resources of the pattern's own
        // /Resources.
        const size_t k = bundle.Patterns.size() - 1;
        IPtr<IPdfDict> pattern = ctx.DRDict(ctx.DR(patterns->ValAt(i)));
        if (!pattern) continue;
        const Renames own =
            GatherNested(ctx, pattern, content, "__ZorT3P" + std::to_string(k) + "_", bundle, depth);
        if (!own.Empty()) bundle.Patterns[k].Content = own.Apply(bundle.Patterns[k].Content);
    }
}

void AddShadings(const PdfImpRes& ctx, const IPtr<IPdfDict>& shadings, const std::string& prefix,
                 RenderBundle& bundle, std::vector<std::pair<std::string, std::string>>& renames) {
    if (!shadings) return;
    for (int32_t i = 0; i < shadings->Count(); ++i) {
        ImportShadingOut out;
        const std::string key = shadings->KeyAt(i);
        if (key.empty() || !ReadShadingObjH(&ctx, ctx.DR(shadings->ValAt(i)), out)) continue;
        bundle.Shadings.push_back(ImportShadingRecord(std::move(out), prefix + key));
        renames.emplace_back(key, prefix + key);
    }
}

// Enters what resources give for contents into bundle under names that
// begin with prefix; depth counts the forms and cells above contents.
Renames Gather(const PdfImpRes& ctx, const IPtr<IPdfDict>& resources, const Contents& contents,
               const std::string& prefix, RenderBundle& bundle, int depth) {
    Renames r;
    if (!resources || ++nestedReads > kMaxNestedResourceReads) return r;
    if (AnyHas(contents, "Tf")) AddFonts(ctx, ctx.DRKeyDict(resources, "Font"), prefix, bundle, r.fonts);
    if (AnyHas(contents, "gs"))
        AddStates(ctx, ctx.DRKeyDict(resources, "ExtGState"), prefix, bundle, r.states);
    if (AnyHas(contents, "Do"))
        AddXObjects(ctx, ctx.DRKeyDict(resources, "XObject"), contents, prefix, bundle, r.xobjects, depth);
    if (AnyHas(contents, "scn") || AnyHas(contents, "SCN"))
        AddPatterns(ctx, ctx.DRKeyDict(resources, "Pattern"), prefix, bundle, r.others, depth);
    if (AnyHas(contents, "sh"))
        AddShadings(ctx, ctx.DRKeyDict(resources, "Shading"), prefix, bundle, r.others);
    return r;
}

}  // namespace

void AttachType3Resources(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, RFont& rec,
                          RenderBundle& bundle) {
    if (!font || type3Nesting >= kMaxType3Nesting) return;
    IPtr<IPdfDict> resources = ctx.DRKeyDict(font, "Resources");
    if (!resources) return;
    if (type3Nesting == 0) {
        nestedReads = 0;
        resourceBytes = 0;
    }
    const NestingGuard guard;
    // Unique in the bundle: every font read at one nesting level enters at
    // least one record after the ones before it.
    const std::string prefix =
        "__ZorT3_" + std::to_string(bundle.Fonts.size()) + "_" + std::to_string(type3Nesting) + "_";
    const Renames renames = Gather(ctx, resources, rec.Type3Procs, prefix, bundle, 0);
    if (renames.Empty()) return;
    for (std::string& proc : rec.Type3Procs)
        if (!proc.empty()) proc = renames.Apply(proc);
}

}  // namespace zorva

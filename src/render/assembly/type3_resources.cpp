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
// Resource dictionaries read below one font of the page: fonts that name
// many fonts that name many fonts again stop early.
constexpr int kMaxNestedResourceReads = 64;
thread_local int nestedReads = 0;

// Decoded image and form bytes one font's resources may bring in.
constexpr size_t kMaxResourceBytes = size_t{64} << 20;

class NestingGuard {
public:
    NestingGuard() { ++type3Nesting; }
    ~NestingGuard() { --type3Nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

bool AnyProcHas(const RFont& rec, const char* text) {
    for (const std::string& proc : rec.Type3Procs)
        if (proc.find(text) != std::string::npos) return true;
    return false;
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

void AddXObjects(const PdfImpRes& ctx, const IPtr<IPdfDict>& xobjects, const RFont& rec,
                 const std::string& prefix, RenderBundle& bundle, std::map<std::string, std::string>& names) {
    if (!xobjects) return;
    std::set<std::string> used;
    for (const std::string& proc : rec.Type3Procs)
        if (!proc.empty()) CollectContentDoNamesH(proc, used);
    if (used.empty()) return;
    size_t bytes = 0;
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
            const size_t size = image.Pixels.size() + image.Alpha.size();
            if (size > kMaxResourceBytes - bytes) continue;
            bytes += size;
            image.Name = prefix + key;
            names.emplace(key, image.Name);
            bundle.Images.push_back(std::move(image));
        } else if (subtype == "Form" && used.count(key) && !names.count(key)) {
            ImportFormOut out;
            ReadFormStreamH(&ctx, stream, out);
            if (out.content.empty() || out.content.size() > kMaxResourceBytes - bytes) continue;
            bytes += out.content.size();
            out.name = prefix + key;
            RForm form = ImportFormRecord(std::move(out));
            form.PrivateResAttached = true;
            names.emplace(key, form.Name);
            bundle.Forms.push_back(std::move(form));
        }
    }
}

// Patterns and shadings: pairs of old and new names, renamed wherever the
// procedures name them (scn, SCN and sh take them).
void AddPatterns(const PdfImpRes& ctx, const IPtr<IPdfDict>& patterns, const std::string& prefix,
                 RenderBundle& bundle, std::vector<std::pair<std::string, std::string>>& renames) {
    if (!patterns) return;
    for (int32_t i = 0; i < patterns->Count(); ++i) {
        ImportPatternOut out;
        if (!ReadImportPatternEntryH(ctx, patterns, i, out) || out.name.empty()) continue;
        RPattern p;
        const std::string original = out.name;
        if (!ImportPatternRecord(std::move(out), prefix + original, bundle, p)) continue;
        renames.emplace_back(original, p.Name);
        bundle.Patterns.push_back(std::move(p));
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

}  // namespace

void AttachType3Resources(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, RFont& rec,
                          RenderBundle& bundle) {
    if (!font || type3Nesting >= kMaxType3Nesting) return;
    IPtr<IPdfDict> resources = ctx.DRKeyDict(font, "Resources");
    if (!resources) return;
    if (type3Nesting == 0) nestedReads = 0;
    if (++nestedReads > kMaxNestedResourceReads) return;
    const NestingGuard guard;
    // Unique in the bundle: every font read at one nesting level enters at
    // least one record after the ones before it.
    const std::string prefix =
        "__ZorT3_" + std::to_string(bundle.Fonts.size()) + "_" + std::to_string(type3Nesting) + "_";
    std::map<std::string, std::string> fonts, states, xobjects;
    std::vector<std::pair<std::string, std::string>> renames;
    if (AnyProcHas(rec, "Tf")) AddFonts(ctx, ctx.DRKeyDict(resources, "Font"), prefix, bundle, fonts);
    if (AnyProcHas(rec, "gs")) AddStates(ctx, ctx.DRKeyDict(resources, "ExtGState"), prefix, bundle, states);
    if (AnyProcHas(rec, "Do"))
        AddXObjects(ctx, ctx.DRKeyDict(resources, "XObject"), rec, prefix, bundle, xobjects);
    if (AnyProcHas(rec, "scn") || AnyProcHas(rec, "SCN"))
        AddPatterns(ctx, ctx.DRKeyDict(resources, "Pattern"), prefix, bundle, renames);
    if (AnyProcHas(rec, "sh")) AddShadings(ctx, ctx.DRKeyDict(resources, "Shading"), prefix, bundle, renames);
    if (fonts.empty() && states.empty() && xobjects.empty() && renames.empty()) return;
    for (std::string& proc : rec.Type3Procs) {
        if (proc.empty()) continue;
        proc = RemapAPResourceNamesH(proc, fonts, states, xobjects);
        for (const auto& [from, to] : renames) proc = ReplaceFormRefH(proc, from, to);
    }
}

}  // namespace zorva

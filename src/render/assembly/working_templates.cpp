#include "render/assembly/working_templates.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "content/annot_appearances.h"
#include "content/template_forms.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/imported_objects.h"
#include "foundation/number_text.h"
#include "render/assembly/annot_placement.h"
#include "render/assembly/import_form_private_res.h"
#include "render/assembly/import_page_keys.h"
#include "render/assembly/resource_name_rewrite.h"

namespace zorva {

namespace {

const char* GroupSpaceName(int32_t cs) {
    return cs == 1 ? "DeviceCMYK" : (cs == 2 ? "DeviceGray" : "DeviceRGB");
}

// Template t as a form record: an authored template from its canvas, an
// imported one from its form in the pool. False when it is deleted or
// draws nothing.
bool ReadTemplate(TRuzuvAduDoc& doc, int32_t t, RForm& form, int32_t& sourcePage) {
    GraphicsResources& g = doc.Part<GraphicsResources>();
    std::string content;
    std::array<double, 4> bbox{};
    std::array<double, 6> matrix{};
    if (g.GetRenderTemplateH(t, form.Name, content, bbox, matrix, sourcePage)) {
        form.Content = std::move(content);
        form.BBox = bbox;
        std::copy(matrix.begin(), matrix.end(), form.Matrix.begin());
        bool isolated = false, knockout = false;
        if (g.GetRenderTemplateGroupH(t, isolated, knockout)) {
            // A soft mask names its group template; the group decides how
            // the mask's content is composed.
            form.IsGroup = true;
            form.Isolated = isolated;
            form.Knockout = knockout;
            form.GroupColorSpace =
                GroupSpaceName(g.graphics.templates[static_cast<size_t>(t)].groupColorSpace);
        }
        return true;
    }
    // An imported template has no canvas: its content is the form the
    // import put into the pool.
    ImportedTemplateForm read;
    std::string decoded;
    if (!ReadImportedTemplate(doc, t, read, decoded)) return false;
    form.Name = std::move(read.alias);
    form.Content = std::move(decoded);
    form.BBox = read.bbox;
    form.Matrix = read.matrix;
    form.IsGroup = read.isGroup;
    form.Isolated = read.isolated;
    form.Knockout = read.knockout;
    form.GroupColorSpace = std::move(read.groupColorSpace);
    sourcePage = read.sourcePage;
    return true;
}

bool XObjectNamed(const RenderBundle& bundle, const std::string& name) {
    for (const RImage& i : bundle.Images)
        if (i.Name == name) return true;
    for (const RForm& f : bundle.Forms)
        if (f.Name == name) return true;
    return false;
}

}  // namespace

std::string AuthoredAnnotCallH(const std::string& name, const std::array<double, 4>& bbox,
                               const std::array<double, 6>& m, const std::array<double, 4>& rect) {
    std::string call;
    if (const std::optional<AppearancePlacement> placed = PlaceAppearanceH(bbox, m, rect))
        AppendPlacedFormCallH(call, *placed, name, 10, true);
    return call;
}

void AddWorkingTemplates(TRuzuvAduDoc* doc, RenderBundle& bundle, std::string& content, int32_t pageIndex) {
    if (!doc) return;
    const size_t startForms = bundle.Forms.size();
    // The XObject names of Do: a template named like an image would be
    // drawn as that image.
    const bool testNames = !bundle.Images.empty() || !bundle.Forms.empty();
    // Only what the page drew itself names the templates; the source's part
    // names the source's own forms.
    const size_t own = static_cast<size_t>(std::min<uint64_t>(bundle.ImportedContentLen, content.size()));
    std::vector<std::pair<std::string, std::string>> renames;

    const int32_t count = doc->Part<GraphicsResources>().RenderTemplateCountH();
    for (int32_t t = 0; t < count; ++t) {
        RForm form;
        int32_t sourcePage = -1;
        if (!ReadTemplate(*doc, t, form, sourcePage)) continue;
        if (sourcePage >= 0) {
            // A template of an imported page follows the renames of its own
            // resources; without their sources, every rename.
            const int32_t key = ImportTemplateKey(t);
            const bool sourced = bundle.AliasPairSources.size() == bundle.AliasPairs.size();
            for (size_t i = 0; i < bundle.AliasPairs.size(); ++i) {
                if (sourced && bundle.AliasPairSources[i] != key) continue;
                form.Content =
                    ReplaceFormRefH(form.Content, bundle.AliasPairs[i].first, bundle.AliasPairs[i].second);
            }
        }
        if (testNames && XObjectNamed(bundle, form.Name)) {
            std::string candidate = form.Name + "_wt";
            for (int64_t n = 1; XObjectNamed(bundle, candidate); ++n)
                candidate = form.Name + "_wt" + IntToStr(n);
            std::string rewritten(content, 0, own);
            rewritten += ReplaceFormRefH(std::string_view(content).substr(own), form.Name, candidate);
            content = std::move(rewritten);
            renames.emplace_back(form.Name, candidate);
            form.Name = std::move(candidate);
        }
        form.SourcePage = 0;
        form.SourceFormIndex = -1;
        form.PrivateResAttached = false;
        bundle.Forms.push_back(std::move(form));
    }

    if (pageIndex >= 0 && !bundle.HideAuthoredAnnots) {
        std::vector<AuthoredAP> aps;
        AuthoredAnnotAPsForPageH(*doc, pageIndex, aps);
        std::string calls;
        for (const AuthoredAP& ap : aps) {
            std::string name = ap.templateName;
            for (const auto& [oldName, newName] : renames) {
                if (oldName != name) continue;
                name = newName;
                break;
            }
            calls += AuthoredAnnotCallH(name, ap.templateBBox, ap.matrix, ap.annotRect);
        }
        if (!calls.empty()) {
            content += '\n';
            content += calls;
        }
    }

    if (bundle.Forms.size() > startForms) HarvestReferencedFormPrivateRes(doc, bundle, &content);
}

}  // namespace zorva

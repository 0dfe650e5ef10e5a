// Annotation appearances outside the generated ones, and flattening.

#include "content/annot_appearances.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "annotations/annot.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/page.h"
#include "forms/form_fields.h"
#include "foundation/content_writer.h"
#include "foundation/pdf_object.h"
#include "serializer/appearance_gen.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

constexpr uint32_t kHiddenOrNoView = 0x22;
constexpr int32_t kBlendMultiply = 12;

IPtr<IPdfObj> FirstExtra(const Annot& a, std::string_view key) {
    for (const auto& [k, v] : a.extras)
        if (k == key) return v;
    return {};
}

const IPdfDict* AsPlainDict(const IPtr<IPdfObj>& obj) {
    if (!obj || obj->Kind() != PdfObjKind::Dict) return nullptr;
    return dynamic_cast<const IPdfDict*>(obj.get());
}

std::array<double, 4> Normalized(const std::array<double, 4>& r) {
    return {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])};
}

// Replaces every whole-name occurrence of /from in content by /to.
void RenameOperand(std::string& content, std::string_view from, const std::string& to) {
    const std::string needle = "/" + std::string(from);
    size_t at = 0;
    while ((at = content.find(needle, at)) != std::string::npos) {
        const size_t end = at + needle.size();
        const bool whole = end == content.size() ||
                           std::string_view(" \n\r\t/[(<").find(content[end]) != std::string_view::npos;
        if (!whole) {
            at = end;
            continue;
        }
        content.replace(at + 1, from.size(), to);
        at += 1 + to.size();
    }
}

// What flattening generated appearances share in one run: the resource
// aliases of the fonts and graphics states their content names.
class FlattenResources {
public:
    explicit FlattenResources(TRuzuvAduDoc& doc) : doc_(doc) {}

    // The alias of a standard font in the document's font table, added on
    // first use without changing the host's active font.
    std::string FontAlias(const std::string& baseName, std::string& cache) {
        if (!cache.empty()) return cache;
        DocFonts& fonts = doc_.Part<DocFonts>();
        const int32_t existing = fonts.FindFontEntry(baseName);
        if (existing >= 0) return cache = fonts.tables.fonts[static_cast<size_t>(existing)].alias;
        const int savedFont = fonts.currentFont;
        const double savedSize = fonts.fontSize;
        const std::string savedName = fonts.tables.fontName;
        const int32_t handle = fonts.LoadFont(baseName, 0, 0, false);
        fonts.currentFont = savedFont;
        fonts.fontSize = savedSize;
        fonts.tables.fontName = savedName;
        const FontEntry* entry = handle > 0 ? fonts.GetFontEntryByHandle(handle) : nullptr;
        if (entry) cache = entry->alias;
        return cache;
    }

    // A graphics state of both opacities alpha and the blend mode (0 none),
    // one per combination in a run.
    std::string StateAlias(double alpha, int32_t blend) {
        for (const State& st : states_)
            if (st.alpha == alpha && st.blend == blend) return st.alias;
        GraphicsResources& g = doc_.Part<GraphicsResources>();
        const int32_t handle =
            g.CreateExtGStateH(alpha, alpha, blend, false, false, -1, -1, -1, -1, -1, -1, -1, -1);
        const int32_t index = handle > 0 ? g.FindGSByHandle(handle) : -1;
        if (index < 0) return {};
        states_.push_back({alpha, blend, g.graphics.extGStates[static_cast<size_t>(index)].alias});
        return states_.back().alias;
    }

    std::string helv;
    std::string tibo;

private:
    struct State {
        double alpha;
        int32_t blend;
        std::string alias;
    };

    TRuzuvAduDoc& doc_;
    std::vector<State> states_;
};

// Turns a generated appearance into a closed template whose resources the
// writer knows: its handle, or 0.
int32_t TemplateOfAppearance(TRuzuvAduDoc& doc, StandaloneAppearance& ap, FlattenResources& res) {
    GraphicsResources& g = doc.Part<GraphicsResources>();
    std::string content = ap.content;
    std::vector<std::string> fonts;
    std::vector<std::string> states;
    if (ap.usesHelv) {
        const std::string alias = res.FontAlias("Helvetica", res.helv);
        if (alias.empty()) return 0;
        RenameOperand(content, "Helv", alias);
        fonts.push_back(alias);
    }
    if (ap.usesTiBo) {
        const std::string alias = res.FontAlias("Times-Bold", res.tibo);
        if (alias.empty()) return 0;
        RenameOperand(content, "TiBo", alias);
        fonts.push_back(alias);
    }
    // Multiplied content names /GS0, which carries the opacity too; other
    // content names /GSa when its opacity applies.
    const double alpha = ap.opacityApplies ? ap.opacity : 1;
    if (ap.multiply || ap.opacityApplies) {
        const std::string alias = res.StateAlias(alpha, ap.multiply ? kBlendMultiply : 0);
        if (alias.empty()) return 0;
        RenameOperand(content, ap.multiply ? "GS0" : "GSa", alias);
        states.push_back(alias);
    }
    const int32_t handle = g.BeginTemplate(ap.w, ap.h);
    if (handle <= 0) return 0;
    TemplateEntry& t = g.graphics.templates.back();
    TRuzuvAduPage* canvas = t.canvas;
    if (canvas) {
        canvas->EnsureOwnContent()->Buffer() += content;
        for (const std::string& f : fonts) canvas->UseFont(f);
        for (const std::string& s : states) canvas->UseExtGState(s);
    }
    g.EndCaptureH();
    return handle;
}

// Places template handle on the page: its bounding box scaled into rect.
void PlaceTemplate(TRuzuvAduDoc& doc, TRuzuvAduPage& page, RuzuvAduContent& out, int32_t handle,
                   const std::array<double, 4>& rect) {
    GraphicsResources& g = doc.Part<GraphicsResources>();
    const int32_t index = g.FindTemplateH(handle);
    if (index < 0) return;
    const TemplateEntry& t = g.graphics.templates[static_cast<size_t>(index)];
    const double bw = t.Width() > 0 ? t.Width() : 1;
    const double bh = t.Height() > 0 ? t.Height() : 1;
    const double w = rect[2] - rect[0];
    const double h = rect[3] - rect[1];
    page.UseTemplate(t.alias);
    out.WritePlaceForm(rect[0], rect[1], w > 0 ? w : bw, h > 0 ? h : bh, t.bbox[0], t.bbox[1], bw, bh,
                       t.alias);
}

// Draws the authored record at table position i into its page and takes
// it off the page; false when it has no page to go to.
bool FlattenAnnotAt(TRuzuvAduDoc& doc, size_t i, FlattenResources& resources) {
    Annotations& annots = doc.Part<Annotations>();
    const int32_t pageCount = static_cast<int32_t>(doc.content.pages.size());
    if (i >= annots.table.size() || annots.table[i].page < 0 || annots.table[i].page >= pageCount ||
        annots.table[i].imported)
        return false;
    TRuzuvAduPage* page = doc.content.pages[static_cast<size_t>(annots.table[i].page)].get();
    if (!page) return false;
    RuzuvAduContent* writer = page->EnsureContent();
    if (!writer) return false;
    const Annot a = annots.table[i];
    // The records hold page coordinates; a local writer without the page
    // writer's top-down mapping keeps them where the annotation was.
    RuzuvAduContent out;
    out.WriteSaveGS();
    if (a.hasColor)
        out.WriteStrokeColorRGB((a.color & 0xFF) / 255.0, ((a.color >> 8) & 0xFF) / 255.0,
                                ((a.color >> 16) & 0xFF) / 255.0);
    const std::array<double, 4>& r = a.rect;
    if (a.kind == kAnnotCircle || a.kind == kAnnotSquare) {
        if (a.hasInteriorColor)
            out.WriteFillColorRGB((a.interiorColor & 0xFF) / 255.0,
                                  ((a.interiorColor >> 8) & 0xFF) / 255.0,
                                  ((a.interiorColor >> 16) & 0xFF) / 255.0);
        const double w = r[2] - r[0];
        const double h = r[3] - r[1];
        if (a.kind == kAnnotSquare)
            out.WriteRectangle(r[0], r[1], w, h);
        else
            out.WriteEllipsePath(r[0] + w / 2, r[1] + h / 2, w / 2, h / 2);
        out.WriteFillMode(a.hasColor && a.hasInteriorColor ? 5
                          : a.hasInteriorColor             ? 3
                          : a.hasColor                     ? 4
                                                           : 11);
    } else if (a.kind == kAnnotLine) {
        if (a.points.size() >= 4) {
            out.WriteMoveTo(a.points[0], a.points[1]);
            out.WriteLineTo(a.points[2], a.points[3]);
            out.WriteStrokePath();
        }
    } else {
        // Anything else keeps its look: the host's template, else the
        // generated appearance, drawn as a form where the annotation was.
        const GraphicsResources& g = doc.Part<GraphicsResources>();
        StandaloneAppearance generated;
        if (a.apTemplate > 0 && g.FindTemplateH(a.apTemplate) >= 0) {
            PlaceTemplate(doc, *page, out, a.apTemplate, Normalized(EffectiveAnnotRect(a)));
        } else if (GenerateStandaloneAppearance(a, generated)) {
            const int32_t tpl = TemplateOfAppearance(doc, generated, resources);
            if (tpl > 0)
                PlaceTemplate(
                    doc, *page, out, tpl,
                    {generated.ox, generated.oy, generated.ox + generated.w, generated.oy + generated.h});
        }
    }
    out.WriteRestoreGS();
    // Appended as it stands: the page writer's mapping must not touch it.
    std::string& content = writer->Buffer();
    if (!content.empty() && content.back() != '\n' && content.back() != ' ' && content.back() != '\r')
        content += '\n';
    content += out.Buffer();
    annots.table[i].page = -1;
    return true;
}

}  // namespace

bool QueueDefaultAnnotAP(TRuzuvAduDoc& doc, uint32_t handle) {
    Annot* a = doc.Part<Annotations>().FindAnnotH(handle);
    if (!a) return false;
    a->wantsDefaultAP = true;
    return true;
}

int32_t CreateAnnotAPH(TRuzuvAduDoc& doc, uint32_t handle) {
    Annotations& annots = doc.Part<Annotations>();
    const Annot* a = annots.FindAnnotH(handle);
    if (!a) {
        Refuse(doc, kErrInvalidHandle, kErrClassArgument, "CreateAnnotAP", "Invalid handle!");
        return -1;
    }
    const std::array<double, 4> r = EffectiveAnnotRect(*a);
    const double width = std::fabs(r[2] - r[0]);
    const double height = std::fabs(r[3] - r[1]);
    GraphicsResources& g = doc.Part<GraphicsResources>();
    if (a->apTemplate > 0) g.DeleteTemplateH(a->apTemplate);
    const int32_t tpl = g.BeginTemplate(width, height);
    if (tpl <= 0) return -1;
    // Looked up again: nothing above adds records, but the pointer is only
    // promised until then.
    if (Annot* again = annots.FindAnnotNoDrain(handle)) again->apTemplate = tpl;
    return tpl;
}

void AuthoredAnnotAPsForPageH(TRuzuvAduDoc& doc, int32_t page, std::vector<AuthoredAP>& out) {
    out.clear();
    const GraphicsResources& g = doc.Part<GraphicsResources>();
    for (const Annot& a : doc.Part<Annotations>().table) {
        if (a.deleted || a.page != page || a.apTemplate <= 0) continue;
        if (a.hasFlags && (a.flags & kHiddenOrNoView) != 0) continue;
        const int32_t index = g.FindTemplateH(a.apTemplate);
        if (index < 0) continue;
        const TemplateEntry& t = g.graphics.templates[static_cast<size_t>(index)];
        AuthoredAP ap;
        ap.templateName = t.alias;
        ap.templateBBox = t.bbox;
        if (t.hasMatrix) ap.matrix = t.matrix;
        ap.annotRect = EffectiveAnnotRect(a);
        out.push_back(std::move(ap));
    }
}

bool SelectAnnotAPStreamH(TRuzuvAduDoc& doc, uint32_t handle, int32_t kind, const std::string& state,
                          uint32_t& objNum) {
    objNum = 0;
    IPtr<IPdfObj> ap;
    IPtr<IPdfObj> as;
    if (const Annot* a = doc.Part<Annotations>().FindAnnotH(handle)) {
        ap = FirstExtra(*a, "AP");
        as = FirstExtra(*a, "AS");
    } else {
        const IPtr<IPdfDict> field = doc.Part<FormFields>().ResolveFieldDictH(handle);
        if (!field) return false;
        ap = field->Get("AP");
        as = field->Get("AS");
    }
    const IPdfDict* apDict = AsPlainDict(ap);
    if (!apDict) return false;
    IPtr<IPdfObj> sub;
    if (kind == 2) sub = apDict->Get("R");
    if (kind == 1) sub = apDict->Get("D");
    if (!sub) sub = apDict->Get("N");
    if (!sub) return false;
    if (const IPdfDict* states = AsPlainDict(sub)) {
        std::string name = state;
        if (name.empty()) name = PdfGetName(as);
        if (name.empty()) name = "Off";
        sub = states->Get(name);
        if (!sub) return false;
    }
    objNum = PdfGetRefNum(sub);
    return objNum != 0;
}

int32_t FlattenAnnotsDocH(TRuzuvAduDoc& doc) {
    Annotations& annots = doc.Part<Annotations>();
    FlattenResources resources(doc);
    int32_t count = 0;
    // Indexes, not references: a generated appearance may load a font, which
    // adds no records but keeps the loop honest if that ever changes.
    for (size_t i = 0; i < annots.table.size(); ++i)
        if (FlattenAnnotAt(doc, i, resources)) ++count;
    return count;
}

bool FlattenOneAnnot(TRuzuvAduDoc& doc, size_t position) {
    FlattenResources resources(doc);
    return FlattenAnnotAt(doc, position, resources);
}

}  // namespace zorva

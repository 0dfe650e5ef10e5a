// Templates: canvases written as form XObjects and placed by handle, page
// templates and the auto-templates drawn on every new page.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/drawing_checks.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"

namespace zorva {

// Defined here, where page.h makes TRuzuvAduPage complete: destroying or moving an entry handles
// the canvas it owns, which needs the full type.
TemplateEntry::TemplateEntry() = default;
TemplateEntry::~TemplateEntry() = default;
TemplateEntry::TemplateEntry(TemplateEntry&&) noexcept = default;
TemplateEntry& TemplateEntry::operator=(TemplateEntry&&) noexcept = default;

// The tables hold those entries, so their special members are defined here for the same reason.
GraphicsTables::GraphicsTables() = default;
GraphicsTables::~GraphicsTables() = default;
GraphicsTables::GraphicsTables(GraphicsTables&&) noexcept = default;
GraphicsTables& GraphicsTables::operator=(GraphicsTables&&) noexcept = default;

namespace {

// NaN also becomes 1, because the comparison fails for it.
double OneIfNotPositive(double v) { return v > 0 ? v : 1; }

// Names the engine hands out itself in the XObject namespace: prefix and digits.
bool LooksGenerated(const std::string& name) {
    for (const char* prefix : {"Tpl", "Im"}) {
        const size_t n = std::char_traits<char>::length(prefix);
        // "Tpl12" and "Im3" match; "Tpl" alone and "Tpl12a" do not.
        if (name.size() > n && name.compare(0, n, prefix) == 0 &&
            std::all_of(name.begin() + n, name.end(), [](unsigned char c) { return std::isdigit(c); }))
            return true;
    }
    return false;
}

// The canvases a canvas draws through its template and pattern aliases.
std::vector<const TRuzuvAduPage*> DrawnCanvases(const GraphicsTables& g, const TRuzuvAduPage& canvas) {
    // Canvases record what they draw by alias, so the entries are searched by name. Deleted
    // entries are included, since content written before the deletion still names them. An entry
    // without a canvas adds nothing to follow.
    std::vector<const TRuzuvAduPage*> out;
    for (const std::string& alias : canvas.templateAliases)
        for (const TemplateEntry& t : g.templates)
            if (t.alias == alias && t.canvas) out.push_back(t.canvas);
    for (const std::string& alias : canvas.patternAliases)
        for (const PatternEntry& p : g.patterns)
            if (p.alias == alias && p.canvas) out.push_back(p.canvas);
    return out;
}

// True when drawing `from` would (through nested placements) draw `target`.
bool Reaches(const GraphicsTables& g, const TRuzuvAduPage* from, const TRuzuvAduPage* target) {
    // Walks the placements with a work list instead of recursion. The seen set keeps a canvas
    // reached by several routes from being expanded twice and ends the walk even if placements
    // form a ring. A canvas reaches itself.
    std::set<const TRuzuvAduPage*> seen;
    std::vector<const TRuzuvAduPage*> todo{from};
    while (!todo.empty()) {
        const TRuzuvAduPage* c = todo.back();
        todo.pop_back();
        if (c == target) return true;
        if (!seen.insert(c).second) continue;
        for (const TRuzuvAduPage* next : DrawnCanvases(g, *c)) todo.push_back(next);
    }
    return false;
}

}  // namespace

int32_t GraphicsResources::BeginTemplateEx(double x1, double y1, double x2, double y2, bool hasMatrix,
                                           const double* matrix) {
    // Bad numbers are refused before a handle is taken, so a failed call leaves no trace; 0 means
    // failure.
    if (!AllFinite({x1, y1, x2, y2})) return 0;
    if (hasMatrix && matrix && !AllFinite({matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]}))
        return 0;
    GraphicsTables& g = graphics;
    TemplateEntry t;
    // The handle comes from a running counter, not from the position in the list. Callers must not
    // use one as the other.
    t.handle = g.nextTemplate++;
    t.bbox = {x1, y1, x2, y2};
    t.alias = "Tpl" + IntToStr(t.handle);
    t.authored = true;
    // Reversed or equal corners give the canvas a side of 1, while bbox keeps the corners as
    // given.
    t.canvasOwner = std::make_unique<TRuzuvAduPage>(OneIfNotPositive(x2 - x1), OneIfNotPositive(y2 - y1));
    // The plain pointer stays good when the list grows: entries move, but the page they own stays
    // where it is on the heap.
    t.canvas = t.canvasOwner.get();
    if (hasMatrix && matrix) {
        t.hasMatrix = true;
        std::copy(matrix, matrix + 6, t.matrix.begin());
    }
    // Fetched now because t is moved from on the next line.
    TRuzuvAduPage* canvas = t.canvas;
    g.templates.push_back(std::move(t));
    PushCanvas(canvas);
    return g.templates.back().handle;
}

int32_t GraphicsResources::BeginTemplate(double width, double height) {
    return BeginTemplateEx(0, 0, width, height, false, nullptr);
}

bool GraphicsResources::BeginPageTemplateH(const std::string& name) {
    if (!doc_.content.open || doc_.content.currentPage < 0) return false;
    const TRuzuvAduPage* page = doc_.CurrentPagePtr();
    // The template takes the size of the current page, or 612 by 792 if there is none to ask.
    const double w = page ? page->width : 612;
    const double h = page ? page->height : 792;
    if (BeginTemplateEx(0, 0, w, h, false, nullptr) <= 0) return false;
    std::string kept;
    // Only ASCII letters and digits survive, so "My Logo-1" becomes "MyLogo1".
    for (unsigned char c : name)
        if (std::isalnum(c) && c < 0x80) kept.push_back(static_cast<char>(c));
    // The template exists already, so an unusable name is no failure; the generated alias stays.
    // "Tpl 5" would become "Tpl5" and collide with the alias of handle 5.
    if (kept.empty() || LooksGenerated(kept)) return true;
    auto& list = graphics.templates;
    // A name another template already carries would make one of the two
    // unreachable; the generated alias stays then.
    const bool taken =
        std::any_of(list.begin(), list.end() - 1, [&](const TemplateEntry& t) { return t.alias == kept; });
    // Renaming is possible here because nothing has placed the new template yet. Later, content
    // would still name the old alias.
    if (!taken) list.back().alias = kept;
    return true;
}

bool GraphicsResources::EditTemplateByIndex(int32_t index) {
    auto& list = graphics.templates;
    // Indexes count deleted entries too, because deletion only marks them and does not shift the
    // rest.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
    const TemplateEntry& t = list[index];
    // Only templates begun here have a canvas to draw on again; imported ones are refused.
    if (!t.authored || !t.canvas || t.deleted) return false;
    PushCanvas(t.canvas);
    return true;
}

bool GraphicsResources::EditTemplateByHandle(int32_t handle) {
    // An unknown handle yields -1, which the range check of EditTemplateByIndex turns into false.
    return EditTemplateByIndex(FindTemplateH(handle));
}

int32_t GraphicsResources::FindTemplateH(int32_t handle) const {
    const auto& list = graphics.templates;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].handle == handle && !list[i].deleted) return static_cast<int32_t>(i);
    return -1;
}

// Also finds deleted entries, which FindTemplateH skips.
int32_t GraphicsResources::FindTemplateAnyH(int32_t handle) const {
    const auto& list = graphics.templates;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].handle == handle) return static_cast<int32_t>(i);
    return -1;
}

bool GraphicsResources::DeleteTemplateH(int32_t handle) {
    const int32_t index = FindTemplateH(handle);
    if (index < 0) return false;
    // The entry stays in the list so that other indexes hold and content that already places it
    // can still find its alias. New placements by handle fail from now on.
    graphics.templates[index].deleted = true;
    return true;
}

bool GraphicsResources::DeleteTemplateIdx(int32_t index) {
    auto& list = graphics.templates;
    if (index < 0 || static_cast<size_t>(index) >= list.size() || list[index].deleted) return false;
    list[index].deleted = true;
    return true;
}

bool GraphicsResources::PlaceTemplateH(int32_t handle, double x, double y, double width, double height) {
    if (!doc_.content.open || !doc_.CurrentPagePtr()) return false;
    if (!AllFinite({x, y, width, height})) return false;
    const int32_t index = FindTemplateH(handle);
    if (index < 0) return false;
    TRuzuvAduPage* surface = doc_.CurrentSurface();
    if (!surface) return false;
    const TemplateEntry& t = graphics.templates[index];
    // A form that draws itself cannot be shown: refuse to place a template on
    // its own canvas, on a canvas opened inside it, or on one it already draws.
    if (t.canvas) {
        // The first two tests catch templates still being drawn, the third finished ones. If B was
        // placed on A, then placing A while B is edited is refused, because A reaches B.
        const auto& stack = doc_.content.canvasStack;
        if (t.canvas == doc_.content.currentCanvas ||
            std::find(stack.begin(), stack.end(), t.canvas) != stack.end() ||
            Reaches(graphics, t.canvas, surface))
            return false;
    }
    // The natural size, with 1 for an empty side, so that the scale never divides by zero.
    const double bw = OneIfNotPositive(t.Width());
    const double bh = OneIfNotPositive(t.Height());
    surface->UseTemplate(t.alias);
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    if (!writer) return false;
    // PDF allows no XObject to be drawn between building a path and painting it, so an open path
    // has to end first.
    doc_.Part<Drawing>().EndUnpaintedPath(writer);
    // A width or height of 0 or less means the natural size, each on its own: for a box of 200 by
    // 100, a request of 50 by 0 draws 50 by 100 and does not keep the proportions.
    const double drawnWidth = width > 0 ? width : bw;
    const double drawnHeight = height > 0 ? height : bh;
    writer->WritePlaceForm(x, y, drawnWidth, drawnHeight, t.bbox[0], t.bbox[1], bw, bh, t.alias);
    // An imported template brings the annotations of its source page along.
    if (ImportHooks* hooks = doc_.Part<ImportedObjects>().hooks)
        hooks->TemplatePlaced(index, x, y, drawnWidth, drawnHeight, surface);
    return true;
}

bool GraphicsResources::AddAutoTemplate(int32_t handle, double x, double y, double width, double height) {
    // The handle is checked now, but the template may still be deleted later; PlaceTemplateH then
    // refuses it on each page. Adding the same handle twice draws it twice.
    if (FindTemplateH(handle) < 0 || !AllFinite({x, y, width, height})) return false;
    graphics.autoTemplates.push_back({handle, x, y, width, height});
    return true;
}

void GraphicsResources::PlaceAutoTemplates() {
    // Copied: placing never changes the list, but keep the loop independent of it.
    const std::vector<AutoTemplate> list = graphics.autoTemplates;
    // Drawn in the order they were added, so later ones lie on top. Results are ignored, and one
    // that cannot be placed does not stop the others.
    for (const AutoTemplate& a : list) PlaceTemplateH(a.handle, a.x, a.y, a.width, a.height);
}

bool GraphicsResources::MarkTemplateAsWatermarkH(int32_t handle) {
    if (!doc_.content.open) return false;
    const int32_t index = FindTemplateH(handle);
    if (index < 0) return false;
    graphics.templates[index].watermark = true;
    return true;
}

bool GraphicsResources::SetTemplBBoxH(int32_t handle, double x1, double y1, double x2, double y2) {
    // Works on deleted templates as well, since earlier content may still draw them. Only the box
    // changes; the canvas keeps the size it was created with.
    const int32_t index = FindTemplateAnyH(handle);
    if (index < 0 || !AllFinite({x1, y1, x2, y2})) return false;
    graphics.templates[index].bbox = {x1, y1, x2, y2};
    return true;
}

int32_t GraphicsResources::RenderTemplateCountH() const {
    // Deleted entries count, which makes this the right bound for a loop over GetRenderTemplateH;
    // that call returns false for them.
    return static_cast<int32_t>(graphics.templates.size());
}

bool GraphicsResources::GetRenderTemplateH(int32_t index, std::string& alias, std::string& contentText,
                                           std::array<double, 4>& bbox, std::array<double, 6>& matrix,
                                           int32_t& sourcePage) {
    // All outputs get neutral values first, so a refused index leaves nothing from an earlier
    // call.
    alias.clear();
    contentText.clear();
    sourcePage = -1;
    bbox = {0, 0, 0, 0};
    matrix = {1, 0, 0, 1, 0, 0};
    const auto& list = graphics.templates;
    if (index < 0 || static_cast<size_t>(index) >= list.size() || list[index].deleted) return false;
    const TemplateEntry& t = list[index];
    alias = t.alias;
    sourcePage = t.sourcePage;
    bbox = t.bbox;
    if (t.hasMatrix) matrix = t.matrix;
    if (t.canvas && t.canvas->Content()) contentText = t.canvas->Content()->Buffer();
    // False also when there is no content text, as for an entry without a canvas; alias, box,
    // matrix and source page are filled in by then.
    return !contentText.empty();
}

namespace {

// Up to N numbers of an array of the pool; out keeps its values unless the
// array holds at least N entries.
template <size_t N>
void ReadPoolNumbers(const ImportedObjects& pool, const IPtr<IPdfObj>& value, std::array<double, N>& out) {
    IPtr<IPdfArray> a = DynamicIPtrCast<IPdfArray>(pool.Lookup(value));
    // A longer array is accepted and its extra entries are ignored.
    if (!a || a->Count() < static_cast<int32_t>(N)) return;
    for (size_t i = 0; i < N; ++i) {
        // Each item is looked up by itself, because an array may hold references instead of direct
        // numbers.
        const double v = PdfGetReal(pool.Lookup(a->Items(static_cast<int32_t>(i))), 0);
        out[i] = std::isfinite(v) ? v : 0;
    }
}

}  // namespace

bool GraphicsResources::GetImportedTemplateFormH(int32_t index, ImportedTemplateForm& out) const {
    out = ImportedTemplateForm{};
    const auto& list = graphics.templates;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
    const TemplateEntry& t = list[static_cast<size_t>(index)];
    // The counterpart of GetRenderTemplateH: only entries backed by an imported object qualify,
    // not those drawn on a canvas.
    if (t.deleted || t.authored || t.objectIndex <= 0) return false;
    const ImportedObjects& pool = doc_.Part<ImportedObjects>();
    IPtr<IPdfStreamObj> stream =
        DynamicIPtrCast<IPdfStreamObj>(pool.PoolAt(static_cast<uint32_t>(t.objectIndex)));
    if (!stream) return false;
    out.alias = t.alias;
    out.sourcePage = t.sourcePage;
    out.stream = stream;
    out.resources = DynamicIPtrCast<IPdfDict>(pool.Lookup(stream->Get("Resources")));
    ReadPoolNumbers(pool, stream->Get("BBox"), out.bbox);
    // A box without width or height is unusable, so the one kept in the entry replaces it.
    if (out.bbox[2] == out.bbox[0] || out.bbox[3] == out.bbox[1]) out.bbox = t.bbox;
    ReadPoolNumbers(pool, stream->Get("Matrix"), out.matrix);
    IPtr<IPdfDict> group = DynamicIPtrCast<IPdfDict>(pool.Lookup(stream->Get("Group")));
    // A form without a transparency group is still a full result; the group fields just keep their
    // initial values.
    if (!group || PdfGetName(pool.Lookup(group->Get("S"))) != "Transparency") return true;
    out.isGroup = true;
    out.isolated = PdfGetBool(pool.Lookup(group->Get("I")), false);
    out.knockout = PdfGetBool(pool.Lookup(group->Get("K")), false);
    if (IPtr<IPdfObj> cs = pool.Lookup(group->Get("CS"))) {
        out.groupColorSpace = PdfGetName(cs);
        IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(cs);
        // A colour space is either a plain name or an array that starts with its family name:
        // /DeviceRGB gives "DeviceRGB", and [/ICCBased 5 0 R] gives "ICCBased".
        if (out.groupColorSpace.empty() && array && array->Count() > 0)
            out.groupColorSpace = PdfGetName(pool.Lookup(array->Items(0)));
    }
    return true;
}

}  // namespace zorva

// Extended graphics states, soft masks and transparency groups.

#include <algorithm>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/drawing_checks.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/page.h"
#include "document/resource_names.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// Out-of-range values are pulled to the nearer end: 1.5 becomes 1 and -0.25 becomes 0.
double ClampUnit(double v) { return std::clamp(v, 0.0, 1.0); }

// The result points into the extGStates vector, so it must not be kept across AppendEntry, whose
// push_back may move the entries. An unknown handle gives null.
ExtGStateEntry* FindEntry(GraphicsResources& res, int32_t handle) {
    const int32_t index = res.FindGSByHandle(handle);
    return index < 0 ? nullptr : &res.graphics.extGStates[index];
}

// The handle comes from the running counter and is also where the alias search starts. The
// returned reference holds only until the next append.
ExtGStateEntry& AppendEntry(GraphicsResources& res) {
    GraphicsTables& g = res.graphics;
    ExtGStateEntry e;
    e.handle = g.nextExtGState++;
    e.alias = res.NextFreeGSAlias(e.handle);
    g.extGStates.push_back(std::move(e));
    return g.extGStates.back();
}

// The member pointer selects which of the entry's function fields receives the copy. Fewer than 2
// bytes or an unknown handle is refused and leaves the stored function as it was.
bool SetFunction(GraphicsResources& res, int32_t handle, const std::vector<uint8_t>& bytes,
                 std::vector<uint8_t> ExtGStateEntry::*field) {
    ExtGStateEntry* e = FindEntry(res, handle);
    if (!e || bytes.size() < 2) return false;
    e->*field = bytes;
    return true;
}

}  // namespace

// The answer is a position in the table, not a handle; -1 when no entry carries the handle.
int32_t GraphicsResources::FindGSByHandle(int32_t handle) const {
    const auto& list = graphics.extGStates;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].handle == handle) return static_cast<int32_t>(i);
    return -1;
}

// Gathers the aliases of the document's own states and hands them over with the imported ExtGState
// names, so that a new alias can be kept apart from both sets.
std::string GraphicsResources::NextFreeGSAlias(int32_t start) const {
    std::vector<std::string> own;
    for (const ExtGStateEntry& e : graphics.extGStates) own.push_back(e.alias);
    return NextFreeGSAliasAmong(ImportedResNames(doc_, "ExtGState"), own, start);
}

int32_t GraphicsResources::CreateExtGStateH(double fillAlpha, double strokeAlpha, int32_t blendMode,
                                            bool alphaIsShape, bool softMaskNone, int32_t fillOverprint,
                                            int32_t strokeOverprint, int32_t overprintMode,
                                            int32_t strokeAdjustment, int32_t textKnockout,
                                            int32_t renderingIntent, double flatness, double smoothness) {
    // NaN would survive the clamping and be written as 0.
    if (!AllFinite({fillAlpha, strokeAlpha, flatness, smoothness})) return -1;
    // Appended only after the check above, so a refused call uses up no handle and leaves no
    // half-filled entry.
    ExtGStateEntry& e = AppendEntry(*this);
    e.fillAlpha = ClampUnit(fillAlpha);
    e.strokeAlpha = ClampUnit(strokeAlpha);
    e.blendMode = blendMode;
    e.alphaIsShape = alphaIsShape;
    e.softMaskNone = softMaskNone;
    e.fillOverprint = fillOverprint;
    e.strokeOverprint = strokeOverprint;
    e.overprintMode = overprintMode;
    e.strokeAdjustment = strokeAdjustment;
    e.textKnockout = textKnockout;
    e.renderingIntent = renderingIntent;
    // Unlike the two alphas, flatness and smoothness are stored as given; they only have to be
    // finite.
    e.flatness = flatness;
    e.smoothness = smoothness;
    return e.handle;
}

bool GraphicsResources::SetExtGStatePrepressH(int32_t handle, int32_t transfer, int32_t blackGen,
                                              int32_t undercolor, int32_t halftone) {
    ExtGStateEntry* e = FindEntry(*this, handle);
    if (!e) return false;
    e->transferMode = transfer;
    e->blackGenMode = blackGen;
    e->undercolorMode = undercolor;
    e->halftoneMode = halftone;
    return true;
}

bool GraphicsResources::SetTransferFunctionH(int32_t handle, const std::vector<uint8_t>& bytes) {
    return SetFunction(*this, handle, bytes, &ExtGStateEntry::transferFunction);
}

bool GraphicsResources::SetBlackGenFunctionH(int32_t handle, const std::vector<uint8_t>& bytes) {
    return SetFunction(*this, handle, bytes, &ExtGStateEntry::blackGenFunction);
}

bool GraphicsResources::SetUndercolorRemovalFunctionH(int32_t handle, const std::vector<uint8_t>& bytes) {
    return SetFunction(*this, handle, bytes, &ExtGStateEntry::undercolorFunction);
}

bool GraphicsResources::SetHalftoneH(int32_t handle, double frequency, double angle, int32_t spotFunction) {
    ExtGStateEntry* e = FindEntry(*this, handle);
    // Written as !(frequency > 0) so that NaN fails along with zero and negative values; AllFinite
    // then stops infinity. The angle may be any finite number, negative ones included.
    if (!e || !(frequency > 0) || !AllFinite({frequency, angle})) return false;
    e->hasHalftone = true;
    e->halftoneFrequency = frequency;
    e->halftoneAngle = angle;
    e->spotFunction = spotFunction;
    return true;
}

bool GraphicsResources::SetExtGStateH(int32_t handle) {
    const ExtGStateEntry* e = FindEntry(*this, handle);
    if (!e) return false;
    // The writer is obtained before anything is recorded, so a failure here leaves the surface's
    // resources and the transparency flag untouched.
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    if (!writer) return false;
    doc_.CurrentSurface()->UseExtGState(e->alias);
    // PDF allows no graphics state operator between building a path and painting it, so a pending
    // path has to be dealt with before the state is written.
    doc_.Part<Drawing>().EndUnpaintedPath(writer);
    writer->WriteExtGState(e->alias);
    // The document is marked when a state is used, not when it is created. A fill alpha of 0.5 is
    // enough by itself; alphas of 1 with blend mode 0 or 1 and no soft mask leave the flag as it
    // is.
    if (e->fillAlpha < 1 || e->strokeAlpha < 1 || e->blendMode > 1 || e->softMask)
        doc_.settings.docUsesTransparency = true;
    return true;
}

int32_t GraphicsResources::CreateSoftMaskGSH(int32_t templateHandle, bool luminosity, uint32_t backdrop) {
    // Checked before the append, so an unknown template adds no entry. The entry keeps the
    // template's handle, not its position.
    if (FindTemplateH(templateHandle) < 0) return -1;
    // Every other field stays unset: a mask must not switch off text
    // knockout or force a rendering intent.
    ExtGStateEntry& e = AppendEntry(*this);
    e.softMask = true;
    e.maskGroup = templateHandle;
    e.luminosity = luminosity;
    e.backdrop = backdrop;
    return e.handle;
}

bool GraphicsResources::CopySoftMaskGroup(int32_t target, int32_t source) {
    ExtGStateEntry* t = FindEntry(*this, target);
    const ExtGStateEntry* s = FindEntry(*this, source);
    // The source must already hold a soft mask, while the target may be any state; its alphas,
    // blend mode and other settings stay.
    if (!t || !s || !s->softMask) return false;
    t->softMask = true;
    t->maskGroup = s->maskGroup;
    t->luminosity = s->luminosity;
    t->backdrop = s->backdrop;
    // An earlier request for no soft mask would contradict the mask just copied.
    t->softMaskNone = false;
    return true;
}

int32_t GraphicsResources::BeginTransparencyGroupH(double x1, double y1, double x2, double y2, bool isolated,
                                                   bool knockout, int32_t colorSpace) {
    const int32_t handle = BeginTemplateEx(x1, y1, x2, y2, false, nullptr);
    // A handle of 0 or below means no template was begun; it is passed on before any record is
    // touched.
    if (handle <= 0) return handle;
    // Templates are stored by position, so the new handle is looked up first to reach its record.
    TemplateEntry& t = graphics.templates[FindTemplateH(handle)];
    t.group = true;
    t.isolated = isolated;
    t.knockout = knockout;
    t.groupColorSpace = colorSpace;
    doc_.settings.docUsesTransparency = true;
    return handle;
}

}  // namespace zorva

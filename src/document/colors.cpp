// Colours in the active fill and stroke colour spaces.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/color_space_table.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "document/drawing_checks.h"
#include "document/graphics_resources.h"
#include "document/packed_color.h"
#include "document/page.h"
#include "foundation/content_writer.h"

namespace zorva {

namespace {

// A packed colour has four bytes; a space with more components (DeviceN)
// gets 0 for the rest rather than losing operands.
std::vector<double> PackedComponents(const ColorSpaceEntry& entry, uint32_t color) {
    // An Indexed colour has a single operand, the palette index, so the whole packed value is
    // taken as that number and not split into bytes: colour 5 gives the one operand 5.
    if (entry.kind == kCsIndexed) return {static_cast<double>(color)};
    // At least one operand results even if the entry records no components. With six components,
    // the loop fills the first four from the packed bytes and the last two stay 0.
    std::vector<double> comps(static_cast<size_t>(std::max(entry.components, 1)), 0.0);
    for (size_t i = 0; i < comps.size() && i < 4; ++i) comps[i] = PackedComponent(color, static_cast<int>(i));
    return comps;
}

// A selector counts as known when it resolves to a positive number of components. The setters ask
// this before they store or write a colour, so a refused call leaves both the state and the
// content as they were.
bool KnownSelector(const TRuzuvAduDoc& doc, int32_t selector) {
    return doc.Part<GraphicsResources>().ActiveCSComps(selector) > 0;
}

// Returns false in every case, so a caller can raise the error and leave in one return statement.
bool RefuseColorSpace(TRuzuvAduDoc& doc, const char* op) {
    doc.RaiseErrorSimple(kErrInvalidValue, kErrClassArgument,
                         std::string(op) + ": Invalid color space handle!");
    return false;
}

void WriteTableColor(RuzuvAduContent* writer, bool fill, const std::string& alias,
                     const std::vector<double>& comps) {
    if (fill)
        writer->WriteFillColorN(alias, comps);
    else
        writer->WriteStrokeColorN(alias, comps);
}

// count components of the host, read by value(i), for the active fill or
// stroke space. The count is checked before anything is read.
template <class Value>
bool SetComponents(TRuzuvAduDoc& doc, Drawing& drawing, bool fill, bool present, int32_t count, Value&& value,
                   const char* op) {
    // The lambdas passed as value dereference the host's pointer, so this test has to come before
    // the first call of value(i).
    if (!present || count <= 0) return RefuseInvalid(doc, op);
    RuzuvAduContent* writer = doc.EnsureCurrentContent();
    if (!writer) return RefuseNoPage(doc, op);
    const int32_t selector = fill ? drawing.state.fillColorSpace : drawing.state.strokeColorSpace;
    const int32_t expected = doc.Part<GraphicsResources>().ActiveCSComps(selector);
    if (expected <= 0) return RefuseColorSpace(doc, op);
    // The count must match exactly, because value(i) is read count times and the operands go out
    // unchanged: a space of three components refuses both two and four values.
    if (count != expected)
        return Refuse(doc, kErrInvalidValue, kErrClassArgument, op,
                      "The number of color components does not match the color space!");
    // All components are collected and checked before anything is emitted, so one bad value
    // rejects the call without leaving a partial colour in the content stream.
    std::vector<double> comps;
    for (int32_t i = 0; i < count; ++i) comps.push_back(value(i));
    for (double v : comps)
        if (!IsPdfCoordinate(v)) return RefuseInvalid(doc, op);
    return drawing.EmitColorComps(writer, fill, selector, comps);
}

}  // namespace

// Writes a packed colour for the given selector. False means that there was no writer or that the
// handle is not in the table; in both cases nothing has been written.
bool Drawing::EmitColorRef(RuzuvAduContent* writer, bool fill, int32_t selector, uint32_t color) {
    if (!writer) return false;
    if (selector == kSelGray || selector == kSelCMYK || selector == kSelRGB) {
        EndUnpaintedPath(writer);
        // The selector is turned into a component count here: 2 (gray) gives 1, 1 (CMYK) gives 4
        // and 0 (RGB) gives 3.
        writer->WritePackedDeviceColor(fill, selector == kSelGray ? 1 : selector == kSelCMYK ? 4 : 3, color);
        return true;
    }
    GraphicsResources& res = doc_.Part<GraphicsResources>();
    // The result is a position in entries, not a handle; a negative one means that no entry has
    // this handle.
    const int32_t index = res.FindCSByHandle(selector);
    if (index < 0) return false;
    const ColorSpaceEntry& entry = res.colorSpaces.entries[index];
    // PDF does not allow colour operators between the construction of a path and its painting, so
    // this must precede the colour. It runs after the lookup, so a failed lookup does not touch
    // the path.
    EndUnpaintedPath(writer);
    // The content names the space by its alias, which a reader resolves through the page's
    // resources, so the use has to be recorded along with the operator.
    res.MarkCSUsedOnPage(index);
    WriteTableColor(writer, fill, entry.alias, PackedComponents(entry, color));
    return true;
}

// Counterpart of EmitColorRef for components that are already separate numbers; SetComponents ends
// here after its checks.
bool Drawing::EmitColorComps(RuzuvAduContent* writer, bool fill, int32_t selector,
                             const std::vector<double>& comps) {
    if (!writer) return false;
    if (selector < kFirstColorSpaceHandle) {
        // Device colours follow the number of components, not the selector.
        const size_t n = comps.size();
        // Four components are written as CMYK, three as RGB and one as gray, so selector 0 with
        // four values would still produce a CMYK operator. Other counts are refused before the
        // path is ended.
        if (n != 1 && n != 3 && n != 4) return false;
        EndUnpaintedPath(writer);
        if (n == 4)
            fill ? writer->WriteFillColorCMYK(comps[0], comps[1], comps[2], comps[3])
                 : writer->WriteStrokeColorCMYK(comps[0], comps[1], comps[2], comps[3]);
        else if (n == 3)
            fill ? writer->WriteFillColorRGB(comps[0], comps[1], comps[2])
                 : writer->WriteStrokeColorRGB(comps[0], comps[1], comps[2]);
        else
            fill ? writer->WriteFillColorGray(comps[0]) : writer->WriteStrokeColorGray(comps[0]);
        return true;
    }
    GraphicsResources& res = doc_.Part<GraphicsResources>();
    const int32_t index = res.FindCSByHandle(selector);
    if (index < 0) return false;
    EndUnpaintedPath(writer);
    res.MarkCSUsedOnPage(index);
    WriteTableColor(writer, fill, res.colorSpaces.entries[index].alias, comps);
    return true;
}

bool Drawing::SetFillColor(uint32_t color) {
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    if (!writer) return RefuseNoPage(doc_, "SetFillColor");
    if (!KnownSelector(doc_, state.fillColorSpace)) return RefuseColorSpace(doc_, "SetFillColor");
    state.fillColor = color;
    return EmitColorRef(writer, true, state.fillColorSpace, color);
}

bool Drawing::SetStrokeColor(uint32_t color) {
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    if (!writer) return RefuseNoPage(doc_, "SetStrokeColor");
    if (!KnownSelector(doc_, state.strokeColorSpace)) return RefuseColorSpace(doc_, "SetStrokeColor");
    state.strokeColor = color;
    return EmitColorRef(writer, false, state.strokeColorSpace, color);
}

// Both selectors are checked before either colour is written, so an unknown stroke space cannot
// leave just the fill colour changed.
bool Drawing::SetColors(uint32_t color) {
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    if (!writer) return RefuseNoPage(doc_, "SetColors");
    if (!KnownSelector(doc_, state.fillColorSpace) || !KnownSelector(doc_, state.strokeColorSpace))
        return RefuseColorSpace(doc_, "SetColors");
    EmitColorRef(writer, true, state.fillColorSpace, color);
    return EmitColorRef(writer, false, state.strokeColorSpace, color);
}

// Only switches the active spaces; nothing is written until a colour is set. Selectors 0 to 2 need
// no table entry, while from 3 upwards the handle must exist.
bool Drawing::SetColorSpace(int32_t selector) {
    if (selector < 0) return RefuseColorSpace(doc_, "SetColorSpace");
    if (selector >= kFirstColorSpaceHandle && doc_.Part<GraphicsResources>().FindCSByHandle(selector) < 0)
        return RefuseColorSpace(doc_, "SetColorSpace");
    state.fillColorSpace = selector;
    state.strokeColorSpace = selector;
    return true;
}

// The handle is recorded before the lookup, so it is kept even when the call returns false. The
// active spaces change only if the table has the handle, and no error is raised here otherwise.
bool Drawing::SetExtCSH(uint32_t handle) {
    state.extFillCSHandle = handle;
    state.extStrokeCSHandle = handle;
    const int32_t h = static_cast<int32_t>(handle);
    if (doc_.Part<GraphicsResources>().FindCSByHandle(h) < 0) return false;
    state.fillColorSpace = h;
    state.strokeColorSpace = h;
    return true;
}

bool Drawing::SetExtFillCSH(uint32_t handle) {
    state.extFillCSHandle = handle;
    const int32_t h = static_cast<int32_t>(handle);
    if (doc_.Part<GraphicsResources>().FindCSByHandle(h) < 0) return false;
    state.fillColorSpace = h;
    return true;
}

bool Drawing::SetExtStrokeCSH(uint32_t handle) {
    state.extStrokeCSHandle = handle;
    const int32_t h = static_cast<int32_t>(handle);
    if (doc_.Part<GraphicsResources>().FindCSByHandle(h) < 0) return false;
    state.strokeColorSpace = h;
    return true;
}

// Bytes are scaled to the range 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
bool Drawing::SetFillColorEx(const uint8_t* bytes, int32_t count) {
    return SetComponents(
        doc_, *this, true, bytes != nullptr, count, [&](int32_t i) { return bytes[i] / 255.0; },
        "SetFillColorEx");
}

bool Drawing::SetStrokeColorEx(const uint8_t* bytes, int32_t count) {
    return SetComponents(
        doc_, *this, false, bytes != nullptr, count, [&](int32_t i) { return bytes[i] / 255.0; },
        "SetStrokeColorEx");
}

// Floats are passed on unscaled, unlike the bytes of SetFillColorEx; they are only widened to
// double.
bool Drawing::SetFillColorF(const float* values, int32_t count) {
    return SetComponents(
        doc_, *this, true, values != nullptr, count, [&](int32_t i) { return double{values[i]}; },
        "SetFillColorF");
}

bool Drawing::SetStrokeColorF(const float* values, int32_t count) {
    return SetComponents(
        doc_, *this, false, values != nullptr, count, [&](int32_t i) { return double{values[i]}; },
        "SetStrokeColorF");
}

// Takes components 0, 1 and 2 as red, green and blue; a fourth component is ignored.
void CRefToRGB(uint32_t color, double& r, double& g, double& b) {
    r = PackedComponent(color, 0);
    g = PackedComponent(color, 1);
    b = PackedComponent(color, 2);
}

}  // namespace zorva

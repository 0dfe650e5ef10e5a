/*
 * Creates annotations for SVG, SWF, 3D models and rich media, and keeps a registry of 3D
 * annotations with their views. Add3DAnnotH stores the record in the Annotations table and adds a
 * registry row tied to it by handle; the view methods then work on the row index that
 * Find3DByHandle yields. Decode3DViewHandle splits a packed view handle into a row and a view
 * index, which View checks against the registry. Get3DAnnotStreamH hands out pointers into buffers
 * of ThreeDAnnots, which the next successful call or a reset overwrites.
 */
#include "annotations/media_annots.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/embedded_files.h"
#include "foundation/checked_int.h"

namespace zorva {

namespace {

// Cuts after the last slash of either kind, so "clips\a.swf" gives "a.swf". A path ending in a
// separator gives an empty name.
std::string BaseNameOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Appends the lowest byte first, whatever the byte order of the machine: 1252 in two bytes is E4
// 04.
void PutLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

// Handles count from 1, so 0 is invalid. Handle 1 is row 0, view 0, and kViewsPerHandleBlock + 1
// is row 1, view 0. Both outputs are -1 on failure; success does not mean that the row or the view
// exists.
bool Decode3DViewHandle(uint64_t handle, int32_t& reg, int32_t& view) {
    reg = -1;
    view = -1;
    if (handle == 0) return false;
    const uint64_t r = (handle - 1) / kViewsPerHandleBlock;
    // Checked before the cast, because a larger row number would not fit the signed output.
    if (r > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    reg = static_cast<int32_t>(r);
    view = static_cast<int32_t>((handle - 1) % kViewsPerHandleBlock);
    return true;
}

// Annotation handles start again at 1 after a reset, so a row left behind could match a new
// annotation. subtypePtr points into subtypeBuf and is dropped with it.
void ThreeDAnnots::OnReset() {
    threeDRegistry.clear();
    threeDChangeCounter = 0;
    dataBuf.clear();
    subtypeBuf.clear();
    subtypePtr = nullptr;
}

int32_t ThreeDAnnots::Find3DByHandle(uint32_t annotHandle) const {
    // The scan stops where a position would no longer fit the signed result.
    const size_t limit =
        std::min(threeDRegistry.size(), static_cast<size_t>(std::numeric_limits<int32_t>::max()));
    for (size_t i = 0; i < limit; ++i)
        if (threeDRegistry[i].annotHandle == annotHandle) return static_cast<int32_t>(i);
    return -1;
}

// The pointer leads into the registry vector and may dangle once Add3DAnnotH appends another row.
ThreeDReg* ThreeDAnnots::FindThreeDReg(uint32_t annotHandle) {
    const int32_t i = Find3DByHandle(annotHandle);
    return i < 0 ? nullptr : &threeDRegistry[static_cast<size_t>(i)];
}

const ThreeDReg* ThreeDAnnots::FindThreeDReg(uint32_t annotHandle) const {
    const int32_t i = Find3DByHandle(annotHandle);
    return i < 0 ? nullptr : &threeDRegistry[static_cast<size_t>(i)];
}

// Returns the new view's position in its row, or -1 for an unknown row or a full one.
int32_t ThreeDAnnots::Add3DView(int32_t reg, const std::string& name, bool makeDefault, const double* matrix,
                                double orbitDistance, int32_t renderMode, int32_t lightingScheme) {
    if (reg < 0 || static_cast<size_t>(reg) >= threeDRegistry.size()) return -1;
    ThreeDReg& entry = threeDRegistry[static_cast<size_t>(reg)];
    // A position the view handles cannot carry any more is not handed out.
    if (entry.views.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) return -1;
    ThreeDView v;
    v.name = name;
    // A non-null matrix must hold at least v.matrix.size() numbers; null keeps the view's initial
    // matrix.
    if (matrix) std::copy(matrix, matrix + v.matrix.size(), v.matrix.begin());
    v.orbitDistance = orbitDistance;
    v.renderMode = renderMode;
    v.lightingScheme = lightingScheme;
    entry.views.push_back(std::move(v));
    const auto index = static_cast<int32_t>(entry.views.size() - 1);
    // While no default is set, the first view added becomes it. Later views replace it only on
    // request: with views 0 and 1 present, adding one with makeDefault moves the default to 2.
    if (makeDefault || entry.defaultView < 0) entry.defaultView = index;
    return index;
}

// Returns null for any index out of range. Adding a view to the same row may move the views, so
// the pointer should not be kept across Add3DView.
ThreeDView* ThreeDAnnots::View(int32_t reg, int32_t view) {
    if (reg < 0 || view < 0 || static_cast<size_t>(reg) >= threeDRegistry.size()) return nullptr;
    std::vector<ThreeDView>& views = threeDRegistry[static_cast<size_t>(reg)].views;
    if (static_cast<size_t>(view) >= views.size()) return nullptr;
    return &views[static_cast<size_t>(view)];
}

bool ThreeDAnnots::Set3DViewProjection(int32_t reg, int32_t view, int32_t type, int32_t scaling, double value,
                                       double fieldOfView) {
    ThreeDView* v = View(reg, view);
    if (!v) return false;
    v->projectionSet = true;
    v->projectionType = type;
    v->projectionScaling = scaling;
    v->projectionValue = value;
    v->fieldOfView = fieldOfView;
    threeDChangeCounter = CheckedAdd<int32_t>(threeDChangeCounter, 1);
    // Projections and backgrounds draw serials from one counter, so the serials show the order of
    // the settings across all views. After a reset, setting a projection and then a background
    // gives 1 and 2.
    v->projectionSerial = threeDChangeCounter;
    return true;
}

bool ThreeDAnnots::Set3DViewBackground(int32_t reg, int32_t view, uint32_t color) {
    ThreeDView* v = View(reg, view);
    if (!v) return false;
    v->backgroundSet = true;
    v->backgroundColor = color;
    threeDChangeCounter = CheckedAdd<int32_t>(threeDChangeCounter, 1);
    v->backgroundSerial = threeDChangeCounter;
    return true;
}

uint32_t AddSVGAnnotH(TRuzuvAduDoc& doc, double x, double y, double width, double height,
                      const std::string& svg) {
    if (!CanCreateAnnot(doc) || svg.empty()) return 0;
    Annot a = NewAnnotRecord(doc, kAnnotSvgSquare, "Square");
    a.rect = ComputeAnnotRect(doc, x, y, width, height);
    a.contents = "SVG";
    // The flag makes the 0 an explicit border width and not an absent one.
    a.hasBorderWidth = true;
    a.borderWidth = 0;
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

uint32_t AddSWFAnnotH(TRuzuvAduDoc& doc, double x, double y, double width, double height,
                      const std::string& data, const std::string& name) {
    if (!CanCreateAnnot(doc) || data.empty()) return 0;
    // The checks above come first, so a refused call attaches nothing. The attachment is named
    // after the last part of the path, or "movie.swf" when name is empty, while the full name is
    // passed along beside it.
    doc.Part<Attachments>().AttachFileBuf(BaseNameOf(name.empty() ? std::string("movie.swf") : name), name,
                                          data);
    Annot a = NewAnnotRecord(doc, kAnnotScreen, "Screen");
    a.rect = ComputeAnnotRect(doc, x, y, width, height);
    a.author = name;
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

uint32_t Add3DAnnotH(TRuzuvAduDoc& doc, double x, double y, double width, double height,
                     const std::string& author, const std::string& name, const std::string& model,
                     const std::string& subtype) {
    if (!CanCreateAnnot(doc) || model.empty()) return 0;
    Annot a = NewAnnotRecord(doc, kAnnot3D, "3D");
    a.rect = ComputeAnnotRect(doc, x, y, width, height);
    a.author = author;
    a.nm = name;
    a.data3D = model;
    // An empty subtype is stored as "U3D", which is then also what Get3DAnnotStreamH reports.
    a.subtype3D = subtype.empty() ? std::string("U3D") : subtype;
    const uint32_t handle = doc.Part<Annotations>().AddCreated(std::move(a));
    if (handle > 0) {
        ThreeDReg entry;
        // The handle is the only tie between row and record, so the row can be made only after
        // AddCreated has assigned it.
        entry.annotHandle = handle;
        doc.Part<ThreeDAnnots>().threeDRegistry.push_back(std::move(entry));
    }
    return handle;
}

// Stores the values as given, without a range check; false means that the handle is unknown or
// belongs to another kind of annotation.
bool Set3DAnnotPropsH(TRuzuvAduDoc& doc, uint32_t annot, int32_t activate, int32_t deactivate,
                      int32_t activateState, int32_t deactivateState, bool toolbar, bool navPane) {
    Annot* a = doc.Part<Annotations>().FindAnnotH(annot);
    if (!a || a->kind != kAnnot3D) return false;
    a->hasActivation3D = true;
    a->activate3D = activate;
    a->deactivate3D = deactivate;
    a->activateState3D = activateState;
    a->deactivateState3D = deactivateState;
    a->toolbar3D = toolbar;
    a->navPane3D = navPane;
    return true;
}

bool Set3DAnnotScriptH(TRuzuvAduDoc& doc, uint32_t annot, const std::string& script) {
    Annot* a = doc.Part<Annotations>().FindAnnotH(annot);
    if (!a || a->kind != kAnnot3D) return false;
    a->script3D = script;
    return true;
}

// The outputs are cleared first, so a failed call leaves null and 0 in those the caller asked for.
// Each output pointer may itself be null.
bool Get3DAnnotStreamH(TRuzuvAduDoc& doc, uint32_t annot, const void** data, uint32_t* length,
                       const char* const** subtype) {
    if (data) *data = nullptr;
    if (length) *length = 0;
    if (subtype) *subtype = nullptr;
    // Reads the table directly, so the query neither imports pending annotations nor counts a page
    // change, as FindAnnotH would.
    const std::vector<Annot>& table = doc.Part<Annotations>().table;
    const auto found = std::find_if(table.begin(), table.end(), [annot](const Annot& a) {
        return a.handle == annot && a.kind == kAnnot3D && !a.data3D.empty();
    });
    if (found == table.end()) return false;
    const std::optional<uint32_t> size = TryCast<uint32_t>(found->data3D.size());
    const std::optional<uint32_t> nameSize = TryCast<uint32_t>(found->subtype3D.size());
    // Both sizes are checked before the buffers are touched, so a failure here leaves the previous
    // answer intact.
    if (!size || !nameSize) return false;

    ThreeDAnnots& part = doc.Part<ThreeDAnnots>();
    part.dataBuf = found->data3D;
    std::string& s = part.subtypeBuf;
    s.clear();
    // The fields before the text take 4 + 2 + 2 + 4 + 4 = 16 bytes. For "U3D" the length field is
    // 3 and the buffer holds 16 + 3 + 1 = 20 bytes.
    PutLE(s, 0, 4);
    PutLE(s, 1252, 2);
    PutLE(s, 1, 2);
    PutLE(s, 0xFFFFFFFFu, 4);
    PutLE(s, *nameSize, 4);
    s += found->subtype3D;
    s.push_back('\0');
    // Taken only after the last append, since growth may move the buffer; 16 skips the fields and
    // lands on the text. The pointer is a member because the caller receives its address.
    part.subtypePtr = s.data() + 16;
    if (data) *data = part.dataBuf.data();
    if (length) *length = *size;
    if (subtype) *subtype = &part.subtypePtr;
    return true;
}

uint32_t AddRichMediaAnnotH(TRuzuvAduDoc& doc, double x, double y, double width, double height,
                            int32_t /*unused*/, const std::string& assetName, const std::string& assetData) {
    // Refusal is 0xFFFFFFFF here, while the other creators in this group return 0.
    if (!CanCreateAnnot(doc)) return 0xFFFFFFFFu;
    Annot a = NewAnnotRecord(doc, kAnnotRichMedia, "RichMedia");
    a.rect = ComputeAnnotRect(doc, x, y, width, height);
    // With an empty name the annotation starts without assets, and its data is not stored;
    // AddRichMediaAssetH can add some later.
    if (!assetName.empty()) a.assets.push_back({assetName, assetData});
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

bool AddRichMediaAssetH(TRuzuvAduDoc& doc, uint32_t annot, const std::string& name, const std::string& data) {
    Annot* a = doc.Part<Annotations>().FindAnnotH(annot);
    if (!a || a->kind != kAnnotRichMedia) return false;
    // Assets keep the order of the calls, and a repeated name adds a second entry instead of
    // replacing the first.
    a->assets.push_back({name, data});
    return true;
}

}  // namespace zorva

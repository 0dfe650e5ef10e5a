#pragma once

// Drawings and media on a page: the SVG marker, the screen annotation with
// its movie, 3D annotations with their registry of views, and rich-media
// annotations with their assets. The creators follow the other creators:
// a handle, or the failure value with nothing added.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

// One predefined view of a 3D annotation.
struct ThreeDView {
    std::string name;
    // Camera-to-world: a 3 x 3 rotation, then the translation.
    std::array<double, 12> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    double orbitDistance = 0;
    int32_t renderMode = -1;      // 0..14 name a render mode
    int32_t lightingScheme = -1;  // 0..11 name a lighting scheme
    bool projectionSet = false;
    int32_t projectionType = 0;     // 0 orthographic, else perspective
    int32_t projectionScaling = 0;  // 0..3, the clipping code
    double projectionValue = 0;     // clipping distance when positive
    double fieldOfView = 0;         // written when positive
    bool backgroundSet = false;
    uint32_t backgroundColor = 0;  // red in the lowest byte, then green, blue
    // Values of the document's change counter when projection and
    // background were last set; the older one is written first.
    int32_t projectionSerial = 0;
    int32_t backgroundSerial = 0;
};

// The views of one 3D annotation.
struct ThreeDReg {
    uint32_t annotHandle = 0;
    std::vector<ThreeDView> views;
    int32_t defaultView = -1;
};

// A view is named to the host by one number: registry position * 4096 +
// view position + 1; 0 names no view.
inline constexpr uint64_t kViewsPerHandleBlock = 4096;
inline uint64_t Encode3DViewHandle(int32_t reg, int32_t view) {
    return static_cast<uint64_t>(reg) * kViewsPerHandleBlock + static_cast<uint64_t>(view) + 1;
}
// False for 0 and for positions that do not fit an int32.
bool Decode3DViewHandle(uint64_t handle, int32_t& reg, int32_t& view);

class ThreeDAnnots final : public DocComponent {
public:
    explicit ThreeDAnnots(TRuzuvAduDoc&) {}
    void OnReset() override;

    // Registry position of the first entry of that annotation; -1 none.
    int32_t Find3DByHandle(uint32_t annotHandle) const;
    ThreeDReg* FindThreeDReg(uint32_t annotHandle);
    const ThreeDReg* FindThreeDReg(uint32_t annotHandle) const;
    // Appends a view; it becomes the default when asked to or when the
    // annotation has none yet. The view's position, or -1 for a bad
    // registry position. matrix: 12 values, or null for the identity.
    int32_t Add3DView(int32_t reg, const std::string& name, bool makeDefault, const double* matrix,
                      double orbitDistance, int32_t renderMode, int32_t lightingScheme);
    bool Set3DViewProjection(int32_t reg, int32_t view, int32_t type, int32_t scaling, double value,
                             double fieldOfView);
    bool Set3DViewBackground(int32_t reg, int32_t view, uint32_t color);

    std::vector<ThreeDReg> threeDRegistry;
    int32_t threeDChangeCounter = 0;

    // What Get3DAnnotStreamH hands out, valid until its next call.
    std::string dataBuf;
    std::string subtypeBuf;  // 16-byte header, the characters, a 0 byte
    const char* subtypePtr = nullptr;

private:
    ThreeDView* View(int32_t reg, int32_t view);
};

uint32_t AddSVGAnnotH(TRuzuvAduDoc&, double x, double y, double width, double height, const std::string& svg);
// The movie is embedded under the base name of name ("movie.swf" when
// empty); the annotation's author keeps the whole name.
uint32_t AddSWFAnnotH(TRuzuvAduDoc&, double x, double y, double width, double height, const std::string& data,
                      const std::string& name);
// subtype: the artwork's format; empty means "U3D".
uint32_t Add3DAnnotH(TRuzuvAduDoc&, double x, double y, double width, double height,
                     const std::string& author, const std::string& name, const std::string& model,
                     const std::string& subtype);
// False unless the handle names a 3D annotation.
bool Set3DAnnotPropsH(TRuzuvAduDoc&, uint32_t annot, int32_t activate, int32_t deactivate,
                      int32_t activateState, int32_t deactivateState, bool toolbar, bool navPane);
bool Set3DAnnotScriptH(TRuzuvAduDoc&, uint32_t annot, const std::string& script);
// The model bytes of a 3D annotation and its format as a counted string:
// 4 zero bytes, code page 1252 (16-bit), element size 1 (16-bit), reference
// count -1 (32-bit), length (32-bit), the characters and a 0 byte, all
// little-endian; *subtype points at a pointer to the first character.
// Queued imports are not taken over. False with the outputs cleared when
// no record with that handle holds model data.
bool Get3DAnnotStreamH(TRuzuvAduDoc&, uint32_t annot, const void** data, uint32_t* length,
                       const char* const** subtype);
// 0xFFFFFFFF when no page is current. An empty asset name drops the data.
uint32_t AddRichMediaAnnotH(TRuzuvAduDoc&, double x, double y, double width, double height, int32_t unused,
                            const std::string& assetName, const std::string& assetData);
bool AddRichMediaAssetH(TRuzuvAduDoc&, uint32_t annot, const std::string& name, const std::string& data);

}  // namespace zorva

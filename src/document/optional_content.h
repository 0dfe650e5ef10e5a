#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_component.h"
#include "foundation/pdf_object.h"
#include "foundation/zorva_memory.h"

namespace zorva {

class TRuzuvAduDoc;
class TRuzuvAduPage;

// Handles of membership dictionaries start above this value.
inline constexpr int32_t kOcmdHandleBase = 1000000;

// One optional-content group (a layer).
struct OcgEntry {
    std::string name;
    bool state = true;         // current visibility
    bool initialState = true;  // visibility at creation, restored by configuration 0
    bool inDisplayOrder = true;
    bool locked = false;
    uint32_t eventMask = 0;  // 1 Export, 2 Print, 4 View
    uint32_t categoryMask = 0;
    int32_t viewState = -1;  // -1 not set
    int32_t printState = -1;
    int32_t exportState = -1;
    int32_t userKind = -1;  // 0 Ind, 1 Title, 2 Org
    std::vector<std::string> userNames;
    std::string creator;
    std::string subtype;
    std::string alias;
    uint32_t objNum = 0;
    // A group copied from an import file: its object number there and the
    // serial of that file's opening (0 for groups made here), and the pool
    // number of the copy imported content names (0 while none).
    uint32_t sourceObjNum = 0;
    uint32_t sourceSerial = 0;
    uint32_t outputObjNum = 0;
};

// A membership dictionary: groups (0-based positions) under a policy.
struct OcMembership {
    std::vector<int32_t> members;
    int32_t policy = 0;
    std::string alias;
    uint32_t objNum = 0;
};

// An alternate configuration. The flag lists are indexed by group position;
// groups beyond their length are left out.
struct OcgConfig {
    std::string name;
    std::string creator;
    uint32_t intent = 4;
    bool baseStateOff = false;
    std::vector<uint8_t> on;
    std::vector<uint8_t> off;
    std::vector<std::vector<int32_t>> radioGroups;
};

// A node of the layer panel tree.
struct OcUINode {
    std::string label;
    int32_t group = 0;    // unchecked; a handle outside the groups makes a label node
    int32_t parent = -1;  // 0-based node index, -1 top level
    bool deleted = false;
};

struct OptionalContentTables {
    std::vector<OcgEntry> groups;
    std::vector<OcMembership> memberships;
    std::vector<OcgConfig> configs;
    std::vector<OcUINode> nodes;
    std::vector<std::vector<int32_t>> defaultRadioGroups;
    int32_t appEventMark = 0;  // number of groups at the last usage-event call
    // Open marked sections per surface, so a section never ends on another one.
    std::map<const TRuzuvAduPage*, int32_t> openLayers;
    // Form-field dictionaries the host put in a layer, with the layer or
    // membership handle; the writer gives each dictionary its /OC entry.
    std::vector<std::pair<IPtr<IPdfObj>, int32_t>> fieldLayers;
    // Buffers behind the pointers the layer queries return.
    std::string groupNameBuf;
    std::string configNameBuf;
    std::string nodeLabelBuf;
    std::u16string nodeLabelBufW;
    std::string usageNameBuf;
    std::u16string usageNameBufW;
    std::string usageCreatorBuf;
    std::string usageSubtypeBuf;

    bool IsGroup(int32_t handle) const {
        return handle >= 1 && handle <= static_cast<int32_t>(groups.size());
    }
    bool IsMembership(int32_t handle) const {
        return handle > kOcmdHandleBase &&
               handle - kOcmdHandleBase <= static_cast<int32_t>(memberships.size());
    }
    // Alias of a group or membership handle; empty for anything else.
    std::string AliasOf(int32_t handle) const;
};

// Page content with the marked sections of the hidden aliases (without the
// leading slash) left out. Nested sections and literal strings inside a
// removed section are skipped whole.
std::string FilterOptionalContent(std::string_view source, const std::vector<std::string>& hiddenAliases);

// The handle a host gets for the layer of an image; it names the layer by
// its handle and lives as long as the document's layers.
class OCDescriptor : public ZObject {
public:
    OCDescriptor(const void* docHandle, int32_t ocHandle);
    ~OCDescriptor() override;

    const void* docHandle;
    int32_t ocHandle;
};

// The layers of the document being built; a reset starts without any.
class OptionalContent final : public DocComponent {
public:
    explicit OptionalContent(TRuzuvAduDoc& doc);
    void OnReset() override;

    int32_t CreateOCG(const std::string& name, bool visible);
    // prefix + the first number from k that no imported page or table uses.
    std::string NextFreeOcgAlias(const std::string& prefix, int32_t k) const;
    int32_t CreateOCMD(int32_t policy, const std::vector<int32_t>& handles);
    int32_t CreateOCLayerConfigH(const std::string& name, const std::string& creator, uint32_t intent,
                                 bool baseStateOff);
    bool AddOCGRadioGroupH(int32_t config, const std::vector<int32_t>& handles);
    int32_t AddLayerToDisplayTree(int32_t parent, int32_t group, const std::string& label);
    bool DeleteOCUINode(int32_t node);
    bool GetOCUINodeInfo(int32_t node, std::string& label, int32_t& group, int32_t& firstChild,
                         int32_t& nextSibling) const;
    // Marked optional sections, counted per surface.
    bool BeginLayer(int32_t handle);
    bool EndLayer();
    // Ends every section still open on the surface; called when it closes.
    void CloseOpenLayers(const TRuzuvAduPage* surface);
    bool GetPageContentFiltered(int32_t pageIndex, const std::vector<int32_t>& hidden, std::string& out);
    bool ChangeOCGNameH(int32_t group, const std::string& name);
    bool AddOCGToAppEventH(int32_t group, uint32_t events, uint32_t categories);
    bool DeleteOCGFromAppEventH(int32_t group, uint32_t events, uint32_t categories, bool categoriesOnly);
    bool DeleteOCGFromDisplayTree(int32_t group);
    bool SetOCGConfigStateH(int32_t config, int32_t group, bool on);
    bool SetOCGStateH(int32_t group, bool on);
    bool LoadLayerConfig(int32_t index);
    bool LockLayerH(int32_t group, bool locked);
    bool SetOCGUsageH(int32_t group, int32_t view, int32_t print, int32_t exportState, int32_t userKind,
                      const std::string& userName, const std::string& creator, const std::string& subtype);
    bool GetOCGUsageH(int32_t group, int32_t& view, int32_t& print, int32_t& exportState, int32_t& userKind,
                      std::string& userName, std::string& creator, std::string& subtype) const;
    bool GetOCGUserNameH(int32_t group, int32_t index, std::string& name) const;
    bool GetOCGInfoH(int32_t group, std::string& name) const;
    // 0 without groups, else the alternate configurations + 1 (the default one).
    int32_t LayerConfigCount() const;
    bool GetLayerConfigInfoH(int32_t index, uint32_t& intent, bool& isDefault, const char*& name);

    // The descriptor of a layer or membership handle, made on first request
    // and handed out again for the same handle.
    OCDescriptor* MintOCDescriptor(int32_t ocHandle);

    OptionalContentTables tables;

private:
    TRuzuvAduDoc& doc_;
    std::map<int32_t, std::unique_ptr<OCDescriptor>> descriptors_;
};

}  // namespace zorva

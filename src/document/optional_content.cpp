/*
 * Keeps the document's layers with the memberships, configurations and display tree built on them,
 * and writes and filters layer sections in page content. A new group or membership gets an alias;
 * BeginLayer writes it into the current surface's content as an /OC section, and the filter later
 * finds sections to drop by the same alias. Handles count from 1 and index their table less one,
 * with memberships offset by kOcmdHandleBase so one number tells both kinds apart. openLayers
 * counts the sections still open on a surface, and EndLayer and CloseOpenLayers balance them with
 * EMC.
 */
#include "document/optional_content.h"

#include "document/doc.h"
#include "document/error_codes.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/resource_names.h"
#include "foundation/content_writer.h"
#include "foundation/pdf_chars.h"

namespace zorva {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads one token from pos: a name keeps its slash; a delimiter other than
// '/' (or the end) gives an empty token and leaves pos on it.
std::string_view NextToken(std::string_view s, size_t& pos) {
    while (pos < s.size() && IsSpace(s[pos])) ++pos;
    // Taken before the slash is stepped over, so "/OC1 BDC" gives "/OC1" and then "BDC".
    const size_t start = pos;
    if (pos < s.size() && s[pos] == '/')
        ++pos;
    else if (pos < s.size() && IsPdfDelimiter(static_cast<uint8_t>(s[pos])))
        return {};
    while (pos < s.size() && !IsSpace(s[pos]) && !IsPdfDelimiter(static_cast<uint8_t>(s[pos]))) ++pos;
    return s.substr(start, pos - start);
}

// pos stands after '('; returns the position after the closing ')'.
size_t SkipLiteralString(std::string_view s, size_t pos) {
    // Starts at 1 for the parenthesis already consumed. In "a(b)c) Tj" the inner pair raises the
    // depth to 2 and back to 1, and the last parenthesis ends the string with pos on the space
    // before Tj.
    int depth = 1;
    while (pos < s.size()) {
        const char c = s[pos++];
        // The byte after a backslash is skipped with it, so an escaped parenthesis does not change
        // the depth.
        if (c == '\\') {
            if (pos < s.size()) ++pos;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            break;
        }
    }
    return pos;
}

// pos stands after the opening "/OC /name BDC"; returns the position after
// the EMC that closes the section (or the end).
size_t SkipSection(std::string_view s, size_t pos) {
    // BDC and BMC both end with EMC, so both count, whatever their tag. Literal strings are
    // skipped whole, so shown text such as (EMC) is not taken for an operator. Other delimiters
    // are stepped over by one byte, without which an empty token would leave the loop standing
    // still.
    int depth = 1;
    while (pos < s.size() && depth >= 1) {
        const std::string_view token = NextToken(s, pos);
        if (token == "BDC" || token == "BMC")
            ++depth;
        else if (token == "EMC")
            --depth;
        else if (token.empty() && pos < s.size())
            pos = s[pos] == '(' ? SkipLiteralString(s, pos + 1) : pos + 1;
    }
    return pos;
}

// Tests whether a section "/OC /alias BDC" of a hidden alias starts at p, and on a match sets end
// behind its EMC. For "/OC /OC1 BDC" the name token is "/OC1", compared without its slash. end is
// left alone when the result is false.
bool HiddenSectionAt(std::string_view s, size_t p, const std::vector<std::string>& hidden, size_t& end) {
    if (s.compare(p, 3, "/OC") != 0) return false;
    // Rejects longer names that merely begin with /OC, such as /OCX.
    if (p + 3 < s.size() && !IsSpace(s[p + 3])) return false;
    size_t q = p + 3;
    const std::string_view name = NextToken(s, q);
    const std::string_view op = NextToken(s, q);
    if (op != "BDC" || name.size() < 2) return false;
    // Empty aliases stand for handles that are not groups and match nothing.
    for (const std::string& alias : hidden)
        if (!alias.empty() && name.substr(1) == alias) {
            end = SkipSection(s, q);
            return true;
        }
    return false;
}

}  // namespace

// An empty result means the handle names neither a group nor a membership; BeginLayer refuses on
// it.
std::string OptionalContentTables::AliasOf(int32_t handle) const {
    if (IsGroup(handle)) return groups[handle - 1].alias;
    if (IsMembership(handle)) return memberships[handle - kOcmdHandleBase - 1].alias;
    return {};
}

std::string FilterOptionalContent(std::string_view source, const std::vector<std::string>& hiddenAliases) {
    std::string out;
    out.reserve(source.size());
    size_t p = 0;
    while (p < source.size()) {
        // A hidden section is dropped from its /OC up to and including its EMC, so the
        // marked-content operators left over stay paired. Sections nested inside go with it, as
        // SkipSection counts them.
        size_t end = 0;
        if (HiddenSectionAt(source, p, hiddenAliases, end)) {
            p = end;
            continue;
        }
        out.push_back(source[p++]);
    }
    return out;
}

OptionalContent::OptionalContent(TRuzuvAduDoc& doc) : doc_(doc) {}

void OptionalContent::OnReset() {
    tables = OptionalContentTables{};
    descriptors_.clear();
}

OCDescriptor::OCDescriptor(const void* doc, int32_t handle) : docHandle(doc), ocHandle(handle) {
    GHandleTable()->Register(this);
}

OCDescriptor::~OCDescriptor() { GHandleTable()->Unregister(Handle()); }

// One descriptor per handle: a repeated call returns the same object. The map owns it, so the
// pointer ends with OnReset, and the destructor takes it out of the handle table.
OCDescriptor* OptionalContent::MintOCDescriptor(int32_t ocHandle) {
    std::unique_ptr<OCDescriptor>& slot = descriptors_[ocHandle];
    if (!slot) slot = std::make_unique<OCDescriptor>(doc_.Handle(), ocHandle);
    return slot.get();
}

int32_t OptionalContent::CreateOCG(const std::string& name, bool visible) {
    OcgEntry entry;
    entry.name = name;
    // initialState keeps the visibility given here; SetOCGStateH changes state alone, so
    // LoadLayerConfig(0) can return to it.
    entry.state = entry.initialState = visible;
    // The search starts at the number the new group will have, so the first group tries from 1.
    entry.alias = NextFreeOcgAlias("OC", static_cast<int32_t>(tables.groups.size()) + 1);
    tables.groups.push_back(std::move(entry));
    return static_cast<int32_t>(tables.groups.size());
}

std::string OptionalContent::NextFreeOcgAlias(const std::string& prefix, int32_t k) const {
    // Imported pages keep their own /Properties names; ours must not take them.
    std::vector<std::string> own;
    for (const OcgEntry& g : tables.groups) own.push_back(g.alias);
    for (const OcMembership& m : tables.memberships) own.push_back(m.alias);
    return NextFreeAliasAmong(prefix, ImportedResNames(doc_, "Properties"), own, k);
}

// Members are stored as 0-based group indexes. Handles that are not groups are dropped, including
// other memberships, and 0 is returned when none remains.
int32_t OptionalContent::CreateOCMD(int32_t policy, const std::vector<int32_t>& handles) {
    OcMembership entry;
    for (int32_t h : handles)
        if (tables.IsGroup(h)) entry.members.push_back(h - 1);
    if (entry.members.empty()) return 0;
    entry.policy = policy;
    entry.alias = NextFreeOcgAlias("OM", static_cast<int32_t>(tables.memberships.size()) + 1);
    tables.memberships.push_back(std::move(entry));
    // The push came first, so the first membership gets kOcmdHandleBase + 1, which AliasOf maps
    // back to index 0.
    return kOcmdHandleBase + static_cast<int32_t>(tables.memberships.size());
}

int32_t OptionalContent::CreateOCLayerConfigH(const std::string& name, const std::string& creator,
                                              uint32_t intent, bool baseStateOff) {
    OcgConfig config;
    config.name = name;
    config.creator = creator;
    config.intent = intent == 0 ? 4 : intent;
    config.baseStateOff = baseStateOff;
    // A group with neither mark set follows the base state when the configuration is loaded.
    // Groups created later lie beyond these lists until SetOCGConfigStateH grows them.
    config.on.assign(tables.groups.size(), 0);
    config.off.assign(tables.groups.size(), 0);
    tables.configs.push_back(std::move(config));
    return static_cast<int32_t>(tables.configs.size());
}

// Config 0 is the document's default configuration, others count from 1. Handles are kept as
// given, 1-based and with memberships allowed, unlike the indexes in CreateOCMD. Unknown handles
// are dropped, and a list left empty is refused.
bool OptionalContent::AddOCGRadioGroupH(int32_t config, const std::vector<int32_t>& handles) {
    std::vector<int32_t> kept;
    for (int32_t h : handles)
        if (tables.IsGroup(h) || tables.IsMembership(h)) kept.push_back(h);
    if (kept.empty()) return false;
    if (config == 0) {
        tables.defaultRadioGroups.push_back(std::move(kept));
        return true;
    }
    if (config < 1 || config > static_cast<int32_t>(tables.configs.size())) return false;
    tables.configs[config - 1].radioGroups.push_back(std::move(kept));
    return true;
}

int32_t OptionalContent::AddLayerToDisplayTree(int32_t parent, int32_t group, const std::string& label) {
    std::vector<OcUINode>& nodes = tables.nodes;
    OcUINode node;
    node.label = label;
    node.group = group;
    // Parents are stored 0-based, -1 for the top level. A parent outside the tree does not fail:
    // the node is added at the top level.
    node.parent = parent >= 1 && parent <= static_cast<int32_t>(nodes.size()) ? parent - 1 : -1;
    nodes.push_back(std::move(node));
    return static_cast<int32_t>(nodes.size());
}

bool OptionalContent::DeleteOCUINode(int32_t node) {
    std::vector<OcUINode>& nodes = tables.nodes;
    if (node < 1 || node > static_cast<int32_t>(nodes.size()) || nodes[node - 1].deleted) return false;
    // The node is only marked, since erasing it would shift the node numbers already handed out
    // and the parent indexes stored in other nodes.
    nodes[node - 1].deleted = true;
    return true;
}

// Node numbers count from 1, and 0 in an output means none. A label node without a valid group
// reports group 0.
bool OptionalContent::GetOCUINodeInfo(int32_t node, std::string& label, int32_t& group, int32_t& firstChild,
                                      int32_t& nextSibling) const {
    label.clear();
    group = firstChild = nextSibling = 0;
    const int32_t count = static_cast<int32_t>(tables.nodes.size());
    if (node < 1 || node > count || tables.nodes[node - 1].deleted) return false;
    const OcUINode& n = tables.nodes[node - 1];
    label = n.label;
    group = tables.IsGroup(n.group) ? n.group : 0;
    // Children are found by scanning, as nodes store just their parent; creation order is sibling
    // order.
    for (int32_t i = 0; i < count && firstChild == 0; ++i)
        if (!tables.nodes[i].deleted && tables.nodes[i].parent == node - 1) firstChild = i + 1;
    // Index node is the entry right after this one. With nodes 1 and 3 at the top level and 2
    // under 1, asking for 1 starts at index 1, passes node 2 and gives 3.
    for (int32_t i = node; i < count && nextSibling == 0; ++i)
        if (!tables.nodes[i].deleted && tables.nodes[i].parent == n.parent) nextSibling = i + 1;
    return true;
}

bool OptionalContent::BeginLayer(int32_t handle) {
    const std::string alias = tables.AliasOf(handle);
    if (alias.empty()) return false;
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    TRuzuvAduPage* surface = doc_.CurrentSurface();
    if (!writer || !surface) return false;
    // Registers the alias with the surface whose content is about to name it.
    surface->UseOCG(alias);
    writer->WriteRaw("/OC /" + alias + " BDC");
    // Counted per surface, so layers left open on one do not mix with those of another.
    ++tables.openLayers[surface];
    return true;
}

bool OptionalContent::EndLayer() {
    TRuzuvAduPage* surface = doc_.CurrentSurface();
    const auto open = tables.openLayers.find(surface);
    if (!surface || open == tables.openLayers.end() || open->second < 1) return false;
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    if (!writer) return false;
    writer->WriteRaw("EMC");
    // An entry is removed at zero, so a surface found in the map has at least one section open.
    if (--open->second == 0) tables.openLayers.erase(open);
    return true;
}

// Writes one EMC for each layer still open on surface, so that its content does not end inside a
// section. The count is dropped even when the surface has no writer, and a second call then does
// nothing.
void OptionalContent::CloseOpenLayers(const TRuzuvAduPage* surface) {
    const auto open = tables.openLayers.find(surface);
    if (open == tables.openLayers.end()) return;
    if (RuzuvAduContent* writer = surface->Content()) {
        for (int32_t i = 0; i < open->second; ++i) writer->WriteRaw("EMC");
        // The writer belongs to the surface; closing its layers changes it.
        const_cast<TRuzuvAduPage*>(surface)->NoteChange();
    }
    tables.openLayers.erase(open);
}

// Gives the content of a page, by 0-based index, without the sections of the hidden groups; the
// page's own content is not edited.
bool OptionalContent::GetPageContentFiltered(int32_t pageIndex, const std::vector<int32_t>& hidden,
                                             std::string& out) {
    out.clear();
    if (pageIndex < 0 || pageIndex >= static_cast<int32_t>(doc_.content.pages.size())) return false;
    TRuzuvAduPage* page = doc_.content.pages[pageIndex].get();
    // Content the page keeps as stored is decoded for this reading only.
    MaterializeImportedPageStored(&doc_, page);
    std::string decoded;
    const RuzuvAduContent* writer = nullptr;
    if (page->ContentStored())
        ReadPageContent(doc_, page, decoded);
    else
        writer = page->Content();
    // The view points into the writer's buffer or into decoded, so decoded must stay unchanged
    // until the filter has run.
    const std::string_view source = writer ? std::string_view(writer->Buffer()) : std::string_view(decoded);
    if (hidden.empty()) {
        if (writer)
            out.assign(source);
        else
            out = std::move(decoded);
        return true;
    }
    std::vector<std::string> aliases;
    // Only groups hide content: a membership or unknown handle becomes an empty alias, which the
    // filter ignores.
    for (int32_t h : hidden)
        aliases.push_back(tables.IsGroup(h) ? tables.groups[h - 1].alias : std::string());
    out = FilterOptionalContent(source, aliases);
    return true;
}

bool OptionalContent::ChangeOCGNameH(int32_t group, const std::string& name) {
    if (!tables.IsGroup(group) || name.empty()) return false;
    // The alias stays, so sections already written under it still belong to this group.
    tables.groups[group - 1].name = name;
    return true;
}

bool OptionalContent::AddOCGToAppEventH(int32_t group, uint32_t events, uint32_t categories) {
    if (!tables.IsGroup(group)) return false;
    // Bits accumulate over calls; a call adds to the masks and clears nothing.
    tables.groups[group - 1].eventMask |= events;
    tables.groups[group - 1].categoryMask |= categories;
    tables.appEventMark = std::max(tables.appEventMark, static_cast<int32_t>(tables.groups.size()));
    return true;
}

bool OptionalContent::DeleteOCGFromAppEventH(int32_t group, uint32_t events, uint32_t categories,
                                             bool categoriesOnly) {
    if (!tables.IsGroup(group)) return false;
    if (tables.appEventMark >= static_cast<int32_t>(tables.groups.size())) {
        tables.groups[group - 1].categoryMask &= ~categories;
        if (!categoriesOnly) tables.groups[group - 1].eventMask &= ~events;
    }
    return true;
}

bool OptionalContent::DeleteOCGFromDisplayTree(int32_t group) {
    if (!tables.IsGroup(group)) return false;
    // Affects the display order alone: the group, its handle and its content sections remain.
    tables.groups[group - 1].inDisplayOrder = false;
    return true;
}

bool OptionalContent::SetOCGConfigStateH(int32_t config, int32_t group, bool on) {
    if (config < 1 || config > static_cast<int32_t>(tables.configs.size()) || !tables.IsGroup(group))
        return false;
    OcgConfig& c = tables.configs[config - 1];
    // Grow the lists to the current groups, keeping the entries already set.
    if (c.on.size() < tables.groups.size()) c.on.resize(tables.groups.size(), 0);
    if (c.off.size() < tables.groups.size()) c.off.resize(tables.groups.size(), 0);
    // The two marks are kept opposite, so setting a group again replaces its earlier choice.
    c.on[group - 1] = on ? 1 : 0;
    c.off[group - 1] = on ? 0 : 1;
    return true;
}

bool OptionalContent::SetOCGStateH(int32_t group, bool on) {
    if (!tables.IsGroup(group)) return false;
    tables.groups[group - 1].state = on;
    return true;
}

// Index 0 restores the states the groups were created with, and 1 onwards loads a configuration.
// With the base state off, three groups and on marks {1, 0}, the first group is shown and the
// other two are hidden.
bool OptionalContent::LoadLayerConfig(int32_t index) {
    if (tables.groups.empty()) return false;
    if (index == 0) {
        for (OcgEntry& g : tables.groups) g.state = g.initialState;
        return true;
    }
    if (index < 0 || index > static_cast<int32_t>(tables.configs.size())) return false;
    const OcgConfig& c = tables.configs[index - 1];
    // The base state has to be laid down first, because the lists below only override it.
    for (OcgEntry& g : tables.groups) g.state = !c.baseStateOff;
    // Entries present in the lists apply whatever their length; off wins.
    for (size_t i = 0; i < tables.groups.size() && i < c.on.size(); ++i)
        if (c.on[i]) tables.groups[i].state = true;
    for (size_t i = 0; i < tables.groups.size() && i < c.off.size(); ++i)
        if (c.off[i]) tables.groups[i].state = false;
    return true;
}

bool OptionalContent::LockLayerH(int32_t group, bool locked) {
    if (!tables.IsGroup(group))
        return Refuse(doc_, kErrInvalidHandle, kErrClassArgument, locked ? "LockLayer" : "UnLockLayer",
                      "Invalid handle!");
    tables.groups[group - 1].locked = locked;
    return true;
}

// Changes just what is given: a negative number or an empty text leaves the stored value. User
// names are the exception in that they add up, a new one going behind the earlier ones.
bool OptionalContent::SetOCGUsageH(int32_t group, int32_t view, int32_t print, int32_t exportState,
                                   int32_t userKind, const std::string& userName, const std::string& creator,
                                   const std::string& subtype) {
    if (!tables.IsGroup(group)) return false;
    OcgEntry& g = tables.groups[group - 1];
    if (view >= 0) g.viewState = view;
    if (print >= 0) g.printState = print;
    if (exportState >= 0) g.exportState = exportState;
    if (userKind >= 0) g.userKind = userKind;
    if (!userName.empty()) g.userNames.push_back(userName);
    if (!creator.empty()) g.creator = creator;
    if (!subtype.empty()) g.subtype = subtype;
    return true;
}

bool OptionalContent::GetOCGUsageH(int32_t group, int32_t& view, int32_t& print, int32_t& exportState,
                                   int32_t& userKind, std::string& userName, std::string& creator,
                                   std::string& subtype) const {
    // Outputs are set before the handle is checked, so a refused call leaves -1 and empty texts
    // rather than old values.
    view = print = exportState = userKind = -1;
    userName.clear();
    creator.clear();
    subtype.clear();
    if (!tables.IsGroup(group)) return false;
    const OcgEntry& g = tables.groups[group - 1];
    view = g.viewState;
    print = g.printState;
    exportState = g.exportState;
    userKind = g.userKind;
    // Gives the first user name; GetOCGUserNameH reaches the others by index.
    if (!g.userNames.empty()) userName = g.userNames.front();
    creator = g.creator;
    subtype = g.subtype;
    return true;
}

bool OptionalContent::GetOCGUserNameH(int32_t group, int32_t index, std::string& name) const {
    if (!tables.IsGroup(group)) return false;
    const auto& names = tables.groups[group - 1].userNames;
    if (index < 0 || index >= static_cast<int32_t>(names.size())) return false;
    name = names[index];
    return true;
}

bool OptionalContent::GetOCGInfoH(int32_t group, std::string& name) const {
    if (!tables.IsGroup(group)) return false;
    name = tables.groups[group - 1].name;
    return true;
}

// The default configuration counts as one, at index 0. A document without groups has none, even if
// configurations were created.
int32_t OptionalContent::LayerConfigCount() const {
    return tables.groups.empty() ? 0 : static_cast<int32_t>(tables.configs.size()) + 1;
}

// The default configuration reports intent 4 and no name. name is also null for a configuration
// with an empty name.
bool OptionalContent::GetLayerConfigInfoH(int32_t index, uint32_t& intent, bool& isDefault,
                                          const char*& name) {
    intent = 4;
    isDefault = false;
    name = nullptr;
    if (index < 0 || index >= LayerConfigCount()) return false;
    if (index == 0) {
        isDefault = true;
        return true;
    }
    const OcgConfig& c = tables.configs[index - 1];
    intent = c.intent;
    // Copied so the pointer does not depend on the configs vector, which may move as it grows; the
    // next call for a created configuration overwrites it.
    tables.configNameBuf = c.name;
    if (!c.name.empty()) name = tables.configNameBuf.c_str();
    return true;
}

}  // namespace zorva

// Optional content: the group and membership objects, the catalog's
// /OCProperties and the /Properties of each page.

#include <functional>

#include "document/doc.h"
#include "document/optional_content.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// Indexed by OcMembership::policy, so the order is fixed: 0 is AllOff and 3 is AnyOn.
const char* const kPolicies[] = {"AllOff", "AllOn", "AnyOff", "AnyOn"};

// Only state 1 means ON; any other value gives OFF. BuildUsage keeps negative states away from
// here, since they mean the entry is absent.
IPtr<IPdfDict> OcStateDict(const char* key, int32_t state) {
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put(key, PdfNameObj(state == 1 ? "ON" : "OFF"));
    return dict;
}

// A UTF-16BE label whose units all fit in one byte is written as those bytes.
std::string OrderLabel(const std::string& label) {
    // Without the FE FF byte order mark the label is not UTF-16BE and goes out unchanged.
    if (label.size() < 2 || static_cast<uint8_t>(label[0]) != 0xFE || static_cast<uint8_t>(label[1]) != 0xFF)
        return label;
    std::string narrow;
    // Looks at the high byte of each unit. FE FF 00 41 00 42 becomes "AB", while FE FF 04 10 has a
    // nonzero high byte, so the whole label is returned as it came, mark included.
    for (size_t i = 2; i + 1 < label.size(); i += 2) {
        if (label[i] != 0) return label;
        narrow.push_back(label[i + 1]);
    }
    return narrow;
}

// Collects the optional usage entries of a group. A group with none of them yields a null pointer,
// on which WriteOptionalContent leaves out /Usage rather than writing an empty dictionary.
IPtr<IPdfDict> BuildUsage(const OcgEntry& g) {
    IPtr<IPdfDict> usage = PdfDict();
    if (g.viewState >= 0) usage->Put("View", OcStateDict("ViewState", g.viewState));
    if (g.printState >= 0) usage->Put("Print", OcStateDict("PrintState", g.printState));
    if (g.exportState >= 0) usage->Put("Export", OcStateDict("ExportState", g.exportState));
    if (!g.creator.empty() || !g.subtype.empty()) {
        IPtr<IPdfDict> info = PdfDict();
        if (!g.creator.empty()) info->Put("Creator", PdfLitStr(g.creator));
        if (!g.subtype.empty()) info->Put("Subtype", PdfNameObj(g.subtype));
        usage->Put("CreatorInfo", info);
    }
    if (g.userKind >= 0 || !g.userNames.empty()) {
        IPtr<IPdfDict> user = PdfDict();
        static const char* const kKinds[] = {"Ind", "Title", "Org"};
        // Names without a kind, or a kind above 2, fall back to "Ind", so the table is never read
        // outside its three entries.
        user->Put("Type", PdfNameObj(kKinds[g.userKind >= 0 && g.userKind <= 2 ? g.userKind : 0]));
        if (!g.userNames.empty()) {
            IPtr<IPdfArray> names = PdfArray();
            for (const std::string& n : g.userNames) names->Add(PdfLitStr(n));
            user->Put("Name", names);
        }
        usage->Put("User", user);
    }
    return usage->Count() > 0 ? usage : IPtr<IPdfDict>();
}

}  // namespace

// Gives each group and membership its object number. It must run before WriteOptionalContent,
// BuildOCProperties and AddOcgResources, which all refer to objects through objNum.
void DocSerializer::NumberOptionalContent() {
    OptionalContentTables& oc = doc_.Part<OptionalContent>().tables;
    for (OcgEntry& g : oc.groups) {
        // An imported group is written under the number its pool copy got,
        // which the imported content names; the pool writer leaves that copy
        // to this writer. A pool entry already claimed, or merged into
        // another, is not taken: the group then gets an object of its own.
        const size_t n = g.outputObjNum;
        // outputObjNum counts from 1 and 0 means not imported, so number 5 looks at slot 4 of the
        // imported tables.
        if (n >= 1 && n <= importedNums_.size() && !importedStandIn_[n - 1] &&
            importedMergedInto_[n - 1] == 0) {
            g.objNum = importedNums_[n - 1];
            // Marks the slot as claimed. A second group with the same outputObjNum then fails the
            // test above and gets a fresh number, so no object is written twice.
            importedStandIn_[n - 1] = 1;
            continue;
        }
        g.objNum = xref_.AllocObj();
    }
    for (OcMembership& m : oc.memberships) m.objNum = xref_.AllocObj();
}

void DocSerializer::WriteOptionalContent() {
    const OptionalContentTables& oc = doc_.Part<OptionalContent>().tables;
    for (const OcgEntry& g : oc.groups) {
        IPtr<IPdfDict> dict = PdfDict();
        dict->Put("Type", PdfNameObj("OCG"));
        dict->Put("Name", PdfLitStr(g.name));
        if (IPtr<IPdfDict> usage = BuildUsage(g)) dict->Put("Usage", usage);
        WriteObj(g.objNum, dict);
    }
    for (const OcMembership& m : oc.memberships) {
        IPtr<IPdfDict> dict = PdfDict();
        dict->Put("Type", PdfNameObj("OCMD"));
        IPtr<IPdfArray> members = PdfArray();
        // Members are zero-based positions in oc.groups, unlike the handles in BuildOCProperties,
        // which start at 1.
        for (int32_t i : m.members) members->Add(PdfRef(oc.groups[i].objNum, 0));
        dict->Put("OCGs", members);
        // A policy outside 0 to 3 leaves /P out, and readers then apply the PDF default, AnyOn.
        if (m.policy >= 0 && m.policy <= 3) dict->Put("P", PdfNameObj(kPolicies[m.policy]));
        WriteObj(m.objNum, dict);
    }
}

// Assembles /OCProperties: the list of all groups, the default configuration /D and any alternate
// ones in /Configs. A document without groups gets a null pointer instead of a dictionary.
IPtr<IPdfDict> DocSerializer::BuildOCProperties() const {
    const OptionalContentTables& oc = doc_.Part<OptionalContent>().tables;
    if (oc.groups.empty()) return {};
    // Handles start at 1, so handle 1 is groups[0]. Callers test IsGroup first, because the
    // subtraction makes handle 0 an invalid index.
    const auto ref = [&](int32_t handle) { return PdfRef(oc.groups[handle - 1].objNum, 0); };
    const auto groupRefs = [&](const std::function<bool(const OcgEntry&)>& pick) {
        IPtr<IPdfArray> refs = PdfArray();
        for (const OcgEntry& g : oc.groups)
            if (pick(g)) refs->Add(PdfRef(g.objNum, 0));
        return refs;
    };
    // Handles that name no group are skipped, and a list left empty by that is dropped, so
    // /RBGroups never holds an empty array.
    const auto radioGroups = [&](const std::vector<std::vector<int32_t>>& lists) {
        IPtr<IPdfArray> all = PdfArray();
        for (const auto& list : lists) {
            IPtr<IPdfArray> one = PdfArray();
            for (int32_t h : list)
                if (oc.IsGroup(h)) one->Add(ref(h));
            if (one->Count() > 0) all->Add(one);
        }
        return all;
    };

    IPtr<IPdfDict> props = PdfDict();
    props->Put("OCGs", groupRefs([](const OcgEntry&) { return true; }));

    IPtr<IPdfDict> d = PdfDict();
    // Every group lands in exactly one of ON and OFF, so the default state of each is stated
    // outright.
    d->Put("ON", groupRefs([](const OcgEntry& g) { return g.state; }));
    d->Put("OFF", groupRefs([](const OcgEntry& g) { return !g.state; }));

    // The layer panel: the display tree, then listed groups no node shows.
    const auto& nodes = oc.nodes;
    std::vector<bool> shown(oc.groups.size(), false);
    for (const OcUINode& n : nodes)
        if (!n.deleted && oc.IsGroup(n.group)) shown[n.group - 1] = true;
    // Adds node i and its descendants to an /Order array. In that array a nested array beginning
    // with a string is a labelled heading, and one following a group holds that group's children.
    std::function<void(IPdfArray&, size_t)> appendNode = [&](IPdfArray& into, size_t i) {
        const OcUINode& n = nodes[i];
        const std::string label = OrderLabel(n.label);
        const auto appendChildren = [&](IPdfArray& target) {
            // Children are sought only after position i, so a node must follow its parent in the
            // table. This also makes the recursion end, because the index grows at every level.
            for (size_t k = i + 1; k < nodes.size(); ++k)
                if (!nodes[k].deleted && nodes[k].parent == static_cast<int32_t>(i)) appendNode(target, k);
        };
        if (!oc.IsGroup(n.group)) {
            // A node with neither group nor label has nothing to show, so its children move up
            // into the enclosing array.
            if (label.empty()) return appendChildren(into);
            IPtr<IPdfArray> sub = PdfArray();
            sub->Add(PdfLitStr(label));
            appendChildren(*sub);
            into.Add(sub);
            return;
        }
        if (!label.empty()) into.Add(PdfLitStr(label));
        into.Add(ref(n.group));
        // Filled first and added only if something came of it, so a group without live children is
        // not followed by an empty array.
        IPtr<IPdfArray> sub = PdfArray();
        appendChildren(*sub);
        if (sub->Count() > 0) into.Add(sub);
    };
    IPtr<IPdfArray> order = PdfArray();
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!nodes[i].deleted && nodes[i].parent < 0) appendNode(*order, i);
    // Groups the tree already shows are passed over, so that a group is not listed a second time
    // at the end.
    for (size_t i = 0; i < oc.groups.size(); ++i)
        if (oc.groups[i].inDisplayOrder && !shown[i]) order->Add(PdfRef(oc.groups[i].objNum, 0));
    d->Put("Order", order);

    // With three groups, a mark of 2 leaves /AS out and a mark of 3 lets it be written.
    if (oc.appEventMark >= static_cast<int32_t>(oc.groups.size())) {
        static const struct {
            const char* name;
            uint32_t mask;
        } kEvents[] = {{"View", 4}, {"Print", 2}, {"Export", 1}};
        IPtr<IPdfArray> as = PdfArray();
        for (const auto& event : kEvents) {
            // Each event has its own bit, so a group can appear under several: an eventMask of 6
            // lists it for View and Print but not Export.
            IPtr<IPdfArray> refs =
                groupRefs([&](const OcgEntry& g) { return (g.eventMask & event.mask) != 0; });
            if (refs->Count() == 0) continue;
            IPtr<IPdfDict> entry = PdfDict();
            entry->Put("Event", PdfNameObj(event.name));
            IPtr<IPdfArray> category = PdfArray();
            category->Add(PdfNameObj(event.name));
            entry->Put("Category", category);
            entry->Put("OCGs", refs);
            as->Add(entry);
        }
        if (as->Count() > 0) d->Put("AS", as);
    }
    if (IPtr<IPdfArray> rb = radioGroups(oc.defaultRadioGroups); rb->Count() > 0) d->Put("RBGroups", rb);
    if (IPtr<IPdfArray> locked = groupRefs([](const OcgEntry& g) { return g.locked; }); locked->Count() > 0)
        d->Put("Locked", locked);
    props->Put("D", d);

    if (!oc.configs.empty()) {
        IPtr<IPdfArray> configs = PdfArray();
        for (const OcgConfig& c : oc.configs) {
            IPtr<IPdfDict> cd = PdfDict();
            if (!c.name.empty()) cd->Put("Name", PdfLitStr(c.name));
            if (!c.creator.empty()) cd->Put("Creator", PdfLitStr(c.creator));
            cd->Put("BaseState", PdfNameObj(c.baseStateOff ? "OFF" : "ON"));
            cd->Put("Intent", PdfNameObj(c.intent == 2 ? "Design" : "View"));
            const auto flagged = [&](const std::vector<uint8_t>& flags) {
                IPtr<IPdfArray> refs = PdfArray();
                // The flags run parallel to oc.groups but may be shorter or longer. Groups past
                // the end of the flags count as not flagged, and surplus flags are ignored.
                for (size_t i = 0; i < flags.size() && i < oc.groups.size(); ++i)
                    if (flags[i]) refs->Add(PdfRef(oc.groups[i].objNum, 0));
                return refs;
            };
            if (IPtr<IPdfArray> on = flagged(c.on); on->Count() > 0) cd->Put("ON", on);
            if (IPtr<IPdfArray> off = flagged(c.off); off->Count() > 0) cd->Put("OFF", off);
            if (IPtr<IPdfArray> rb = radioGroups(c.radioGroups); rb->Count() > 0) cd->Put("RBGroups", rb);
            configs->Add(cd);
        }
        props->Put("Configs", configs);
    }
    return props;
}

// Maps each layer alias the page uses to its object, under the name its content stream refers to.
// An alias that matches nothing keeps number 0 and is left out.
void DocSerializer::AddOcgResources(const TRuzuvAduPage& page, IPdfDict& resources) const {
    const OptionalContentTables& oc = doc_.Part<OptionalContent>().tables;
    IPtr<IPdfDict> properties = PdfDict();
    for (const std::string& alias : page.ocgAliases) {
        uint32_t num = 0;
        for (const OcgEntry& g : oc.groups)
            if (g.alias == alias) num = g.objNum;
        // Memberships are searched after groups, so if both carry the same alias the membership is
        // the one referenced.
        for (const OcMembership& m : oc.memberships)
            if (m.alias == alias) num = m.objNum;
        if (num != 0) properties->Put(alias, PdfRef(num, 0));
    }
    if (properties->Count() > 0) resources.Put("Properties", properties);
}

// Returns a copy of the page's content with its open layers closed; the page's own buffer is not
// changed. A page without a content writer starts from an empty string.
std::string DocSerializer::PageContentBytes(const TRuzuvAduPage& page) const {
    const RuzuvAduContent* writer = page.Content();
    std::string bytes = writer ? writer->Buffer() : std::string();
    const auto& open = doc_.Part<OptionalContent>().tables.openLayers;
    if (const auto found = open.find(&page); found != open.end())
        for (int32_t i = 0; i < found->second; ++i) bytes += "EMC\n";
    return bytes;
}

}  // namespace zorva

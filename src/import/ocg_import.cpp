// Optional-content groups of imported pages and of the import file.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "document/optional_content.h"
#include "import/import_state.h"
#include "import/pdf_text_string.h"

namespace zorva {

namespace {

// The default configuration of the import file lists this group as hidden.
// Only references are compared: a direct element names no numbered group.
bool ListedOff(PdfSourceDoc& source, uint32_t objNum) {
    const IPtr<IPdfDict> catalog = source.Catalog();
    if (!catalog) return false;
    const IPtr<IPdfDict> props = source.DerefDict(catalog->Get("OCProperties"));
    if (!props) return false;
    const IPtr<IPdfDict> config = source.DerefDict(props->Get("D"));
    if (!config) return false;
    const IPtr<IPdfArray> off = DynamicIPtrCast<IPdfArray>(source.Deref(config->Get("OFF")));
    if (!off) return false;
    for (int32_t i = 0; i < off->Count(); ++i)
        if (PdfGetRefNum(off->Items(i)) == objNum) return true;
    return false;
}

}  // namespace

void ImportState::ImportPageOCGsH(int32_t page) {
    if (!ctx.source) return;
    PdfSourceDoc& source = *ctx.source;
    if (ocPresenceSerial != ctx.serial) {
        ocPresenceSerial = ctx.serial;
        const IPtr<IPdfDict> catalog = source.Catalog();
        ocPresent = catalog && source.DerefDict(catalog->Get("OCProperties"));
    }
    // Properties of a file without optional content name nothing to switch.
    if (!ocPresent) return;

    const IPtr<IPdfDict> sourcePage = source.GetPage(page);
    if (!sourcePage) return;
    const IPtr<IPdfDict> resources = source.DerefDict(sourcePage->Get("Resources"));
    if (!resources) return;
    const IPtr<IPdfDict> properties = source.DerefDict(resources->Get("Properties"));
    if (!properties) return;

    std::vector<std::pair<std::string, IPtr<IPdfObj>>> entries;
    for (int32_t i = 0; i < properties->Count(); ++i)
        entries.emplace_back(properties->KeyAt(i), properties->ValAt(i));
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    for (const auto& [key, value] : entries) {
        const IPtr<IPdfDict> dict = source.DerefDict(value);
        if (!dict) continue;
        const std::string type = PdfGetName(source.Deref(dict->Get("Type")));
        if (type == "OCG") {
            RegisterImportedOCGH(PdfGetRefNum(value), dict, key);
        } else if (type == "OCMD") {
            // A membership dictionary is not a layer; the groups it lists are.
            const IPtr<IPdfObj> raw = dict->Get("OCGs");
            const IPtr<IPdfObj> groups = source.Deref(raw);
            if (const IPtr<IPdfArray> list = DynamicIPtrCast<IPdfArray>(groups)) {
                for (int32_t k = 0; k < list->Count(); ++k) {
                    const IPtr<IPdfObj> item = list->Items(k);
                    if (const IPtr<IPdfDict> group = source.DerefDict(item))
                        RegisterImportedOCGH(PdfGetRefNum(item), group, std::string());
                }
            } else if (const IPtr<IPdfDict> group = DynamicIPtrCast<IPdfDict>(groups)) {
                RegisterImportedOCGH(PdfGetRefNum(raw), group, std::string());
            }
        }
    }
}

int32_t ImportState::RegisterImportedOCGH(uint32_t sourceObjNum, const IPtr<IPdfDict>& group,
                                          const std::string& alias) {
    if (!ctx.source || !group) return 0;
    PdfSourceDoc& source = *ctx.source;
    OptionalContent& layers = doc_.Part<OptionalContent>();
    std::vector<OcgEntry>& groups = layers.tables.groups;

    // A group is the same group only within the same opening of a file:
    // another file's object with this number is unrelated.
    if (sourceObjNum != 0)
        for (size_t i = 0; i < groups.size(); ++i)
            if (groups[i].sourceObjNum == sourceObjNum && groups[i].sourceSerial == ctx.serial)
                return static_cast<int32_t>(i) + 1;

    std::string name = NarrowPdfTextString(PdfGetStr(source.Deref(group->Get("Name"))));
    if (name.empty()) name = "Layer " + std::to_string(groups.size() + 1);
    const bool visible = sourceObjNum == 0 || !ListedOff(source, sourceObjNum);

    const int32_t handle = layers.CreateOCG(name, visible);
    if (handle < 1) return 0;
    OcgEntry& entry = groups[static_cast<size_t>(handle) - 1];
    entry.sourceObjNum = sourceObjNum;
    entry.sourceSerial = sourceObjNum != 0 ? ctx.serial : 0;

    if (!alias.empty()) {
        bool taken = false;
        for (size_t i = 0; i < groups.size() && !taken; ++i)
            taken = static_cast<int32_t>(i) + 1 != handle && groups[i].alias == alias;
        if (!taken) entry.alias = alias;
    }

    // The entry must be written as the very object imported content names,
    // so switching it switches that content. Content copied later reuses
    // the importer's number, hence the group is copied now if it was not.
    if (sourceObjNum != 0 && ctx.importer) {
        uint32_t copied = ctx.importer->MappedNumber(sourceObjNum);
        if (copied == 0) copied = ctx.importer->ImportRef(sourceObjNum);
        groups[static_cast<size_t>(handle) - 1].outputObjNum = copied;
    }
    return handle;
}

bool ImportState::ImportOCPropertiesH() {
    if (!ctx.source) return false;
    PdfSourceDoc& source = *ctx.source;
    const IPtr<IPdfDict> catalog = source.Catalog();
    if (!catalog) return false;
    const IPtr<IPdfDict> props = source.DerefDict(catalog->Get("OCProperties"));
    if (!props) return false;
    const IPtr<IPdfArray> list = DynamicIPtrCast<IPdfArray>(source.Deref(props->Get("OCGs")));
    if (!list) return false;
    bool any = false;
    for (int32_t i = 0; i < list->Count(); ++i) {
        const IPtr<IPdfObj> item = list->Items(i);
        if (const IPtr<IPdfDict> group = source.DerefDict(item))
            any = RegisterImportedOCGH(PdfGetRefNum(item), group, std::string()) > 0 || any;
    }
    return any;
}

}  // namespace zorva

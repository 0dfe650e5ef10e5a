// Tidying the document's resource tables after content has been made:
// unused fonts and images, dangling font references, spot colorant names
// and the attributes of captured templates.
//
// A font or image counts as used only through the alias lists of pages,
// authored template canvases and captured pattern cells (and, for images,
// the push-button faces); content bytes are not read.

#include "content/resource_maintenance.h"

#include <set>
#include <unordered_map>

#include "document/doc.h"
#include "document/error_codes.h"
#include "document/graphics_resources.h"
#include "document/optional_content.h"
#include "document/page.h"
#include "images/image_table.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

void AddAliases(std::set<std::string>& set, const std::vector<std::string>& aliases) {
    set.insert(aliases.begin(), aliases.end());
}

// Font and image aliases that some page, authored template or pattern cell uses.
struct UsedAliases {
    std::set<std::string> fonts;
    std::set<std::string> images;

    void Add(const TRuzuvAduPage& canvas) {
        AddAliases(fonts, canvas.fontAliases);
        AddAliases(images, canvas.imageAliases);
    }
};

UsedAliases CollectUsedAliases(TRuzuvAduDoc& doc) {
    UsedAliases used;
    for (const auto& page : doc.content.pages)
        if (page) used.Add(*page);
    for (const TemplateEntry& t : doc.Part<GraphicsResources>().graphics.templates)
        if (t.authored && t.canvas) used.Add(*t.canvas);
    for (const PatternEntry& p : doc.Part<GraphicsResources>().graphics.patterns)
        if (p.captured && p.canvas) used.Add(*p.canvas);
    // A button face names its image by handle; the writer needs the image
    // even when no content draws it.
    ImageTable& images = doc.Part<ImageTable>();
    for (const ButtonImageAssoc& face : images.buttonImages)
        if (const ImageEntry* e = images.FindImageH(face.imageHandle)) used.images.insert(e->alias);
    return used;
}

uint64_t OverrideKey(int32_t index, uint32_t code) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(index)) << 32) | code;
}

// Entries that stay move down; whatever refers to an entry by its table
// position follows it, and what referred to a removed entry is dropped.
void RemapFontPositions(FontTables& tables, int& currentFont, const std::vector<int32_t>& newIndex) {
    const auto mapped = [&](int64_t old) -> int32_t {
        return old >= 0 && static_cast<size_t>(old) < newIndex.size() ? newIndex[static_cast<size_t>(old)]
                                                                      : -1;
    };
    currentFont = mapped(currentFont);
    std::unordered_map<uint64_t, int32_t> overrides;
    for (const auto& [key, width] : tables.charWidthOverrides) {
        const int32_t index = mapped(static_cast<int64_t>(key >> 32));
        if (index >= 0) overrides[OverrideKey(index, static_cast<uint32_t>(key & 0xFFFFFFFFu))] = width;
    }
    tables.charWidthOverrides = std::move(overrides);
}

void DropUnusedFonts(TRuzuvAduDoc& doc, const std::set<std::string>& used) {
    FontTables& tables = doc.Part<DocFonts>().tables;
    std::vector<FontEntry> kept;
    std::vector<int32_t> newIndex(tables.fonts.size(), -1);
    for (size_t i = 0; i < tables.fonts.size(); ++i) {
        if (!used.count(tables.fonts[i].alias)) continue;
        newIndex[i] = static_cast<int32_t>(kept.size());
        kept.push_back(std::move(tables.fonts[i]));
    }
    tables.fonts = std::move(kept);
    RemapFontPositions(tables, doc.Part<DocFonts>().currentFont, newIndex);
}

// The selection is a position in the table: it follows its image to the
// image's new position, and is cleared when the image is dropped.
void DropUnusedImages(ImageTable& table, const std::set<std::string>& used) {
    const int32_t selected = table.selectedImage;
    const bool hasSelection = selected >= 1 && static_cast<size_t>(selected) <= table.images.size();
    const int32_t selectedHandle = hasSelection ? table.images[static_cast<size_t>(selected - 1)].handle : 0;
    table.KeepUsedImages(used);
    table.selectedImage = 0;
    if (!hasSelection) return;
    for (size_t i = 0; i < table.images.size(); ++i)
        if (table.images[i].handle == selectedHandle) {
            table.selectedImage = static_cast<int32_t>(i + 1);
            break;
        }
}

}  // namespace

bool OptimizeDoc(TRuzuvAduDoc& doc, int32_t) {
    const UsedAliases used = CollectUsedAliases(doc);
    DropUnusedFonts(doc, used.fonts);
    DropUnusedImages(doc.Part<ImageTable>(), used.images);
    return true;
}

int32_t CheckAndRepairFonts(TRuzuvAduDoc& doc) {
    FontTables& tables = doc.Part<DocFonts>().tables;
    for (FontEntry& e : tables.fonts) {
        if (e.name.empty()) e.name = "Helvetica";
        if (e.isTrueType) {
            const bool sound = e.ttIndex >= 0 && static_cast<size_t>(e.ttIndex) < tables.ttFonts.size() &&
                               tables.ttFonts[static_cast<size_t>(e.ttIndex)].loaded;
            if (!sound) {
                e.isTrueType = false;
                e.ttIndex = -1;
                e.type1Index = -1;
                e.isCID = false;
                e.cidIndex = -1;
            }
        } else if (e.type1Index >= 0 && static_cast<size_t>(e.type1Index) >= tables.type1Fonts.size()) {
            e.type1Index = -1;
        }
    }
    return static_cast<int32_t>(tables.fonts.size());
}

int32_t RenameSpotColorH(TRuzuvAduDoc& doc, const std::string& oldName, const std::string& newName) {
    if (oldName.empty() || newName.empty()) {
        RefuseEmpty(doc, "RenameSpotColor");
        return 0;
    }
    int32_t replaced = 0;
    const auto rename = [&](std::string& name) {
        if (name != oldName) return;
        name = newName;
        ++replaced;
    };
    for (ColorSpaceEntry& e : doc.Part<GraphicsResources>().colorSpaces.entries) {
        if (e.removed) continue;
        if (e.kind == kCsSeparation) rename(e.separationName);
        for (std::string& name : e.colorants) rename(name);
        for (std::string& name : e.attrNames) rename(name);
    }
    return replaced;
}

bool SetCapturedPageOptionalH(TRuzuvAduDoc& doc, int32_t templatePos, int32_t group) {
    auto& templates = doc.Part<GraphicsResources>().graphics.templates;
    const auto groups = doc.Part<OptionalContent>().tables.groups.size();
    if (templatePos < 1 || group < 1 || static_cast<size_t>(templatePos) > templates.size() ||
        static_cast<size_t>(group) > groups)
        return RefuseHandle(doc, "SetCapturedPageOptional");
    templates[static_cast<size_t>(templatePos - 1)].optionalContent = group;
    return true;
}

bool SetCapturedPageTransparencyGroupH(TRuzuvAduDoc& doc, int32_t templatePos, int32_t colorSpace,
                                       int32_t isolated, int32_t knockout) {
    auto& templates = doc.Part<GraphicsResources>().graphics.templates;
    if (templatePos < 1 || static_cast<size_t>(templatePos) > templates.size())
        return Refuse(doc, kErrInvalidHandle, kErrClassArgument, "SetCapturedPageTransparencyGroup",
                      "Invalid handle!");
    TemplateEntry& t = templates[static_cast<size_t>(templatePos - 1)];
    t.group = true;
    t.groupColorSpace = colorSpace;
    t.isolated = isolated != 0;
    t.knockout = knockout != 0;
    return true;
}

}  // namespace zorva

#pragma once

// Records of tagged output: the structure elements opened around page
// content, the annotations bound to them and the role and class maps.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;
class TRuzuvAduPage;

// One structure element, kept in opening order; elements refer to each
// other by their position in the table.
struct StructElem {
    std::string tag;
    int32_t mcid = -1;    // -1: encloses no page content
    int32_t page = -1;    // 0-based page index of its marked content; -1: none
    int32_t parent = -1;  // enclosing element; -1: opened while none was open
    std::string alt;
    std::string lang;
    std::string expansion;
    std::string actualText;
    std::string id;
    std::string title;
    bool hasBBox = false;
    std::array<double, 4> bbox{0, 0, 0, 0};  // x1, y1, x2, y2
    // The page whose content got the opening of this element's marked
    // content and is still waiting for its end; null once ended or when
    // nothing was opened.
    TRuzuvAduPage* openedOn = nullptr;
};

// An annotation bound to an element as an object reference.
struct StructObjR {
    int32_t elem = -1;
    uint32_t annot = 0;
};

struct RoleMapEntry {
    std::string type;
    std::string standardType;
};

struct ClassMapEntry {
    std::string className;
    std::string owner;
    std::string attribute;
    std::string value;
};

struct StructTables {
    std::vector<StructElem> elems;
    std::vector<int32_t> openStack;  // innermost open element last
    std::vector<StructObjR> objRefs;
    std::vector<RoleMapEntry> roleMap;
    std::vector<ClassMapEntry> classMap;
};

// Tagged output of the document being built: elements opened and closed
// around page content, annotation bindings and the role and class maps.
class Structure final : public DocComponent {
public:
    explicit Structure(TRuzuvAduDoc& doc);
    // The tables belong to the document being built.
    void OnReset() override;

    // Opens an element (and, unless noMarkedContent, its marked content on
    // the current page); false when there is no surface to write to.
    bool OpenStructTagEx(int32_t type, const std::string& alt, const std::string& lang,
                         const std::string& expansion, const std::string& actualText, bool noMarkedContent);
    void SetLastTagBBox(double x1, double y1, double x2, double y2);
    bool SetLastTagID(const std::string& id);
    bool SetLastTagTitle(const std::string& title);
    // Binds annotation annot (its existence is the caller's check) to the
    // open element.
    bool AddObjRefToStruct(uint32_t annot);
    bool CloseStructTag();
    bool AddRoleMapEntryH(const std::string& type, const std::string& standardType);
    bool AddClassMapEntryH(const std::string& className, const std::string& owner,
                           const std::string& attribute, const std::string& value);

    // The page list changed: newIndex[old] is the new 0-based index of each
    // former page, -1 for a deleted one. Elements follow their pages; an
    // element whose page is gone keeps its place in the tree but no longer
    // encloses any content.
    void FollowPages(const std::vector<int32_t>& newIndex) override;
    // Page copy is a copy of page source: the marked-content elements of the
    // source get twins on the copy with the same MCIDs, so the copied
    // content is tagged too and later MCIDs on the copy do not collide.
    void CopyPageElements(int32_t source, int32_t copy);
    // Marked content opened on the page and not ended yet (its EMC is due).
    int32_t UnendedOn(const TRuzuvAduPage* page) const;

    StructTables tables;

private:
    TRuzuvAduDoc& doc_;
};

// Tag name of a structure type number; any number outside the table is "Span".
std::string_view StructTypeName(int32_t type);

// Host UTF-16 text of an element (alternate text, title...): the low byte of
// each unit while every unit fits a byte, else a PDF text string (FE FF and
// big-endian units), so that no character is lost.
std::string StructTextFromU16(std::u16string_view text);

}  // namespace zorva

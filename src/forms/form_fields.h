#pragma once

// The document's form fields: created fields, fields that arrived with
// imported pages and templates, field groups, and what the writer lists in the form dictionary for imported
// fields.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/doc_component.h"
#include "forms/field_name_index.h"
#include "foundation/pdf_object.h"

namespace zorva {

class TRuzuvAduDoc;

struct AcroField {
    IPtr<IPdfDict> fieldDict;  // a widget's dictionary may carry the field entries too
    uint32_t handle = 0;
    int32_t pageIndex = -1;  // 0-based; -1 none
    bool hasWidget = false;
    int32_t groupIndex = -1;
    int32_t ownGroupIndex = -1;
    bool hasOnState = false;
    std::string onStateName;
    std::string checkChar = "4";
    bool imported = false;
    bool widgetKid = false;          // imported widget that is a kid of a field dictionary
    uint32_t poolObjNum = 0;         // pool number of the field dictionary; 0 none
    int32_t widgetAnnotHandle = -1;  // the annotation record of the same widget; -1 none
    int32_t parentHandle = 0;        // imported kids: their parent's handle; 0 none
    std::vector<int32_t> kidHandles;
    bool apDirty = false;
    uint32_t apObjNum = 0;
};

struct FieldRoot {
    IPtr<IPdfDict> groupDict;
    int32_t objNum = 0;  // set by the writer
    uint32_t handle = 0;
    // Its last widget was deleted: it answers to no lookup and is not
    // written. It keeps its place, so group indexes held elsewhere keep
    // their meaning.
    bool dropped = false;
};

// One imported field root the writer lists in /Fields: kind 0 names the
// annotation record (value = annotation handle) that is field and widget at
// once, kind 1 a pooled field dictionary (value = pool number).
struct ImportedFieldRef {
    int32_t kind = 0;
    uint32_t value = 0;
};

inline constexpr uint32_t kImportedKidHandleBase = 0x40000000u;

// A created field listed under a created group field. Both ends are
// handles, so deleting, moving or sorting records never links other fields.
struct FieldParentLink {
    uint32_t parent = 0;
    uint32_t child = 0;
};

// Field type codes of the type queries.
enum TFieldKind : int32_t {
    kFieldUnknown = -1,
    kFieldPushButton = 0,
    kFieldCheckBox = 1,
    kFieldRadioButton = 2,
    kFieldComboBox = 3,
    kFieldListBox = 4,
    kFieldText = 5,
    kFieldSignature = 6,
};

// Field flags the creators, the writer and the queries share.
inline constexpr int64_t kFfPassword = 0x2000;
inline constexpr int64_t kFfMultiLine = 0x1000;
inline constexpr int64_t kFfRadio = 0x8000;
inline constexpr int64_t kFfPushButton = 0x10000;
inline constexpr int64_t kFfCombo = 0x20000;
inline constexpr int64_t kFfSort = 0x80000;

// The type code of an FT name and field flags.
int32_t FieldKindOf(const std::string& ft, int64_t flags);

// A widget's size from its /Rect: the sides of the first four entries
// (other values read as 0); a side that is not above 0 or not finite is 1.
void WidgetSize(const IPdfDict& field, double& w, double& h);

// Where each record of one list sits, by handle. It follows appends by
// itself; a list that shrank, or whose first or last record it saw has
// moved, is indexed again, and a position is checked against its record
// before it is answered, so a lookup never scans the list.
class FieldHandleIndex {
public:
    // The position of the first record with that handle; -1 none.
    int32_t Find(const std::vector<AcroField>& list, uint32_t handle);
    void Forget();

private:
    void Follow(const std::vector<AcroField>& list);
    std::unordered_map<uint32_t, size_t> at_;
    size_t seen_ = 0;
    uint32_t firstHandle_ = 0;
    uint32_t lastHandle_ = 0;
};

// The created group field each linked field is listed under, by the
// field's handle; it follows appends to the link list and indexes it again
// when the list shrank or its last link it saw moved. The first link of a
// child answers, as a walk of the list finds it.
class FieldLinkIndex {
public:
    // The parent of the first link of child; 0 none.
    uint32_t Find(const std::vector<FieldParentLink>& links, uint32_t child);
    void Forget();

private:
    std::unordered_map<uint32_t, size_t> at_;
    size_t seen_ = 0;
    FieldParentLink last_;
};

// Where the group fields of each handle sit in the group list, which only
// grows between resets.
class GroupHandleIndex {
public:
    // The first group of that handle that is not dropped; -1 none.
    int32_t Find(const std::vector<FieldRoot>& roots, uint32_t handle);
    // Whether any group, dropped or not, has that handle.
    bool Holds(const std::vector<FieldRoot>& roots, uint32_t handle);
    void Forget();

private:
    void Follow(const std::vector<FieldRoot>& roots);
    std::unordered_map<uint32_t, std::vector<size_t>> at_;
    size_t seen_ = 0;
};

// The created records of each group, by group index, as positions in the
// record list in list order. It follows appends by itself and indexes
// again when the list shrank or its last record it saw moved; a record it
// has seen that joins a group later is told with Joined.
class GroupMemberIndex {
public:
    // Positions of the records whose groupIndex is g; empty none.
    const std::vector<size_t>& Members(const std::vector<AcroField>& list, int32_t g);
    void Joined(const std::vector<AcroField>& list, size_t pos);
    void Forget();

private:
    void Follow(const std::vector<AcroField>& list);
    std::unordered_map<int32_t, std::vector<size_t>> at_;
    size_t seen_ = 0;
    uint32_t lastHandle_ = 0;
};

class FormFields final : public DocComponent {
public:
    explicit FormFields(TRuzuvAduDoc& doc);
    void OnReset() override;
    // Field pages follow the page list; list entries of widgets that left
    // with a deleted page are dropped.
    void FollowPages(const std::vector<int32_t>& newIndex) override;

    // A new handle for an imported record: kids from 0x40000000, other
    // records from 1, each skipping handles in use; a non-kid handle raises
    // the shared creation counter past itself.
    uint32_t AllocImportedFieldHandle(bool kid);
    // Appends an imported record; 0 and nothing appended for a null dictionary.
    uint32_t RegisterImportedField(const IPtr<IPdfDict>& dict, int32_t page, bool widget, bool kid,
                                   uint32_t poolObjNum, int32_t annotHandle);
    // Registers a pooled widget kid of the imported field parentHandle and
    // links the two records both ways; the kid's handle, 0 for a null
    // dictionary.
    uint32_t RegisterImportedKid(const IPtr<IPdfDict>& dict, int32_t page, uint32_t poolObjNum,
                                 uint32_t parentHandle);
    // Puts the imported record child under the imported record parent, both
    // ways; a handle that names no record changes nothing. No drain: the
    // importer links records it has just made.
    void LinkImportedChild(uint32_t child, uint32_t parent);
    // The imported record with that handle, or null; drains the pending
    // annotation queue first unless a drain is running.
    AcroField* FindImportedField(uint32_t handle);
    // Removes an imported field: its list entries, its pool number from the
    // pages' kid-object lists and from its parent's /Kids, and detaches its
    // widget's annotation record.
    bool DeleteImportedFieldH(uint32_t handle);
    // The name to store as /T for a new imported root field: name, else
    // name_1, name_2 ... whichever is not the /T of a created field, of an
    // imported-field list entry or in callNames. Empty names pass unchanged.
    // The result joins callNames.
    std::string UniqueImportedFieldName(const std::string& name, std::vector<std::string>& callNames);
    // Appends an entry to the imported-field list.
    void AddImportedFieldRef(int32_t kind, uint32_t value);
    // Forgets the name and handle indexes: call after a /T of a field
    // changed, or records were removed or reordered.
    void InvalidateNameIndex();
    // The dictionary of a created or imported field (created fields first;
    // pending imported widgets are imported first), or null.
    // A group's dictionary answers for the field it was promoted from and
    // for its own handle.
    IPtr<IPdfDict> ResolveFieldDictH(uint32_t handle);
    // What a value of an imported object names in the pool; other values
    // pass unchanged, a reference to nothing is null.
    IPtr<IPdfObj> ImpDerefLocal(const IPtr<IPdfObj>& obj) const;
    // An attribute of a field: imported fields inherit it from their
    // parents (at most 32 records up), created fields hold it themselves
    // (or in their group's dictionary).
    IPtr<IPdfObj> FieldGetInh(uint32_t handle, const char* key);
    // The created, else the imported record with that handle (groups are
    // not records); null none.
    AcroField* FindFieldSlot(uint32_t handle);
    // Position in createdFields; -1 none.
    int32_t FindFieldIdxByHandle(uint32_t handle) const;
    // The group a new widget of that name, parent and type joins: the
    // parent's group (made when the parent is still alone), else a group or
    // a lone created field of that name. Only fields of one kind join, so a
    // radio button never joins a check box. -1 none.
    int32_t ResolveFieldGroup(const std::string& name, int32_t parent, const std::string& type, int32_t kind);
    // What a new field of that name meets among the fields listed under
    // the group field scope (0: the form's root), read through the name
    // index: the created records whose own /T is name and the groups of
    // that /T, both in list order, and whether an imported field without a
    // parent holds the name (only asked at the root).
    struct NamedInScope {
        std::vector<size_t> created;
        std::vector<size_t> groups;
        bool importedRoot = false;
    };
    NamedInScope FieldsNamedIn(uint32_t scope, const std::string& name);
    // Moves the field entries of created field index into a new group that
    // takes the field's handle; the group's index.
    int32_t PromoteFieldToGroup(size_t index);
    // The type code of a field handle.
    int32_t FieldKindH(uint32_t handle);
    // The created group field under which a field is linked, 0 none.
    uint32_t LinkedParentOf(uint32_t handle) const;
    // Positions in createdFields of the widgets of group index g, in list
    // order; valid until the list changes.
    const std::vector<size_t>& GroupMembers(int32_t g);
    // Whether a live group (not dropped) has that handle.
    bool LiveGroupHas(uint32_t handle);

    std::vector<AcroField> createdFields;
    std::vector<AcroField> importedFields;
    std::vector<FieldRoot> fieldRoots;
    std::vector<FieldParentLink> fieldParentLinks;
    uint32_t lastFieldHandle = 0;
    // Caption of every barcode field, by handle.
    std::unordered_map<uint32_t, std::string> barcodeCaptions;
    // The text handed out by the full-name query, valid until the next one.
    std::u16string qualifiedNameBuf;
    // The copy of the calculation order handed to the host, valid until the
    // next query of it.
    std::vector<uint32_t> calcOrderBuf;
    int32_t impFieldCursor = 0;
    int32_t impKidCursor = 0;
    std::vector<ImportedFieldRef> importedFieldList;
    // Fonts named by the default appearances of imported template fields,
    // written into /AcroForm /DR /Font beside /Helv and /ZaDb.
    std::vector<std::string> formFontNames;
    std::vector<IPtr<IPdfObj>> formFontObjs;
    // Pooled widget kid in its file (serial << 32 | object number) -> pool number.
    std::unordered_map<uint64_t, uint32_t> sourceKids;
    // Pool number of the font every rebuilt imported-field appearance shares; 0 none yet.
    uint32_t regenFontObjNum = 0;
    // A signature field exists: the writer asks readers to keep signatures
    // (/SigFlags 3) and the document can describe its own signature.
    bool hasSigField = false;
    // The appearance template of one signature field: the writer looks for
    // it only once one was asked for.
    bool sigAPRequested = false;
    uint32_t sigAPField = 0;
    int32_t sigAPTemplate = 0;  // template handle; 0 or less none
    // The validation mark drawn into that template when it is next closed:
    // x, y, width, height in the template's coordinates.
    double sigIconRect[4] = {0, 0, 0, 0};
    bool sigIconPending = false;
    // The lookup by name (field_lookup.cpp) keeps it.
    FieldNameIndex nameIndex;

private:
    TRuzuvAduDoc& doc_;
    mutable FieldHandleIndex createdAt_;
    mutable FieldHandleIndex importedAt_;
    mutable FieldLinkIndex linkedParent_;
    GroupHandleIndex groupAt_;
    GroupMemberIndex groupMembers_;
    // Names of listed fields, kept in step with the lists it has seen.
    std::unordered_set<std::string> names_;
    size_t namedCreated_ = 0;
    size_t namedImported_ = 0;
    std::unordered_map<std::string, uint32_t> suffixHint_;
};

// The dictionary holding a created record's own name and type: its group's
// when the record made the group, null for a later widget of a group (the
// group answers for it), else its own.
IPtr<IPdfDict> CreatedNameDict(const FormFields& fields, const AcroField& f);

}  // namespace zorva

#pragma once

// The fields a name finds, so that a lookup by name reads only the records
// that hold the name instead of every record: each field's own /T, as its
// bytes and as text, and its full name when that has more than one part.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;
class FormFields;

class FieldNameIndex {
public:
    // A record by list and position; handle says which record it was.
    struct Entry {
        bool imported = false;
        size_t pos = 0;
        uint32_t handle = 0;
    };

    // Brings the maps of the lookup by name up to the record lists, which
    // it follows as they grow; a list that shrank or whose last seen record
    // moved is indexed again (all maps). Full names are read through
    // lookups that drain pending widgets: the caller drains first.
    void Follow(TRuzuvAduDoc& doc, FormFields& fields);
    // The same for the maps that place new fields (records and groups),
    // which need no full names.
    void FollowPlaces(FormFields& fields);
    void Forget();
    // Whether the record at that position has been indexed for the lookup.
    bool Covers(bool imported, size_t pos) const {
        return pos < (imported ? lookup_.imported : lookup_.created);
    }

    // The records under a key, in no particular order; null none.
    const std::vector<Entry>* WithBytes(const std::string& own) const { return Get(byBytes_, own); }
    const std::vector<Entry>* WithText(const std::u16string& own) const { return Get(byText_, own); }
    const std::vector<Entry>* WithFullName(const std::u16string& full) const {
        return Get(byFullName_, full);
    }
    // What a new field of a name meets where it is placed, in no particular
    // order, null none: the created records listed under the group field
    // scope (0: the form's root) whose own /T holds the bytes, the groups
    // (positions in the group list) of such a record, and the imported
    // fields without a parent of that /T. Scopes and parents are those at
    // indexing: the caller checks them again.
    const std::vector<Entry>* CreatedInScope(uint32_t scope, const std::string& own) const {
        return Get(createdByScope_, ScopeKey(scope, own));
    }
    const std::vector<size_t>* GroupsInScope(uint32_t scope, const std::string& own) const {
        return Get(groupsByScope_, ScopeKey(scope, own));
    }
    const std::vector<Entry>* ImportedRoots(const std::string& own) const { return Get(importedRoots_, own); }

    // The position of the first created record whose own /T is bytes,
    // read through the maps while they cover every created record as the
    // list stands; kNone when no record has it, kUnknown when the maps
    // cannot tell (not current, or a candidate changed its name).
    static constexpr int64_t kNone = -1;
    static constexpr int64_t kUnknown = -2;
    int64_t FirstCreatedWithBytes(FormFields& fields, const std::string& bytes);

    // The record's own /T when the entry still names a record that a name
    // can find; false for an entry the lists have left behind.
    static bool OwnName(FormFields& fields, const Entry& entry, std::string& own);

    // Records and groups read while indexing and looking up, for tests of
    // the work a lookup or a new field costs.
    uint64_t recordsRead = 0;

private:
    template <class Map, class Key>
    static const typename Map::mapped_type* Get(const Map& map, const Key& key) {
        const auto it = map.find(key);
        return it == map.end() ? nullptr : &it->second;
    }
    // How far a follower has read the lists, and the handles of the last
    // records it read there.
    struct Cursor {
        size_t created = 0;
        size_t imported = 0;
        size_t groups = 0;
        uint32_t lastCreated = 0;
        uint32_t lastImported = 0;
    };
    // The records cursor has not seen; forgets everything first when the
    // lists moved.
    size_t Unread(const FormFields& fields, Cursor& cursor);
    // Reads the records cursor has not seen, handing each record with an
    // own name to add.
    template <typename AddEntry>
    void Read(FormFields& fields, Cursor& cursor, AddEntry add);
    // A map built in one go is sized once, not rehashed as it grows; one
    // that grows by a record at a time grows as maps do.
    template <class Map>
    static void MakeRoom(Map& map, size_t coming) {
        if (coming > map.size()) map.reserve(map.size() + coming);
    }
    static std::string ScopeKey(uint32_t scope, const std::string& own) {
        return std::string(reinterpret_cast<const char*>(&scope), sizeof scope) + own;
    }

    std::unordered_map<std::string, std::vector<Entry>> byBytes_;
    std::unordered_map<std::u16string, std::vector<Entry>> byText_;
    std::unordered_map<std::u16string, std::vector<Entry>> byFullName_;
    std::unordered_map<std::string, std::vector<Entry>> createdByScope_;
    std::unordered_map<std::string, std::vector<size_t>> groupsByScope_;
    std::unordered_map<std::string, std::vector<Entry>> importedRoots_;
    Cursor lookup_;
    Cursor places_;
};

}  // namespace zorva

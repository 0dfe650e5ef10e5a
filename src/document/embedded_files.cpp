/*
 * Keeps the document's attached files, the portfolio built on them, header comments and named file
 * lists, all in one set of tables that a reset replaces. An attached file's handle is its position
 * plus one, and an empty name marks it as deleted, so later handles never shift. Imported files
 * live in a separate map and are addressed by handles from kImportedEmbFileBase upward. Fields,
 * sorting, the default file and items are refused until a collection has been created. The free
 * functions handle names that may be plain bytes or UTF-16BE text marked with FE FF.
 */
#include "document/embedded_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "foundation/strings.h"
#include "foundation/unicode_text.h"
#include "foundation/utf8_files.h"

namespace zorva {

namespace {

// The pointer leads into the vector, so it must not be used after a list has been added.
NamedStringList* FindFileList(std::vector<NamedStringList>& lists, const std::string& name) {
    for (NamedStringList& list : lists)
        if (dstr::SameText(list.name, name)) return &list;
    return nullptr;
}

}  // namespace

bool ReadWholeFileStr(const std::string& path, std::string& out) {
    return ReadRegularFile(path, out) == FileReadStatus::kOk;
}

bool ReadWholeFileStr(const std::string& path, std::string& out, std::string& reason) {
    const FileReadStatus status = ReadRegularFile(path, out);
    // Saved right after the read, because later calls may overwrite errno before the reason is
    // built.
    const int error = errno;
    reason = FileReadReason(status, path, kNoFileSizeLimit, error);
    return status == FileReadStatus::kOk;
}

// Unmarked text passes through unchanged. Marked text loses its FE FF and the high byte of each
// unit, so FE FF 00 41 becomes "A", but characters above 255 are not preserved.
std::string NarrowPdfText(std::string_view text) {
    if (text.size() < 2 || static_cast<uint8_t>(text[0]) != 0xFE || static_cast<uint8_t>(text[1]) != 0xFF)
        return std::string(text);
    std::string out;
    for (size_t i = 2; i + 1 < text.size(); i += 2) out.push_back(text[i + 1]);
    return out;
}

std::string BaseFileName(std::string_view path) {
    const bool utf16 =
        path.size() >= 2 && static_cast<uint8_t>(path[0]) == 0xFE && static_cast<uint8_t>(path[1]) == 0xFF;
    if (!utf16) {
        // Both slash kinds separate folders, whatever the platform; a path that ends in one gives
        // an empty name.
        const size_t cut = path.find_last_of("/\\");
        return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
    }
    // UTF-16BE text: separators are whole units, never a byte of another character.
    size_t start = 2;
    // Steps by whole units from behind the mark and remembers the place after the last separator.
    // For FE FF 00 61 00 2F 00 62 start ends at 6, and the result is FE FF 00 62.
    for (size_t i = 2; i + 1 < path.size(); i += 2)
        if (path[i] == 0 && (path[i + 1] == '/' || path[i + 1] == '\\')) start = i + 2;
    if (start >= path.size()) return {};
    return "\xFE\xFF" + std::string(path.substr(start));
}

const char* MimeTypeOf(std::string_view name) {
    static const struct {
        const char* ext;
        const char* type;
    } kTypes[] = {{".pdf", "application/pdf"}, {".xml", "text/xml"},    {".txt", "text/plain"},
                  {".csv", "text/csv"},        {".html", "text/html"},  {".json", "application/json"},
                  {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"}, {".png", "image/png"},
                  {".tif", "image/tiff"},      {".tiff", "image/tiff"}};
    // The last dot decides and stays part of the extension, so "a.b.PDF" is looked up as ".pdf".
    // The comparison is by bytes: a UTF-16 name matches no row, because of the high bytes between
    // its letters.
    const size_t dot = name.rfind('.');
    std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    for (const auto& row : kTypes)
        if (ext == row.ext) return row.type;
    return "application/octet-stream";
}

// Marked UTF-16 becomes UTF-8, while unmarked bytes are returned as they are.
std::string FileSpecBytes(std::string_view name) {
    return IsMarkedPdfText(name) ? utf8_from_u16(U16FromPdfText(name)) : std::string(name);
}

std::string PdfTextFromU16(std::u16string_view text) { return PdfTextFromUnicode(text); }

void Attachments::OnReset() { tables = EmbeddedFileTables{}; }

// Knows attached files only; the getters below sort out imported handles before they ask it.
// Handle 0 must fail first, or handle - 1 would wrap around.
bool Attachments::IsLive(uint32_t handle) const {
    return handle >= 1 && handle <= tables.files.size() && !tables.files[handle - 1].name.empty();
}

uint32_t Attachments::AttachFileBuf(const std::string& name, const std::string& description,
                                    std::string data) {
    if (name.empty()) return 0;
    EmbeddedFile file;
    file.name = BaseFileName(name);
    file.description = description;
    // Moved, so that a caller giving up its bytes does not pay for a copy of the whole file.
    file.data = std::move(data);
    tables.files.push_back(std::move(file));
    return static_cast<uint32_t>(tables.files.size());
}

uint32_t Attachments::AttachFilePath(const std::string& path, const std::string& description) {
    std::string bytes;
    // An unreadable file yields 0 and adds no entry to the table.
    if (!ReadWholeFileStr(path, bytes)) return 0;
    return AttachFileBuf(BaseFileName(path), description, std::move(bytes));
}

bool Attachments::GetEmbFileDataH(uint32_t handle, std::string& out) const {
    // Cleared first, so a failed call never leaves bytes of an earlier one in the caller's string.
    out.clear();
    const EmbeddedFileTables& t = tables;
    if (handle >= kImportedEmbFileBase) {
        // The map's key is the offset from the base: a handle of base plus 3 looks up key 3.
        const auto found = t.imported.find(handle - kImportedEmbFileBase);
        if (found == t.imported.end()) return false;
        out = found->second.data;
        return true;
    }
    // An attached file may hold no bytes; only a deleted one has nothing to give.
    if (!IsLive(handle)) return false;
    out = t.files[handle - 1].data;
    return true;
}

bool Attachments::GetEmbFileNodeH(uint32_t handle, std::string& name, uint64_t& size) const {
    const EmbeddedFileTables& t = tables;
    name.clear();
    size = 0;
    if (handle >= kImportedEmbFileBase) {
        const auto found = t.imported.find(handle - kImportedEmbFileBase);
        if (found == t.imported.end()) return false;
        name = found->second.name;
        size = found->second.data.size();
        return true;
    }
    if (!IsLive(handle)) return false;
    name = t.files[handle - 1].name;
    size = t.files[handle - 1].data.size();
    return true;
}

bool Attachments::DeleteEmbFileH(int32_t handle) {
    auto& files = tables.files;
    if (handle < 1 || handle > static_cast<int32_t>(files.size()) || files[handle - 1].name.empty())
        return false;
    files[handle - 1].name.clear();
    // Swapping with an empty string releases the file's memory, which clear() may keep allocated.
    // The entry itself has to stay, since removing it would shift every later handle.
    std::string().swap(files[handle - 1].data);
    // A portfolio does not open on a file that is gone.
    if (tables.defaultFile == handle) tables.defaultFile = 0;
    return true;
}

// Returns a position counted from 0, not a handle: a file found at 1 has handle 2. The first match
// wins, and -1 means none.
int32_t Attachments::FindEmbeddedFileH(const std::string& name) const {
    // Names compare by their characters, whichever form each is stored in;
    // low bytes alone would match names that only share them.
    const std::u16string sought = U16FromPdfText(name);
    const auto& files = tables.files;
    // Deleted files keep their place but have no name to be found by.
    for (size_t i = 0; i < files.size(); ++i)
        if (!files[i].name.empty() && U16FromPdfText(files[i].name) == sought) return static_cast<int32_t>(i);
    return -1;
}

bool Attachments::SetEmbFileStrProp(int32_t handle, int32_t property, const std::string& value) {
    if (handle < 1 || !IsLive(static_cast<uint32_t>(handle))) return false;
    EmbeddedFile& file = tables.files[handle - 1];
    switch (property) {
        case 0:
            file.description = value;
            return true;
        case 1:
            file.relationship = value;
            return true;
        case 2:
            // An empty name marks a deleted file: renaming to it would drop
            // the file from the output but not from the table.
            if (value.empty()) return false;
            file.name = value;
            return true;
        default:
            return false;
    }
}

bool Attachments::CreateCollectionH(int32_t view) {
    EmbeddedFileTables& t = tables;
    // A second call is refused, so it cannot wipe the fields and sort order already set.
    if (t.collection) return false;
    t.collection = true;
    t.viewMode = view;
    t.schema.clear();
    t.defaultFile = 0;
    t.sortField = 0;
    t.sortAscending = false;
    return true;
}

bool Attachments::GetCollectionInfoH(int32_t& defaultFile, int32_t& view, std::string& sortKey) const {
    const EmbeddedFileTables& t = tables;
    // The outputs are reset before the test, so they hold defaults even when there is no
    // collection.
    defaultFile = view = 0;
    sortKey.clear();
    if (!t.collection) return false;
    defaultFile = t.defaultFile;
    view = t.viewMode;
    // sortField counts from 1, and 0 means no sort field, which leaves the key empty.
    if (t.sortField >= 1 && t.sortField <= static_cast<int32_t>(t.schema.size()))
        sortKey = t.schema[t.sortField - 1].EffectiveKey();
    return true;
}

// The result, counted from 1, is the field number that SetColSortFieldH takes; 0 means there is no
// collection.
uint32_t Attachments::CreateCollectionFieldH(int32_t type, int32_t column, const std::string& name,
                                             const std::string& key, bool visible, bool editable) {
    EmbeddedFileTables& t = tables;
    if (!t.collection) return 0;
    t.schema.push_back({type, column, name, key, visible, editable});
    return static_cast<uint32_t>(t.schema.size());
}

bool Attachments::SetColSortFieldH(int32_t field, bool ascending) {
    EmbeddedFileTables& t = tables;
    if (field <= 0 || !t.collection || field > static_cast<int32_t>(t.schema.size())) return false;
    t.sortField = field;
    t.sortAscending = ascending;
    return true;
}

bool Attachments::SetColDefFileH(int32_t file) {
    EmbeddedFileTables& t = tables;
    // Only an attached, undeleted file can be the default; DeleteEmbFileH takes the choice back
    // when that file goes.
    if (file <= 0 || !t.collection || !IsLive(static_cast<uint32_t>(file))) return false;
    t.defaultFile = file;
    return true;
}

bool Attachments::CreateColItemH(uint32_t file, const std::string& key, bool isNumber,
                                 const std::string& text, double number, const std::string& prefix) {
    EmbeddedFileTables& t = tables;
    // The key is not checked against the schema, so an item may be added before its field.
    if (!t.collection || !IsLive(file)) return false;
    t.items.push_back({file, key, isNumber, text, number, prefix});
    return true;
}

bool Attachments::AddFileCommentH(const std::string& text) {
    if (text.empty()) return false;
    tables.headerComments.push_back(text);
    return true;
}

// Returns the number of entries after the addition: 1 for a new list, 2 for the next entry.
// Repeated entries are kept, and 0 means the list name was empty.
int32_t Attachments::AddToFileListH(const std::string& listName, const std::string& entry) {
    if (listName.empty()) return 0;
    auto& lists = tables.fileLists;
    if (NamedStringList* list = FindFileList(lists, listName)) {
        list->entries.push_back(entry);
        return static_cast<int32_t>(list->entries.size());
    }
    lists.push_back({listName, {entry}});
    return 1;
}

int32_t Attachments::ClearFileListH(const std::string& listName) {
    if (listName.empty()) return 0;
    NamedStringList* list = FindFileList(tables.fileLists, listName);
    if (!list) return 0;
    // Counted before clearing, as the count is the result. The emptied list keeps its place and
    // name, so 0 can mean an empty list as well as an unknown one.
    const auto removed = static_cast<int32_t>(list->entries.size());
    list->entries.clear();
    return removed;
}

}  // namespace zorva

// Objects copied from import files: their numbers in the new file (equal
// large streams written once), the walk that finds which of them the saved
// document still uses, and the objects themselves.

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "forms/form_fields.h"
#include "foundation/pdf_write.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

constexpr int kSigMaxDepth = 8;
// Streams shorter than this are never compared: duplicates worth the work
// are images, font programs and form contents.
constexpr size_t kMergeMinBytes = 512;
// Equal bytes are confirmed by comparing them, so the hash only has to be
// fast over megabytes of streams.
uint64_t BytesHash(const uint8_t* bytes, size_t size) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

// Names and keys may hold any byte; the ones that delimit signature parts are
// written as #xx so that "/a/b" can only come from the name a/b.
void AppendNameSig(std::string& out, const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : name) {
        if (c > 0x20 && c < 0x7F && !std::strchr("#/()<>[]~ ", c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('#');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
}

IPdfStreamObj* AsStream(const IPtr<IPdfObj>& obj) {
    return obj && obj->Kind() == PdfObjKind::Stream ? dynamic_cast<IPdfStreamObj*>(obj.get()) : nullptr;
}

IPdfDict* AsDict(const IPtr<IPdfObj>& obj) {
    return obj && (obj->Kind() == PdfObjKind::Dict || obj->Kind() == PdfObjKind::Stream)
               ? dynamic_cast<IPdfDict*>(obj.get())
               : nullptr;
}

bool SameBytes(const IPdfStreamObj& a, const IPdfStreamObj& b) {
    if (a.DataSize() != b.DataSize()) return false;
    // The pool holds equal bodies once, so most equal pairs share theirs.
    if (a.DataPtr() == b.DataPtr()) return true;
    return a.DataSize() == 0 || std::memcmp(a.DataPtr(), b.DataPtr(), a.DataSize()) == 0;
}

// The signature of a stream's dictionary without /Length: the data sizes are
// compared on their own, and a /Length kept as a reference would tell two
// equal streams apart.
bool StreamSig(const IPdfStreamObj& stream, std::string& out) {
    bool complete = true;
    out += "<<";
    for (int32_t i = 0; i < stream.Count(); ++i) {
        const std::string key = stream.KeyAt(i);
        if (key == "Length") continue;
        out += "/";
        AppendNameSig(out, key);
        out += " ";
        complete = PdfObjSig(stream.ValAt(i), out, 1) && complete;
        out += " ";
    }
    out += ">>";
    return complete;
}

}  // namespace

bool PdfObjSig(const IPtr<IPdfObj>& obj, std::string& out, int depth) {
    if (!obj) {
        out += "~";
        return true;
    }
    if (depth > kSigMaxDepth) {
        out += "~";
        return false;
    }
    bool complete = true;
    switch (obj->Kind()) {
        case PdfObjKind::Null:
            out += "N";
            break;
        case PdfObjKind::Bool:
            out += PdfGetBool(obj, false) ? "T" : "F";
            break;
        case PdfObjKind::Int:
            out += std::to_string(PdfGetInt(obj, 0));
            break;
        case PdfObjKind::Real: {
            char text[64];
            std::snprintf(text, sizeof text, "%.10g", PdfGetReal(obj, 0));
            out += text;
            break;
        }
        case PdfObjKind::String:
            out += "(";
            for (char c : PdfGetStr(obj)) {
                if (c == '(' || c == ')' || c == '\\') out += '\\';
                out += c;
            }
            out += ")";
            break;
        case PdfObjKind::Name:
            out += "/";
            AppendNameSig(out, PdfGetName(obj));
            break;
        case PdfObjKind::Array: {
            const auto* array = dynamic_cast<const IPdfArray*>(obj.get());
            out += "[";
            for (int32_t i = 0; i < array->Count(); ++i) {
                complete = PdfObjSig(array->Items(i), out, depth + 1) && complete;
                out += " ";
            }
            out += "]";
            break;
        }
        case PdfObjKind::Dict:
        case PdfObjKind::Stream: {
            const IPdfDict* dict = AsDict(obj);
            out += "<<";
            for (int32_t i = 0; i < dict->Count(); ++i) {
                out += "/";
                AppendNameSig(out, dict->KeyAt(i));
                out += " ";
                complete = PdfObjSig(dict->ValAt(i), out, depth + 1) && complete;
                out += " ";
            }
            out += ">>";
            break;
        }
        case PdfObjKind::Ref: {
            const auto* ref = dynamic_cast<const IPdfRefNums*>(obj.get());
            out += "R" + std::to_string(ref->RefObjNum()) + "_" + std::to_string(ref->RefGenNum());
            break;
        }
    }
    return complete;
}

IPtr<IPdfObj> RemapImportedRefs(const IPtr<IPdfObj>& obj, const std::vector<uint32_t>& nums) {
    if (!obj) return PdfNull();
    switch (obj->Kind()) {
        case PdfObjKind::Ref: {
            const uint32_t n = dynamic_cast<const IPdfRefNums*>(obj.get())->RefObjNum();
            if (n >= 1 && n <= nums.size()) return PdfRef(nums[n - 1], 0);
            return PdfNull();
        }
        case PdfObjKind::Array: {
            const auto* array = dynamic_cast<const IPdfArray*>(obj.get());
            IPtr<IPdfArray> copy = PdfArray();
            for (int32_t i = 0; i < array->Count(); ++i) copy->Add(RemapImportedRefs(array->Items(i), nums));
            return copy;
        }
        case PdfObjKind::Dict: {
            const IPdfDict* dict = AsDict(obj);
            IPtr<IPdfDict> copy = PdfDict();
            for (int32_t i = 0; i < dict->Count(); ++i)
                copy->Put(dict->KeyAt(i), RemapImportedRefs(dict->ValAt(i), nums));
            return copy;
        }
        case PdfObjKind::Stream: {
            const IPdfStreamObj* stream = AsStream(obj);
            IPtr<IPdfStreamObj> copy = PdfStreamObj();
            for (int32_t i = 0; i < stream->Count(); ++i) {
                const std::string key = stream->KeyAt(i);
                if (key != "Length") copy->Put(key, RemapImportedRefs(stream->ValAt(i), nums));
            }
            // The written copy shares the pooled bytes: only the dictionary changes.
            copy->ShareBody(stream->Body());
            return copy;
        }
        default:
            return obj;
    }
}

namespace {

// A pooled object written with its references renumbered as the copy
// RemapImportedRefs makes would be, without making the copy: the pool of a
// merge is written object by object, and building and dropping a second
// tree of each one costs more than writing it.
class RenumberedWrite final : public IPdfObj {
public:
    RenumberedWrite(IPtr<IPdfObj> obj, const std::vector<uint32_t>& nums) : obj_(std::move(obj)), nums_(nums) {}
    PdfObjKind Kind() const override { return obj_->Kind(); }
    void WritePdf(const IPtr<IPdfStream>& out) override { Write(out, obj_); }

private:
    void Write(const IPtr<IPdfStream>& out, const IPtr<IPdfObj>& obj) {
        switch (obj ? obj->Kind() : PdfObjKind::Null) {
            case PdfObjKind::Array: {
                const auto* array = dynamic_cast<const IPdfArray*>(obj.get());
                WritePdfText(out, "[");
                for (int32_t i = 0; i < array->Count(); ++i) {
                    if (i > 0) WritePdfText(out, " ");
                    Write(out, array->Items(i));
                }
                WritePdfText(out, "]");
                return;
            }
            case PdfObjKind::Dict: {
                const IPdfDict* dict = AsDict(obj);
                WritePdfText(out, "<< ");
                for (int32_t i = 0; i < dict->Count(); ++i) {
                    WriteNameStr(out, dict->KeyAt(i));
                    WritePdfText(out, " ");
                    Write(out, dict->ValAt(i));
                    WritePdfText(out, "\n");
                }
                WritePdfText(out, ">>");
                return;
            }
            case PdfObjKind::Ref: {
                const uint32_t n = dynamic_cast<const IPdfRefNums*>(obj.get())->RefObjNum();
                if (n < 1 || n > nums_.size()) {
                    WritePdfText(out, "null");
                    return;
                }
                WritePdfIntText(out, nums_[n - 1]);
                WritePdfText(out, " 0 R");
                return;
            }
            default:
                // Streams and scalars as the copy holds them.
                RemapImportedRefs(obj, nums_)->WritePdf(out);
                return;
        }
    }

    IPtr<IPdfObj> obj_;
    const std::vector<uint32_t>& nums_;
};

}  // namespace

void MarkImportedObjReachable(uint32_t n, std::vector<uint8_t>& reached, std::vector<uint32_t>& work) {
    if (n == 0 || n > reached.size() || reached[n - 1]) return;
    reached[n - 1] = 1;
    work.push_back(n);
}

void ImpScanObj(const IPtr<IPdfObj>& obj, std::vector<uint8_t>& reached, std::vector<uint32_t>& work) {
    // A stack of its own: nesting depth is whatever the source file had.
    std::vector<IPdfObj*> todo;
    if (obj) todo.push_back(obj.get());
    while (!todo.empty()) {
        IPdfObj* o = todo.back();
        todo.pop_back();
        switch (o->Kind()) {
            case PdfObjKind::Ref:
                MarkImportedObjReachable(dynamic_cast<const IPdfRefNums*>(o)->RefObjNum(), reached, work);
                break;
            case PdfObjKind::Array: {
                const auto* array = dynamic_cast<const IPdfArray*>(o);
                for (int32_t i = array->Count() - 1; i >= 0; --i)
                    if (IPtr<IPdfObj> item = array->Items(i)) todo.push_back(item.get());
                break;
            }
            case PdfObjKind::Dict:
            case PdfObjKind::Stream: {
                const auto* dict = dynamic_cast<const IPdfDict*>(o);
                for (int32_t i = dict->Count() - 1; i >= 0; --i)
                    if (IPtr<IPdfObj> value = dict->ValAt(i)) todo.push_back(value.get());
                break;
            }
            default:
                break;
        }
    }
}

void DocSerializer::NumberImportedObjects() {
    importedPool_ = doc_.Part<ImportedObjects>().Snapshot();
    const size_t count = importedPool_.size();
    importedNums_.clear();
    importedNums_.reserve(count);
    for (size_t i = 0; i < count; ++i) importedNums_.push_back(xref_.AllocObj());
    importedOwnNums_ = importedNums_;
    importedMergedInto_.assign(count, 0);
    importedStandIn_.assign(count, 0);

    // Equal large streams (same bytes, same dictionary) share the first one's number.
    std::map<std::pair<uint64_t, uint64_t>, size_t> seen;
    std::vector<std::string> sigs(count);
    std::vector<uint8_t> sigComplete(count, 0);
    auto signature = [&](size_t k) -> bool {
        if (sigs[k].empty()) sigComplete[k] = StreamSig(*AsStream(importedPool_[k]), sigs[k]);
        return sigComplete[k] != 0;
    };
    for (size_t i = 0; i < count; ++i) {
        const IPdfStreamObj* stream = AsStream(importedPool_[i]);
        if (!stream || stream->DataSize() < kMergeMinBytes) continue;
        const uint64_t size = stream->DataSize();
        const auto key = std::make_pair(BytesHash(stream->DataPtr(), stream->DataSize()), size);
        const auto [at, inserted] = seen.emplace(key, i);
        if (inserted) continue;
        const size_t j = at->second;
        const IPdfStreamObj* first = AsStream(importedPool_[j]);
        if (!first || !SameBytes(*first, *stream)) continue;
        if (!signature(i) || !signature(j) || sigs[i] != sigs[j]) continue;
        importedNums_[i] = importedNums_[j];
        importedMergedInto_[i] = static_cast<uint32_t>(j + 1);
    }
    // Pool entries that stand for a page the document writes itself take
    // that page's number; one whose page is past the document's pages stays
    // a null.
    for (const auto& [n, page] : doc_.Part<ImportedObjects>().structPagePlaceholders) {
        if (n == 0 || n > count || page < 0 || page >= pageCount_) continue;
        importedNums_[n - 1] = pageNums_[static_cast<size_t>(page)];
        importedStandIn_[n - 1] = 1;
    }
    // Likewise entries that stand for an imported annotation take the
    // number of its written record; one not written stays as it is.
    for (const auto& [n, handle] : doc_.Part<ImportedObjects>().structAnnotPlaceholders) {
        if (n == 0 || n > count || handle < 0) continue;
        const uint32_t num = AnnotNumOfHandle(static_cast<uint32_t>(handle));
        if (num == 0) continue;
        importedNums_[n - 1] = num;
        importedStandIn_[n - 1] = 1;
    }

    // Imported templates are written as their pool entry.
    const GraphicsTables& g = doc_.Part<GraphicsResources>().graphics;
    for (size_t i = 0; i < g.templates.size() && i < templateNums_.size(); ++i) {
        const TemplateEntry& t = g.templates[i];
        if (t.authored) continue;
        if (t.objectIndex >= 1 && static_cast<size_t>(t.objectIndex) <= count)
            templateNums_[i] = importedNums_[static_cast<size_t>(t.objectIndex) - 1];
    }
}

void DocSerializer::WriteImportedObjects() {
    const size_t count = importedPool_.size();
    if (count == 0) return;
    std::vector<uint8_t> reached(count, 0);
    std::vector<uint32_t> work;

    // What the saved document still uses: templates placed from imports and
    // the resources of imported pages, an imported structure tree. Imported
    // layers, fields, annotations and destinations join here as their imports
    // arrive.
    for (const TemplateEntry& t : doc_.Part<GraphicsResources>().graphics.templates)
        if (!t.authored && !t.deleted && t.objectIndex > 0)
            MarkImportedObjReachable(static_cast<uint32_t>(t.objectIndex), reached, work);
    for (const auto& page : doc_.content.pages)
        if (page && page->imported && page->importedResObj != 0)
            MarkImportedObjReachable(page->importedResObj, reached, work);
    for (const auto& page : doc_.content.pages)
        if (page && page->ContentStored() && !page->Content())
            MarkImportedObjReachable(page->importedContentObj, reached, work);
    // An imported structure tree is used unless the document has its own
    // (the catalog names only one).
    if (structRootNum_ == 0)
        MarkImportedObjReachable(doc_.Part<ImportedObjects>().importedStructRoot, reached, work);
    // Copied annotations: the written records' dictionaries and destination
    // items, and the pooled widget kids the pages list.
    const std::vector<Annot>& annots = doc_.Part<Annotations>().table;
    for (size_t i = 0; i < annots.size() && i < annotNums_.size(); ++i) {
        if (annotNums_[i] == 0 || annots[i].kind != kAnnotImported) continue;
        ImpScanObj(annots[i].sourceDict, reached, work);
        for (const IPtr<IPdfObj>& item : annots[i].importedDestTail) ImpScanObj(item, reached, work);
    }
    for (const auto& page : doc_.content.pages)
        if (page)
            for (uint32_t n : page->kidObjs) MarkImportedObjReachable(n, reached, work);
    // Copied fields and the fonts their appearances name.
    const FormFields& fields = doc_.Part<FormFields>();
    if (acroFormNum_ != 0) {
        for (const ImportedFieldRef& ref : fields.importedFieldList)
            if (ref.kind == 1) MarkImportedObjReachable(ref.value, reached, work);
        for (const IPtr<IPdfObj>& font : fields.formFontObjs) ImpScanObj(font, reached, work);
    }
    // Destinations taken out of copied dictionaries go back in where their
    // page landed; the landing can change between saves, so the pool keeps
    // its entry as it is and the written copy gets the destination.
    std::unordered_map<uint32_t, std::vector<const ImpDestPatch*>> patches;
    const ImportedObjects& imported = doc_.Part<ImportedObjects>();
    for (const ImpDestPatch& patch : doc_.Part<Annotations>().destPatches) {
        if (patch.objNum == 0 || patch.objNum > count) continue;
        const int32_t landing = imported.LandingOf(patch.importSerial, patch.sourcePageObj);
        if (landing >= 0 && landing < pageCount_) patches[patch.objNum].push_back(&patch);
    }

    while (!work.empty()) {
        const uint32_t n = work.back();
        work.pop_back();
        // What a stand-in refers to is written by its own writer.
        if (importedStandIn_[n - 1]) continue;
        // A merged stream is written as the entry it equals, so reaching it
        // must keep that entry too, whatever else became of it.
        MarkImportedObjReachable(importedMergedInto_[n - 1], reached, work);
        ImpScanObj(importedPool_[n - 1], reached, work);
        if (const auto found = patches.find(n); found != patches.end())
            for (const ImpDestPatch* patch : found->second)
                for (const IPtr<IPdfObj>& item : patch->operands) ImpScanObj(item, reached, work);
    }

    for (size_t i = 0; i < count; ++i) {
        if (importedStandIn_[i]) {
            if (importedOwnNums_[i] != importedNums_[i]) WriteObj(importedOwnNums_[i], PdfNull());
            continue;
        }
        // Numbers that merged or empty entries leave behind hold a null
        // object, as do entries nothing reaches: every number stays valid.
        const bool own = importedMergedInto_[i] == 0 && importedPool_[i];
        const PdfObjKind kind = own ? importedPool_[i]->Kind() : PdfObjKind::Null;
        const bool plain = kind == PdfObjKind::Array ||
                           (kind == PdfObjKind::Dict && !fieldEntries_.count(importedPool_[i].get()) &&
                            !ReceivesSignatureValue(importedPool_[i]) &&
                            !patches.count(static_cast<uint32_t>(i + 1)));
        if (own && reached[i] && plain) {
            WriteObj(importedOwnNums_[i], IPtr<IPdfObj>(new RenumberedWrite(importedPool_[i], importedNums_)));
        } else if (own && reached[i]) {
            const IPtr<IPdfObj> copy = RemapImportedRefs(importedPool_[i], importedNums_);
            if (copy->Kind() == PdfObjKind::Dict) {
                AddFieldEntries(importedPool_[i], *dynamic_cast<IPdfDict*>(copy.get()), true);
                if (ReceivesSignatureValue(importedPool_[i]))
                    dynamic_cast<IPdfDict*>(copy.get())->Put("V", PdfRef(sigValueNum_, 0));
            }
            if (const auto found = patches.find(static_cast<uint32_t>(i + 1));
                found != patches.end() && copy->Kind() == PdfObjKind::Dict) {
                auto* dict = dynamic_cast<IPdfDict*>(copy.get());
                for (const ImpDestPatch* patch : found->second) {
                    const int32_t landing = imported.LandingOf(patch->importSerial, patch->sourcePageObj);
                    IPtr<IPdfArray> dest = PdfArray();
                    dest->Add(PdfRef(pageNums_[static_cast<size_t>(landing)], 0));
                    for (const IPtr<IPdfObj>& item : patch->operands)
                        dest->Add(RemapImportedRefs(item, importedNums_));
                    dict->Put("Dest", dest);
                }
            }
            WriteObj(importedOwnNums_[i], copy);
        } else
            WriteObj(importedOwnNums_[i], PdfNull());
    }
    importedPool_.clear();
}

}  // namespace zorva

#include <algorithm>
#include <utility>

#include "document/doc.h"
#include "document/doc_settings.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/page_extras.h"
#include "document/structure.h"
#include "foundation/content_writer.h"
#include "images/page_thumbnails.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

IPtr<IPdfArray> RealArray(const std::vector<double>& values) {
    IPtr<IPdfArray> array = PdfArray();
    for (double v : values) array->Add(PdfReal(v));
    return array;
}

const char* const kBoxName[] = {"", "CropBox", "BleedBox", "TrimBox", "ArtBox"};

// The resource categories an imported page's own resources are merged into,
// in the order they are merged.
const char* const kResCats[] = {"Font",    "XObject", "ColorSpace", "ExtGState",
                                "Shading", "Pattern", "Properties"};

bool IsResCat(const std::string& key) {
    for (const char* category : kResCats)
        if (key == category) return true;
    return false;
}

}  // namespace

std::vector<double> PageMediaBox(const TRuzuvAduPage& page) {
    if (page.boxOffset) {
        const auto& b = page.sourceMediaBox;
        return {b[0], b[1], b[2], b[3]};
    }
    return {0, 0, page.width, page.height};
}

void DocSerializer::WritePageTree() {
    IPtr<IPdfDict> tree = PdfDict();
    tree->Put("Type", PdfNameObj("Pages"));
    IPtr<IPdfArray> kids = PdfArray();
    for (uint32_t num : pageNums_) kids->Add(PdfRef(num, 0));
    tree->Put("Kids", kids);
    tree->Put("Count", PdfInt(pageCount_));
    WriteObj(pagesNum_, tree);
}

void DocSerializer::WritePages() {
    const HostCallbacks& cb = doc_.callbacks;
    if (cb.progressInitProc) CheckProgress(cb.progressInitProc(cb.progressData, 1, pageCount_));
    for (int32_t i = 0; i < pageCount_; ++i) {
        if (cb.progressProc) CheckProgress(cb.progressProc(cb.progressData, i + 1));
        WriteObj(pageNums_[i], BuildPageDict(i));
    }
}

IPtr<IPdfDict> DocSerializer::BuildPageDict(int32_t index) {
    const TRuzuvAduPage& page = *doc_.content.pages[index];
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("Type", PdfNameObj("Page"));
    dict->Put("Parent", PdfRef(pagesNum_, 0));
    const std::vector<double> media = PageMediaBox(page);
    dict->Put("MediaBox", RealArray(media));
    // The document's tab order, else the imported page's own, which belongs
    // with the structure tree imported beside it.
    const std::string& tabs = doc_.Part<DocSetup>().hostSettings.tabOrderMode;
    if (!tabs.empty())
        dict->Put("Tabs", PdfNameObj(tabs));
    else if (!page.tabOrder.empty() && doc_.Part<ImportedObjects>().importedStructRoot != 0)
        dict->Put("Tabs", PdfNameObj(page.tabOrder));
    // /Thumb: the picture goes out at once, under a number of its own.
    if (const PageThumbnail* thumb = doc_.Part<PageThumb>().Find(index); thumb && !thumb->pixels.empty()) {
        const uint32_t num = xref_.AllocObj();
        IPtr<IPdfStreamObj> image = CompressedStream(thumb->pixels);
        image->Put("Subtype", PdfNameObj("Image"));
        image->Put("Width", PdfInt(thumb->width));
        image->Put("Height", PdfInt(thumb->height));
        image->Put("ColorSpace", PdfNameObj("DeviceRGB"));
        image->Put("BitsPerComponent", PdfInt(8));
        WriteObj(num, image);
        dict->Put("Thumb", PdfRef(num, 0));
    }

    for (int slot = kCropBox; slot <= kArtBox; ++slot) {
        if (!page.boxSet[slot]) continue;
        const auto& b = page.boxes[slot];
        std::vector<double> box{b[0], b[1], b[2], b[3]};
        if (slot == kCropBox) {
            // Clamp to the media box; a crop box that misses it entirely
            // would show nothing, so it is left out.
            box = {std::max(box[0], media[0]), std::max(box[1], media[1]), std::min(box[2], media[2]),
                   std::min(box[3], media[3])};
            if (box[0] >= box[2] || box[1] >= box[3]) continue;
        }
        dict->Put(kBoxName[slot], RealArray(box));
    }

    const double userUnit = doc_.misc.userUnit;
    if (userUnit > 0 && (userUnit - 1 > 1e-9 || 1 - userUnit > 1e-9))
        dict->Put("UserUnit", PdfReal(userUnit));
    // Only quarter turns are valid page rotations.
    const int rotate = page.NormalizedRotation();
    if (rotate == 90 || rotate == 180 || rotate == 270) dict->Put("Rotate", PdfInt(rotate));

    AddPageSeparationInfo(index, page, dict);
    // /StructParents
    AddPageStructParents(index, dict);
    AddPageDPart(index, dict);
    // /LGIDict: the dictionaries the save's preparation could read.
    const auto& lgi = doc_.Part<PageExtras>().tables.lgiParsed;
    if (const auto found = lgi.find(index); found != lgi.end() && !found->second.empty()) {
        IPtr<IPdfArray> list = PdfArray();
        for (const IPtr<IPdfObj>& obj : found->second) list->Add(obj);
        dict->Put("LGIDict", list);
    }

    dict->Put("Resources", BuildPageResources(page));
    if (contentNums_[index] != 0) {
        dict->Put("Contents", PdfRef(contentNums_[index], 0));
    } else if (page.ContentStored() && page.importedContentObj <= importedNums_.size() &&
               importedNums_[page.importedContentObj - 1] != 0) {
        // Imported content nothing decoded: its streams as they were stored.
        dict->Put("Contents", PdfRef(importedNums_[page.importedContentObj - 1], 0));
    }
    if (IPtr<IPdfArray> annots = BuildPageAnnots(index); annots->Count() > 0) dict->Put("Annots", annots);
    // /AA
    AddPageActions(index + 1, *dict);
    // /VP
    AddPageViewports(page, dict);

    return dict;
}

IPtr<IPdfObj> DocSerializer::BuildPageResources(const TRuzuvAduPage& page) {
    // Authored pages name their resources through their alias lists; a name
    // that matches nothing in its document table is left out.
    IPtr<IPdfDict> resources = PdfDict();
    // /Font
    AddFontResources(*resources, page);

    // /ColorSpace
    AddColorSpaceResources(page, *resources);
    AddGraphicsResources(page, *resources);
    // Images and PostScript XObjects join the templates under /XObject.
    AddImageResources(page, *resources);

    // /Properties
    AddOcgResources(page, *resources);

    const uint32_t pooled = page.importedResObj;
    if (!page.imported || pooled == 0 || pooled > importedNums_.size()) return resources;
    const IPtr<IPdfDict> imported = ImportedResourcesOf(page);
    if (imported) RenameAuthoredAliases(page, imported, *resources);
    // Nothing drawn on the page: its own resources serve as they are.
    if (resources->Count() == 0) return PdfRef(importedNums_[pooled - 1], 0);
    if (!imported) return resources;

    // Authored entries come first and win every collision.
    for (const char* category : kResCats) {
        const IPtr<IPdfObj> value = ResolvePooled(imported->Get(category));
        const IPdfDict* from =
            value && value->Kind() == PdfObjKind::Dict ? dynamic_cast<const IPdfDict*>(value.get()) : nullptr;
        if (!from || from->Count() == 0) continue;
        IPtr<IPdfDict> target;
        if (const IPtr<IPdfObj> own = resources->Get(category); own && own->Kind() == PdfObjKind::Dict)
            target = IPtr<IPdfDict>(dynamic_cast<IPdfDict*>(own.get()));
        else
            target = PdfDict();
        for (int32_t i = 0; i < from->Count(); ++i) {
            const std::string key = from->KeyAt(i);
            if (!target->HasKey(key)) target->Put(key, RemapImportedRefs(from->ValAt(i), importedNums_));
        }
        resources->Put(category, target);
    }
    for (int32_t i = 0; i < imported->Count(); ++i) {
        const std::string key = imported->KeyAt(i);
        if (IsResCat(key) || resources->HasKey(key)) continue;
        resources->Put(key, RemapImportedRefs(imported->ValAt(i), importedNums_));
    }
    return resources;
}

IPtr<IPdfDict> DocSerializer::ImportedResourcesOf(const TRuzuvAduPage& page) const {
    const uint32_t n = page.importedResObj;
    if (!page.imported || n == 0 || n > importedPool_.size()) return {};
    const IPtr<IPdfObj>& entry = importedPool_[n - 1];
    if (!entry || entry->Kind() != PdfObjKind::Dict) return {};
    return IPtr<IPdfDict>(dynamic_cast<IPdfDict*>(entry.get()));
}

IPtr<IPdfObj> DocSerializer::ResolvePooled(const IPtr<IPdfObj>& value) const {
    if (!value || value->Kind() != PdfObjKind::Ref) return value;
    const uint32_t n = dynamic_cast<const IPdfRefNums*>(value.get())->RefObjNum();
    if (n == 0 || n > importedPool_.size()) return {};
    return importedPool_[n - 1];
}

void DocSerializer::WritePageContents() {
    for (int32_t i = 0; i < pageCount_; ++i) {
        if (contentNums_[i] == 0) continue;
        const TRuzuvAduPage& page = *doc_.content.pages[i];
        std::string bytes = RewriteAuthoredContent(page, PageContentBytes(page));
        // A structure element still open at the save owes its page an EMC
        // (the same one closing it later would have written there), so the
        // page's marked content balances.
        for (int32_t k = doc_.Part<Structure>().UnendedOn(&page); k > 0; --k) bytes += "EMC\n";
        WriteObj(contentNums_[i], CompressedStream(std::move(bytes)));
    }
}

}  // namespace zorva

// Rules shared by the checks and repairs of imported content.

#include "save/imported_content_rules.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"

namespace zorva {

namespace {

// Resolvers are not asked about absent values.
IPtr<IPdfObj> Resolve(const ObjectResolver& resolve, const IPtr<IPdfObj>& value) {
    return value ? resolve(value) : IPtr<IPdfObj>();
}

}  // namespace

IPtr<IPdfObj> ResolveValue(const ObjectResolver& resolve, const IPtr<IPdfObj>& value) {
    return Resolve(resolve, value);
}

// A stream passes as a dictionary too, which lets callers read the keys of forms and images
// through this. Null stands for an absent value and for one of any other kind.
IPtr<IPdfDict> ResolvedDict(const ObjectResolver& resolve, const IPtr<IPdfObj>& value) {
    return DynamicIPtrCast<IPdfDict>(Resolve(resolve, value));
}

bool StateIsTransparent(const IPdfDict& gs, const ObjectResolver& resolve) {
    // The two keys are the fill and the stroke alpha. A value of 0.5 in either settles the answer,
    // while 1 lets the later tests decide.
    for (const char* alpha : {"ca", "CA"})
        if (gs.HasKey(alpha) && PdfGetReal(Resolve(resolve, gs.Get(alpha)), 1.0) < 1.0) return true;
    const IPtr<IPdfObj> bm = Resolve(resolve, gs.Get("BM"));
    if (bm && bm->Kind() == PdfObjKind::Name) {
        const std::string mode = PdfGetName(bm);
        if (!mode.empty() && mode != "Normal" && mode != "Compatible") return true;
    }
    if (!gs.HasKey("SMask")) return false;
    const IPtr<IPdfObj> smask = Resolve(resolve, gs.Get("SMask"));
    // Only the name None switches a soft mask off. A mask dictionary counts as transparency, and
    // so does an entry that does not resolve.
    return !(smask && smask->Kind() == PdfObjKind::Name && PdfGetName(smask) == "None");
}

// Stops at the first transparent state. A missing dictionary gives false, and entries that do not
// resolve to a dictionary are passed over.
bool AnyStateTransparent(const IPtr<IPdfDict>& states, const ObjectResolver& resolve) {
    if (!states) return false;
    for (int32_t i = 0; i < states->Count(); ++i) {
        const IPtr<IPdfDict> gs = ResolvedDict(resolve, states->ValAt(i));
        if (gs && StateIsTransparent(*gs, resolve)) return true;
    }
    return false;
}

// The caller resolves the filter value itself; only the items of a filter array are resolved here.
// An array of ASCII85Decode and LZWDecode gives true, since one LZW stage is enough.
bool FilterNamesLzw(const IPtr<IPdfObj>& filter, const ObjectResolver& resolve) {
    if (!filter) return false;
    if (filter->Kind() == PdfObjKind::Name) return PdfGetName(filter) == "LZWDecode";
    const auto list = DynamicIPtrCast<IPdfArray>(filter);
    if (!list) return false;
    for (int32_t i = 0; i < list->Count(); ++i) {
        const IPtr<IPdfObj> item = Resolve(resolve, list->Items(i));
        if (item && item->Kind() == PdfObjKind::Name && PdfGetName(item) == "LZWDecode") return true;
    }
    return false;
}

// Walks the XObject list and the lists nested in the resources of its entries, using a stack
// instead of recursion. An object named in two different lists counts twice. Callers that need
// only a yes or no pass a limit of 1, which ends the walk at the first hit.
size_t CountLzwXObjects(const IPtr<IPdfDict>& xobjects, const ObjectResolver& resolve, size_t limit) {
    std::vector<IPtr<IPdfDict>> pending;
    std::unordered_set<const IPdfDict*> entered;
    if (xobjects) pending.push_back(xobjects);
    size_t count = 0;
    while (!pending.empty() && count < limit) {
        const IPtr<IPdfDict> list = pending.back();
        pending.pop_back();
        // A form can reach its own list again through its resources; entering each dictionary once
        // makes the walk end.
        if (!entered.insert(list.get()).second) continue;
        for (int32_t i = 0; i < list->Count() && count < limit; ++i) {
            const IPtr<IPdfDict> xobject = ResolvedDict(resolve, list->ValAt(i));
            if (!xobject) continue;
            if (FilterNamesLzw(Resolve(resolve, xobject->Get("Filter")), resolve)) ++count;
            const IPtr<IPdfDict> inner = ResolvedDict(resolve, xobject->Get("Resources"));
            if (IPtr<IPdfDict> listed = inner ? ResolvedDict(resolve, inner->Get("XObject")) : nullptr)
                pending.push_back(listed);
        }
    }
    return count;
}

// A composite font keeps its descriptor on its descendant, and PDF allows just one descendant, so
// item 0 is the one to read. A break anywhere in that chain gives null, which DescriptorHasProgram
// takes as not embedded.
IPtr<IPdfDict> FontDescriptorOf(const IPdfDict& font, const ObjectResolver& resolve) {
    const IPtr<IPdfObj> subtype = Resolve(resolve, font.Get("Subtype"));
    if (subtype && subtype->Kind() == PdfObjKind::Name && PdfGetName(subtype) == "Type0") {
        const auto kids = DynamicIPtrCast<IPdfArray>(Resolve(resolve, font.Get("DescendantFonts")));
        if (!kids || kids->Count() < 1) return {};
        const IPtr<IPdfDict> descendant = ResolvedDict(resolve, kids->Items(0));
        if (!descendant) return {};
        return ResolvedDict(resolve, descendant->Get("FontDescriptor"));
    }
    return ResolvedDict(resolve, font.Get("FontDescriptor"));
}

bool DescriptorHasProgram(const IPtr<IPdfDict>& descriptor, const ObjectResolver& resolve) {
    if (!descriptor) return false;
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
        const IPtr<IPdfObj> program = descriptor->Get(key);
        // The key alone is not enough: a reference that resolves to nothing leaves the font
        // without a program.
        if (Resolve(resolve, program)) return true;
    }
    return false;
}

bool FontIsEmbedded(const IPdfDict& font, const ObjectResolver& resolve) {
    return DescriptorHasProgram(FontDescriptorOf(font, resolve), resolve);
}

bool ImageHasSoftMask(const IPdfDict& image, const ObjectResolver& resolve) {
    const IPtr<IPdfObj> smask = Resolve(resolve, image.Get("SMask"));
    // An explicit null object means the same as an absent key in PDF, so it is no mask.
    if (smask && smask->Kind() != PdfObjKind::Null) return true;
    // JPEG 2000 images can carry the mask inside their own data; a nonzero value here says so.
    return PdfGetInt(Resolve(resolve, image.Get("SMaskInData")), 0) != 0;
}

// Judges one resource dictionary without entering its forms. To cover nested content, call it from
// the visitor of a NestedResources walk, as the import check does.
bool ResourcesUseTransparency(const IPdfDict& resources, const ObjectResolver& resolve) {
    if (AnyStateTransparent(ResolvedDict(resolve, resources.Get("ExtGState")), resolve)) return true;
    const IPtr<IPdfDict> xobjects = ResolvedDict(resolve, resources.Get("XObject"));
    if (!xobjects) return false;
    for (int32_t i = 0; i < xobjects->Count(); ++i) {
        const IPtr<IPdfDict> xobject = ResolvedDict(resolve, xobjects->ValAt(i));
        if (!xobject) continue;
        const IPtr<IPdfObj> subtype = Resolve(resolve, xobject->Get("Subtype"));
        if (subtype && subtype->Kind() == PdfObjKind::Name && PdfGetName(subtype) == "Image" &&
            ImageHasSoftMask(*xobject, resolve))
            return true;
    }
    return false;
}

// The record of visited dictionaries belongs to the object, not the call, so resources shared by a
// page and its annotations are visited once when the same walker serves both.
void NestedResources::Walk(const IPtr<IPdfObj>& resources, const Visit& visit) {
    if (resources) Run({{resources, 0}}, visit);
}

void NestedResources::WalkForm(const IPtr<IPdfObj>& form, const Visit& visit) {
    std::vector<Pending> work;
    QueueResourcesOf(form, 0, work);
    Run(std::move(work), visit);
}

void NestedResources::WalkAppearances(const IPtr<IPdfObj>& annot, const Visit& visit) {
    const IPtr<IPdfDict> dict = ResolvedDict(resolve_, annot);
    const IPtr<IPdfDict> ap = dict ? ResolvedDict(resolve_, dict->Get("AP")) : nullptr;
    if (!ap) return;
    std::vector<Pending> work;
    for (const char* kind : {"N", "R", "D"}) {
        const IPtr<IPdfDict> entry = ResolvedDict(resolve_, ap->Get(kind));
        if (!entry) continue;
        // This test has to come first: a stream is also a dictionary, and without it the stream's
        // own keys would be taken for appearance states.
        if (entry->Kind() == PdfObjKind::Stream) {
            QueueResourcesOf(entry, 0, work);
            continue;
        }
        // A dictionary of appearance states, one stream each.
        for (int32_t i = 0; i < entry->Count(); ++i) QueueResourcesOf(entry->ValAt(i), 0, work);
    }
    Run(std::move(work), visit);
}

// Queues the holder's resources, not the holder, so images and other objects without a Resources
// key drop out here.
void NestedResources::QueueResourcesOf(const IPtr<IPdfObj>& holder, int32_t depth,
                                       std::vector<Pending>& work) {
    const IPtr<IPdfDict> dict = ResolvedDict(resolve_, holder);
    if (!dict) return;
    IPtr<IPdfObj> resources = dict->Get("Resources");
    if (!resources) return;
    // Tested after the lookup so that the walk counts as cut only when resources were really left
    // out. Depth equal to the limit is still queued; one more sets the flag.
    if (depth > kMaxNestedResourceDepth) {
        cut_ = true;
        return;
    }
    work.push_back({std::move(resources), depth});
}

// Works from an explicit stack, so deep nesting costs no call depth. Each dictionary is visited
// before the resources found in it are queued one level deeper.
void NestedResources::Run(std::vector<Pending> work, const Visit& visit) {
    while (!work.empty()) {
        const Pending item = std::move(work.back());
        work.pop_back();
        const IPtr<IPdfDict> resources = ResolvedDict(resolve_, item.resources);
        if (!resources) continue;
        const uint32_t number = PdfGetRefNum(item.resources);
        // Indirect resources are known by object number and direct ones by address: a reference to
        // object 12 gives 12 with null, a direct dictionary 0 with its pointer.
        const std::pair<uint32_t, const void*> key{number, number ? nullptr : resources.get()};
        // Besides sparing repeated visits, this ends the walk for forms whose resources lead back
        // to themselves.
        if (!seen_.insert(key).second) continue;
        // Holding a direct dictionary keeps its address from being reused by another one, which
        // would then be wrongly skipped as seen.
        if (!number) held_.push_back(resources);
        visit(resources);

        const int32_t next = item.depth + 1;
        for (const char* kind : {"XObject", "Pattern"}) {
            const IPtr<IPdfDict> list = ResolvedDict(resolve_, resources->Get(kind));
            for (int32_t i = 0; list && i < list->Count(); ++i) QueueResourcesOf(list->ValAt(i), next, work);
        }
        // A Type 3 font's glyphs are content streams with resources of their own.
        if (const IPtr<IPdfDict> fonts = ResolvedDict(resolve_, resources->Get("Font"))) {
            for (int32_t i = 0; i < fonts->Count(); ++i) {
                const IPtr<IPdfDict> font = ResolvedDict(resolve_, fonts->ValAt(i));
                if (font && PdfGetName(Resolve(resolve_, font->Get("Subtype"))) == "Type3")
                    QueueResourcesOf(font, next, work);
            }
        }
        // A soft mask's group is a form drawn to make the mask.
        if (const IPtr<IPdfDict> states = ResolvedDict(resolve_, resources->Get("ExtGState"))) {
            for (int32_t i = 0; i < states->Count(); ++i) {
                const IPtr<IPdfDict> state = ResolvedDict(resolve_, states->ValAt(i));
                // A mask given as the name None is no dictionary, so it gives null and queues
                // nothing.
                const IPtr<IPdfDict> mask = state ? ResolvedDict(resolve_, state->Get("SMask")) : nullptr;
                if (mask) QueueResourcesOf(mask->Get("G"), next, work);
            }
        }
    }
}

// The resolver keeps a reference to the pool, not a copy, so the pool must outlive it.
ObjectResolver PoolResolver(const ImportedObjects& pool) {
    return [&pool](const IPtr<IPdfObj>& value) { return pool.Lookup(value); };
}

IPtr<IPdfDict> ImportedPageResources(TRuzuvAduDoc& doc, TRuzuvAduPage& page) {
    // Done before the resource number is read from the page below.
    MaterializeImportedPageStored(&doc, &page);
    const ImportedObjects& pool = doc.Part<ImportedObjects>();
    const uint32_t n = page.ImportedResLocal();
    // Pool numbers start at 1 and 0 means no resources. With a pool size of 5, numbers 1 to 5 are
    // looked up, while 0 and 6 give null.
    if (n == 0 || n > pool.PoolSize()) return {};
    return DynamicIPtrCast<IPdfDict>(pool.Lookup(pool.PoolAt(n)));
}

}  // namespace zorva

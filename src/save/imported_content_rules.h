#pragma once

// The rules by which imported content counts as transparent, LZW-encoded or
// carrying a non-embedded font. The check of an open import file, the
// revalidation of merged content, the repairs and the flattening all judge
// by them, each reaching objects its own way.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "foundation/pdf_object.h"

namespace zorva {

class ImportedObjects;
class TRuzuvAduDoc;
class TRuzuvAduPage;

// Follows a reference the way the caller's objects are numbered: the open
// import file's cross-reference table, or the imported-object pool. Null
// for a dangling reference; any other value is itself.
using ObjectResolver = std::function<IPtr<IPdfObj>(const IPtr<IPdfObj>&)>;

// The value resolved; an absent value stays absent.
IPtr<IPdfObj> ResolveValue(const ObjectResolver& resolve, const IPtr<IPdfObj>& value);
// A dictionary or stream the value resolves to, or null.
IPtr<IPdfDict> ResolvedDict(const ObjectResolver& resolve, const IPtr<IPdfObj>& value);

// An extended graphics state with /ca or /CA below 1, a blend mode named
// other than Normal or Compatible (an array of modes does not count), or a
// soft mask other than /None.
bool StateIsTransparent(const IPdfDict& gs, const ObjectResolver& resolve);

// Whether any state of an /ExtGState dictionary (already resolved; null for
// none) is transparent by the rule above.
bool AnyStateTransparent(const IPtr<IPdfDict>& states, const ObjectResolver& resolve);

// A /Filter (already resolved) that is the name LZWDecode or an array with
// that name among its elements. The short name LZW does not count.
bool FilterNamesLzw(const IPtr<IPdfObj>& filter, const ObjectResolver& resolve);

// LZW-encoded XObjects of an XObject dictionary and of the forms it reaches
// through their /Resources at any depth: the repair stops four levels down,
// and what lies deeper must still keep a claim off. Each XObject dictionary
// is entered once, so forms that list each other end the walk; counting
// stops at limit.
size_t CountLzwXObjects(const IPtr<IPdfDict>& xobjects, const ObjectResolver& resolve,
                        size_t limit = SIZE_MAX);

// The font descriptor of a font: a Type0 font's first descendant's, any
// other font's own. Null when missing or of the wrong kind.
IPtr<IPdfDict> FontDescriptorOf(const IPdfDict& font, const ObjectResolver& resolve);
// Whether a descriptor names a font program (/FontFile, /FontFile2 or
// /FontFile3) that resolves to an object.
bool DescriptorHasProgram(const IPtr<IPdfDict>& descriptor, const ObjectResolver& resolve);
// A font whose descriptor names a program that resolves.
bool FontIsEmbedded(const IPdfDict& font, const ObjectResolver& resolve);

// An image XObject (already resolved) that carries a soft mask: an /SMask
// that resolves to an object other than null, or a nonzero /SMaskInData.
bool ImageHasSoftMask(const IPdfDict& image, const ObjectResolver& resolve);
// Whether a resource dictionary holds transparency a target without it
// refuses: a transparent graphics state (rule above) or an image with a
// soft mask among its XObjects.
bool ResourcesUseTransparency(const IPdfDict& resources, const ObjectResolver& resolve);

// How many levels of nested resources the walks below enter; a page's own
// resources are level 0.
inline constexpr int32_t kMaxNestedResourceDepth = 32;

// Visits resource dictionaries and every one nested in them: the
// /Resources of the form XObjects, patterns, Type 3 fonts and soft-mask
// groups they name, and of annotation appearance streams. Fonts and masks
// hide in all of these, so a check that reads only a page's own resources
// vouches for less than the page draws. Each dictionary is visited once for
// the life of the walker (told apart by object number, direct ones by
// address), so resources that name each other end the walk, and nothing
// deeper than kMaxNestedResourceDepth is entered: a walk cut there cannot
// vouch for what it did not see. No recursion: a work list.
class NestedResources {
public:
    using Visit = std::function<void(const IPtr<IPdfDict>& resources)>;
    explicit NestedResources(ObjectResolver resolve) : resolve_(std::move(resolve)) {}

    // A resource dictionary as found (a reference or a dictionary).
    void Walk(const IPtr<IPdfObj>& resources, const Visit& visit);
    // The resources of a form or appearance stream.
    void WalkForm(const IPtr<IPdfObj>& form, const Visit& visit);
    // The appearance streams of an annotation dictionary: /N, /R and /D of
    // its /AP, each a stream or a dictionary of streams by state.
    void WalkAppearances(const IPtr<IPdfObj>& annot, const Visit& visit);
    // Whether some resources lay deeper than the walk goes.
    bool Cut() const { return cut_; }

private:
    struct Pending {
        IPtr<IPdfObj> resources;
        int32_t depth;
    };
    void Run(std::vector<Pending> work, const Visit& visit);
    // Queues the /Resources of a dictionary that may carry them.
    void QueueResourcesOf(const IPtr<IPdfObj>& holder, int32_t depth, std::vector<Pending>& work);

    ObjectResolver resolve_;
    // (object number, 0) for references, (0, address) for direct dictionaries.
    std::set<std::pair<uint32_t, const void*>> seen_;
    // Holds direct dictionaries so their addresses are not reused.
    std::vector<IPtr<IPdfDict>> held_;
    bool cut_ = false;
};

// The pool lookup as a resolver.
ObjectResolver PoolResolver(const ImportedObjects& pool);
// The resource dictionary in the pool of a page that carries imported
// resources, materialising a pending page first; null for a page without
// them, a number beyond the pool or an entry that is no dictionary.
IPtr<IPdfDict> ImportedPageResources(TRuzuvAduDoc& doc, TRuzuvAduPage& page);

}  // namespace zorva

#pragma once

// The walk over a name or number tree of an import file that the catalog,
// attachment and script imports share.

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <utility>

#include "foundation/pdf_object.h"
#include "reader/source_doc.h"

namespace zorva {

// Walks a name tree (leafKey "Names") or number tree ("Nums") and hands
// each key and value on. Nodes and arrays reached by reference are read
// once: a damaged file may list a node below itself or share one among
// many parents, which a depth bound alone would walk again at every level.
class SourceTreeWalk {
public:
    // Nodes below this level are not read.
    static constexpr int kMaxDepth = 50;

    using Visit = std::function<void(const IPtr<IPdfObj>& key, const IPtr<IPdfObj>& value)>;
    SourceTreeWalk(PdfSourceDoc& source, const char* leafKey, Visit visit)
        : source_(source), leafKey_(leafKey), visit_(std::move(visit)) {}

    void Walk(const IPtr<IPdfObj>& node, int depth) {
        if (depth > kMaxDepth || !FirstTime(node)) return;
        IPtr<IPdfDict> dict = source_.DerefDict(node);
        if (!dict) return;
        const IPtr<IPdfObj> leafValue = dict->Get(leafKey_);
        if (FirstTime(leafValue)) {
            if (IPtr<IPdfArray> pairs = DynamicIPtrCast<IPdfArray>(source_.Deref(leafValue))) {
                for (int32_t i = 0; i + 1 < pairs->Count(); i += 2)
                    visit_(pairs->Items(i), pairs->Items(i + 1));
            }
        }
        const IPtr<IPdfObj> kidsValue = dict->Get("Kids");
        if (!FirstTime(kidsValue)) return;
        IPtr<IPdfArray> kids = DynamicIPtrCast<IPdfArray>(source_.Deref(kidsValue));
        if (!kids) return;
        for (int32_t i = 0; i < kids->Count(); ++i) Walk(kids->Items(i), depth + 1);
    }

private:
    // Direct objects cannot recur; references are remembered.
    bool FirstTime(const IPtr<IPdfObj>& obj) {
        const uint32_t num = PdfGetRefNum(obj);
        return num == 0 || seen_.insert(num).second;
    }

    PdfSourceDoc& source_;
    const char* leafKey_;
    Visit visit_;
    std::unordered_set<uint32_t> seen_;
};

}  // namespace zorva

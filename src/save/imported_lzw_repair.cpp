// Re-encoding of LZW-compressed XObjects of imported pages.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/flate.h"
#include "foundation/lzw.h"
#include "reader/stream_decode.h"
#include "save/conformance.h"
#include "save/imported_content_rules.h"

namespace zorva {

namespace {

// The page's own /XObject dictionary is level 0; XObjects listed in forms
// nested deeper than this are left as they are.
constexpr int kDeepestXObjectLevel = 4;
constexpr int kRepairFlateLevel = 6;

// LzwDecode hands back whatever it decoded before an unknown code, the end
// of the input or its cap, so it cannot tell a damaged stream from a whole
// one. This walks the codes as the decoder does and adds up the lengths of
// their strings: the decoded length when the data reaches its end code
// within cap bytes, nothing otherwise.
std::optional<size_t> CleanLzwLength(const std::string& data, int earlyChange, size_t cap) {
    constexpr int kClear = 256, kEnd = 257, kFirstFree = 258, kCodes = 4096, kMinWidth = 9, kMaxWidth = 12;
    std::array<uint32_t, kCodes> length{};
    for (int c = 0; c < 256; ++c) length[static_cast<size_t>(c)] = 1;
    size_t pos = 0, total = 0;
    uint32_t acc = 0;
    int bits = 0, width = kMinWidth, nextFree = kFirstFree, previous = -1;
    for (;;) {
        while (bits < width) {
            if (pos >= data.size()) return std::nullopt;  // no end code
            acc = (acc << 8) | static_cast<uint8_t>(data[pos++]);
            bits += 8;
        }
        bits -= width;
        const int code = static_cast<int>((acc >> bits) & ((1u << width) - 1));
        acc &= (1u << bits) - 1;
        if (code == kEnd) return total;
        if (code == kClear) {
            width = kMinWidth;
            nextFree = kFirstFree;
            previous = -1;
            continue;
        }
        uint32_t spelled = 0;
        if (code < nextFree)
            spelled = length[static_cast<size_t>(code)];
        else if (code == nextFree && previous >= 0)
            spelled = length[static_cast<size_t>(previous)] + 1;
        else
            return std::nullopt;  // a code the decoder cannot know yet
        if (spelled > cap - total) return std::nullopt;
        total += spelled;
        if (previous >= 0 && nextFree < kCodes)
            length[static_cast<size_t>(nextFree++)] = length[static_cast<size_t>(previous)] + 1;
        if (width < kMaxWidth && int64_t{nextFree} >= (int64_t{1} << width) - earlyChange) ++width;
        previous = code;
    }
}

class LzwRepair {
public:
    explicit LzwRepair(ObjectResolver resolve) : resolve_(std::move(resolve)) {}

    void Visit(const IPtr<IPdfDict>& xobjects, int depth) {
        if (!xobjects || depth > kDeepestXObjectLevel) return;
        // Forms may list each other or themselves; a dictionary is entered
        // again only from a shallower level, where it reaches deeper.
        const auto [seen, fresh] = shallowest_.try_emplace(xobjects.get(), depth);
        if (!fresh) {
            if (seen->second <= depth) return;
            seen->second = depth;
        }
        for (int32_t i = 0; i < xobjects->Count(); ++i) {
            const IPtr<IPdfDict> x = ResolvedDict(resolve_, xobjects->ValAt(i));
            if (!x) continue;
            if (const auto stream = DynamicIPtrCast<IPdfStreamObj>(x); stream && Reencode(*stream)) ++count_;
            const IPtr<IPdfDict> resources = ResolvedDict(resolve_, x->Get("Resources"));
            if (resources) Visit(ResolvedDict(resolve_, resources->Get("XObject")), depth + 1);
        }
    }

    int32_t Count() const { return count_; }

private:
    bool IsLzwName(const IPtr<IPdfObj>& value) const {
        const IPtr<IPdfObj> name = ResolveValue(resolve_, value);
        return name && name->Kind() == PdfObjKind::Name && PdfGetName(name) == "LZWDecode";
    }

    // True once the stream holds the same data under Flate. Streams whose
    // data does not decode whole stay as they are: Flate of a partial or
    // empty result would pass for a repair and lose the picture.
    bool Reencode(IPdfStreamObj& stream) {
        const IPtr<IPdfObj> filter = ResolveValue(resolve_, stream.Get("Filter"));
        const auto chain = DynamicIPtrCast<IPdfArray>(filter);
        // An array is taken only when LZW is its one filter; a longer chain
        // stays as it is, and the revalidation keeps counting it.
        const bool single = chain && chain->Count() == 1 && IsLzwName(chain->Items(0));
        if (!single && !IsLzwName(filter)) return false;

        const IPtr<IPdfObj> parmsValue = ResolveValue(
            resolve_, stream.HasKey("DecodeParms") ? stream.Get("DecodeParms") : stream.Get("DP"));
        IPtr<IPdfDict> parms = DynamicIPtrCast<IPdfDict>(parmsValue);
        if (const auto list = DynamicIPtrCast<IPdfArray>(parmsValue); single && list && list->Count() >= 1)
            parms = ResolvedDict(resolve_, list->Items(0));
        const int64_t earlyChange =
            parms ? PdfGetInt(ResolveValue(resolve_, parms->Get("EarlyChange")), 1) : 1;
        if (earlyChange != 0 && earlyChange != 1) return false;

        if (stream.DataSize() == 0) return false;
        const std::string encoded(reinterpret_cast<const char*>(stream.DataPtr()), stream.DataSize());
        const int early = static_cast<int>(earlyChange);
        // Data that does not decode whole within the cap stays as it is.
        const size_t cap = ImportedContentDecodeCap();
        const std::optional<size_t> expected = CleanLzwLength(encoded, early, cap);
        if (!expected || *expected == 0) return false;
        const std::string decoded = LzwDecode(encoded, early, cap);
        if (decoded.size() != *expected) return false;
        std::string packed = FlateCompress(decoded, kRepairFlateLevel);
        if (packed.empty()) return false;

        // The decode parameters stay: a predictor applies on top of Flate as
        // it did on top of LZW.
        if (single) {
            IPtr<IPdfArray> flate = PdfArray();
            flate->Add(PdfNameObj("FlateDecode"));
            stream.Put("Filter", flate);
        } else {
            stream.Put("Filter", PdfNameObj("FlateDecode"));
        }
        stream.AdoptData(std::move(packed));
        return true;
    }

    ObjectResolver resolve_;
    std::unordered_map<const IPdfDict*, int> shallowest_;
    int32_t count_ = 0;
};

}  // namespace

int32_t Conformance::ReencodeImportedLZWH() {
    const ObjectResolver resolve = PoolResolver(doc_.Part<ImportedObjects>());
    LzwRepair repair(resolve);
    // By index: the list is read again after each page has materialised.
    for (size_t i = 0; i < doc_.content.pages.size(); ++i) {
        TRuzuvAduPage* page = doc_.content.pages[i].get();
        if (!page || !page->imported) continue;
        const IPtr<IPdfDict> resources = ImportedPageResources(doc_, *page);
        if (resources) repair.Visit(ResolvedDict(resolve, resources->Get("XObject")), 0);
    }
    return repair.Count();
}

}  // namespace zorva

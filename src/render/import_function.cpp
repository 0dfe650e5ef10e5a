// Function objects of imported content, read through the import context.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "import/object_importer.h"
#include "render/pdf_function.h"

namespace zorva {

namespace {

// Nested stitching functions are followed this deep; the outermost is 0.
constexpr int32_t kMaxFunctionDepth = 8;

// One function object may name the same sub-function many times at each
// level, which multiplies to billions of copies within the depth bound;
// one build stops making functions past these totals.
constexpr size_t kMaxFunctionsPerBuild = 4096;
// 256 shifted left by 20 is 268,435,456 bytes, the sum allowed for the decoded streams of one
// build.
constexpr size_t kMaxDataBytesPerBuild = size_t{256} << 20;

// One instance is passed by reference through the whole recursion, so sibling and nested functions
// draw on the same totals. Nothing is given back when a function fails later.
struct BuildBudget {
    size_t functions = 0;
    size_t bytes = 0;
};

// Clamps where a plain cast could wrap: 4294967297 becomes 2147483647 here, not a
// plausible-looking 1.
int32_t ToInt32Saturated(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The stream's decoded data, charged to the budget; false when it does not fit.
bool TakeData(const PdfImpRes& context, const IPtr<IPdfObj>& stream, BuildBudget& budget, std::string& data) {
    data = context.DecodeStream(stream);
    // budget.bytes never passes the maximum, because it grows only after this test, so the
    // unsigned subtraction cannot wrap.
    if (data.size() > kMaxDataBytesPerBuild - budget.bytes) return false;
    budget.bytes += data.size();
    return true;
}

// Resolves obj, reads the entries the types share, then hands the type's own entries to the
// matching PdfFunction factory. Stitching functions recurse through here with the same budget.
// Null means that this function could not be built.
std::unique_ptr<PdfFunction> Build(const PdfImpRes* context, const IPtr<IPdfObj>& obj, int32_t depth,
                                   BuildBudget& budget) {
    // Depths 0 to 8 pass, so a stitching function that lists itself ends in a null child at depth
    // 9 instead of recursing forever.
    if (!context || depth < 0 || depth > kMaxFunctionDepth) return nullptr;
    if (budget.functions >= kMaxFunctionsPerBuild) return nullptr;
    const IPtr<IPdfObj> target = context->DR(obj);
    // Streams must pass this cast as well, since types 0 and 4 read their entries through dict and
    // also require isStream.
    const IPtr<IPdfDict> dict = DynamicIPtrCast<IPdfDict>(target);
    if (!dict) return nullptr;
    // Counted before the type is looked at, so a dictionary of an unknown type uses up budget too,
    // while a non-dictionary does not.
    ++budget.functions;
    const bool isStream = DynamicIPtrCast<IPdfStreamObj>(target) != nullptr;

    // Read as stored: an indirect value counts as missing.
    const int64_t type = PdfGetInt(dict->Get("FunctionType"), 0);
    std::vector<double> domain = ImportNumArrH(context, dict->Get("Domain"));
    std::vector<double> range = ImportNumArrH(context, dict->Get("Range"));
    // A missing or one-number Domain becomes 0 to 1. Range has no default and is passed on empty.
    if (domain.size() < 2) domain = {0, 1};

    switch (type) {
        case 0: {
            const IPtr<IPdfArray> sizeArr = context->DRArr(dict->Get("Size"));
            if (!isStream || !sizeArr) return nullptr;
            std::vector<int32_t> size;
            size.reserve(static_cast<size_t>(sizeArr->Count()));
            for (int32_t i = 0; i < sizeArr->Count(); ++i)
                size.push_back(ToInt32Saturated(PdfGetInt(context->DR(sizeArr->Items(i)), 0)));
            const int32_t bits = ToInt32Saturated(PdfGetInt(dict->Get("BitsPerSample"), 0));
            std::string samples;
            if (!TakeData(*context, target, budget, samples)) return nullptr;
            return PdfFunction::NewType0(
                std::move(domain), std::move(range), ImportNumArrH(context, dict->Get("Encode")),
                ImportNumArrH(context, dict->Get("Decode")), std::move(size), bits, std::move(samples));
        }
        case 2: {
            std::vector<double> c0 = ImportNumArrH(context, dict->Get("C0"));
            std::vector<double> c1 = ImportNumArrH(context, dict->Get("C1"));
            // Only an empty array is replaced, so with both missing the function has one output
            // running from 0 to 1.
            if (c0.empty()) c0 = {0};
            if (c1.empty()) c1 = {1};
            const double n = PdfGetReal(context->DR(dict->Get("N")), 1.0);
            return PdfFunction::NewType2(std::move(domain), std::move(c0), std::move(c1), n);
        }
        case 3: {
            const IPtr<IPdfArray> list = context->DRArr(dict->Get("Functions"));
            if (!list) return nullptr;
            std::vector<std::unique_ptr<PdfFunction>> functions;
            functions.reserve(static_cast<size_t>(list->Count()));
            // A child that fails is still pushed, as null, which keeps the later functions at
            // their own index relative to Bounds and Encode.
            for (int32_t i = 0; i < list->Count(); ++i)
                functions.push_back(Build(context, list->Items(i), depth + 1, budget));
            return PdfFunction::NewType3(std::move(domain), std::move(functions),
                                         ImportNumArrH(context, dict->Get("Bounds")),
                                         ImportNumArrH(context, dict->Get("Encode")));
        }
        case 4: {
            if (!isStream) return nullptr;
            std::string program;
            if (!TakeData(*context, target, budget, program)) return nullptr;
            return PdfFunction::NewType4(std::move(domain), std::move(range), program);
        }
        default:
            return nullptr;
    }
}

}  // namespace

// Gives an empty vector for a null context, a missing array and an empty array alike, which lets
// Build apply its defaults by size. Elements are resolved one by one, and one that yields no
// number becomes 0.0 so that the rest keep their positions.
std::vector<double> ImportNumArrH(const PdfImpRes* context, const IPtr<IPdfObj>& obj) {
    std::vector<double> out;
    if (!context) return out;
    const IPtr<IPdfArray> arr = context->DRArr(obj);
    if (!arr) return out;
    out.reserve(static_cast<size_t>(arr->Count()));
    for (int32_t i = 0; i < arr->Count(); ++i) out.push_back(PdfGetReal(context->DR(arr->Items(i)), 0.0));
    return out;
}

// Each call starts a fresh budget, so the totals limit one function tree, not a document. The
// caller's depth counts towards the nesting limit: started at 8, a stitching function gets only
// null children.
std::unique_ptr<PdfFunction> BuildImportFunctionH(const PdfImpRes* context, const IPtr<IPdfObj>& obj,
                                                  int32_t depth) {
    BuildBudget budget;
    return Build(context, obj, depth, budget);
}

}  // namespace zorva

/*
 * Decodes stream data by PDF filter name while holding the output to a process-wide cap. Page
 * content goes one filter at a time through DecodeOneContentFilter, which applies no predictors.
 * Structure streams go through DecodeStructureStream, which walks the filter chain itself, feeds
 * each step's output to the next, undoes predictors and can report a cut. Both read the shared
 * atomic cap when they need it, so a changed cap applies from the next read on.
 */
#include "reader/stream_decode.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "foundation/filters.h"
#include "foundation/flate.h"
#include "foundation/lzw.h"
#include "foundation/predictors.h"

namespace zorva {

namespace {

constexpr size_t kDefaultCap = size_t{256} << 20;
constexpr size_t kImportedContentCap = size_t{16} << 20;
std::atomic<size_t> gCap{kDefaultCap};

// ASCII85 and run-length output is bounded by the input's own size times a
// small factor except for "z" groups and runs, so they get the cap too.
std::string CapTo(std::string s) {
    // The test matters because resize on a shorter string would pad it with zero bytes up to the
    // cap.
    if (s.size() > ReaderDecodeCap()) s.resize(ReaderDecodeCap());
    return s;
}

}  // namespace

size_t ReaderDecodeCap() { return gCap.load(std::memory_order_relaxed); }

void SetReaderDecodeCap(size_t cap) { gCap.store(cap == 0 ? kDefaultCap : cap, std::memory_order_relaxed); }

size_t ImportedContentDecodeCap() { return std::min(ReaderDecodeCap(), kImportedContentCap); }

std::string InflateCapped(std::string_view data) {
    if (data.empty()) return {};
    return FlateDecompress(data, ReaderDecodeCap());
}

std::string DecodeOneContentFilter(const std::string& name, std::string_view data) {
    if (name == "FlateDecode" || name == "Fl") return InflateCapped(data);
    // The 1 is the PDF default for /EarlyChange; no decode parameters reach this function.
    if (name == "LZWDecode" || name == "LZW") return LzwDecode(data, 1, ReaderDecodeCap());
    if (name == "ASCII85Decode" || name == "A85") return CapTo(Ascii85Decode(data));
    if (name == "ASCIIHexDecode" || name == "AHx") return AsciiHexDecode(data);
    if (name == "RunLengthDecode" || name == "RL") return CapTo(RunLengthDecode(data));
    return std::string(data);
}

namespace {

// A plain cast would wrap: 4294967297 would become 1, while the clamp gives 2147483647.
int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void ApplyPredictorOf(const IPtr<IPdfObj>& parms, std::string& data) {
    IPtr<IPdfDict> p = DynamicIPtrCast<IPdfDict>(parms);
    if (!p || data.empty()) return;
    const int64_t predictor = PdfGetInt(p->Get("Predictor"), 1);
    if (predictor <= 1) return;
    data = ApplyPdfPredictor(data, ClampToInt(predictor), ClampToInt(PdfGetInt(p->Get("Columns"), 1)),
                             ClampToInt(PdfGetInt(p->Get("Colors"), 1)),
                             ClampToInt(PdfGetInt(p->Get("BitsPerComponent"), 8)));
}

}  // namespace

std::string DecodeStructureStream(const IPtr<IPdfDict>& dict, std::string data, size_t maxOutput,
                                  bool* capped) {
    if (capped) *capped = false;
    if (!dict) return data;
    const size_t cap = std::min(maxOutput, ReaderDecodeCap());
    // A step may yield more than the next one keeps (a predictor drops a tag
    // byte per row, at most half): steps decode up to twice the cap, and
    // the result is cut to the cap at the end.
    const size_t stepCap = cap >= ReaderDecodeCap() / 2 ? ReaderDecodeCap() : 2 * cap + 64;
    bool cut = false;
    IPtr<IPdfObj> filter = dict->Get("Filter");
    IPtr<IPdfObj> parms = dict->HasKey("DecodeParms") ? dict->Get("DecodeParms") : dict->Get("DP");
    IPtr<IPdfArray> names = DynamicIPtrCast<IPdfArray>(filter);
    IPtr<IPdfArray> parmList = DynamicIPtrCast<IPdfArray>(parms);
    const int32_t steps = names ? names->Count() : (filter ? 1 : 0);
    for (int32_t i = 0; i < steps; ++i) {
        const std::string name = PdfGetName(names ? names->Items(i) : filter);
        // A parameter array pairs with the filters by index, and filters past its end get none. A
        // single dictionary beside a filter array belongs to the first filter only.
        IPtr<IPdfObj> stepParms = parmList ? (i < parmList->Count() ? parmList->Items(i) : nullptr)
                                           : (names && i > 0 ? nullptr : parms);
        if (name == "FlateDecode" || name == "Fl") {
            FlateStatus status = FlateStatus::kComplete;
            data = data.empty() ? std::string() : FlateDecompress(data, stepCap, &status);
            cut = cut || status == FlateStatus::kCapped;
            ApplyPredictorOf(stepParms, data);
        } else if (name == "LZWDecode" || name == "LZW") {
            IPtr<IPdfDict> p = DynamicIPtrCast<IPdfDict>(stepParms);
            data = LzwDecode(data, p ? ClampToInt(PdfGetInt(p->Get("EarlyChange"), 1)) : 1, stepCap);
            // The LZW decoder reports no status, so output that reaches the limit counts as cut,
            // even if the data ended exactly there.
            cut = cut || data.size() >= stepCap;
            ApplyPredictorOf(stepParms, data);
        } else if (name == "ASCII85Decode" || name == "A85" || name == "ASCIIHexDecode" || name == "AHx" ||
                   name == "RunLengthDecode" || name == "RL") {
            data = DecodeOneContentFilter(name, data);
            if (data.size() > stepCap) data.resize(stepCap), cut = true;
        } else if (name == "Crypt") {
            // Decryption happened when the stream was loaded.
        } else {
            break;
        }
    }
    // Data without a filter is passed back whole, whatever maxOutput says, and is not reported as
    // cut.
    if (steps > 0 && data.size() > cap) data.resize(cap), cut = true;
    if (capped) *capped = cut;
    return data;
}

}  // namespace zorva

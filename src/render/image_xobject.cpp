#include "render/image_xobject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

#include "document/work_report.h"
#include "foundation/checked_int.h"
#include "foundation/number_text.h"
#include "foundation/predictors.h"
#include "images/ccitt.h"
#include "images/image_loader.h"
#include "images/jbig2_decode.h"
#include "render/colour_spaces.h"
#include "render/packed_rows.h"
#include "render/pdf_function.h"
#include "render/render_colour.h"

namespace zorva {

namespace {

using Family = ImageColourSpace::Family;

constexpr int64_t kMaxSide = std::numeric_limits<int32_t>::max();

// Inline images may spell keys in their short forms.
IPtr<IPdfObj> Entry(const PdfImpRes& ctx, const IPtr<IPdfDict>& dict, const char* key, const char* shortKey) {
    IPtr<IPdfObj> v = dict->Get(key);
    if (!v && shortKey) v = dict->Get(shortKey);
    return ctx.DR(v);
}

int64_t IntEntry(const PdfImpRes& ctx, const IPtr<IPdfDict>& dict, const char* key, const char* shortKey,
                 int64_t def) {
    IPtr<IPdfObj> v = Entry(ctx, dict, key, shortKey);
    if (!v) return def;
    if (v->Kind() == PdfObjKind::Real) {
        const double d = PdfGetReal(v, 0);
        return std::isfinite(d) && std::fabs(d) < 9e15 ? TruncToInt64(d) : def;
    }
    return PdfGetInt(v, def);
}

int32_t ToInt32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The last filter of the chain decides how the data is read, with its own
// parameters; DecodeStream undoes the filters before it.
void LastFilter(const PdfImpRes& ctx, const IPtr<IPdfDict>& dict, std::string& name, IPtr<IPdfDict>& parms) {
    name.clear();
    parms = nullptr;
    IPtr<IPdfObj> filter = Entry(ctx, dict, "Filter", "F");
    IPtr<IPdfObj> p = Entry(ctx, dict, "DecodeParms", "DP");
    if (IPtr<IPdfArray> chain = DynamicIPtrCast<IPdfArray>(filter)) {
        if (chain->Count() > 0) name = PdfGetName(ctx.DR(chain->Items(chain->Count() - 1)));
        if (IPtr<IPdfArray> list = DynamicIPtrCast<IPdfArray>(p)) {
            // Content streams drop the nulls of an inline image's list, so a
            // list shorter than the chain ends with the last filter's entry.
            if (chain->Count() > 0 && list->Count() > 0)
                parms = ctx.DRDict(list->Items(std::min(chain->Count(), list->Count()) - 1));
            return;
        }
    } else {
        name = PdfGetName(filter);
    }
    if (IPtr<IPdfArray> list = DynamicIPtrCast<IPdfArray>(p)) {
        if (list->Count() > 0) parms = ctx.DRDict(list->Items(list->Count() - 1));
        return;
    }
    parms = DynamicIPtrCast<IPdfDict>(p);
}

bool IsSampleFilter(const std::string& f) {
    return f.empty() || f == "FlateDecode" || f == "Fl" || f == "LZWDecode" || f == "LZW" ||
           f == "ASCII85Decode" || f == "A85" || f == "ASCIIHexDecode" || f == "AHx" ||
           f == "RunLengthDecode" || f == "RL";
}

// Samples as the data holds them: rows of width pixels of comps components
// of bpc bits, each row rowBytes long.
struct Samples {
    std::string data;
    int32_t bpc = 8;
    int32_t comps = 1;
    int64_t width = 0;
    int64_t height = 0;
    uint64_t rowBytes = 0;
    std::string alpha;  // a JPEG 2000 alpha channel, one byte per pixel
};

uint64_t RowBytesOf(int64_t width, int32_t comps, int32_t bpc) {
    return (static_cast<uint64_t>(width) * static_cast<uint64_t>(comps) * static_cast<uint64_t>(bpc) + 7) / 8;
}

bool FitsLimit(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kMaxDecodedPixels;
}

// Samples of one row unpacked at a time; rows wider than this (far beyond
// any scan) are refused rather than given gigabytes of working room.
constexpr uint64_t kMaxRowSamples = uint64_t{1} << 26;

// Rows the data reaches; a row cut short counts, its missing samples 0.
int64_t RowsPresent(const Samples& s) {
    if (s.rowBytes == 0) return 0;
    const uint64_t rows = (s.data.size() + s.rowBytes - 1) / s.rowBytes;
    return static_cast<int64_t>(std::min<uint64_t>(rows, static_cast<uint64_t>(s.height)));
}

void UnpackRow(const Samples& s, int64_t y, std::vector<uint16_t>& out) {
    const uint64_t n = static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.comps);
    out.assign(n, 0);
    const uint64_t start = static_cast<uint64_t>(y) * s.rowBytes;
    const uint64_t size = s.data.size();
    const uint8_t* d = reinterpret_cast<const uint8_t*>(s.data.data());
    if (s.bpc == 8) {
        for (uint64_t i = 0; i < n && start + i < size; ++i) out[i] = d[start + i];
    } else if (s.bpc == 16) {
        for (uint64_t i = 0; i < n && start + 2 * i + 1 < size; ++i)
            out[i] = static_cast<uint16_t>(d[start + 2 * i] << 8 | d[start + 2 * i + 1]);
    } else {
        const uint32_t b = static_cast<uint32_t>(s.bpc), mask = (1u << b) - 1;
        for (uint64_t i = 0; i < n; ++i) {
            const uint64_t bit = i * b, at = start + bit / 8;
            if (at >= size) break;
            out[i] = static_cast<uint16_t>(d[at] >> (8 - b - bit % 8) & mask);
        }
    }
}

// One-component samples of at most 8 bits, rows of them, each through
// table (1 << bpc entries) into one byte per pixel of out (rows x width).
// Samples past the data read as 0, as UnpackRow reads them.
void MapSingleSamples(const Samples& s, int64_t rows, const uint8_t* table, char* out) {
    const uint64_t width = static_cast<uint64_t>(s.width), size = s.data.size();
    const uint8_t* d = reinterpret_cast<const uint8_t*>(s.data.data());
    const uint32_t bpc = static_cast<uint32_t>(s.bpc), mask = (1u << bpc) - 1;
    for (int64_t y = 0; y < rows; ++y) {
        const uint64_t start = static_cast<uint64_t>(y) * s.rowBytes;
        const uint64_t avail = size > start ? std::min<uint64_t>(s.rowBytes, size - start) : 0;
        const uint8_t* in = d + (avail > 0 ? start : 0);
        char* o = out + static_cast<uint64_t>(y) * width;
        if (bpc == 8) {
            for (uint64_t x = 0; x < width; ++x) o[x] = static_cast<char>(table[x < avail ? in[x] : 0]);
            continue;
        }
        uint64_t x = 0;
        for (uint64_t at = 0; x < width; ++at) {
            const uint32_t byte = at < avail ? in[at] : 0;
            // Runs of one bit value (blank scan lines) fill eight at once.
            if (bpc == 1 && (byte == 0 || byte == 0xFF) && x + 8 <= width) {
                std::fill_n(o + x, 8, static_cast<char>(table[byte & 1]));
                x += 8;
                continue;
            }
            for (int32_t k = 8 - static_cast<int32_t>(bpc); k >= 0 && x < width; k -= static_cast<int32_t>(bpc))
                o[x++] = static_cast<char>(table[byte >> k & mask]);
        }
    }
}

// JPEG data written by one maker stores CMYK inverted and says so in an
// APP14 segment; the decoder turns it back, but such images in PDF files
// carry a /Decode that expects the stored values.
bool HasAdobeSegment(const std::string& jpeg) {
    const uint8_t* d = reinterpret_cast<const uint8_t*>(jpeg.data());
    const size_t n = jpeg.size();
    size_t i = 2;
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    while (i + 4 <= n) {
        if (d[i] != 0xFF) return false;
        const uint8_t marker = d[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return false;
        const size_t len = static_cast<size_t>(d[i + 2]) << 8 | d[i + 3];
        if (len < 2 || len > n - i - 2) return false;
        if (marker == 0xEE && len >= 7 && std::equal(d + i + 4, d + i + 9, "Adobe")) return true;
        i += 2 + len;
    }
    return false;
}

// Reads the samples of stream through its last filter. comps is what the
// sample and fax paths read per pixel; JPEG and JPEG 2000 data bring their
// own count (for JPEG 2000, colourComps colour channels when it is not 0,
// and with withAlpha the channel after them becomes s.alpha).
bool ReadSamples(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& stream, int32_t comps, int32_t defaultBpc,
                 int32_t colourComps, bool withAlpha, Samples& s) {
    s = Samples{};
    const int64_t w = IntEntry(ctx, stream, "Width", "W", 0), h = IntEntry(ctx, stream, "Height", "H", 0);
    if (!FitsLimit(w, h)) return false;
    std::string filter;
    IPtr<IPdfDict> parms;
    LastFilter(ctx, stream, filter, parms);
    std::string data = ctx.DecodeStream(stream);
    if (filter == "JBIG2Decode" || filter == "JBIG2") {
        if (comps != 1) return false;
        std::string globals;
        if (parms)
            if (IPtr<IPdfStreamObj> g = ctx.DRStream(parms->Get("JBIG2Globals")))
                globals = ctx.DecodeStream(g);
        Jbig2Page page;
        bool tooLarge = false;
        std::string why;
        const bool decoded =
            DecodeJbig2(data, globals, page, &why, &tooLarge, RowBytesOf(w, 1, 1) * static_cast<uint64_t>(h));
        // A picture the host would miss without a word: the page's report says
        // which image went and why.
        if (!decoded)
            WorkReport::Cut("JBIG2 image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels " +
                            (tooLarge ? "drawn blank" : "left out") + ": " + why);
        if (decoded) {
            // The filter yields the page's rows; the dictionary's size reads
            // them, as it reads the output of any other filter.
            s.data = std::move(page.bits);
        } else if (tooLarge) {
            // Even the rows the dictionary reads are beyond the limit: blank,
            // as readers show the rows of such a page that no region reaches.
            s.data.assign(RowBytesOf(w, 1, 1) * static_cast<uint64_t>(h), '\xFF');
        } else {
            return false;
        }
        s.bpc = 1;
        s.comps = 1;
        s.width = w;
        s.height = h;
        s.rowBytes = RowBytesOf(w, 1, 1);
        return true;
    }
    if (filter == "DCTDecode" || filter == "DCT") {
        int32_t dw = 0, dh = 0, n = 0;
        if (!DecodeImageNative(data, dw, dh, n, s.data) || !FitsLimit(dw, dh) || (n != 1 && n != 3 && n != 4))
            return false;
        if (n == 4 && HasAdobeSegment(data))
            for (char& c : s.data) c = static_cast<char>(255 - static_cast<uint8_t>(c));
        s.bpc = 8;
        s.comps = n;
        s.width = dw;
        s.height = dh;
        s.rowBytes = RowBytesOf(dw, n, 8);
        return true;
    }
    if (filter == "JPXDecode" || filter == "JPX") {
        std::string raw;
        int32_t dw = 0, dh = 0, n = 0, depth = 0;
        if (!J2KDecode(data, raw, dw, dh, n, depth, 0) || !FitsLimit(dw, dh) || n < 1 || depth < 1 ||
            depth > 16)
            return false;
        int32_t colours = colourComps;
        if (colours == 0) colours = withAlpha && (n == 2 || n == 4) ? n - 1 : std::min(n, 4);
        if (colours == 2) colours = 1;
        if (colours > n) return false;
        const bool alpha = withAlpha && n > colours;
        const uint64_t pixels = static_cast<uint64_t>(dw) * static_cast<uint64_t>(dh);
        const size_t bytesPer = depth > 8 ? 2 : 1;
        if (raw.size() / bytesPer / static_cast<size_t>(n) < pixels) return false;
        const uint8_t* r = reinterpret_cast<const uint8_t*>(raw.data());
        const double top = static_cast<double>((1u << depth) - 1);
        auto at = [&](uint64_t i) -> uint8_t {
            const uint32_t v = bytesPer == 2 ? static_cast<uint32_t>(r[2 * i] << 8 | r[2 * i + 1]) : r[i];
            if (depth == 8) return static_cast<uint8_t>(v);
            return static_cast<uint8_t>(RoundHalfEven(std::min<double>(v, top) * 255.0 / top));
        };
        s.data.resize(pixels * static_cast<uint64_t>(colours));
        if (alpha) s.alpha.resize(pixels);
        for (uint64_t p = 0; p < pixels; ++p) {
            const uint64_t base = p * static_cast<uint64_t>(n);
            for (int32_t j = 0; j < colours; ++j)
                s.data[p * static_cast<uint64_t>(colours) + static_cast<uint64_t>(j)] =
                    static_cast<char>(at(base + j));
            if (alpha) s.alpha[p] = static_cast<char>(at(base + static_cast<uint64_t>(colours)));
        }
        s.bpc = 8;
        s.comps = colours;
        s.width = dw;
        s.height = dh;
        s.rowBytes = RowBytesOf(dw, colours, 8);
        return true;
    }
    s.width = w;
    s.height = h;
    s.comps = comps;
    if (filter == "CCITTFaxDecode" || filter == "CCF") {
        if (comps != 1) return false;
        FaxFilterParams fax;
        fax.columns = 1728;
        fax.rows = ToInt32(h);
        if (parms) {
            fax.K = ToInt32(PdfGetInt(ctx.DR(parms->Get("K")), 0));
            if (parms->HasKey("Columns")) fax.columns = ToInt32(PdfGetInt(ctx.DR(parms->Get("Columns")), 0));
            fax.endOfLine = PdfGetBool(ctx.DR(parms->Get("EndOfLine")), false);
            fax.encodedByteAlign = PdfGetBool(ctx.DR(parms->Get("EncodedByteAlign")), false);
            fax.blackIs1 = PdfGetBool(ctx.DR(parms->Get("BlackIs1")), false);
            fax.endOfBlock = PdfGetBool(ctx.DR(parms->Get("EndOfBlock")), true);
            fax.damagedRowsBeforeError = ToInt32(PdfGetInt(ctx.DR(parms->Get("DamagedRowsBeforeError")), 0));
        }
        if (fax.columns <= 0) fax.columns = ToInt32(w);
        s.data.clear();
        if (!DecodeFaxFilter(reinterpret_cast<const uint8_t*>(data.data()), data.size(), fax, s.data))
            return false;
        // The decoder gives PDF samples: 0 black unless /BlackIs1, whatever K is.
        s.bpc = 1;
        s.width = std::min<int64_t>(w, fax.columns);
        s.rowBytes = (static_cast<uint64_t>(fax.columns) + 7) / 8;
        return true;
    }
    if (!IsSampleFilter(filter)) return false;
    const int64_t bpc = IntEntry(ctx, stream, "BitsPerComponent", "BPC", defaultBpc);
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) return false;
    s.bpc = static_cast<int32_t>(bpc);
    if (parms) {
        const int64_t predictor = PdfGetInt(ctx.DR(parms->Get("Predictor")), 1);
        if (predictor >= 2)
            data = ApplyPdfPredictor(data, ToInt32(predictor),
                                     ToInt32(PdfGetInt(ctx.DR(parms->Get("Columns")), w)),
                                     ToInt32(PdfGetInt(ctx.DR(parms->Get("Colors")), 1)),
                                     ToInt32(PdfGetInt(ctx.DR(parms->Get("BitsPerComponent")), 8)));
    }
    if (static_cast<uint64_t>(w) * static_cast<uint64_t>(comps) > kMaxRowSamples) return false;
    s.data = std::move(data);
    s.rowBytes = RowBytesOf(w, comps, s.bpc);
    return true;
}

// Per-component /Decode: decode[2j] + raw * (decode[2j+1] - decode[2j]) / max.
class DecodeMap {
public:
    DecodeMap(std::vector<double> decode, int32_t comps, int32_t bpc)
        : decode_(std::move(decode)), bpc_(bpc), top_(static_cast<double>((1u << bpc) - 1)) {
        if (bpc_ > 8) return;
        table_.resize(static_cast<size_t>(comps) << bpc_);
        for (int32_t j = 0; j < comps; ++j)
            for (uint32_t v = 0; v < (1u << bpc_); ++v)
                table_[(static_cast<size_t>(j) << bpc_) + v] = Compute(j, v);
    }
    // Every component maps its stored value v to v / max, the decode a
    // profile's colours take when the image names no other.
    bool Unit() const {
        for (size_t i = 0; i < decode_.size(); ++i)
            if (decode_[i] != (i % 2 == 0 ? 0.0 : 1.0)) return false;
        return true;
    }
    double operator()(int32_t j, uint16_t raw) const {
        return bpc_ <= 8 ? table_[(static_cast<size_t>(j) << bpc_) + raw] : Compute(j, raw);
    }

private:
    double Compute(int32_t j, uint32_t raw) const {
        const double lo = decode_[2 * static_cast<size_t>(j)], hi = decode_[2 * static_cast<size_t>(j) + 1];
        return lo + raw * (hi - lo) / top_;
    }
    std::vector<double> decode_;
    int32_t bpc_;
    double top_;
    std::vector<double> table_;
};

std::vector<double> DecodeArray(const PdfImpRes& ctx, const IPtr<IPdfDict>& dict, int32_t comps,
                                std::vector<double> def) {
    std::vector<double> d = ImportNumArrH(&ctx, Entry(ctx, dict, "Decode", "D"));
    if (d.size() < 2 * static_cast<size_t>(comps)) return def;
    for (double v : d)
        if (!std::isfinite(v)) return def;
    return d;
}

// A stencil's coverage: 255 where a sample maps to 0 through the /Decode
// (default [0 1]), which is where the mask paints.
void StencilPlane(const PdfImpRes& ctx, const IPtr<IPdfDict>& dict, const Samples& s, std::string& plane) {
    const DecodeMap map(DecodeArray(ctx, dict, 1, {0, 1}), 1, s.bpc);
    const int64_t rows = RowsPresent(s);
    plane.assign(static_cast<size_t>(rows * s.width), '\0');
    if (s.bpc <= 8) {
        uint8_t table[256];
        for (uint32_t v = 0; v < (1u << s.bpc); ++v) table[v] = map(0, static_cast<uint16_t>(v)) < 0.5 ? 255 : 0;
        MapSingleSamples(s, rows, table, plane.data());
        return;
    }
    std::vector<uint16_t> row;
    for (int64_t y = 0; y < rows; ++y) {
        UnpackRow(s, y, row);
        char* o = plane.data() + y * s.width;
        for (int64_t x = 0; x < s.width; ++x)
            o[x] = map(0, row[static_cast<size_t>(x)]) < 0.5 ? '\xFF' : '\0';
    }
}

// A mask of its own size stretched over the image by nearest neighbour,
// for the first rows rows of the image's h; rows the mask's data did not
// reach are transparent.
std::string Resample(const std::string& plane, int64_t mw, int64_t mh, int64_t w, int64_t h, int64_t rows) {
    if (mw == w && mh == h && plane.size() == static_cast<size_t>(w * rows)) return plane;
    std::string out(static_cast<size_t>(w * rows), '\0');
    std::vector<int64_t> cols(static_cast<size_t>(w));
    for (int64_t x = 0; x < w; ++x) cols[static_cast<size_t>(x)] = std::min(mw - 1, x * mw / w);
    for (int64_t y = 0; y < rows; ++y) {
        const int64_t sy = std::min(mh - 1, y * mh / h);
        const uint64_t base = static_cast<uint64_t>(sy * mw);
        char* o = out.data() + y * w;
        for (int64_t x = 0; x < w; ++x) {
            const uint64_t at = base + static_cast<uint64_t>(cols[static_cast<size_t>(x)]);
            o[x] = at < plane.size() ? plane[at] : '\0';
        }
    }
    return out;
}

// A /Mask stream that is a gray image rather than a stencil (no /ImageMask
// entry at all, a gray /ColorSpace): readers take its decoded gray as the
// alpha, as for /SMask, so a 1-bit one is opaque where it decodes to 1.
bool IsGrayMaskImage(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& mask) {
    if (Entry(ctx, mask, "ImageMask", "IM")) return false;
    IPtr<IPdfObj> cs = Entry(ctx, mask, "ColorSpace", "CS");
    if (!cs) return false;
    std::unique_ptr<ImageColourSpace> space = ReadImageColourSpace(ctx, cs);
    return space && space->family == Family::kGray && space->comps == 1;
}

// /SMask (soft) or an explicit /Mask (a stencil, or a gray image read as a
// soft mask) made into the image's alpha.
bool MaskAlpha(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& mask, bool soft, int64_t w, int64_t h,
               int64_t rows, std::string& alpha) {
    if (!soft && IsGrayMaskImage(ctx, mask)) soft = true;
    Samples s;
    if (!ReadSamples(ctx, mask, 1, soft ? 8 : 1, 1, false, s) || s.comps != 1) return false;
    std::string plane;
    if (soft) {
        const DecodeMap map(DecodeArray(ctx, mask, 1, {0, 1}), 1, s.bpc);
        const int64_t maskRows = RowsPresent(s);
        plane.assign(static_cast<size_t>(maskRows * s.width), '\0');
        if (s.bpc <= 8) {
            uint8_t table[256];
            for (uint32_t v = 0; v < (1u << s.bpc); ++v) table[v] = ColourByte(map(0, static_cast<uint16_t>(v)));
            MapSingleSamples(s, maskRows, table, plane.data());
        } else {
            std::vector<uint16_t> row;
            for (int64_t y = 0; y < maskRows; ++y) {
                UnpackRow(s, y, row);
                char* o = plane.data() + y * s.width;
                for (int64_t x = 0; x < s.width; ++x)
                    o[x] = static_cast<char>(ColourByte(map(0, row[static_cast<size_t>(x)])));
            }
        }
    } else {
        StencilPlane(ctx, mask, s, plane);
    }
    alpha = Resample(plane, s.width, s.height, w, h, rows);
    return true;
}

// The colour space named by an inline image: a device space by its name,
// otherwise a record of the page.
std::unique_ptr<ImageColourSpace> SpaceOf(const PdfImpRes& ctx, const IPtr<IPdfObj>& cs,
                                          const std::vector<RColorSpace>* spaces) {
    if (spaces && cs && cs->Kind() == PdfObjKind::Name) {
        std::unique_ptr<ImageColourSpace> device = ReadImageColourSpace(ctx, cs);
        if (device) return device;
        const std::string name = PdfGetName(cs);
        for (const RColorSpace& rec : *spaces) {
            if (rec.Name != name) continue;
            auto space = std::make_unique<ImageColourSpace>();
            space->family = Family::kRecord;
            space->record = &rec;
            space->comps = rec.Kind == 3 ? 1 : rec.Kind == 4 ? 3 : rec.InComps;
            if (space->comps < 1 || space->comps > 32) return nullptr;
            return space;
        }
        return nullptr;
    }
    return ReadImageColourSpace(ctx, cs);
}

std::unique_ptr<ImageColourSpace> DeviceByCount(const PdfImpRes& ctx, int32_t n) {
    return ReadImageColourSpace(ctx, PdfNameObj(n == 1 ? "DeviceGray" : n == 4 ? "DeviceCMYK" : "DeviceRGB"));
}

// A large 8-bit image in a space whose conversion is costly (a profile, a
// tint transform) converts through a grid of exactly converted
// stored values, a node every `step` values per component, interpolated
// tetrahedrally between nodes (and linearly across the fourth component),
// so the conversion runs once per node rather than once per colour.
class SampleColourGrid {
public:
    // The step a grid for this image would use; 0 when converting each
    // colour directly costs less than building the grid.
    static int32_t StepFor(const ImageColourSpace& space, int32_t q, int32_t bpc, uint64_t pixels) {
        using F = ImageColourSpace::Family;
        if (bpc != 8 || (q != 3 && q != 4)) return 0;
        // L*a*b* is left out: its clipping to the sRGB gamut bends too
        // sharply for a grid, and its formula is cheap.
        if (space.family != F::kICC && space.family != F::kSeparation && space.family != F::kDeviceN) return 0;
        if (q == 3 && pixels >= 2 * Nodes(5, 3)) return 5;
        if (pixels >= 2 * Nodes(15, q)) return 15;
        return 0;
    }

    // step is one StepFor gives: 5 for three components, 15 for three or four.
    SampleColourGrid(const ImageColourSpace& space, const DecodeMap& map, int32_t q, int32_t step)
        : q_(q), step_(step), n_(255 / step + 1) {
        // A profile's grid under the plain decode depends on the profile
        // alone: built once, it serves every image that names the profile.
        const bool shared = space.family == ImageColourSpace::Family::kICC && space.iccKey != 0 && map.Unit();
        if (shared) nodes_ = SharedNodes(space.iccKey, q, step);
        if (nodes_) return;
        nodes_ = Build(space, map, q, step, n_);
        if (shared) KeepNodes(space.iccKey, q, step, nodes_);
    }

    void Convert(const uint16_t* raw, uint8_t rgb[3]) const {
        // The steps StepFor gives, as constants: the divisions below then
        // cost a multiplication.
        if (q_ == 3 && step_ == 5)
            ConvertAs<3, 5>(raw, rgb);
        else if (q_ == 3)
            ConvertAs<3, 15>(raw, rgb);
        else
            ConvertAs<4, 15>(raw, rgb);
    }

private:
    using NodeTable = std::shared_ptr<const std::vector<uint8_t>>;

    template <int32_t kQ, int32_t kStep>
    void ConvertAs(const uint16_t* raw, uint8_t rgb[3]) const {
        constexpr int32_t kLast = 255 / kStep;  // the last node: no cell beyond it
        int32_t idx[4], frac[4];
        for (int32_t j = 0; j < kQ; ++j) {
            const int32_t v = raw[j] > 255 ? 255 : raw[j];
            idx[j] = v / kStep;
            frac[j] = v - idx[j] * kStep;
            if (idx[j] == kLast) {
                --idx[j];
                frac[j] = kStep;
            }
        }
        if constexpr (kQ == 3) {
            int32_t acc[3];
            Tetra(idx, frac, 0, acc);
            for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>((acc[k] + kStep / 2) / kStep);
        } else {
            // CMYK-like: the grey component last, interpolated between its
            // two slices.
            int32_t lo[3], hi[3];
            Tetra(idx, frac, static_cast<size_t>(idx[3]), lo);
            Tetra(idx, frac, static_cast<size_t>(idx[3]) + 1, hi);
            constexpr int32_t s2 = kStep * kStep;
            for (int k = 0; k < 3; ++k)
                rgb[k] = static_cast<uint8_t>((lo[k] * (kStep - frac[3]) + hi[k] * frac[3] + s2 / 2) / s2);
        }
    }

    static NodeTable Build(const ImageColourSpace& space, const DecodeMap& map, int32_t q, int32_t step, size_t n) {
        auto nodes = std::make_shared<std::vector<uint8_t>>(3 * Nodes(step, q));
        std::vector<double> comps(static_cast<size_t>(q));
        uint16_t raw[4] = {0, 0, 0, 0};
        for (size_t i = 0, count = Nodes(step, q); i < count; ++i) {
            size_t rest = i;
            for (int32_t j = q - 1; j >= 0; --j) {
                raw[j] = static_cast<uint16_t>((rest % n) * static_cast<size_t>(step));
                rest /= n;
            }
            for (int32_t j = 0; j < q; ++j) comps[static_cast<size_t>(j)] = map(j, raw[j]);
            space.ToRgb(comps.data(), nodes->data() + 3 * i);
        }
        return nodes;
    }

    // The grids of the profiles met last, for the whole process: a few
    // hundred kilobytes each.
    struct Kept {
        uint64_t key;
        int32_t q, step;
        NodeTable nodes;
    };
    static constexpr size_t kKeptGrids = 8;
    static std::mutex& KeptLock() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<Kept>& KeptGrids() {
        static std::vector<Kept> kept;
        return kept;
    }
    static NodeTable SharedNodes(uint64_t key, int32_t q, int32_t step) {
        std::lock_guard<std::mutex> hold(KeptLock());
        std::vector<Kept>& kept = KeptGrids();
        for (size_t i = 0; i < kept.size(); ++i) {
            if (kept[i].key != key || kept[i].q != q || kept[i].step != step) continue;
            // The latest used moves to the back, the first to go is the front.
            std::rotate(kept.begin() + static_cast<std::ptrdiff_t>(i),
                        kept.begin() + static_cast<std::ptrdiff_t>(i) + 1, kept.end());
            return kept.back().nodes;
        }
        return nullptr;
    }
    static void KeepNodes(uint64_t key, int32_t q, int32_t step, NodeTable nodes) {
        std::lock_guard<std::mutex> hold(KeptLock());
        std::vector<Kept>& kept = KeptGrids();
        if (kept.size() >= kKeptGrids) kept.erase(kept.begin());
        kept.push_back({key, q, step, std::move(nodes)});
    }

    static size_t Nodes(int32_t step, int32_t q) {
        size_t n = static_cast<size_t>(255 / step + 1), total = 1;
        for (int32_t j = 0; j < q; ++j) total *= n;
        return total;
    }

    // The three channels, scaled by step, at the point of the first three
    // components inside the cell at idx, in the slice `last` of a fourth
    // component (0 for three components).
    void Tetra(const int32_t* idx, const int32_t* frac, size_t last, int32_t out[3]) const {
        const size_t stride2 = q_ == 4 ? n_ : 1;
        const size_t stride1 = stride2 * n_, stride0 = stride1 * n_;
        const size_t base = static_cast<size_t>(idx[0]) * stride0 + static_cast<size_t>(idx[1]) * stride1 +
                            static_cast<size_t>(idx[2]) * stride2 + (q_ == 4 ? last : 0);
        const size_t st[3] = {stride0, stride1, stride2};
        // Walk from the cell's first corner to its last along the axes in
        // order of falling fraction.
        int order[3] = {0, 1, 2};
        if (frac[order[0]] < frac[order[1]]) std::swap(order[0], order[1]);
        if (frac[order[1]] < frac[order[2]]) std::swap(order[1], order[2]);
        if (frac[order[0]] < frac[order[1]]) std::swap(order[0], order[1]);
        const uint8_t* c0 = nodes_->data() + 3 * base;
        const uint8_t* c1 = c0 + 3 * st[order[0]];
        const uint8_t* c2 = c1 + 3 * st[order[1]];
        const uint8_t* c3 = c2 + 3 * st[order[2]];
        const int32_t f0 = frac[order[0]], f1 = frac[order[1]], f2 = frac[order[2]];
        for (int k = 0; k < 3; ++k)
            out[k] = c0[k] * step_ + (c1[k] - c0[k]) * f0 + (c2[k] - c1[k]) * f1 + (c3[k] - c2[k]) * f2;
    }

    int32_t q_;
    int32_t step_;
    size_t n_;
    NodeTable nodes_;
};

// RGB and CMYK samples of at most 8 bits through byte tables: an RGB
// channel depends on its own component only, a CMYK channel on its ink and
// black only, so the tables give exactly the colours of the per-pixel
// conversion. Other spaces (and 16-bit samples) are not Usable.
class ChannelTables {
public:
    ChannelTables(const ImageColourSpace& space, const DecodeMap& map, int32_t bpc, uint64_t pixels)
        : bpc_(bpc) {
        if (bpc > 8) return;
        const uint32_t values = 1u << bpc;
        if (space.family == Family::kGray) {
            // Grey has its own table in the caller; only the identity counts.
            identity_ = bpc == 8;
            for (uint32_t v = 0; v < values && identity_; ++v)
                identity_ = ColourByte(map(0, static_cast<uint16_t>(v))) == v;
            return;
        }
        if (space.family == Family::kRGB) {
            table_.resize(3 * values);
            identity_ = bpc == 8;
            for (int32_t k = 0; k < 3; ++k)
                for (uint32_t v = 0; v < values; ++v) {
                    const uint8_t b = ColourByte(map(k, static_cast<uint16_t>(v)));
                    table_[k * values + v] = b;
                    identity_ = identity_ && b == v;
                }
            rgb_ = true;
            return;
        }
        // A table of ink and black pairs costs as much as converting that
        // many pixels; smaller images keep the per-pixel route.
        if (space.family == Family::kCMYK && pixels >= 2 * uint64_t{values} * values) {
            table_.resize(3 * size_t{values} * values);
            for (int32_t k = 0; k < 3; ++k)
                for (uint32_t ink = 0; ink < values; ++ink) {
                    const double c = map(k, static_cast<uint16_t>(ink));
                    for (uint32_t black = 0; black < values; ++black) {
                        // As CompsToRGB255 forms it, so the bytes agree.
                        const double v = (1 - c) * (1 - map(3, static_cast<uint16_t>(black)));
                        table_[(k * values + ink) * values + black] = ColourByte(v);
                    }
                }
            cmyk_ = true;
        }
    }
    bool Usable() const { return rgb_ || cmyk_; }
    // The samples are the output bytes themselves.
    bool Identity() const { return identity_; }
    void Convert(const uint16_t* raw, uint8_t* o) const {
        const size_t values = size_t{1} << bpc_;
        if (rgb_) {
            for (size_t k = 0; k < 3; ++k) o[k] = table_[k * values + raw[k]];
            return;
        }
        for (size_t k = 0; k < 3; ++k) o[k] = table_[(k * values + raw[k]) * values + raw[3]];
    }

private:
    int32_t bpc_;
    bool rgb_ = false, cmyk_ = false, identity_ = false;
    std::vector<uint8_t> table_;
};

// Alpha: a soft mask wins over /Mask, which wins over colour-key masking
// (keyAlpha), which wins over a JPEG 2000 alpha channel.
bool AttachAlpha(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image, const IPtr<IPdfObj>& maskObj,
                 Samples& s, int64_t rows, RImage& out, std::string keyAlpha) {
    if (IPtr<IPdfStreamObj> smask = DynamicIPtrCast<IPdfStreamObj>(Entry(ctx, image, "SMask", nullptr))) {
        if (MaskAlpha(ctx, smask, true, s.width, s.height, rows, out.Alpha)) return true;
    }
    if (IPtr<IPdfStreamObj> mask = DynamicIPtrCast<IPdfStreamObj>(maskObj)) {
        if (MaskAlpha(ctx, mask, false, s.width, s.height, rows, out.Alpha)) return true;
    }
    if (!keyAlpha.empty()) {
        out.Alpha = std::move(keyAlpha);
        return true;
    }
    if (!s.alpha.empty()) out.Alpha = std::move(s.alpha);
    return true;
}

// The samples of a one-bit plane as they are, every row present padded to
// whole bytes, each bit standing for levels[bit].
void KeepPacked(Samples& s, int64_t rows, uint8_t level0, uint8_t level1, RImage& out, std::string& plane) {
    plane = std::move(s.data);
    plane.resize(static_cast<size_t>(static_cast<uint64_t>(rows) * s.rowBytes), '\0');
    plane.shrink_to_fit();
    out.BitsPerSample = 1;
    out.RowBytes = s.rowBytes;
    out.Levels = {level0, level1};
}

bool DecodeCore(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image,
                const std::vector<RColorSpace>* spaces, bool keepPacked, RImage& out) {
    const bool imageMask = PdfGetBool(Entry(ctx, image, "ImageMask", "IM"), false);
    std::string filter;
    IPtr<IPdfDict> parms;
    LastFilter(ctx, image, filter, parms);
    const bool jpx = filter == "JPXDecode" || filter == "JPX";
    const bool dct = filter == "DCTDecode" || filter == "DCT";

    std::unique_ptr<ImageColourSpace> space;
    IPtr<IPdfObj> csObj = imageMask ? nullptr : Entry(ctx, image, "ColorSpace", "CS");
    if (csObj) {
        space = SpaceOf(ctx, csObj, spaces);
        if (!space) return false;
    } else if (!imageMask && !jpx && !dct) {
        return false;
    }
    const int64_t smaskInData = PdfGetInt(Entry(ctx, image, "SMaskInData", nullptr), 0);
    Samples s;
    if (!ReadSamples(ctx, image,
                     imageMask ? 1
                     : space   ? space->comps
                               : 1,
                     imageMask ? 1 : 8, jpx && space ? space->comps : 0, jpx && smaskInData != 0, s))
        return false;
    if (imageMask) {
        if (s.comps != 1) return false;
        out.Width = static_cast<int32_t>(s.width);
        out.Height = static_cast<int32_t>(s.height);
        out.Components = 1;
        out.Stencil = true;
        if (keepPacked && s.bpc == 1) {
            const DecodeMap map(DecodeArray(ctx, image, 1, {0, 1}), 1, 1);
            const int64_t rows = RowsPresent(s);
            if (rows <= 0) return false;
            KeepPacked(s, rows, map(0, 0) < 0.5 ? 255 : 0, map(0, 1) < 0.5 ? 255 : 0, out, out.Alpha);
            return true;
        }
        StencilPlane(ctx, image, s, out.Alpha);
        return !out.Alpha.empty();
    }
    // JPEG and JPEG 2000 data without a usable space: by its channels.
    if (!space || space->comps != s.comps) space = DeviceByCount(ctx, s.comps);
    if (!space || space->comps != s.comps) return false;

    const int64_t rows = RowsPresent(s);
    if (rows <= 0) return false;
    const int32_t q = s.comps;
    const DecodeMap map(
        jpx ? space->DefaultDecode(s.bpc) : DecodeArray(ctx, image, q, space->DefaultDecode(s.bpc)), q,
        s.bpc);
    // Colour-key masking compares the stored samples.
    std::vector<int64_t> key;
    IPtr<IPdfObj> maskObj = Entry(ctx, image, "Mask", nullptr);
    if (IPtr<IPdfArray> ranges = DynamicIPtrCast<IPdfArray>(maskObj)) {
        if (ranges->Count() >= 2 * q)
            for (int32_t i = 0; i < 2 * q; ++i) key.push_back(PdfGetInt(ctx.DR(ranges->Items(i)), -1));
    }

    const bool grey = space->family == Family::kGray;
    out.Width = static_cast<int32_t>(s.width);
    out.Height = static_cast<int32_t>(s.height);
    out.Components = grey ? 1 : 3;
    const size_t outComps = grey ? 1 : 3;
    const uint64_t pixels = static_cast<uint64_t>(rows) * static_cast<uint64_t>(s.width);
    const ChannelTables channels(*space, map, s.bpc, pixels);
    if (channels.Identity() && key.empty()) {
        // Bytes that already are the output (most JPEG and Flate images):
        // the decoded buffer becomes the record, with no second copy. Rows
        // cut short read as 0 samples, which are 0 bytes here.
        out.Pixels = std::move(s.data);
        out.Pixels.resize(pixels * outComps, '\0');
        out.Pixels.shrink_to_fit();
        return AttachAlpha(ctx, image, maskObj, s, rows, out, std::string());
    }
    if (grey && s.bpc == 1 && key.empty() && keepPacked) {
        KeepPacked(s, rows, ColourByte(map(0, 0)), ColourByte(map(0, 1)), out, out.Pixels);
        return AttachAlpha(ctx, image, maskObj, s, rows, out, std::string());
    }
    out.Pixels.assign(pixels * outComps, '\0');
    std::string keyAlpha;
    if (!key.empty()) keyAlpha.assign(pixels, '\xFF');

    // One colour per stored value when a pixel is one small sample.
    std::string table;
    uint8_t greyTable[256];
    if (grey && s.bpc <= 8)
        for (uint32_t v = 0; v < (1u << s.bpc); ++v)
            greyTable[v] = ColourByte(map(0, static_cast<uint16_t>(v)));
    if (grey && s.bpc <= 8 && key.empty()) {
        MapSingleSamples(s, rows, greyTable, out.Pixels.data());
        return AttachAlpha(ctx, image, maskObj, s, rows, out, std::string());
    }
    if (q == 1 && s.bpc <= 8) {
        table.resize((size_t{1} << s.bpc) * 3);
        for (uint32_t v = 0; v < (1u << s.bpc); ++v) {
            const double c = map(0, static_cast<uint16_t>(v));
            space->ToRgb(&c, reinterpret_cast<uint8_t*>(table.data() + 3 * v));
        }
    }
    std::unique_ptr<SampleColourGrid> grid;
    if (table.empty() && !grey)
        if (const int32_t step = SampleColourGrid::StepFor(*space, q, s.bpc, pixels))
            grid = std::make_unique<SampleColourGrid>(*space, map, q, step);
    std::vector<uint16_t> row;
    std::vector<double> comps(static_cast<size_t>(q));
    std::vector<uint16_t> last;
    uint8_t lastRgb[3] = {0, 0, 0};
    for (int64_t y = 0; y < rows; ++y) {
        UnpackRow(s, y, row);
        for (int64_t x = 0; x < s.width; ++x) {
            const uint16_t* raw = row.data() + x * q;
            const uint64_t p = static_cast<uint64_t>(y * s.width + x);
            uint8_t* o = reinterpret_cast<uint8_t*>(out.Pixels.data() + p * outComps);
            if (!key.empty()) {
                bool inside = true;
                for (int32_t j = 0; j < q && inside; ++j)
                    inside = raw[j] >= key[2 * j] && raw[j] <= key[2 * j + 1];
                if (inside) keyAlpha[p] = '\0';
            }
            if (grey) {
                *o = s.bpc <= 8 ? greyTable[raw[0]] : ColourByte(map(0, raw[0]));
            } else if (channels.Usable()) {
                channels.Convert(raw, o);
            } else if (!table.empty()) {
                std::copy_n(table.data() + 3 * raw[0], 3, reinterpret_cast<char*>(o));
            } else if (grid) {
                grid->Convert(raw, o);
            } else {
                if (last.empty() || !std::equal(last.begin(), last.end(), raw)) {
                    for (int32_t j = 0; j < q; ++j) comps[static_cast<size_t>(j)] = map(j, raw[j]);
                    space->ToRgb(comps.data(), lastRgb);
                    last.assign(raw, raw + q);
                }
                std::copy_n(lastRgb, 3, o);
            }
        }
    }

    return AttachAlpha(ctx, image, maskObj, s, rows, out, std::move(keyAlpha));
}

// Walks the image XObjects of xobjects in key order; fn(key, stored value,
// stream) returns true to stop.
template <class Fn>
void ForEachImage(const PdfImpRes& ctx, const IPtr<IPdfDict>& xobjects, Fn&& fn) {
    if (!xobjects) return;
    for (int32_t i = 0; i < xobjects->Count(); ++i) {
        IPtr<IPdfObj> stored = xobjects->ValAt(i);
        IPtr<IPdfStreamObj> stream = ctx.DRStream(stored);
        if (!stream || PdfGetName(ctx.DR(stream->Get("Subtype"))) != "Image") continue;
        if (fn(xobjects->KeyAt(i), stored, stream)) return;
    }
}

}  // namespace

uint32_t UnpackSampleH(const std::string& data, int64_t w, int32_t b, int32_t q, int64_t p, int32_t j) {
    if (w <= 0 || q <= 0 || p < 0 || j < 0 || j >= q || (b != 1 && b != 2 && b != 4 && b != 8 && b != 16))
        return 0;
    if (w > kMaxSide || q > 32) return 0;
    const uint64_t row = static_cast<uint64_t>(p / w), col = static_cast<uint64_t>(p % w);
    const uint64_t bit =
        (col * static_cast<uint64_t>(q) + static_cast<uint64_t>(j)) * static_cast<uint64_t>(b);
    const uint64_t rowBytes = RowBytesOf(w, q, b);
    if (row > std::numeric_limits<uint64_t>::max() / 2 / rowBytes) return 0;
    const uint64_t at = row * rowBytes + bit / 8;
    const uint8_t* d = reinterpret_cast<const uint8_t*>(data.data());
    if (at >= data.size()) return 0;
    if (b == 16) return at + 1 < data.size() ? static_cast<uint32_t>(d[at] << 8 | d[at + 1]) : 0;
    if (b == 8) return d[at];
    return static_cast<uint32_t>(d[at] >> (8 - b - static_cast<int32_t>(bit % 8)) & ((1u << b) - 1));
}

std::vector<std::pair<std::string, IPtr<IPdfStreamObj>>> XObjectImageStreams(const PdfImpRes& ctx,
                                                                             const IPtr<IPdfDict>& xobjects) {
    std::vector<std::pair<std::string, IPtr<IPdfStreamObj>>> images;
    ForEachImage(ctx, xobjects, [&](const std::string& key, const IPtr<IPdfObj>&, const IPtr<IPdfStreamObj>& stream) {
        images.emplace_back(key, stream);
        return false;
    });
    return images;
}

int32_t CountXObjectImages(const PdfImpRes& ctx, const IPtr<IPdfDict>& xobjects) {
    int32_t count = 0;
    ForEachImage(ctx, xobjects, [&](const std::string&, const IPtr<IPdfObj>&, const IPtr<IPdfStreamObj>&) {
        ++count;
        return false;
    });
    return count;
}

bool ExtractImageFromXObjectDict(const PdfImpRes& ctx, const IPtr<IPdfDict>& xobjects, int32_t index,
                                 RImage& out, uint32_t* objNum) {
    out = RImage{};
    if (objNum) *objNum = 0;
    int32_t n = 0;
    bool found = false, result = false;
    ForEachImage(ctx, xobjects,
                 [&](const std::string& key, const IPtr<IPdfObj>& stored, const IPtr<IPdfStreamObj>& stream) {
                     if (n++ != index) return false;
                     found = true;
                     if (objNum) *objNum = PdfGetRefNum(stored);
                     result = DecodeImageStream(ctx, stream, out);
                     out.Name = key;
                     return true;
                 });
    return found && result;
}

bool DecodeImageStream(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image, RImage& out) {
    return DecodeImageStreamWith(ctx, image, nullptr, out);
}

namespace {

bool DecodeImageStreamAs(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image,
                         const std::vector<RColorSpace>* spaces, bool keepPacked, RImage& out) {
    std::string name = std::move(out.Name);
    out = RImage{};
    out.Name = std::move(name);
    if (!image) return false;
    bool ok = false;
    try {
        ok = DecodeCore(ctx, image, spaces, keepPacked, out);
    } catch (const std::bad_alloc&) {
        ok = false;
    } catch (const std::length_error&) {
        ok = false;
    }
    if (!ok) {
        name = std::move(out.Name);
        out = RImage{};
        out.Name = std::move(name);
    }
    return ok;
}

}  // namespace

bool DecodeImageStreamWith(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image,
                           const std::vector<RColorSpace>* spaces, RImage& out) {
    return DecodeImageStreamAs(ctx, image, spaces, false, out);
}

bool DecodeImageStreamPacked(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image, RImage& out) {
    return DecodeImageStreamAs(ctx, image, nullptr, true, out);
}

void ExpandPackedImage(RImage& img) {
    if (img.BitsPerSample != 1) return;
    std::string& plane = img.Stencil ? img.Alpha : img.Pixels;
    const uint64_t width = img.Width > 0 ? static_cast<uint64_t>(img.Width) : 0;
    const uint64_t rows = img.RowBytes > 0 ? plane.size() / img.RowBytes : 0;
    std::string bytes(static_cast<size_t>(CheckedMul<uint64_t>(rows, width)), '\0');
    const BitRowExpander expand(img.Levels);
    for (uint64_t y = 0; y < rows; ++y)
        expand.Expand(reinterpret_cast<const uint8_t*>(plane.data()) + y * img.RowBytes, 0, width,
                      reinterpret_cast<uint8_t*>(bytes.data()) + y * width);
    plane = std::move(bytes);
    img.BitsPerSample = 8;
    img.RowBytes = 0;
}

namespace {

// An image dictionary's entries that decoding reads, references resolved,
// as plain values: a deferred image rebuilds its dictionary from them on
// each decode, so nothing it holds is shared with the document or between
// threads.
struct PlainEntry;
struct PlainObj {
    PdfObjKind kind = PdfObjKind::Null;
    double number = 0;              // Real
    int64_t integer = 0;            // Int, Bool
    std::string text;               // String, Name
    std::vector<PlainEntry> items;  // Array (keys empty), Dict
};
// A key and its value (a pair could not hold the type it is part of).
struct PlainEntry {
    std::string first;
    PlainObj second;
};

// Nesting and size far beyond any image dictionary's; what exceeds them is
// decoded at once instead.
constexpr int kMaxPlainDepth = 8;
constexpr size_t kMaxPlainNodes = 4096;

// False for a stream (data of the document) or a value past the limits.
bool CopyPlain(const PdfImpRes& ctx, const IPtr<IPdfObj>& stored, int depth, size_t& nodes, PlainObj& out) {
    if (depth > kMaxPlainDepth || ++nodes > kMaxPlainNodes) return false;
    IPtr<IPdfObj> obj = ctx.DR(stored);
    if (!obj) return true;  // null
    out.kind = obj->Kind();
    switch (out.kind) {
        case PdfObjKind::Null:
            return true;
        case PdfObjKind::Bool:
            out.integer = PdfGetBool(obj, false) ? 1 : 0;
            return true;
        case PdfObjKind::Int:
            out.integer = PdfGetInt(obj, 0);
            return true;
        case PdfObjKind::Real:
            out.number = PdfGetReal(obj, 0);
            return true;
        case PdfObjKind::String:
            out.text = PdfGetStr(obj);
            return true;
        case PdfObjKind::Name:
            out.text = PdfGetName(obj);
            return true;
        case PdfObjKind::Array: {
            IPtr<IPdfArray> a = DynamicIPtrCast<IPdfArray>(obj);
            if (!a) return false;
            for (int32_t i = 0; i < a->Count(); ++i) {
                out.items.emplace_back();
                if (!CopyPlain(ctx, a->Items(i), depth + 1, nodes, out.items.back().second)) return false;
            }
            return true;
        }
        case PdfObjKind::Dict: {
            IPtr<IPdfDict> d = DynamicIPtrCast<IPdfDict>(obj);
            if (!d) return false;
            for (int32_t i = 0; i < d->Count(); ++i) {
                out.items.push_back({d->KeyAt(i), PlainObj{}});
                if (!CopyPlain(ctx, d->ValAt(i), depth + 1, nodes, out.items.back().second)) return false;
            }
            return true;
        }
        default:
            return false;
    }
}

IPtr<IPdfObj> BuildObj(const PlainObj& p) {
    switch (p.kind) {
        case PdfObjKind::Bool:
            return PdfBool(p.integer != 0);
        case PdfObjKind::Int:
            return PdfInt(p.integer);
        case PdfObjKind::Real:
            return PdfReal(p.number);
        case PdfObjKind::String:
            return PdfLitStr(p.text);
        case PdfObjKind::Name:
            return PdfNameObj(p.text);
        case PdfObjKind::Array: {
            IPtr<IPdfArray> a = PdfArray();
            for (const auto& item : p.items) a->Add(BuildObj(item.second));
            return a;
        }
        case PdfObjKind::Dict: {
            IPtr<IPdfDict> d = PdfDict();
            for (const auto& [key, value] : p.items) d->Put(key, BuildObj(value));
            return d;
        }
        default:
            return PdfNull();
    }
}

// The entries the decoders read, in both spellings.
constexpr const char* kDecodeKeys[] = {"Width",       "W",  "Height", "H",      "BitsPerComponent", "BPC",
                                       "ColorSpace",  "CS", "Filter", "F",      "DecodeParms",      "DP",
                                       "Decode",      "D",  "ImageMask", "IM",  "Mask",             "SMask",
                                       "SMaskInData"};

// A record below this many bytes is decoded at once whatever the page holds.
constexpr uint64_t kMinDeferredBytes = 64 * 1024;

}  // namespace

struct DeferredImage {
    std::vector<PlainEntry> entries;
    PdfStreamBody body;
};

uint64_t DecodedImageBytes(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image) {
    if (!image) return 0;
    const int64_t w = IntEntry(ctx, image, "Width", "W", 0), h = IntEntry(ctx, image, "Height", "H", 0);
    if (!FitsLimit(w, h)) return 0;
    const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    const bool mask = PdfGetBool(Entry(ctx, image, "ImageMask", "IM"), false);
    const int64_t bpc = IntEntry(ctx, image, "BitsPerComponent", "BPC", mask ? 1 : 8);
    IPtr<IPdfObj> cs = Entry(ctx, image, "ColorSpace", "CS");
    const bool greyish = mask || (cs && PdfGetName(cs) == "DeviceGray") || (cs && PdfGetName(cs) == "G");
    uint64_t bytes = greyish && bpc == 1 ? (pixels + 7) / 8 : greyish ? pixels : pixels * 3;
    if (Entry(ctx, image, "SMask", nullptr) || DynamicIPtrCast<IPdfStreamObj>(Entry(ctx, image, "Mask", nullptr)))
        bytes += pixels;
    return bytes;
}

bool DeferImageStream(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image, RImage& out) {
    if (!image || DecodedImageBytes(ctx, image) < kMinDeferredBytes) return false;
    PdfStreamBody body = image->Body();
    // Encoded data about as large as its pixels gains nothing.
    if (!body || body->size() >= DecodedImageBytes(ctx, image) / 2) return false;
    auto deferred = std::make_shared<DeferredImage>();
    size_t nodes = 0;
    for (const char* key : kDecodeKeys) {
        IPtr<IPdfObj> v = image->Get(key);
        if (!v) continue;
        deferred->entries.push_back({key, PlainObj{}});
        if (!CopyPlain(ctx, v, 0, nodes, deferred->entries.back().second)) return false;
    }
    deferred->body = std::move(body);
    const int64_t w = IntEntry(ctx, image, "Width", "W", 0), h = IntEntry(ctx, image, "Height", "H", 0);
    std::string name = std::move(out.Name);
    out = RImage{};
    out.Name = std::move(name);
    out.Width = ToInt32(w);
    out.Height = ToInt32(h);
    out.Stencil = PdfGetBool(Entry(ctx, image, "ImageMask", "IM"), false);
    out.Deferred = std::move(deferred);
    return true;
}

bool DecodeDeferredImage(const RImage& deferred, RImage& out) {
    out = RImage{};
    out.Name = deferred.Name;
    if (!deferred.Deferred) return false;
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    for (const auto& [key, value] : deferred.Deferred->entries) stream->Put(key, BuildObj(value));
    stream->ShareBody(deferred.Deferred->body);
    return DecodeImageStreamAs(PdfImpRes(nullptr, nullptr), stream, nullptr, true, out);
}

}  // namespace zorva

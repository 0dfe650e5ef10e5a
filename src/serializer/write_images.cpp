// Image XObjects: every entry of the image table becomes one image object,
// followed at once by its soft mask when it has alpha bytes; a placed JPEG
// far larger than it is shown is shrunk first. Also the PostScript XObjects
// written after the header, the names pages and forms use for both, and the
// entries form fields get for their button faces and layers.

#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/doc.h"
#include "document/optional_content.h"
#include "document/page.h"
#include "forms/form_fields.h"
#include "foundation/checked_int.h"
#include "foundation/flate.h"
#include "foundation/lzw.h"
#include "images/image_loader.h"
#include "images/image_table.h"
#include "serializer/doc_serializer.h"
#include "serializer/image_downsample.h"

namespace zorva {

const char* const kIntent[4] = {"AbsoluteColorimetric", "Perceptual", "RelativeColorimetric", "Saturation"};

namespace {

constexpr int32_t kDiffuseBit = 0x1000;
constexpr uint32_t kOcNone = 1000000;
// Bytes of target pictures the shrinks queued or running may hold at once.
constexpr uint64_t kShrinkBudget = uint64_t{256} << 20;

// width * height * per as a size; nothing when a factor is not positive or
// the product does not fit.
std::optional<size_t> PixelBytes(int32_t width, int32_t height, int32_t per) {
    if (width < 1 || height < 1 || per < 1) return std::nullopt;
    const auto area = TryMul<size_t>(static_cast<size_t>(width), static_cast<size_t>(height));
    if (!area) return std::nullopt;
    return TryMul<size_t>(*area, static_cast<size_t>(per));
}

// The first three bytes of a pixel as one luminance; a grey byte as itself.
int Luminance(const uint8_t* px, int32_t components) {
    if (components == 1) return px[0];
    return (77 * px[0] + 150 * px[1] + 29 * px[2]) / 256;
}

// One bit per pixel, light 1 and dark 0, rows padded to whole bytes with 0.
// Diffusing spreads each pixel's error to its unvisited neighbours, so areas
// of mid grey keep their tone as a dot pattern. samples holds at least
// width * height * components bytes.
std::string Bilevel(const std::string& samples, int32_t width, int32_t height, int32_t components,
                    bool diffuse) {
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    const size_t rowBytes = (w + 7) / 8;
    std::string out(CheckedMul<size_t>(rowBytes, h), '\0');
    const auto* px = reinterpret_cast<const uint8_t*>(samples.data());
    const size_t step = static_cast<size_t>(components);
    std::vector<double> row(diffuse ? w : 0), next(diffuse ? w : 0);
    if (diffuse)
        for (size_t x = 0; x < w; ++x) row[x] = Luminance(px + x * step, components);
    for (size_t y = 0; y < h; ++y) {
        const bool hasNext = y + 1 < h;
        if (diffuse && hasNext)
            for (size_t x = 0; x < w; ++x) next[x] = Luminance(px + ((y + 1) * w + x) * step, components);
        for (size_t x = 0; x < w; ++x) {
            bool light = false;
            if (diffuse) {
                const double v = row[x];
                light = !(v < 128);
                const double err = light ? v - 255 : v;
                if (x + 1 < w) row[x + 1] += err * 7 / 16;
                if (hasNext) {
                    if (x > 0) next[x - 1] += err * 3 / 16;
                    next[x] += err * 5 / 16;
                    if (x + 1 < w) next[x + 1] += err * 1 / 16;
                }
            } else {
                light = Luminance(px + (y * w + x) * step, components) >= 128;
            }
            if (light) out[y * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
        }
        if (diffuse) row.swap(next);
    }
    return out;
}

// The filter an entry's code chooses for its samples once the cases that
// cannot use it fall back to Flate (code 0).
int32_t EffectiveFilter(const ImageEntry& e) {
    int32_t f = e.compressionFilter & 0xFFF;
    if (e.bitsPerComponent != 8 && f != 9) f = 0;
    // JPEG and bilevel are not used for CMYK.
    if (e.components == 4 && (f == 1 || f == 2 || f == 3 || f == 5 || f == 6 || f == 8)) f = 0;
    if (e.components != 1 && e.components != 3 && e.components != 4 && f != 9) f = 0;
    if (f == 2 || f == 3 || f == 7 || f == 8) f = 0;
    // Colour-key ranges and a decode array describe the samples as they are:
    // beside one-bit grey they would make an invalid image.
    if ((f == 5 || f == 6) && (!e.colorKeyMask.empty() || !e.decode.empty())) f = 0;
    return f;
}

IPtr<IPdfArray> IntArray(const std::vector<int32_t>& values) {
    IPtr<IPdfArray> array = PdfArray();
    for (int32_t v : values) array->Add(PdfInt(v));
    return array;
}

IPtr<IPdfArray> RealArray(const std::vector<double>& values) {
    IPtr<IPdfArray> array = PdfArray();
    for (double v : values) array->Add(PdfReal(v));
    return array;
}

IPdfDict* AsPlainDict(const IPtr<IPdfObj>& obj) {
    return obj && obj->Kind() == PdfObjKind::Dict ? dynamic_cast<IPdfDict*>(obj.get()) : nullptr;
}

}  // namespace

void DocSerializer::NumberImages() {
    std::vector<ImageEntry>& images = doc_.Part<ImageTable>().images;
    imageByAlias_.clear();
    for (size_t i = 0; i < images.size(); ++i) {
        ImageEntry& e = images[i];
        e.objectNumber = static_cast<int32_t>(xref_.AllocObj());
        e.smaskObjectNumber = e.alpha.empty() ? 0 : static_cast<int32_t>(xref_.AllocObj());
        imageByAlias_.emplace(e.alias, i);
    }
}

void DocSerializer::QueueImageShrinks() {
    std::vector<ImageEntry>& images = doc_.Part<ImageTable>().images;
    const int32_t resolution = doc_.settings.resolution;
    const int32_t quality = doc_.settings.jpegQuality;
    if (!imagePool_) {
        const unsigned threads = SaveThreadCount();
        imagePool_ = std::make_unique<WorkQueue<std::string>>(threads);
        // Every thread busy and as many results ready; results waiting are
        // coded files, each smaller than the one it replaces.
        shrinkLimit_ = 2 * size_t{threads} + 2;
    }
    for (; shrinkScan_ < images.size() && shrinking_.size() < shrinkLimit_; ++shrinkScan_) {
        const ImageEntry& e = images[shrinkScan_];
        if (e.objectNumber <= 0) continue;
        const std::optional<ShrinkSize> size = ShrinkOnSaveSize(e, resolution);
        if (!size) continue;
        // The job reads the entry's bytes where they are: nothing changes
        // them before the writer takes the result.
        const auto* bytes = reinterpret_cast<const uint8_t*>(e.data.data());
        const size_t count = e.data.size();
        const int32_t width = e.width, height = e.height;
        const ShrinkSize target = *size;
        // Each shrink holds its target picture while it codes it: beyond the
        // budget, later ones wait for earlier ones to be taken (one always
        // runs, however large).
        const uint64_t held =
            uint64_t{static_cast<uint32_t>(target.width)} * static_cast<uint32_t>(target.height) * 3;
        if (!shrinking_.empty() && shrinkHeld_ + held > kShrinkBudget) break;
        shrinkHeld_ += held;
        shrinking_.push_back({shrinkScan_, target, held, imagePool_->Run([=] {
                                  return ShrinkJpeg(bytes, count, width, height, target, quality);
                              })});
    }
}

void DocSerializer::TakeImageShrink(ImageEntry& e, size_t index) {
    if (shrinking_.empty() || shrinking_.front().index != index) return;
    Shrinking& s = shrinking_.front();
    // Rather than wait, this thread runs what the workers have not taken yet.
    while (s.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready && imagePool_->RunOne()) {
    }
    std::string jpeg = s.result.get();
    const ShrinkSize size = s.size;
    shrinkHeld_ -= s.held;
    shrinking_.pop_front();
    if (jpeg.empty()) return;
    // The smaller image stays in the document: a later save starts from it.
    e.data = std::move(jpeg);
    e.width = size.width;
    e.height = size.height;
    e.bitsPerComponent = 8;
    e.components = 3;
}

void DocSerializer::CompressImageBytes(const IPtr<IPdfStreamObj>& stream, const std::string& data,
                                       int level) const {
    // A copy for a worker is cheap below this; above it, parallel deflating
    // is not worth a second copy of the samples.
    constexpr size_t kCopyLimit = size_t{1} << 20;
    if (data.size() <= kCopyLimit) {
        StartCompression(stream, std::string(data), level);
        return;
    }
    std::string packed = FlateCompress(data, level);
    if (packed.empty()) {
        stream->Drop("Filter");
        stream->SetData(data.data(), data.size());
    } else {
        stream->AdoptData(std::move(packed));
    }
}

void DocSerializer::EncodeImageBody(const ImageEntry& e, const std::string& data,
                                    const IPtr<IPdfStreamObj>& stream, int level, int quality) const {
    int32_t f = EffectiveFilter(e);
    // Converting or re-encoding reads every pixel: data short of the image
    // size is only ever compressed as it is.
    const std::optional<size_t> need = PixelBytes(e.width, e.height, e.components);
    if ((f == 1 || f == 5 || f == 6) && (!need || data.size() < *need)) f = 0;

    if (f == 1) {
        std::string jpeg;
        if (EncodeJPEG24(data, e.width, e.height, quality, e.components, jpeg) && !jpeg.empty()) {
            stream->Put("Filter", PdfNameObj("DCTDecode"));
            stream->AdoptData(std::move(jpeg));
            return;
        }
        f = 0;
    }
    if (f == 4) {
        stream->Put("Filter", PdfNameObj("LZWDecode"));
        stream->AdoptData(LzwEncode(data, 1));
        return;
    }
    if (f == 5 || f == 6) {
        std::string bits =
            Bilevel(data, e.width, e.height, e.components, (e.compressionFilter & kDiffuseBit) != 0);
        stream->Put("ColorSpace", PdfNameObj("DeviceGray"));
        stream->Put("BitsPerComponent", PdfInt(1));
        if (f == 5) {
            stream->Put("Filter", PdfNameObj("LZWDecode"));
            stream->AdoptData(LzwEncode(bits, 1));
        } else {
            stream->Put("Filter", PdfNameObj("FlateDecode"));
            StartCompression(stream, std::move(bits), level > 0 ? level : 6);
        }
        return;
    }
    if (f != 9 && level > 0) {
        stream->Put("Filter", PdfNameObj("FlateDecode"));
        CompressImageBytes(stream, data, level);
        return;
    }
    stream->SetData(data.data(), data.size());
}

void DocSerializer::WriteImages() {
    std::vector<ImageEntry>& images = doc_.Part<ImageTable>().images;
    const int level = doc_.output.compressionLevel;
    const int quality = doc_.settings.jpegQuality;
    for (size_t i = 0; i < images.size(); ++i) {
        ImageEntry& e = images[i];
        if (e.objectNumber <= 0) continue;
        QueueImageShrinks();
        TakeImageShrink(e, i);
        IPtr<IPdfStreamObj> s = PdfStreamObj();
        s->Put("Type", PdfNameObj("XObject"));
        s->Put("Subtype", PdfNameObj("Image"));
        s->Put("Width", PdfInt(e.width));
        s->Put("Height", PdfInt(e.height));
        s->Put("ColorSpace", PdfNameObj(e.components == 1   ? "DeviceGray"
                                        : e.components == 4 ? "DeviceCMYK"
                                                            : "DeviceRGB"));
        s->Put("BitsPerComponent", PdfInt(e.bitsPerComponent));
        if (e.ocHandle > 0)
            if (const uint32_t oc = OcNum(static_cast<uint32_t>(e.ocHandle)); oc != 0)
                s->Put("OC", PdfRef(oc, 0));
        if (e.interpolate) s->Put("Interpolate", PdfBool(true));
        if (e.adobeCmyk && e.components == 4) s->Put("Decode", IntArray({1, 0, 1, 0, 1, 0, 1, 0}));
        if (e.hasIntent && e.intent >= 0 && e.intent <= 3) s->Put("Intent", PdfNameObj(kIntent[e.intent]));
        if (!e.colorKeyMask.empty()) s->Put("Mask", IntArray(e.colorKeyMask));
        // Replacing keeps the place of the inverted-CMYK array above.
        if (!e.decode.empty()) s->Put("Decode", RealArray(e.decode));
        if (e.smaskObjectNumber > 0) s->Put("SMask", PdfRef(static_cast<uint32_t>(e.smaskObjectNumber), 0));

        if (!e.filterName.empty()) {
            s->Put("Filter", PdfNameObj(e.filterName));
            s->SetData(e.data.data(), e.data.size());
        } else if (e.jpegPassThrough) {
            s->Put("Filter", PdfNameObj("DCTDecode"));
            s->SetData(e.data.data(), e.data.size());
        } else {
            EncodeImageBody(e, e.data, s, level, quality);
        }
        WriteObj(static_cast<uint32_t>(e.objectNumber), s);

        if (e.smaskObjectNumber <= 0) continue;
        IPtr<IPdfStreamObj> mask = PdfStreamObj();
        mask->Put("Type", PdfNameObj("XObject"));
        mask->Put("Subtype", PdfNameObj("Image"));
        mask->Put("Width", PdfInt(e.width));
        mask->Put("Height", PdfInt(e.height));
        mask->Put("ColorSpace", PdfNameObj("DeviceGray"));
        mask->Put("BitsPerComponent", PdfInt(8));
        if (level > 0) {
            mask->Put("Filter", PdfNameObj("FlateDecode"));
            CompressImageBytes(mask, e.alpha, level);
        } else {
            mask->SetData(e.alpha.data(), e.alpha.size());
        }
        WriteObj(static_cast<uint32_t>(e.smaskObjectNumber), mask);
    }
}

void DocSerializer::AddImageResources(const TRuzuvAduPage& page, IPdfDict& resources) const {
    if (page.imageAliases.empty() && page.psAliases.empty()) return;
    const std::vector<ImageEntry>& images = doc_.Part<ImageTable>().images;
    IPtr<IPdfDict> xobjects;
    if (const IPtr<IPdfObj> own = resources.Get("XObject"); AsPlainDict(own))
        xobjects = IPtr<IPdfDict>(AsPlainDict(own));
    else
        xobjects = PdfDict();
    for (const std::string& alias : page.imageAliases) {
        const auto found = imageByAlias_.find(alias);
        if (found == imageByAlias_.end() || images[found->second].objectNumber <= 0) continue;
        xobjects->Put(alias, PdfRef(static_cast<uint32_t>(images[found->second].objectNumber), 0));
    }
    // "ZPS" and the 1-based position in the PostScript list.
    for (const std::string& alias : page.psAliases) {
        size_t n = 0;
        if (alias.size() <= 3 || alias.compare(0, 3, "ZPS") != 0) continue;
        const char* end = alias.data() + alias.size();
        const auto [ptr, ec] = std::from_chars(alias.data() + 3, end, n);
        if (ec != std::errc() || ptr != end || n < 1 || n > psNums_.size()) continue;
        xobjects->Put(alias, PdfRef(psNums_[n - 1], 0));
    }
    if (xobjects->Count() > 0) resources.Put("XObject", xobjects);
}

void DocSerializer::WritePSXObjects() {
    psNums_.clear();
    for (const std::string& code : doc_.Part<ImageTable>().psXObjects) {
        const uint32_t num = xref_.AllocObj();
        psNums_.push_back(num);
        IPtr<IPdfStreamObj> s = PdfStreamObj();
        s->Put("Type", PdfNameObj("XObject"));
        s->Put("Subtype", PdfNameObj("PS"));
        s->SetData(code.data(), code.size());
        WriteObj(num, s);
    }
}

void DocSerializer::CollectFieldEntries() {
    fieldEntries_.clear();
    ImageTable& table = doc_.Part<ImageTable>();
    std::unordered_map<int32_t, size_t> byHandle;
    for (size_t i = 0; i < table.images.size(); ++i) byHandle.emplace(table.images[i].handle, i);
    for (const ButtonImageAssoc& a : table.buttonImages) {
        if (!a.fieldDict) continue;
        const auto found = byHandle.find(a.imageHandle);
        if (found == byHandle.end()) continue;
        const int32_t num = table.images[found->second].objectNumber;
        if (num <= 0) continue;
        const char* key = a.face == 1 ? "IX" : a.face == 2 ? "RI" : "I";
        fieldEntries_[a.fieldDict.get()].faces.emplace_back(key, static_cast<uint32_t>(num));
    }
    for (const auto& [dict, layer] : doc_.Part<OptionalContent>().tables.fieldLayers) {
        if (!dict || layer <= 0 || static_cast<uint32_t>(layer) == kOcNone) continue;
        if (const uint32_t oc = OcNum(static_cast<uint32_t>(layer)); oc != 0)
            fieldEntries_[dict.get()].oc = oc;
    }
    CollectFieldActions();
    if (fieldEntries_.empty()) return;
    // Created fields hold real numbers already: they take the entries in place.
    for (const AcroField& f : doc_.Part<FormFields>().createdFields)
        if (f.fieldDict) AddFieldEntries(f.fieldDict, *f.fieldDict, false);
    for (const FieldRoot& r : doc_.Part<FormFields>().fieldRoots)
        if (r.groupDict) AddFieldEntries(r.groupDict, *r.groupDict, false);
}

void DocSerializer::AddFieldEntries(const IPtr<IPdfObj>& source, IPdfDict& written, bool pooled) const {
    if (!source) return;
    const auto found = fieldEntries_.find(source.get());
    if (found == fieldEntries_.end()) return;
    const FieldEntries& entries = found->second;
    if (!entries.faces.empty()) {
        // The copy's /MK, or a copy of the pooled one it refers to, else a new one.
        IPtr<IPdfDict> mk;
        const IPtr<IPdfObj> own = written.Get("MK");
        if (IPdfDict* direct = AsPlainDict(own)) {
            mk = IPtr<IPdfDict>(direct);
        } else if (pooled && own && own->Kind() == PdfObjKind::Ref) {
            const auto* sourceDict = dynamic_cast<const IPdfDict*>(source.get());
            const IPtr<IPdfObj> target = sourceDict ? ResolvePooled(sourceDict->Get("MK")) : IPtr<IPdfObj>();
            if (AsPlainDict(target)) {
                const IPtr<IPdfObj> copy = RemapImportedRefs(target, importedNums_);
                mk = IPtr<IPdfDict>(AsPlainDict(copy));
            }
        }
        if (!mk) mk = PdfDict();
        for (const auto& [key, num] : entries.faces) mk->Put(key, PdfRef(num, 0));
        written.Put("MK", mk);
    }
    if (entries.oc != 0) written.Put("OC", PdfRef(entries.oc, 0));
    AddFieldActions(entries, source, written, pooled);
}

}  // namespace zorva

#include "render/assembly/import_page_images.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/checked_int.h"
#include "foundation/number_text.h"
#include "images/image_loader.h"
#include "images/image_table.h"
#include "import/object_importer.h"
#include "render/assembly/import_page_keys.h"
#include "render/image_xobject.h"

namespace zorva {

namespace {

// Runs fn with the source's context and /XObject dictionary (null when it
// has none); none when the key names nothing.
template <class Result, class Fn>
Result WithXObjects(TRuzuvAduDoc& doc, int32_t key, Result none, Fn&& fn) {
    Result result = none;
    WithImportPageResources(doc, key, [&](const ImportPageResources* found) {
        if (found) result = fn(found->context, found->context.DRKeyDict(found->resources, "XObject"));
    });
    return result;
}

uint8_t CmykChannel(uint8_t ink, uint8_t black) {
    const double v = (1 - ink / 255.0) * (1 - black / 255.0) * 255;
    return static_cast<uint8_t>(RoundHalfEven(v));
}

// Grey, RGB or CMYK samples (at least n pixels of them) as record pixels;
// CMYK becomes RGB. False for any other layout or too few samples.
bool TakeSamples(const std::string& samples, int32_t components, uint64_t n, RImage& img) {
    if (components != 1 && components != 3 && components != 4) return false;
    const auto need = TryMul<uint64_t>(n, static_cast<uint32_t>(components));
    if (!need || samples.size() < *need) return false;
    if (components != 4) {
        img.Components = components;
        img.Pixels.assign(samples, 0, static_cast<size_t>(*need));
        return true;
    }
    img.Components = 3;
    img.Pixels.resize(static_cast<size_t>(n) * 3);
    const auto* s = reinterpret_cast<const uint8_t*>(samples.data());
    for (uint64_t i = 0; i < n; ++i, s += 4) {
        const size_t d = static_cast<size_t>(i) * 3;
        img.Pixels[d] = static_cast<char>(CmykChannel(s[0], s[3]));
        img.Pixels[d + 1] = static_cast<char>(CmykChannel(s[1], s[3]));
        img.Pixels[d + 2] = static_cast<char>(CmykChannel(s[2], s[3]));
    }
    return true;
}

std::optional<uint64_t> PixelCount(int32_t width, int32_t height) {
    if (width < 1 || height < 1) return std::nullopt;
    return TryMul<uint64_t>(width, height);
}

// A JPEG kept as loaded, decoded to its own components (progressive, CMYK
// and YCCK files included) and converted as image XObjects are.
bool DecodeEntryJpeg(const ImageEntry& e, RImage& img) {
    int32_t w = 0, h = 0, components = 0;
    std::string samples;
    if (!DecodeImageNative(e.data, w, h, components, samples)) return false;
    const std::optional<uint64_t> n = PixelCount(w, h);
    if (!n || !TakeSamples(samples, components, *n, img)) return false;
    img.Width = w;
    img.Height = h;
    return true;
}

// Raw samples as the table keeps them: 8 bits, or one-bit grey rows padded
// to whole bytes, or 16 bits of which the high byte counts.
bool TakeEntrySamples(const ImageEntry& e, RImage& img) {
    const std::optional<uint64_t> n = PixelCount(e.width, e.height);
    if (!n) return false;
    img.Width = e.width;
    img.Height = e.height;
    if (e.bitsPerComponent == 8) return TakeSamples(e.data, e.components, *n, img);
    if (e.bitsPerComponent == 1 && e.components == 1) {
        std::string grey = BilevelToGrey(e.data, e.width, e.height);
        return !grey.empty() && TakeSamples(grey, 1, *n, img);
    }
    if (e.bitsPerComponent == 16 && e.components > 0) {
        const auto values = TryMul<uint64_t>(*n, static_cast<uint32_t>(e.components));
        if (!values || e.data.size() / 2 < *values) return false;
        std::string high(static_cast<size_t>(*values), '\0');
        for (size_t i = 0; i < high.size(); ++i) high[i] = e.data[2 * i];
        return TakeSamples(high, e.components, *n, img);
    }
    return false;
}

// Pixels of exactly the key colour (red in the low byte) become clear.
void KeyOutColour(uint32_t key, RImage& img) {
    const std::optional<uint64_t> n = PixelCount(img.Width, img.Height);
    if (!n || img.Components != 3 || img.Pixels.size() / 3 < *n) return;
    if (img.Alpha.size() != *n) img.Alpha.assign(static_cast<size_t>(*n), static_cast<char>(255));
    const auto* p = reinterpret_cast<const uint8_t*>(img.Pixels.data());
    const uint8_t r = key & 0xFF, g = (key >> 8) & 0xFF, b = (key >> 16) & 0xFF;
    for (uint64_t i = 0; i < *n; ++i, p += 3)
        if (p[0] == r && p[1] == g && p[2] == b) img.Alpha[static_cast<size_t>(i)] = 0;
}

}  // namespace

int32_t CountImportPageImagesH(TRuzuvAduDoc& doc, int32_t key) {
    return WithXObjects(doc, key, int32_t{0}, [](const PdfImpRes& ctx, const IPtr<IPdfDict>& xobjects) {
        return xobjects ? CountXObjectImages(ctx, xobjects) : 0;
    });
}

bool DecodeImportPageImageH(TRuzuvAduDoc& doc, int32_t key, int32_t index, RImage& out, uint32_t* objNum) {
    out = RImage{};
    if (objNum) *objNum = 0;
    return WithXObjects(doc, key, false, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& xobjects) {
        return xobjects && ExtractImageFromXObjectDict(ctx, xobjects, index, out, objNum);
    });
}

void AddImportPageImages(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle) {
    if (!doc) return;
    WithXObjects(*doc, key, 0, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& xobjects) {
        if (!xobjects) return 0;
        const auto images = XObjectImageStreams(ctx, xobjects);
        // A page whose images would hold more than this decoded keeps the
        // large ones encoded until they are painted (printer pages of many
        // strips, scans): each is decoded when drawn and dropped after.
        constexpr uint64_t kEagerImageBytes = 24ull << 20;
        uint64_t total = 0;
        for (const auto& [name, stream] : images)
            total = std::min(total + DecodedImageBytes(ctx, stream), kEagerImageBytes + 1);
        const bool defer = total > kEagerImageBytes;
        for (const auto& [name, stream] : images) {
            RImage img;
            img.Name = name;
            if ((defer && DeferImageStream(ctx, stream, img)) || DecodeImageStreamPacked(ctx, stream, img))
                bundle.Images.push_back(std::move(img));
        }
        return 0;
    });
}

IPtr<IPdfDict> ActivePageLocalXObjectDictH(TRuzuvAduDoc& doc) {
    const int index = doc.content.currentPage;
    if (index < 0 || static_cast<size_t>(index) >= doc.content.pages.size()) return {};
    TRuzuvAduPage* page = doc.content.pages[static_cast<size_t>(index)].get();
    if (!page || !page->imported) return {};
    MaterializeImportedPageStored(&doc, page);  // resources only
    const ImportedObjects& pool = doc.Part<ImportedObjects>();
    if (page->importedResObj == 0 || page->importedResObj > pool.PoolSize()) return {};
    // Only the pool: the page's resources were copied there, whatever import
    // file is open now.
    const PdfImpRes ctx(nullptr, &pool);
    return ctx.DRKeyDict(ctx.DRDict(ctx.PoolAt(page->importedResObj)), "XObject");
}

int32_t CountActivePageLocalImagesH(TRuzuvAduDoc& doc) {
    IPtr<IPdfDict> xobjects = ActivePageLocalXObjectDictH(doc);
    return xobjects ? CountXObjectImages(PdfImpRes(nullptr, &doc.Part<ImportedObjects>()), xobjects) : 0;
}

bool DecodeActivePageLocalImageH(TRuzuvAduDoc& doc, int32_t index, RImage& out, uint32_t* objNum) {
    out = RImage{};
    if (objNum) *objNum = 0;
    IPtr<IPdfDict> xobjects = ActivePageLocalXObjectDictH(doc);
    if (!xobjects) return false;
    return ExtractImageFromXObjectDict(PdfImpRes(nullptr, &doc.Part<ImportedObjects>()), xobjects, index, out,
                                       objNum);
}

void FillRenderImagesH(const TRuzuvAduDoc& doc, RenderBundle& bundle) {
    const bool keyed = doc.Part<Drawing>().state.transparentColorSet;
    const uint32_t key = doc.settings.transparentColor;
    for (const ImageEntry& e : doc.Part<ImageTable>().images) {
        // Data still in a foreign encoding has no decoder here.
        if (e.data.empty() || !e.filterName.empty()) continue;
        RImage img;
        img.Name = e.alias;
        img.Alpha = e.alpha;
        if (!(e.jpegPassThrough ? DecodeEntryJpeg(e, img) : TakeEntrySamples(e, img))) continue;
        if (keyed) KeyOutColour(key, img);
        bundle.Images.push_back(std::move(img));
    }
}

}  // namespace zorva

/*
 * Keeps parsed ToUnicode maps, fonts and per-alias decoder lists in three tables under one mutex.
 * A request first drops entries whose source has changed, then looks up its key, releases the lock
 * for the slow read, and locks again to store the result. Two threads may therefore do the same
 * read, but try_emplace keeps the first result stored and gives it to both. Maps and fonts follow
 * the serial of the open import file, decoder lists the state of the page list and object pool.
 */
#include "content/font_text_cache.h"

#include <utility>

#include "content/imported_fonts.h"
#include "content/page_text_cache.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "import/import_state.h"
#include "import/object_importer.h"

namespace zorva {

FontTextCache::FontTextCache(TRuzuvAduDoc& doc) : doc_(doc) {}

void FontTextCache::OnReset() {
    std::lock_guard<std::mutex> hold(mutex_);
    importSerial_ = 0;
    maps_.clear();
    fonts_.clear();
    decodersValid_ = false;
    decoders_.clear();
}

FontTextCache::PagesStamp FontTextCache::CurrentPages() const {
    return {doc_.Part<PageTextState>().PagesGeneration(), doc_.content.pages.size(),
            static_cast<size_t>(doc_.Part<ImportedObjects>().PoolSize())};
}

void FontTextCache::FollowImportFile() {
    const ImportState& import = doc_.Part<ImportState>();
    // Serial 0 stands for no open file, so closing a file empties the maps just as opening another
    // does.
    const uint32_t serial = import.IsOpen() ? import.ctx.serial : 0;
    if (serial == importSerial_) return;
    // Objects of the pool and of the file are mixed in the maps; both are
    // read again, which costs one parse per font and frees the old file.
    importSerial_ = serial;
    maps_.clear();
    fonts_.clear();
}

std::shared_ptr<const ToUnicodeMap> FontTextCache::ToUnicode(const PdfImpRes& ctx,
                                                             const IPtr<IPdfObj>& stream) {
    // The resolved object is the key, not the reference passed in.
    IPtr<IPdfObj> object = ctx.DR(stream);
    if (!DynamicIPtrCast<IPdfStreamObj>(object)) return nullptr;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        FollowImportFile();
        // A hit may hold null: a stream that gave no text is remembered too and not decoded again.
        if (auto it = maps_.find(object.get()); it != maps_.end()) return it->second.value;
    }
    const std::string text = DecodedStream(ctx, object);
    std::shared_ptr<const ToUnicodeMap> map;
    if (!text.empty()) {
        map = std::make_shared<const ToUnicodeMap>(ParseToUnicodeMapH(text));
        mapsParsed_.fetch_add(1, std::memory_order_relaxed);
    }
    std::lock_guard<std::mutex> hold(mutex_);
    return maps_.try_emplace(object.get(), Held<ToUnicodeMap>{object, map}).first->second.value;
}

std::shared_ptr<const SourceFont> FontTextCache::Font(
    const IPtr<IPdfDict>& dict, const std::function<std::shared_ptr<const SourceFont>()>& build) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        FollowImportFile();
        if (auto it = fonts_.find(dict.get()); it != fonts_.end()) return it->second.value;
    }
    // Built without the lock: reading a font asks for its ToUnicode map.
    std::shared_ptr<const SourceFont> font = build();
    // Counts builds, not entries, so a result that loses the race to be stored is counted as well.
    fontsRead_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> hold(mutex_);
    return fonts_.try_emplace(dict.get(), Held<SourceFont>{dict, std::move(font)}).first->second.value;
}

std::shared_ptr<const ImportedFontDecoders> FontTextCache::Decoders(
    const std::string& alias, const std::function<std::shared_ptr<const ImportedFontDecoders>()>& build) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // A changed stamp drops the lists of every alias at once, since each covers the imported
        // pages as a whole.
        if (!decodersValid_ || !(decodersStamp_ == CurrentPages())) {
            decodersValid_ = false;
            decoders_.clear();
        } else if (auto it = decoders_.find(alias); it != decoders_.end()) {
            return it->second;
        }
    }
    std::shared_ptr<const ImportedFontDecoders> built = build();
    decoderListsBuilt_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> hold(mutex_);
    // Building materialises lazily imported pages, which may grow the pool:
    // the lists are kept for the state after that.
    const PagesStamp now = CurrentPages();
    // Lists another thread stored for this same state stay; those of an older state go before the
    // new stamp is set.
    if (!decodersValid_ || !(decodersStamp_ == now)) {
        decoders_.clear();
        decodersStamp_ = now;
        decodersValid_ = true;
    }
    return decoders_.try_emplace(alias, std::move(built)).first->second;
}

}  // namespace zorva

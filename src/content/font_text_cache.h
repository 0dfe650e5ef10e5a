#pragma once

// The decoded fonts of a document for text: what its imported pages and its
// import file's pages say about each font (ToUnicode maps, encodings,
// widths) is read once and then serves every page and every string that
// shows it, in page text, the parser context and the content walk alike.
// Fonts and maps are keyed by the object they were read from, which the
// cache holds on to, so an address never stands for another object; the
// whole cache goes with the document, and what it read from an import file
// goes when another file is opened.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "content/tounicode_map.h"
#include "document/doc_component.h"
#include "foundation/pdf_object.h"

namespace zorva {

class PdfImpRes;
class TRuzuvAduDoc;

// A font of an import-file page or an imported form, read for text
// (page_text_area.cpp).
struct SourceFont;
// The fonts of one name over the document's imported pages, in page order
// (shown_text_decode.cpp).
struct ImportedFontDecoders;

class FontTextCache final : public DocComponent {
public:
    explicit FontTextCache(TRuzuvAduDoc& doc);
    void OnReset() override;

    // The map of a ToUnicode stream, parsed on its first request; null when
    // the object is no stream or its data is empty or unreadable.
    std::shared_ptr<const ToUnicodeMap> ToUnicode(const PdfImpRes& ctx, const IPtr<IPdfObj>& stream);

    // The font read from a font dictionary, made by build on first request.
    std::shared_ptr<const SourceFont> Font(const IPtr<IPdfDict>& dict,
                                           const std::function<std::shared_ptr<const SourceFont>()>& build);

    // The fonts of alias over the imported pages, made by build on first
    // request and kept while the page list and the imported-object pool
    // stay as they were after it (building may materialise lazy pages).
    std::shared_ptr<const ImportedFontDecoders> Decoders(
        const std::string& alias, const std::function<std::shared_ptr<const ImportedFontDecoders>()>& build);

    // Work done so far, for tests and benchmarks: ToUnicode maps parsed,
    // fonts read, per-name decoder lists built.
    uint64_t MapsParsed() const { return mapsParsed_.load(std::memory_order_relaxed); }
    uint64_t FontsRead() const { return fontsRead_.load(std::memory_order_relaxed); }
    uint64_t DecoderListsBuilt() const { return decoderListsBuilt_.load(std::memory_order_relaxed); }

private:
    struct PagesStamp {
        uint64_t pagesGeneration = 0;
        size_t pageCount = 0;
        size_t poolSize = 0;
        bool operator==(const PagesStamp&) const = default;
    };
    PagesStamp CurrentPages() const;
    // Drops what was read from an import file that is no longer the open
    // one. Called with mutex_ held.
    void FollowImportFile();

    template <class T>
    struct Held {
        IPtr<IPdfObj> object;  // keeps the key's address from being reused
        std::shared_ptr<const T> value;
    };

    TRuzuvAduDoc& doc_;
    std::mutex mutex_;
    uint32_t importSerial_ = 0;
    std::unordered_map<const void*, Held<ToUnicodeMap>> maps_;
    std::unordered_map<const void*, Held<SourceFont>> fonts_;
    bool decodersValid_ = false;
    PagesStamp decodersStamp_;
    std::unordered_map<std::string, std::shared_ptr<const ImportedFontDecoders>> decoders_;
    std::atomic<uint64_t> mapsParsed_{0};
    std::atomic<uint64_t> fontsRead_{0};
    std::atomic<uint64_t> decoderListsBuilt_{0};
};

}  // namespace zorva

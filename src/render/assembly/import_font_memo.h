#pragma once

// Font records of an import file's pages, kept for the next page that names
// the same font object: a manual's pages share a handful of fonts, and
// reading their programs again (Type 1 decrypted and parsed, outlines
// built, faces opened) for every page would cost more than drawing them.
// Entries are known by the identity of the font dictionary the import
// file's source holds (kept alive here, so its address is never reused),
// and belong to one opening of one import file: any other one drops them
// first. Pages imported before their file was closed read their fonts from
// the document's pool of imported objects; those entries are known by the
// pool's dictionary and stay while the document does. Bounded in records
// and in their estimated size, both kinds together.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document/doc_component.h"
#include "foundation/pdf_object.h"
#include "render/render_font_record.h"

namespace zorva {

class PdfSourceDoc;
class TRuzuvAduDoc;

class ImportFontMemo final : public DocComponent {
public:
    explicit ImportFontMemo(TRuzuvAduDoc&) {}
    void OnReset() override;

    // The record kept for font of source (opened as serial), appended to
    // fonts as name; false when none is kept.
    bool Reuse(const PdfSourceDoc* source, uint32_t serial, const IPtr<IPdfDict>& font,
               const std::string& name, std::vector<RFont>& fonts);
    // Keeps a copy of the record just built for font.
    void Keep(const PdfSourceDoc* source, uint32_t serial, const IPtr<IPdfDict>& font, const RFont& record);
    // The same for a font dictionary of the pool of imported objects.
    bool ReusePooled(const IPtr<IPdfDict>& font, const std::string& name, std::vector<RFont>& fonts);
    void KeepPooled(const IPtr<IPdfDict>& font, const RFont& record);

    // Records kept now.
    size_t Count();

    static constexpr size_t kMaxRecords = 256;
    static constexpr size_t kMaxBytes = size_t{32} << 20;

private:
    struct Entry {
        IPtr<IPdfDict> font;
        std::shared_ptr<const RFont> record;
        size_t bytes = 0;
        bool pooled = false;
    };
    // Drops the entries of the import file before when source and serial
    // name another one.
    void Follow(const PdfSourceDoc* source, uint32_t serial);
    // Called with mutex_ held.
    bool FindLocked(const IPtr<IPdfDict>& font, bool pooled, std::shared_ptr<const RFont>& record);
    void KeepLocked(const IPtr<IPdfDict>& font, bool pooled, std::shared_ptr<const RFont> record,
                    size_t bytes);
    static bool Hand(const std::shared_ptr<const RFont>& record, const std::string& name,
                     std::vector<RFont>& fonts);

    std::mutex mutex_;
    const PdfSourceDoc* source_ = nullptr;
    uint32_t serial_ = 0;
    std::list<Entry> entries_;  // most recently used first
    size_t bytes_ = 0;
};

// The memory a record holds of its own, roughly: what counts against the
// memo's bound. Program bytes are shared with the record's copies and
// counted once.
size_t RecordBytes(const RFont& record);

}  // namespace zorva

/*
 * Finished font records are kept in one list ordered by use, so a font dictionary met again yields
 * a copy instead of a new read. Keeping estimates the size and copies the record before the lock
 * is taken; reuse takes a shared pointer under the lock and copies the record out after releasing
 * it. Entries of the open import file and of the pool lie in the same list, told apart by a flag,
 * and share one byte count that has to change with each insertion and removal.
 */
#include "render/assembly/import_font_memo.h"

#include <utility>

namespace zorva {

size_t RecordBytes(const RFont& record) {
    size_t bytes = sizeof(RFont) + record.Name.size() + record.Family.size();
    if (record.Program.Bytes) bytes += record.Program.Bytes->size();
    bytes += record.Widths.size() * sizeof(int32_t) + record.Advances.size() * sizeof(int32_t);
    bytes += (record.CIDToGID.size() + record.CodeToGID.size()) * sizeof(uint16_t);
    bytes += record.W2.size() * sizeof(RVMetric) + record.Type3Widths.size() * sizeof(double);
    for (const std::string& proc : record.Type3Procs) bytes += proc.size() + sizeof(std::string);
    for (const auto& glyph : record.Glyphs) {
        bytes += sizeof(glyph);
        for (const auto& contour : glyph) bytes += sizeof(contour) + contour.size() * sizeof(RGlyphPt);
    }
    // The CMap and CID tables are held as the font engine keeps them; a
    // fixed share stands for them.
    if (record.HasCMap || record.HasCIDToUnicode) bytes += size_t{64} << 10;
    return bytes;
}

void ImportFontMemo::OnReset() {
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    bytes_ = 0;
    source_ = nullptr;
    serial_ = 0;
}

// Needs mutex_ held and has to run before an unpooled lookup or insertion: FindLocked compares
// only the dictionary and the flag, so entries of another source would not be noticed there.
void ImportFontMemo::Follow(const PdfSourceDoc* source, uint32_t serial) {
    if (source == source_ && serial == serial_) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->pooled) {
            ++it;
            continue;
        }
        // The size is taken off while the entry still exists; erase then gives the next position,
        // as the old iterator is dead.
        bytes_ -= it->bytes;
        it = entries_.erase(it);
    }
    source_ = source;
    serial_ = serial;
}

bool ImportFontMemo::FindLocked(const IPtr<IPdfDict>& font, bool pooled,
                                std::shared_ptr<const RFont>& record) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->font.get() != font.get() || it->pooled != pooled) continue;
        // splice relinks the node without copying the entry, and the loop is left at once because
        // the iterator now stands at the front.
        entries_.splice(entries_.begin(), entries_, it);
        record = entries_.front().record;
        return true;
    }
    return false;
}

void ImportFontMemo::KeepLocked(const IPtr<IPdfDict>& font, bool pooled, std::shared_ptr<const RFont> record,
                                size_t bytes) {
    // An earlier entry of the same dictionary and flag goes first, so each pair has at most one
    // entry and its bytes are not counted twice.
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->font.get() == font.get() && it->pooled == pooled) {
            bytes_ -= it->bytes;
            entries_.erase(it);
            break;
        }
    entries_.push_front(Entry{font, std::move(record), bytes, pooled});
    bytes_ += bytes;
    // Eviction starts at the least recently used end. The new entry survives it, since callers
    // admit at most a quarter of kMaxBytes.
    while (!entries_.empty() && (entries_.size() > kMaxRecords || bytes_ > kMaxBytes)) {
        bytes_ -= entries_.back().bytes;
        entries_.pop_back();
    }
}

// Runs without the lock: the shared pointer keeps the record alive even if another thread evicts
// it meanwhile. The name is replaced because the kept record bears the one it was built under.
bool ImportFontMemo::Hand(const std::shared_ptr<const RFont>& record, const std::string& name,
                          std::vector<RFont>& fonts) {
    if (!record) return false;
    fonts.push_back(*record);
    fonts.back().Name = name;
    return true;
}

bool ImportFontMemo::Reuse(const PdfSourceDoc* source, uint32_t serial, const IPtr<IPdfDict>& font,
                           const std::string& name, std::vector<RFont>& fonts) {
    if (!source || !font) return false;
    std::shared_ptr<const RFont> record;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        Follow(source, serial);
        FindLocked(font, false, record);
    }
    return Hand(record, name, fonts);
}

void ImportFontMemo::Keep(const PdfSourceDoc* source, uint32_t serial, const IPtr<IPdfDict>& font,
                          const RFont& record) {
    if (!source || !font) return;
    const size_t bytes = RecordBytes(record);
    // The limit is 32 MiB / 4 = 8 MiB. A larger record is not kept, so it cannot push out most of
    // the others.
    if (bytes > kMaxBytes / 4) return;
    auto kept = std::make_shared<const RFont>(record);
    const std::lock_guard<std::mutex> lock(mutex_);
    Follow(source, serial);
    KeepLocked(font, false, std::move(kept), bytes);
}

bool ImportFontMemo::ReusePooled(const IPtr<IPdfDict>& font, const std::string& name,
                                 std::vector<RFont>& fonts) {
    if (!font) return false;
    std::shared_ptr<const RFont> record;
    {
        // No Follow here: pooled entries do not depend on which import file is open.
        const std::lock_guard<std::mutex> lock(mutex_);
        FindLocked(font, true, record);
    }
    return Hand(record, name, fonts);
}

void ImportFontMemo::KeepPooled(const IPtr<IPdfDict>& font, const RFont& record) {
    if (!font) return;
    const size_t bytes = RecordBytes(record);
    if (bytes > kMaxBytes / 4) return;
    auto kept = std::make_shared<const RFont>(record);
    const std::lock_guard<std::mutex> lock(mutex_);
    KeepLocked(font, true, std::move(kept), bytes);
}

size_t ImportFontMemo::Count() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

}  // namespace zorva

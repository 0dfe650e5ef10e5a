/*
 * Keeps an ordered list of named byte blocks whose bytes may still be owed by a queued callback.
 * Replacing a block's bytes either stores them at once or queues a writer in later_, and reads of
 * the bytes run Flush first, so a writer runs at most once and only when someone reads. Each
 * change raises revision_, which tells a reader that its parsed copy is stale.
 */
#include "forms/xfa_packets.h"

#include <utility>
#include <vector>

#include "foundation/checked_int.h"
#include "foundation/strings.h"

namespace zorva {

uint32_t XfaPackets::AddXFAStream(std::string name, std::string bytes) {
    const uint32_t index = CheckedCast<uint32_t>(packets_.size());
    packets_.push_back({std::move(name), std::move(bytes)});
    ++revision_;
    return index;
}

bool XfaPackets::SetXFAStreamData(uint32_t index, std::string bytes) {
    if (index >= packets_.size()) return false;
    // A writer still queued for this packet would overwrite the new bytes at the next Flush.
    std::erase_if(later_, [&](const auto& pending) { return pending.first == index; });
    packets_[index].bytes = std::move(bytes);
    ++revision_;
    return true;
}

bool XfaPackets::SetXFAStreamDataLater(uint32_t index, std::function<std::string()> write) {
    if (index >= packets_.size()) return false;
    std::erase_if(later_, [&](const auto& pending) { return pending.first == index; });
    later_.emplace_back(index, std::move(write));
    ++revision_;
    return true;
}

void XfaPackets::Flush() const {
    if (later_.empty()) return;
    auto pending = std::move(later_);
    later_.clear();
    // The revision stays put, as it rose when the writer was queued.
    for (auto& [index, write] : pending) packets_[index].bytes = write();
}

bool XfaPackets::DeleteXFAFormH() {
    const bool had = !packets_.empty();
    packets_.clear();
    later_.clear();
    ++revision_;
    return had;
}

bool XfaPackets::GetXFAStreamInfo(uint32_t index, const char*& name, const char*& data, uint32_t& length) {
    name = nullptr;
    data = nullptr;
    length = 0;
    if (index >= packets_.size()) return false;
    Flush();
    // Sizes are checked before the copies change, so a failure keeps the
    // pointers of the previous read valid.
    const uint32_t size = CheckedCast<uint32_t>(packets_[index].bytes.size());
    lastName_ = packets_[index].name;
    lastBytes_ = packets_[index].bytes;
    if (!lastName_.empty()) name = lastName_.c_str();
    length = size;
    if (size != 0) data = lastBytes_.data();
    return true;
}

int32_t XfaPackets::XfaPacketIndex(std::string_view name) const {
    for (size_t i = 0; i < packets_.size(); ++i) {
        std::string_view stored = packets_[i].name;
        // A stored "xfa:datasets" is compared as "datasets", and "a:b:c" as "b:c".
        if (const size_t colon = stored.find(':'); colon != std::string_view::npos) stored.remove_prefix(colon + 1);
        if (dstr::SameText(stored, name)) return CheckedCast<int32_t>(i);
    }
    return -1;
}

const std::string* XfaPackets::Find(std::string_view name) const {
    const int32_t at = XfaPacketIndex(name);
    if (at < 0) return nullptr;
    // Names never wait in later_, so a miss returns without running any writer.
    Flush();
    return &packets_[static_cast<size_t>(at)].bytes;
}

}  // namespace zorva

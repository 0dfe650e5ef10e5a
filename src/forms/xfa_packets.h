#pragma once

// The XFA packets a host stored in the document: named byte blocks (the
// form's template, its data, ...) that a save lists, in order, in the /XFA
// entry of the interactive form. They belong to the document object, not to
// one output file: a reset for the next document keeps them, and opening a
// file does not fill them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

struct XfaPacket {
    std::string name;   // as given: may be empty, repeated or carry a prefix (xfa:datasets)
    std::string bytes;  // as given; normally XML, never checked
};

class XfaPackets final : public DocComponent {
public:
    explicit XfaPackets(TRuzuvAduDoc&) {}

    const std::vector<XfaPacket>& List() const {
        Flush();
        return packets_;
    }
    size_t Count() const { return packets_.size(); }

    // Appends a packet; its index.
    uint32_t AddXFAStream(std::string name, std::string bytes);
    // Replaces the bytes of an existing packet; false past the end.
    bool SetXFAStreamData(uint32_t index, std::string bytes);
    // Replaces the bytes of an existing packet by what `write` gives, called
    // only when the bytes are next read: a reader that keeps the packet as a
    // tree of its own changes it many times without writing it out each
    // time. `write` must stay callable until then, or until the packet is
    // replaced or the list emptied. False past the end.
    bool SetXFAStreamDataLater(uint32_t index, std::function<std::string()> write);
    // Empties the list; true when it held a packet.
    bool DeleteXFAFormH();
    // Copies packet `index` into the last-read copies and points the outputs
    // at them (name null when empty, data null when there are no bytes).
    // The pointers stay valid until the next read. False past the end, with
    // the outputs cleared.
    bool GetXFAStreamInfo(uint32_t index, const char*& name, const char*& data, uint32_t& length);
    // The first packet whose name, after the first ":" when it has one,
    // equals `name` in any ASCII case; -1 when none does. `name` is taken as
    // it is, prefix and all.
    int32_t XfaPacketIndex(std::string_view name) const;
    // The bytes of the packet found by that rule, or null.
    const std::string* Find(std::string_view name) const;
    // Grows with every change of the list or of a packet's bytes, so a
    // reader can keep what it parsed until the packets change.
    uint64_t Revision() const { return revision_; }

private:
    // Writes the bytes left for later.
    void Flush() const;

    mutable std::vector<XfaPacket> packets_;
    mutable std::vector<std::pair<uint32_t, std::function<std::string()>>> later_;
    uint64_t revision_ = 0;
    std::string lastName_;
    std::string lastBytes_;
};

}  // namespace zorva

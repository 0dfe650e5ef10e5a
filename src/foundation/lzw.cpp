/*
 * Packs byte strings into a variable-width LZW code stream and expands such streams again. The
 * encoder matches ever longer strings in a hash table and sends codes through a bit packer; the
 * decoder pulls codes from a bit reader and rebuilds the same dictionary from the codes alone. The
 * stream does not state its code width, so both sides must widen at the same code, which rests on
 * one shared growth test and on the exact places it is called from.
 */
#include "foundation/lzw.h"

#include <array>
#include <cstdint>
#include <memory>

namespace zorva {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
// 12 bits can express codes 0 to 4095, so the dictionary is full once nextFree reaches this value.
constexpr int kMaxCodes = 4096;
constexpr int kMinWidth = 9;
constexpr int kMaxWidth = 12;

// True when the code width must grow now that nextFree is the next free code.
bool LzwWidthGrows(int nextFree, int width, int earlyChange) {
    // At width 9 this turns true at nextFree 511 with earlyChange 1, and at 512 with 0. The 64-bit
    // arithmetic keeps an extreme earlyChange from overflowing the subtraction.
    return width < kMaxWidth && int64_t{nextFree} >= (int64_t{1} << width) - earlyChange;
}

// Most significant bit first, as the filter packs its codes.
class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}
    void Put(int code, int width) {
        // Fewer than 8 bits are left over between calls, so a 12-bit code brings the accumulator
        // to 19 bits at most.
        acc_ = (acc_ << width) | static_cast<uint32_t>(code);
        bits_ += width;
        while (bits_ >= 8) {
            bits_ -= 8;
            out_.push_back(static_cast<char>(acc_ >> bits_));
        }
        acc_ &= (1u << bits_) - 1;
    }
    // Pads the last byte with zero bits.
    void Flush() {
        // After codes 256 and 257 alone, the two bits 01 remain; shifted up by 6 they become the
        // final byte 40.
        if (bits_ > 0) out_.push_back(static_cast<char>(acc_ << (8 - bits_)));
        bits_ = 0;
        acc_ = 0;
    }

private:
    std::string& out_;
    uint32_t acc_ = 0;
    int bits_ = 0;
};

class BitReader {
public:
    explicit BitReader(std::string_view in) : in_(in) {}
    // False when the input ends inside the code.
    bool Get(int width, int& code) {
        while (bits_ < width) {
            if (pos_ >= in_.size()) return false;
            // Bits read beyond the code stay in acc_ for the next call, which may ask for another
            // width.
            acc_ = (acc_ << 8) | static_cast<uint8_t>(in_[pos_++]);
            bits_ += 8;
        }
        bits_ -= width;
        code = static_cast<int>((acc_ >> bits_) & ((1u << width) - 1));
        acc_ &= (1u << bits_) - 1;
        return true;
    }

private:
    std::string_view in_;
    size_t pos_ = 0;
    uint32_t acc_ = 0;
    int bits_ = 0;
};

// Open-addressed map from (code of a string, next byte) to the code of the
// extended string; the clear code empties it.
class LzwEncodeTable {
public:
    LzwEncodeTable() { Reset(); }
    // Clearing the keys is enough, since a code is read only after its key has matched.
    void Reset() { keys_.fill(-1); }
    int Find(int prefix, uint8_t byte) const {
        // Prefixes stay below 4096, so keys are never negative and -1 can mark a free slot. At
        // most 3838 entries (258 to 4095) share 8192 slots, so every probe ends at a free one.
        int key = prefix * 256 + byte;
        for (size_t slot = Slot(key); keys_[slot] != -1; slot = (slot + 1) % kSlots) {
            if (keys_[slot] == key) return codes_[slot];
        }
        return -1;
    }
    // Expects a pair that Find has just missed: a repeated key would land behind the first and
    // never be found.
    void Insert(int prefix, uint8_t byte, int code) {
        int key = prefix * 256 + byte;
        size_t slot = Slot(key);
        while (keys_[slot] != -1) slot = (slot + 1) % kSlots;
        keys_[slot] = key;
        codes_[slot] = static_cast<int16_t>(code);
    }

private:
    static constexpr size_t kSlots = 8192;
    // The shift keeps the top 13 bits of the 32-bit product, which is exactly the range 0 to 8191.
    static size_t Slot(int key) { return (static_cast<uint32_t>(key) * 2654435761u >> 19) % kSlots; }
    std::array<int32_t, kSlots> keys_;
    std::array<int16_t, kSlots> codes_{};
};

// The decoder's dictionary: each entry is a shorter entry plus one byte.
class LzwDecodeTable {
public:
    LzwDecodeTable() {
        for (int c = 0; c < 256; ++c) {
            prefix_[c] = -1;
            last_[c] = first_[c] = static_cast<uint8_t>(c);
            length_[c] = 1;
        }
    }
    uint8_t First(int code) const { return first_[code]; }
    size_t Length(int code) const { return length_[code]; }
    void Add(int code, int prefix, uint8_t byte) {
        prefix_[code] = static_cast<int16_t>(prefix);
        last_[code] = byte;
        // Copying the first byte and the length from the prefix spares First and Length a walk
        // along the chain.
        first_[code] = first_[prefix];
        length_[code] = static_cast<uint16_t>(length_[prefix] + 1);
    }
    // Writes the string of code into dest, which holds Length(code) bytes.
    void Spell(int code, char* dest) const {
        // Follows the prefixes from the last byte back to the first. The length ends the loop, so
        // the -1 prefix of a single byte is never used as an index.
        for (size_t i = length_[code]; i-- > 0; code = prefix_[code])
            dest[i] = static_cast<char>(last_[code]);
    }

private:
    std::array<int16_t, kMaxCodes> prefix_{};
    std::array<uint8_t, kMaxCodes> last_{};
    std::array<uint8_t, kMaxCodes> first_{};
    std::array<uint16_t, kMaxCodes> length_{};
};

}  // namespace

std::string LzwEncode(const std::string& data, int earlyChange) {
    std::string out;
    BitWriter writer(out);
    writer.Put(kClearCode, kMinWidth);
    if (data.empty()) {
        writer.Put(kEndCode, kMinWidth);
        writer.Flush();
        return out;
    }
    auto table = std::make_unique<LzwEncodeTable>();
    int width = kMinWidth;
    int nextFree = kFirstFreeCode;
    int current = static_cast<uint8_t>(data[0]);
    for (size_t i = 1; i < data.size(); ++i) {
        uint8_t byte = static_cast<uint8_t>(data[i]);
        int extended = table->Find(current, byte);
        if (extended >= 0) {
            current = extended;
            continue;
        }
        writer.Put(current, width);
        if (nextFree >= kMaxCodes) {
            // The clear code still goes out at the old width, because the decoder narrows only
            // after reading it.
            writer.Put(kClearCode, width);
            table->Reset();
            width = kMinWidth;
            nextFree = kFirstFreeCode;
        } else {
            table->Insert(current, byte, nextFree);
            // Tests the code just assigned, not the one after it: the decoder runs one entry
            // behind and holds this same number as its nextFree once it has read the code just
            // written.
            if (LzwWidthGrows(nextFree++, width, earlyChange)) ++width;
        }
        current = byte;
    }
    writer.Put(current, width);
    // The decoder makes one more entry on reading that code before it reads the
    // end code; the end code must come at the width that entry leaves.
    if (nextFree < kMaxCodes && LzwWidthGrows(nextFree, width, earlyChange)) ++width;
    writer.Put(kEndCode, width);
    writer.Flush();
    return out;
}

std::string LzwDecode(std::string_view data, int earlyChange, size_t maxOutput) {
    std::string out;
    auto table = std::make_unique<LzwDecodeTable>();
    BitReader reader(data);
    int width = kMinWidth;
    int nextFree = kFirstFreeCode;
    int previous = -1;
    int code = 0;
    while (reader.Get(width, code) && code != kEndCode) {
        if (code == kClearCode) {
            width = kMinWidth;
            nextFree = kFirstFreeCode;
            // The first code after a clear has no predecessor, so it adds no entry.
            previous = -1;
            continue;
        }
        bool known = code < nextFree;
        // The encoder may use an entry the decoder is only about to make. "aaa" is sent as 97,
        // 258: on reading 258 the decoder's nextFree is 258, and the string must be the previous
        // one plus its own first byte, "aa".
        if (!known && !(code == nextFree && previous >= 0)) break;
        size_t length = known ? table->Length(code) : table->Length(previous) + 1;
        size_t at = out.size();
        out.resize(at + length);
        if (known) {
            table->Spell(code, out.data() + at);
        } else {
            table->Spell(previous, out.data() + at);
            out.back() = static_cast<char>(table->First(previous));
        }
        // Checked after the append, so out overshoots the limit by less than one entry before it
        // is cut back.
        if (out.size() >= maxOutput) {
            out.resize(maxOutput);
            break;
        }
        if (previous >= 0 && nextFree < kMaxCodes) {
            // The new entry is the previous string plus the first byte of the current one, which
            // already stands at out[at] in both cases above.
            table->Add(nextFree++, previous, static_cast<uint8_t>(out[at]));
        }
        if (LzwWidthGrows(nextFree, width, earlyChange)) ++width;
        previous = code;
    }
    return out;
}

}  // namespace zorva

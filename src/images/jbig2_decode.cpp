#include "images/jbig2_decode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "images/image_loader.h"
#include "images/jbig2_library_calls.h"

// The decoder's header defines `inline` away for old C compilers, which
// breaks any C++ header read after it: it comes last, and the macro goes.
#include <jbig2.h>
#ifdef inline
#undef inline
#endif

namespace zorva {

namespace {

uint32_t Be32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 | static_cast<uint8_t>(s[at + 3]);
}

constexpr uint32_t kPageInformation = 48;
constexpr uint32_t kEndOfFile = 51;
constexpr uint32_t kUnknownLength = 0xFFFFFFFF;

// What the segment headers declare, read before the decoder allocates
// anything: the page's size, and whether the data ends inside a segment.
struct Declared {
    bool havePage = false;
    uint32_t width = 0;
    uint32_t height = 0;  // kUnknownLength: striped, grown as stripes end
    bool inGlobals = false;
    size_t heightAt = 0;  // where the height is written
};

// Walks the segment headers of s; a segment whose data is cut short ends
// the walk with why saying so.
void ScanSegments(const std::string& s, bool globals, Declared& page, std::string& why) {
    const size_t n = s.size();
    size_t pos = 0;
    while (n - pos >= 6) {
        const uint32_t number = Be32(s, pos);
        const uint8_t flags = static_cast<uint8_t>(s[pos + 4]);
        const uint32_t type = flags & 0x3F;
        uint64_t at = pos + 5;
        uint64_t refs = static_cast<uint8_t>(s[at]) >> 5;
        if (refs == 7) {
            if (n - at < 4) return;
            refs = Be32(s, at) & 0x1FFFFFFF;
            at += 4 + (refs + 8) / 8;
        } else {
            at += 1;
        }
        const uint64_t refSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
        at += refs * refSize + ((flags & 0x40) ? 4 : 1);
        // A header cut short is left to the decoder, which waits for more.
        if (at > n || n - at < 4) return;
        const uint32_t length = Be32(s, static_cast<size_t>(at));
        at += 4;
        // Only an immediate generic region may leave its length open; its
        // end is found by decoding, so the walk stops here.
        if (length == kUnknownLength) return;
        if (length > n - at) {
            why = std::string("JBIG2 ") + (globals ? "globals" : "data") + " ends inside segment " +
                  std::to_string(number) + " (type " + std::to_string(type) + "): " + std::to_string(length) +
                  " bytes declared, " + std::to_string(n - at) + " present";
            return;
        }
        if (type == kPageInformation && length >= 8 && !page.havePage) {
            page.havePage = true;
            page.width = Be32(s, static_cast<size_t>(at));
            page.height = Be32(s, static_cast<size_t>(at + 4));
            page.inGlobals = globals;
            page.heightAt = static_cast<size_t>(at + 4);
        }
        pos = static_cast<size_t>(at + length);
        if (type == kEndOfFile) return;
    }
}

// The decoder's allocations, counted against a cap: a hostile stream makes
// it fail instead of taking the machine's memory. Each block carries its
// size in front.
struct CappedAllocator {
    Jbig2Allocator base{};
    size_t used = 0;
    size_t cap = 0;
    bool overCap = false;
};

constexpr size_t kHeader = alignof(std::max_align_t);

void* CapAlloc(Jbig2Allocator* a, size_t size) {
    auto* self = reinterpret_cast<CappedAllocator*>(a);
    if (size > self->cap - self->used) {
        self->overCap = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    self->used += size;
    return block + kHeader;
}

void CapFree(Jbig2Allocator* a, void* p) {
    if (!p) return;
    auto* self = reinterpret_cast<CappedAllocator*>(a);
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    self->used -= size;
    std::free(block);
}

void* CapRealloc(Jbig2Allocator* a, void* p, size_t size) {
    if (!p) return CapAlloc(a, size);
    auto* self = reinterpret_cast<CappedAllocator*>(a);
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    if (size > old && size - old > self->cap - self->used) {
        self->overCap = true;
        return nullptr;
    }
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
    if (!grown) return nullptr;
    std::memcpy(grown, &size, sizeof size);
    self->used = self->used - old + size;
    return grown + kHeader;
}

// The first fatal message of the decoder, for the caller's why, and the
// first warning: a segment the decoder gives up on often says why only so.
struct Messages {
    std::string fatal;
    std::string warning;
};

void OnMessage(void* data, const char* msg, Jbig2Severity severity, uint32_t) {
    auto* m = static_cast<Messages*>(data);
    if (!msg) return;
    std::string* kept = severity == JBIG2_SEVERITY_FATAL     ? &m->fatal
                        : severity == JBIG2_SEVERITY_WARNING ? &m->warning
                                                             : nullptr;
    if (!kept || !kept->empty()) return;
    try {
        *kept = msg;
    } catch (const std::bad_alloc&) {
    }
}

// Owns the decoder's contexts so that every way out frees them, the page
// context before the shared one it refers to.
struct Contexts {
    Jbig2Ctx* page = nullptr;
    Jbig2GlobalCtx* shared = nullptr;
    Jbig2Image* image = nullptr;
    ~Contexts() {
        if (image) jbig2_release_page(page, image);
        if (page) jbig2_ctx_free(page);
        if (shared) jbig2_global_ctx_free(shared);
    }
};

bool Fail(Jbig2Page& out, std::string* why, const std::string& reason, bool* tooLarge = nullptr,
          bool large = false) {
    out = Jbig2Page{};
    if (tooLarge) *tooLarge = large;
    if (why) *why = reason;
    return false;
}

std::string Reason(const char* step, const Messages& m, const CappedAllocator& a) {
    if (a.overCap)
        return std::string("JBIG2 ") + step + " needs more than " + std::to_string(a.cap) + " bytes";
    const std::string& said = m.fatal.empty() ? m.warning : m.fatal;
    return std::string("JBIG2 ") + step + " rejected" + (said.empty() ? "" : ": " + said);
}

}  // namespace

bool DecodeJbig2(const std::string& data, const std::string& globals, Jbig2Page& out, std::string* why,
                 bool* tooLarge, uint64_t bytesWanted) {
    out = Jbig2Page{};
    if (tooLarge) *tooLarge = false;
    if (why) why->clear();
    Declared page;
    std::string cut, dataCut;
    ScanSegments(globals, true, page, cut);
    ScanSegments(data, false, page, dataCut);
    if (cut.empty()) cut = std::move(dataCut);
    if (!page.havePage) return Fail(out, why, "JBIG2 data has no page information segment");
    uint64_t rows = page.height == kUnknownLength ? 1 : page.height;
    const uint64_t stride = (uint64_t{page.width} + 7) / 8;
    // A page taller than the caller reads is decoded only as far as it
    // reads: the declared height is lowered in a copy of the segment.
    std::string trimmed;
    const std::string* in = &data;
    const std::string* shared = &globals;
    if (bytesWanted > 0 && stride > 0 && page.height != kUnknownLength) {
        const uint64_t wanted = (bytesWanted + stride - 1) / stride;
        if (wanted < rows) {
            rows = wanted;
            trimmed = page.inGlobals ? globals : data;
            for (int i = 0; i < 4; ++i)
                trimmed[page.heightAt + static_cast<size_t>(i)] =
                    static_cast<char>(rows >> (24 - 8 * i) & 0xFF);
            (page.inGlobals ? shared : in) = &trimmed;
        }
    }
    if (page.width == 0 || rows == 0 || uint64_t{page.width} * rows > kMaxDecodedPixels)
        return Fail(
            out, why,
            "JBIG2 page of " + std::to_string(page.width) + " x " +
                (page.height == kUnknownLength ? std::string("striped") : std::to_string(page.height)) +
                " pixels is beyond the limit of " + std::to_string(kMaxDecodedPixels),
            tooLarge, page.width != 0 && rows != 0);

    // Room for the page (at most the pixel limit, when striped) three times
    // over, which covers a region as large as the page and its working rows.
    const uint64_t pageBytes = page.height == kUnknownLength ? kMaxDecodedPixels / 8 : stride * rows;
    CappedAllocator alloc;
    alloc.base.alloc = CapAlloc;
    alloc.base.free = CapFree;
    alloc.base.realloc = CapRealloc;
    alloc.cap = static_cast<size_t>((uint64_t{64} << 20) + 3 * pageBytes);
    Messages messages;

    if (!Jbig2LibraryAvailable())
        return Fail(out, why, "the JBIG2 decoder (" ZORVA_JBIG2_SONAME ") could not be opened");

    Contexts c;
    if (!shared->empty()) {
        Jbig2Ctx* sharedCtx =
            jbig2_ctx_new(&alloc.base, JBIG2_OPTIONS_EMBEDDED, nullptr, OnMessage, &messages);
        if (!sharedCtx) return Fail(out, why, Reason("globals", messages, alloc), tooLarge, alloc.overCap);
        if (jbig2_data_in(sharedCtx, reinterpret_cast<const unsigned char*>(shared->data()), shared->size()) <
            0) {
            jbig2_ctx_free(sharedCtx);
            return Fail(out, why, Reason("globals", messages, alloc), tooLarge, alloc.overCap);
        }
        c.shared = jbig2_make_global_ctx(sharedCtx);
    }
    c.page = jbig2_ctx_new(&alloc.base, JBIG2_OPTIONS_EMBEDDED, c.shared, OnMessage, &messages);
    if (!c.page) return Fail(out, why, Reason("data", messages, alloc), tooLarge, alloc.overCap);
    if (jbig2_data_in(c.page, reinterpret_cast<const unsigned char*>(in->data()), in->size()) < 0)
        return Fail(out, why, Reason("data", messages, alloc), tooLarge, alloc.overCap);
    if (jbig2_complete_page(c.page) < 0)
        return Fail(out, why, Reason("data", messages, alloc), tooLarge, alloc.overCap);
    c.image = jbig2_page_out(c.page);
    if (!c.image || !c.image->data)
        return Fail(out, why, Reason("data", messages, alloc), tooLarge, alloc.overCap);
    const Jbig2Image& img = *c.image;
    const uint64_t bytes = uint64_t{img.stride} * img.height;
    if (img.width == 0 || img.height == 0 || uint64_t{img.width} * img.height > kMaxDecodedPixels ||
        img.stride < (uint64_t{img.width} + 7) / 8)
        return Fail(out, why,
                    "JBIG2 page of " + std::to_string(img.width) + " x " + std::to_string(img.height) +
                        " pixels is beyond the limit");
    out.bits.resize(static_cast<size_t>(bytes));
    for (size_t i = 0; i < out.bits.size(); ++i) out.bits[i] = static_cast<char>(~img.data[i]);
    out.width = img.width;
    out.height = img.height;
    out.stride = img.stride;
    if (why) *why = cut;
    return true;
}

}  // namespace zorva

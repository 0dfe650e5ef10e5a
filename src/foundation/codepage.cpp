/*
 * Converts text between a numbered code page and UTF-16 by driving iconv. Both public calls turn
 * the number into a converter name and open one Converter; Drain pulls the text through it where
 * output is counted or collected. Decoding is strict and gives up at the first bad sequence, while
 * encoding puts a replacement there and goes on. A complete conversion ends with a flush, without
 * which a stateful code page could lose its closing bytes.
 */
#include "foundation/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace zorva {

namespace {

constexpr size_t kIconvError = static_cast<size_t>(-1);

// "UTF-16LE" rather than "UTF-16" fixes the byte order, so iconv writes no byte order mark.
// Numbers without a case of their own are spelled out: 1250 gives "CP1250".
std::string CodePageName(uint32_t codePage) {
    switch (codePage) {
        case 0:
            return "CP1252";
        case 1200:
            return "UTF-16LE";
        case 65001:
            return "UTF-8";
        default:
            return "CP" + std::to_string(codePage);
    }
}

// One iconv descriptor, closed on every path. An unknown name leaves it
// closed: text is never silently read as some other code page.
class Converter {
public:
    Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as -1, not as null.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // iconv itself; a null `in` flushes pending output.
    size_t Run(const char** in, size_t* inLeft, char** out, size_t* outLeft) {
        // iconv moves the pointers and lowers the counts even when it stops with an error. Drain
        // and the replacement loop rely on that to resume where it stopped.
        return iconv(cd_, const_cast<char**>(in), inLeft, out, outLeft);
    }

private:
    iconv_t cd_;
};

size_t U16Length(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// The converters speak UTF-16LE; swap where the host's order differs.
void SwapUnitsOnBigEndian(char16_t* units, size_t count) {
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < count; ++i)
            units[i] = static_cast<char16_t>((units[i] >> 8) | (units[i] << 8));
    } else {
        (void)units, (void)count;
    }
}

// Runs the whole input (or, with a null `in`, the flush) through a small work
// buffer and counts or collects the output. Returns 0, or the converter's
// errno when it stops.
int Drain(Converter& conv, const char** in, size_t* inLeft, std::string* collect, size_t& produced) {
    char work[512];
    while (true) {
        char* out = work;
        size_t outLeft = sizeof work;
        const size_t r = conv.Run(in, inLeft, &out, &outLeft);
        // errno is read at once, because the append below may allocate and change it.
        const int error = r == kIconvError ? errno : 0;
        const size_t got = sizeof work - outLeft;
        produced += got;
        if (collect) collect->append(work, got);
        // E2BIG only says that the work buffer is full, so the next round continues with it empty.
        // If nothing was produced, another round would stop at the same place, so the loop ends
        // instead of spinning.
        if (error != E2BIG || got == 0) return error;
    }
}

}  // namespace

int ZorvaMultiByteToWideChar(uint32_t codePage, uint32_t /*flags*/, const char* src, int srcLen,
                             char16_t* dst, int dstCap) {
    if (!src) return 0;
    size_t inLeft = srcLen < 0 ? std::strlen(src) : static_cast<size_t>(srcLen);
    if (inLeft == 0) return 0;
    Converter conv("UTF-16LE", CodePageName(codePage));
    if (!conv.ok()) return 0;
    const char* in = src;
    if (dst && dstCap > 0) {
        // iconv counts bytes and the caller counts units: room for 10 units is 20 bytes.
        const size_t capacity = static_cast<size_t>(dstCap) * 2;
        char* out = reinterpret_cast<char*>(dst);
        size_t outLeft = capacity;
        // Too little room, a bad sequence and a cut-off last character all fail the whole call,
        // though dst may already hold the part before the stop.
        if (conv.Run(&in, &inLeft, &out, &outLeft) == kIconvError) return 0;
        if (conv.Run(nullptr, nullptr, &out, &outLeft) == kIconvError) return 0;
        const size_t units = (capacity - outLeft) / 2;
        SwapUnitsOnBigEndian(dst, units);
        return static_cast<int>(units);
    }
    size_t produced = 0;
    if (Drain(conv, &in, &inLeft, nullptr, produced) != 0) return 0;
    if (Drain(conv, nullptr, nullptr, nullptr, produced) != 0) return 0;
    return produced / 2 > INT_MAX ? 0 : static_cast<int>(produced / 2);
}

int ZorvaWideCharToMultiByte(uint32_t codePage, uint32_t /*flags*/, const char16_t* src, int srcLen,
                             char* dst, int dstCap, const char* defaultChar, int* usedDefault) {
    if (usedDefault) *usedDefault = 0;
    if (!src) return 0;
    const size_t units = srcLen < 0 ? U16Length(src) : static_cast<size_t>(srcLen);
    if (units == 0) return 0;
    const std::string target = CodePageName(codePage);
    Converter conv(target, "UTF-16LE");
    if (!conv.ok()) return 0;
    // The replacement goes straight into the output, past the converter, so it must already be in
    // the target's encoding.
    std::string replacement;
    if (target == "UTF-8") {
        replacement = "\xEF\xBF\xBD";
    } else if (target == "UTF-16LE") {
        replacement = "\xFD\xFF";
    } else {
        replacement = std::string(1, defaultChar && *defaultChar ? *defaultChar : '?');
    }

    // Declared outside the branch because `in` points into it until the conversion ends.
    std::u16string swapped;
    const char* in = reinterpret_cast<const char*>(src);
    if constexpr (std::endian::native == std::endian::big) {
        swapped.assign(src, units);
        SwapUnitsOnBigEndian(swapped.data(), swapped.size());
        in = reinterpret_cast<const char*>(swapped.data());
    }
    size_t inLeft = units * 2;
    std::string output;
    size_t produced = 0;
    bool replaced = false;
    // Each round converts up to the next unit that fails. "A", U+4E2D, "B" to Windows-1252 stops
    // with EILSEQ at the second unit, gets "?" and resumes at "B", giving the 3 bytes "A?B". Other
    // errors end the call.
    while (inLeft > 0) {
        const int error = Drain(conv, &in, &inLeft, &output, produced);
        if (error == 0) break;
        if (error != EILSEQ && error != EINVAL) return 0;
        // A unit the code page cannot hold, or half a pair: replace one unit.
        const size_t skip = std::min<size_t>(2, inLeft);
        in += skip;
        inLeft -= skip;
        output += replacement;
        replaced = true;
    }
    if (Drain(conv, nullptr, nullptr, &output, produced) != 0) return 0;
    if (output.size() > INT_MAX) return 0;
    // Set before the capacity check, so a call that returns 0 for lack of room still tells whether
    // units were replaced.
    if (usedDefault) *usedDefault = replaced ? 1 : 0;
    if (dst && dstCap > 0) {
        if (output.size() > static_cast<size_t>(dstCap)) return 0;
        std::memcpy(dst, output.data(), output.size());
    }
    return static_cast<int>(output.size());
}

}  // namespace zorva

// Output intents.

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "capi/output_intent_file.h"
#include "document/error_codes.h"
#include "foundation/utf8_files.h"
#include "save/conformance.h"
#include "save/output_intents.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Adds ICC profiles to a document as output intents and deletes them again. A profile from a file
// is read whole into memory and then takes the same way as one from a buffer: AddIntent checks it,
// finds its description through the tag table and hands both to AddOutputIntentH. ICC numbers are
// big-endian, so they are put together byte by byte, whatever the host's byte order or the
// alignment. A profile without a readable description is still added, with an empty condition
// text. A failed addition gives -1.
uint32_t BE32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Cuts the text at its first NUL, then strips blanks from both ends: " sRGB \n" becomes "sRGB".
// Without a NUL, find gives npos and substr keeps the whole text.
std::string Trimmed(std::string text) {
    text = text.substr(0, text.find('\0'));
    const char* blanks = " \t\n\r";
    const size_t first = text.find_first_not_of(blanks);
    // Text of blanks only has to leave here, because substr throws when it is asked to start at
    // npos.
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Text of a "desc" (ASCII) or "mluc" (first record, UTF-16BE) tag.
std::string TagText(const uint8_t* tag, uint32_t tagSize) {
    if (std::memcmp(tag, "desc", 4) == 0) {
        const uint32_t count = BE32(tag + 8);
        // The count includes the closing NUL, so "sRGB" is stored with 5 and yields 4 characters;
        // below 2 there is no text. The caller guarantees a tagSize of at least 12, so the
        // subtraction cannot wrap.
        if (count < 2 || count > tagSize - 12) return std::string();
        return std::string(reinterpret_cast<const char*>(tag + 12), count - 1);
    }
    if (std::memcmp(tag, "mluc", 4) == 0) {
        // 28 bytes are the 16 of the tag's head plus the 12 of the first record, whose length and
        // offset are read next.
        if (tagSize < 28 || BE32(tag + 8) == 0) return std::string();
        const uint32_t length = BE32(tag + 20);
        const uint32_t offset = BE32(tag + 24);
        // Compared by subtraction because offset + length can wrap in 32 bits: 0xFFFFFFF0 + 0x20
        // gives 0x10 and would look valid.
        if (length < 2 || offset > tagSize || tagSize - offset < length) return std::string();
        std::string text;
        // The condition i + 1 < length drops an odd last byte. Units from 128 up turn into '?', so
        // a surrogate pair leaves two of them.
        for (uint32_t i = 0; i + 1 < length; i += 2) {
            const uint32_t unit = (uint32_t{tag[offset + i]} << 8) | tag[offset + i + 1];
            text.push_back(unit < 128 ? static_cast<char>(unit) : '?');
        }
        return text;
    }
    return std::string();
}

// The output condition: the profile's description, read through the tag table.
std::string ProfileDescription(const uint8_t* bytes, uint32_t size) {
    if (size < 132) return std::string();
    const uint32_t count = BE32(bytes + 128);
    // The 12ull makes the product 64 bits wide before the comparison. A table with one entry needs
    // 132 + 12 = 144 bytes.
    if (count < 1 || count > 4096 || size < 132 + 12ull * count) return std::string();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + 132 + 12 * i;
        // The first "desc" entry decides: if its data is out of bounds or unreadable, no later
        // entry is tried.
        if (std::memcmp(entry, "desc", 4) != 0) continue;
        const uint32_t offset = BE32(entry + 4);
        const uint32_t tagSize = BE32(entry + 8);
        // The minimum of 12 is what TagText relies on when it reads the type and the number at
        // offset 8 without a check of its own.
        if (tagSize < 12 || offset > size || size - offset < tagSize) return std::string();
        return Trimmed(TagText(bytes + offset, tagSize));
    }
    return std::string();
}

int32_t AddIntent(TRuzuvAduDoc& doc, std::string_view op, const uint8_t* bytes, uint32_t size) {
    // Anything but an ICC profile would make every reader reject the intent.
    const auto length = TryCast<int32_t>(size);
    // Null and size are tested first, since the signature is read at bytes 36 to 39. The cast
    // refuses sizes above 2147483647, because the length is passed on as a signed number.
    if (!bytes || size < 132 || !length || std::memcmp(bytes + 36, "acsp", 4) != 0) {
        Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "The data is no ICC profile!");
        return -1;
    }
    return AddOutputIntentH(doc, bytes, *length, IccHeaderComponents(bytes, size),
                            ProfileDescription(bytes, size));
}

}  // namespace

int32_t zorva::AddOutputIntentFromFile(TRuzuvAduDoc& doc, std::string_view op, const std::string& name) {
    if (name.empty()) {
        Refuse(doc, kErrNullString, kErrClassArgument, op, "The file name must not be empty!");
        return -1;
    }
    // Regular files only: a FIFO or a device would block or never end.
    std::string bytes;
    // Cleared so that a value left by some earlier call cannot end up in the reason.
    errno = 0;
    const FileReadStatus status = ReadRegularFile(name, bytes);
    if (status != FileReadStatus::kOk) {
        // Saved at once, because building the message may itself change errno.
        const int error = errno;
        Refuse(doc, kErrCannotOpenFile, kErrClassFile, op,
               FileReadReason(status, name, kNoFileSizeLimit, error) + "!");
        return -1;
    }
    const auto size = TryCast<uint32_t>(bytes.size());
    if (!size || *size == 0) {
        Refuse(doc, kErrInvalidValue, kErrClassArgument, op, name + " is empty!");
        return -1;
    }
    return AddIntent(doc, op, reinterpret_cast<const uint8_t*>(bytes.data()), *size);
}

namespace {

template <class C>
int32_t AddIntentFromFile(void* pdf, const C* path) {
    // A null path is turned into an empty name, so both cases get the same refusal in
    // AddOutputIntentFromFile.
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        return AddOutputIntentFromFile(doc, "AddOutputIntent", path ? Utf8Text(path) : std::string());
    });
}

}  // namespace

ZORVA_API int32_t pdfAddOutputIntentEx(void* pdf, const uint8_t* buffer, uint32_t bufSize) {
    return WithDoc(pdf, -1,
                   [&](TRuzuvAduDoc& doc) { return AddIntent(doc, "AddOutputIntentEx", buffer, bufSize); });
}

ZORVA_API int32_t pdfAddOutputIntentA(void* pdf, const char* iccFile) {
    return AddIntentFromFile(pdf, iccFile);
}

ZORVA_API int32_t pdfAddOutputIntentW(void* pdf, const uint16_t* iccFile) {
    return AddIntentFromFile(pdf, iccFile);
}

ZORVA_API int32_t pdfDeleteOutputIntent(void* pdf, int32_t index) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        const int32_t left = DeleteOutputIntentH(doc, index);
        // Only a negative result is a failure; 0 is passed to the host as a valid answer.
        if (left < 0)
            Refuse(doc, kErrInvalidValue, kErrClassArgument, "DeleteOutputIntent",
                   "There is no output intent " + std::to_string(index) + "!");
        return left;
    });
}

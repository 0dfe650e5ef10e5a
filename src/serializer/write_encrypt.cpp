/*
 * Sets up the encryption of a save, seals data on its way to the file and describes the method in
 * the encryption dictionary. InitSaveEncryption fills a PdfCryptState from the document's
 * settings, and the later steps only read it. Bytes are then sealed whole through
 * SaveCryptCallback or in chunks through a sealing stream, and BuildEncryptDict writes the entries
 * from which a reader checks a password and finds the key. In the state, algorithm 3 is AES-256, 2
 * is AES-128 and lower values are RC4. A sealing stream must be closed, or its last bytes stay in
 * the buffer.
 */
#include "serializer/write_encrypt.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "document/doc.h"
#include "document/save_encryption.h"
#include "foundation/aes_block.h"
#include "foundation/md5.h"
#include "foundation/rc4.h"

namespace zorva {

namespace {

// Codes 4 and 5 are AES-256 at revision 6; the others go to the handler of
// revisions 2 to 4, which knows 0 to 3.
bool HandlerInit(PdfCryptState& state, int32_t keyLen, const std::string& userPwd,
                 const std::string& ownerPwd, int32_t permissions, const std::string& fileId) {
    if (keyLen == 4 || keyLen == 5) return CryptInitAES256(state, userPwd, ownerPwd, permissions, 6);
    return CryptInit(state, keyLen, userPwd, ownerPwd, permissions, fileId);
}

// Null selects HandlerInit. Atomic, so that it can be set while another thread reads it.
std::atomic<SaveCryptInitFn> gInitFn{nullptr};

// The key of one object: the file key for AES-256, else the file key with
// the object's number and generation (and the AES salt) hashed.
std::string ObjectKeyOf(const PdfCryptState& state, uint32_t objNum, uint16_t gen) {
    if (state.algorithm == 3) return state.fileKey;
    // The clamp bounds the key part to 16 bytes, and the resize fills a shorter file key with
    // zeros so that the hash input has a fixed length.
    const size_t n = static_cast<size_t>(std::clamp(state.keyLength, 0, 16));
    std::string k = state.fileKey.substr(0, n);
    k.resize(n, '\0');
    // Low byte first, three bytes of the number and two of the generation: object 258 adds 02 01
    // 00.
    for (int i = 0; i < 3; ++i) k += static_cast<char>((objNum >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i) k += static_cast<char>((gen >> (8 * i)) & 0xFF);
    if (state.algorithm == 2) k += "sAlT";
    // The key is five bytes longer than the file key, up to the 16 that MD5 yields: 5 bytes give
    // 10, and 16 stay 16.
    return MD5Hash(k).substr(0, std::min<size_t>(n + 5, 16));
}

class SealingStream final : public IPdfStream {
public:
    SealingStream(const PdfCryptState& state, uint32_t objNum, uint16_t gen, IPtr<IPdfStream> out)
        : out_(std::move(out)), aes_(state.algorithm >= 2) {
        const std::string key = ObjectKeyOf(state, objNum, gen);
        if (aes_) {
            if (!aesKey_.Expand(reinterpret_cast<const uint8_t*>(key.data()), key.size()))
                throw std::runtime_error("The encryption could not be set up!");
            const std::string iv = RandomIV();
            std::memcpy(chain_, iv.data(), sizeof chain_);
            // The initialisation vector goes out unencrypted ahead of the data, because the reader
            // needs it to decrypt the first block.
            Emit(chain_, sizeof chain_);
        } else {
            RC4Init(rc4_, key);
        }
    }

    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* src, size_t n) override {
        const auto* p = static_cast<const uint8_t*>(src);
        for (size_t left = n; left > 0;) {
            // Data is copied because sealing works in place and the caller's bytes are const. A
            // full chunk is sealed at once, so there is room for at least one byte at the start of
            // each round.
            const size_t step = std::min(left, kChunk - held_);
            std::memcpy(buffer_ + held_, p, step);
            held_ += step;
            p += step;
            left -= step;
            if (held_ == kChunk) Seal(false);
        }
        return n;
    }
    int64_t Seek(int64_t, SeekOrigin) override { return Tell(); }
    // Counts the bytes passed on, not those taken in, so it lags behind Write until Close.
    int64_t Tell() override { return static_cast<int64_t>(written_); }
    int64_t Size() override { return Tell(); }
    void Close() override {
        // A second Close must not seal again, as AES would append another padding block. The
        // stream beneath is left open for the caller.
        if (closed_) return;
        closed_ = true;
        Seal(true);
    }

private:
    // The held bytes sealed and passed on; AES keeps back what does not fill
    // a block, and pads at the end as the whole-data form does.
    void Seal(bool last) {
        size_t take = held_;
        if (aes_) {
            if (last) {
                // Padding is 1 to 16 bytes, each holding the count. With 20 bytes held, 12 are
                // added and 32 sealed; with 32 held, a whole block of 16 is added, so the reader
                // can always strip it.
                const size_t pad = 16 - held_ % 16;
                std::memset(buffer_ + held_, static_cast<int>(pad), pad);
                take = held_ + pad;
            } else {
                take = held_ - held_ % 16;
            }
            aesKey_.CbcEncrypt(buffer_, buffer_, take, chain_);
            // The last sealed block becomes the vector for the next call, which joins the chunks
            // into one CBC chain.
            if (take > 0) std::memcpy(chain_, buffer_ + take - 16, sizeof chain_);
        } else {
            RC4Process(rc4_, buffer_, static_cast<int>(take));
        }
        Emit(buffer_, take);
        // With padding, take exceeds held_, and a plain subtraction would wrap the unsigned count.
        held_ -= std::min(held_, take);
        if (held_ > 0) std::memmove(buffer_, buffer_ + take, held_);
    }
    void Emit(const uint8_t* p, size_t n) {
        if (n == 0) return;
        out_->Write(p, n);
        written_ += n;
    }

    static constexpr size_t kChunk = size_t{64} << 10;
    IPtr<IPdfStream> out_;
    bool aes_;
    AesKey aesKey_;
    RC4State rc4_{};
    uint8_t chain_[16] = {};
    // A chunk and room for the last block's padding.
    uint8_t buffer_[kChunk + 16];
    size_t held_ = 0;
    uint64_t written_ = 0;
    bool closed_ = false;
};

IPtr<IPdfDict> CryptFilters(int32_t keyBytes, const char* method) {
    IPtr<IPdfDict> stdCF = PdfDict();
    stdCF->Put("AuthEvent", PdfNameObj("DocOpen"));
    stdCF->Put("CFM", PdfNameObj(method));
    // In bytes here, while /Length of the encryption dictionary itself is in bits.
    stdCF->Put("Length", PdfInt(keyBytes));
    IPtr<IPdfDict> cf = PdfDict();
    cf->Put("StdCF", stdCF);
    return cf;
}

}  // namespace

void SetSaveCryptInitForTest(SaveCryptInitFn fn) { gInitFn.store(fn); }

IPtr<IPdfStream> NewSealingStream(const PdfCryptState& state, uint32_t objNum, uint16_t gen,
                                  IPtr<IPdfStream> out) {
    return IPtr<IPdfStream>(new SealingStream(state, objNum, gen, std::move(out)));
}

// False means that no encryption was asked for; a failed setup throws, so the caller cannot
// mistake one for the other.
bool InitSaveEncryption(const TRuzuvAduDoc& doc, PdfCryptState& state) {
    const SaveEncryptionSettings& s = doc.Part<SaveEncryption>().settings;
    if (!s.enabled) return false;
    // No file goes out unencrypted against the host's wish.
    if (!KeyLenKnown(s.keyLen)) throw std::runtime_error("Invalid key length code!");
    // Without an owner password the user password serves as both.
    const std::string& owner = s.ownerPwd.empty() ? s.userPwd : s.ownerPwd;
    // Loaded once, so that the test for null and the call see the same pointer.
    const SaveCryptInitFn init = gInitFn.load();
    const bool ok =
        (init ? init : HandlerInit)(state, s.keyLen, s.userPwd, owner, s.permissions, doc.content.fileId);
    if (!ok || !state.ready) throw std::runtime_error("The encryption could not be set up!");
    return true;
}

// The context must point to the PdfCryptState that InitSaveEncryption filled, and it has to
// outlive the writer that holds it.
std::string SaveCryptCallback(void* ctx, const std::string& bytes, uint32_t objNum, uint16_t gen) {
    return CryptEncryptStream(*static_cast<const PdfCryptState*>(ctx), bytes, objNum, gen);
}

IPtr<IPdfDict> BuildEncryptDict(const PdfCryptState& state) {
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("Filter", PdfNameObj("Standard"));
    dict->Put("V", PdfInt(state.version));
    dict->Put("R", PdfInt(state.revision));
    dict->Put("O", PdfHexStr(state.ownerEntry));
    dict->Put("U", PdfHexStr(state.userEntry));
    dict->Put("P", PdfInt(state.permissions));
    // Bytes to bits: a 16-byte key is written as 128.
    if (state.revision >= 3) dict->Put("Length", PdfInt(static_cast<int64_t>(state.keyLength) * 8));
    if (state.algorithm == 2) {
        dict->Put("CF", CryptFilters(16, "AESV2"));
    } else if (state.algorithm == 3) {
        dict->Put("UE", PdfHexStr(state.userKeyEntry));
        dict->Put("OE", PdfHexStr(state.ownerKeyEntry));
        dict->Put("Perms", PdfHexStr(state.permsEntry));
        dict->Put("CF", CryptFilters(32, "AESV3"));
    }
    // Streams and strings both name the one filter defined in /CF. RC4 has no such dictionary
    // here, so it gets neither entry.
    if (state.algorithm == 2 || state.algorithm == 3) {
        dict->Put("StmF", PdfNameObj("StdCF"));
        dict->Put("StrF", PdfNameObj("StdCF"));
    }
    return dict;
}

}  // namespace zorva

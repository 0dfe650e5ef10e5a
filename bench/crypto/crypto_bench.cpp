// AES-CBC throughput of the engine's own cipher (compare with
// `openssl speed -evp aes-256-cbc`, run by hand on the same machine) and the
// cost of one password test against a revision-5 and a revision-6 file.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "foundation/aes_block.h"
#include "foundation/crypto_aes.h"

namespace {

const std::string& Data() {
    static const std::string data = [] {
        std::mt19937 gen(7);
        std::string s(1u << 20, '\0');
        for (char& c : s) c = static_cast<char>(gen() & 0xFF);
        return s;
    }();
    return data;
}

std::string Key(size_t n) { return Data().substr(100, n); }
const std::string kIV = "0123456789abcdef";

void BM_AesCbcEncrypt(benchmark::State& state) {
    const std::string key = Key(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(zorva::AesCbcEncrypt(Data(), key, kIV));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Data().size()));
}
BENCHMARK(BM_AesCbcEncrypt)->Arg(16)->Arg(32);

void BM_AesCbcDecrypt(benchmark::State& state) {
    const std::string key = Key(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(zorva::AesCbcDecrypt(Data(), key, kIV));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Data().size()));
}
BENCHMARK(BM_AesCbcDecrypt)->Arg(16)->Arg(32);

// The portable tables, as processors without AES instructions run them.
void BM_AesCbcEncryptPortable(benchmark::State& state) {
    const std::string key = Key(static_cast<size_t>(state.range(0)));
    zorva::aes_detail::ForcePortableAes(true);
    for (auto _ : state) benchmark::DoNotOptimize(zorva::AesCbcEncrypt(Data(), key, kIV));
    zorva::aes_detail::ForcePortableAes(false);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Data().size()));
}
BENCHMARK(BM_AesCbcEncryptPortable)->Arg(16)->Arg(32);

// A whole stream as the writer seals it with an AES-256 file key: random IV, padding, CBC.
void BM_SealStreamAes256(benchmark::State& state) {
    zorva::PdfCryptState crypt;
    zorva::CryptInitAES256(crypt, "user", "owner", -4, 6);
    for (auto _ : state) benchmark::DoNotOptimize(zorva::CryptEncryptStream(crypt, Data(), 1, 0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Data().size()));
}
BENCHMARK(BM_SealStreamAes256);

// One user-password test as opening a file costs it (a wrong password costs two).
void BM_PasswordTest(benchmark::State& state) {
    const auto revision = static_cast<int32_t>(state.range(0));
    zorva::PdfCryptState crypt;
    zorva::CryptInitAES256(crypt, "user", "owner", -4, revision);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            zorva::CryptTestAES256(crypt.ownerEntry, crypt.userEntry, "user", revision, false));
}
BENCHMARK(BM_PasswordTest)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace

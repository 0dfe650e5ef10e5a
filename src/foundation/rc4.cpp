/*
 * Applies the RC4 stream cipher in two steps on a caller's state: a key schedule fills the
 * permutation and clears both indices, then a generator advances them while XORing bytes in place.
 * The public functions adapt argument types and check pointers before reaching these steps. A
 * state has to go through the schedule before it is streamed.
 */
#include "foundation/rc4.h"

#include <utility>

namespace zorva {

namespace {

void Schedule(RC4State& state, const uint8_t* key, size_t keyLength) {
    for (int n = 0; n < 256; ++n) state.s[n] = static_cast<uint8_t>(n);
    uint8_t j = 0;
    for (size_t n = 0; n < 256; ++n) {
        // A zero key length adds 0 and so also avoids a modulo by zero. The cast wraps j to
        // 0..255, the size of the permutation.
        j = static_cast<uint8_t>(j + state.s[n] + (keyLength > 0 ? key[n % keyLength] : 0));
        std::swap(state.s[n], state.s[j]);
    }
    state.i = 0;
    state.j = 0;
}

void Stream(RC4State& state, uint8_t* buffer, size_t length) {
    uint8_t i = state.i;
    uint8_t j = state.j;
    for (size_t n = 0; n < length; ++n) {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + state.s[i]);
        std::swap(state.s[i], state.s[j]);
        buffer[n] ^= state.s[static_cast<uint8_t>(state.s[i] + state.s[j])];
    }
    // The indices are stored back so that the next call goes on with the following key stream
    // byte.
    state.i = i;
    state.j = j;
}

}  // namespace

void RC4Init(RC4State& state, const std::string& key) {
    Schedule(state, reinterpret_cast<const uint8_t*>(key.data()), key.size());
}

void RC4InitPtr(RC4State& state, const void* key, int keyLength) {
    size_t length = key && keyLength > 0 ? static_cast<size_t>(keyLength) : 0;
    Schedule(state, static_cast<const uint8_t*>(key), length);
}

void RC4Process(RC4State& state, uint8_t* buffer, int length) {
    if (buffer && length > 0) Stream(state, buffer, static_cast<size_t>(length));
}

std::string RC4Crypt(const std::string& data, const std::string& key) {
    RC4State state;
    RC4Init(state, key);
    std::string out = data;
    Stream(state, reinterpret_cast<uint8_t*>(out.data()), out.size());
    return out;
}

std::string RC4CryptPtr(const void* data, int dataLength, const void* key, int keyLength) {
    if (!data || dataLength <= 0) return {};
    RC4State state;
    RC4InitPtr(state, key, keyLength);
    std::string out(static_cast<const char*>(data), static_cast<size_t>(dataLength));
    Stream(state, reinterpret_cast<uint8_t*>(out.data()), out.size());
    return out;
}

}  // namespace zorva

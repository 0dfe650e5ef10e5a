#pragma once

#include <cstdint>
#include <string>

namespace zorva {

// RC4 key stream state: the permutation and the two stream indices. Plain data
// owned by the caller; one state must not be used by two threads at once.
struct RC4State {
    uint8_t s[256];
    uint8_t i;
    uint8_t j;
};

// Runs the key schedule for key (any length; only the first 256 bytes count).
void RC4Init(RC4State& state, const std::string& key);

// As RC4Init for keyLength bytes at key; a null key or a length of 0 or less is an empty key.
void RC4InitPtr(RC4State& state, const void* key, int keyLength);

// XORs the next length bytes of the key stream into buffer in place; successive
// calls continue one stream. Nothing happens for a null buffer or length <= 0.
void RC4Process(RC4State& state, uint8_t* buffer, int length);

// data XOR the key stream of key: encrypts and decrypts alike.
std::string RC4Crypt(const std::string& data, const std::string& key);

// As RC4Crypt for pointers; a null data pointer gives an empty result.
std::string RC4CryptPtr(const void* data, int dataLength, const void* key, int keyLength);

}  // namespace zorva

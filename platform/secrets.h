// The per-user secret that protects remembered passwords: a random 32-byte
// key in a 0600 file under $XDG_CONFIG_HOME/vl/ (made on first use), with
// authenticated encryption (ChaCha20-Poly1305, a fresh random nonce per
// value). Protected values are Base64 text, safe in a line-based file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Encrypts `plain`; `context` (e.g. the key's name) is bound to the value,
// so it cannot be moved to another key. nullopt when no key is available.
std::optional<std::string> ProtectSecret(std::string_view plain, std::string_view context);
// Decrypts a value made by ProtectSecret with the same context; nullopt
// when it was tampered with, made with another key, or is not such a value.
std::optional<std::string> UnprotectSecret(std::string_view stored, std::string_view context);

// Fills `out` with bytes from the system's random source; false when it
// cannot be read.
bool FillRandomBytes(uint8_t* out, size_t size);

// Tests only: use `key` instead of the key file; null goes back to the file.
void SetSecretKeyForTesting(const std::array<uint8_t, 32>* key);

}  // namespace platform

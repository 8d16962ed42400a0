// The connection constants as settings: read from the login configuration
// and used by the transport.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The constants both ends of a connection must agree on. They come from the
// login configuration; a constant that was never given (or was given out of
// range) is unset and counts as 0, so a server with other values sees
// garbage.
struct CipherSettings {
  std::optional<uint16_t> d1, d2, d3, d4;  // login-key derivation
  std::optional<uint32_t> e;               // keystream key personalisation
  std::optional<uint32_t> f, g, h;         // login-key stepping feedback
  // The 16 bytes the game server expects its text probe's answer to be
  // scrambled with ("ProbeScramble", 32 hexadecimal digits).
  std::optional<std::array<uint8_t, 16>> probeScramble;
};

inline constexpr std::string_view kProbeScrambleKey = "ProbeScramble";
// Exactly 32 hexadecimal digits (blanks around them allowed), else nullopt.
std::optional<std::array<uint8_t, 16>> ParseProbeScramble(std::string_view text);

// The constants the client runs with, filled from the login configuration
// (global keys only, so a file a server pushes can never set them).
extern CipherSettings g_CipherSettings;

// The configuration keys, in the order d1, d2, d3, d4, e, f, g, h.
inline constexpr std::array<std::string_view, 8> kCipherSettingKeys = {
    "CipherD1", "CipherD2", "CipherD3", "CipherD4",
    "CipherE",  "CipherF",  "CipherG",  "CipherH"};

// A value: decimal digits, or "0x"/"0X" and hexadecimal digits, with blanks
// around it allowed. Anything else, or a value above `maxValue`, is nullopt.
std::optional<uint32_t> ParseCipherConstant(std::string_view text, uint32_t maxValue);

// Applies one configuration line. Returns false when `key` (matched ignoring
// case) is not one of kCipherSettingKeys; a value that does not parse, or
// that is out of range (D1-D4 16-bit, E-H 32-bit), leaves that key unset.
bool ApplyCipherSetting(CipherSettings& settings, std::string_view key, std::string_view value);

// The keys still unset, comma-separated ("" when every constant is set).
std::string UnsetCipherSettings(const CipherSettings& settings);

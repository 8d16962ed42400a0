// Rewrites a file so that a crash or a full disk never leaves it half
// written: the new bytes go to a temporary file beside it, which is flushed
// to disk and then renamed over the old one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// `path` is a client path (either separator, any letter case). Returns true
// when the file now holds exactly `bytes`; on failure the old file is left
// as it was.
bool SafeRewriteFile(std::string_view path, std::span<const uint8_t> bytes);
bool SafeRewriteFile(std::string_view path, std::string_view text);

// The credits file "credits.dat": commands, text lines and songs.
#include <cstddef>
#include <cstdint>
#include <span>

#include "frontend/credits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t colour = g_CreditsDefaultColour, font = g_CreditsDefaultFont;
  CCreditsScreen credits;
  const bool loaded = credits.LoadFrom(std::span<const uint8_t>(data, size));
  // Every line comes from at least one byte or line end of the input, and
  // the playlist never passes its room.
  if (loaded && credits.lines.size() > size + 1) __builtin_trap();
  if (credits.playlist.Count() > SongPlaylist::kCapacity) __builtin_trap();
  g_CreditsDefaultColour = colour;
  g_CreditsDefaultFont = font;
  return 0;
}

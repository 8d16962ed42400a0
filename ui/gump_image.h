// The rectangle and 16-bit image types every drawing function shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Right and bottom are exclusive.
struct GumpRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const GumpRect&, const GumpRect&) = default;
};

// A 16-bit picture, rows following each other directly; pixel 0 is
// transparent for the blitters that skip transparent pixels.
struct GumpImage {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint16_t> pixels;

  GumpImage() = default;
  GumpImage(uint16_t w, uint16_t h, uint16_t fill = 0)
      : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint16_t* Row(int y) { return pixels.data() + size_t(y) * width; }
  const uint16_t* Row(int y) const { return pixels.data() + size_t(y) * width; }
  uint16_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
  uint16_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

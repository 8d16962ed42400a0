// Damage numbers: a number that rises from a mobile's head for a second and
// a half when the server reports damage.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "ui/gump.h"

class CDamageNumberGump : public CGump {
 public:
  CDamageNumberGump(uint32_t serial, int32_t amount, int32_t hue);
  ~CDamageNumberGump() override;
  void Draw(const GumpRect& rect) override;
  bool IsDamageNumberGump() const override { return true; }
  bool IsDisposable() const override { return true; }
  bool HasTransparentPixels() const override { return true; }
  void UpdateAnchor();
  void UpdatePosition();

  uint32_t mobileSerial = 0;
  uint32_t created = 0, expires = 0, translucentFrom = 0, lastUpdate = 0;
  int32_t anchorX = 0, anchorY = 0;
  bool translucent = false;
  std::string text;
  int32_t hue = 0;
  int32_t font = 3;
  float riseFactor = 1.2f;
  float rise = 0;
  int32_t stackOffset = 0;
};

// Packet 0x0B (id first): u32 serial, u16 amount.
void ShowDamageNumber(std::span<const uint8_t> packet);
// Subcommand 0x22 of 0xBF (its body): u8 ignored, u32 serial, u8 amount.
void ShowDamageNumberExtended(std::span<const uint8_t> body);
// Live numbers, oldest first.
size_t DamageNumberCount();

// A character's profile: the title, the text the server fixes and the
// biography, which the player edits in place on their own profile and
// which goes back to the server when the window closes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "ui/gump.h"

class CThumbGump;

// The texts of a profile reply, cut to the window's buffers.
struct ProfileReply {
  uint32_t serial = 0;
  std::u16string title;
  std::u16string staticText;
  std::u16string biography;
};
// Reads a 0xB8 reply (header included); false when the serial is missing.
// The title is read up to its NUL or the packet's end, at most 1023 bytes
// kept, without control characters; each UTF-16 text (big-endian) up to its
// 0 unit or the packet's end, at most 1023 units kept, without control
// characters other than CR (the line break).
bool ReadProfileReply(std::span<const uint8_t> packet, ProfileReply& out);

class CProfileGump : public CGump {
 public:
  static constexpr size_t kTextUnits = 1023;
  // The keyboard adds a unit only while the text holds at most this many.
  static constexpr size_t kMaxTypedUnits = 510;
  static constexpr int32_t kMinimumHeight = 300;
  static constexpr uint16_t kTextColour = 0x0860;

  CProfileGump(std::u16string_view title, std::u16string_view staticText,
               std::u16string_view biography, bool editable, uint32_t serial);
  ~CProfileGump() override;

  // Stops editing and redraws; the focus release (ReleaseFocus) calls it.
  void EndTextEntry();
  void Redraw();

  uint32_t serial = 0;
  bool editable = false;
  std::u16string title, staticText, biography, originalBiography;
  int32_t caret = 0;
  bool editing = false;
  int32_t scroll = 0;
  int32_t maxScroll = 0;
  CThumbGump* thumb = nullptr;
  int32_t held = 0;
  uint32_t pressTime = 0;
  int32_t clickState = 0;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
  void Resize(int32_t width, int32_t height, int32_t mode) override;
  void HandleKey(int32_t key) override;
  bool IsProfileGump() const override { return true; }

 private:
  // One pass of the drawing; false when the scroll changed and the
  // drawing must start again.
  bool DrawPass();
};

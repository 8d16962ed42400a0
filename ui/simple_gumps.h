// Three small gumps: a picture (CDumbGump), a picture with text for signs
// (CSignGump) and the modal message box with one button (CWaitingGump).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/gump.h"

class CButtonGump;

class CDumbGump : public CGump {
 public:
  // One cleared frame image of width x height; `pixels` (width x height, or
  // null) is copied into it and gump art `gumpArt` (unless -1) drawn over.
  CDumbGump(int32_t x, int32_t y, int32_t ignored, int32_t width, int32_t height,
            int32_t staticArtId, const uint16_t* pixels, int32_t gumpArt);
  ~CDumbGump() override;

  // Set: the static art is drawn instead of the image.
  int32_t drawStaticArt = 0;
  // Set: the image is drawn translucent.
  int32_t translucent = 0;
  int32_t staticArtId = 0;
  // Kept for the weather particles, which live in dumb gumps.
  int32_t particleLife = 0;
  int32_t particleStepX = 0;
  int32_t particleStepY = 0;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t, int32_t) override { return false; }
  bool IsDisposable() const override { return false; }
};

class CSignGump : public CGump {
 public:
  // The art with `text` wrapped into its item area; the first text is not
  // shown.
  CSignGump(int32_t x, int32_t y, int32_t artId, std::string_view ignoredText,
            std::string_view text, CWorldObject* owner);
  ~CSignGump() override;

  int32_t dragging = 0;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  // Destroys the sign.
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  bool IsSignGump() const override { return true; }
};

// The longest texts a box keeps: 1023 bytes of 8-bit text, or 511 UTF-16
// units (never half of a surrogate pair).
inline constexpr size_t kWaitingTextBytes = 1023;
inline constexpr size_t kWaitingTextUnits = 511;

class CWaitingGump : public CGump {
 public:
  // `text` is NUL-terminated 8-bit text, or UTF-16 with `unicode` set; x and
  // y are not used (the box centres itself). Takes the keyboard focus.
  CWaitingGump(int32_t x, int32_t y, const void* text, CGump* owner, int32_t busy, int32_t large,
               int32_t logOut, int32_t unicode, int32_t framed);
  ~CWaitingGump() override;

  int32_t dragging = 0;
  int32_t large = 0;
  int32_t logOut = 0;
  std::string narrowText;
  std::u16string wideText;
  // Shown again when the box is confirmed.
  GumpHandle ownerGump;
  // Gets the focus back when the box goes.
  GumpHandle previousFocus;
  int32_t busy = 0;
  uint8_t unicode = 0;

  // The OK button, null once it is gone.
  CButtonGump* Button() const;
  // The text as UTF-8, whichever form it is kept in.
  std::string TextUtf8() const;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  // Enter confirms the box through its button's current callback.
  void HandleKey(int32_t key) override;
  bool IsViewportRelative() const override { return true; }
  bool IsDisposable() const override { return false; }
  bool IsWaitingGump() const override { return true; }

 private:
  GumpHandle button_;
};

// The base class of every window and control. Only the part the main
// window's message handling uses is declared so far.
#pragma once

#include <cstdint>

class CGump {
 public:
  CGump();
  virtual ~CGump();
  CGump(const CGump&) = delete;
  CGump& operator=(const CGump&) = delete;

  // The window this control belongs to; null for a top-level gump.
  CGump* parent = nullptr;

  // A key for the focused gump: a character, 8 Backspace, 9 Tab, 13 Enter,
  // 27 Escape, or 0xE000 plus the virtual-key code of a navigation key.
  virtual void HandleKey(int32_t key);
  // One of this gump's controls changed.
  virtual void HandleChildChanged(CGump* child);
  // Kind queries: false here, true only in the class they name.
  virtual bool IsInputControl() const;
  virtual bool IsUnicodeInputControl() const;
  virtual bool IsOptionsGump() const;

  // Moves a window back onto the game area.
  void ClampToScreen();
  // Moves the gump to the head of its list.
  void BringToFront(int32_t fromChild);
};

// The gump that holds the keyboard focus, or none.
extern CGump* FocusedGump;

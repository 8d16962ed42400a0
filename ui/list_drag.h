// The background dragging the edit lists share: a press on the list's own
// background moves its parent window with the pointer; a move of more than
// 4 pixels, or a press held past the double-click time, counts as a drag.
#pragma once

#include <cstdint>

class CGump;

struct ListDrag {
  int32_t dragged = 0;
  int32_t pressed = 0;
  uint32_t firstClickTime = 0;
  int32_t clickCount = 0;

  void Press(CGump& list, int32_t x, int32_t y);
  void Move(CGump& list, int32_t x, int32_t y);
  void Tick();
  void Release();
};

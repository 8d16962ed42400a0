// What the model asks of the world view (view/), which sits above it: the
// cell grid's dirty rectangles, the world view's answers to a target and a
// double click, the pointer's press state, and the system messages shown
// over the world. Reached through GetEnvironment().view (world/environment.h).
#pragma once

#include <cstdint>

class CGump;
class CWorldObject;

class ViewManager {
 public:
  virtual ~ViewManager() = default;

  // ---- the cell grid ----
  // A world-view rectangle (view coordinates) to redraw.
  virtual void AddDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  // ---- targeting, the context menu and the property requests ----
  // A system message line in the game view and the journal, in UTF-16;
  // `language` may be null.
  virtual void ShowSystemMessageWide(int32_t hue, int32_t font, const char16_t* text,
                                     const char* language) = 0;
  // The one world view of the run, null before it is made.
  virtual CGump* GetWorldViewGump() = 0;
  // The world view's target applied to an object.
  virtual void ApplyTargetToObject(CWorldObject* object) = 0;
  // The world view's double click on an object (use, open, the paperdoll).
  virtual void DoubleClickWorldObject(CWorldObject* object) = 0;
  // Where the last mouse button went down, in client coordinates.
  virtual void GetLastPressPosition(int32_t& x, int32_t& y) = 0;
  // Whether the right mouse button is held.
  virtual bool IsRightButtonHeld() = 0;
};

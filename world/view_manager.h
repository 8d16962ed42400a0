// What the model asks of the world view (view/), which sits above it: the
// texts over objects, the highlight, the drag picture, lights, the view's
// scrolling and dirty rectangles, the player's speech, the world view's
// answers to a target and a double click, the pointer's press state, and
// the system messages shown over the world.
// Reached through GetEnvironment().view (world/environment.h).
#pragma once

#include <cstdint>
#include <string_view>

class CBarkGump;
class CGump;
class CStaticObject;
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
  // The target waits while the player is asked whether to give it the
  // mobile that may flag them criminal; the cursor goes down meanwhile.
  virtual void ConfirmCriminalTarget(uint32_t serial) = 0;
  // The world view's double click on an object (use, open, the paperdoll).
  virtual void DoubleClickWorldObject(CWorldObject* object) = 0;
  // Where the last mouse button went down, in client coordinates.
  virtual void GetLastPressPosition(int32_t& x, int32_t& y) = 0;
  // Whether the right mouse button is held.
  virtual bool IsRightButtonHeld() = 0;
  // ---- the model: objects, texts over them, the view ----
  // The chain of texts over an object: a new 8-bit text (none for an object
  // in a closed container, whose journal line is written instead), the
  // oldest unpinned ones trimmed to make room, the unpinned ones cleared,
  // all of them destroyed, and their count.
  virtual CBarkGump* AddOverheadText(CStaticObject* object, const char* text, int32_t hue,
                                     int32_t font, CGump* shownIn, bool pinned) = 0;
  virtual void TrimOverheadTexts(CStaticObject* object) = 0;
  virtual void ClearOverheadTexts(CStaticObject* object) = 0;
  virtual void DestroyAllOverheadTexts(CStaticObject* object) = 0;
  virtual int32_t CountOverheadTexts(const CStaticObject* object) = 0;
  // The texts saved for an object that is shown again come back over it.
  virtual void RestoreOverheadTexts(CStaticObject* object) = 0;
  // The view forgets the object (or the mobile) it highlights.
  virtual void ForgetHighlightedObject(const CWorldObject* object) = 0;
  virtual void ForgetHighlightedMobile() = 0;
  // The drag picture of the item just picked up.
  virtual void CreateDragGump() = 0;
  // The light an object casts is redrawn.
  virtual void InvalidateObjectLight(CWorldObject* object) = 0;
  virtual bool IsDeathScreenShown() = 0;
  // The view's content moves by (dx, dy) after a step.
  virtual void ScrollView(int32_t dx, int32_t dy) = 0;
  // After the view moved: texts, damage numbers and name plates follow.
  virtual void RefreshWorldAnchoredGumps() = 0;
  virtual void ClearDirtyRectangles() = 0;
  // The player says an 8-bit text, sent as Unicode speech.
  virtual void SendAsciiSpeechAsUnicode(std::string_view text) = 0;
};

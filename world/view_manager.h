// What the model asks of the world view (view/), which sits above it: the
// texts over objects, the highlight, the drag picture, lights, the view's
// scrolling and dirty rectangles, and the player's speech.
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

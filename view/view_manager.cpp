// The world view as the model reaches it.
#include "view/view_manager.h"

#include "view/bark.h"
#include "view/cursor.h"
#include "view/light.h"
#include "view/overhead_texts.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "view/world_view_gump.h"
#include "world/environment.h"
#include "world/view_manager.h"

namespace {

// Gives the model its way into the view: the methods override the ViewManager interface and pass
// their arguments unchanged to the free function of the same name, returning its result where
// there is one. The leading :: is essential, because an unqualified name would find the member
// itself and call it without end. The class has no fields, so the state behind these calls belongs
// to the view functions. InstallViewManager must run before the model calls through
// GetEnvironment().view.
class WorldViewManager final : public ViewManager {
 public:
  void AddDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
    ::AddDirtyRect(left, top, right, bottom);
  }
  void ShowSystemMessageWide(int32_t hue, int32_t font, const char16_t* text,
                             const char* language) override {
    ::ShowSystemMessageWide(hue, font, text, language);
  }
  CGump* GetWorldViewGump() override { return ::GetWorldViewGump(); }
  void ApplyTargetToObject(CWorldObject* object) override { ::ApplyTargetToObject(object); }
  void ConfirmCriminalTarget(uint32_t serial) override { ::ConfirmCriminalTarget(serial); }
  void DoubleClickWorldObject(CWorldObject* object) override {
    ::DoubleClickWorldObject(object);
  }
  void GetLastPressPosition(int32_t& x, int32_t& y) override { ::GetLastPressPosition(x, y); }
  bool IsRightButtonHeld() override { return ::IsRightButtonHeld(); }

  // ---- the model: objects, texts over them, the view ----
  CBarkGump* AddOverheadText(CStaticObject* object, const char* text, int32_t hue, int32_t font,
                             CGump* shownIn, bool pinned) override {
    // The gump comes back as the free function returned it; no pointer to it is kept here.
    return ::AddOverheadText(object, text, hue, font, shownIn, pinned);
  }
  void TrimOverheadTexts(CStaticObject* object) override { ::TrimOverheadTexts(object); }
  void ClearOverheadTexts(CStaticObject* object) override { ::ClearOverheadTexts(object); }
  void DestroyAllOverheadTexts(CStaticObject* object) override {
    ::DestroyAllOverheadTexts(object);
  }
  int32_t CountOverheadTexts(const CStaticObject* object) override {
    return ::CountOverheadTexts(object);
  }
  void RestoreOverheadTexts(CStaticObject* object) override { ::RestoreOverheadTexts(object); }
  void ForgetHighlightedObject(const CWorldObject* object) override {
    ::ForgetHighlightedObject(object);
  }
  void ForgetHighlightedMobile() override { ::ForgetHighlightedMobile(); }
  void CreateDragGump() override { ::CreateDragGump(); }
  void InvalidateObjectLight(CWorldObject* object) override { ::InvalidateObjectLight(object); }
  bool IsDeathScreenShown() override { return ::IsDeathScreenShown(); }
  void ScrollView(int32_t dx, int32_t dy) override { ::ScrollView(dx, dy); }
  void RefreshWorldAnchoredGumps() override { ::RefreshWorldAnchoredGumps(); }
  void ClearDirtyRectangles() override { ::ClearDirtyRectangles(); }
  void SendAsciiSpeechAsUnicode(std::string_view text) override {
    ::SendAsciiSpeechAsUnicode(text);
  }
};

}  // namespace

// The static local is built on the first call only, so a repeated call stores the same pointer
// again and creates no second manager.
void InstallViewManager() {
  // Never destroyed: world objects freed at exit still reach it.
  static auto* manager = new WorldViewManager;
  // The environment holds a plain pointer, which stays valid because the manager lives until the
  // process ends.
  GetEnvironment().view = manager;
}

// The menu bar along the top left of the screen, and the requests for the
// player's guild window and quest log that its buttons, the paperdoll and
// the macros share.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/gump.h"

class CCaptionButtonGump;
class CToggleControlGump;

class CMenuBarGump : public CGump {
 public:
  enum Button : int32_t {
    kMap,
    kPaperdoll,
    kBackpack,
    kJournal,
    kSkills,
    kChat,
    kHelp,
    kContextHelp,
    kButtonCount
  };
  static constexpr int32_t kFullWidth = 610;
  static constexpr int32_t kCollapsedWidth = 30;
  static constexpr int32_t kBarHeight = 27;

  CMenuBarGump();
  ~CMenuBarGump() override;

  int32_t held = 0;

  // The check box: set while the bar is expanded.
  CToggleControlGump* Expander() const;
  bool IsExpanded() const;
  CCaptionButtonGump* ButtonAt(Button which) const;

  void SaveBackground(const GumpRect& rect) override;
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleChildChanged(CGump* child) override;

 private:
  // Shows the full or the collapsed bar as the check box says.
  void ApplyExpanded();

  GumpHandle expander_;
  GumpHandle buttons_[kButtonCount];
};

// The menu bar while one exists.
extern GumpHandle MenuBarGump;
// The menu bar's context-help button while the bar exists.
extern GumpHandle ContextHelpButton;

// Makes the menu bar (unlinked); the screen redraw links it.
CGump* CreateMenuBarGump();
// The context-help button opens the help window, which the services
// register; without an opener it opens nothing.
void SetContextHelpOpener(std::function<void()> opener);

// RequestOwnPaperdoll, the paperdoll button's request, is the world view's
// (view/world_view_gump.h): double-clicking the player asks the same.
// 0xD7 with the player's serial and command 40, no arguments.
void RequestGuildGump();
// 0xD7 with the player's serial and command 50, no arguments.
void RequestQuestLog();

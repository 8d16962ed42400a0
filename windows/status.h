// Status windows and health bars: the player's full status window, the small
// bars of other mobiles and of party members, the twenty bar slots, and the
// docking of bars into groups that move and close as one.
#pragma once

#include <cstdint>

#include "net/status_record.h"
#include "ui/gump.h"

class CButtonGump;
class CInputControlGump;
class CMobile;

class CStatusGump : public CGump {
 public:
  // The bar form (`barForm` 1) or the full status (0) of the mobile.
  CStatusGump(CMobile* mobile, int32_t barForm);
  ~CStatusGump() override;

  // Renders the frames and the bars again from the kept status record
  // (nothing while hidden). Callers pass which parts changed; every call
  // renders everything. Frame 2 holds only what the window draws into it
  // itself (the bars, the numbers): a redraw clears the part that drawing
  // reached, not the whole frame.
  virtual void Redraw(int32_t parts);
  // Sets the art of the three stat-lock buttons from `statLocks`.
  void UpdateStatLockButtons();
  // Shows the three stat-lock buttons (hidden until the server sends locks).
  void ShowStatLockButtons();
  // A party member's window gets its missing party buttons and is redrawn.
  void AddPartyMemberButtons();
  // A party member whose bar holds a non-party slot moves to the first free
  // party slot; true when it moved.
  bool MoveToPartyBars();
  // Opens the rename field over the bar, holding the current name.
  void BeginRename();
  // The side of `other` this window docks to: 0 none, 1 right, 2 left,
  // 4 below, 8 above.
  int32_t DockSideTo(const CStatusGump* other) const;
  // Takes the window out of its docking group.
  void LeaveGroup();
  // One bar, filled by current / maximum, into frame 2.
  void DrawBar(int32_t x, int32_t y, int32_t w, int32_t h, int32_t current, int32_t maximum,
               int32_t art, int32_t hue);

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void HandleEnterKey() override;
  void HandleButtonPressed(int32_t buttonId) override;
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
  // The message number of the tooltip at a local point (the grid of the
  // full form, else the window's own number).
  int32_t ToolTipNumberAt(int32_t x, int32_t y) const;
  bool DockedGroupExtremes(GumpRect& extremes) const override;
  bool IsStatusGump() const override { return true; }

  // The bar's width and height (gump art 2051 for the player, 2052 others).
  int32_t BarWidth() const { return minimizedWidth; }
  int32_t BarHeight() const { return minimizedHeight; }
  bool IsBarForm() const { return minimized != 0; }
  // The window has its mobile and the mobile is no party member.
  bool IsOtherMobileBar() const;

  StatusRecord status{};
  // Set by the party packet handler on a member's window.
  uint8_t partyBar = 0;
  CButtonGump* partyButtons[2] = {};
  CButtonGump* lockButtons[3] = {};
  CInputControlGump* renameField = nullptr;
  uint8_t autoTarget = 0;
  // 0 to 2 for strength, dexterity and intelligence.
  uint8_t statLocks[3] = {};

  // Docking and input state.
  int32_t moved = 0;
  int32_t held = 0;
  uint32_t clickTime = 0;
  int32_t clickState = 0;
  // The group's head (itself on the head), the next member in joining
  // order and the four neighbours; cleared by LeaveGroup, which every
  // destructor runs, so they never outlive their windows.
  CStatusGump* group = nullptr;
  CStatusGump* nextMember = nullptr;
  CStatusGump* left = nullptr;
  CStatusGump* right = nullptr;
  CStatusGump* top = nullptr;
  CStatusGump* bottom = nullptr;
  // On the head only: the members furthest out.
  CStatusGump* leftmost = nullptr;
  CStatusGump* rightmost = nullptr;
  CStatusGump* topmost = nullptr;
  CStatusGump* bottommost = nullptr;
  // The bar this one joins when released; weak, since the candidate can be
  // closed while the drag goes on.
  GumpHandle dockCandidate;
  uint8_t dockSide = 0;

 private:
  void JoinCandidate(CStatusGump* k);
  void RecomputeExtremes();
  void DrawBars(bool partyMember, CMobile* mobile);
  void DrawFullText();
  void DrawBarName(bool partyMember, CMobile* mobile);
  // `r` of frame 2 now holds drawing; the clear empties what was drawn
  // since the last one.
  void MarkDrawn(const GumpRect& r);
  void ClearDrawn();

  // Outside this rectangle frame 2 is all 0.
  GumpRect drawn_{};
  // What frame 0 holds since it last took the window's art: that image,
  // that art record and that pixel layout. Nothing else draws into it.
  struct HeldArt {
    const uint16_t* pixels = nullptr;
    int32_t width = 0, height = 0;        // of the image
    int32_t artWidth = 0, artHeight = 0;
    const uint8_t* record = nullptr;
    size_t recordBytes = 0;
    uint32_t dataFiles = 0;  // the data files' generation: a record is only
                             // rewritten in place when that moves
    bool use565 = false;
    bool operator==(const HeldArt&) const = default;
  };
  HeldArt fullFormArt_{};
};

// The status window's art and the bar slots.
inline constexpr int32_t kStatusFullArt = 10860;
inline constexpr int32_t kStatusBarSlots = 20;
// Slots 0 to 9 hold party bars, 10 to 19 the bars of other mobiles; 0 free.
uint32_t* StatusBarSlots();
void ClearStatusBarSlots();

// The first top-level status window of the serial, or null.
CStatusGump* FindStatusGump(uint32_t serial);

// The status bar's own buttons: minimise (frame 2 cleared, then minimised)
// and the buff button.
void MinimizeStatusGump(CGump* window);
void OpenBuffIconsFromStatus(CGump* window);

// Every status window bound to the mobile takes the whole status record
// (net/status_record.h), starts its rename field when `beginRename`, and is
// redrawn.
void DeliverStatusRecord(uint32_t serial, bool beginRename);
// The first status window bound to the mobile stores the mobile's current
// hits, mana and stamina and is redrawn.
void StoreStatusWindowAttributes(uint32_t serial);
// The gump factory opens status windows (art 8) through this window class.
void RegisterStatusWindowCreator();

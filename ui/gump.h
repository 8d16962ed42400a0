// The base class of every window, control, overhead text and tooltip: a
// position relative to its parent, a size, its own 16-bit frame images, an
// intrusive child list and the virtual operations through which the pointer,
// the keyboard and child controls reach it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/memory.h"
#include "ui/gump_image.h"

class CGump;
class CWorldObject;
class CWideString;

// A remembered gump that may be destroyed meanwhile: it answers null once
// the gump is gone (or its address was reused), without reading the gump.
class GumpHandle {
 public:
  GumpHandle() = default;
  GumpHandle(CGump* gump) : ref_(gump) {}  // NOLINT: assigned like a pointer
  GumpHandle& operator=(CGump* gump) {
    ref_ = LiveRef<CGump>(gump);
    return *this;
  }
  CGump* Get() const { return ref_.Get(); }
  operator CGump*() const { return ref_.Get(); }  // NOLINT
  CGump* operator->() const { return ref_.Get(); }
  void Reset() { ref_.Reset(); }

 private:
  LiveRef<CGump> ref_;
};

// The kind queries that answer false unless the class they name overrides
// them, in table order (HasTransparentPixels and IsDisposable, which answer
// true, sit in their places below).
#define VL_GUMP_KINDS_A(X)                                                              \
  X(IsGenericGump) X(IsWorldViewGump) X(IsGameAreaEdgeGump) X(IsStatusLineGump)       \
  X(IsPaperdollGump) X(IsPartyGump) X(IsContextHelpGump)
#define VL_GUMP_KINDS_B(X)                                                              \
  X(IsBarkGump) X(IsDamageNumberGump) X(HitTestsObjectArt) X(IsDragGump) X(IsChatGump) \
  X(IsGmChatGump) X(IsGmChatPart) X(IsMessengerGump) X(IsReservedKind1)                 \
  X(IsMessengerListGump) X(IsReservedKind2) X(IsTextWindowPart) X(IsContainerGump)      \
  X(IsJournalGump) X(IsThumbGump) X(IsStackGump) X(IsShopGump) X(IsBillGump)            \
  X(IsButtonGump) X(IsStatusGump) X(IsTargetGump) X(IsSkillGump) X(IsCourseGump)        \
  X(IsCharCreationGump) X(IsRaceChangeGump) X(IsReservedKind3) X(CapturesChildKeys)     \
  X(IsOptionsGump) X(IsToggleControl) X(IsInputControl) X(IsUnicodeInputControl)        \
  X(IsBookGump) X(IsSpellbookGump) X(IsCombatAbilityBookGump) X(IsReservedKind4)        \
  X(IsMacroActionRowGump) X(IsBulletinBoardGump) X(IsBBLineGump) X(IsBBMsgGump)         \
  X(IsFightingStyleGump) X(IsReservedKind5) X(IsMissileGump) X(IsPinnedBehind)          \
  X(IsSignGump) X(IsHueGump) X(IsEditListGump) X(IsUnicodeEditListGump)                 \
  X(IsSpellIconGump) X(IsSkillIconGump) X(IsAbilityIconGump) X(IsWaitingGump)           \
  X(IsRadarGump) X(IsTradeGump) X(IsTooltipGump) X(IsProfileGump) X(IsEscalateGump)     \
  X(IsPointerGump) X(IsSkillLockButton) X(IsEquipInfoGump) X(IsHouseDesignGump)         \
  X(IsItemPropGump) X(IsListBoxControl) X(IsMahjongBoardGump) X(IsMahjongJournalGump)   \
  X(IsNamePlateGump) X(IsBuffIconsGump) X(IsTargetReticleGump) X(IsTargetStatusGump)    \
  X(IsAcctLoginGump)

#define VL_GUMP_DESIGN_COMMANDS(X)                                                      \
  X(HandleDesignNextPage) X(HandleDesignPreviousPage) X(HandleDesignFloor1)             \
  X(HandleDesignFloor2) X(HandleDesignFloor3) X(HandleDesignFloor4) X(HandleDesignWalls) \
  X(HandleDesignFloors) X(HandleDesignDoors) X(HandleDesignStairs) X(HandleDesignMisc)   \
  X(HandleDesignTeleporters) X(HandleDesignRoof) X(HandleDesignEyedropper) X(HandleDesignMenu)   \
  X(HandleDesignBack) X(HandleDesignFloorView1) X(HandleDesignFloorView2)             \
  X(HandleDesignFloorView3) X(HandleDesignFloorView4) X(HandleDesignHelp)               \
  X(HandleDesignBackup) X(HandleDesignCommit) X(HandleDesignRestore) X(HandleDesignSynch) \
  X(HandleDesignClear) X(HandleDesignRevert) X(HandleDesignRaise) X(HandleDesignLower)

class CGump {
 public:
  CGump();
  CGump(int32_t x, int32_t y, int32_t ignored, CWorldObject* owner, int32_t frameCount,
        int32_t width, int32_t height);
  virtual ~CGump();
  CGump(const CGump&) = delete;
  CGump& operator=(const CGump&) = delete;

  uint32_t cookie = 0;
  const char* debugName = "normal gump";
  int32_t currentFrame = 0;
  int32_t frameCount = 0;
  int32_t rowStride = 0;
  int32_t width = 0, height = 0;
  int32_t minimizedWidth = 0, minimizedHeight = 0;
  int32_t x = 0, y = 0;
  // The world object shown; weak, so a destroyed object reads as none.
  LiveRef<CWorldObject> owner;
  uint32_t ownerSerial = 0;
  std::unique_ptr<std::unique_ptr<GumpImage>[]> frames;
  CGump* next = nullptr;  // drawn before this one (further back)
  CGump* prev = nullptr;  // drawn after this one (further front)
  CGump* firstChild = nullptr;
  CGump* parent = nullptr;
  CGump* lastChild = nullptr;
  int32_t artId = -1;
  uint8_t page = 0;
  uint16_t* scratchPixels = nullptr;
  int32_t backgroundSaved = 0;
  int32_t minimized = 0;
  int32_t visible = 1;
  int32_t dragAnchorX = 0, dragAnchorY = 0;
  int32_t normalX = 0, normalY = 0;
  int32_t minimizedX = 0, minimizedY = 0;
  int32_t minimizedCellColumn = 0, minimizedCellRow = 0;
  // The cell the window held before its last restore, (0, 0) none: the
  // next minimise takes it back when it is still free.
  int32_t lastCellColumn = 0, lastCellRow = 0;
  int32_t toolTipNumber = -123;
  uint8_t clickThrough = 0;
  // Written by a button before its callback runs (the window's pressed
  // button), the auto-repeat count and the point where the press began.
  int32_t pressedButtonId = 0;
  int32_t repeatCounter = 0;
  int32_t pressX = 0, pressY = 0;

  // ---- non-virtual operations ----
  // Front-most member of parent's child list, or of the top-level list
  // when parent is null; `atFront` false links at the back instead.
  void Link(CGump* parent, bool atFront = true);
  void LocalToScreen(int32_t& x, int32_t& y) const;
  void ScreenToLocal(int32_t& x, int32_t& y) const;
  void MoveTo(int32_t x, int32_t y, int32_t apply, GumpRect* rectOut, int32_t keepOnScreen);
  void MoveBy(int32_t dx, int32_t dy, int32_t apply, GumpRect* rectOut, int32_t keepOnScreen);
  void ClampToScreen();
  void ClampToParent();
  // Brings a minimised window back to its normal place and look.
  void Restore();
  // Shrinks the window to its minimised look in the minimised-window grid.
  void Minimize();
  void DrawFrameArt(int32_t x, int32_t y, int32_t width, int32_t height, int32_t topLeft,
                    int32_t top, int32_t topRight, int32_t left, int32_t centre, int32_t right,
                    int32_t bottomLeft, int32_t bottom, int32_t bottomRight, int32_t transparent,
                    int32_t hue, int32_t partialHue);
  void DrawSimple(const GumpRect& rect);
  int32_t GetX() const { return x; }
  int32_t GetY() const { return y; }
  const char* GetDebugName() const { return debugName; }
  // The image of a frame entry, null when there is none.
  GumpImage* FrameImage(int32_t index) const;
  // Replaces frame entry `index` with a new cleared image of that size
  // (growing the table when needed); null for a bad index or size.
  GumpImage* SetFrameImage(int32_t index, int32_t width, int32_t height);
  // The screen rectangle of the gump (its minimised size while minimised).
  GumpRect ScreenRectangle() const;
  // Inverts a rectangle of frame 0's image (own coordinates, right and
  // bottom exclusive) in the display's pixel format; no pixel comes out
  // transparent.
  void InvertRect(const GumpRect& rect);

  // ---- virtual operations, in table order ----
  virtual void BringToFront(int32_t fromChild);
  virtual CGump* ChildAtPoint(int32_t x, int32_t y, CGump* exclude);
  virtual uint16_t* GetPixels();
  virtual void SaveBackground(const GumpRect& rect);
  virtual void Draw(const GumpRect& rect);
  virtual bool HitTest(int32_t x, int32_t y);
  virtual void HandleLeftButtonDown(int32_t x, int32_t y);
  virtual void HandleLeftButtonUp(int32_t x, int32_t y);
  virtual void HandleRightButtonDown(int32_t x, int32_t y);
  virtual void HandleRightButtonUp(int32_t x, int32_t y);
  virtual void HandleMiddleButtonDown(int32_t x, int32_t y);
  virtual void HandleMiddleButtonUp(int32_t x, int32_t y);
  virtual void HandleMouseWheel(int32_t x, int32_t y, int32_t notches);
  virtual void HandleMouseOver(int32_t x, int32_t y);
  virtual void HandleMouseLeave();
  virtual void HandleCapturedMouseMove(int32_t x, int32_t y);
  virtual void HandleMouseTick();
  virtual void HandleThumbMove(int32_t position, int32_t range, CGump* thumb);
  virtual void HandleThumbRelease(int32_t position, int32_t range, CGump* thumb);
  virtual void Resize(int32_t width, int32_t height, int32_t mode);
  virtual CWorldObject* PickObjectAtPoint(int32_t x, int32_t y);
  // A key for the focused gump: a character, 8 Backspace, 9 Tab, 13 Enter,
  // 27 Escape, or 0xE000 plus the virtual-key code of a navigation key.
  virtual void HandleKey(int32_t key);
  virtual void ReservedOperation(int32_t value);
  virtual void HandleChildChanged(CGump* child);
  virtual void HandleTabKey();
  virtual void HandleEnterKey();
  virtual void HandleEscapeKey();
  virtual void HandleChildMouseDown(CGump* child);
  virtual void HandleChildMouseUp(CGump* child);
  virtual void Update();
  virtual void HandleChoiceClosed();
  virtual bool HandleCommand(int32_t command, int32_t argument, int32_t index);
  virtual void HandleDropDownRequest(CGump* child);
  virtual CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y);
  virtual void HandleButtonPressed(int32_t buttonId);
  virtual bool IsDropTarget() const;
  virtual bool IsViewportRelative() const;
#define VL_DECLARE_COMMAND(name) virtual void name();
  VL_GUMP_DESIGN_COMMANDS(VL_DECLARE_COMMAND)
#undef VL_DECLARE_COMMAND
  virtual void ResetPropertiesView();
#define VL_DECLARE_KIND(name) virtual bool name() const;
  VL_GUMP_KINDS_A(VL_DECLARE_KIND)
  virtual bool HasTransparentPixels() const;
  virtual bool IsDisposable() const;
  VL_GUMP_KINDS_B(VL_DECLARE_KIND)
#undef VL_DECLARE_KIND

  // Hooks of the classes that have them: the window an overhead text is
  // attached to, and a shop's partner window; null in the base.
  virtual CGump* AnchorGump() const { return nullptr; }
  virtual CGump* ShopPartner() const { return nullptr; }
  // Losing the keyboard focus, for windows that commit or redraw then and
  // that no kind query of the focus release names; nothing in the base.
  virtual void HandleFocusReleased() {}
  // Effects move their screen points with a scrolling view; nothing here.
  virtual void ShiftMissileScreen(int32_t, int32_t) {}
  // A window of a docked group answers the x of the group's left-most and
  // right-most members and the y of its top-most and bottom-most ones (as
  // left, right, top, bottom); false, the default, outside a group.
  virtual bool DockedGroupExtremes(GumpRect&) const { return false; }

 private:
  void Unlink();
};

// ---- the grid of cells minimised windows take (with "AutoArrangeMinimized") ----
// Takes the first free cell (columns filled top to bottom, one after the
// other) and writes it out; leaves the outputs alone when none is free.
void AllocateMinimizedSlot(int32_t& column, int32_t& row);
// Frees the first cell equal to (column, row); nothing when there is none.
void FreeMinimizedSlot(int32_t column, int32_t row);
bool IsMinimizedSlotTaken(int32_t column, int32_t row);
int32_t MinimizedSlotCount();
void ClearMinimizedSlots();

// The gump that holds the keyboard focus, or none.
extern GumpHandle FocusedGump;

// Run by the default HandleMouseLeave after the cursor kind is reset (the
// item-properties popup hides); the game windows register it.
void SetGumpMouseLeaveHandler(void (*handler)());

// A minimised window saves only what lies under its minimised rectangle;
// false (nothing done) when the gump is not minimised.
bool SaveMinimizedBackground(CGump& gump, const GumpRect& clip);

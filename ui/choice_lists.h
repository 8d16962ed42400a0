// The list controls that pick from rows of text inside a window: the
// growing list of 8-bit rows (CEditListGump), the items of the choice lists,
// and the list drawn over its owner without frame or arrows
// (CPanelChoiceGump); the framed scrolling list is the front end's
// (frontend/scroll_choice.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ui/gump.h"
#include "ui/input_control.h"
#include "ui/list_drag.h"

class CButtonGump;
class CThumbGump;
class CUnicodeInputControlGump;

class CEditListGump : public CGump {
 public:
  struct Row {
    CInputControlGump* control = nullptr;
    Row* next = nullptr;
    Row* previous = nullptr;
  };

  CEditListGump(int32_t x, int32_t y, int32_t ignored1, int32_t ignored2, int32_t listArt,
                int32_t maximumRows);
  ~CEditListGump() override;

  CButtonGump* upButton = nullptr;
  CButtonGump* downButton = nullptr;
  ListDrag drag;
  int32_t mobileList = 1;
  Row* firstRow = nullptr;
  Row* lastRow = nullptr;
  Row* firstShownRow = nullptr;
  Row* selectedRow = nullptr;
  uint16_t savedHue = 0;
  uint16_t rowX = 10;
  int32_t rowCount = 0;
  int32_t maximumRows = 0;
  int32_t firstShownIndex = 0;
  int32_t rowTextLimit = 29;

  void AddRow(std::string_view text, int32_t value);
  void RemoveRow(Row* row);
  static void ScrollUp(CGump* list);
  static void ScrollDown(CGump* list);
  void Unselect();
  void DrawBackground();
  // What removal and scrolling move a row by: the height of art 5031 + 1.
  static int32_t RowPitch();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void HandleKey(int32_t key) override;
  void HandleChildChanged(CGump* child) override;
  void HandleTabKey() override;
  void HandleChildMouseDown(CGump* child) override;
  bool IsEditListGump() const override { return true; }

 private:
  Row* RowOf(CGump* control) const;
  void MoveRows(Row* from, int32_t dy);
};

inline constexpr int32_t kChoiceMaxItems = 100;
inline constexpr size_t kChoiceTextLength = 79;

// The items the choice lists keep.
struct ChoiceItems {
  int32_t count = 0;
  std::array<int32_t, kChoiceMaxItems> ids{};
  std::array<uint16_t, kChoiceMaxItems> hues{};
  std::array<std::array<char, kChoiceTextLength + 1>, kChoiceMaxItems> texts{};
  std::array<std::array<char16_t, kChoiceTextLength + 1>, kChoiceMaxItems> wideTexts{};
  std::array<char, kChoiceTextLength + 1> caption{};

  // Copies a text into a slot, cut to 79 characters (at a NUL).
  static void CopyText(std::array<char, kChoiceTextLength + 1>& slot, const char* text);
  static void CopyText(std::array<char16_t, kChoiceTextLength + 1>& slot,
                       std::u16string_view text);
  std::string_view Text(int32_t index) const;
  std::u16string_view WideText(int32_t index) const;
  // The text drawn instead of item `index`'s when the list shows wide texts.
  void SetWideText(int32_t index, std::u16string_view text);
};

class CPanelChoiceGump : public CGump {
 public:
  CPanelChoiceGump(int32_t x, int32_t y, int32_t width, int32_t height, CGump* owner,
                   CInputControlGump* attachedControl, int32_t art, uint8_t wideTexts);
  ~CPanelChoiceGump() override;

  int32_t hoverRow = -1;
  ClickState click;
  GumpRect listRect{};
  int32_t firstVisible = 0;
  ChoiceItems items;
  int32_t pressTicks = 0;
  std::array<int32_t, 3> markedIds{-1, -1, -1};
  GumpHandle ownerGump;
  int32_t closedByRightClick = 0;
  int32_t panelHovered = 0;
  uint8_t wideTexts = 0;

  CInputControlGump* AttachedControl() const { return attached_.Get(); }

  void AddItem(int32_t id, const char* text, uint16_t hue);
  void SetCaption(const char* text) { ChoiceItems::CopyText(items.caption, text); }
  void Redraw();
  // The hit-test pitch: the height of "Aq" in font 5.
  static int32_t HitRowHeight();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonDown(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  bool IsViewportRelative() const override { return true; }
  bool IsDisposable() const override { return false; }

 private:
  void Choose(int32_t x, int32_t y);
  LiveRef<CInputControlGump> attached_;
};

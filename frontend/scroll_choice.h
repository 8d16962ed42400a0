// The framed scrolling list of up to 100 items that fills a field or, in
// shard mode, picks a shard (the shard list, the profession's skill
// choice).
#pragma once

#include <array>
#include <cstdint>

#include "ui/choice_lists.h"
#include "ui/gump.h"
#include "ui/input_control.h"

class CThumbGump;

class CScrollChoiceGump : public CGump {
 public:
  CScrollChoiceGump(CGump* owner, int32_t frameArt, int32_t x, int32_t y, int32_t width,
                    int32_t height, CInputControlGump* attachedControl, uint8_t shardMode,
                    uint8_t wideTexts);
  ~CScrollChoiceGump() override;

  int32_t hoverRow = -1;
  ClickState click;
  GumpRect listRect{};  // inclusive edges
  int32_t firstVisible = 0;
  ChoiceItems items;
  int32_t pressTicks = 0;
  std::array<int32_t, 3> markedIds{-1, -1, -1};
  GumpHandle ownerGump;
  CThumbGump* thumb = nullptr;
  int32_t closedWithoutChoice = 1;
  int32_t scrollBarX = 0, scrollBarTop = 1, scrollBarBottom = 0;
  int32_t font = 5;
  uint8_t shardMode = 0;
  // The shard entries' display order, filled by the sort buttons.
  std::array<uint8_t, kChoiceMaxItems> displayOrder{};
  int32_t hasDisplayOrder = 0;
  std::array<std::array<char, kChoiceTextLength + 1>, kChoiceMaxItems> secondTexts{};
  std::array<std::array<char, kChoiceTextLength + 1>, kChoiceMaxItems> thirdTexts{};
  std::array<GumpRect, 2> columnRects{};
  uint8_t rightClickCloses = 0;
  uint8_t wideTexts = 0;

  CInputControlGump* AttachedControl() const { return attached_.Get(); }

  void AddItem(int32_t id, const char* text, uint16_t hue, const char* second, const char* third);
  void ResetItemCount() { items.count = 0; }
  void ClearItemSlots();
  void SetCaption(const char* text) { ChoiceItems::CopyText(items.caption, text); }
  void Redraw();
  // Chooses the item under a point of the list.
  virtual void ChooseAtPoint(int32_t x, int32_t y);
  // The row pitch: the height of "Aq" in the row font (0 when it is missing).
  int32_t RowHeight() const;

  // The arrow callbacks (and the wheel): one item up or down.
  void ScrollByOne(int32_t direction);

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
  bool IsViewportRelative() const override { return true; }

 private:
  static void OnScrollUp(CGump* list);
  static void OnScrollDown(CGump* list);
  LiveRef<CInputControlGump> attached_;
  int32_t frameArt_ = 0;
};

// The popup lists that pick one of up to 150 named items for an input
// control: the list box drawn from a five-piece art (CListBoxControlGump)
// and the drop-down list on a nine-piece frame (CDropDownListGump).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ui/gump.h"

class CInputControlGump;

inline constexpr int32_t kListBoxMaxItems = 150;
inline constexpr size_t kListBoxNameLength = 40;
inline constexpr int32_t kListBoxRowHeight = 14;

class CListBoxControlGump : public CGump {
 public:
  CListBoxControlGump(int32_t x, int32_t y, int32_t listArt, int32_t ignored1, int32_t ignored2,
                      int32_t font, int32_t hue, int32_t visibleRows);
  ~CListBoxControlGump() override;

  int32_t scrolling = 0;
  int32_t itemCount = 0;
  // List box: an index among the visible rows; drop-down: an item index.
  int32_t highlighted = -1;
  int32_t visibleRows = 0;
  int32_t firstVisible = 0;
  std::array<int32_t, kListBoxMaxItems> itemIds{};
  // NUL-terminated names of at most 40 characters.
  std::array<std::array<char, kListBoxNameLength + 1>, kListBoxMaxItems> itemNames{};
  uint16_t font = 0;
  uint16_t hue = 0;

  // The control that receives the choice (weak: it may go first).
  void SetAttachedControl(CInputControlGump* control);
  CInputControlGump* AttachedControl() const { return attached_.Get(); }
  std::string_view ItemName(int32_t index) const;

  void AddItem(int32_t id, std::string_view name);
  // Re-renders the whole list (-1) or one row; the image follows the size.
  virtual void Redraw(int32_t row);

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleMiddleButtonUp(int32_t x, int32_t y) override;
  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  bool IsListBoxControl() const override { return true; }

  // How many times the image was (re)made.
  int32_t ImageCreations() const { return imageCreations_; }

 protected:
  struct DropDownForm {};
  CListBoxControlGump(DropDownForm, int32_t x, int32_t y, int32_t frameArt, int32_t width,
                      int32_t height, int32_t font, int32_t hue, int32_t visibleRows);
  // The image of the current size, made anew when the size changed.
  GumpImage* EnsureImage();
  // Gives the highlighted item to the attached control; false when the
  // notice destroyed the list.
  bool Pick(int32_t item, bool onlyWhenChanged);

 private:
  int32_t TopHeight() const;
  int32_t BottomHeight() const;
  int32_t TextX() const;
  LiveRef<CInputControlGump> attached_;
  int32_t imageCreations_ = 0;
};

class CDropDownListGump : public CListBoxControlGump {
 public:
  CDropDownListGump(int32_t x, int32_t y, int32_t frameArt, int32_t width, int32_t height,
                    int32_t ignored, int32_t font, int32_t hue, int32_t visibleRows);
  ~CDropDownListGump() override;

  void Redraw(int32_t row) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
};

// The option controls: one row of the options window each, a label and an
// editor for one option of the typed option tables. They are plain objects
// that the window owns, draws into its own image, hands clicks and applies.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/wide_string.h"
#include "ui/gump.h"

// What a control needs of the window that owns it.
class OptionControlOwner {
 public:
  virtual ~OptionControlOwner() = default;
  // Repaints the window after a value changed.
  virtual void RedrawOptions() = 0;
  // A reset to the default moved a value.
  virtual void NoteOptionChanged() = 0;
};

// The colour all option texts are drawn in (555).
inline constexpr uint16_t kOptionTextColour = 0x0842;
// The width labels are wrapped at for measuring.
inline constexpr int32_t kOptionLabelWrap = 434;
// The left edge of every row.
inline constexpr int32_t kOptionRowLeft = 70;

class COptionControl {
 public:
  COptionControl(int32_t tab, CWideString label, CWideString key, OptionControlOwner* owner);
  virtual ~COptionControl();
  COptionControl(const COptionControl&) = delete;
  COptionControl& operator=(const COptionControl&) = delete;

  virtual int32_t GetHeight() const = 0;
  // Paints the row into the window's image; `clip` is in image coordinates.
  virtual void Draw(GumpImage& image, int32_t rowTop, const GumpRect& clip) = 0;
  virtual void Apply() = 0;
  // Window coordinates; true makes the control the captured one, which then
  // also gets the pointer moves while the button is held.
  virtual bool HandleClick(int32_t x, int32_t y, int32_t rowTop) = 0;
  virtual void ResetToDefault() = 0;
  virtual bool IsDummy() const { return false; }

  int32_t tab = 0;
  CWideString label;
  CWideString key;
  OptionControlOwner* owner = nullptr;

 protected:
  // The label's wrapped height at 434 pixels in the option font.
  int32_t LabelHeight() const;
  void Redraw() const;
  void NoteChanged() const;
  // Takes `next` as the shown value, redrawn when it differs.
  void ChooseValue(int32_t& value, int32_t next) const;
  // Takes the default `def` as the value, noted as a change when it differs.
  void ResetValue(int32_t& value, int32_t def) const;
};

class COptionCheckBox : public COptionControl {
 public:
  COptionCheckBox(int32_t tab, CWideString label, CWideString key, OptionControlOwner* owner);
  int32_t GetHeight() const override;
  void Draw(GumpImage& image, int32_t rowTop, const GumpRect& clip) override;
  void Apply() override;
  bool HandleClick(int32_t x, int32_t y, int32_t rowTop) override;
  void ResetToDefault() override;
  uint8_t value = 0;
};

class CHueGump;
class COptionColorControl : public COptionControl {
 public:
  COptionColorControl(int32_t tab, CWideString label, CWideString key, OptionControlOwner* owner,
                      bool hue);
  ~COptionColorControl() override;
  int32_t GetHeight() const override;
  void Draw(GumpImage& image, int32_t rowTop, const GumpRect& clip) override;
  void Apply() override;
  bool HandleClick(int32_t x, int32_t y, int32_t rowTop) override;
  void ResetToDefault() override;
  // The swatch's 555 colour: the value, or colour 16 of the hue.
  uint16_t SwatchColour() const;
  int32_t value = 0;
  bool isHue = false;
};

class COptionSlider : public COptionControl {
 public:
  COptionSlider(int32_t tab, CWideString label, CWideString key, OptionControlOwner* owner,
                int32_t minimum, int32_t maximum);
  int32_t GetHeight() const override;
  void Draw(GumpImage& image, int32_t rowTop, const GumpRect& clip) override;
  void Apply() override;
  bool HandleClick(int32_t x, int32_t y, int32_t rowTop) override;
  void ResetToDefault() override;
  // The bar's length L (arts 213, three of 214, 215) and the thumb's x.
  static int32_t BarLength();
  int32_t ThumbX() const;
  int32_t value = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
};

class COptionFontControl : public COptionControl {
 public:
  COptionFontControl(int32_t tab, CWideString label, CWideString key, OptionControlOwner* owner);
  int32_t GetHeight() const override;
  void Draw(GumpImage& image, int32_t rowTop, const GumpRect& clip) override;
  void Apply() override;
  bool HandleClick(int32_t x, int32_t y, int32_t rowTop) override;
  void ResetToDefault() override;
  int32_t value = 0;
  int32_t fontCount = 7;
};

class COptionRadioGroup : public COptionControl {
 public:
  static constexpr int32_t kMaxChoices = 12;
  // The choices come from the description's first bracket ('|' between them).
  COptionRadioGroup(int32_t tab, CWideString label, CWideString key, OptionControlOwner* owner,
                    const CWideString& description);
  int32_t GetHeight() const override;
  void Draw(GumpImage& image, int32_t rowTop, const GumpRect& clip) override;
  void Apply() override;
  bool HandleClick(int32_t x, int32_t y, int32_t rowTop) override;
  void ResetToDefault() override;
  CWideString value;
  CWideString choices[kMaxChoices];
  int32_t choiceCount = 0;
};

class COptionDummy : public COptionControl {
 public:
  using COptionControl::COptionControl;
  int32_t GetHeight() const override { return 0; }
  void Draw(GumpImage&, int32_t, const GumpRect&) override {}
  void Apply() override {}
  bool HandleClick(int32_t, int32_t, int32_t) override { return false; }
  void ResetToDefault() override {}
  bool IsDummy() const override { return true; }
};

// The colour control whose hue picker is open, or null.
COptionColorControl* PendingOptionColourControl();
// The open hue picker of a colour control, or null.
CGump* PendingOptionHuePicker();
// Closes the open hue picker of a colour control (no value is taken) and
// forgets the pending control.
void CloseOptionHuePicker();

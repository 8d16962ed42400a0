/*
 * Implements the rows of an options dialog: check box, colour swatch, slider, font choice and
 * radio group. Each control copies its stored option into `value` when built, and clicks or a
 * reset change that copy until Apply writes it back. A click that changes the copy asks the owner
 * to redraw, while a reset reports a change instead. Draw and HandleClick both receive the row's
 * top and work out the same layout from it, so their offsets must stay in step with GetHeight.
 * Colour rows also share one hue picker, whose result arrives later through ApplyPickedOptionHue.
 */
#include "tools/option_controls.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/hues.h"
#include "core/language.h"
#include "core/options.h"
#include "tools/option_hues.h"
#include "ui/draw.h"
#include "ui/unicode_font.h"
#include "windows/hue_picker.h"

namespace {

constexpr int32_t kCheckClearArt = 210, kCheckSetArt = 211;
constexpr int32_t kSwatchArt = 212;
constexpr int32_t kBarLeftArt = 213, kBarMiddleArt = 214, kBarRightArt = 215, kThumbArt = 216;
constexpr int32_t kChoiceOffArt = 208, kChoiceOnArt = 209;
constexpr int32_t kChoiceStep = 25;
constexpr int32_t kWideLabelWrap = 460;

// The control waiting for the picker's answer, not owned here. It is set together with
// `g_HuePicker` and must be cleared before the control dies, which the colour control's destructor
// sees to.
COptionColorControl* g_PendingColour = nullptr;
GumpHandle g_HuePicker;

// A null buffer becomes an empty string, so the option calls that take a key or text never receive
// a null pointer from here.
const char16_t* Text(const CWideString& s) { return s.CStr() ? s.CStr() : u""; }
std::u16string_view View(const CWideString& s) {
  return s.CStr() ? std::u16string_view(s.CStr(), size_t(s.Length())) : std::u16string_view();
}

// Unicode font 0, space width 6, no shadow for the scope; what was in force
// before comes back at its end.
class OptionFontScope {
 public:
  OptionFontScope()
      : font_(GetUnicodeFontIndex()), space_(GetSpaceWidth()), shadow_(GetTextShadow()) {
    // The old settings were already read in the initialiser list; changing them any earlier would
    // make the destructor restore the wrong values.
    SelectUnicodeFont(0);
    SetSpaceWidth(6);
    SetTextShadow(false);
  }
  ~OptionFontScope() {
    SelectUnicodeFont(font_);
    SetSpaceWidth(space_);
    SetTextShadow(shadow_);
  }
  // A copy would restore the saved settings a second time, at the end of its own life, and could
  // undo a later change.
  OptionFontScope(const OptionFontScope&) = delete;
  OptionFontScope& operator=(const OptionFontScope&) = delete;

 private:
  int32_t font_, space_;
  bool shadow_;
};

uint16_t TextColour() { return IsUse565() ? ConvertTo565(kOptionTextColour) : kOptionTextColour; }

// Cuts the clip down to the image bounds, with right and bottom exclusive. The result can be
// inverted: a clip from 500 to 600 on an image 400 wide gives left 500 and right 400. That is why
// callers test `right <= left` rather than equality.
GumpRect ClipToImage(const GumpImage& image, const GumpRect& clip) {
  return GumpRect{std::max(clip.left, 0), std::max(clip.top, 0),
                  std::min(clip.right, int32_t(image.width)),
                  std::min(clip.bottom, int32_t(image.height))};
}

void DrawArt(GumpImage& image, int32_t art, int32_t x, int32_t y, const GumpRect& clip) {
  const GumpRect c = ClipToImage(image, clip);
  if (c.right <= c.left || c.bottom <= c.top) return;
  DrawGumpClipped(SpanCopyTransparent, art, c, x, y, image.pixels.data(), image.width,
                  image.height);
}

void DrawLabel(GumpImage& image, const CWideString& text, int32_t wrap, int32_t x, int32_t y,
               const GumpRect& clip) {
  const GumpRect c = ClipToImage(image, clip);
  if (c.right <= c.left || c.bottom <= c.top || text.IsEmpty()) return;
  // Opened after the early return, so the global font state is touched just when there is
  // something to draw.
  OptionFontScope font;
  DrawWrappedUnicodeText(image.pixels.data(), wrap, image.width, View(text), x, y, TextColour(), c,
                         false);
}

bool InsideArt(int32_t art, int32_t left, int32_t top, int32_t x, int32_t y) {
  int32_t w = 0, h = 0;
  GetGumpSize(art, w, h);
  return x >= left && y >= top && x < left + w && y < top + h;
}

// The index of the choice row under y: rows of 25 pixels from `first`.
int32_t ChoiceAt(int32_t y, int32_t first, int32_t count) {
  // With `first` at 100 and four rows, y 160 gives 60 / 25 = row 2. Points above the first row
  // give row 0 and points below the last give the last row, so gaps and edges still pick a choice.
  // `count` must be at least 1, or the result could be -1.
  const int32_t offset = y - first;
  if (offset < 0) return 0;
  return std::min(offset / kChoiceStep, count - 1);
}

uint16_t HueColour16(int32_t hue) {
  // Hue numbers start at 1 while the table starts at 0, so hue 3 reads entry 2. A hue without an
  // entry yields colour 0.
  const HueEntry* entry = GetHueEntry(hue - 1);
  return entry ? entry->colours[16] : 0;
}

}  // namespace

// ---- the base -------------------------------------------------------------------------

COptionControl::COptionControl(int32_t tab_, CWideString label_, CWideString key_,
                               OptionControlOwner* owner_)
    : tab(tab_), label(std::move(label_)), key(std::move(key_)), owner(owner_) {}

COptionControl::~COptionControl() = default;

int32_t COptionControl::LabelHeight() const {
  if (label.IsEmpty()) return 0;
  // Measured under the same font, spacing and shadow that DrawLabel uses; other settings could
  // give a height that doesn't fit the drawn text.
  OptionFontScope font;
  int32_t widest = 0, height = 0, third = 0;
  MeasureWrappedUnicodeText(View(label), kOptionLabelWrap, widest, height, third);
  return height;
}

// The owner may be null, in which case a value still changes but nobody is told.
void COptionControl::Redraw() const {
  if (owner) owner->RedrawOptions();
}

void COptionControl::NoteChanged() const {
  if (owner) owner->NoteOptionChanged();
}

// Changes the control's own copy and redraws if it differs; the stored option stays as it was
// until Apply.
void COptionControl::ChooseValue(int32_t& value, int32_t next) const {
  if (next != value) {
    value = next;
    Redraw();
  }
}

// Unlike ChooseValue, this reports a change rather than requesting a redraw, which leaves the
// owner to decide when to repaint after resetting controls.
void COptionControl::ResetValue(int32_t& value, int32_t def) const {
  if (def != value) {
    value = def;
    NoteChanged();
  }
}

// ---- check box ------------------------------------------------------------------------

COptionCheckBox::COptionCheckBox(int32_t tab_, CWideString label_, CWideString key_,
                                 OptionControlOwner* owner_)
    : COptionControl(tab_, std::move(label_), std::move(key_), owner_),
      value(GetBoolOption(Text(key)) ? 1 : 0) {}

int32_t COptionCheckBox::GetHeight() const { return LabelHeight() + 1; }

void COptionCheckBox::Draw(GumpImage& image, int32_t rowTop, const GumpRect& clip) {
  DrawArt(image, value ? kCheckSetArt : kCheckClearArt, kOptionRowLeft, rowTop, clip);
  DrawLabel(image, label, kOptionLabelWrap, 96, rowTop, clip);
}

bool COptionCheckBox::HandleClick(int32_t x, int32_t y, int32_t rowTop) {
  // Just the box reacts, not the label. The clear art's size serves as the hit area in both
  // states.
  if (InsideArt(kCheckClearArt, kOptionRowLeft, rowTop, x, y)) {
    value = value ? 0 : 1;
    Redraw();
  }
  return false;
}

void COptionCheckBox::Apply() {
  SetBoolOption(Text(key), value != 0);
  if (key.EqualsNoCase(CWideString(u"TranslationServerAutomatic"))) {
    // The automatic and the on-click translation modes go to whoever
    // registered for them.
    const bool automatic = (value != 0) != GetBoolOptionDefault(Text(key));
    // The two numbers are complements, so exactly one of the pair is 1.
    ApplyPairSetting("TranslationServerAutomatic", automatic ? 1 : 0, automatic ? 0 : 1);
  }
}

void COptionCheckBox::ResetToDefault() {
  const uint8_t def = GetBoolOptionDefault(Text(key)) ? 1 : 0;
  if (def != value) {
    value = def;
    NoteChanged();
  }
}

// ---- colour and hue swatch ----------------------------------------------------------

COptionColorControl::COptionColorControl(int32_t tab_, CWideString label_, CWideString key_,
                                         OptionControlOwner* owner_, bool hue)
    : COptionControl(tab_, std::move(label_), std::move(key_), owner_),
      value(GetColourOption(Text(key))),
      isHue(hue) {}

COptionColorControl::~COptionColorControl() {
  // Without this the picker would outlive its control, and its answer would be written through a
  // dangling pointer.
  if (g_PendingColour == this) CloseOptionHuePicker();
}

int32_t COptionColorControl::GetHeight() const { return LabelHeight() + 1; }

uint16_t COptionColorControl::SwatchColour() const {
  return isHue ? HueColour16(value) : uint16_t(value);
}

void COptionColorControl::Draw(GumpImage& image, int32_t rowTop, const GumpRect& clip) {
  // The art has to go down first: the loop below fills just the pixels still 0 inside the swatch's
  // rectangle, so the frame survives and its hollow takes the colour.
  DrawArt(image, kSwatchArt, kOptionRowLeft, rowTop, clip);
  int32_t w = 0, h = 0;
  GetGumpSize(kSwatchArt, w, h);
  uint16_t colour = SwatchColour();
  if (IsUse565()) colour = ConvertTo565(colour);
  // Black shows why: 0x0000 becomes 0x0001, which differs from the 0 that marks an unpainted
  // pixel.
  colour = uint16_t(colour | 1);  // never reads as transparent
  // The loop writes pixels directly, without the clipping of the draw calls, so these bounds are
  // what keeps it inside the image.
  const GumpRect c = ClipToImage(image, clip);
  for (int32_t py = std::max(rowTop, c.top); py < std::min(rowTop + h, c.bottom); ++py)
    for (int32_t px = std::max(kOptionRowLeft, c.left); px < std::min(kOptionRowLeft + w, c.right);
         ++px)
      if (image.At(px, py) == 0) image.At(px, py) = colour;
  DrawLabel(image, label, kOptionLabelWrap, 96, rowTop, clip);
}

bool COptionColorControl::HandleClick(int32_t x, int32_t y, int32_t rowTop) {
  // One picker serves all colour rows. While it is open, a click on any of them merely brings it
  // back on screen, and the pending control stays the one that opened it.
  if (CGump* picker = g_HuePicker.Get()) {
    picker->ClampToScreen();
    return false;
  }
  if (!InsideArt(kSwatchArt, kOptionRowLeft, rowTop, x, y)) return false;
  // The picker always opens on hue 3 (the top-left cell at shade 1): a
  // colour option holds a 15-bit colour, which is no place in the grid.
  auto* picker = new CHueGump(100, 100, 120, 1, "", 3);
  picker->Link(nullptr);
  picker->Render();
  g_HuePicker = picker;
  g_PendingColour = this;
  return false;
}

void COptionColorControl::Apply() { SetColourOption(Text(key), value); }

void COptionColorControl::ResetToDefault() {
  ResetValue(value, GetColourOptionDefault(Text(key)));
}

COptionColorControl* PendingOptionColourControl() { return g_PendingColour; }
CGump* PendingOptionHuePicker() { return g_HuePicker.Get(); }

void CloseOptionHuePicker() {
  // Cleared before the delete because the dying picker may still report a choice;
  // ApplyPickedOptionHue then finds no control and returns. The raw pointer is fetched before the
  // handle is reset, and deleting null does nothing if no picker was open.
  g_PendingColour = nullptr;
  CGump* picker = g_HuePicker.Get();
  g_HuePicker.Reset();
  // With no pending control the picker's closing choice goes nowhere.
  delete picker;
}

void ApplyPickedOptionHue(int32_t hue) {
  // Both globals are emptied before any early return, so even a cancelled pick (-1) lets the next
  // swatch click open a new picker.
  COptionColorControl* control = g_PendingColour;
  g_PendingColour = nullptr;
  g_HuePicker.Reset();
  if (!control || hue == -1) return;
  // A hue option keeps the hue number itself, while a colour option keeps the colour looked up
  // from that hue.
  const int32_t next = control->isHue ? hue : int32_t(HueColour16(hue));
  if (next != control->value) {
    control->value = next;
    if (control->owner) control->owner->RedrawOptions();
  }
}

// ---- slider ---------------------------------------------------------------------------

COptionSlider::COptionSlider(int32_t tab_, CWideString label_, CWideString key_,
                             OptionControlOwner* owner_, int32_t minimum_, int32_t maximum_)
    : COptionControl(tab_, std::move(label_), std::move(key_), owner_),
      value(GetIntOption(Text(key))),
      minimum(minimum_),
      maximum(maximum_) {}

int32_t COptionSlider::GetHeight() const { return LabelHeight() + 21; }

// The three middle pieces must match the loop in Draw, since clicks, the thumb and the number's
// position all depend on this length.
int32_t COptionSlider::BarLength() {
  return GumpArtWidth(kBarLeftArt) + 3 * GumpArtWidth(kBarMiddleArt) + GumpArtWidth(kBarRightArt);
}

int32_t COptionSlider::ThumbX() const {
  // An empty range would divide by zero below, so the thumb rests at the left end.
  if (maximum == minimum) return kOptionRowLeft;
  // The thumb's left edge travels the bar's length less its own width, which keeps it on the bar
  // at the maximum. With range 0 to 100, travel 180 and value 25, it sits 45 pixels in. The 64-bit
  // arithmetic keeps wide ranges from overflowing.
  const int64_t travel = int64_t(BarLength()) - GumpArtWidth(kThumbArt);
  return kOptionRowLeft +
         int32_t((int64_t(value) - minimum) * travel / (int64_t(maximum) - minimum));
}

void COptionSlider::Draw(GumpImage& image, int32_t rowTop, const GumpRect& clip) {
  DrawLabel(image, label, kWideLabelWrap, kOptionRowLeft, rowTop + 2, clip);
  // This equals `rowTop` plus the label height plus 7. For a label 18 high, the row is 39 high and
  // the bar starts 25 below its top.
  const int32_t barY = rowTop + GetHeight() - 14;
  int32_t x = kOptionRowLeft;
  DrawArt(image, kBarLeftArt, x, barY, clip);
  x += GumpArtWidth(kBarLeftArt);
  for (int i = 0; i < 3; ++i) {
    DrawArt(image, kBarMiddleArt, x, barY, clip);
    x += GumpArtWidth(kBarMiddleArt);
  }
  DrawArt(image, kBarRightArt, x, barY, clip);
  const std::string number = std::to_string(value);
  DrawLabel(image, CWideString::ConstructFromNarrow(number.c_str()), kWideLabelWrap,
            kOptionRowLeft + BarLength() + 6, barY, clip);
  // Drawn last so that it lies over the bar pieces.
  DrawArt(image, kThumbArt, ThumbX(), barY, clip);
}

// The y position is ignored, so a click anywhere in the row sets the value by x alone.
bool COptionSlider::HandleClick(int32_t x, int32_t, int32_t) {
  const int32_t length = BarLength();
  int32_t next;
  // The length test also guards the division below when the bar art has no width.
  if (x <= kOptionRowLeft || length <= 0) {
    next = minimum;
  } else if (x >= kOptionRowLeft + length) {
    next = maximum;
  } else {
    // On a bar 200 long with range 0 to 100, a click 50 pixels in gives 25. The fraction is taken
    // over the full length, not the thumb's travel, so the redrawn thumb covers the clicked point,
    // give or take rounding.
    next = int32_t(minimum + (int64_t(maximum) - minimum) * (x - kOptionRowLeft) / length);
  }
  ChooseValue(value, next);
  return true;
}

void COptionSlider::Apply() { SetIntOption(Text(key), value); }

void COptionSlider::ResetToDefault() {
  ResetValue(value, GetIntOptionDefault(Text(key)));
}

// ---- font choice ----------------------------------------------------------------------

COptionFontControl::COptionFontControl(int32_t tab_, CWideString label_, CWideString key_,
                                       OptionControlOwner* owner_)
    : COptionControl(tab_, std::move(label_), std::move(key_), owner_),
      value(GetFontOption(Text(key))) {
  const int language = GetLanguageIndex();
  // These languages offer just fonts 0 to 2, so a stored choice beyond that falls back to the
  // default.
  if (language == 1 || language == 2) {
    fontCount = 3;
    if (value > 2) value = GetFontOptionDefault(Text(key));
  }
}

int32_t COptionFontControl::GetHeight() const {
  return LabelHeight() + kChoiceStep * fontCount + 1;
}

void COptionFontControl::Draw(GumpImage& image, int32_t rowTop, const GumpRect& clip) {
  DrawLabel(image, label, kWideLabelWrap, kOptionRowLeft, rowTop, clip);
  // Undoes the sum in GetHeight, leaving the point right below the label. HandleClick repeats the
  // expression, and both must change together.
  const int32_t first = rowTop + GetHeight() - kChoiceStep * fontCount - 1;
  const int32_t textX = GumpArtWidth(kChoiceOffArt) + 76;
  const GumpRect c = ClipToImage(image, clip);
  for (int32_t i = 0; i < fontCount; ++i) {
    const int32_t y = first + kChoiceStep * i;
    DrawArt(image, i == value ? kChoiceOnArt : kChoiceOffArt, kOptionRowLeft, y, clip);
    if (c.right <= c.left || c.bottom <= c.top) continue;
    // Reopened for each row: it sets spacing and shadow, the next line replaces font 0 with the
    // sample's own font, and the caller's font returns at the end of the row.
    OptionFontScope scope;
    SelectUnicodeFont(i);
    DrawUnicodeText(image.pixels.data(), image.width, u"This Font", textX, y, TextColour(), c);
  }
}

bool COptionFontControl::HandleClick(int32_t, int32_t y, int32_t rowTop) {
  const int32_t i = ChoiceAt(y, rowTop + GetHeight() - kChoiceStep * fontCount - 1, fontCount);
  ChooseValue(value, i);
  return true;
}

void COptionFontControl::Apply() { SetFontOption(Text(key), value); }

void COptionFontControl::ResetToDefault() {
  ResetValue(value, GetFontOptionDefault(Text(key)));
}

// ---- radio group ------------------------------------------------------------------------

COptionRadioGroup::COptionRadioGroup(int32_t tab_, CWideString label_, CWideString key_,
                                     OptionControlOwner* owner_, const CWideString& description)
    : COptionControl(tab_, std::move(label_), std::move(key_), owner_) {
  const std::u16string_view s = View(description);
  // The choices come from the bracketed part of the description: "Mode [Off|On]" gives "Off" and
  // "On". Without a closing bracket the rest of the text is used; without an opening one there are
  // no choices.
  const size_t open = s.find(u'[');
  if (open != std::u16string_view::npos) {
    size_t close = s.find(u']', open + 1);
    if (close == std::u16string_view::npos) close = s.size();
    const std::u16string_view body = s.substr(open + 1, close - open - 1);
    // Choices past the twelfth are dropped.
    size_t start = 0;
    while (!body.empty() && choiceCount < kMaxChoices) {
      // Pieces are neither trimmed nor skipped when empty, so "A||B" makes three choices. After a
      // trailing bar `start` equals the body's size, which `substr` still accepts, and yields one
      // last empty choice.
      const size_t bar = body.find(u'|', start);
      const std::u16string_view piece =
          body.substr(start, bar == std::u16string_view::npos ? body.npos : bar - start);
      for (char16_t unit : piece) choices[choiceCount].AppendChar(unit);
      ++choiceCount;
      if (bar == std::u16string_view::npos) break;
      start = bar + 1;
    }
  }
  value.AssignNarrow(GetStringOption(Text(key)));
  // The first match wins. A stored text that matches nothing becomes the first choice, and with no
  // choices at all it is kept as read.
  int32_t match = -1;
  for (int32_t i = 0; i < choiceCount && match < 0; ++i)
    if (choices[i].EqualsNoCase(value)) match = i;
  // A stored text differing only in case takes the choice's spelling.
  if (match >= 0) value = choices[match];
  else if (choiceCount > 0) value = choices[0];
}

int32_t COptionRadioGroup::GetHeight() const {
  return LabelHeight() + kChoiceStep * choiceCount + 1;
}

void COptionRadioGroup::Draw(GumpImage& image, int32_t rowTop, const GumpRect& clip) {
  DrawLabel(image, label, kWideLabelWrap, kOptionRowLeft, rowTop, clip);
  const int32_t first = rowTop + GetHeight() - kChoiceStep * choiceCount - 1;
  const int32_t textX = GumpArtWidth(kChoiceOffArt) + 76;
  for (int32_t i = 0; i < choiceCount; ++i) {
    const int32_t y = first + kChoiceStep * i;
    DrawArt(image, choices[i].EqualsNoCase(value) ? kChoiceOnArt : kChoiceOffArt, kOptionRowLeft,
            y, clip);
    DrawLabel(image, choices[i], kWideLabelWrap, textX, y, clip);
  }
}

bool COptionRadioGroup::HandleClick(int32_t, int32_t y, int32_t rowTop) {
  // Without choices ChoiceAt could return -1, so this must come before the array is indexed.
  if (choiceCount <= 0) return false;
  const int32_t i =
      ChoiceAt(y, rowTop + GetHeight() - kChoiceStep * choiceCount - 1, choiceCount);
  if (choices[i].DiffersNoCase(value)) {
    value = choices[i];
    Redraw();
  }
  return true;
}

void COptionRadioGroup::Apply() { SetStringOption(Text(key), Text(value)); }

void COptionRadioGroup::ResetToDefault() {
  CWideString def;
  def.AssignNarrow(GetStringOptionDefault(Text(key)));
  // Compared without regard to case, as in Draw, so a default that differs just in case counts as
  // no change.
  if (def.DiffersNoCase(value)) {
    value = def;
    NoteChanged();
  }
}

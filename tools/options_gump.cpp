/*
 * Runs the options window, from its description table to the stored settings. The constructor
 * parses the table into one control per option, builds the buttons, the macro and filter pages and
 * the scroll bar, and selects the first tab. Redraw paints tabs, texts and rows into the window's
 * own image, and a mouse press walks the same row layout to find its control. Apply hands the
 * values of all tabs on and saves the desktop; the reset touches just the current tab. The last
 * part makes and checks the salted hash that guards the filter page.
 */
#include "tools/options_gump.h"

#include <nettle/memops.h>
#include <nettle/pbkdf2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/language.h"
#include "core/options.h"
#include "core/string_table.h"
#include "core/window_state.h"
#include "platform/secrets.h"
#include "tools/desktop.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/cursor.h"
#include "view/world_view.h"
#include "ui/button_callbacks.h"

namespace {

// The first art of a pair shows the tab while it is current, the second while it is not. Tab 2 has
// no art, so it is neither drawn nor found by a click.
constexpr int32_t kTabArts[kOptionTabs][2] = {{217, 218}, {219, 220}, {-1, -1}, {223, 224},
                                               {236, 237}, {225, 226}, {227, 228}, {229, 230},
                                               {231, 232}, {234, 235}};

// A string without a buffer gives an empty view, so the null pointer is never read.
std::u16string_view View(const CWideString& s) {
  return s.CStr() ? std::u16string_view(s.CStr(), size_t(s.Length())) : std::u16string_view();
}

uint16_t TextColour() { return IsUse565() ? ConvertTo565(kOptionTextColour) : kOptionTextColour; }

// Tabs 0 to 4 stand in the left column, 5 to 9 in the right one, 66 pixels apart: tab 7 lies at y
// = 45 + 66 * 2 = 177. Redraw and TabAt both use this, which keeps the pictures and the clickable
// places together.
void TabPlace(int32_t tab, int32_t windowWidth, int32_t& x, int32_t& y) {
  if (tab < 5) {
    x = 10;
    y = 45 + 66 * tab;
  } else {
    x = windowWidth - 57;
    y = 45 + 66 * (tab - 5);
  }
}

// The decimal number at the start of the text, saturating.
int32_t LeadingNumber(std::u16string_view text) {
  int64_t n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    // The value is at most INT32_MAX before each step, so the product fits in 64 bits; once there
    // it stays there. A text without a leading digit gives 0.
    n = std::min<int64_t>(n * 10 + (c - u'0'), INT32_MAX);
  }
  return int32_t(n);
}

}  // namespace

// ---- the scroll bar ----------------------------------------------------------------------

class COptionsScrollBar : public CGump {
 public:
  static constexpr int32_t kLength = 360;
  // Paints the track once into its own image, then adds the arrows and the thumb as children.
  // Without art 257 the width is 0 and no image is made.
  explicit COptionsScrollBar(COptionsGump* owner) : CGump(565, 45, 0, nullptr, 1, 0, 0), options(owner) {
    debugName = "options scroll bar";
    width = GumpArtWidth(257);
    height = kLength;
    rowStride = width;
    if (GumpImage* image = width > 0 ? SetFrameImage(0, width, height) : nullptr) {
      const int32_t bottomH = GumpArtHeight(255);
      DrawGump(SpanCopy, 257, 0, 0, image->pixels.data(), width, height);
      const int32_t step = GumpArtHeight(256);
      // The clip ends where the bottom piece begins, so the last repeated middle piece is cut
      // there.
      const GumpRect clip{0, 0, width, std::max(0, height - bottomH)};
      // A missing middle art has height 0; the test of step keeps that from looping for ever.
      for (int32_t y = GumpArtHeight(257); step > 0 && y < clip.bottom; y += step)
        DrawGumpClipped(SpanCopy, 256, clip, 0, y, image->pixels.data(), width, height);
      DrawGump(SpanCopy, 255, 0, height - bottomH, image->pixels.data(), width, height);
    }
    up = new CButtonGump(0, 0, 0, CButtonGump::kAutoRepeat, 0, &OnUp, 250, 251, 0);
    up->Link(this);
    down = new CButtonGump(0, 0, 0, CButtonGump::kAutoRepeat, 0, &OnDown, 252, 253, 0);
    down->y = height - down->height;
    down->Link(this);
    // Made last because its travel runs from the bottom of the up arrow to the top of the down
    // arrow, so both must have their sizes and places.
    thumb = new CThumbGump(0, up->height, 1, down->y, this, 254);
    thumb->Link(this);
  }
  static void OnUp(CGump* bar) {
    if (auto* self = static_cast<COptionsScrollBar*>(bar)) self->options->ScrollStep(0);
  }
  static void OnDown(CGump* bar) {
    if (auto* self = static_cast<COptionsScrollBar*>(bar)) self->options->ScrollStep(1);
  }
  // Dragging and releasing do the same, so the rows follow the thumb and the final place is taken
  // as well.
  void HandleThumbMove(int32_t position, int32_t range, CGump*) override {
    options->ScrollTo(position, range);
  }
  void HandleThumbRelease(int32_t position, int32_t range, CGump*) override {
    options->ScrollTo(position, range);
  }
  // The opposite direction to the handlers above: the window moves the thumb after a step, a wheel
  // turn or a change of tab.
  void Follow(int32_t position, int32_t range) { thumb->SetPosition(position, range); }

  COptionsGump* options;
  CButtonGump* up = nullptr;
  CButtonGump* down = nullptr;
  CThumbGump* thumb = nullptr;
};

// ---- the window ------------------------------------------------------------------------

COptionsGump::COptionsGump() : CGump(0, 0, 0, nullptr, 1, 0, 0) {
  debugName = "OptionsGump";
  artId = 5000;
  ParseDescription();
  width = GumpArtWidth(202) + GumpArtWidth(203) + 555;
  height = 480;
  rowStride = width;
  SetFrameImage(0, width, height);
  x = (GetScreenWidth() - width) / 2;
  y = (GetScreenHeight() - height) / 2;
  BuildButtons();
  // These point into the controls, which live on the heap and are not added to after parsing. They
  // are used only while the pages are built.
  std::vector<const CWideString*> labels4, labels9;
  for (const auto& c : controls) {
    if (c->tab == kMacroPageTab) labels4.push_back(&c->label);
    if (c->tab == kFilterPageTab) labels9.push_back(&c->label);
  }
  BuildFilterPage(labels9);
  BuildMacroPage(labels4);
  // Without any of the arts there is no bar; each use of scrollBar is guarded, and the wheel still
  // scrolls.
  if (GumpArtWidth(255) > 0 || GumpArtWidth(256) > 0 || GumpArtWidth(257) > 0) {
    scrollBar = new COptionsScrollBar(this);
    scrollBar->Link(this);
  }
  SelectTab(0);
  // SelectTab returns early when the tab is already current, so the first picture is not left to
  // it.
  Redraw();
  OptionsWindowGump = this;
}

// An open hue picker refers to one of this window's controls and must go before they do; a picker
// whose control has another owner is left alone. The fields are wiped here while the child gumps
// still exist.
COptionsGump::~COptionsGump() {
  if (COptionColorControl* pending = PendingOptionColourControl()) {
    if (pending->owner == this) CloseOptionHuePicker();
  }
  WipeFilterFields();
  if (OptionsWindowGump.Get() == this) OptionsWindowGump.Reset();
  if (CapturedGump.Get() == this) CapturedGump.Reset();
}

void COptionsGump::BuildButtons() {
  struct Row {
    int32_t x, normal, pressed, hover, id;
  };
  // Ids: 20 closes, 22 applies, 23 resets the current tab, 21 applies and closes.
  static constexpr Row kRows[] = {
      {164, 243, 241, 242, 20}, {258, 239, 240, 238, 22}, {356, 246, 244, 245, 23}, {453, 249, 248, 247, 21}};
  for (const Row& r : kRows) {
    auto* b = new CButtonGump(r.x, 405, 0, CButtonGump::kPush, 0, &CallOwnerButtonPressed, r.normal,
                              r.pressed, 0);
    b->hoverArt = r.hover;
    b->storeId = 1;
    b->idValue = r.id;
    b->Link(this);
  }
}

// Entry 0 is the restart notice. From entry 1 on, a tab takes four entries ("##", "#TAB" with its
// digit, title, description) and an option takes two (label, description). "#END", a missing entry
// or a malformed one stops the reading, and what was read until then is kept.
void COptionsGump::ParseDescription() {
  CStringTable* table = GetStringTable("options", GetLanguageCode(), nullptr, false, false, false);
  if (!table || !table->IsLoaded()) return;
  if (const CWideString* notice = table->FindEntry(0)) restartNotice = *notice;
  const CWideString end(u"#END"), header(u"##");
  int32_t tab = -1;
  uint32_t i = 1;
  while (true) {
    const CWideString* entry = table->FindEntry(i);
    if (!entry || entry->EqualsNoCase(end)) break;
    if (entry->EqualsNoCase(header)) {
      const CWideString* tabEntry = table->FindEntry(i + 1);
      if (!tabEntry || !tabEntry->StartsWithNarrow("#TAB") || tabEntry->Length() < 5) break;
      const char16_t c = *tabEntry->CharAt(4);
      // '3' is 51, so "#TAB3" gives 3. Letters start at 10 ('A' is 65, less 55) and are turned
      // down by the next test.
      const int32_t digit = c < u'A' ? int32_t(c) - 48 : int32_t(c) - 55;
      if (digit < 0 || digit > 9) break;
      const CWideString* title = table->FindEntry(i + 2);
      const CWideString* description = title ? table->FindEntry(i + 3) : nullptr;
      if (!title || !description) break;
      // Stored only when all four entries were found, so a cut-off table leaves no half-defined
      // tab.
      tabTitles[digit] = *title;
      tabDescriptions[digit] = *description;
      tabDefined[digit] = true;
      tab = digit;
      i += 4;
      continue;
    }
    // An option before the first tab header has no tab to belong to.
    if (tab < 0) break;
    const CWideString* description = table->FindEntry(i + 1);
    if (!description) break;
    CWideString label;
    // A label such as "#1234" is a number into the localized strings; other labels are used as
    // written.
    if (*entry->CharAt(0) == u'#') {
      GetClilocString(label, LeadingNumber(View(*entry).substr(1)));
    } else {
      label = *entry;
    }
    CWideString key;
    description->GetTextAfter(key, u'%');
    std::unique_ptr<COptionControl> control;
    // Check boxes, colours and hues need a key of the fitting kind. Otherwise no control is made
    // and the pair is skipped, whereas an unknown type word ends the parsing.
    if (description->StartsWithNarrow("#CHECKBOX")) {
      if (IsBoolOption(key.CStr())) control = std::make_unique<COptionCheckBox>(tab, label, key, this);
    } else if (description->StartsWithNarrow("#COLOR")) {
      if (IsColourOption(key.CStr()))
        control = std::make_unique<COptionColorControl>(tab, label, key, this, false);
    } else if (description->StartsWithNarrow("#HUE")) {
      if (IsColourOption(key.CStr()))
        control = std::make_unique<COptionColorControl>(tab, label, key, this, true);
    } else if (description->StartsWithNarrow("#RADIO")) {
      control = std::make_unique<COptionRadioGroup>(tab, label, key, this, *description);
    } else if (description->StartsWithNarrow("#UNIFONT")) {
      control = std::make_unique<COptionFontControl>(tab, label, key, this);
    } else if (description->StartsWithNarrow("#SLIDER")) {
      int32_t low = 0, high = 0;
      description->ParseRange(low, high);
      control = std::make_unique<COptionSlider>(tab, label, key, this, low, high);
    } else if (description->StartsWithNarrow("#DUMMY")) {
      control = std::make_unique<COptionDummy>(tab, label, key, this);
    } else {
      break;
    }
    if (control) {
      if (controls.empty()) controls.reserve(32);
      controls.push_back(std::move(control));
    }
    i += 2;
  }
}

// Keeps the order of the table. The pointers are borrowed from the window's list and hold as long
// as the window does.
std::vector<COptionControl*> COptionsGump::TabControls(int32_t tab) const {
  std::vector<COptionControl*> out;
  for (const auto& c : controls)
    if (c->tab == tab) out.push_back(c.get());
  return out;
}

// Resets the scrolling and moves the page byte along with the tab. Choosing the current tab again
// does nothing, so scroll position and typed fields survive it.
void COptionsGump::SelectTab(int32_t tab) {
  if (tab == currentTab) return;
  // This also closes the password form: while it is open currentTab is still the filter tab, only
  // the page byte differs.
  if (currentTab == kMacroPageTab || currentTab == kFilterPageTab) page = 0;
  if (currentTab == kFilterPageTab) WipeFilterFields();
  currentTab = tab;
  scrollPosition = 0;
  scrollRange = 0;
  if (tab != kMacroPageTab && tab != kFilterPageTab)
    scrollRange = std::max<int32_t>(int32_t(TabControls(tab).size()) - 1, 0);
  if (scrollBar) scrollBar->Follow(0, scrollRange);
  Redraw();
  if (tab == kMacroPageTab || tab == kFilterPageTab) page = uint8_t(tab);
}

// Repaints the whole image from scratch. Child gumps are not in it; they draw themselves on top in
// Draw.
void COptionsGump::Redraw() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  std::fill(image->pixels.begin(), image->pixels.end(), 0);
  DrawNineSliceBox(50, 0, 550, 450, 2600, *image, 1);
  for (int32_t t = 0; t < kOptionTabs; ++t) {
    if (kTabArts[t][0] < 0) continue;
    int32_t tx = 0, ty = 0;
    TabPlace(t, width, tx, ty);
    DrawGump(SpanCopyTransparent, kTabArts[t][t == currentTab ? 0 : 1], tx, ty,
             image->pixels.data(), image->width, image->height);
  }
  if (currentTab >= 0 && currentTab < kOptionTabs) {
    // The text settings are shared with other drawing code, so they are saved here and restored
    // after the description.
    const int32_t font = GetUnicodeFontIndex(), space = GetSpaceWidth();
    const bool shadow = GetTextShadow();
    SelectUnicodeFont(0);
    SetSpaceWidth(6);
    SetTextShadow(false);
    const GumpRect all{0, 0, image->width, image->height};
    const std::u16string_view title = View(tabTitles[currentTab]);
    if (!title.empty()) {
      const int32_t w = MeasureUnicodeString(title);
      DrawUnicodeText(image->pixels.data(), image->width, title, (width - w) / 2, 20, TextColour(),
                      all);
    }
    const std::u16string_view description = View(tabDescriptions[currentTab]);
    if (!description.empty())
      DrawWrappedUnicodeText(image->pixels.data(), width - 150, image->width, description, 70, 50,
                             TextColour(), all, false);
    SelectUnicodeFont(font);
    SetSpaceWidth(space);
    SetTextShadow(shadow);
  }
  const std::vector<COptionControl*> shown = TabControls(currentTab);
  const GumpRect rows{0, 0, image->width, std::min<int32_t>(kOptionRowsBottom, image->height)};
  int32_t top = kOptionRowsTop;
  // Starts at the first scrolled row and stops at the first one that would not fit whole.
  // HandleLeftButtonDown repeats this walk, and the two must stay the same or clicks reach the
  // wrong row.
  for (size_t i = size_t(std::max(scrollPosition, 0)); i < shown.size(); ++i) {
    const int32_t h = shown[i]->GetHeight();
    if (top + h > kOptionRowsBottom) break;
    shown[i]->Draw(*image, top, rows);
    top += h;
  }
}

// Scales the thumb's place to a row: position 150 of 300 with a scroll range of 11 gives 1650 /
// 300 = 5. The product is taken in 64 bits so it cannot overflow. The thumb is not moved from
// here, as the call comes from it.
void COptionsGump::ScrollTo(int32_t position, int32_t range) {
  // A bar that leaves its thumb no travel reads as the top.
  const int32_t next =
      range > 0 ? int32_t(int64_t(position) * scrollRange / range) : 0;
  // Small thumb moves often give the same row; they cost no repaint.
  if (next == scrollPosition) return;
  scrollPosition = std::clamp(next, 0, scrollRange);
  Redraw();
}

// 1 steps down, any other value up; at either end the position stays.
void COptionsGump::ScrollStep(int32_t button) {
  if (button == 1) {
    if (scrollPosition < scrollRange) ++scrollPosition;
  } else if (scrollPosition > 0) {
    --scrollPosition;
  }
  if (scrollBar) scrollBar->Follow(scrollPosition, scrollRange);
  Redraw();
}

// Returns the tab under a point in window coordinates, or -1. It measures the art that is now
// showing, since a tab's two pictures may differ.
int32_t COptionsGump::TabAt(int32_t px, int32_t py) const {
  for (int32_t t = 0; t < kOptionTabs; ++t) {
    if (kTabArts[t][0] < 0) continue;
    const int32_t art = kTabArts[t][t == currentTab ? 0 : 1];
    int32_t tx = 0, ty = 0, w = 0, h = 0;
    TabPlace(t, width, tx, ty);
    GetGumpSize(art, w, h);
    if (px < tx || py < ty || px >= tx + w || py >= ty + h) continue;
    // A zero pixel is transparent, so a click beside the tab's shape falls through.
    if (GetGumpPixel(art, px - tx, py - ty) != 0) return t;
  }
  return -1;
}

void COptionsGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  const GumpRect r = ScreenRectangle();
  if (RectsOverlapStrict(r, rect)) {
    if (const GumpImage* image = FrameImage(0)) {
      BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width,
                   std::min<int32_t>(r.right - r.left, image->width),
                   std::min<int32_t>(r.bottom - r.top, image->height), r.left, r.top, rect);
    }
  }
  // Children of another page (the other tabs' pages) stay hidden.
  for (CGump* c = lastChild; c && IsValidObject(c);) {
    // Read before drawing, so the walk does not depend on this child afterwards.
    CGump* p = c->prev;
    if (c->page == 0 || c->page == page) c->Draw(rect);
    c = p;
  }
}

bool COptionsGump::HitTest(int32_t px, int32_t py) {
  return HitTestWindowImage(*this, FrameImage(0), px, py);
}

void COptionsGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  GumpHandle self(this);
  BringToFront(0);
  // Bringing the window to the front may destroy it; the handle tells before a member is touched.
  if (!self.Get()) return;
  buttonDown = true;
  pressPointX = px;
  pressPointY = py;
  capturedControl = nullptr;
  if (const int32_t tab = TabAt(px, py); tab >= 0) {
    SelectTab(tab);
    return;
  }
  const std::vector<COptionControl*> shown = TabControls(currentTab);
  int32_t top = kOptionRowsTop;
  for (size_t i = size_t(std::max(scrollPosition, 0)); i < shown.size(); ++i) {
    const int32_t h = shown[i]->GetHeight();
    if (top + h > kOptionRowsBottom) break;
    if (py >= top && py < top + h) {
      // A control that accepts the press gets the later moves as well. If it refuses, nothing is
      // captured and dragging moves the window.
      if (shown[i]->HandleClick(px, py, top)) {
        capturedControl = shown[i];
        capturedRowTop = top;
      }
      return;
    }
    top += h;
  }
}

void COptionsGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!buttonDown) return;
  if (capturedControl) {
    // Uses the row top from the press, so a drag keeps working when the pointer leaves the row.
    capturedControl->HandleClick(px, py, capturedRowTop);
    return;
  }
  // The pointer is in window coordinates, so after the move it lies at the press point again and
  // that point needs no update.
  MoveBy(px - pressPointX, py - pressPointY, 1, nullptr, 1);
}

void COptionsGump::HandleLeftButtonUp(int32_t, int32_t) {
  buttonDown = false;
  capturedControl = nullptr;
  if (CapturedGump.Get() == this) SetCapturedGump(nullptr);
}

void COptionsGump::HandleMouseWheel(int32_t, int32_t, int32_t notches) {
  // Positive notches scroll up: from 5, two notches give 3. With a range of 0 the position stays
  // 0.
  scrollPosition = std::clamp(scrollPosition - notches, 0, scrollRange);
  if (scrollBar) scrollBar->Follow(scrollPosition, scrollRange);
  Redraw();
}

// Ids from 20 up belong to the window's own buttons; the lower ones go to the filter and macro
// pages. After a delete nothing of the object may be used, hence the immediate returns.
void COptionsGump::HandleButtonPressed(int32_t id) {
  switch (id) {
    case 20:
      delete this;
      return;
    case 22:
      Apply();
      return;
    case 23:
      ResetToDefaults();
      return;
    case 21: {
      // Guards the delete in case the window is already gone when Apply returns.
      GumpHandle self(this);
      Apply();
      if (self.Get()) delete this;
      return;
    }
    default:
      break;
  }
  if (id >= 1 && id <= 7) HandleFilterButton(id);
  else if (id >= 10 && id <= 13) HandleMacroButton(id);
}

void COptionsGump::Apply() {
  // Cleared first, so that at the end it tells whether this very run asked for a restart.
  g_OptionRestartPending = false;
  for (const auto& c : controls) c->Apply();
  ApplyMacros();
  ApplyFilters();
  SaveDesktop();
  RequestFullViewRedraw();
  if (g_OptionRestartPending && !restartNotice.IsEmpty())
    ShowMessageBox(restartNotice.CStr(), nullptr, 0, 0, 1, 0);
}

void COptionsGump::ResetToDefaults() {
  // Serves as a collector: controls whose value moves report it, and one repaint follows for all
  // of them. The new values wait for Apply.
  changed = false;
  for (COptionControl* c : TabControls(currentTab)) c->ResetToDefault();
  if (currentTab == kFilterPageTab) ResetFilterPage();
  if (changed) Redraw();
}

CGump* CreateOptionsGump() { return new COptionsGump(); }

namespace {
CGump* CreateFromFactory(const GumpCreateRequest&) { return CreateOptionsGump(); }
}  // namespace

void RegisterOptionsWindow() { RegisterGumpCreator(GumpFactoryRow::kOptions, &CreateFromFactory); }

// ---- the filter password's hash --------------------------------------------------------

namespace {
// The count is written into each stored hash, so changing it here leaves older hashes checkable.
// The salt and hash sizes are not stored; changing them makes older hashes fail the length test in
// Unhex.
constexpr unsigned kHashIterations = 100000;
constexpr size_t kSaltBytes = 16, kHashBytes = 32;

// High half first, in lower case: 0xA5 gives "a5". Unhex accepts no upper-case digits, so the two
// belong together.
std::string Hex(const uint8_t* bytes, size_t n) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// Wants exactly two digits per byte and fails on any other length or character. After a failure
// `out` may be partly filled and must not be used.
bool Unhex(std::string_view text, uint8_t* out, size_t n) {
  if (text.size() != 2 * n) return false;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < n; ++i) {
    const int hi = value(text[2 * i]), lo = value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = uint8_t(hi << 4 | lo);
  }
  return true;
}

// Shared by making and checking, so both use the same function and sizes. `salt` must have
// kSaltBytes and `out` room for kHashBytes.
void Derive(std::string_view plain, unsigned iterations, const uint8_t* salt, uint8_t* out) {
  pbkdf2_hmac_sha256(plain.size(), reinterpret_cast<const uint8_t*>(plain.data()), iterations,
                     kSaltBytes, salt, kHashBytes, out);
}
}  // namespace

// The result is the prefix, the count, "$", 32 hex digits of salt, "$" and 64 of hash. A fresh
// salt makes the same password give a different text each time. An empty password and a failed
// random source both return an empty string, so callers must tell them apart beforehand.
std::string HashFilterPassword(std::string_view plain) {
  if (plain.empty()) return {};
  uint8_t salt[kSaltBytes], hash[kHashBytes];
  if (!platform::FillRandomBytes(salt, sizeof salt)) return {};
  Derive(plain, kHashIterations, salt, hash);
  return std::string(kFilterPasswordHashPrefix) + std::to_string(kHashIterations) + "$" +
         Hex(salt, sizeof salt) + "$" + Hex(hash, sizeof hash);
}

// Takes count and salt from the stored text, derives the typed password the same way and compares.
// Any text that does not parse is refused, whatever was typed.
bool CheckFilterPassword(std::string_view typed, std::string_view stored) {
  if (stored.empty()) return typed.empty();
  const std::string_view prefix(kFilterPasswordHashPrefix);
  if (stored.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = stored.substr(prefix.size());
  const size_t a = rest.find('$');
  if (a == rest.npos) return false;
  const size_t b = rest.find('$', a + 1);
  if (b == rest.npos) return false;
  unsigned iterations = 0;
  for (char c : rest.substr(0, a)) {
    // The limit is tested before the multiplication: at most 10000000 * 10 + 9 = 100000009, which
    // fits in 32 bits. An empty count stays 0 and is refused below.
    if (c < '0' || c > '9' || iterations > 10000000) return false;
    iterations = iterations * 10 + unsigned(c - '0');
  }
  uint8_t salt[kSaltBytes], expected[kHashBytes], actual[kHashBytes];
  if (iterations == 0 || !Unhex(rest.substr(a + 1, b - a - 1), salt, sizeof salt) ||
      !Unhex(rest.substr(b + 1), expected, sizeof expected))
    return false;
  Derive(typed, iterations, salt, actual);
  // Takes the same time wherever the first difference lies, unlike memcmp, so timing does not tell
  // how much matched.
  return memeql_sec(actual, expected, sizeof actual) != 0;
}

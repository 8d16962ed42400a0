// The race-change screen: the appearance screen's style tables, colour
// grids and preview without the name, sex, race and clothing choices.
#include "frontend/race_change.h"

#include <algorithm>

#include "core/hues.h"
#include "core/wide_string.h"
#include "core/window_state.h"
#include "frontend/char_creation.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/button.h"
#include "ui/choice_lists.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/list_box.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/hue_control.h"

// Lets the player restyle a figure and sends the result to the server. Child controls report to
// HandleChildChanged, which stores the choice in the index, item and hue fields, and Redraw
// repaints the whole picture from those fields. Style lists are built on demand, while the five
// colour grids exist from the start and stay hidden until a swatch calls one up. Accepting and
// right-clicking both send extended command 0x2A and delete the window, the first with five values
// and the second with none.
GumpHandle g_RaceChangeGump;

namespace {

constexpr int32_t kWidth = 594, kHeight = 400;

using creation_ui::AddLabel;
using creation_ui::AddStyleField;
constexpr auto AddLabelButton = &creation_ui::AddButton;

// The hue travels in the global CurrentHueIndex, so the old value is put back for whatever draws
// next. Hue 0 uses the plain copy, and a style whose art number is 0 is skipped.
void DrawHued(GumpImage& image, int32_t art, int32_t x, int32_t y, int32_t hue) {
  if (art <= 0) return;
  const int32_t saved = CurrentHueIndex;
  CurrentHueIndex = hue;
  DrawGumpClipped(hue == 0 ? SpanCopyTransparent : SpanHueGump, art,
                  GumpRect{0, 0, image.width, image.height}, x, y, image.pixels.data(), image.width,
                  image.height);
  CurrentHueIndex = saved;
}

}  // namespace

CRaceChangeGump::CRaceChangeGump(uint8_t isFemale, uint8_t raceIndex)
    : CGump(0, 0, 0, nullptr, 1, kWidth, kHeight) {
  debugName = "RaceChange gump";
  artId = 1260;
  toolTipNumber = -1;
  // Keeps the argument as given, while the two fields below are reduced to 0 or 1 because they
  // select table columns and art.
  sex = isFemale;
  // Only the two sexes and races index the tables.
  female = isFemale == 1 ? 1 : 0;
  race = raceIndex == 1 ? 1 : 0;
  x = GetScreenHalfWidth() - kWidth / 2;
  y = GetScreenHalfHeight() - kHeight / 2;
  rowStride = kWidth;
  SetFrameImage(0, kWidth, kHeight);
  hairIndex = race == 1 ? 2 : 1;
  facialHairIndex = 0;
  hairItemId = int32_t(HairTable()[hairIndex].itemId);
  facialHairItemId = 0;

  // The order must match the Picker enum, whose names index pickers: entry 1, for example, has to
  // be the grid for kElfSkin.
  const struct {
    int32_t kind, tooltip;
  } kinds[5] = {{0, 100039}, {6, 100039}, {1, 100035}, {7, 100035}, {2, 100037}};
  for (int i = 0; i < 5; ++i) {
    auto* p = new CHueControlGump(434, 58, 125, 280, kinds[i].kind, this, 3604, false);
    p->toolTipNumber = kinds[i].tooltip;
    p->visible = 0;
    pickers[i] = p;
  }
  // The starting hues come from the grids' own selection, so preview and grids agree from the
  // first frame; the grids must exist by now.
  hairHue = pickers[race == 1 ? kElfHairHue : kHumanHairHue]->selectedEntry;
  facialHairHue = pickers[kFacialHairHue]->selectedEntry;
  skinHue = pickers[race == 1 ? kElfSkin : kHumanSkin]->selectedEntry;

  hairLabel = AddLabel(this, 42, 60, "Hair Style", 100036);
  hairField = AddStyleField(this, 42, 74, 9, 100036);
  facialHairLabel = AddLabel(this, 42, 105, "Facial Hair Style", 100037);
  facialHairField = AddStyleField(this, 42, 119, 1, 100037);
  // Both controls are built even when not offered and are only hidden, because Redraw writes to
  // facialHairField in every case.
  facialHairLabel->visible = facialHairField->visible = OffersFacialHair() ? 1 : 0;

  // Listed in the order of the Swatch enum, not from top to bottom: the skin row is last here but
  // highest on the screen, at y 60.
  const struct {
    const char* text;
    int32_t y, tooltip;
  } rows[3] = {{"Hair Color", 105, 100035}, {"Facial Hair Color", 150, 100037},
               {"Skin Tone", 60, 100039}};
  for (int i = 0; i < 3; ++i) {
    auto* s = new CPanelChoiceGump(435, rows[i].y, 130, 40, this, nullptr, 3500, 0);
    s->AddItem(0, rows[i].text, 1153);
    s->Redraw();
    s->toolTipNumber = rows[i].tooltip;
    s->Link(this);
    swatches[i] = s;
  }
  swatches[kFacialHairColour]->visible = OffersFacialHair() ? 1 : 0;

  // The two labels of a pair share one place and have no callback; hiding the one that does not
  // apply leaves the right one showing.
  sexLabels[0] = AddLabelButton(this, 425, 360, 1808, 1810, 1809, 1072211, nullptr);
  sexLabels[1] = AddLabelButton(this, 425, 360, 1805, 1807, 1806, 1072211, nullptr);
  sexLabels[female ? 0 : 1]->visible = 0;
  raceLabels[0] = AddLabelButton(this, 95, 360, 1794, 1796, 1795, 1072212, nullptr);
  raceLabels[1] = AddLabelButton(this, 95, 360, 1797, 1799, 1798, 1072213, nullptr);
  raceLabels[race == 1 ? 0 : 1]->visible = 0;
  acceptButton =
      AddLabelButton(this, 550, 360, 5540, 5542, 5541, 100045, &OnRaceChangeAccepted);
  // The grids go last, so a shown grid lies over the swatches.
  for (CHueControlGump* p : pickers) p->Link(this);
  Redraw();
}

CRaceChangeGump::~CRaceChangeGump() {
  if (g_RaceChangeGump.Get() == this) g_RaceChangeGump.Reset();
}

const HairStyle* CRaceChangeGump::HairTable() const { return race == 1 ? kElfHair : kHumanHair; }

// Filling the drop-down and resolving a picked row both go through this test, so they count the
// same styles. The range check must come before the table is read.
bool CRaceChangeGump::HairAllowed(int32_t index) const {
  if (index < 0 || index >= kHairStyles) return false;
  const HairStyle& h = HairTable()[index];
  return female ? h.female != 0 : h.male != 0;
}

void CRaceChangeGump::Redraw() {
  GumpImage* image = SetFrameImage(0, kWidth, kHeight);
  if (!image) return;
  const int32_t body = race == 0 ? (female ? 1888 : 1889) : (female ? 1893 : 1894);
  DrawNineSliceBox(0, 0, kWidth, kHeight, 3600, *image, 0);
  int32_t bw = 0, bh = 0;
  GetGumpSize(body, bw, bh);
  // Without body art the figure and colour bars are left out, but the two style fields further
  // down are still refreshed.
  if (bw > 0 && bh > 0) {
    DrawNineSliceBox(27, 45, 151, 310, 3600, *image, 0);
    DrawNineSliceBox(420, 45, 151, 310, 3600, *image, 0);
    DrawHued(*image, 1800, previewX, previewY, 0);
    DrawHued(*image, 1897, 213, 18, 0);
    DrawHued(*image, body, previewX, previewY, skinHue);
    if (hairItemId != 0) {
      const HairStyle& h = HairTable()[std::clamp(hairIndex, 0, kHairStyles - 1)];
      DrawHued(*image, int32_t(female ? h.femaleArt : h.maleArt), previewX, previewY, hairHue);
    }
    if (OffersFacialHair() && facialHairItemId != 0)
      for (int32_t i = 1; i < kFacialHairStyles; ++i)
        if (int32_t(kFacialHairItems[i]) == facialHairItemId)
          DrawHued(*image, int32_t(kFacialHairArts[i]), previewX, previewY, facialHairHue);
    // Bars run skin, hair, facial hair at y 74, 119 and 164, each 14 below its panel at 60, 105
    // and 150. Facial hair stands last so that a count of 2 drops it.
    const int32_t swatchHues[3] = {skinHue, hairHue, facialHairHue};
    const int32_t shown = OffersFacialHair() ? 3 : 2;
    for (int32_t row = 0; row < shown; ++row) {
      const HueEntry* hue = GetHueEntry(swatchHues[row]);
      uint16_t colour = hue ? hue->colours[16] : 0;
      if (IsUse565()) colour = ConvertTo565(colour);
      FillRect16(435, 74 + 45 * row, 435 + 120, 74 + 45 * row + 23, colour, *image);
    }
  }
  const HairStyle& h = HairTable()[std::clamp(hairIndex, 0, kHairStyles - 1)];
  // The field held a list row when HandleChildChanged read it; from here on it holds the item id,
  // so the row must be read before Redraw runs.
  hairField->edit.value = int32_t(h.itemId);
  hairField->SetText(h.name);
  hairField->Redraw();
  const int32_t f = std::clamp(facialHairIndex, 0, kFacialHairStyles - 1);
  facialHairField->edit.value = int32_t(kFacialHairItems[f]);
  facialHairField->SetText(kFacialHairNames[f]);
  facialHairField->Redraw();
}

void CRaceChangeGump::Draw(const GumpRect& rect) { DrawSimple(rect); }

bool CRaceChangeGump::HitTest(int32_t px, int32_t py) {
  return px >= 0 && py >= 0 && px < width && py < height;
}

void CRaceChangeGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  dragging = 1;
  pressX = px;
  pressY = py;
}

void CRaceChangeGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  SetCapturedGump(nullptr);
}

void CRaceChangeGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (dragging) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

void CRaceChangeGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  // Cancelling is reported too: the command goes out with nothing after its header. The delete
  // comes last, as no member may be touched after it.
  PacketBuffer p;
  BeginExtendedCommand(p, 0x2A);
  SendToMainConnection(p);
  delete this;
}

void CRaceChangeGump::HandleChildChanged(CGump* child) {
  auto show = [](CHueControlGump* p) {
    p->visible = 1;
    p->Redraw();
    p->BringToFront(1);
  };
  if (child == swatches[kHairColour]) {
    show(pickers[race == 1 ? kElfHairHue : kHumanHairHue]);
  } else if (child == swatches[kFacialHairColour]) {
    if (OffersFacialHair()) show(pickers[kFacialHairHue]);
  } else if (child == swatches[kSkinTone]) {
    show(pickers[race == 1 ? kElfSkin : kHumanSkin]);
  } else if (child == hairField) {
    // Row r of the list is the r-th style allowed for the sex.
    int32_t row = hairField->edit.value;
    // If styles 0, 1 and 3 are allowed, row 2 passes over index 2 and stops at 3. A row that is
    // negative or past the last allowed style leaves the choice as it was.
    for (int32_t i = 0; i < kHairStyles; ++i) {
      if (!HairAllowed(i)) continue;
      if (row-- == 0) {
        hairIndex = i;
        hairItemId = int32_t(HairTable()[i].itemId);
        break;
      }
    }
    Redraw();
  } else if (child == facialHairField) {
    const int32_t row = facialHairField->edit.value;
    if (OffersFacialHair() && row >= 0 && row < kFacialHairStyles) {
      facialHairIndex = row;
      facialHairItemId = int32_t(kFacialHairItems[row]);
    }
    Redraw();
  } else {
    for (int i = 0; i < 5; ++i) {
      if (child != pickers[i]) continue;
      const int32_t hue = pickers[i]->selectedEntry;
      if (i == kHumanSkin || i == kElfSkin) skinHue = hue;
      else if (i == kHumanHairHue || i == kElfHairHue) hairHue = hue;
      else facialHairHue = hue;
      Redraw();
    }
  }
}

void CRaceChangeGump::HandleDropDownRequest(CGump* child) {
  CDropDownListGump* list = nullptr;
  int32_t fx = 0, fy = 0;
  if (child == hairField) {
    list = new CDropDownListGump(0, 0, 3000, 130, 30, 0, 1, 902, kHairStyles);
    // Rows are numbered without gaps over the allowed styles, which is the count
    // HandleChildChanged reverses.
    int32_t row = 0;
    for (int32_t i = 0; i < kHairStyles; ++i)
      if (HairAllowed(i)) list->AddItem(row++, HairTable()[i].name);
    list->SetAttachedControl(hairField);
    hairField->LocalToScreen(fx, fy);
  } else if (child == facialHairField && OffersFacialHair()) {
    list = new CDropDownListGump(0, 0, 3000, 170, 30, 0, 1, 902, kFacialHairStyles);
    for (int32_t i = 0; i < kFacialHairStyles; ++i) list->AddItem(i, kFacialHairNames[i]);
    list->SetAttachedControl(facialHairField);
    facialHairField->LocalToScreen(fx, fy);
  }
  if (!list) return;
  list->x = fx;
  list->y = fy;
  list->highlighted = -1;
  list->Redraw(-1);
  list->visible = 1;
  list->Link(nullptr);
  // The list takes the capture and is told the pointer's position at once, in its own coordinates,
  // instead of waiting for the next mouse move.
  SetCapturedGump(list);
  int32_t px = 0, py = 0;
  GetMousePosition(px, py);
  list->ScreenToLocal(px, py);
  list->HandleCapturedMouseMove(px, py);
}

CWideString& CRaceChangeGump::GetToolTipString(CWideString& result, int32_t, int32_t) {
  result = CWideString();
  return result;
}

CRaceChangeGump* OpenRaceChangeGump(uint8_t female, uint8_t race) {
  // The old screen goes before the arguments are checked, so a refused request still closes it.
  delete g_RaceChangeGump.Get();
  g_RaceChangeGump.Reset();
  if (female > 1 || race > 1) return nullptr;
  auto* screen = new CRaceChangeGump(female, race);
  screen->Link(nullptr);
  g_RaceChangeGump = screen;
  return screen;
}

void OnRaceChangeAccepted(CGump* owner) {
  if (!owner || !owner->IsRaceChangeGump()) return;
  auto* screen = static_cast<CRaceChangeGump*>(owner);
  PacketBuffer p;
  BeginExtendedCommand(p, 0x2A);
  // Hues are sent one higher than the grid entry, so entry 5 travels as 6, while item ids go
  // unchanged. The reader depends on this order of five big-endian 16-bit values.
  WriteUInt16BE(p, uint16_t(screen->skinHue + 1));
  WriteUInt16BE(p, uint16_t(screen->hairItemId));
  WriteUInt16BE(p, uint16_t(screen->hairHue + 1));
  WriteUInt16BE(p, uint16_t(screen->facialHairItemId));
  WriteUInt16BE(p, uint16_t(screen->facialHairHue + 1));
  SendToMainConnection(p);
  delete screen;
}

// The appearance screen of character creation and its steps.
#include "frontend/char_creation.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/hues.h"
#include "core/session.h"
#include "core/wide_string.h"
#include "core/features.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "frontend/profession.h"
#include "net/login_state.h"
#include "ui/button.h"
#include "ui/choice_lists.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/list_box.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/hue_control.h"

// Builds the appearance screen of a new character, keeps its choices and leads on to the city map
// or back to the professions. Fields and colour grids report through HandleChildChanged, the sex
// and race buttons through free callbacks; both update the choice members and call Redraw, which
// repaints the preview and field texts from them. The callbacks ignore their argument and find the
// screen through CharCreationScreen, so they do nothing to it while that is empty. Going back
// deletes the screen.
LiveRef<CCharCreationGump> CharCreationScreen;

// A row's position is the screen's hairIndex; the last two numbers allow the style for males and
// for females. Row 0 has item id 0, which Redraw takes as no hair. Row 1 must stay allowed for
// both sexes, because CheckHairForSex falls back to it without a further test.
const HairStyle kHumanHair[kHairStyles] = {
    {"NONE", 0, 0, 0, 1, 1},
    {"Short", 0x203B, 1875, 1847, 1, 1},
    {"Long", 0x203C, 1876, 1842, 1, 1},
    {"Pony Tail", 0x203D, 1879, 1845, 1, 1},
    {"Mohawk", 0x2044, 1877, 1843, 1, 1},
    {"Pageboy", 0x2045, 1871, 1844, 1, 1},
    {"Topknot", 0x204A, 1874, 1840, 1, 1},
    {"Curly", 0x2047, 1873, 1839, 1, 1},
    {"Receding", 0x2048, 1880, 1846, 1, 0},
    {"2 Tails", 0x2049, 1870, 1836, 1, 1},
    {"Buns", 0x2046, 0, 1841, 0, 1},
};
// The index carries over when the race changes, so index 5 is Pageboy for a human and Flower for
// an elf. The fallback here is row 3, which must stay allowed for both sexes.
const HairStyle kElfHair[kHairStyles] = {
    {"NONE", 0, 0, 0, 1, 1},
    {"Mid Long", 0x2FBF, 1784, 1774, 1, 0},
    {"Long Feather", 0x2FC0, 1785, 1775, 1, 1},
    {"Short", 0x2FC1, 1786, 1776, 1, 1},
    {"Mullet", 0x2FC2, 1787, 1777, 1, 1},
    {"Flower", 0x2FCC, 1788, 1778, 0, 1},
    {"Long", 0x2FCD, 1789, 1779, 1, 0},
    {"Topknot", 0x2FCE, 1790, 1780, 1, 1},
    {"Long Braid", 0x2FCF, 1791, 1781, 1, 1},
    {"Buns", 0x2FD0, 1792, 1782, 0, 1},
    {"Spiked", 0x2FD1, 1793, 1783, 1, 1},
};
// Names, item ids and arts are three parallel arrays read with the same index: 7 gives Vandyke,
// item 0x204D and art 1887. A change of order has to be made in all three.
const char* const kFacialHairNames[kFacialHairStyles] = {
    "NONE",        "Goatee",          "Long beard", "Short beard", "Moustache",
    "Short beard/moustache", "Long beard/moustache", "Vandyke"};
const uint32_t kFacialHairItems[kFacialHairStyles] = {0,      0x2040, 0x203E, 0x203F,
                                                      0x2041, 0x204B, 0x204C, 0x204D};
const uint32_t kFacialHairArts[kFacialHairStyles] = {0, 1881, 1883, 1885, 1884, 1886, 1882, 1887};

namespace creation_ui {

CButtonGump* AddButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed,
                       int32_t hover, int32_t tooltip, ButtonCallback callback) {
  auto* b = new CButtonGump(x, y, 0, CButtonGump::kPush, 0, callback, normal, pressed, 0);
  b->hoverArt = hover;
  b->toolTipNumber = tooltip;
  b->Link(parent);
  return b;
}

CInputControlGump* AddLabel(CGump* parent, int32_t x, int32_t y, std::string_view text,
                            int32_t tooltip) {
  auto* label =
      new CInputControlGump(x, y, 0, 160, 30, text_edit::kTextMode, 127, 9, 1153, 0, 0, 0);
  label->toolTipNumber = tooltip;
  label->SetText(text);
  label->Redraw();
  label->Link(parent);
  return label;
}

CInputFieldGump* AddStyleField(CGump* parent, int32_t x, int32_t y, int32_t font, int32_t tooltip) {
  auto* f = new CInputFieldGump(x, y, 0, 121, 24, text_edit::kSelectorMode, 40, font, 902, 0, 1, 0);
  f->rightArt = 253;
  f->toolTipNumber = tooltip;
  f->Link(parent);
  return f;
}

}  // namespace creation_ui

namespace {

using creation_ui::AddButton;
using creation_ui::AddLabel;
using creation_ui::AddStyleField;

void SetShown(CGump* g, bool shown) {
  if (g) g->visible = shown ? 1 : 0;
}

// Draws an art at a point of the image, hued with a hue-table entry (an
// entry below 0 draws it plain; so does 0 where `zeroPlain`).
void DrawHued(GumpImage& image, int32_t art, int32_t x, int32_t y, int32_t hue, bool zeroPlain) {
  // Art 0 means nothing to draw, as in the NONE rows and the male art of Buns.
  if (art <= 0) return;
  const bool plain = hue < 0 || (zeroPlain && hue == 0);
  // The hue is passed through the global CurrentHueIndex, so the former value is put back
  // afterwards; otherwise it would leak into later drawing.
  const int32_t saved = CurrentHueIndex;
  CurrentHueIndex = hue;
  DrawGumpClipped(plain ? SpanCopyTransparent : SpanHueGump, art,
                  GumpRect{0, 0, image.width, image.height}, x, y, image.pixels.data(), image.width,
                  image.height);
  CurrentHueIndex = saved;
}

}  // namespace

CCharCreationGump::CCharCreationGump() : CGump(0, 0, 0, nullptr, 1, 640, 480) {
  debugName = "CharCreation gump";
  artId = 1260;
  toolTipNumber = -1;
  rowStride = 640;
  SetFrameImage(0, 640, 480);

  // The order must match the Picker enum, which the rest of the code indexes by. The kind is a
  // separate number: index 1, kElfSkin, has kind 6.
  const struct {
    int32_t kind, tooltip;
  } kinds[7] = {{0, 100039}, {6, 100039}, {1, 100035}, {7, 100035},
                {2, 100037}, {3, 100040}, {4, 100041}};
  for (int i = 0; i < 7; ++i) {
    auto* p = new CHueControlGump(489, 138, 125, 280, kinds[i].kind, this, 3604,
                                  kinds[i].kind == 3 || kinds[i].kind == 4);
    p->toolTipNumber = kinds[i].tooltip;
    p->visible = 0;
    pickers[i] = p;
  }
  // The starting hues come from the grids' own selection, so preview and grids agree. Human grids
  // are read because race starts as 0.
  skinHue = pickers[kHumanSkin]->selectedEntry;
  hairHue = pickers[kHumanHairHue]->selectedEntry;
  facialHairHue = pickers[kFacialHairHue]->selectedEntry;
  shirtHue = pickers[kShirt]->selectedEntry;
  pantsHue = pickers[kPants]->selectedEntry;

  nameField = new CInputControlGump(250, 63, 0, 210, 30, text_edit::kTextMode, 16, 5, 902, 1, 0, 0);
  nameField->leftMargin = 7;
  nameField->topMargin = 2;
  nameField->toolTipNumber = 100043;
  nameField->Redraw();
  nameField->Link(this);

  AddLabel(this, 97, 140, "Hair Style", 100036);
  hairField = AddStyleField(this, 97, 154, 9, 100036);
  facialHairLabel = AddLabel(this, 97, 185, "Facial Hair Style", 100037);
  facialHairField = AddStyleField(this, 97, 199, 1, 100037);

  // The rows follow the Swatch enum, not the order on screen. Pants and skirt share y 230, since
  // only one of them is visible at a time. Redraw places the colour bars by its own formula, so
  // moving a swatch means changing that too.
  const struct {
    const char* text;
    int32_t y, tooltip;
  } swatchRows[6] = {{"Hair Color", 275, 100035},  {"Facial Hair Color", 320, 100037},
                     {"Skin Tone", 140, 100039},   {"Shirt Color", 185, 100040},
                     {"Pants Color", 230, 100041}, {"Skirt Color", 230, 100042}};
  for (int i = 0; i < 6; ++i) {
    auto* s = new CPanelChoiceGump(490, swatchRows[i].y, 130, 40, this, nullptr, 3500, 0);
    s->AddItem(0, swatchRows[i].text, 1153);
    s->Redraw();
    s->toolTipNumber = swatchRows[i].tooltip;
    s->Link(this);
    swatches[i] = s;
  }
  swatches[kSkirtColour]->visible = 0;

  // Each group of three is a label and two markers at one place, all with the same callback, so a
  // click on label or marker works. Hiding entries 2 and 4 matches the starting values female = 0
  // and race = 0; ShowRow keeps this pattern later.
  sexButtons[0] = AddButton(this, 445, 435, 1808, 1810, 1809, 1072211, &OnCharCreationMale);
  sexButtons[1] = AddButton(this, 425, 435, 1895, 1895, 1895, 1072211, &OnCharCreationMale);
  sexButtons[2] = AddButton(this, 425, 435, 1896, 1896, 1896, 1072211, &OnCharCreationMale);
  sexButtons[3] = AddButton(this, 445, 455, 1805, 1807, 1806, 1072211, &OnCharCreationFemale);
  sexButtons[4] = AddButton(this, 425, 455, 1895, 1895, 1895, 1072211, &OnCharCreationFemale);
  sexButtons[5] = AddButton(this, 425, 455, 1896, 1896, 1896, 1072211, &OnCharCreationFemale);
  sexButtons[2]->visible = 0;
  sexButtons[4]->visible = 0;
  raceButtons[0] = AddButton(this, 200, 435, 1794, 1796, 1795, 1072212, &OnCharCreationHuman);
  raceButtons[1] = AddButton(this, 180, 435, 1895, 1895, 1895, 1072212, &OnCharCreationHuman);
  raceButtons[2] = AddButton(this, 180, 435, 1896, 1896, 1896, 1072212, &OnCharCreationHuman);
  raceButtons[3] = AddButton(this, 200, 455, 1797, 1799, 1798, 1072213, &OnCharCreationElf);
  raceButtons[4] = AddButton(this, 180, 455, 1895, 1895, 1895, 1072213, &OnCharCreationElf);
  raceButtons[5] = AddButton(this, 180, 455, 1896, 1896, 1896, 1072213, &OnCharCreationElf);
  raceButtons[2]->visible = 0;
  raceButtons[4]->visible = 0;

  nextButton = AddButton(this, 610, 435, 5540, 5542, 5541, 100045, &OnCharCreationNext);
  AddButton(this, 586, 435, 5537, 5539, 5538, 100044, &OnCharCreationBack);
  AddMainMenuButtons(this);
  // The grids go last, so a shown grid lies over the swatches.
  for (CHueControlGump* p : pickers) p->Link(this);
  Redraw();
}

CCharCreationGump::~CCharCreationGump() {
  // The reference is cleared only while it still names this screen, so deleting an older screen
  // cannot drop a newer one.
  if (CharCreationScreen.Get() == this) CharCreationScreen.Reset();
}

bool CCharCreationGump::HairAllowed(int32_t index) const {
  if (index < 0 || index >= kHairStyles) return false;
  const HairStyle& h = HairTable()[index];
  return female ? h.female != 0 : h.male != 0;
}

void CCharCreationGump::CheckHairForSex() {
  // The item id is rewritten even when the style is kept, as the same index has another id in the
  // other race's table. A human male with Receding (8) who becomes female gets index 1, Short.
  if (!HairAllowed(hairIndex)) hairIndex = race == 1 ? 3 : 1;
  hairItemId = int32_t(HairTable()[hairIndex].itemId);
}

// Paints back to front: frames, decorations, body, then clothes, hair and beard at the same
// preview point, so each later art covers the earlier ones. Without a size for the body art the
// painting is skipped, but the style fields are still refreshed.
void CCharCreationGump::Redraw() {
  GumpImage* image = SetFrameImage(0, 640, 480);
  if (!image) return;
  // Gives 1889 for a human male, 1888 human female, 1894 elf male and 1893 elf female.
  const int32_t body = 1894 - (race == 0 ? 5 : 0) - (female ? 1 : 0);
  int32_t bw = 0, bh = 0;
  GetGumpSize(body, bw, bh);
  if (bw > 0 && bh > 0) {
    DrawNineSliceBox(82, 125, 151, 310, 3600, *image, 0);
    DrawNineSliceBox(475, 125, 151, 310, 3600, *image, 0);
    const int32_t decorations[5][3] = {
        {1800, 238, 98}, {1801, 280, 53}, {1802, 240, 73}, {1803, 247, 73}, {1804, 463, 73}};
    for (const auto& d : decorations) DrawHued(*image, d[0], d[1], d[2], -1, false);
    // Only the body passes zeroPlain: skin hue 0 leaves the art in its own colours, while hue 0
    // for clothes or hair still goes through the hue routine.
    DrawHued(*image, body, previewX, previewY, skinHue, true);
    DrawHued(*image, female ? 1891 : 1890, previewX, previewY, -1, false);
    DrawHued(*image, female ? 1892 : 1848, previewX, previewY, pantsHue, false);
    DrawHued(*image, female ? 1812 : 1849, previewX, previewY, shirtHue, false);
    if (hairItemId != 0) {
      // A style that is out of range or not allowed is replaced by the next allowed one, wrapping
      // from 10 to 1: a human female with 8 gets 9. The guard bounds the search. NONE skips this
      // block, as its item id is 0.
      if (hairIndex > 10 || hairIndex < 1) hairIndex = 1;
      for (int guard = 0; guard < kHairStyles && !HairAllowed(hairIndex); ++guard)
        hairIndex = hairIndex >= 10 ? 1 : hairIndex + 1;
      const HairStyle& h = HairTable()[hairIndex];
      hairItemId = int32_t(h.itemId);
      DrawHued(*image, int32_t(female ? h.femaleArt : h.maleArt), previewX, previewY, hairHue,
               false);
    }
    if (facialHairItemId != 0 && race == 0 && !female)
      for (int32_t i = 1; i < kFacialHairStyles; ++i)
        if (int32_t(kFacialHairItems[i]) == facialHairItemId)
          DrawHued(*image, int32_t(kFacialHairArts[i]), previewX, previewY, facialHairHue, false);
    const int32_t rowHues[5] = {skinHue, shirtHue, pantsHue, hairHue, facialHairHue};
    // Facial hair is the last row so that it can be left out for females and elves. Hair, row 3,
    // starts at 154 + 135 = 289, which is 14 pixels below the top of its swatch at 275.
    const int32_t rows = race == 0 && !female ? 5 : 4;
    for (int32_t row = 0; row < rows; ++row) {
      const HueEntry* hue = GetHueEntry(rowHues[row]);
      uint16_t colour = hue ? hue->colours[16] : 0;
      if (IsUse565()) colour = ConvertTo565(colour);
      FillRect16(490, 154 + 45 * row, 490 + 120, 154 + 45 * row + 23, colour, *image);
    }
  }
  const HairStyle& h = HairTable()[std::clamp(hairIndex, 0, kHairStyles - 1)];
  hairField->edit.value = int32_t(h.itemId);
  hairField->SetText(h.name);
  hairField->Redraw();
  const int32_t f = std::clamp(facialHairIndex, 0, kFacialHairStyles - 1);
  facialHairField->edit.value = int32_t(kFacialHairItems[f]);
  facialHairField->SetText(kFacialHairNames[f]);
  facialHairField->Redraw();
}

void CCharCreationGump::Draw(const GumpRect& rect) {
  if (visible) DrawSimple(rect);
}

bool CCharCreationGump::HitTest(int32_t x_, int32_t y_) {
  return x_ >= 0 && y_ >= 0 && x_ < width && y_ < height;
}

void CCharCreationGump::HandleLeftButtonDown(int32_t x_, int32_t y_) {
  pressX = x_;
  pressY = y_;
}

void CCharCreationGump::HandleLeftButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }
void CCharCreationGump::HandleRightButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }

void CCharCreationGump::HandleChildChanged(CGump* child) {
  auto show = [](CHueControlGump* p) {
    p->visible = 1;
    p->Redraw();
    p->BringToFront(1);
  };
  if (child == swatches[kHairColour]) {
    show(pickers[race == 1 ? kElfHairHue : kHumanHairHue]);
  } else if (child == swatches[kFacialHairColour]) {
    if (race == 0 && !female) show(pickers[kFacialHairHue]);
  } else if (child == swatches[kSkinTone]) {
    show(pickers[race == 1 ? kElfSkin : kHumanSkin]);
  } else if (child == swatches[kShirtColour]) {
    show(pickers[kShirt]);
  } else if (child == swatches[kPantsColour] || child == swatches[kSkirtColour]) {
    show(pickers[kPants]);
  } else if (child == hairField) {
    // Row r of the list is the r-th style allowed for the sex.
    int32_t row = hairField->edit.value;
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
    if (row >= 0 && row < kFacialHairStyles) {
      facialHairIndex = row;
      facialHairItemId = int32_t(kFacialHairItems[row]);
    }
    Redraw();
  } else {
    for (int i = 0; i < 7; ++i) {
      if (child != pickers[i]) continue;
      const int32_t hue = pickers[i]->selectedEntry;
      if (i == kHumanSkin || i == kElfSkin) skinHue = hue;
      else if (i == kHumanHairHue || i == kElfHairHue) hairHue = hue;
      else if (i == kFacialHairHue) facialHairHue = hue;
      else if (i == kShirt) shirtHue = hue;
      else pantsHue = hue;
      Redraw();
    }
  }
}

void CCharCreationGump::HandleEnterKey() {
  // OnCharCreationNext does not test the disabled flag itself, so Enter has to; otherwise it would
  // get past the block that OnCharCreationElf sets.
  if (nextButton && !nextButton->disabled) OnCharCreationNext(this);
}

// The call deletes this screen, so nothing may touch a member after it.
void CCharCreationGump::HandleEscapeKey() { OnCharCreationBack(this); }

void CCharCreationGump::HandleDropDownRequest(CGump* child) {
  CDropDownListGump* list = nullptr;
  if (child == hairField) {
    list = new CDropDownListGump(97, 154, 3000, 130, 30, 0, 1, 902, kHairStyles);
    // Rows are numbered without gaps in table order; HandleChildChanged relies on this to turn a
    // row back into a style.
    int32_t row = 0;
    for (int32_t i = 0; i < kHairStyles; ++i)
      if (HairAllowed(i)) list->AddItem(row++, HairTable()[i].name);
    list->SetAttachedControl(hairField);
  } else if (child == facialHairField && race == 0 && !female) {
    list = new CDropDownListGump(100, 199, 3000, 170, 30, 0, 1, 902, kFacialHairStyles);
    for (int32_t i = 0; i < kFacialHairStyles; ++i) list->AddItem(i, kFacialHairNames[i]);
    list->SetAttachedControl(facialHairField);
  }
  if (!list) return;
  list->highlighted = -1;
  list->Redraw(-1);
  list->visible = 1;
  // Linked at the top level rather than as a child, and given the mouse capture. The current mouse
  // position is then passed in once, so the list need not wait for the next mouse move.
  list->Link(nullptr);
  SetCapturedGump(list);
  int32_t px = 0, py = 0;
  GetMousePosition(px, py);
  list->ScreenToLocal(px, py);
  list->HandleCapturedMouseMove(px, py);
}

CWideString& CCharCreationGump::GetToolTipString(CWideString& result, int32_t, int32_t) {
  result = CWideString();
  return result;
}

// ---- the sex and race buttons ----------------------------------------------------------------

namespace {

void ShowFacialHairControls(CCharCreationGump& g, bool shown) {
  SetShown(g.facialHairField, shown);
  SetShown(g.facialHairLabel, shown);
  SetShown(g.swatches[CCharCreationGump::kFacialHairColour], shown);
  // An open grid has to go with its swatch, or it could still be used for a character without
  // facial hair. Showing the controls does not reopen it.
  if (!shown) SetShown(g.pickers[CCharCreationGump::kFacialHairHue], false);
}

void ShowRow(CButtonGump* const* buttons, bool firstSelected) {
  buttons[1]->visible = firstSelected ? 1 : 0;
  buttons[2]->visible = firstSelected ? 0 : 1;
  buttons[4]->visible = firstSelected ? 0 : 1;
  buttons[5]->visible = firstSelected ? 1 : 0;
}

CCharCreationGump* Screen() { return CharCreationScreen.Get(); }

}  // namespace

void OnCharCreationMale(CGump*) {
  CCharCreationGump* g = Screen();
  if (!g) return;
  g->female = 0;
  ShowRow(g->sexButtons, true);
  if (g->race == 0) ShowFacialHairControls(*g, true);
  g->swatches[CCharCreationGump::kPantsColour]->visible = 1;
  g->swatches[CCharCreationGump::kSkirtColour]->visible = 0;
  g->CheckHairForSex();
  g->Redraw();
}

void OnCharCreationFemale(CGump*) {
  CCharCreationGump* g = Screen();
  if (!g) return;
  g->female = 1;
  ShowRow(g->sexButtons, false);
  ShowFacialHairControls(*g, false);
  g->swatches[CCharCreationGump::kSkirtColour]->visible = 1;
  g->swatches[CCharCreationGump::kPantsColour]->visible = 0;
  g->CheckHairForSex();
  g->Redraw();
}

void OnCharCreationHuman(CGump*) {
  CCharCreationGump* g = Screen();
  if (!g || g->race != 1) return;
  g->race = 0;
  ShowRow(g->raceButtons, true);
  if (!g->female) ShowFacialHairControls(*g, true);
  // An elf grid may still be open, so both are hidden. The hues are then read from the human
  // grids, which keep their own selection while the other race is chosen.
  SetShown(g->pickers[CCharCreationGump::kElfHairHue], false);
  SetShown(g->pickers[CCharCreationGump::kElfSkin], false);
  g->skinHue = g->pickers[CCharCreationGump::kHumanSkin]->selectedEntry;
  g->hairHue = g->pickers[CCharCreationGump::kHumanHairHue]->selectedEntry;
  g->CheckHairForSex();
  // Undoes the block OnCharCreationElf may have set; the human choice has no condition.
  g->nextButton->disabled = 0;
  g->nextButton->toolTipNumber = 100045;
  g->Redraw();
}

void OnCharCreationElf(CGump*) {
  CCharCreationGump* g = Screen();
  if (!g || g->race != 0) return;
  g->race = 1;
  ShowRow(g->raceButtons, false);
  ShowFacialHairControls(*g, false);
  SetShown(g->pickers[CCharCreationGump::kHumanHairHue], false);
  SetShown(g->pickers[CCharCreationGump::kHumanSkin], false);
  g->skinHue = g->pickers[CCharCreationGump::kElfSkin]->selectedEntry;
  g->hairHue = g->pickers[CCharCreationGump::kElfHairHue]->selectedEntry;
  // A style the elf table allows keeps its index, but the item id must come from that table;
  // otherwise CheckHairForSex picks row 3.
  if (g->HairAllowed(g->hairIndex)) g->hairItemId = int32_t(kElfHair[g->hairIndex].itemId);
  else g->CheckHairForSex();
  // Two separate conditions, each with its own tooltip: first the character list flags or direct
  // server mode, then the client feature. If one fails the elf can still be previewed, but not
  // taken further.
  const bool right = GetCharacterListFlags().bit8 || IsDirectServerMode();
  if (!right) {
    g->nextButton->disabled = 1;
    g->nextButton->toolTipNumber = 1072217;
  } else if (!HasClientFeature(0x80)) {
    g->nextButton->disabled = 1;
    g->nextButton->toolTipNumber = 1072218;
  }
  g->Redraw();
}

// ---- the steps ------------------------------------------------------------------------------

void OnCharCreationNext(CGump*) {
  CCharCreationGump* g = Screen();
  if (!g) return;
  // Only spaces at the end are cut off. The shortened name is written back to the field, so the
  // player sees the name that is used.
  std::string name = g->nameField->Text();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name != g->nameField->Text()) {
    g->nameField->SetText(name);
    g->nameField->Redraw();
  }
  const char* refusal = nullptr;
  // The length is taken after trimming, so one letter and two spaces is refused. Testing it first
  // also means that name.back() is not reached with an empty name.
  if (name.size() < 2) refusal = "Your character name is too short.";
  else if (ValidateCharacterName(name.c_str()) != 0) refusal = "Unacceptable name.";
  else if (name.back() == '.') refusal = "Your character name may not end with a period('.').";
  HideFrontEndScreen(g);
  if (refusal) {
    WaitingBox = ShowMessageBox(refusal, g, 1, 0, 0, 0);
    return;
  }
  const size_t n = std::min(name.size(), sizeof(g_Config.playerName) - 1);
  std::memcpy(g_Config.playerName, name.data(), n);
  g_Config.playerName[n] = '\0';
  // With a map already open the name is stored, but no second map is made.
  if (CityMapScreen.Get()) return;
  auto* city = new CCityMapGump(g, 5528);
  CityMapScreen = LiveRef<CCityMapGump>(city);
  AddMainMenuButtons(city);
  if (AdvancedProfessionFlag) {
    city->Link(nullptr);
    return;
  }
  // A ready-made profession draws the city among the listed ones; the
  // screen stays hidden (linked, so that leaving the front end closes it).
  const int32_t pick = RandomBelow(CCityMapGump::SelectableCities());
  city->highlightedCity = city->chosenCity = pick;
  city->visible = 0;
  city->Link(nullptr);
  OnCityChosen(city);
}

void OnCharCreationBack(CGump*) {
  CCharCreationGump* g = Screen();
  if (CProfessionGump* p = ProfessionScreen.Get()) {
    // The advanced profession's screen is shown again as it was left; any other is deleted and
    // made anew below.
    if (AdvancedProfessionFlag) {
      p->visible = 1;
    } else {
      delete p;
      ProfessionScreen.Reset();
    }
  }
  if (!ProfessionScreen.Get()) {
    auto* p = new CProfessionGump();
    ProfessionScreen = LiveRef<CProfessionGump>(p);
    p->Link(nullptr);
  }
  if (g) {
    g->visible = 0;
    delete g;
  }
  CharCreationScreen.Reset();
}

// The starting-city map of character creation and the action that sends
// the create request.
#include <algorithm>
#include <string>

#include "core/cliloc.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/features.h"
#include "core/session.h"
#include "core/wide_string.h"
#include "frontend/char_creation.h"
#include "frontend/login_screens.h"
#include "frontend/profession.h"
#include "net/builders.h"
#include "net/login_state.h"
#include "net/shards.h"
#include "frontend/login_requests.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/html_document.h"
#include "ui/html_gump.h"
#include "ui/input_control.h"
#include "ui/blit.h"
#include "view/cursor.h"

// Shows the map on which a new character's starting city is picked, then turns that pick and the
// choices made earlier into the create request. Pointer events go through CityAtPoint to a table
// position, SelectCity stores it and builds its description, and RedrawMap repaints the picture
// from that state. The next button and a double click both end in OnCityChosen, the back button in
// OnCityBack. Both actions reach the gump through CityMapScreen and not through their argument, so
// that reference must be set before they can work on it.
LiveRef<CCityMapGump> CityMapScreen;

// The order matters: a position here is also used as the position in GetStartingCities() and as
// the offset of the description text, so city 2 takes text 1075074.
const StartingCityPlace kStartingCityPlaces[kCityCount] = {
    {"Thornvale", 101, 143}, {"Brask", 247, 96},     {"Corwick", 173, 203},
    {"Starnwick", 335, 160}, {"Dunhallow", 200, 307}, {"Pellmoor", 335, 252},
    {"Orvast", 161, 396},    {"Tollin Reach", 99, 247}, {"Vaskel", 277, 133}};

namespace {

// City 3 has its marker 60 pixels right of its label, at x 395 for a label at 335; the others
// share the label's point. The index is not checked here.
void MarkerPoint(int32_t city, int32_t& x, int32_t& y) {
  x = kStartingCityPlaces[city].labelX + (city == 3 ? 60 : 0);
  y = kStartingCityPlaces[city].labelY;
}

CButtonGump* AddButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed,
                       int32_t hover, ButtonCallback callback) {
  auto* b = new CButtonGump(x, y, 0, CButtonGump::kPush, 0, callback, normal, pressed, 0);
  b->hoverArt = hover;
  b->Link(parent);
  return b;
}

}  // namespace

// An empty list leaves the whole table open. Otherwise the smaller count wins, so with four listed
// cities CityAtPoint can return 0 to 3 and no more.
int32_t CCityMapGump::SelectableCities() {
  const size_t listed = GetStartingCities().size();
  return listed == 0 ? kCityCount : int32_t(std::min<size_t>(listed, kCityCount));
}

CCityMapGump::CCityMapGump(CCharCreationGump* appearance, int32_t mapArt_)
    : CGump(0, 0, 0, nullptr, 1, 640, 480), mapArt(mapArt_) {
  debugName = "map gump";
  artId = mapArt_;
  rowStride = 640;
  int32_t start = appearance && appearance->race == 1 ? 0 : 2;
  // A list without city 2 starts on the first city.
  if (start >= SelectableCities()) start = 0;
  highlightedCity = chosenCity = hoveredCity = start;
  cityName = kStartingCityPlaces[start].name;
  nextButton = AddButton(this, 610, 435, 5540, 5542, 5541, &OnCityChosen);
  backButton = AddButton(this, 586, 435, 5537, 5539, 5538, &OnCityBack);
  // SelectCity returns at once for the city already chosen, so without this -1 the first
  // description would not be built.
  chosenCity = -1;
  SelectCity(start);
  RedrawMap();
}

CCityMapGump::~CCityMapGump() {
  if (CityMapScreen.Get() == this) CityMapScreen.Reset();
  // The validity check keeps a description that was already destroyed elsewhere from being deleted
  // a second time.
  if (description && IsValidObject(description)) delete description;
  description = nullptr;
}

// Returns the table index under the point, or -1. The box runs right by the text width and both up
// and down by the text height: a text of 50 by 12 at Brask covers x 247 to 297 and y 84 to 108,
// edges included. Where boxes overlap, the lower index wins.
int32_t CCityMapGump::CityAtPoint(int32_t px, int32_t py) const {
  const int32_t cities = SelectableCities();
  for (int32_t i = 0; i < cities; ++i) {
    int32_t w = 0, h = 0, above = 0;
    if (!MeasureAsciiText(3, kStartingCityPlaces[i].name, w, h, above)) continue;
    const int32_t lx = kStartingCityPlaces[i].labelX, ly = kStartingCityPlaces[i].labelY;
    if (lx <= px && px <= lx + w && ly - h <= py && py <= ly + h) return i;
  }
  return -1;
}

// Callers may pass CityAtPoint's -1 straight in: a click beside the names keeps the present
// choice. The old description is deleted before its replacement is created, so at most one is
// attached.
void CCityMapGump::SelectCity(int32_t city) {
  if (city < 0 || city >= kCityCount || city == chosenCity) return;
  cityName = std::string(kStartingCityPlaces[city].name).substr(0, 63);
  highlightedCity = chosenCity = city;
  if (description && IsValidObject(description)) delete description;
  description = new CHtmlGump(this, 0, 8194, 0, true);
  CWideString text;
  GetClilocString(text, 1075072 + city);
  description->SetText(std::u16string_view(text.CStr() ? text.CStr() : u"", size_t(text.Length())),
                       0);
  description->SetRect(452, 60, 173, 367);
}

// Later drawing covers earlier, so the map comes first, then the art laid over it, then markers
// and names. The loop shows the whole table, even cities that CityAtPoint does not offer.
void CCityMapGump::RedrawMap() {
  GumpImage* image = SetFrameImage(0, 640, 480);
  if (!image) return;
  uint16_t* pixels = image->pixels.data();
  DrawGump(SpanCopyTransparent, mapArt, 57, 49, pixels, image->width, image->height);
  DrawGump(SpanCopyTransparent, 5536, 0, 4, pixels, image->width, image->height);
  for (int32_t i = 0; i < kCityCount; ++i) {
    int32_t mx = 0, my = 0;
    MarkerPoint(i, mx, my);
    DrawGump(SpanCopyTransparent, i == highlightedCity ? 1210 : 1209, mx, my, pixels, image->width,
             image->height);
    // The highlight outranks the hover, so pointing at the chosen city does not change its colour.
    const int32_t hue = i == highlightedCity ? 1153 : i == hoveredCity ? 153 : 88;
    DrawAsciiTextCropped(kStartingCityPlaces[i].labelX, kStartingCityPlaces[i].labelY, 3, hue,
                         kStartingCityPlaces[i].name, pixels, image->width,
                         GumpRect{std::max(clip.left, 0), std::max(clip.top, 0),
                                  std::min<int32_t>(clip.right, image->width),
                                  std::min<int32_t>(clip.bottom, image->height)});
  }
}

void CCityMapGump::Draw(const GumpRect& rect) {
  if (visible) DrawSimple(rect);
}

bool CCityMapGump::HitTest(int32_t px, int32_t py) {
  return px >= 0 && py >= 0 && px <= width + 199 && py <= height + 149;
}

void CCityMapGump::HandleMouseOver(int32_t px, int32_t py) {
  ResetCursorForKind(0);
  const int32_t now = CityAtPoint(px, py);
  // Leaving a name gives -1, which differs from the old value and so brings one redraw that
  // removes the hover colour.
  if (now == hoveredCity) return;
  hoveredCity = now;
  RedrawMap();
}

void CCityMapGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  SelectCity(CityAtPoint(px, py));
  RedrawMap();
  dragAnchorX = px;
  dragAnchorY = py;
  pressed = 1;
  tickCount = 1;
  // The handle tells whether the gump outlived BringToFront; the members below must not be touched
  // if it did not.
  GumpHandle self(this);
  BringToFront(0);
  if (!self.Get()) return;
  // A first press sets state 1 and notes the time. A second press before HandleMouseTick lets it
  // expire sets state 2, which the next release takes as a double click.
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    clickTime = ClockNow();
  }
}

void CCityMapGump::HandleMouseTick() {
  if (clickState == 1 && ClockNow() - clickTime > GetDoubleClickTime()) {
    clickState = 0;
    if (pressed) longPress = 1.0f;
  }
  // The count starts at 1 on the press, so the first tick selects again at the stored point, then
  // every second one.
  if (pressed && ++tickCount % 2 == 0) {
    SelectCity(CityAtPoint(dragAnchorX, dragAnchorY));
    RedrawMap();
  }
}

void CCityMapGump::HandleLeftButtonUp(int32_t, int32_t) {
  pressed = 0;
  SetCapturedGump(nullptr);
  // A press held beyond the double-click time ends here, so its release cannot confirm the city.
  if (longPress != 0.0f) {
    longPress = 0.0f;
    clickState = 0;
    return;
  }
  if (clickState == 2) {
    clickState = 0;
    OnCityChosen(this);
  }
}

// ---- the actions --------------------------------------------------------------------------

void OnCityBack(CGump*) {
  // The creation gump was only hidden, so showing it again brings back the earlier choices.
  if (CCharCreationGump* g = CharCreationScreen.Get()) g->visible = 1;
  if (CCityMapGump* city = CityMapScreen.Get()) {
    city->visible = 0;
    delete city;
  }
  CityMapScreen.Reset();
}

void OnCityChosen(CGump*) {
  CCityMapGump* city = CityMapScreen.Get();
  CCharCreationGump* g = CharCreationScreen.Get();
  if (!city || !g) return;
  // The lowest free slot among the account's slots.
  const std::vector<CharacterSlot>& slots = GetCharacterSlots();
  int32_t slot = -1;
  for (int32_t s = 0; s < GetCharacterSlotCount() && slot < 0; ++s) {
    bool used = false;
    for (const CharacterSlot& c : slots) used |= c.index == s && !c.name.empty();
    // A slot also counts as used when the entry at that position has a name, even if its index
    // differs. Both tests must find it free.
    if (!used && size_t(s) < slots.size() && !slots[size_t(s)].name.empty()) used = true;
    if (!used) slot = s;
  }
  if (slot < 0) {
    WaitingBox =
        ShowMessageBox("You already have the maximum number of characters.", nullptr, 1, 0, 0, 0);
    return;
  }
  CreateCharacterChoices c;
  const std::string name = g_Config.playerName;
  c.name = name;
  const bool female = g->female != 0;
  // Bit 1 marks race 1 and bit 0 female, so a female of race 1 gives 3.
  c.flags = uint8_t((g->race == 1 ? 2 : 0) + (female ? 1 : 0));
  for (int i = 0; i < 3; ++i) {
    c.stats[i] = g_CreationChoices.stats[i];
    c.skillIds[i] = g_CreationChoices.skillIds[i];
    c.skillValues[i] = g_CreationChoices.skillValues[i];
  }
  // Facial hair is sent just for a male of race 0; the others get zero for both item and hue.
  const bool beard = !female && g->race == 0;
  c.appearance[0] = uint16_t(g->skinHue + 1);
  c.appearance[1] = uint16_t(g->hairItemId);
  c.appearance[2] = uint16_t(g->hairHue + 1);
  c.appearance[3] = beard ? uint16_t(g->facialHairItemId) : 0;
  c.appearance[4] = beard ? uint16_t(g->facialHairHue + 1) : 0;
  c.appearance[5] = uint16_t(g->shirtHue + 1);
  c.appearance[6] = uint16_t(g->pantsHue + 1);
  c.shardIndex = uint8_t(g_ChosenShardId);
  const std::vector<StartingCity>& cities = GetStartingCities();
  const int32_t index = std::max(city->chosenCity, 0);
  // The request carries the index stored in the list entry, not the table position. An empty list
  // gives 0xFF, and a position past the end falls back to the first entry.
  c.startCity = cities.empty() ? 0xFF
                               : size_t(index) < cities.size() ? cities[size_t(index)].index
                                                               : cities[0].index;
  c.slot = uint32_t(slot);
  SetChosenCharacter(name, slot);
  WriteConfigKey(kCfgPlayerName, name.c_str(), false);
  // A remembered password is written only in its protected form.
  if (RememberPasswordFlag() && HasStoredPassword())
    WriteConfigKey(kCfgPassword, StoredAccountPassword().c_str(), false);
  WriteConfigKey(kCfgDefaultChar, std::to_string(slot).c_str(), false);
  g_SlotSpeechHues[slot] = 52;
  g_SlotEmoteHues[slot] = 549;
  PlayerSpeechStyle.hue = 52;
  g_EmoteHue = 549;
  SendCreateCharacter(c);
}

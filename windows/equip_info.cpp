/*
 * Shows a two-line text popup above an item, either in the world view or in an open container
 * window. Create works out the anchor and the constructor puts the popup at the head of the item's
 * overhead text chain, still without a picture. The caller then sets the identified flag, the
 * lines and the crafter name. Render comes last, because it reads them once to draw the picture,
 * write the journal and push the older texts of the chain upwards.
 */
#include "windows/equip_info.h"

#include <algorithm>

#include "core/clock.h"
#include "core/cliloc.h"
#include "core/hues.h"
#include "core/options.h"
#include "core/wide_string.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/unicode_font.h"
#include "view/journal.h"
#include "world/view_projection.h"
#include "world/world_objects.h"

namespace {

std::u16string Cliloc(int32_t number) {
  CWideString text;
  GetClilocString(text, number);
  return text.CStr() ? std::u16string(text.CStr(), size_t(text.Length())) : std::u16string();
}

// Hue numbers count from 1, so hue 1153 reads entry 1152. Hue 0 or a missing entry falls back to
// white.
uint16_t HueColour30(int32_t hue) {
  const HueEntry* e = hue > 0 ? GetHueEntry(hue - 1) : nullptr;
  return e ? e->colours[30] : uint16_t(0x7FFF);
}

bool InContainer(const CStaticObject* o) {
  return o && o->IsDynamic() && o->parent && !o->parent->IsMobile();
}

}  // namespace

CEquipInfoGump* CEquipInfoGump::Create(int32_t titleCliloc, CGump* containerWindow,
                                       CStaticObject* object) {
  if (!object) return nullptr;
  int32_t ax = 0, ay = 0;
  if (InContainer(object)) {
    if (!containerWindow || !IsValidObject(containerWindow)) return nullptr;
    containerWindow->LocalToScreen(ax, ay);
    // A contained item's x and y are offsets inside the container window, so they are added to the
    // window's screen place.
    ax += object->x;
    ay += object->y;
  } else {
    const WorldScreenPoint corner = WorldViewCorner();
    const WorldRect& r = object->screenRect;
    ax = (r.left + r.right) / 2 - corner.x;
    ay = r.top + 4 - corner.y;
  }
  return new CEquipInfoGump(titleCliloc, object, ax, ay);
}

CEquipInfoGump::CEquipInfoGump(int32_t titleCliloc, CStaticObject* o, int32_t ax, int32_t ay)
    : CBarkGump(BareForm{}, o), title(Cliloc(titleCliloc)) {
  debugName = "equip info gump";
  hue = kTextHue;
  // One popup per item: the older one goes, this one heads the chain.
  for (CBarkGump* b = object->overheadTexts; b;) {
    // The link is read before the delete, since b is gone afterwards.
    CBarkGump* next = b->older;
    if (b->IsEquipInfoGump()) delete b;
    b = next;
  }
  older = object->overheadTexts;
  if (older) older->newer = this;
  object->overheadTexts = this;
  anchorX = unclampedX = x = ax;
  anchorY = unclampedY = y = ay;
  width = height = 1;
  timerStart = ClockNow();
  // The option is a percentage of 4000: 100 gives 4000, 150 gives 6000, and a negative setting
  // counts as 0.
  lifetime = uint32_t(std::max(0, GetIntOption(u"BarkTimeModifier"))) * 4000u / 100u;
  Link(nullptr, true);
}

CEquipInfoGump::~CEquipInfoGump() = default;

void CEquipInfoGump::AddLine(int32_t cliloc, uint16_t value) {
  if (lineCount >= kMaxLines) return;
  lines[lineCount++] = Line{cliloc, value};
}

void CEquipInfoGump::SetCrafterName(std::span<const uint8_t> name) {
  crafter.clear();
  for (uint8_t c : name) {
    if (c == 0) break;
    if (c < 0x20 || c == 0x7F) continue;
    crafter.push_back(char(c));
  }
}

std::u16string CEquipInfoGump::SecondLine() const {
  std::u16string s;
  if (!crafter.empty()) {
    s += Cliloc(1037009);
    s += u' ';
    // Going through uint8_t keeps bytes from 0x80 up positive: 0xE9 becomes U+00E9 even where char
    // is signed.
    for (char c : crafter) s += char16_t(uint8_t(c));
    s += u' ';
  }
  // An unidentified item shows the fixed text in the brackets and its lines are ignored.
  // Identified lines A with value 5 and B with 0xFFFF, which means no number, give "[A: 5/B]".
  if (lineCount > 0 || !identified) {
    s += u'[';
    if (identified) {
      for (int32_t i = 0; i < lineCount; ++i) {
        if (i > 0) s += u'/';
        s += Cliloc(lines[i].cliloc);
        if (lines[i].value != 0xFFFF) {
          s += u": ";
          for (char c : std::to_string(lines[i].value)) s += char16_t(c);
        }
      }
    } else {
      s += Cliloc(1038000);
    }
    s += u']';
  }
  return s;
}

void CEquipInfoGump::Render() {
  const int32_t previous = GetUnicodeFontIndex();
  SelectUnicodeFont(GetFontOption(u"BarkFontNumber"));
  const std::u16string second = SecondLine();
  int32_t wt = 0, ht = 0, ws = 0, hs = 0, third = 0;
  MeasureUnicodeText(title, wt, ht, third);
  MeasureUnicodeText(second, ws, hs, third);
  const int32_t w = std::max(wt, ws) + 4, h = 36 + std::max(hs, 0);
  AddJournalLineWide(title, kTextHue);
  AddJournalLineWide(second, kTextHue);
  GumpImage* image = SetFrameImage(0, w, h);
  if (image) {
    rowStride = w;
    const GumpRect clip{0, 0, w, h};
    DrawUnicodeText(image->pixels.data(), w, title, (w - wt) / 2, 0, HueColour30(kTextHue), clip);
    DrawUnicodeText(image->pixels.data(), w, second, (w - ws) / 2, 18, RgbToPixel(255, 255, 255),
                    clip);
    DrawTextOutline(image->pixels.data(), w, h, 1);
  }
  SelectUnicodeFont(previous);
  width = w;
  height = h;
  // Until here the anchor is the bottom centre; from now on it is the top left corner. Anchor
  // (200, 150) with a 104 by 50 picture gives (148, 100). A second call would shift the popup
  // again, so Render runs once per popup.
  x = unclampedX = anchorX - w / 2;
  y = unclampedY = anchorY - h;
  anchorX = x;
  anchorY = y;
  // The older texts of the item stand above this one.
  for (CBarkGump* b = older; b; b = b->older) {
    // The unclamped place may go above the screen while y stops at 0: from 30 with h 50 they
    // become -20 and 0.
    b->unclampedY -= h;
    b->y = std::max(b->y - h, 0);
  }
  Restack();
}

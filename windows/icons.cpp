/*
 * Implements the shortcut icons for spells, skills and weapon abilities on top of the shared icon
 * window. Each constructor sizes the frame image from a gump art and then calls its own Redraw,
 * which paints into that image. Activate carries out the action on a double click. The two free
 * functions at the end let other code refresh an icon when a spell's or ability's state changes.
 */
#include "windows/icons.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/unicode_font.h"
#include "ui/blit.h"
#include "windows/game_windows.h"
#include "windows/skills.h"
#include "world/abilities.h"
#include "world/spells.h"
#include "world/targeting.h"

namespace {

constexpr int32_t kSkillFrameArt = 9400;
constexpr int32_t kSkillSizeArt = 2241;
constexpr uint16_t kSkillNameColour = 0x7FFF;

// Adding 7 and clearing the low three bits gives the next multiple of 8: 44 becomes 48, and 48
// stays 48.
int32_t RoundUpTo8(int32_t w) { return (w + 7) & ~7; }

// Clears the image (an art smaller than the last one would otherwise leave
// stale pixels around it) and draws the art at (0, 0), hued or plain.
void DrawIconArt(GumpImage* image, int32_t art, bool hued) {
  if (!image) return;
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  // The hue index is shared by the drawing code, so it is restored after the draw. The index is
  // one below the hue number.
  const int32_t savedHue = CurrentHueIndex;
  if (hued) CurrentHueIndex = kIconActiveHue - 1;
  DrawGump(hued ? SpanHue : SpanCopyTransparent, art, 0, 0, image->pixels.data(), image->width,
           image->height);
  CurrentHueIndex = savedHue;
}

}  // namespace

// ---- spell icon ----------------------------------------------------------------------------

CSpellIconGump::CSpellIconGump(int32_t x_, int32_t y_, int32_t spell_)
    : CIconGump(x_, y_), spell(spell_) {
  debugName = "spellicon gump";
  int32_t w = 0, h = 0;
  GetGumpSize(GetSpellIconGump(spell), w, h);
  ResetIconImage(RoundUpTo8(w), h);
  // A spell without a name number leaves the tooltip untouched.
  if (const int32_t cliloc = GetSpellNameCliloc(spell)) toolTipNumber = cliloc;
  Redraw();
}

CSpellIconGump::~CSpellIconGump() = default;

void CSpellIconGump::Redraw() {
  DrawIconArt(IconImage(), GetSpellIconGump(spell), GetSpellToggleState(spell));
}

void CSpellIconGump::Activate(int32_t, int32_t) { CastSpell(spell, 0, true); }

// ---- skill icon ----------------------------------------------------------------------------

CSkillIconGump::CSkillIconGump(int32_t x_, int32_t y_, int32_t skill_)
    : CIconGump(x_, y_), skill(skill_) {
  debugName = "skillicon gump";
  int32_t w = 0, h = 0;
  GetGumpSize(kSkillSizeArt, w, h);
  // The frame is twice as wide as the reference art, which leaves room for the skill's name.
  ResetIconImage(2 * w, h);
  Redraw();
}

CSkillIconGump::~CSkillIconGump() = default;

void CSkillIconGump::Redraw() {
  GumpImage* image = IconImage();
  if (!image) return;
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  DrawNineSliceFill(kSkillFrameArt, *image, 0);
  // The number comes from a file the player can edit: one outside the
  // table names nothing.
  if (skill < 0 || skill >= kSkillCount) return;
  char name[kSkillNameUnits + 1] = {};
  // A name longer than the buffer is cut, and the terminator is still written.
  std::snprintf(name, sizeof name, "%s", SkillNameTable.names[skill]);
  std::u16string text;
  // Going through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes
  // 0x00E9 rather than 0xFFE9.
  for (const char* c = name; *c; ++c) text += char16_t(static_cast<unsigned char>(*c));
  // The lower limits equal the clip's left and top, so a very small image gives an empty clip
  // instead of an inverted one.
  const int32_t right = std::max(2, image->width - 4), bottom = std::max(4, image->height - 6);
  const GumpRect clip{2, 4, right, bottom};
  // The selected font is shared, so the previous one is put back after drawing.
  const int32_t previous = GetUnicodeFontIndex();
  SelectUnicodeFont(1);
  DrawWrappedUnicodeText(image->pixels.data(), image->width - 4, image->width, text, 2, 4,
                         kSkillNameColour, clip, false);
  SelectUnicodeFont(previous);
}

void CSkillIconGump::Activate(int32_t, int32_t) {
  char text[32];
  // The command text is the skill number followed by a zero, so skill 21 sends "21 0".
  std::snprintf(text, sizeof text, "%d %d", skill, 0);
  PacketBuffer packet;
  BuildTextCommand(packet, 0x24, text);
  SendToMainConnection(packet);
  g_LastSkillUsed = skill;
}

// ---- ability icon --------------------------------------------------------------------------

CAbilityIconGump::CAbilityIconGump(int32_t x_, int32_t y_, int32_t which_)
    : CIconGump(x_, y_), which(which_) {
  debugName = "abilityicon gump";
  int32_t w = 0, h = 0;
  // The size comes from the icon of ability 1 and is set once; later redraws reuse the same image
  // whichever ability is shown.
  GetGumpSize(GetAbilityIconGump(1), w, h);
  ResetIconImage(RoundUpTo8(w), h);
  Redraw();
}

CAbilityIconGump::~CAbilityIconGump() = default;

// Looked up at each call and not stored, so Redraw and Activate follow the ability that is current
// at that moment.
int32_t CAbilityIconGump::Ability() const {
  return which == 1 ? GetPrimaryAbility() : GetSecondaryAbility();
}

void CAbilityIconGump::Redraw() {
  const int32_t ability = Ability();
  const int32_t art = which == 1 ? GetPrimaryAbilityIconGump() : GetSecondaryAbilityIconGump();
  if (const int32_t cliloc = GetAbilityNameCliloc(ability)) toolTipNumber = cliloc;
  // The icon is hued only while its own ability is the active one, so a redraw is needed whenever
  // the active ability changes.
  DrawIconArt(IconImage(), art, ability == GetActiveAbility());
}

void CAbilityIconGump::Activate(int32_t, int32_t) { ActivateAbility(Ability()); }

// ---- the redraws the world model asks for --------------------------------------------------

void RedrawSpellIconFor(CGump* icon, int32_t spellId) {
  // The type check has to come first, because the static_cast below does no checking of its own.
  // Null and other kinds of gump are ignored, so a caller can pass any gump.
  if (!icon || !icon->IsSpellIconGump()) return;
  auto* spellIcon = static_cast<CSpellIconGump*>(icon);
  if (spellIcon->spell == spellId) spellIcon->Redraw();
}

void RedrawAbilityIcon(CGump* icon) {
  if (icon && icon->IsAbilityIconGump()) static_cast<CAbilityIconGump*>(icon)->Redraw();
}

// Stand-ins for game-window services that later work builds.
#include "windows/item_props.h"
#include "windows/skills.h"
#include "world/properties.h"

#include "net/pending_calls.h"

int32_t ItemPropsMode = 0;
// Stores the mode and holds back or re-queues the property requests; the
// popup is not built yet.
void SetItemPropsMode(int32_t mode, bool) {
  ItemPropsMode = mode >= 4 || mode < 0 ? 0 : mode;
  if (ItemPropsMode == 3) StalePendingPropertyRequests();
  else QueueStalePropertyLists();
}

#include <string>

#include "net/pending_calls.h"
#include "windows/game_windows.h"

// Records the line count, the kind and the lines ('|' between them).
void OpenTipsWindow(std::span<const std::string> lines, bool isTip) {
  std::string call =
      "OpenTipsWindow:" + std::to_string(lines.size()) + (isTip ? ":tip:" : ":notice:");
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) call += '|';
    call += lines[i];
  }
  NotePendingCall(call);
}
// Records the packet until the handler is built.
void HandleProfileReply(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleProfileReply", packet);
}
// No popup to hide.
void HideItemProperties() {}
// Records the request; the popup is not built yet.
void ShowItemProperties(uint32_t serial, bool singleClick, uint8_t fullName) {
  NotePendingCall("ShowItemProperties:" + std::to_string(serial) + ":" + std::to_string(singleClick) +
                  ":" + std::to_string(fullName));
}
// Records the request.
void RequestProfile(uint32_t serial) { NotePendingCall("RequestProfile:" + std::to_string(serial)); }

#include "ui/gump.h"
#include "world/world_objects.h"
namespace {
std::string SerialOf(const CWorldObject* o) { return std::to_string(o ? o->serial : 0); }
}  // namespace
// Records the call; no spellbook window is made yet.
CGump* CreateSpellbookWindow(CWorldObject* book) {
  NotePendingCall("CreateSpellbookWindow:" + SerialOf(book));
  return nullptr;
}
// Records the call.
void RefreshSpellbookWindow(CGump*) { NotePendingCall("RefreshSpellbookWindow"); }
// Records the call.
void RedrawSpellbookWindowsOfType(int32_t bookType) {
  NotePendingCall("RedrawSpellbookWindowsOfType:" + std::to_string(bookType));
}
// Records the call; no spellbook window turns pages yet.
void OpenSpellbookAtLastSpell(CGump*) { NotePendingCall("OpenSpellbookAtLastSpell"); }
// Records the call; no spell icon window exists yet.
void RedrawSpellIconFor(CGump*, int32_t spellId) {
  NotePendingCall("RedrawSpellIconFor:" + std::to_string(spellId));
}
// Records the call; no combat ability book exists yet.
void RefreshCombatAbilityBook(CGump*) { NotePendingCall("RefreshCombatAbilityBook"); }
// Records the call; no ability icon exists yet.
void RedrawAbilityIcon(CGump*) { NotePendingCall("RedrawAbilityIcon"); }
#include "ui/draw.h"
#include "windows/skill_icon.h"
// Records its place and skill and stays an invisible gump that takes no clicks.
CSkillIconGump::CSkillIconGump(int32_t x, int32_t y, int32_t skill_)
    : CGump(x, y, 0, nullptr, 1, 0, 0) {
  debugName = "skill icon gump";
  skill = skill_;
  visible = 0;
  clickThrough = 1;
  NotePendingCall("CSkillIconGump:" + std::to_string(x) + ":" + std::to_string(y) + ":" +
                  std::to_string(skill_));
}
// As above.
CSkillIconGump::~CSkillIconGump() = default;
#include "windows/object_windows.h"
#include "world/world_objects.h"
namespace {
std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}
void CopyCut(char16_t* to, size_t chars, std::u16string_view from) {
  const size_t n = std::min(chars, from.size());
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
  to[n] = 0;
}
}  // namespace
// Keeps the trade's values and records them; no trade window is drawn yet.
CTradeGump::CTradeGump(CMobile* partner, uint32_t first, uint32_t second, std::string_view name)
    : CGump(0, 0, 0, partner, 1, 0, 0), partnerSerial(partner ? partner->serial : 0),
      firstContainer(first), secondContainer(second), partnerName(name) {
  debugName = "trade gump";
  NotePendingCall("CTradeGump:" + std::to_string(partnerSerial) + ":" + std::to_string(first) +
                  ":" + std::to_string(second) + ":" + partnerName);
}
// Records the call.
CTradeGump::~CTradeGump() { NotePendingCall("~CTradeGump:" + std::to_string(firstContainer)); }
// Keeps the header and empty pages; no book is drawn yet.
CBookGump::CBookGump(int32_t x_, int32_t y_, int32_t art, CItem* book, std::u16string_view t,
                     std::u16string_view a, uint16_t count, bool canWrite, uint8_t second,
                     int32_t form_)
    : CGump(x_, y_, 0, book, 1, 0, 0), writable(canWrite), secondFlag(second), form(form_),
      pageCount(count) {
  debugName = "book gump";
  artId = art;
  CopyCut(title, kTitleChars, t);
  CopyCut(author, kAuthorChars, a);
  pages.resize(writable ? std::min<size_t>(count, kMaxPages) : 2);
  NotePendingCall("CBookGump:" + std::to_string(x_) + ":" + std::to_string(y_) + ":" +
                  std::to_string(art) + ":" + std::to_string(book ? book->serial : 0) + ":" +
                  Narrow(t) + ":" + Narrow(a) + ":" + std::to_string(count) + ":" +
                  (canWrite ? "1" : "0") + ":" + std::to_string(second) + ":" +
                  std::to_string(form_));
}
CBookGump::~CBookGump() {}
// Records the call.
void CBookGump::Redraw() { NotePendingCall("CBookGump::Redraw"); }

#include "ui/gump_manager.h"

#include <algorithm>
#include <map>
#include <vector>

#include "ui/choice_lists.h"
#include "ui/factory.h"
#include "ui/input_control.h"
#include "ui/unicode_input.h"
#include "ui/gump_list.h"
#include "ui/screen.h"
#include "ui/server_gumps.h"
#include "ui/text_window.h"
#include "ui/world_link.h"

CGump* g_TopLevelHead = nullptr;
CGump* g_TopLevelTail = nullptr;
CGump* g_SweepCursor = nullptr;
CGump* g_UpdateCursor = nullptr;

GumpHandle ModalGump;
GumpHandle CapturedGump;
GumpHandle HoverGump;
GumpHandle PartyChatGump;
GumpHandle PopupHelpGump;
int32_t DeletingChildrenFlag = 0;

namespace {
std::map<uint32_t, uint32_t> g_MasterIds;
std::map<uint32_t, RememberedGumpPosition> g_Positions;

// Destroys every top-level gump `pick` chooses, front to back. The next
// gump comes from the sweep cursor, which a destructor moves on, so a gump
// may take others with it.
template <typename Pick>
void Sweep(Pick pick) {
  CGump* const saved = g_SweepCursor;
  g_SweepCursor = g_TopLevelHead;
  while (CGump* g = g_SweepCursor) {
    if (!IsValidObject(g)) break;
    g_SweepCursor = g->next;
    if (pick(g)) delete g;
  }
  g_SweepCursor = saved;
}
}  // namespace

namespace {
void CommitFocusedInput(CGump* gump);
void (*g_FocusChangeHandler)() = nullptr;
bool (*g_FocusCommitHandler)(CGump*) = nullptr;
const GumpWorldLink* g_WorldLink = nullptr;
}  // namespace

void SetGumpWorldLink(const GumpWorldLink* link) { g_WorldLink = link; }
const GumpWorldLink* GetGumpWorldLink() { return g_WorldLink; }

void SetFocusChangeHandler(void (*handler)()) { g_FocusChangeHandler = handler; }
void SetFocusCommitHandler(bool (*handler)(CGump*)) { g_FocusCommitHandler = handler; }

CGump* TopLevelHead() { return g_TopLevelHead; }
CGump* TopLevelTail() { return g_TopLevelTail; }

void AdvanceCursorsPast(CGump* gump) {
  if (g_SweepCursor == gump) g_SweepCursor = gump->next;
  if (g_UpdateCursor == gump) g_UpdateCursor = gump->next;
}

namespace {
void (*g_GumpGlobalsInitializer)() = nullptr;
}  // namespace

void RegisterGumpGlobalsInitializer(void (*initializer)()) { g_GumpGlobalsInitializer = initializer; }

void InitGumpSystem() {
  ModalGump.Reset();
  CapturedGump.Reset();
  HoverGump.Reset();
  PartyChatGump.Reset();
  PopupHelpGump.Reset();
  FocusedGump.Reset();
  DeletingChildrenFlag = 0;
  g_SweepCursor = g_UpdateCursor = nullptr;
  ResetGumpCascade();
  InitScreen();
  if (g_GumpGlobalsInitializer) g_GumpGlobalsInitializer();
}

void ShutdownGumpSystem() {
  while (CGump* g = g_TopLevelHead) {
    if (!IsValidObject(g)) {
      // A list that names a dead gump cannot be walked further.
      g_TopLevelHead = g_TopLevelTail = nullptr;
      break;
    }
    delete g;
  }
  PopupHelpGump.Reset();
  ShutdownScreen();
  ReleaseGenericElementCache();
}

void SetFocusGump(CGump* gump) {
  if (FocusedGump.Get() == gump) return;
  ReleaseFocus();
  FocusedGump = gump;
  if (g_FocusChangeHandler) g_FocusChangeHandler();
}

void ReleaseFocus() {
  CGump* gump = FocusedGump.Get();
  FocusedGump.Reset();
  if (!gump || DeletingChildrenFlag) return;
  CommitFocusedInput(gump);
  // The caret comes back to the speech line.
  if (g_FocusChangeHandler) g_FocusChangeHandler();
}

namespace {
void CommitFocusedInput(CGump* gump) {
  if (gump->IsGenericGump()) {
    static_cast<CGenericGump*>(gump)->ReleaseTextEntry();
    return;
  }
  if (gump->IsTextWindowPart()) {
    static_cast<CPanelGump*>(gump)->HandleFocusLost();
    return;
  }
  // The holder commits what it was editing; the classes that edit text in
  // other windows do that in their own focus-lost hooks once they exist.
  // The input controls return from the focused background art to the plain
  // one and redraw without their caret; the edit lists drop their selection.
  if (gump->IsInputControl()) {
    if (gump->artId == 2444) gump->artId = 2443;
    static_cast<CInputControlGump*>(gump)->Redraw();
    // A skills window's rename field: the window commits the new name.
    if (CGump* p = gump->parent; p && IsValidObject(p) && p->IsSkillGump()) p->HandleEnterKey();
  } else if (gump->IsSkillGump()) {
    gump->HandleEnterKey();
  } else if (gump->IsUnicodeInputControl()) {
    if (gump->artId == 2444) gump->artId = 2443;
    static_cast<CUnicodeInputControlGump*>(gump)->Redraw();
  } else if (gump->IsEditListGump()) {
    static_cast<CEditListGump*>(gump)->Unselect();
  } else if (gump->IsUnicodeEditListGump()) {
    static_cast<CUnicodeEditListGump*>(gump)->Unselect();
  } else if (g_FocusCommitHandler && g_FocusCommitHandler(gump)) {
    // A window of the game committed its own text.
  } else {
    gump->HandleFocusReleased();
  }
}
}  // namespace

bool IsBarkGumpClickable(CGump* gump) {
  if (!gump) return false;
  if (gump->IsEquipInfoGump()) return true;
  CWorldObject* o = gump->owner.Get();
  return o != nullptr && g_WorldLink && (g_WorldLink->IsMobile(*o) || g_WorldLink->IsCorpse(*o));
}

namespace {
// The gump FindGumpAtPoint answers; `barkHit` tells whether the window it
// came from is a bark that the click-through walk would pass.
CGump* GumpAtPoint(int32_t px, int32_t py, CGump* exclude, bool barksClickThrough,
                   bool* barkHit = nullptr) {
  if (CGump* modal = ModalGump.Get()) {
    int32_t lx = px, ly = py;
    modal->ScreenToLocal(lx, ly);
    if (!modal->HitTest(lx, ly)) return nullptr;
    return modal->ChildAtPoint(lx, ly, exclude);
  }
  for (CGump* g = g_TopLevelHead; g; g = g->next) {
    if (!IsValidObject(g)) return nullptr;
    if (g == exclude || !g->visible) continue;
    int32_t lx = px, ly = py;
    g->ScreenToLocal(lx, ly);
    if (!g->HitTest(lx, ly)) continue;
    const bool passed = g->IsBarkGump() && !IsBarkGumpClickable(g);
    if (barksClickThrough && passed) continue;
    if (barkHit) *barkHit = passed;
    return g->ChildAtPoint(lx, ly, exclude);
  }
  return nullptr;
}
}  // namespace

CGump* FindGumpAtPoint(int32_t px, int32_t py, CGump* exclude, bool barksClickThrough) {
  return GumpAtPoint(px, py, exclude, barksClickThrough);
}

std::pair<CGump*, CGump*> FindGumpAtPointBothWays(int32_t px, int32_t py) {
  bool barkHit = false;
  CGump* taken = GumpAtPoint(px, py, nullptr, false, &barkHit);
  // Up to the first window hit the two walks are the same one.
  return {taken, barkHit ? GumpAtPoint(px, py, nullptr, true) : taken};
}

namespace {
CGump* FindForObject(CWorldObject* object, bool wantPaperdoll, bool wantShop, CGump* list,
                     bool wantStatus, int depth) {
  if (depth > 64) return nullptr;
  const GumpWorldLink& link = *g_WorldLink;
  const bool wantNone = !wantPaperdoll && !wantShop && !wantStatus;
  for (CGump* g = list; g; g = g->next) {
    if (!IsValidObject(g)) return nullptr;
    if (g->owner.Get() == object) {
      if (g->IsCourseGump() || g->IsStackGump()) return g;
      if (g->IsContainerGump() && link.IsContainer(*object) && wantNone) return g;
      if (link.IsMobile(*object)) {
        const bool paperdoll = g->IsPaperdollGump(), shop = g->IsShopGump(),
                   status = g->IsStatusGump();
        if ((wantPaperdoll && paperdoll) || (wantShop && shop) || (wantStatus && status))
          return g;
        if (wantNone && !paperdoll && !shop && !status) return g;
      }
    } else if (!g->owner.Get() && g->ownerSerial == link.SerialOf(*object) &&
               link.IsMobile(*object) && g->IsStatusGump()) {
      return g;
    }
    // A window without a match may hold one among its children; when it
    // does not, the search goes on with the next window.
    if (CGump* inner = FindForObject(object, wantPaperdoll, wantShop, g->firstChild, false,
                                     depth + 1))
      return inner;
  }
  return nullptr;
}
}  // namespace

CGump* FindGumpForObject(CWorldObject* object, bool wantPaperdoll, bool wantShop, CGump* list,
                         bool wantStatus) {
  if (!object || !g_WorldLink) return nullptr;
  return FindForObject(object, wantPaperdoll, wantShop, list, wantStatus, 0);
}

namespace {
// The steps other folders add, by where they run in the frame.
std::vector<void (*)()> g_FrameTicks[static_cast<int>(GumpFrameStep::kEnd) + 1];

void RunFrameTicks(GumpFrameStep step) {
  for (void (*tick)() : g_FrameTicks[static_cast<int>(step)]) tick();
}
}  // namespace

void RegisterGumpFrameTick(void (*tick)(), GumpFrameStep step) {
  std::vector<void (*)()>& ticks = g_FrameTicks[static_cast<int>(step)];
  if (!tick || std::find(ticks.begin(), ticks.end(), tick) != ticks.end()) return;
  ticks.push_back(tick);
}

void UpdateGumpsPerFrame() {
  RunFrameTicks(GumpFrameStep::kStart);
  RunFrameTicks(GumpFrameStep::kBeforeUpdate);
  g_UpdateCursor = g_TopLevelHead;
  while (CGump* g = g_UpdateCursor) {
    if (!IsValidObject(g)) break;
    g_UpdateCursor = g->next;
    g->Update();
  }
  g_UpdateCursor = nullptr;
  RunFrameTicks(GumpFrameStep::kAfterUpdate);
  RunFrameTicks(GumpFrameStep::kAfterDamageNumbers);
  RunFrameTicks(GumpFrameStep::kEnd);
}

CGump* FindGumpShowingParent(CWorldObject* object) {
  if (!object || !g_WorldLink) return nullptr;
  CWorldObject* holder = g_WorldLink->HolderOf(*object);
  if (!holder) return nullptr;
  for (CGump* g = g_TopLevelHead; g; g = g->next) {
    if (!IsValidObject(g)) break;
    if (g->owner.Get() != holder) continue;
    if (g_WorldLink->IsMobile(*holder) ? g->IsPaperdollGump() : g->IsContainerGump()) return g;
  }
  return nullptr;
}

void CloseDisposableGumps() {
  Sweep([](CGump* g) { return g->IsDisposable(); });
}

void CloseDisposableGumpsReplying() {
  Sweep([](CGump* g) {
    if (!g->IsDisposable() || g == PartyChatGump.Get()) return false;
    if (g->IsJournalGump() || g->IsSkillGump() || g->IsRadarGump() || g->IsPaperdollGump() ||
        g->IsStatusGump() || g->IsItemPropGump())
      return false;
    // The chat window is minimised rather than closed; a server's window
    // is answered with button 0 before it goes.
    if (g->IsChatGump()) {
      if (!g->minimized) g->Minimize();
      return false;
    }
    if (g->IsGenericGump()) static_cast<CGenericGump*>(g)->SendReply(0);
    return true;
  });
}

void CloseGenericGumpById(uint32_t typeId, uint32_t) {
  Sweep([typeId](CGump* g) {
    return g->IsGenericGump() && static_cast<CGenericGump*>(g)->gumpId == typeId;
  });
}

void CloseObjectGumps() {
  Sweep([](CGump* g) {
    return g->IsDisposable() &&
           (g->IsContainerGump() || g->IsBookGump() || g->IsShopGump() || g->IsBillGump() ||
            g->IsPaperdollGump() || g->IsSkillGump() || g->IsStatusGump() || g->IsTradeGump() ||
            g->IsGenericGump());
  });
}

void CloseAllGumpsExceptView() {
  Sweep([](CGump* g) {
    return !(g->IsWorldViewGump() || g->IsStatusLineGump() || g->IsGameAreaEdgeGump() ||
             g->IsPointerGump());
  });
  RequestWorldViewRedraw();
}

void CloseMissileGumps() {
  // A closed effect may advance its sequence, whose next effect is linked at
  // the head, behind the sweep: sweep again until none is left. Every sweep
  // ends a record of each sequence, so this ends.
  const auto anyLeft = [] {
    for (CGump* g = g_TopLevelHead; g; g = g->next) {
      if (!IsValidObject(g)) break;
      if (g->IsMissileGump()) return true;
    }
    return false;
  };
  while (anyLeft()) Sweep([](CGump* g) { return g->IsMissileGump(); });
}

void ShiftMissileGumps(int32_t dx, int32_t dy) {
  for (CGump* g = g_TopLevelHead; g; g = g->next) {
    if (!IsValidObject(g)) break;
    if (g->IsMissileGump()) g->ShiftMissileScreen(dx, dy);
  }
}

void SetMasterGumpId(uint32_t gumpTypeId, uint32_t masterId) { g_MasterIds[gumpTypeId] = masterId; }

namespace {
uint32_t PositionKey(uint32_t gumpTypeId) {
  const auto it = g_MasterIds.find(gumpTypeId);
  return it == g_MasterIds.end() ? gumpTypeId : it->second;
}
}  // namespace

void RememberGumpPosition(uint32_t gumpTypeId, int32_t px, int32_t py) {
  g_Positions[PositionKey(gumpTypeId)] = RememberedGumpPosition{px, py, -1};
}

void GetRememberedGumpPosition(RememberedGumpPosition& result, uint32_t gumpTypeId) {
  const auto it = g_Positions.find(PositionKey(gumpTypeId));
  result = it == g_Positions.end() ? RememberedGumpPosition{} : it->second;
}

void ClearGumpPositionMaps() {
  g_MasterIds.clear();
  g_Positions.clear();
}

// The macro runner: one action of the running macro per world step, and
// what each action of the vocabulary does.
#include <cstdio>
#include <memory>
#include <string>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/features.h"
#include "core/language.h"
#include "core/options.h"
#include "core/text.h"
#include "core/wide_string.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "world/target_request.h"
#include "services/chat.h"
#include "services/messenger_gumps.h"
#include "tools/desktop.h"
#include "tools/macros.h"
#include "ui/dialogs.h"
#include "ui/factory.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "view/world_view_gump.h"
#include "windows/buff_icons.h"
#include "windows/menu_bar.h"
#include "windows/party.h"
#include "core/session_end.h"
#include "windows/skills.h"
#include "world/abilities.h"
#include "world/player.h"
#include "world/spells.h"
#include "world/shard_state.h"
#include "world/targeting.h"
#include "world/view_range.h"
#include "world/walk.h"
#include "world/world_objects.h"

// Plays one macro at a time against the live game state. StartMacro copies a record of the macro
// list into g_Runner; RunMacros then serves a pending delay, a wait for a target cursor, or else
// hands the next action to ExecuteMacroAction, whose result decides between moving on and trying
// again. Most actions end in packets or in calls on windows, targeting and view range, and the
// window actions share one set of kind numbers. The arm action keeps state between uses: the
// remembered weapons, and this cooldown, which must be 0 before a hand is changed.
int32_t ArmDisarmCooldown = 0;

namespace {

// The macro stops when the count goes past this value, so ten counted failures are borne and the
// eleventh ends it.
constexpr int32_t kFailureLimit = 10;
// The wait counter starts at 1 and ends when it passes this value, so a cursor that does not come
// holds the macro for 100 steps. After that the macro goes on without it.
constexpr int32_t kTargetWaitLimit = 100;
constexpr int32_t kArmCooldownSteps = 22;
constexpr int32_t kBackpackLayer = 21;

// State of the one macro that can run at a time. StartMacro sets running and current together, and
// RunMacros frees the copy in the step that clears running. The remembered weapons belong to no
// macro and last until ResetMacroRunner.
struct RunnerState {
  bool running = false;
  // The macro being run, copied at its start: a list rebuilt or reloaded
  // meanwhile never reaches it.
  std::unique_ptr<MacroRecord> current;
  int32_t nextAction = 0;
  int32_t failures = 0;
  bool delayActive = false;
  int32_t delayCounter = 0;
  int32_t delayTarget = 0;
  // Serial of the weapon last taken off each hand by the macro action, indexed by hand number 1 or
  // 2, so entry 0 stays 0. A value of 0 means that nothing has been disarmed from that hand yet.
  uint32_t rememberedWeapon[3] = {};
  // Serial of the mobile TargetNext chose last, 0 before its first use and after it found no
  // mobile. A serial is kept instead of a pointer because the mobile may be gone by the next use.
  uint32_t targetNextSerial = 0;
};
RunnerState g_Runner;
void (*g_PasteHandler)() = nullptr;

bool HoldingItem() { return DragGump.Get() != nullptr; }

void SendPacket(const PacketBuffer& p) { SendToMainConnection(p); }

void SendCommand(uint8_t type, const std::string& text) {
  PacketBuffer p;
  BuildTextCommand(p, type, text);
  SendPacket(p);
}

// Answers the pending target request with that request's own cursor id and kind, so call it before
// EndTargetCursor. Coordinates are cut to 16 bits, which leaves negative heights in two's
// complement: z -5 goes out as 0xFFFB.
void SendTarget(uint8_t type, uint32_t serial, int32_t x, int32_t y, int32_t z, int32_t graphic) {
  PacketBuffer p;
  BuildTargetResponse(p, type, GetPendingTargetCursorId(), GetPendingTargetKind(), serial,
                      static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                      static_cast<uint16_t>(z), static_cast<uint16_t>(graphic));
  SendPacket(p);
}

// The cursor is answered: it goes down and the cursor flag byte is 0.
void EndTargetCursor() {
  SetTargetCursorOff();
  ClearPendingTargetCallback();
}

void SendAttack(uint32_t serial) {
  PacketBuffer p;
  BuildAttackRequest(p, serial);
  SendPacket(p);
}

void SendStatusRequest(uint8_t type) {
  if (!g_PlayerObject) return;
  PacketBuffer p;
  BuildStatusRequest(p, type, g_PlayerObject->serial);
  SendPacket(p);
}

CItem* PlayerBackpack() {
  return g_PlayerObject ? g_PlayerObject->layers[kBackpackLayer] : nullptr;
}

// The spellbook type of each window kind that is a book, 0 for the others.
int32_t BookTypeOfKind(int32_t kind) {
  switch (kind) {
    case 5: return 1;
    case 12: return 2;
    case 13: return 3;
    case 15: return 5;
    case 16: return 6;
    case 18: return 7;
    default: return 0;
  }
}

// False while there is no player object; without that test a window with no owner would match, as
// two null pointers compare equal.
bool OwnedByPlayer(const CGump* g) {
  return g_PlayerObject && g->owner.Get() == static_cast<CWorldObject*>(g_PlayerObject);
}

// Tests a window against a macro window kind, the number being the word's position in kWindows,
// such as 7 for Backpack. Paperdoll and status windows must belong to the player, so another
// mobile's is never taken for his. Kinds 11, 17 and 19 have no test here, so FindWindowByKind
// gives null for them.
bool MatchesKind(CGump* g, int32_t kind) {
  switch (kind) {
    case 0: return g->IsOptionsGump();
    case 1: return g->IsPaperdollGump() && OwnedByPlayer(g);
    case 2: return g->IsStatusGump() && OwnedByPlayer(g);
    case 3: return g->IsJournalGump();
    case 4: return g->IsSkillGump();
    // All six books pass the same IsSpellbookGump test, so the item that owns the window tells
    // them apart: its graphic gives a spellbook type that must equal the kind's, for example 3 for
    // kind 13.
    case 5: case 12: case 13: case 15: case 16: case 18: {
      if (!g->IsSpellbookGump()) return false;
      const auto* book = dynamic_cast<const CStaticObject*>(g->owner.Get());
      return book && GetSpellbookType(book->graphic) == BookTypeOfKind(kind);
    }
    case 6: return g->IsChatGump();
    case 7: {
      const CItem* backpack = PlayerBackpack();
      return g->IsContainerGump() && backpack &&
             g->owner.Get() == static_cast<const CWorldObject*>(backpack);
    }
    case 8: return g->IsRadarGump();
    case 9: return g->IsMessengerListGump();
    case 10: return g->IsPartyGump();
    case 14: return g->IsCombatAbilityBookGump();
    default: return false;
  }
}

// The window Minimize and Maximize act on: the inbox and the party chat
// window for kinds 9 and 11, the kind's window otherwise. The inbox is the
// mail's own window, whichever messenger window (an address book, a
// message being written) stands in front of it.
CGump* MinimizeTarget(int32_t kind) {
  if (kind == 9) return g_MessengerInboxGump;
  if (kind == 11) return PartyChatGump.Get();
  return FindWindowByKind(kind);
}

void OnQuitYes(CGump*) { QuitClient(1); }
// The prompt is deleted only if it is still a valid object, so one that is already gone is not
// freed twice.
void OnQuitNo(CGump* owner) {
  if (owner && IsValidObject(owner)) delete owner;
}

void UseSkill(int32_t skill) {
  char text[32];
  std::snprintf(text, sizeof text, "%d %d", skill, 0);
  SendCommand(0x24, text);
}

// Fills the picked-up-item record as if the player had lifted the item by hand, overwriting what
// it held. This is why the arm action is refused while an item is on the cursor. ArmOrDisarmHand
// uses it both ways, with the layer the weapon goes to or comes from.
void ArmFromMemory(CItem* item, int32_t layer) {
  g_PickedUpItem = PickedUpItemState{};
  g_PickedUpItem.graphic = item->graphic;
  g_PickedUpItem.x = item->x;
  g_PickedUpItem.y = item->y;
  g_PickedUpItem.z = item->z;
  g_PickedUpItem.flags = item->statusFlags;
  g_PickedUpItem.serial = item->serial;
  g_PickedUpItem.layer = layer;
  g_DropPending = false;
}

// The Select actions (50 to 52).
void SelectInCategory(uint32_t code, uint32_t argument) {
  if (HoldingItem()) {
    // The three actions have messages in the order of their codes: 51 gives 1075981.
    ShowClilocSystemMessage(1075980 + static_cast<int32_t>(code - 50));
    return;
  }
  // The action counts categories from 1 and the target lists count from 0, so argument 3 becomes
  // category 2. Argument 0 is taken as 1, and a number beyond the lists does nothing.
  const int32_t category = (argument == 0 ? 1 : static_cast<int32_t>(argument)) - 1;
  if (category < 0 || category >= kTargetCategories) return;
  const TargetEntry* entry = nullptr;
  if (code == 50) {
    TargetNextInCategory(category);
    entry = GetTargetCategoryCursor(category);
  } else if (code == 51) {
    TargetPreviousInCategory(category);
    entry = GetTargetCategoryCursor(category);
  } else {
    entry = TargetNearestInCategory(category);
  }
  if (!entry) {
    AnnounceTargetCategory(category);
    return;
  }
  CItem* object = FindObjectBySerial(entry->serial);
  if (!object) return;
  if (IsTargetableOnScreen(object, category) && !(object->statusFlags & 0x80) &&
      !object->IsPreviewPart()) {
    SetCurrentTargetObject(object);
    ShowTargetStatus(object->serial);
    ShowTargetReticles(object->serial);
    g_LastTarget = LastTargetRecord{1, object->serial, 0, 0, 0, 0};
  } else {
    // An entry that cannot be targeted now is taken out of the list, so a later use does not stop
    // at it again. This use selects nothing.
    RemoveFromTargetLists(object->serial, category);
  }
}

// A held item, a missing target and category 3 are refused with a message; the player himself and
// a target in no category (-1) are refused silently. A target that counts as innocent under the
// facet's rules goes through ConfirmAttack instead of being attacked at once.
void AttackSelectedTarget() {
  if (HoldingItem()) return ShowClilocSystemMessage(1075983);
  const uint32_t serial = GetCurrentTargetSerial();
  if (serial == 0) return ShowClilocSystemMessage(1075979);
  if (g_PlayerObject && serial == g_PlayerObject->serial) return;
  const int32_t category = GetTargetCategory(serial);
  if (category == -1) return;
  if (category == 3) return ShowClilocSystemMessage(1075978);
  if (IsInnocentTargetOnRuleFacet(FindObjectBySerial(serial)))
    ConfirmAttack(serial);
  else
    SendAttack(serial);
}

void UseSelectedTarget() {
  if (HoldingItem()) return ShowClilocSystemMessage(1075984);
  const uint32_t serial = GetCurrentTargetSerial();
  if (serial == 0) return ShowClilocSystemMessage(1075979);
  CItem* object = FindObjectBySerial(serial);
  if (object && GetWorldViewGump()) DoubleClickWorldObject(object);
}

// Steps through the mobile list one mobile per use and wraps at its end. With mobiles A, B and C,
// the first use takes A, and a use after C gives A again. If the remembered mobile has left, the
// search restarts at A and so lands on B.
void TargetNext() {
  CMobile* at = nullptr;
  if (g_Runner.targetNextSerial != 0) {
    for (CMobile* m = g_MobileListHead; m; m = m->mobileNext)
      if (m->serial == g_Runner.targetNextSerial) at = m;
    // A mobile that has left puts the cycle back at the head, and the step
    // then moves on from there like from any other position.
    if (!at || !FindObjectBySerial(g_Runner.targetNextSerial)) at = g_MobileListHead;
    if (at) at = at->mobileNext ? at->mobileNext : g_MobileListHead;
  } else {
    at = g_MobileListHead;
  }
  g_Runner.targetNextSerial = at ? at->serial : 0;
  if (!at) {
    ShowSystemMessage(0, 3, "There are no mobiles on screen to select.");
    return;
  }
  OpenLastTargetGump(at);
}

bool TextActionTextEmpty(const MacroAction& a) { return !a.hasText; }

int32_t TextToInt(const MacroAction& a) {
  // A missing text reads as 0, never through a null pointer.
  return TextActionTextEmpty(a) ? 0 : WideStrToInt(a.text.c_str());
}

}  // namespace

void SetMacroPasteHandler(void (*handler)()) { g_PasteHandler = handler; }

bool IsMacroRunning() { return g_Runner.running; }
int32_t MacroFailureCount() { return g_Runner.failures; }
uint32_t GetRememberedWeapon(int32_t hand) {
  return hand == 1 || hand == 2 ? g_Runner.rememberedWeapon[hand] : 0;
}

// Drops the running macro, the remembered weapons and TargetNext's place along with both counters.
// The paste handler is kept outside RunnerState and survives.
void ResetMacroRunner() {
  g_Runner = RunnerState{};
  MacroTargetWaitCounter = 0;
  ArmDisarmCooldown = 0;
}

// The position is the macro's index in the list, from 0. While a macro runs, a start request does
// not replace it; it only cuts short a delay or target wait, so that the running macro takes its
// next action in the next step.
void StartMacro(int32_t position) {
  if (g_Runner.running) {
    g_Runner.delayActive = false;
    g_Runner.delayCounter = 0;
    MacroTargetWaitCounter = 0;
    return;
  }
  if (position < 0 || position >= MacroCount()) return;
  const MacroRecord* m = MacroListHead;
  for (int32_t i = 0; m && i < position; ++i) m = m->next;
  if (!m) return;
  g_Runner.current = std::make_unique<MacroRecord>(*m);
  // The copied link still points into the macro list, whose records can be freed while this copy
  // lives, so it is cleared.
  g_Runner.current->next = nullptr;
  g_Runner.nextAction = 0;
  g_Runner.running = true;
}

void RunMacros() {
  RunnerState& r = g_Runner;
  // The counter is raised before the test, and the step that ends the delay runs no action: after
  // a Delay of 3, four steps pass and the next action runs in the fifth. This stands before the
  // running check, so a delay left by a macro's last action still counts down and holds back a
  // macro started after it.
  if (r.delayActive) {
    if (++r.delayCounter > r.delayTarget) {
      r.delayCounter = 0;
      r.delayActive = false;
    }
    return;
  }
  if (!r.running || !r.current) return;
  // A counter of 0 means no wait, which is why WaitForTarg starts it at 1. The step that sees the
  // cursor only ends the wait; the action that answers it runs one step later.
  if (MacroTargetWaitCounter != 0) {
    if (++MacroTargetWaitCounter > kTargetWaitLimit) MacroTargetWaitCounter = 0;
    if (TargetingFlag) MacroTargetWaitCounter = 0;
    return;
  }
  // A result of 0 leaves nextAction where it is, so the same action is tried again in the next
  // step.
  if (ExecuteMacroAction(*r.current, r.nextAction) != 0) {
    ++r.nextAction;
  } else if (++r.failures > kFailureLimit) {
    r.running = false;
    r.failures = 0;
  }
  // The action may have started or stopped nothing else; a stopped or
  // finished macro lets go of its copy.
  if (r.running && r.nextAction >= r.current->actionCount) r.running = false;
  if (!r.running) r.current.reset();
}

void ShowClilocSystemMessage(int32_t number) {
  CWideString text;
  GetClilocString(text, number);
  // A number for which the lookup leaves no text shows nothing.
  if (text.CStr()) ShowSystemMessageWide(995, 3, text.CStr(), GetLanguageCode());
}

// Some kinds open a window directly and others only send a request, such as the skills window (4)
// and the backpack (7). The spellbook kinds share the default branch, where an unknown kind gets
// book type 0 and does nothing.
void OpenWindowByKind(int32_t kind) {
  CPlayerMobile* player = g_PlayerObject;
  switch (kind) {
    case 0: OpenGumpByArtId(nullptr, 5000, nullptr, 0, 0); break;
    case 1: RequestOwnPaperdoll(); break;
    case 2:
      if (player) OpenGumpByArtId(player, 8, nullptr, 0, 0);
      SendStatusRequest(4);
      break;
    case 3: OpenGumpByArtId(nullptr, 7, nullptr, 0, 0); break;
    case 4:
      SendStatusRequest(5);
      SetSkillGumpRequested(1);
      break;
    case 6: {
      // A chat window that is already open comes to the front, and the request is sent either way.
      if (CGump* chat = FindWindowByKind(6)) chat->BringToFront(0);
      PacketBuffer p;
      if (BuildOpenChatRequest(p, u"")) SendPacket(p);
      break;
    }
    case 7:
      if (CItem* backpack = PlayerBackpack()) {
        PacketBuffer p;
        BuildUseRequest(p, backpack->serial);
        SendPacket(p);
      }
      break;
    case 8: OpenGumpByArtId(nullptr, 5010, nullptr, 0, 0); break;
    case 9: OpenMessengerInbox(); break;
    case 10: OpenPartyGump(); break;
    case 11: OpenPartyChatGump(); break;
    case 14: OpenGumpByArtId(nullptr, 11010, nullptr, 0, 0); break;
    case 17: RequestGuildGump(); break;
    case 19: RequestQuestLog(); break;
    default:
      if (const int32_t type = BookTypeOfKind(kind)) RequestOpenSpellbook(type);
      break;
  }
}

// Walks the top-level windows in list order and returns the first match. With two windows of one
// kind, Close therefore removes one per use.
CGump* FindWindowByKind(int32_t kind) {
  for (CGump* g = TopLevelHead(); g; g = g->next)
    if (MatchesKind(g, kind)) return g;
  return nullptr;
}

// Sends one look request for each mobile and each corpse whose screen rectangle touches the
// viewport, edges included. The player, mobiles with graphic 0 and mobiles with status flag 0x80
// are left out.
void RequestAllNames() {
  const int32_t left = ViewportOffset.x, top = ViewportOffset.y;
  const int32_t right = left + GetScreenWidth(), bottom = top + GetScreenHeight();
  // Screen rectangles are compared in the coordinates of ViewportOffset, not from the window's
  // corner: with an offset of 500 and a width of 800 the visible range is 500 to 1300.
  const auto onScreen = [&](const CWorldObject* o) {
    const WorldRect& s = o->screenRect;
    return s.right >= left && s.left <= right && s.bottom >= top && s.top <= bottom;
  };
  const auto look = [](uint32_t serial) {
    PacketBuffer p;
    BuildLookRequest(p, serial);
    SendToMainConnection(p);
  };
  for (CMobile* m = g_MobileListHead; m; m = m->mobileNext) {
    if ((m->statusFlags & 0x80) || m->graphic == 0 || m->IsPlayer() || !onScreen(m)) continue;
    look(m->serial);
  }
  for (CItem* item : DynamicObjects())
    if (item && item->IsCorpse() && onScreen(item)) look(item->serial);
}

// Toggles one hand. An empty hand takes its remembered weapon back by a pick-up and an equip
// request; a full hand is emptied into the backpack by a pick-up and a drop, and the serial is
// remembered for the next use. Each pair has to go out in this order, since an item must be lifted
// before it can be equipped or dropped.
void ArmOrDisarmHand(int32_t hand) {
  if (ArmDisarmCooldown != 0) {
    ShowSystemMessage(0, 3, "You must wait to perform another action.");
    return;
  }
  // Set before the checks below, so a use that ends in one of their messages also costs the full
  // 22 steps.
  ArmDisarmCooldown = kArmCooldownSteps;
  if (hand != 1 && hand != 2) {
    ShowSystemMessage(0, 3, "You must select the right or left arm in the macro options.");
    return;
  }
  CPlayerMobile* player = g_PlayerObject;
  if (!player) return;
  // Hands and layers are numbered the opposite way round: hand 1 (LeftHand) is layer 2 and hand 2
  // (RightHand) is layer 1.
  const int32_t layer = hand == 2 ? 1 : 2;
  const uint32_t remembered = g_Runner.rememberedWeapon[hand];
  CItem* worn = player->layers[layer];
  if (remembered != 0 && remembered != 0xFFFFFFFFu && !worn) {
    // The requests need only the serial and go out even when the object is not found; in that case
    // just the local record is left alone.
    if (CItem* item = FindObjectBySerial(remembered)) ArmFromMemory(item, layer);
    PacketBuffer pick;
    BuildPickUpRequest(pick, remembered, 0);
    SendToMainConnection(pick);
    PacketBuffer equip;
    BuildEquipRequest(equip, remembered, static_cast<uint8_t>(layer), player->serial);
    SendToMainConnection(equip);
    return;
  }
  if (remembered == 0 && !worn) {
    ShowSystemMessage(0, 3, "You must first disarm a weapon in order to arm one.");
    return;
  }
  CItem* backpack = PlayerBackpack();
  // An empty hand gets this far only with a remembered serial of 0xFFFFFFFF. That case and a
  // missing backpack end without a message.
  if (!worn || !backpack) return;
  ArmFromMemory(worn, layer);
  PacketBuffer pick;
  BuildPickUpRequest(pick, worn->serial, 0);
  SendToMainConnection(pick);
  PacketBuffer drop;
  BuildDropItem(drop, worn->serial, 0xFFFF, 0xFFFF, 0, backpack->serial);
  SendToMainConnection(drop);
  g_Runner.rememberedWeapon[hand] = worn->serial;
}

// Returns 1 when the macro may move on and 0 when the action should be tried again. Actions that
// cannot act, for example outside the world, still return 1, as do unknown codes and an index
// beyond the macro, so they do not count as failures. The case numbers are row numbers of kActions
// in macros.cpp, and the two must change together.
int32_t ExecuteMacroAction(const MacroRecord& macro, int32_t index) {
  if (index < 0 || index >= macro.actionCount || index >= kMacroActionSlots) return 1;
  const MacroAction& a = macro.actions[index];
  const bool inWorld = InWorldFlag;
  CPlayerMobile* player = g_PlayerObject;
  const int32_t kind = static_cast<int32_t>(a.argument);
  switch (a.code) {
    case 1: case 2: case 3: case 4: {
      static constexpr uint8_t kModes[] = {0, 2, 8, 9};
      // The speech code picks its mode by position, so code 3 (Whisper) sends mode 8. The length
      // includes the closing zero.
      if (inWorld) SendUnicodeSpeechThrottled(a.text, a.text.size() + 1, kModes[a.code - 1]);
      break;
    }
    case 5:
      if (inWorld) {
        if (player && player->following) {
          player->following = 0;
          player->AddOverheadText("Stopped following.", 0, 3, 0, false);
        }
        // The stored word is NW, N, NE, ... from 0, one behind the wire's
        // N, NE, E, ...: it is already the wire direction plus one.
        RequestMove(kind, -1, 1);
      }
      break;
    case 6:
      if (inWorld) RequestWarMode(-1);
      break;
    case 7:
      if (g_PasteHandler) g_PasteHandler();
      break;
    case 8:
      if (inWorld) OpenWindowByKind(kind);
      break;
    case 9:
      if (inWorld)
        if (CGump* g = FindWindowByKind(kind)) delete g;
      break;
    case 10:
      if (inWorld) {
        // The configuration and party manifest windows are closed here and opened again by
        // Maximize, instead of being minimized and restored.
        if (kind == 0 || kind == 10) {
          if (CGump* g = FindWindowByKind(kind)) delete g;
        } else if (CGump* g = MinimizeTarget(kind)) {
          g->Minimize();
        }
      }
      break;
    case 11:
      if (inWorld) {
        if (kind == 0 || kind == 10) {
          OpenWindowByKind(kind);
        } else if (CGump* g = MinimizeTarget(kind)) {
          g->Restore();
        }
      }
      break;
    case 12:
      if (inWorld) SendTextCommand(0x58, "");
      break;
    case 13:
      if (inWorld) UseSkill(kind);
      break;
    case 14:
      // Skill 0 is a real table index, so the test is for a negative number and not for 0.
      // LastSpell below tests the same way.
      if (inWorld && g_LastSkillUsed >= 0) UseSkill(g_LastSkillUsed);
      break;
    case 15:
      if (inWorld) CastSpell(kind, 0, false);
      break;
    case 16:
      if (inWorld && g_LastCastSpell >= 0) CastSpell(g_LastCastSpell, 0, false);
      break;
    case 17:
      if (inWorld && g_LastUsedSerial != 0 && g_LastUsedSerial != 0xFFFFFFFFu)
        if (CItem* object = FindObjectBySerial(g_LastUsedSerial)) UseObject(object);
      break;
    case 18:
      if (inWorld) SendCommand(0xC7, "bow");
      break;
    case 19:
      if (inWorld) SendCommand(0xC7, "salute");
      break;
    case 20:
      // An open modal window blocks the prompt, so it never comes up on top of one.
      if (inWorld && !ModalGump.Get()) {
        auto* prompt = new CYesNoGump("Quit         Veltra Online?", &OnQuitYes, &OnQuitNo, nullptr);
        prompt->Link(nullptr);
      }
      break;
    case 21:
      if (inWorld) RequestAllNames();
      break;
    case 22:
      if (inWorld) {
        // The one place that returns 0. Trying again lets a macro put LastTarget right after an
        // action whose cursor is still on its way, without a WaitForTarg between them.
        if (!TargetingFlag) return 0;
        const LastTargetRecord& t = g_LastTarget;
        // Kind 1 answers with an object's serial, kinds 2 and 3 with a place, and only kind 3
        // passes on a graphic.
        if (t.kind == 1)
          SendTarget(0, t.serial, t.x, t.y, t.z, 0);
        else if (t.kind == 2)
          SendTarget(1, 0, t.x, t.y, t.z, 0);
        else if (t.kind == 3)
          SendTarget(1, 0, t.x, t.y, t.z, t.graphic);
        EndTargetCursor();
      }
      break;
    case 23:
      if (inWorld && player) {
        // The player becomes the current target even when no cursor is up; the cursor is answered
        // only if there is one.
        SetCurrentTarget(player);
        if (TargetingFlag) {
          SendTarget(0, player->serial, player->x, player->y, player->z, player->graphic);
          EndTargetCursor();
        }
      }
      break;
    case 24:
      if (inWorld && !HoldingItem()) ArmOrDisarmHand(kind);
      break;
    case 25:
      MacroTargetWaitCounter = 1;
      break;
    case 26:
      TargetNext();
      break;
    case 27:
      // Only a last target of kind 1 carries a serial that can be attacked; a place gets the
      // message.
      if (g_LastTarget.kind != 1 || g_LastTarget.serial == 0)
        ShowSystemMessage(0, 3, "You have no last target set.");
      else
        SendAttack(g_LastTarget.serial);
      break;
    case 28:
      // The text is a number of world steps. A missing text counts as 0, which still costs one
      // step.
      g_Runner.delayTarget = TextToInt(a);
      g_Runner.delayCounter = 0;
      g_Runner.delayActive = true;
      break;
    case 29:
      SetBoolOption(u"UseCircleTrans", !GetBoolOption(u"UseCircleTrans"));
      RequestFullViewRedraw();
      break;
    case 30:
      break;
    case 31:
      CloseDisposableGumps();
      break;
    case 32: {
      const bool on = !GetBoolOption(u"AlwaysRun");
      SetBoolOption(u"AlwaysRun", on);
      ShowSystemMessage(0, 3, on ? "Always Run is now on." : "Always Run is now off.");
      break;
    }
    case 33:
      SaveDesktop();
      ShowSystemMessage(0, 3, "Done saving desktop.");
      break;
    case 34:
      ClearPendingContainerRestores();
      ShowSystemMessage(0, 3, "Cancelled opening containers.");
      break;
    case 35:
      // Without this flag or a direct server the same action sends the wrestling disarm request,
      // which fits the alias WresDisarm for this code. Code 36 makes the same choice for the stun
      // request.
      if (GetCharacterListFlags().bit5 || IsDirectServerMode())
        ActivateAbility(GetPrimaryAbility());
      else
        SendWrestleDisarmRequest();
      break;
    case 36:
      if (GetCharacterListFlags().bit5 || IsDirectServerMode())
        ActivateAbility(GetSecondaryAbility());
      else
        SendWrestleStunRequest();
      break;
    case 37:
      if (inWorld && player) {
        PacketBuffer p;
        BuildObjectCommand(p, player->serial, 30, {});
        SendPacket(p);
      }
      break;
    case 38:
      if (inWorld) SetViewRange(TextToInt(a));
      break;
    case 39:
      if (inWorld) AdjustViewRange(TextToInt(a));
      break;
    case 40: if (inWorld) IncreaseViewRange(); break;
    case 41: if (inWorld) DecreaseViewRange(); break;
    case 42: if (inWorld) SetViewRangeMaximum(); break;
    case 43: if (inWorld) SetViewRangeMinimum(); break;
    case 44: if (inWorld) SetViewRangeMaximum(); break;
    case 45: if (inWorld) ReportViewRange(); break;
    case 46: if (inWorld) ShowRangeDisplay(); break;
    case 47: if (inWorld) HideRangeDisplay(); break;
    case 48: if (inWorld) ToggleRangeDisplay(); break;
    case 49:
      if (inWorld) SendTextCommand(0xF4, std::to_string(a.argument).c_str());
      break;
    case 50: case 51: case 52:
      // Codes 50 to 55 do nothing while the CurrentStatusGump option is on; code 56 is the action
      // that switches it.
      if (inWorld && !GetBoolOption(u"CurrentStatusGump")) SelectInCategory(a.code, a.argument);
      break;
    case 53:
      if (inWorld && !GetBoolOption(u"CurrentStatusGump")) AttackSelectedTarget();
      break;
    case 54:
      if (inWorld && !GetBoolOption(u"CurrentStatusGump")) UseSelectedTarget();
      break;
    case 55:
      if (inWorld && !GetBoolOption(u"CurrentStatusGump")) {
        if (HoldingItem())
          ShowClilocSystemMessage(1075985);
        else
          TargetCurrentTarget();
      }
      break;
    case 56:
      if (inWorld) {
        const bool on = !GetBoolOption(u"CurrentStatusGump");
        SetBoolOption(u"CurrentStatusGump", on);
        ClearCurrentTarget(on, true);
      }
      break;
    case 57:
      if (inWorld) ToggleBuffIconsGump();
      break;
    default:
      break;
  }
  return 1;
}

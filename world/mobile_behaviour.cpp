// Mobile behaviour between server packets: notoriety, actions, death and
// the pairing with the corpse, step timing, movement actions and footsteps.
#include <algorithm>
#include <vector>

#include "audio/sound.h"
#include "core/anim_data.h"
#include "core/clock.h"
#include "core/equip_conv.h"
#include "core/options.h"
#include "core/remap.h"
#include "core/session.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
#include "world/animating.h"
#include "world/cell_grid.h"
#include "world/effects.h"
#include "world/multi_preview.h"
#include "world/environment.h"
#include "world/player.h"
#include "world/walk.h"
#include "world/window_manager.h"
#include "world/world_objects.h"

namespace {

// The vector is allocated once and never freed, so it stays usable while other static objects are
// destroyed at exit.
std::vector<DeathRemapRecord>& DeathRemap() {
  static auto* records = new std::vector<DeathRemapRecord>();
  return *records;
}

// Without the type table each body counts as EQUIPMENT, which lands in the default branches of the
// switches below.
int32_t MobType(int32_t body) {
  return g_MobTypeTable ? g_MobTypeTable->GetType(body) : CMobTypeTable::EQUIPMENT;
}
bool MobFlag(int32_t body, uint32_t mask) {
  return g_MobTypeTable && (g_MobTypeTable->At(body).flags & mask) != 0;
}

// Looks at layers 1 and 2 only; the answer picks between the plain and the light-carrying walk and
// run actions.
bool HoldsLight(const CMobile* m) {
  for (int l : {1, 2}) {
    const CItem* item = m->layers[l];
    if (item && ((item->GetTileFlags() & 0x800000u) || IsLightSourceGraphic(item->graphic)))
      return true;
  }
  return false;
}

}  // namespace

void CMobile::SetNotoriety(int32_t value) {
  notoriety = value;
  InvalidateObjectRect(this);
}

// Unlike the base version, this redraws every mobile in the list and not just the one whose value
// changed.
void CPlayerMobile::SetNotoriety(int32_t value) {
  notoriety = value;
  for (CMobile* m = g_MobileListHead; m; m = m->mobileNext) InvalidateObjectRect(m);
}

// Only the last two digits count: 101 is treated like 1, and 106 like 6 in the test below.
bool CMobile::IsNotorietyNotOne() const { return notoriety % 100 != 1; }
bool CMobile::IsNotorietyOutsideFourToSix() const {
  const int32_t n = notoriety % 100;
  return n < 4 || n > 6;
}

// SelectMovementAction reads -1 as "no action running" and derives the frame from the step
// counter.
int32_t CMobile::GetActionFrame() const { return animating ? actionFrame : -1; }

void CMobile::StartAnimation(int32_t act, int32_t frames, int32_t delay, int32_t repeat,
                             bool reverse, bool bounce) {
  if (parent) return;
  // While a sequence is being recorded the animation is only stored; the mobile's own state and
  // its grid link stay as they are.
  if (g_EffectSequenceRecording && g_RecordingSequence) {
    const uint16_t values[6] = {uint16_t(act),    uint16_t(frames),  uint16_t(delay),
                                uint16_t(repeat), uint16_t(reverse), uint16_t(bounce)};
    RecordMobileAnimation(this, values);
    return;
  }
  lastActivity = ClockNow();
  const bool wasLinked = placed != 0;
  // The mobile leaves the grid before its action fields change and is linked again after the last
  // one is set, so the grid never holds it half updated.
  if (wasLinked) UnlinkFromGrid();
  action = static_cast<uint16_t>(act);
  animating = 1;
  // A reversed action starts at its end: 5 frames and 2 repeats begin at frame 4 with 1 repeat
  // done. The max keeps a count of 0 from wrapping to 65535 in the 16-bit field.
  if (reverse) {
    actionFrame = static_cast<uint16_t>(std::max(frames - 1, 0));
    actionRepeatsDone = static_cast<uint16_t>(std::max(repeat - 1, 0));
  } else {
    actionFrame = 0;
    actionRepeatsDone = 0;
  }
  actionReverse = reverse ? 1 : 0;
  actionRepeat = static_cast<uint16_t>(repeat);
  actionBounce = bounce ? 1 : 0;
  actionDelay = static_cast<uint16_t>(delay);
  actionFrameCount = static_cast<uint16_t>(frames);
  actionTick = 0;
  AddToAnimatingList(this);
  if (wasLinked) LinkIntoGrid();
}

// The flag is cleared before the end handling runs, and a second call does nothing.
void CMobile::StopAnimation() {
  if (!animating) return;
  animating = 0;
  EndMobileAnimation(this, false);
}

void CMobile::StartDeathAnimation(uint32_t corpseSerial, int32_t deathFlag) {
  // The high bit marks the serial as that of a dying mobile: 0x1234 becomes 0x80001234. This must
  // come before the record is added, because the record stores the marked serial and later lookups
  // compare against it.
  SetSerial(serial | 0x80000000u);
  if (corpseSerial != 0)
    AddDeathRemap({corpseSerial, serial, direction, static_cast<uint32_t>(deathFlag)});
  int32_t act = 0, frames = 5;
  switch (MobType(graphic & 0x3FFF)) {
    case CMobTypeTable::MONSTER: act = deathFlag ? 2 : 3; break;
    case CMobTypeTable::SEA_MONSTER: act = 8, frames = 15; break;
    case CMobTypeTable::ANIMAL: act = deathFlag ? 8 : 12; break;
    default: act = deathFlag ? 21 : 22; break;
  }
  StartAnimation(act, frames, 0, 1, false, false);
  dying = 1;
}

// A corpse has one record at most: a repeated serial returns the index of the existing record and
// drops the new data. Indexes shift when EndDeathRemap erases an earlier record.
int32_t AddDeathRemap(const DeathRemapRecord& record) {
  auto& records = DeathRemap();
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].corpse == record.corpse) return static_cast<int32_t>(i);
  records.push_back(record);
  return static_cast<int32_t>(records.size() - 1);
}

// Null when no record names the mobile, and also when the corpse object does not exist yet.
CItem* FindCorpseForDyingMobile(uint32_t dyingSerial) {
  for (const DeathRemapRecord& r : DeathRemap())
    if (r.dying == dyingSerial) return FindObjectBySerial(r.corpse);
  return nullptr;
}

// Either serial may match either side of a record; 0 stands for "not given" and matches nothing.
bool IsInDeathRemap(uint32_t corpse, uint32_t dying) {
  for (const DeathRemapRecord& r : DeathRemap()) {
    if (corpse != 0 && (r.corpse == corpse || r.dying == corpse)) return true;
    if (dying != 0 && (r.corpse == dying || r.dying == dying)) return true;
  }
  return false;
}

// Ends the pairing found by either serial: the corpse takes over the facing, and the dying mobile
// is released unless `keepDying` is set.
void EndDeathRemap(uint32_t corpse, uint32_t dying, bool keepDying) {
  auto& records = DeathRemap();
  for (size_t i = 0; i < records.size();) {
    const DeathRemapRecord r = records[i];
    if (r.corpse != corpse && r.dying != dying) {
      ++i;
      continue;
    }
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
    // Takes both serials from the record, so a caller who knows only one of them still gets the
    // right mobile released below.
    corpse = r.corpse;
    dying = r.dying;
    if (CItem* c = FindObjectBySerial(r.corpse)) {
      // The low three bits are the facing, and 0x80 is added when the death flag was 0: direction
      // 3 gives 0x83, or 0x03 with the flag set.
      c->direction = static_cast<uint8_t>((r.direction & 7) | (r.deathFlag == 0 ? 0x80 : 0));
      if (c->placed) {
        c->UnlinkFromGrid();
        c->LinkIntoGrid();
      }
    }
  }
  if (keepDying) return;
  CItem* o = FindObjectBySerial(dying);
  // The player object is never released here, even when its own death ends.
  if (o && o != g_PlayerObject) o->Release();
}

size_t DeathRemapCount() { return DeathRemap().size(); }
void ClearDeathRemap() { DeathRemap().clear(); }

int32_t CMobile::GetStepFrames() const {
  const AnimInfoEntry e = GetAnimInfo(graphic & 0x3FFF);
  int32_t frames = e.walkFrames;
  // Falling takes precedence over running and adds two frames per full 11 units of drop: a drop of
  // 25 adds 4.
  if (falling) frames = e.walkFrames + (fallDrop / 11) * 2;
  else if (running) frames = e.runFrames;
  // The file's bytes are signed: never fewer than one frame per step.
  return std::max(frames, 1);
}

// Chooses action and frame from the body's type first; mounted, still and light matter only for
// bodies that are neither monsters nor animals.
MovementAction SelectMovementAction(int32_t body, int32_t frameCounter, int32_t actionFrame,
                                    bool running, bool mounted, bool still, bool lightInHand) {
  MovementAction out;
  int32_t frames = 10;
  const int32_t type = MobType(body);
  if (type == CMobTypeTable::MONSTER || type == CMobTypeTable::SEA_MONSTER ||
      (type == CMobTypeTable::ANIMAL && MobFlag(body, 0x20))) {
    // Bodies with flag 0x40 use the short five-frame cycle with a run action; the others have ten
    // frames and run with action 19 only if flag 0x08 is set.
    if (MobFlag(body, 0x40)) {
      out.action = running ? 1 : 0;
      frames = 5;
    } else {
      out.action = running && MobFlag(body, 0x08) ? 19 : 0;
      frames = 10;
    }
  } else if (type == CMobTypeTable::ANIMAL) {
    out.action = running ? 1 : 0;
    frames = 5;
  } else if (mounted) {
    out.action = running ? 24 : 23;
    frames = 5;
  } else if (still) {
    out.action = 7;
    frames = 1;
  } else {
    out.action = running ? (lightInHand ? 6 : 4) : (lightInHand ? 2 : 0);
    frames = 10;
  }
  // The cycle is one shorter than the frame count: with 10 frames, counter 12 gives 12 % 9 = 3. A
  // single frame skips the modulo, which would divide by zero.
  out.frame = frames > 1 ? std::max(frameCounter, 0) % (frames - 1) : 0;
  // A running action keeps its own frame; the caller supplies its action.
  if (actionFrame >= 0) out.frame = actionFrame;
  return out;
}

void CMobile::PlayFootstepSound() {
  // The option's live variable, found once: this runs for every relink.
  static const uint8_t* footsteps = BoolOptionVariable("Footsteps");
  // If the option has no live variable, its value is looked up by name on each call.
  if (footsteps ? !*footsteps : !GetBoolOption(u"Footsteps")) return;
  const int32_t body = graphic & 0x3FFF;
  if (body > 999 || IsDead() || standing || (statusFlags & 0x80)) return;
  if (!g_MobTypeTable || !g_MobTypeTable->IsHuman(body)) return;
  int32_t act = 0, frame = 0;
  if (animating) {
    act = action;
    frame = actionFrame;
  } else {
    // The player also counts as moving while a step is in progress, and uses the global walk frame
    // instead of the mobile's own counter.
    const bool still = stepFramesLeft == 0 && queuedSteps == 0 && !IsPlayerStepInProgress();
    const int32_t counter = IsPlayer() ? g_PlayerWalkFrame : walkFrame;
    const MovementAction m =
        SelectMovementAction(body, counter, -1, running != 0, IsMounted(), still, HoldsLight(this));
    act = m.action;
    frame = m.frame;
  }
  int32_t sound = 0;
  // Sounds fall on two frames of the cycle only, 1 and 6, or 1 and 3 for action 24, whose derived
  // frames run from 0 to 3. Standing still gives action 7 at frame 0 and stays silent.
  if ((act >= 0 && act <= 7) || act == 23) sound = frame == 1 ? 299 : frame == 6 ? 300 : 0;
  else if (act == 24) sound = frame == 1 ? 297 : frame == 3 ? 298 : 0;
  if (!sound) return;
  if (IsPlayer()) {
    PlaySound(sound, 0, -1000, 0, 14, 1);
  } else {
    const int16_t position[2] = {x, y};
    PlaySoundAt(sound, position, 1.0f, 0, 14, 1);
  }
}

void CMobile::RefreshStatusGumps(int32_t kind) {
  if (kind != 1 && kind != 2) return;
  WindowManager* windows = GetEnvironment().windows;
  if (!windows) return;
  std::vector<CGump*> bars;
  // The gumps are collected first, so a redraw that changes the list cannot upset the walk; each
  // is checked again before use because an earlier redraw may have destroyed it.
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
    if (g->owner.Get() == this && g->IsStatusGump()) bars.push_back(g);
  for (CGump* g : bars)
    if (IsValidObject(g)) windows->RedrawStatusGump(g, kind);
}

void CMobile::MaybePlayIdleAnimation() {
  if (layers[25] || g_MobileCount > 20) return;
  // While the player chooses where to place a multi the world holds still.
  if (g_MultiPreview && g_MultiPreview->List()) return;
  // StartAnimation renews lastActivity, so an idle action also restarts this wait.
  if (TickDiff(ClockNow(), lastActivity) <= 15000) return;
  const int32_t r = NextRandom();
  // Only two of the n outcomes start an action, so each mobile fidgets less often in a crowd: 2 in
  // 124 when alone, 2 in 200 with 20 mobiles.
  const int32_t n = 4 * g_MobileCount + 120;
  const int32_t c = r % n;
  if (c != 0 && c != 1) return;
  int32_t body = graphic & 0x3FFF;
  // The type is looked up for the remapped body, so the action suits the body the table
  // substitutes.
  if (g_BodyDefRemap) body = g_BodyDefRemap->Lookup(body, 0);
  switch (MobType(body)) {
    case CMobTypeTable::MONSTER: StartAnimation(c == 0 ? 18 : 17, 5, 0, 1, false, body == 21); break;
    case CMobTypeTable::SEA_MONSTER:
      if (c == 0) StartAnimation(4, 20, 0, 1, false, false);
      else StartAnimation(3, 15, 0, 1, false, false);
      break;
    case CMobTypeTable::ANIMAL:
      // Animals with flag 0x02 never get action 10; both outcomes play action 9 for them.
      if (c == 0 && !MobFlag(body, 0x02)) StartAnimation(10, 3, 0, 1, false, false);
      else StartAnimation(9, 5, 0, 1, false, false);
      break;
    default:
      if (c == 0) StartAnimation(6, 5, 0, 1, false, false);
      else StartAnimation(5, 5, 0, 1, false, true);
      break;
  }
}

/*
 * Advances the action animation of listed mobiles. The tick walks the list, a counter on the
 * mobile decides when a frame is due, and the step moves on, repeats, turns back or ends the
 * action. Set membership and the mobile's listed field (1 in, -1 out) must change together, since
 * adding checks the field alone.
 */
#include <cmath>
#include <set>
#include <vector>

#include "core/memory.h"
#include "world/animating.h"
#include "world/effects.h"
#include "world/player.h"
#include "world/world_objects.h"

namespace {
std::set<CMobile*>& AnimatingList() {
  static auto* list = new std::set<CMobile*>();
  return *list;
}

// Every frame change re-links the mobile: its picture and slices change.
template <typename Change>
void Relink(CMobile* m, Change change) {
  const bool wasPlaced = m->placed != 0;
  // Unlinked before the change, so the grid cuts the mobile out and marks its old rectangle while
  // its fields still match that place.
  if (wasPlaced) m->UnlinkFromGrid();
  change();
  m->actionTick = 0;
  if (wasPlaced) m->LinkIntoGrid();
}
}  // namespace

void AddToAnimatingList(CMobile* mobile) {
  if (mobile == nullptr || mobile->listed != -1) return;
  AnimatingList().insert(mobile);
  mobile->listed = 1;
}

bool IsInAnimatingList(const CMobile* mobile) {
  return AnimatingList().count(const_cast<CMobile*>(mobile)) != 0;
}
size_t AnimatingListSize() { return AnimatingList().size(); }

bool EndMobileAnimation(CMobile* mobile, bool keep) {
  if (mobile == nullptr) return false;
  if (mobile->listed == 1) {
    Relink(mobile, [&] { mobile->animating = 0; });
    auto* sequence = static_cast<CEffectSequence*>(mobile->effectSequence);
    // Cleared before Advance runs, so a nested end of this mobile cannot advance the sequence
    // twice.
    mobile->effectSequence = nullptr;
    AnimatingList().erase(mobile);
    mobile->listed = -1;
    // A replayed animation ended: its sequence goes on (a mobile being
    // destroyed counts as gone to it).
    if (sequence) sequence->Advance();
  }
  if (mobile->dying && !mobile->IsPlayer()) {
    mobile->dying = 0;
    EndDeathRemap(0, mobile->serial, keep);
    return true;
  }
  mobile->dying = 0;
  return false;
}

// Plays actionRepeat passes forward, then as many backward if actionBounce is set. With 4 frames,
// one repeat and a bounce, the frames run 0 1 2 3 2 1 0 and the action ends.
void StepAnimationFrame(CMobile* m) {
  const int32_t count = m->actionFrameCount;
  if (!m->actionReverse) {
    if (m->actionFrame + 1 < count) {
      Relink(m, [&] { ++m->actionFrame; });
    } else if (m->actionRepeatsDone != uint16_t(m->actionRepeat - 1)) {
      Relink(m, [&] {
        ++m->actionRepeatsDone;
        m->actionFrame = 0;
      });
    } else if (m->actionBounce) {
      Relink(m, [&] {
        m->actionReverse = 1;
        m->actionBounce = 0;
        --m->actionFrame;
      });
    } else {
      EndMobileAnimation(m, false);
    }
    return;
  }
  if (m->actionFrame >= 1 && m->actionFrame <= count) {
    Relink(m, [&] { --m->actionFrame; });
  } else if (m->actionRepeatsDone != 0) {
    Relink(m, [&] {
      --m->actionRepeatsDone;
      m->actionFrame = uint16_t(count - 1);
    });
  } else if (m->actionBounce) {
    Relink(m, [&] {
      m->actionReverse = 0;
      m->actionBounce = 0;
      ++m->actionFrame;
    });
  } else {
    EndMobileAnimation(m, false);
  }
}

void TickAnimationsAndEffects() {
  // Ending an action can release mobiles and start or end others: walk a
  // snapshot and skip members that are gone or no longer listed.
  const std::vector<CMobile*> snapshot(AnimatingList().begin(), AnimatingList().end());
  for (CMobile* m : snapshot) {
    if (!AnimatingList().count(m) || !IsValidObject(m)) continue;
    // Tested before counting, so a delay of 2 steps on every fourth tick. Counting comes before
    // the step, which zeroes the counter and may release the mobile.
    const bool due = m->actionTick > m->actionDelay;
    ++m->actionTick;
    if (due) StepAnimationFrame(m);
  }
}

int32_t RadiansToAngle256(float radians) {
  // The factor is slightly above 1/pi: half a turn gives about 128.003, cut to 128. Nothing wraps,
  // so a full turn yields 256.
  return int32_t(std::trunc(double(radians) * 128 * 0.31831724770174946));
}

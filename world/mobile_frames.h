// Which animation frames a mobile or a corpse shows: its pose, its mount and
// its worn layers. The model's screen rectangles and the world view's
// drawing and hit tests read them alike.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/data_files.h"
#include "core/equip_conv.h"
#include "core/remap.h"
#include "world/animation_frames.h"
#include "world/picking.h"
#include "world/walk.h"
#include "world/world_objects.h"

namespace mobile_frames {

inline int32_t GhostMapped(int32_t body) {
  switch (body) {
    case 402: return 400;
    case 403: return 401;
    case 607: return 605;
    case 608: return 606;
    default: return body;
  }
}

inline bool HasShadow(int32_t body) {
  switch (body) {
    case 21: case 52: case 95: case 150: case 151: case 221: return false;
    default: return true;
  }
}

inline bool IsHumanBody(int32_t body) { return g_MobTypeTable && g_MobTypeTable->IsHuman(body); }
inline bool IsAnimalBody(int32_t body) { return g_MobTypeTable && g_MobTypeTable->IsAnimal(body); }

inline int32_t TileAnimId(int32_t graphic) {
  const StaticTileEntry* e = GetStaticTileEntry(graphic);
  return e ? e->animId : 0;
}

inline bool Mirrored(uint8_t direction) { return (direction & 7) <= 2; }

// The pose of a mobile or the player, as GetAnimationFrame takes it.
struct Pose {
  uint8_t direction = 0;
  int32_t walkCounter = 0;
  int32_t actionFrame = -1;
  int32_t action = 0;
  bool running = false;
};

inline Pose PoseOf(CMobile* m) {
  Pose p;
  p.direction = uint8_t(m->direction & 0x7F);
  p.actionFrame = m->GetActionFrame();
  p.action = m->action;
  if (m->IsPlayer()) {
    p.walkCounter = g_PlayerWalkFrame;
    p.running = IsPlayerShownRunning();
  } else {
    p.walkCounter = m->walkFrame;
    p.running = m->running != 0;
  }
  return p;
}

inline const AnimFrameView* FrameOf(CMobile* m, int32_t body, const Pose& pose, int32_t* actionOut,
                             bool fallback) {
  int32_t b = body, action = pose.action, frame = pose.actionFrame;
  const AnimFrameRequest request{pose.direction, pose.walkCounter, 0, pose.running};
  const AnimFrameView* f = GetAnimationFrame(b, action, frame, request, m, nullptr, fallback);
  if (actionOut) *actionOut = action;
  return f;
}

// The mount's body, action and rider raise; false without a mount.
struct Mount {
  int32_t body = 0, action = 0, raise = 0;
  uint16_t hue = 0;
  const MountRiderRow* row = nullptr;
};

bool MountOf(const CMobile* m, int32_t riderAction, Mount& out);

inline Pose MountPose(const Pose& rider, int32_t mountAction) {
  Pose p = rider;
  if (p.actionFrame > 4) p.actionFrame = 4;
  p.action = mountAction;
  return p;
}

inline void Include(WorldRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  r.left = std::min(r.left, left);
  r.top = std::min(r.top, top);
  r.right = std::max(r.right, right);
  r.bottom = std::max(r.bottom, bottom);
}

// The worn item's animation after the remaps, 0 when it is not drawn.
int32_t LayerAnim(int32_t body, int32_t layer, const CItem* item, const CItem* layer3,
                  uint16_t* hueInOut);
// A cloak of animation 921..925 is drawn right after the mount, before the
// rest, while the server speaks the newer protocol (or a direct server).
bool CloakTakesSecondOrder(const CItem* cloak);
bool UsesSecondLayerOrder(const CMobile* m);
CItem* CorpseLayerItem(const CCorpse* corpse, int32_t layer);
// While a mobile dies (serial bit 31) its corpse already holds what it
// wore: a layer it no longer has shows the corpse's item.
CItem* BorrowedFromCorpse(const CMobile* m, int32_t layer);
// The frame a corpse of `body` shows; false when it is missing.
bool CorpseFrame(int32_t body, uint8_t direction, AnimFrameView& view);
// The frame view corpses share.
AnimFrameView& CorpseView();

}  // namespace mobile_frames

// The rectangle of a mobile sitting on a chair comes from the world view,
// which composes the sitting picture: the handler gives a mobile sitting on
// a chair its rectangle and returns true, else it returns false and the
// standing rule applies. Registered by the world view at start-up; unset,
// every mobile stands.
using SittingRectHandler = bool (*)(CMobile* mobile);
void SetSittingRectHandler(SittingRectHandler handler);

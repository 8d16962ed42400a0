#include "world/animation_frames.h"

#include "core/data_files.h"
#include "core/equip_conv.h"
#include "world/terrain.h"
#include "world/world_objects.h"

namespace {
AnimFrameView g_FrameView;
}  // namespace

const AnimFrameView* GetAnimationFrame(int32_t& body, int32_t& action, int32_t& frame,
                                       const AnimFrameRequest& pose, CMobile* mobile,
                                       int32_t* outIndex, bool allowFallback) {
  const int32_t requestedBody = body;
  int32_t group = 0;
  int32_t computedFrame = 0;
  body = ComputeAnimationIndex(body, pose.direction, pose.frameCounter, frame, &action,
                               pose.actionOffset, pose.running, &group, &computedFrame, mobile,
                               nullptr);
  frame = computedFrame;
  if (outIndex) *outIndex = group;
  g_FrameView = AnimFrameView{};

  int32_t length = 0;
  const uint8_t* record = GetIndexedRecord(kSlotAnimIdx, kSlotAnim, group, &length, nullptr);
  if (!record) {
    if (!allowFallback) return nullptr;
    if (!g_MobTypeTable || requestedBody < 0 || requestedBody >= CMobTypeTable::kEntries)
      return nullptr;
    // Looked up by the saved request, because body already holds what ComputeAnimationIndex
    // returned.
    switch (g_MobTypeTable->GetType(requestedBody)) {
      case CMobTypeTable::MONSTER: body = 1; break;
      case CMobTypeTable::SEA_MONSTER:
      case CMobTypeTable::ANIMAL: body = 2; break;
      case CMobTypeTable::HUMAN: body = 4; break;
      default: return nullptr;
    }
    frame = 0;
    const AnimFrameRequest retry{1, 0, 0, false};
    return GetAnimationFrame(body, action, frame, retry, mobile, outIndex, false);
  }

  int32_t count = 0;
  if (!ReadAnimationFrame(record, length, frame, g_FrameView, &count)) {
    // Even a failed read updates the mobile's frame count when the record is long enough, and a
    // frame outside the count goes back to the caller as 0.
    if (mobile && length >= 516) mobile->frameCount = count;
    if (count > 0 && (frame < 0 || frame >= count)) frame = 0;
    g_FrameView = AnimFrameView{};
    return nullptr;
  }
  if (mobile) mobile->frameCount = count;
  if (frame < 0 || frame >= count) frame = 0;
  return &g_FrameView;
}

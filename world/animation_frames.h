// Animation frames of mobiles: the group a pose asks for, read from the
// animation files with a fall-back body of the same kind.
#pragma once

#include <cstdint>

#include "core/anim_data.h"

class CMobile;
// The pose of a frame request, as ComputeAnimationIndex takes it.
struct AnimFrameRequest {
  uint8_t direction = 0;
  int32_t frameCounter = 0;
  int32_t actionOffset = 0;
  bool running = false;
};
// The frame of `body` (in/out: the body used), `action` (in/out) and
// `frame` (in/out: -1 asks for the mobile's stance); null when there is
// none. With `allowFallback` a missing group is replaced by a stand-in body
// of the same kind. The view is overwritten by the next call.
const AnimFrameView* GetAnimationFrame(int32_t& body, int32_t& action, int32_t& frame,
                                       const AnimFrameRequest& pose, CMobile* mobile,
                                       int32_t* outIndex, bool allowFallback);

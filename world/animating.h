// The list of mobiles whose action animation runs.
#pragma once

#include <cstddef>
#include <cstdint>

class CMobile;
void AddToAnimatingList(CMobile* mobile);
// Ends the mobile's action; true when ending released the mobile.
bool EndMobileAnimation(CMobile* mobile, bool keep);
// One effects step: counts every listed mobile's ticks and steps its frame.
void TickAnimationsAndEffects();
// Steps the mobile's action frame forward or backward; may end the action.
void StepAnimationFrame(CMobile* mobile);
bool IsInAnimatingList(const CMobile* mobile);
size_t AnimatingListSize();
// An angle in 256ths of a turn.
int32_t RadiansToAngle256(float radians);

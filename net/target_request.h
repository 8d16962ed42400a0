// The callback that answers the pending target request.
#pragma once

class CWorldObject;

// Called with the object the player targeted, or none when targeting is
// cancelled; null removes it.
using TargetCallback = void (*)(CWorldObject* target);
void SetTargetCallback(TargetCallback callback);
TargetCallback GetTargetCallback();

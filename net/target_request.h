// The pending target request: the callback the pointer code runs with the
// object the player picks while the target cursor is up, and the
// client-side target kind (0 none, 1 harmful, 2 beneficial, 3 a table seat).
#pragma once

#include <cstdint>

class CWorldObject;

using TargetCallback = void (*)(CWorldObject* picked);

void SetPendingTargetCallback(TargetCallback callback, uint8_t kind);
TargetCallback GetPendingTargetCallback();
uint8_t GetPendingTargetKind();
// No callback and kind 0.
void ClearPendingTargetCallback();
// Tells the server the player cancelled its target cursor.
void SendTargetCancel();

// The pending target request: the callback the pointer code runs with the
// object the player picks while the target cursor is up, and the cursor
// flag, which is also the client-side target kind (0 none, 1 harmful,
// 2 beneficial, 3 a table seat). A server request adds its cursor id and
// target type (1 allows ground); every answer echoes the id and the flag.
// The targeting flag itself is TargetingFlag (ui/cursor.h).
#pragma once

#include <cstdint>

class CWorldObject;

using TargetCallback = void (*)(CWorldObject* picked);

void SetPendingTargetCallback(TargetCallback callback, uint8_t kind);
TargetCallback GetPendingTargetCallback();
uint8_t GetPendingTargetKind();
// No callback and kind 0.
void ClearPendingTargetCallback();

// The server's part of the request.
void SetPendingTargetRequest(uint32_t cursorId, uint8_t targetType);
uint32_t GetPendingTargetCursorId();
uint8_t GetPendingTargetType();

// The target callback of a server request: answers 0x6C for the picked
// object (nothing for none), keeps the last target, and ends targeting.
void SendTargetResponse(CWorldObject* picked);
// Answers the pending request with the cancel form and ends targeting.
void SendTargetCancel();
// Answers the target cursor with the current target (a mobile): harm to an
// innocent or help to a criminal goes through the world view's target, which
// asks the player first.
void TargetCurrentTarget();

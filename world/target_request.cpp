// The pending target request and the client's answers to it.
#include "world/target_request.h"

#include "core/memory.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/cursor.h"
#include "ui/dialogs.h"
#include "world/environment.h"
#include "world/player.h"
#include "world/targeting.h"
#include "world/view_manager.h"
#include "world/world_objects.h"

namespace {
// Keeps one pending target request and turns a pick, a cancel or the current target into the
// answer packet. The callback and kind are set by one call, the server's cursor id and target type
// by another, and ending targeting resets only the first pair. The kind doubles as the cursor flag
// of the answer, so an answer must be sent before EndTargeting runs.
TargetCallback g_Callback = nullptr;
uint8_t g_CursorFlag = 0;
uint32_t g_CursorId = 0;
uint8_t g_TargetType = 0;

// Cursor id and flag come from the pending request, not from the caller. Coordinates are cut to 16
// bits, so a z of -5 travels as 0xFFFB.
void SendAnswer(uint8_t type, uint32_t serial, int32_t x, int32_t y, int32_t z,
                uint16_t graphic) {
  PacketBuffer p;
  BuildTargetResponse(p, type, g_CursorId, g_CursorFlag, serial, static_cast<uint16_t>(x),
                      static_cast<uint16_t>(y), static_cast<uint16_t>(z), graphic);
  SendToMainConnection(p);
}

// Targeting is over: the cursor goes back to the pointer and nothing waits.
void EndTargeting() {
  SetTargetCursorOff();
  ClearPendingTargetCallback();
}
}  // namespace

void SetPendingTargetCallback(TargetCallback callback, uint8_t kind) {
  g_Callback = callback;
  g_CursorFlag = kind;
}
TargetCallback GetPendingTargetCallback() { return g_Callback; }
uint8_t GetPendingTargetKind() { return g_CursorFlag; }
void ClearPendingTargetCallback() {
  g_Callback = nullptr;
  g_CursorFlag = 0;
}

void SetPendingTargetRequest(uint32_t cursorId, uint8_t targetType) {
  g_CursorId = cursorId;
  g_TargetType = targetType;
}
uint32_t GetPendingTargetCursorId() { return g_CursorId; }
uint8_t GetPendingTargetType() { return g_TargetType; }

void SendTargetResponse(CWorldObject* picked) {
  // Without a usable pick nothing is sent and the request stays pending.
  if (!picked || !IsValidObject(picked)) return;
  const int32_t x = picked->x, y = picked->y, z = picked->z;
  if (picked->IsLand()) {
    g_LastTarget = {2, 0, x, y, z, 0};
    SendAnswer(1, 0, x, y, z, 0);
  } else if (auto* item = dynamic_cast<CItem*>(picked); item && item->IsDynamic()) {
    // The player's own object is answered like other dynamic objects but is not recorded as the
    // last target.
    if (!item->IsPlayer()) {
      // Compared before the record is overwritten; afterwards it would match this pick every time
      // and the gump would not open.
      const bool wasLast = g_LastTarget.kind == 1 && g_LastTarget.serial == item->serial;
      g_LastTarget = {1, item->serial, x, y, z, item->graphic};
      if (item->IsMobile() && !wasLast) OpenLastTargetGump(static_cast<CMobile*>(item));
    }
    SendAnswer(0, item->serial, x, y, z, item->graphic);
  } else {
    const auto* art = dynamic_cast<const CStaticObject*>(picked);
    const uint16_t graphic = art ? art->graphic : 0;
    g_LastTarget = {3, 0, x, y, z, graphic};
    SendAnswer(1, 0, x, y, z, graphic);
  }
  EndTargeting();
}

void SendTargetCancel() {
  SendAnswer(0, 0, 0xFFFF, 0xFFFF, 0, 0);
  EndTargeting();
  ForgetWaitingNameInput();
}

void TargetCurrentTarget() {
  if (!TargetingFlag) return;
  const uint32_t serial = GetCurrentTargetSerial();
  if (serial == 0) return;
  CItem* object = FindObjectBySerial(serial);
  if (!object || !object->IsMobile()) return;
  auto* mobile = static_cast<CMobile*>(object);
  const uint8_t flag = GetPendingTargetKind();
  const int32_t noto = mobile->GetNotoriety();
  const bool playerCriminal = g_PlayerObject && g_PlayerObject->GetNotoriety() == 4;
  // For example, kind 2 on notoriety 5 asks first. Kind 1 on notoriety 1 asks too, unless the
  // player's own notoriety is 4, in which case the answer goes out at once.
  if ((flag == 1 && !playerCriminal && noto == 1) ||
      (flag == 2 && (noto == 4 || noto == 5 || noto == 6))) {
    // Harm to an innocent or help to a criminal: the cursor goes down and
    // the player is asked first, whatever the notoriety-query option says
    // (which only governs a click on the mobile).
    ResetCursorForKind(0);
    if (ViewManager* view = GetEnvironment().view) {
      view->ForgetHighlightedMobile();
      view->ConfirmCriminalTarget(mobile->serial);
    }
    g_CursorFlag = 0;
    return;
  }
  SendAnswer(0, mobile->serial, mobile->x, mobile->y, mobile->z, mobile->graphic);
  EndTargeting();
}

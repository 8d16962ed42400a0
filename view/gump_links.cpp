/*
 * Connects the gump framework to the world model through callbacks. RegisterViewGumpLinks installs
 * one stateless link object by address, along with plain function pointers for the cursor, the
 * full redraw, system messages and focus changes. Three more functions become frame ticks at the
 * start, after-update and end steps. The callbacks look up the global player, preview and speech
 * objects at call time and test those pointers for null, so registering does not need them to
 * exist yet.
 */
#include "view/gump_links.h"

#include "core/memory.h"
#include "core/session.h"
#include "ui/cursor.h"
#include "ui/dialogs.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/world_link.h"
#include "view/bark.h"
#include "view/damage_number.h"
#include "view/name_plate.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "world/multi_preview.h"
#include "world/player.h"
#include "world/target_request.h"
#include "world/terrain.h"
#include "world/world_objects.h"

namespace {

// The model's answers, for the gumps that world objects own.
class WorldObjectLink final : public GumpWorldLink {
 public:
  bool IsPlayer(const CWorldObject& object) const override { return object.IsPlayer(); }
  bool IsMobile(const CWorldObject& object) const override { return object.IsMobile(); }
  bool IsCorpse(const CWorldObject& object) const override { return object.IsCorpse(); }
  bool IsContainer(const CWorldObject& object) const override { return object.IsContainer(); }
  uint32_t SerialOf(const CWorldObject& object) const override { return object.serial; }
  uint32_t PlayerSerial() const override { return g_PlayerSerial; }
  CWorldObject* HolderOf(const CWorldObject& object) const override { return object.parent; }
  void ForgetGump(CWorldObject& object, const CGump* gump) const override {
    // Each pointer is cleared only while it still names this gump, so an old gump that goes late
    // cannot wipe out the record of a newer one. The second is looked at for containers alone.
    if (object.openGump == gump) object.openGump = nullptr;
    if (object.IsContainer() && object.openContainerGump == gump) object.openContainerGump = nullptr;
  }
  void SetPendingTarget(void (*callback)(CWorldObject*), int32_t kind) const override {
    // Only the low eight bits of the kind are passed on: 256 would arrive as 0.
    SetPendingTargetCallback(callback, uint8_t(kind));
  }
  void ClearPendingTarget() const override { ClearPendingTargetCallback(); }
};

// Trivially destructible: gumps that go during the process's exit may still
// ask it.
const WorldObjectLink g_WorldObjectLink{};

CursorWorldState CursorStateOfWorld() {
  // Without a player object the war flag is false, but the facet is still asked for.
  return CursorWorldState{g_PlayerObject && g_PlayerObject->warMode != 0,
                          int32_t(GetCurrentFacet())};
}

// The placement preview drops its parts when the target cursor goes.
void DropPreviewPartsWithTargetCursor() {
  // End() runs whenever a preview exists; the parts are cleared only if it returns false.
  if (g_MultiPreview && !g_MultiPreview->End()) g_MultiPreview->ClearParts();
}

// The caret comes back to the speech line, or leaves it.
void RefreshSpeechLineOnFocusChange() {
  if (InWorldFlag && g_SpeechEntry) g_SpeechEntry->RefreshText();
}

// Damage numbers rise with their mobiles.
void RaiseDamageNumbers() {
  for (CGump* g = TopLevelTail(); g; g = g->prev) {
    // The walk ends at the first gump that fails the check, since its prev pointer could not be
    // relied on either.
    if (!IsValidObject(g)) break;
    if (g->IsDamageNumberGump()) static_cast<CDamageNumberGump*>(g)->UpdatePosition();
  }
}

}  // namespace

void RegisterViewGumpLinks() {
  SetGumpWorldLink(&g_WorldObjectLink);
  SetCursorWorldStateQuery(&CursorStateOfWorld);
  SetTargetCursorOffHandler(&DropPreviewPartsWithTargetCursor);
  SetFullViewRedrawHandler(&RequestFullViewRedraw);
  SetSystemMessageHandler(&ShowSystemMessage);
  SetFocusChangeHandler(&RefreshSpeechLineOnFocusChange);
  RegisterGumpFrameTick(&ExpireTimedGumps, GumpFrameStep::kStart);
  RegisterGumpFrameTick(&RaiseDamageNumbers, GumpFrameStep::kAfterUpdate);
  RegisterGumpFrameTick(&UpdateNamePlateOverlay, GumpFrameStep::kEnd);
}

// Server packets that keep items in containers and on mobiles in step with
// the server, open container windows, play the moving-item effect and
// settle the player's drag of an item.
//
// Every handler checks that the packet holds everything its form or count
// announces before it changes anything: a cut packet is dropped whole.
#include <cstdint>
#include <span>

#include "core/memory.h"
#include "core/remap.h"
#include "net/handler_reading.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/status_record.h"
#include "tools/desktop.h"
#include "ui/factory.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "windows/game_windows.h"
#include "world/effects.h"
#include "world/player.h"
#include "world/spells.h"
#include "world/targeting.h"
#include "world/world_objects.h"

namespace {

using namespace handler_reading;

uint16_t RemappedGraphic(uint16_t graphic) {
  if (g_ArtDefRemap && g_ArtDefRemap->FindEntry(graphic + 0x4000))
    return static_cast<uint16_t>(g_ArtDefRemap->Lookup(graphic + 0x4000, 0) & 0x3FFF);
  return graphic;
}
// With hue 0 the art remap entry's hue is shown.
uint16_t RemappedHue(uint16_t graphic, uint16_t hue) {
  if (hue == 0 && g_ArtDefRemap)
    if (const DefRemapEntry* e = g_ArtDefRemap->FindEntry(graphic + 0x4000))
      return static_cast<uint16_t>(e->trailing);
  return hue;
}

// A worn item by its graphic: a spellbook, a container or a plain item.
CItem* CreateEquippedItem(uint32_t serial, int32_t graphic, int8_t increment) {
  if (IsSpellbookGraphic(graphic)) return CreateSpellbook(serial, graphic, increment);
  if (IsContainerGraphic(graphic))
    return new CContainerItem(serial, static_cast<uint16_t>(graphic), increment);
  return CreateItem(serial, graphic, increment);
}

// Equips with the mobile out of the grid while its layers change.
bool EquipWithRelink(CItem* item, CMobile* mobile, int32_t layer) {
  const bool linked = mobile->placed != 0;
  if (linked) mobile->UnlinkFromGrid();
  const bool ok = item->EquipOnMobile(mobile, layer);
  if (linked && IsValidObject(mobile)) mobile->LinkIntoGrid();
  return ok;
}

ContainerItemRecord ReadContainerRecord(Packet p, size_t& pos) {
  ContainerItemRecord r;
  r.serial = static_cast<int32_t>(U32(p, pos));
  r.graphic = U16(p, pos);
  r.increment = static_cast<int8_t>(U8(p, pos));
  r.amount = U16(p, pos);
  r.x = U16(p, pos);
  r.y = U16(p, pos);
  r.container = static_cast<int32_t>(U32(p, pos));
  r.hue = U16(p, pos);
  return r;
}
constexpr size_t kContainerRecordBytes = 19;

// The window a container shows: its redraw after a whole refill.
void RedrawOpenContainerWindow(uint32_t containerSerial) {
  CItem* container = FindObjectBySerial(containerSerial);
  if (!container) return;
  CGump* window = container->openContainerGump;
  if (!window || !IsValidObject(window)) return;
  if (window->IsSpellbookGump()) RefreshSpellbookWindow(window);
  else if (window->IsContainerGump()) RedrawContainerWindowItems(window);
}

// The vendor's shop window closes before its container is refilled.
void CloseShopOfHolder(CItem* container) {
  CItem* holder = container->parent;
  if (!holder || !holder->IsMobile()) return;
  CGump* bound = holder->openGump;
  if (!bound || !IsValidObject(bound)) bound = FindGumpForObject(holder, false, true, TopLevelHead(), false);
  if (bound && IsValidObject(bound) && bound->IsShopGump()) delete bound;
}

}  // namespace

// ---- container windows ----------------------------------------------------------------

void HandleOpenContainerPacket(Packet packet) {
  if (BodySize(packet) < 6) return;
  size_t pos = 0;
  const uint32_t serial = U32(packet, pos);
  const uint16_t art = U16(packet, pos);
  if (serial == 0xFFFFFFFFu) {
    OpenGumpByArtId(nullptr, art, nullptr, 0, 0);
    return;
  }
  CItem* object = FindObjectBySerial(serial);
  if (!object) {
    // The overview map needs no object: serial 1 opens it, 0 closes it.
    if (art != 5010 && art != 5011) return;
    if (serial == 1) {
      OpenGumpByArtId(nullptr, art, nullptr, 0, 0);
    } else if (serial == 0) {
      if (CGump* radar = RadarWindowGump.Get()) delete radar;
    }
    return;
  }
  CGump* containerWindow = nullptr;
  CGump* bookWindow = nullptr;
  switch (art) {
    case 10:
    case 48:
      OpenGumpByArtId(object, art, nullptr, 0, 0);
      return;
    case 0xFFFF: {
      CGump* open = object->IsContainer() ? object->openContainerGump : nullptr;
      if (open && IsValidObject(open)) {
        // Each window kind by its own redraw: a book's pages are not a
        // container window's.
        if (open->IsSpellbookGump()) RefreshSpellbookWindow(open);
        else if (open->IsContainerGump()) RedrawContainerWindowItems(open);
        return;
      }
      // Only a book has pages to show.
      if (!object->IsSpellbook()) return;
      bookWindow = CreateSpellbookWindow(object);
      break;
    }
    case 5010:
    case 5011:
      return;  // only by serial 1 or 0, which name no object
    case 500:
    case 501:
      OpenGumpByArtId(object, art, nullptr, 0, 0);
      return;
    default:
      if (!object->IsContainer()) return;
      containerWindow = OpenGumpByArtId(object, art, nullptr, 1, 0);
      break;
  }
  if (!g_DesktopRestoreDone && (containerWindow || bookWindow))
    PlaceRestoredContainer(serial, containerWindow, bookWindow);
}

void HandleContainerAddItemPacket(Packet packet) {
  if (BodySize(packet) < kContainerRecordBytes) return;
  g_BulkContentsFlag = false;
  size_t pos = 0;
  AddItemToContainerFromServer(ReadContainerRecord(packet, pos));
}

void HandleContainerContentsPacket(Packet packet) {
  const size_t n = BodySize(packet);
  size_t pos = 0;
  if (n < 2) return;
  const uint16_t count = U16(packet, pos);
  if (n - pos < size_t(count) * kContainerRecordBytes) return;
  g_BulkContentsFlag = true;
  uint32_t lastContainer = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const ContainerItemRecord r = ReadContainerRecord(packet, pos);
    lastContainer = static_cast<uint32_t>(r.container);
    if (i == 0) {
      CItem* found = FindObjectBySerial(lastContainer);
      auto* container = found && found->IsContainer() ? dynamic_cast<CContainerItem*>(found)
                                                       : nullptr;
      if (container) {
        CloseShopOfHolder(container);
        // The list replaces the whole contents.
        if (IsValidObject(container)) container->ReleaseContents();
      }
    }
    AddItemToContainerFromServer(r);
  }
  g_BulkContentsFlag = false;
  if (count > 0) RedrawOpenContainerWindow(lastContainer);
}

// ---- equipment ---------------------------------------------------------------------------

void HandleEquipItemPacket(Packet packet) {
  if (BodySize(packet) < 14) return;
  size_t pos = 0;
  const uint32_t itemSerial = U32(packet, pos);
  const uint16_t graphicWord = U16(packet, pos);
  const int8_t increment = static_cast<int8_t>(U8(packet, pos));
  const uint8_t layer = U8(packet, pos);
  const uint32_t mobileSerial = U32(packet, pos);
  const uint16_t hue = NormalizeHue(U16(packet, pos));
  if (layer >= kMobileLayers) return;

  CPlayerMobile* player = g_PlayerObject;
  const bool forPlayer = player && mobileSerial == player->serial;
  CMobile* mobile = nullptr;
  if (forPlayer) {
    mobile = player;
  } else {
    CItem* found = FindObjectBySerial(mobileSerial);
    if (!found || !found->IsMobile()) return;
    mobile = static_cast<CMobile*>(found);
  }
  CItem* item = FindObjectBySerial(itemSerial);
  // No object may become its own holder.
  if (item && (item == player || mobile->IsSelfOrHolder(item))) return;

  const int32_t graphic = graphicWord & 0x3FFF;
  if (item) {
    item->RemoveFromWorld();
    if (forPlayer) {
      item->graphic = static_cast<uint16_t>(graphic);
      item->increment = increment;
      item->displayGraphic = RemappedGraphic(item->graphic);
    }
  } else {
    item = CreateEquippedItem(itemSerial, graphic, increment);
    if (!item || !IsValidObject(item)) return;
    item->displayGraphic = RemappedGraphic(item->graphic);
  }
  item->hue = hue;
  item->displayHue = RemappedHue(item->graphic, hue);
  if (!EquipWithRelink(item, mobile, layer)) {
    item->Release();
    return;
  }
  UpdateTargetLists(item);
}

void HandleCorpseEquipmentPacket(Packet packet) {
  const size_t n = BodySize(packet);
  size_t pos = 0;
  if (n < 4) return;
  const uint32_t serial = U32(packet, pos);
  CItem* found = FindObjectBySerial(serial);
  auto* corpse = found && found->IsCorpse() ? static_cast<CCorpse*>(found) : nullptr;
  for (int32_t i = 0; i < 40; ++i) {
    if (n - pos < 1) break;
    const uint8_t layer = U8(packet, pos);
    if (layer == 0) break;
    if (n - pos < 4) break;  // an entry not wholly present ends the list
    const uint32_t itemSerial = U32(packet, pos);
    if (corpse && layer <= 26) corpse->layerSerials[layer] = itemSerial;
  }
}

// ---- dragging --------------------------------------------------------------------------------

void HandleDragEffectPacket(Packet packet) {
  if (BodySize(packet) < 25) return;
  size_t pos = 0;
  const uint16_t graphic = U16(packet, pos);
  const uint8_t graphicIncrement = U8(packet, pos);
  pos += 4;  // two words the client does not use
  const uint32_t sourceSerial = U32(packet, pos);
  EffectPoint source;
  source.x = U16(packet, pos);
  source.y = U16(packet, pos);
  source.z = static_cast<int8_t>(U8(packet, pos));
  const uint32_t targetSerial = U32(packet, pos);
  EffectPoint target;
  target.x = U16(packet, pos);
  target.y = U16(packet, pos);
  target.z = static_cast<int8_t>(U8(packet, pos));

  const int32_t art = graphic + graphicIncrement;
  CItem* from = FindObjectBySerial(sourceSerial);
  if (from && !from->IsMobile()) from = nullptr;
  CItem* to = FindObjectBySerial(targetSerial);
  if (to && !to->IsMobile()) to = nullptr;
  if (from && to) CreateDragEffectObjToObj(art, from, to, 5, 1, 0);
  else if (from) CreateDragEffectObjToLoc(art, from, target, 5, 1, 0);
  else if (to) CreateDragEffectLocToObj(art, source, to, 5, 1, 0);
  else CreateDragEffectLocToLoc(art, source, target, 5, 1, 0);
}

namespace {

// The item as it was before the player lifted it, from the pick-up record.
// Nothing is made when the record is empty, when an object with the serial
// exists again, or when the holder it came from is gone (its coordinates
// would mean nothing).
void RebuildPickedUpItem(const PickedUpItemState& s) {
  if (s.serial == 0 || FindObjectBySerial(s.serial)) return;
  CMobile* mobile = nullptr;
  CItem* container = nullptr;
  if (s.mobileSerial != 0) {
    CItem* found = FindObjectBySerial(s.mobileSerial);
    if (!found || !found->IsMobile()) return;
    mobile = static_cast<CMobile*>(found);
  } else if (s.containerSerial != 0) {
    container = FindObjectBySerial(s.containerSerial);
    if (!container || !container->IsContainer()) return;
  }
  const int32_t graphic = s.graphic & 0x3FFF;
  CItem* item = nullptr;
  if (graphic == 0x2006) item = new CCorpse(s.serial, static_cast<uint16_t>(graphic));
  else if (IsMapGraphic(graphic))
    item = new CMapItem(s.serial, static_cast<uint16_t>(graphic), s.increment);
  else item = CreateEquippedItem(s.serial, graphic, s.increment);
  if (!item || !IsValidObject(item)) return;
  item->hue = s.hue;
  item->displayHue = s.displayHue;
  item->displayGraphic = s.displayGraphic;
  item->amount = s.amount;
  SetObjectStatusFlags(item, s.flags);
  bool ok = true;
  if (mobile) ok = EquipWithRelink(item, mobile, s.layer);
  else if (container) ok = item->AddToContainer(container, s.x, s.y, s.z);
  else item->PlaceAt({s.x, s.y, s.z});
  if (!ok && IsValidObject(item)) item->Release();
}

}  // namespace

void HandlePickUpRejectPacket(Packet packet) {
  if (BodySize(packet) < 1) return;
  size_t pos = 0;
  const uint8_t reason = U8(packet, pos);
  // The record serves one rejection only.
  const PickedUpItemState record = g_PickedUpItem;
  g_PickedUpItem = PickedUpItemState{};
  if (reason != 5) RebuildPickedUpItem(record);
  DeleteDraggedItemGump();
  g_DropPending = false;
  static constexpr const char* kReasons[] = {
      "You can not pick that up.",
      "That is too far away.",
      "That is out of sight.",
      "That item does not belong to you.  You'll have to steal it.",
      "You are already holding an item.",
  };
  if (reason < 5) ShowSystemMessage(0, 3, kReasons[reason]);
}

// Only the wait for the server ends: an item the player holds stays on the
// pointer (a rejected pick-up is 0x27's to undo).
void HandleDragClearPacket(Packet) { g_DropPending = false; }

void HandleDropAcceptedPacket(Packet) { g_DropPending = false; }

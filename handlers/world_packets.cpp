// Server packets that bring the player and the objects around it into the
// world model, and the acknowledgement, rejection and forcing of steps.
#include "handlers/world_packets.h"

#include "tools/desktop.h"
#include "tools/macros.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/music.h"
#include "audio/sound.h"
#include "core/cliloc.h"
#include "platform/display.h"
#include "services/metrics.h"
#include "ui/button.h"
#include "ui/simple_gumps.h"
#include "windows/container.h"
#include "windows/skills.h"
#include "world/roof.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/language.h"
#include "core/window_state.h"
#include "core/options.h"
#include "core/remap.h"
#include "frontend/front_end.h"
#include "net/builders.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/login_state.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/shards.h"
#include "handlers/login.h"
#include "ui/dialogs.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/overhead_texts.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "windows/item_props.h"
#include "world/cell_grid.h"
#include "world/player.h"
#include "world/properties.h"
#include "world/shard_state.h"
#include "world/spells.h"
#include "world/targeting.h"
#include "world/terrain.h"
#include "world/walk.h"
#include "world/weather.h"
#include "world/world_objects.h"

// The map rectangle the server last announced; the login confirmation and the server change both
// write it.
MapArea g_MapArea;

namespace {

using Packet = std::span<const uint8_t>;

uint8_t U8(Packet p, size_t& pos) {
  // The handlers of this file do not compare lengths first. Thanks to the start value, a field
  // missing at the packet end reads as 0, as long as the reader leaves v alone when it fails; the
  // equipment loop in HandleIncomingMobile counts on that to stop.
  uint8_t v = 0;
  ReadUInt8(p, pos, v);
  return v;
}
uint16_t U16(Packet p, size_t& pos) {
  uint16_t v = 0;
  ReadUInt16BE(p, pos, v);
  return v;
}
uint32_t U32(Packet p, size_t& pos) {
  uint32_t v = 0;
  ReadUInt32BE(p, pos, v);
  return v;
}

// Display body and hue of a body through the art remap table.
void ResolveDisplay(CItem* o) {
  o->displayGraphic = o->graphic;
  o->displayHue = o->hue;
  if (!g_ArtDefRemap) return;
  // The table is keyed 0x4000 higher: graphic 0x0190 is looked up as 0x4190, and an answer of
  // 0x4191 is masked back to 0x0191. The entry's hue replaces the display hue only where the
  // object has hue 0; the object's own graphic and hue stay as they are.
  if (const DefRemapEntry* e = g_ArtDefRemap->FindEntry(o->graphic + 0x4000)) {
    o->displayGraphic = static_cast<uint16_t>(g_ArtDefRemap->Lookup(o->graphic + 0x4000, 0) & 0x3FFF);
    if (o->hue == 0) o->displayHue = static_cast<uint16_t>(e->trailing);
  }
}

// The player's appearance from a mobile record (0x78, 0x77).
void ApplyPlayerAppearance(uint16_t body, uint16_t hue, uint8_t flags) {
  CPlayerMobile* player = g_PlayerObject;
  // The player leaves the grid while its appearance changes and is linked again only if it was
  // linked before, so this never brings in a player the grid had left out. g_PlayerObject must
  // exist, which the callers have checked through IsPlayerSerial. The old flags are saved before
  // they are replaced, so that gumps are refreshed only on a change.
  const bool linked = player->placed != 0;
  if (linked) player->UnlinkFromGrid();
  const uint8_t old = player->statusFlags;
  SetObjectStatusFlags(player, flags);
  player->graphic = body & 0x3FFF;
  player->increment = 0;
  player->hue = NormalizeHue(hue);
  ResolveDisplay(player);
  if (linked) player->LinkIntoGrid();
  if (old != flags) player->RefreshStatusGumps(1);
}

// Serves 0xD3 and 0xD2, whose body and hue are not applied to the player.
void ApplyPlayerFlags(uint8_t flags) {
  CPlayerMobile* player = g_PlayerObject;
  const bool linked = player->placed != 0;
  if (linked) player->UnlinkFromGrid();
  const uint8_t old = player->statusFlags;
  SetObjectStatusFlags(player, flags);
  if (linked) player->LinkIntoGrid();
  if (old != flags) player->RefreshStatusGumps(1);
}

// The grid keeps only its window: once the centre follows the player, a
// player left out of the grid is linked.
void LinkPlayerIfOutside() {
  CPlayerMobile* player = g_PlayerObject;
  if (player && !player->notPlaced && !player->placed) player->LinkIntoGrid();
}

bool IsPlayerSerial(uint32_t serial) { return g_PlayerObject && g_PlayerObject->serial == serial; }

void SendVersion() {
  PacketBuffer p;
  BeginPacket(p, 0xBD);
  const char* version = GetClientVersionString();
  WriteBytes(p, version, std::strlen(version) + 1);
  SendToMainConnection(p);
}

void ParseWindowSize(uint32_t& width, uint32_t& height) {
  width = 640;
  height = 480;
  const char* text = GetStringOption(u"GamePlayWindowSize");
  unsigned w = 0, h = 0;
  // Both numbers must be read or neither is used: 800x600 gives 800 and 600, while 800 alone
  // leaves 640 by 480.
  if (text && std::sscanf(text, "%ux%u", &w, &h) == 2) {
    width = w;
    height = h;
  }
}

// The 0x78 and 0xD3 body after the fields both share.
void HandleIncomingMobile(Packet packet, bool extended) {
  size_t pos = 0;
  const uint32_t serial = U32(packet, pos);
  const uint16_t body = U16(packet, pos);
  const uint16_t x = U16(packet, pos);
  const uint16_t y = U16(packet, pos);
  const uint8_t z = U8(packet, pos);
  const uint8_t direction = U8(packet, pos);
  const uint16_t hue = U16(packet, pos);
  const uint8_t flags = U8(packet, pos);
  const uint8_t notoriety = U8(packet, pos);
  if (extended)
    for (int i = 0; i < 3; ++i) U16(packet, pos);
  // Taken before the object is created; afterwards every mobile would seem known, and the name
  // request at the end would never go out.
  const bool existed = FindObjectBySerial(serial) != nullptr;

  // For the player only the appearance or the flags are taken from these fields; the position is
  // read but not used.
  if (IsPlayerSerial(serial)) {
    if (extended) ApplyPlayerFlags(flags);
    else ApplyPlayerAppearance(body, hue, flags);
  } else {
    CreateOrUpdateObjectFromServer({static_cast<int32_t>(serial), body, 0, 0, x, y,
                                    static_cast<int8_t>(z), direction, hue, flags});
  }

  CItem* found = FindObjectBySerial(serial);
  if (!found || !found->IsMobile()) return;  // the equipment entries are dropped
  auto* mobile = static_cast<CMobile*>(found);
  mobile->StopAnimation();
  // Stopping the animation may remove the mobile, so it is looked up again before the pointer is
  // used.
  if (FindObjectBySerial(serial) != mobile) return;
  mobile->UnlinkFromGrid();
  mobile->SetNotoriety(notoriety);

  for (;;) {
    // A serial of 0 ends the list, and so does the packet end, where U32 gives 0.
    const uint32_t itemSerial = U32(packet, pos);
    if (itemSerial == 0) break;
    const uint16_t graphicWord = U16(packet, pos);
    const uint8_t layer = U8(packet, pos);
    uint16_t itemHue = 0;
    // The hue word is present only when the top bit of the graphic is set. It is read before any
    // entry is skipped, so that the next serial is found at the right place.
    if (graphicWord & 0x8000) itemHue = U16(packet, pos);
    // A layer beyond the 30 slots, or an entry naming the mobile, the player
    // or a holder of the mobile, is dropped: no object may hold itself.
    if (layer >= kMobileLayers) continue;
    CItem* item = FindObjectBySerial(itemSerial);
    if (item && (item == g_PlayerObject || mobile->IsSelfOrHolder(item))) continue;
    const int32_t graphic = graphicWord & 0x7FFF;
    if (item) {
      // A known item is reused after it has been taken from its present place. A new one gets the
      // class its graphic calls for, and the spellbook test comes ahead of the one for containers.
      item->RemoveFromWorld();
    } else if (GetSpellbookType(graphic & 0x3FFF)) {
      item = CreateSpellbook(itemSerial, graphic, 0);
    } else if (IsContainerGraphic(graphic & 0x3FFF)) {
      item = new CContainerItem(itemSerial, static_cast<uint16_t>(graphic), 0);
    } else {
      item = CreateItem(itemSerial, graphic, 0);
    }
    if (!item || !IsValidObject(item)) continue;
    item->hue = NormalizeHue(itemHue);
    ResolveDisplay(item);
    item->EquipOnMobile(mobile, layer);
  }

  mobile->moved = 1;
  // Remembers whether a window belongs to the mobile; if so, a fresh status is requested once the
  // mobile is back in the grid.
  const bool bound = FindGumpForObject(mobile, false, false, g_TopLevelHead, false) != nullptr;
  mobile->LinkIntoGrid();
  // A mobile that still has a holder but is not mounted is set free: a holding mobile has its
  // mounted field cleared, and the held one is put into the world at its own coordinates.
  if (mobile->parent && !mobile->IsMounted()) {
    if (mobile->parent->IsMobile()) static_cast<CMobile*>(mobile->parent)->mounted = 0;
    mobile->RemoveFromWorld();
    mobile->PlaceAt({mobile->x, mobile->y, mobile->z});
  }
  if (bound) {
    PacketBuffer p;
    BuildStatusRequest(p, 4, mobile->serial);
    SendToMainConnection(p);
  }
  if (g_PlayerObject && !g_PlayerObject->IsMounted()) g_PlayerObject->mounted = 0;
  // Names are asked for only on first sight, and not for the player, for body 0 or for a mobile
  // with flag 0x80.
  if (GetBoolOption(u"ShowIncomingNames") && !existed && !(flags & 0x80) && body != 0 &&
      !IsPlayerSerial(serial)) {
    PacketBuffer p;
    BuildLookRequest(p, serial);
    SendToMainConnection(p);
  }
}

// 0x77 and the other-mobile path of 0xD2.
void MoveOtherMobile(CItem* object, const ServerObjectRecord& record) {
  if (object->IsMobile()) static_cast<CMobile*>(object)->moved = 1;
  // Unlink first: a linked object whose placed flag is cleared would be
  // linked a second time.
  object->UnlinkFromGrid();
  object->LinkIntoGrid();
  CreateOrUpdateObjectFromServer(record);
}

}  // namespace

void HandleLoginConfirmPacket(Packet packet) {
  ShardEntry* entry = g_CurrentShardEntry;
  std::string shardName = entry ? entry->name : std::string();
  if (shardName.empty()) shardName = CurrentShardName();
  // An additional shard names the character it played; the main login
  // played the one chosen on the character screens.
  std::string title =
      entry ? std::string(entry->characterName, strnlen(entry->characterName,
                                                        sizeof entry->characterName))
            : std::string();
  if (title.empty())
    title.assign(g_Config.playerName, strnlen(g_Config.playerName, sizeof g_Config.playerName));
  title += " (" + shardName + ")";
  SetWindowTitleSuffix(title.c_str());

  size_t pos = 0;
  const uint32_t serial = U32(packet, pos);
  U32(packet, pos);
  const uint16_t body = U16(packet, pos);
  const uint16_t x = U16(packet, pos);
  const uint16_t y = U16(packet, pos);
  const int16_t z = static_cast<int16_t>(U16(packet, pos));
  const uint8_t direction = U8(packet, pos);
  const uint8_t areaKey = U8(packet, pos);
  U32(packet, pos);
  // Held in a local until it is clear that this login concerns the shard on the main connection;
  // for another one g_MapArea is not touched.
  MapArea area;
  area.x = U16(packet, pos);
  area.y = U16(packet, pos);
  area.width = U16(packet, pos);
  area.height = U16(packet, pos);
  ShowSystemMessage(55, 3, ("Login confirm on " + shardName).c_str());

  if (entry) {
    entry->playerSerial = serial;
    entry->x = static_cast<int16_t>(x);
    entry->y = static_cast<int16_t>(y);
    entry->z = z;
    entry->zCopy = static_cast<uint32_t>(z);
    entry->direction = direction;
    entry->areaKey = areaKey;
    if (entry->connection) entry->connection->SetLoggedIn(true);
    // 0 and 0xFFFFFFFF both mean no switch. Otherwise the selected shard takes the place of entry,
    // so the test below judges the new selection.
    if (entry->selectOnLogin != 0 && entry->selectOnLogin != 0xFFFFFFFFu) {
      entry = SelectShardByIndex(static_cast<int>(entry->selectOnLogin));
    }
    // The login of a shard that is not on the main connection ends here: its entry has been filled
    // in, and the player object and the world stay as they are.
    if (!entry || entry->connection != GetMainConnection()) return;
  }

  g_MapArea = area;
  g_PlayerSerial = serial;
  if (!g_PlayerObject) CreatePlayerObject();
  CPlayerMobile* player = g_PlayerObject;
  if (!player) return;
  player->serial = serial;
  for (uint32_t& t : player->targetSerials) t = 0xFFFFFFFFu;
  player->graphic = body & 0x3FFF;
  player->statusFlags = 0;
  ResolveDisplay(player);

  // The old world goes before the player is placed. MoveTo still works with the old grid centre,
  // so SetPlayerPosition comes next, and LinkPlayerIfOutside then links a player the grid had left
  // out; the view follows last.
  ClearWorldState();
  player->direction = direction;
  player->z = z;
  player->MoveTo({static_cast<int16_t>(x), static_cast<int16_t>(y), z});
  SetPlayerPosition(x, y, z, areaKey);
  LinkPlayerIfOutside();
  FollowPlayerWithView();

  if (HasModalBox()) DeleteModalBox();
  // Every front-end screen still open goes: the character list, and the
  // shard list and creation screens a server may skip past.
  if (HasCharacterScreen()) DeleteCharacterScreen();
  CloseSelectionScreens();
  ShowSystemMessage(0, 3, "Welcome to Veltra Online!");
  ClearBackBuffer();
  InWorldFlag = true;
  UpdateRoofCutoff();
  ForgetStoredPassword();
  g_LoginConfirmed = true;
  // The character is known now: its own macros replace the start-up ones.
  LoadMacros();

  if (g_Config.showTips) {
    PacketBuffer p;
    BuildTipRequest(p, static_cast<uint16_t>(g_Config.lastTip), 1);
    SendToMainConnection(p);
  }
  {
    PacketBuffer p;
    BuildStatusRequest(p, 5, serial);
    SendToMainConnection(p);
  }
  // The skills answer fills the table without opening the skills window.
  SetSkillGumpRequested(0);
  SendVersion();
  {
    uint32_t width = 0, height = 0;
    ParseWindowSize(width, height);
    PacketBuffer p;
    BeginExtendedCommand(p, 0x05);
    WriteUInt32BE(p, width);
    WriteUInt32BE(p, height);
    SendToMainConnection(p);
  }
  {
    PacketBuffer p;
    BeginExtendedCommand(p, 0x0B);
    // Four bytes are sent in any case: up to three letters, then zeros. DEU goes out as those
    // letters and one zero; a null language gives four zeros.
    uint8_t code[4] = {};
    const char* language = GetLanguageCode();
    for (size_t i = 0; i < 3 && language && language[i]; ++i) code[i] = static_cast<uint8_t>(language[i]);
    WriteBytes(p, code, sizeof code);
    SendToMainConnection(p);
  }
  {
    PacketBuffer p;
    BeginExtendedCommand(p, 0x0F);
    WriteUInt8(p, 0x0A);
    WriteUInt32BE(p, GetAvailableFacetMask());
    if (CConnection* main = GetMainConnection()) main->SendPacket(p);
  }
  ClearPropertyCache();
}

void CompleteLogin() {
  SetUnicodeFontStyle(0);
  SelectUnicodeFont(1);
  // The default is set before the file is loaded, so it holds if the file does not name the
  // option. Music and sound are switched after the load because they read its options.
  SetStringOption(u"GamePlayWindowSize", u"640x480");
  LoadConfigFile("vl.cfg", true);
  EnableMusic(GetBoolOption(u"Music"));
  EnableSound(GetBoolOption(u"Sound"));
  if (GetBoolOption(u"Sound")) SetSoundMasterVolume(GetIntOption(u"SoundVol"));
  LoadMacros();
  if (g_SpeechEntry) g_SpeechEntry->RefreshText();
  // Read once here; the second load of the file further down does not change which branch is
  // taken.
  const bool fullScreen = GetBoolOption(u"FullScreen");
  // Open windows are closed before the desktop is restored, or the restored ones would be closed
  // with them.
  CloseAllGumpsExceptView();
  RestoreDesktop();
  if (g_PlayerObject) g_PlayerObject->mobileDrawZ = g_PlayerObject->GetDrawZ();
  SetCircleTransPos(GetScreenHalfWidth(), GetScreenHalfHeight() - 5);
  if (fullScreen) {
    if (g_Config.runtimeDebugMsg) ShowSystemMessage(33, 3, "Using Full Screen Mode...");
    SwitchDisplayToWindowed();
    LoadConfigFile("vl.cfg", true);
    SwitchDisplayToFullScreen();
    RelayoutGameAreaEdges();
  } else {
    if (g_Config.runtimeDebugMsg) ShowSystemMessage(33, 3, "Using Windowed Mode...");
    RelayoutGameAreaEdges();
    RebuildBackBufferDC();
    // The window shows the game area one to one (a maximised window keeps
    // the size the window system gave it).
    if (!platform::GetDisplay().IsMaximized()) {
      int32_t wx = 0, wy = 0;
      platform::GetDisplay().GetWindowPosition(wx, wy);
      SetWindowClientSize(wx, wy, GetScreenWidth(), GetScreenHeight());
    }
  }
  FollowPlayerWithView();
  RequestFullViewRedraw();
  if (IsMetricsFlagSet(1)) {
    CWideString notice;
    GetClilocString(notice, 1062552);
    (new CYesNoHtmlGump(notice.CStr(), &DeleteGump, nullptr))->Link(nullptr);
  }
  CreateItemPropGumpIfMissing();
}

namespace {
// The login-complete answer waits for the box on screen to be confirmed.
void CompleteLoginFromBox(CGump*) { CompleteLogin(); }
}  // namespace

void HandleLoginCompletePacket(Packet) {
  // A waiting box that has no button falls through, and the login completes at once, since nothing
  // could confirm it.
  if (CGump* box = WaitingBox.Get(); box && box->IsWaitingGump()) {
    if (CButtonGump* button = static_cast<CWaitingGump*>(box)->Button()) {
      button->callback = &CompleteLoginFromBox;
      // A box without its button could never be confirmed.
      button->visible = 1;
      return;
    }
  }
  CompleteLogin();
}

void HandleWorldItemPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = U32(packet, pos);
  uint16_t graphic = U16(packet, pos);
  // High bits tell which optional fields are present: the top bit of the graphic an increment, of
  // the serial an amount, of x a direction, of y a hue, and the second bit of y the flags. Absent
  // fields keep these defaults, so an item without an amount counts as 1.
  int32_t increment = 0, amount = 1;
  if (graphic & 0x8000) increment = static_cast<int8_t>(U8(packet, pos));
  if (serial & 0x80000000u) amount = U16(packet, pos);
  uint16_t x = U16(packet, pos);
  uint16_t y = U16(packet, pos);
  int32_t direction = 0, hue = 0, flags = 0;
  if (x & 0x8000) direction = U8(packet, pos);
  const int8_t z = static_cast<int8_t>(U8(packet, pos));
  if (y & 0x8000) hue = U16(packet, pos);
  if (y & 0x4000) flags = U8(packet, pos);
  // The marker bits come off only after the reads that test them. A y of 0xC064 announces both hue
  // and flags, and masked it is 100.
  serial &= 0x7FFFFFFFu;
  graphic &= 0x7FFF;
  x &= 0x7FFF;
  y &= 0x3FFF;
  if (IsPlayerSerial(serial)) return;
  CreateOrUpdateObjectFromServer({static_cast<int32_t>(serial), graphic, increment, amount, x, y,
                                  z, direction, hue, flags});
}

void HandleIncomingMobilePacket(Packet packet) { HandleIncomingMobile(packet, false); }
void HandleIncomingMobileExtPacket(Packet packet) { HandleIncomingMobile(packet, true); }

void HandleMobileMovingPacket(Packet packet) {
  size_t pos = 0;
  const uint32_t serial = U32(packet, pos);
  const uint16_t body = U16(packet, pos);
  const uint16_t x = U16(packet, pos);
  const uint16_t y = U16(packet, pos);
  const int8_t z = static_cast<int8_t>(U8(packet, pos));
  const uint8_t direction = U8(packet, pos);
  const uint16_t hue = U16(packet, pos);
  const uint8_t flags = U8(packet, pos);
  const uint8_t notoriety = U8(packet, pos);
  CItem* object = FindObjectBySerial(serial);
  // An unknown serial creates nothing here, unlike in the incoming mobile packets.
  if (!object) return;
  if (object->IsMobile()) static_cast<CMobile*>(object)->SetNotoriety(notoriety);
  if (!IsPlayerSerial(serial)) {
    MoveOtherMobile(object, {static_cast<int32_t>(serial), body, 0, 0, x, y, z, direction, hue,
                             flags});
    return;
  }
  ApplyPlayerAppearance(body, hue, flags);
}

void ApplyPlayerUpdate(uint32_t serial, uint16_t body, uint16_t hue, uint8_t flags, uint16_t x,
                       uint16_t y, uint16_t areaKey, uint8_t direction, int8_t z) {
  CPlayerMobile* player = g_PlayerObject;
  if (!player || player->serial != serial) return;
  if (CGump* bank = BankWindowGump.Get()) delete bank;
  ClearPendingStepFlag();
  // Out of the grid while the coordinates change, so that the player is not held under a place it
  // has left.
  player->UnlinkFromGrid();
  player->graphic = body & 0x3FFF;
  player->direction = direction;
  const CStaticObject::Position p{static_cast<int16_t>(x), static_cast<int16_t>(y), z};
  // A player not yet in the world goes through PlaceAt; for a placed one the coordinates are
  // simply overwritten.
  if (player->notPlaced) {
    player->PlaceAt(p);
  } else {
    player->x = p.x;
    player->y = p.y;
    player->z = p.z;
  }
  player->mobileDrawZ = player->GetDrawZ();
  player->LinkIntoGrid();
  // The link above was tried with the old centre and may have left the player out, so the centre
  // moves now and the link is tried once more.
  SetPlayerPosition(x, y, z, areaKey);
  LinkPlayerIfOutside();
  const uint8_t old = player->statusFlags;
  player->hue = NormalizeHue(hue);
  SetObjectStatusFlags(player, flags);
  ResolveDisplay(player);
  RebuildTargetLists();
  // Queued steps belong to the old position, so they are dropped; -1 is passed for the sequence
  // and position that a step rejection would supply.
  ResetWalkQueue(-1, -1, -1, -1);
  ClearWeather();
  if (old != flags) player->RefreshStatusGumps(1);
  // Reached only for the player's own serial: an update for another one has returned at the top
  // and leaves the flag as it is.
  ClearResyncSentFlag();
}

void HandlePlayerUpdatePacket(Packet packet) {
  size_t pos = 0;
  const uint32_t serial = U32(packet, pos);
  const uint16_t body = U16(packet, pos);
  U8(packet, pos);
  const uint16_t hue = U16(packet, pos);
  const uint8_t flags = U8(packet, pos);
  const uint16_t x = U16(packet, pos);
  const uint16_t y = U16(packet, pos);
  const uint16_t areaKey = U16(packet, pos);
  const uint8_t direction = U8(packet, pos);
  const int8_t z = static_cast<int8_t>(U8(packet, pos));
  ApplyPlayerUpdate(serial, body, hue, flags, x, y, areaKey, direction, z);
}

void HandlePlayerUpdateExtPacket(Packet packet) {
  size_t pos = 0;
  const uint32_t serial = U32(packet, pos);
  const uint16_t body = U16(packet, pos);
  const uint16_t x = U16(packet, pos);
  const uint16_t y = U16(packet, pos);
  const int8_t z = static_cast<int8_t>(U8(packet, pos));
  const uint8_t direction = U8(packet, pos);
  const uint16_t hue = U16(packet, pos);
  const uint8_t flags = U8(packet, pos);
  const uint8_t notoriety = U8(packet, pos);
  // Three further words are skipped. For the player, this packet changes only notoriety and flags,
  // while 0x77 also sets body and hue.
  for (int i = 0; i < 3; ++i) U16(packet, pos);
  CItem* object = FindObjectBySerial(serial);
  if (!object) return;
  if (object->IsMobile()) static_cast<CMobile*>(object)->SetNotoriety(notoriety);
  if (!IsPlayerSerial(serial)) {
    MoveOtherMobile(object, {static_cast<int32_t>(serial), body, 0, 0, x, y, z, direction, hue,
                             flags});
    return;
  }
  ApplyPlayerFlags(flags);
}

void HandleServerChangePacket(Packet packet) {
  size_t pos = 0;
  // The first three words are skipped, and SetPlayerPosition gets -1 for each coordinate, so only
  // the area key is passed on. The rectangle is stored before that call.
  U16(packet, pos);
  U16(packet, pos);
  U16(packet, pos);
  const uint8_t areaKey = U8(packet, pos);
  g_MapArea.x = U16(packet, pos);
  g_MapArea.y = U16(packet, pos);
  g_MapArea.width = U16(packet, pos);
  g_MapArea.height = U16(packet, pos);
  SetPlayerPosition(-1, -1, -1, areaKey);
  InWorldFlag = true;
  g_LoginConfirmed = true;
}

void HandleDeleteObjectPacket(Packet packet) {
  size_t pos = 0;
  const uint32_t serial = U32(packet, pos);
  CItem* object = FindObjectBySerial(serial);
  if (!object || object == g_PlayerObject) return;
  if (object->IsMobile() && IsInDeathRemap(serial, serial)) return;
  if (g_PlayerObject && g_PlayerObject->layers[0] == object) g_DropPending = false;
  if (serial == GetLastTargetSerial())
    for (int32_t kind : {1, 2, 3}) CloseTargetGumpOfKind(kind);
  // A negative category means that the serial is in no target list. Those of categories 0 to 2 are
  // taken out of list 4 as well, so category 1 is removed from lists 1 and 4.
  const int32_t category = GetTargetCategory(serial);
  if (category >= 0) {
    RemoveFromTargetLists(serial, category);
    CloseTargetStatusFor(serial);
    if (category <= 2) RemoveFromTargetLists(serial, 4);
  }
  // Must come before Release, after which the object may no longer be read.
  SaveOverheadTexts(object);
  object->Release();
}

void HandleMoveAckPacket(Packet packet) {
  size_t pos = 0;
  const uint8_t sequence = U8(packet, pos);
  const uint8_t notoriety = U8(packet, pos);
  if (g_PlayerObject) g_PlayerObject->SetNotoriety(notoriety);
  HandleWalkAck(sequence);
  // A confirmed step may change which objects belong in the target lists, so the whole dynamic
  // list is gone through.
  for (CItem* o = g_DynamicListHead; o; o = o->dynNext) UpdateTargetLists(o);
}

void HandleMoveRejectPacket(Packet packet) {
  size_t pos = 0;
  const uint8_t sequence = U8(packet, pos);
  const uint16_t x = U16(packet, pos);
  const uint16_t y = U16(packet, pos);
  const uint8_t direction = U8(packet, pos);
  const int8_t z = static_cast<int8_t>(U8(packet, pos));
  // The queue restarts from the position the server gives. The direction is not part of this call
  // and is set separately below.
  ResetWalkQueue(sequence, x, y, z);
  if (g_PlayerObject) g_PlayerObject->direction = direction;
}

void HandleForcedWalkPacket(Packet packet) {
  size_t pos = 0;
  QueueServerStep(U8(packet, pos));
}

void HandlePathfindPacket(Packet packet) {
  size_t pos = 0;
  const uint16_t x = U16(packet, pos);
  const uint16_t y = U16(packet, pos);
  const uint16_t z = U16(packet, pos);
  // The height is sent as 16 bits and taken as signed: 0xFFFB becomes -5.
  StartPathfindTo(x, y, static_cast<int16_t>(z));
}

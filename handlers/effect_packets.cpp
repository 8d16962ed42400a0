// Server packets for light, sound, music, mobile animations, graphical
// effects and their recorded sequences, weather and the season.
#include <cstring>

#include "audio/music.h"
#include "audio/sound.h"
#include "core/options.h"
#include "core/remap.h"
#include "net/connection.h"
#include "net/handler_reading.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/shards.h"
#include "ui/dialogs.h"
#include "ui/screen.h"
#include "view/world_view.h"
#include "world/seasons.h"
#include "windows/game_windows.h"
#include "world/effects.h"
#include "world/player.h"
#include "world/roof.h"
#include "world/terrain.h"
#include "world/walk.h"
#include "world/weather.h"
#include "world/world_objects.h"

namespace {

using namespace handler_reading;

// Compared after the .def remap, so it limits the id that would be played; 1488 itself passes.
inline constexpr int32_t kHighestSoundId = 1488;
inline constexpr int32_t kDesolationSound = 581;

// A fixed-length packet that holds all its bytes; shorter views are dropped.
bool IsWhole(Packet p) {
  // The empty test must come first because p[0] picks the table entry. Ids of variable length are
  // refused, and a view longer than the table length passes.
  return !p.empty() && PacketTableLength(p[0]) != kVariablePacketLength &&
         p.size() >= PacketTableLength(p[0]);
}

// The object of a serial when it exists and is a mobile.
CWorldObject* MobileOrNone(uint32_t serial) {
  // Serial 0 skips the lookup. A null result is not an error: the effect request then simply
  // carries no source or target object.
  CItem* o = serial ? FindObjectBySerial(serial) : nullptr;
  return o && o->IsMobile() ? o : nullptr;
}

// The fields 0x70, 0xC0 and 0xC7 share, then the hue and render mode of the
// hued forms.
EffectRequest ReadEffectRequest(Packet p, bool hued) {
  // Each read advances pos, so the statements must stay in wire order.
  size_t pos = 0;
  EffectRequest r;
  r.type = U8(p, pos);
  r.source = MobileOrNone(U32(p, pos));
  r.target = MobileOrNone(U32(p, pos));
  r.graphic = U16(p, pos);
  r.from.x = U16(p, pos);
  r.from.y = U16(p, pos);
  // Heights are signed bytes on the wire: 0xFB becomes -5, not 251.
  r.from.z = static_cast<int8_t>(U8(p, pos));
  r.to.x = U16(p, pos);
  r.to.y = U16(p, pos);
  r.to.z = static_cast<int8_t>(U8(p, pos));
  for (uint8_t& b : r.params) b = U8(p, pos);
  if (hued) {
    r.hue = U32(p, pos);
    r.renderMode = U32(p, pos);
  }
  return r;
}

// Stores the low byte first on any host: 0x1234 becomes 0x34, 0x12.
void StorePair(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

// Throws away the land and statics around the player and builds them again
// with the season's art; items, mobiles and multi parts stay.
void RebuildTerrainForSeason(CPlayerMobile* player) {
  // The place is copied first because the player is taken out of the world below and must return
  // to the same spot.
  const CStaticObject::Position at{player->x, player->y, player->z};
  GlobalLightLevel = 0;
  PersonalLightLevel = 0;
  player->lightContribution = 0;
  // The area key is forgotten with the statics window; the rebuild hands
  // the old one back.
  const int32_t areaKey = GetStoredAreaKey();
  // The player leaves before the land and statics are reset and is placed again afterwards; the
  // roof cutoff is worked out only once the player is back.
  player->RemoveFromWorld();
  ResetLandAndStatics();
  ResetWalkState();
  player->PlaceAt(at);
  SetPlayerPosition(at.x, at.y, at.z, areaKey);
  ClearBackBuffer();
  UpdateRoofCutoff();
  RequestFullViewRedraw();
}

}  // namespace

void HandleGlobalLightPacket(Packet packet) {
  if (!IsWhole(packet)) return;
  size_t pos = 0;
  const int32_t level = U8(packet, pos);
  // Levels above 30 are dropped, and an unchanged level costs no redraw.
  if (level > 30 || level == GlobalLightLevel) return;
  GlobalLightLevel = level;
  RedrawRadar();
  RequestFullViewRedraw();
}

void HandleObjectLightPacket(Packet packet) {
  if (!IsWhole(packet)) return;
  size_t pos = 0;
  const uint32_t serial = U32(packet, pos);
  const uint8_t level = U8(packet, pos);
  CItem* o = FindObjectBySerial(serial);
  // Only the player's own light is handled. Testing o first keeps an unknown serial from matching
  // a null player.
  if (o && o == g_PlayerObject) g_PlayerObject->SetPersonalLight(level);
}

void HandleSoundPacket(Packet packet) {
  if (!IsWhole(packet)) return;
  size_t pos = 0;
  const uint8_t mode = U8(packet, pos);
  const uint16_t wireId = U16(packet, pos);
  // This field is read only to move pos on to x.
  U16(packet, pos);
  const uint16_t x = U16(packet, pos), y = U16(packet, pos), z = U16(packet, pos);
  // Mode 0 hands over the id as sent, before the remap and the upper limit apply.
  if (mode == 0) {
    SetAmbientSound(wireId);
    return;
  }
  int32_t id = wireId;
  if (g_SoundDefRemap && g_SoundDefRemap->Contains(id)) id = g_SoundDefRemap->Lookup(id, 0);
  if (id > kHighestSoundId) return;
  // While a sequence is being recorded the sound is appended to it instead of played, as four
  // 16-bit values: id, x, y, z.
  if (g_EffectSequenceRecording && g_RecordingSequence) {
    uint8_t record[8];
    StorePair(record, static_cast<uint16_t>(id));
    StorePair(record + 2, x);
    StorePair(record + 4, y);
    StorePair(record + 6, z);
    g_RecordingSequence->Append(8, record, sizeof record);
    return;
  }
  const int16_t position[3] = {static_cast<int16_t>(x), static_cast<int16_t>(y),
                               static_cast<int16_t>(z)};
  PlaySoundAt(id, position, 1.0f, 0, 0, 0);
}

void HandleMusicPacket(Packet packet) {
  if (!IsWhole(packet)) return;
  size_t pos = 0;
  const uint16_t value = U16(packet, pos);
  // The low 12 bits are the track and the top 4 go along as the second argument: 0x2005 gives
  // track 5 and 2. Track 0xFFF becomes -1.
  const int32_t track = value & 0xFFF;
  OnServerMusicRequest(static_cast<int16_t>(track == 0xFFF ? -1 : track), value >> 12);
}

void HandleMobileAnimationPacket(Packet packet) {
  if (!IsWhole(packet)) return;
  size_t pos = 0;
  const uint32_t serial = U32(packet, pos);
  const uint16_t action = U16(packet, pos);
  const uint16_t frames = U16(packet, pos);
  const uint16_t repeat = U16(packet, pos);
  const uint8_t forward = U8(packet, pos);
  const uint8_t repeatFlag = U8(packet, pos);
  const uint8_t delay = U8(packet, pos);
  CItem* o = FindObjectBySerial(serial);
  if (!o || !o->IsMobile()) return;
  // The argument order differs from the wire order: delay goes before repeat here.
  static_cast<CMobile*>(o)->StartAnimation(action, frames, delay, repeat, forward != 0,
                                           repeatFlag != 0);
}

void HandleEffectPacket(Packet packet) {
  if (!IsWhole(packet)) return;
  CreateEffectFromPacket(ReadEffectRequest(packet, false));
}

void HandleHuedEffectPacket(Packet packet) {
  if (!IsWhole(packet)) return;
  CreateEffectFromHuedPacket(ReadEffectRequest(packet, true));
}

void HandleParticleEffectPacket(Packet packet) {
  if (!IsWhole(packet)) return;
  // The particle fields after the render mode are not used.
  const EffectRequest request = ReadEffectRequest(packet, true);
  // Graphics 0 and 1 create nothing in this form; the other two effect handlers have no such test.
  if (request.graphic <= 1) return;
  CreateEffectFromHuedPacket(request);
}

void HandleSequencePacket(Packet packet) {
  if (!IsWhole(packet)) return;
  size_t pos = 0;
  const uint8_t value = U8(packet, pos);
  // Zero starts a recording; any other value ends it and becomes the repeat count.
  if (value == 0) {
    if (g_EffectSequenceRecording) {
      ShowMessageBox("already sequencing!", nullptr, 0, 0, 0, 0);
      return;
    }
    g_RecordingSequence = new CEffectSequence();
    g_EffectSequenceRecording = true;
    return;
  }
  if (!g_EffectSequenceRecording) {
    ShowMessageBox("not sequencing!", nullptr, 0, 0, 0, 0);
    return;
  }
  // The globals are cleared before Play, so a sound packet handled from then on is played and not
  // appended. An empty sequence is deleted here.
  CEffectSequence* sequence = g_RecordingSequence;
  g_RecordingSequence = nullptr;
  g_EffectSequenceRecording = false;
  if (!sequence) return;
  if (sequence->Empty()) {
    delete sequence;
    return;
  }
  sequence->repeatCount = value;
  sequence->current = 0;
  sequence->Play(0);
}

void HandleWeatherPacket(Packet packet) {
  if (!IsWhole(packet)) return;
  size_t pos = 0;
  const uint8_t type = U8(packet, pos);
  const uint8_t count = U8(packet, pos);
  const uint8_t temperature = U8(packet, pos);
  SetWeather(type, count, temperature);
}

void HandleSeasonPacket(Packet packet) {
  if (!IsWhole(packet)) return;
  size_t pos = 0;
  const uint8_t season = U8(packet, pos);
  const uint8_t flag = U8(packet, pos);
  int32_t mode = 0;
  // Season 4 counts only with the Desolation option on; otherwise the present mode is kept. Values
  // above 4 leave mode 0.
  if (season == 4) mode = GetBoolOption(u"Desolation") ? 4 : GetSeasonMode();
  else if (season < 4) mode = season;

  // Another shard's connection (only while it is still logging in: the
  // game phase filters this packet there) keeps the season for later.
  ShardEntry* entry = g_CurrentShardEntry;
  if (entry && entry != MainShardEntry()) {
    // While the effective season is 4, the entry changes only if it already holds 4 and the flag
    // is set; in any other season the mode is always stored.
    if ((entry->seasonMode == 4 && flag != 0) || GetEffectiveSeason() != 4)
      entry->seasonMode = mode;
    return;
  }
  const int32_t effective = GetEffectiveSeason();
  // Once season 4 is in effect, only a packet with a nonzero flag can replace it.
  if (effective == 4 && flag == 0) return;
  // A repeat of the season in effect stops here, before the costly rebuild.
  if (season == effective) return;
  SetSeasonMode(mode);
  CPlayerMobile* player = g_PlayerObject;
  // The mode is already set, but without a player on the map (x and y both -1 mean none) there is
  // no terrain to rebuild around.
  if (!player || (player->x == -1 && player->y == -1)) return;
  RebuildTerrainForSeason(player);
  // The effective season is asked for again because SetSeasonMode may have changed it.
  if (GetEffectiveSeason() == 4 && !player->notPlaced) {
    const int16_t position[3] = {player->x, player->y, player->z};
    PlaySoundAt(kDesolationSound, position, 1.0f, 0, 0, 0);
  }
}

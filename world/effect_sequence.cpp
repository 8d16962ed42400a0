// Effect requests from the server, and the recorded sequences that replay
// effects, sounds and animations one after another.
#include <cstring>
#include <vector>

#include "audio/sound.h"
#include "world/animating.h"
#include "world/effects.h"
#include "world/world_objects.h"

bool g_EffectSequenceRecording = false;
CEffectSequence* g_RecordingSequence = nullptr;

namespace {
int32_t g_LiveSequences = 0;
}  // namespace

CEffectSequence::CEffectSequence() { ++g_LiveSequences; }
CEffectSequence::~CEffectSequence() { --g_LiveSequences; }
int32_t CEffectSequence::LiveCount() { return g_LiveSequences; }

namespace {

// Records keep mobiles by serial: a pointer could name a newer mobile at a
// freed address.
class RecordWriter {
 public:
  RecordWriter& U8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  RecordWriter& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
  RecordWriter& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
  RecordWriter& Mobile(const CWorldObject* m) { return U32(m ? m->serial : 0); }
  RecordWriter& Place(EffectPoint p) {
    return U32(uint32_t(uint16_t(p.x)) | uint32_t(uint16_t(p.y)) << 16).U16(uint16_t(p.z));
  }
  std::vector<uint8_t> bytes;
};

class RecordReader {
 public:
  explicit RecordReader(const std::vector<uint8_t>& b) : bytes_(b) {}
  uint8_t U8() { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }
  uint16_t U16() {
    const uint16_t lo = U8();
    return uint16_t(lo | U8() << 8);
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | uint32_t(U16()) << 16;
  }
  CMissileGump::Place Place() {
    const uint32_t xy = U32();
    return {int16_t(xy & 0xFFFF), int16_t(xy >> 16), int16_t(U16())};
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

// The live mobile with the serial, null when gone or being destroyed.
CMobile* LiveMobile(uint32_t serial) {
  if (serial == 0) return nullptr;
  CItem* o = FindObjectBySerial(serial);
  if (o == nullptr || !o->IsMobile() || IsMobileBeingDestroyed(o)) return nullptr;
  return static_cast<CMobile*>(o);
}

CMobile* AsMobile(CWorldObject* o) {
  return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

void RecordRequest(const EffectRequest& r, bool hued) {
  const uint8_t speed = r.params[0], duration = r.params[1], reverse = r.params[2],
                pingPong = r.params[3], fixedDirection = r.params[4], explode = r.params[5];
  RecordWriter w;
  int32_t type = -1;
  switch (r.type) {
    case 0:
      w.U16(r.graphic);
      if (r.source) w.Mobile(r.source);
      else w.Place(r.from);
      if (r.target) w.Mobile(r.target);
      else w.Place(r.to);
      w.U8(speed).U8(fixedDirection).U8(explode);
      type = 3 + (r.source ? 2 : 0) + (r.target ? 1 : 0);
      break;
    case 1:
      w.Mobile(r.source);
      type = 2;
      break;
    case 2:
      w.Place(r.from).U16(r.graphic).U8(speed).U8(duration).U8(reverse).U8(pingPong);
      type = 0;
      break;
    case 3:
      w.Mobile(r.source).U16(r.graphic).U8(speed).U8(duration).U8(reverse).U8(pingPong);
      type = 1;
      break;
    default: return;
  }
  if (hued) {
    w.U32(r.hue).U32(r.renderMode);
    type += 9;
  }
  g_RecordingSequence->Append(type, w.bytes.data(), w.bytes.size());
}

void CreateEffectFromRequest(const EffectRequest& r, bool hued) {
  if (r.type > 3) return;
  if (g_EffectSequenceRecording && g_RecordingSequence) {
    RecordRequest(r, hued);
    return;
  }
  const CMissileGump::Look look{hued ? r.hue : 0, hued ? r.renderMode : 0};
  CMobile* source = AsMobile(r.source);
  CMobile* target = AsMobile(r.target);
  const uint8_t speed = r.params[0], duration = r.params[1];
  const bool reverse = r.params[2] != 0, pingPong = r.params[3] != 0,
             fixedDirection = r.params[4] != 0, explode = r.params[5] != 0;
  switch (r.type) {
    case 0:
      CMissileGump::Moving(r.graphic, source, {r.from.x, r.from.y, r.from.z}, target,
                           {r.to.x, r.to.y, r.to.z}, speed, fixedDirection, explode, look);
      break;
    case 1: CMissileGump::LightningOn(source, look); break;
    case 2:
      CMissileGump::FixedAt(r.graphic, {r.from.x, r.from.y, r.from.z}, speed, duration, reverse,
                            pingPong, look);
      break;
    case 3: CMissileGump::FixedOn(source, r.graphic, speed, duration, reverse, pingPong, look); break;
  }
}

// Outcome of carrying out one record.
enum class Played { Waits, Done };

}  // namespace

void CreateEffectFromPacket(const EffectRequest& r) { CreateEffectFromRequest(r, false); }
void CreateEffectFromHuedPacket(const EffectRequest& r) { CreateEffectFromRequest(r, true); }

void RecordMobileAnimation(CMobile* mobile, const uint16_t values[6]) {
  RecordWriter w;
  w.Mobile(mobile);
  for (int i = 0; i < 6; ++i) w.U16(values[i]);
  g_RecordingSequence->Append(7, w.bytes.data(), w.bytes.size());
}

void CEffectSequence::Append(int32_t type, const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  records.push_back({type, std::vector<uint8_t>(bytes, bytes + length)});
}

namespace {

// Carries out one record; Done when it finished at once (a sound, or a
// record whose mobiles are gone), Waits when an effect or an animation will
// advance the sequence when it ends.
Played PlayRecord(CEffectSequence* sequence, const CEffectSequence::Record& record) {
  RecordReader in(record.data);
  const int32_t type = record.type;
  const bool hued = type >= 9 && type <= 15;
  const int32_t base = hued ? type - 9 : type;
  CMissileGump* made = nullptr;
  const auto lookAfter = [&](RecordReader& r) {
    CMissileGump::Look look{};
    if (hued) {
      look.hue = r.U32();
      look.renderMode = r.U32();
    }
    return look;
  };
  if (type == 7) {
    CMobile* m = LiveMobile(in.U32());
    if (m == nullptr) return Played::Done;
    const uint16_t act = in.U16(), frames = in.U16(), delay = in.U16();
    const bool wasLinked = m->placed != 0;
    if (wasLinked) m->UnlinkFromGrid();
    // Only the action and the two values after it are applied, as a live
    // start stores them; the rest stays as the last animation left it.
    m->action = act;
    m->actionFrameCount = frames;
    m->actionDelay = delay;
    m->actionFrame = 0;
    m->actionRepeatsDone = 0;
    m->actionTick = 0;
    m->animating = 1;
    // A mobile waits for one sequence at a time: one still waiting for this
    // mobile's animation would never be moved on again, so it ends here as
    // its last pass would end it.
    if (auto* older = static_cast<CEffectSequence*>(m->effectSequence); older && older != sequence)
      delete older;
    m->effectSequence = sequence;
    AddToAnimatingList(m);
    if (wasLinked) m->LinkIntoGrid();
    return Played::Waits;
  }
  if (type == 8) {
    const int32_t id = in.U16();
    const CMissileGump::Place p = in.Place();
    const int16_t position[3] = {int16_t(p.x), int16_t(p.y), int16_t(p.z)};
    PlaySoundAt(id, position, 1.0f, 0, 0, 0);
    return Played::Done;
  }
  switch (base) {
    case 0: {
      const CMissileGump::Place at = in.Place();
      const uint16_t g = in.U16();
      const uint8_t speed = in.U8(), duration = in.U8(), reverse = in.U8(), pp = in.U8();
      made = CMissileGump::FixedAt(g, at, speed, duration, reverse, pp, lookAfter(in));
      break;
    }
    case 1: {
      CMobile* m = LiveMobile(in.U32());
      const uint16_t g = in.U16();
      const uint8_t speed = in.U8(), duration = in.U8(), reverse = in.U8(), pp = in.U8();
      if (m == nullptr) return Played::Done;
      made = CMissileGump::FixedOn(m, g, speed, duration, reverse, pp, lookAfter(in));
      break;
    }
    case 2: {
      CMobile* m = LiveMobile(in.U32());
      if (m == nullptr) return Played::Done;
      made = CMissileGump::LightningOn(m, lookAfter(in));
      break;
    }
    case 3:
    case 4:
    case 5:
    case 6: {
      const uint16_t g = in.U16();
      CMobile* source = nullptr;
      CMobile* target = nullptr;
      CMissileGump::Place from, to;
      bool gone = false;
      if (base == 5 || base == 6) {
        source = LiveMobile(in.U32());
        gone = gone || source == nullptr;
      } else {
        from = in.Place();
      }
      if (base == 4 || base == 6) {
        target = LiveMobile(in.U32());
        gone = gone || target == nullptr;
      } else {
        to = in.Place();
      }
      const uint8_t speed = in.U8(), fixedDirection = in.U8(), explode = in.U8();
      if (gone) return Played::Done;
      made = CMissileGump::Moving(g, source, from, target, to, speed, fixedDirection != 0,
                                  explode != 0, lookAfter(in));
      break;
    }
    default: return Played::Done;
  }
  if (made == nullptr) return Played::Done;
  made->sequence = sequence;
  return Played::Waits;
}

}  // namespace

void CEffectSequence::Play(size_t index) {
  current = index;
  if (current >= records.size()) {
    delete this;
    return;
  }
  if (PlayRecord(this, records[current]) == Played::Done) Advance();
}

void CEffectSequence::Advance() {
  // Records that finish at once are moved past here in a loop: a long run
  // of them over many passes never nests one call per record.
  for (;;) {
    if (current + 1 < records.size()) {
      ++current;
    } else {
      repeatCount = uint8_t(repeatCount - 1);
      if (repeatCount == 0 || records.empty()) {
        delete this;
        return;
      }
      current = 0;
    }
    if (PlayRecord(this, records[current]) == Played::Waits) return;
  }
}

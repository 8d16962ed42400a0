// Graphical effects that server packets start.
#pragma once

#include <cstdint>

class CWorldObject;
struct EffectPoint {
  int32_t x = 0, y = 0, z = 0;
};
// The moving-item effect between two objects or places; each takes the
// graphic, the two ends, the speed, the loop count and the flag.
void CreateDragEffectObjToObj(int32_t graphic, CWorldObject* source, CWorldObject* target,
                              int32_t speed, int32_t loops, int32_t flag);
void CreateDragEffectObjToLoc(int32_t graphic, CWorldObject* source, EffectPoint target,
                              int32_t speed, int32_t loops, int32_t flag);
void CreateDragEffectLocToObj(int32_t graphic, EffectPoint source, CWorldObject* target,
                              int32_t speed, int32_t loops, int32_t flag);
void CreateDragEffectLocToLoc(int32_t graphic, EffectPoint source, EffectPoint target,
                              int32_t speed, int32_t loops, int32_t flag);

// What an effect packet asks for: the kind, the two ends as mobiles (or
// none, then their places count), the graphic, the six parameter bytes in
// the order they came, and the hue and render mode of the hued forms.
struct EffectRequest {
  uint8_t type = 0;
  CWorldObject* source = nullptr;
  CWorldObject* target = nullptr;
  uint16_t graphic = 0;
  EffectPoint from, to;
  uint8_t params[6] = {};
  uint32_t hue = 0;
  uint32_t renderMode = 0;
};
void CreateEffectFromPacket(const EffectRequest& request);
// A lightning strike at a tile (the weather's storms), linked at top level.
void CreateLightningAtLocation(int32_t x, int32_t y, int32_t z);
void CreateEffectFromHuedPacket(const EffectRequest& request);

#include <cstddef>
#include <vector>

// A recorded run of effects, sounds and animations that the server replays.
class CEffectSequence {
 public:
  struct Record {
    int32_t type = 0;
    std::vector<uint8_t> data;
  };
  CEffectSequence() = default;
  // Copies `length` bytes of data into a new record at the tail.
  void Append(int32_t type, const void* data, size_t length);
  // Carries out the record at `index`; the sequence owns itself from now
  // on and is destroyed when its last pass ends.
  void Play(size_t index);
  bool Empty() const { return records.empty(); }

  std::vector<Record> records;
  int32_t repeatCount = 0;
  size_t current = 0;
};
// Set while the server records a sequence; the sequence being recorded.
extern bool g_EffectSequenceRecording;
extern CEffectSequence* g_RecordingSequence;

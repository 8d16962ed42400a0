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
  CEffectSequence();
  ~CEffectSequence();
  CEffectSequence(const CEffectSequence&) = delete;
  CEffectSequence& operator=(const CEffectSequence&) = delete;
  // How many sequences exist: recording, playing or waiting.
  static int32_t LiveCount();
  // Copies `length` bytes of data into a new record at the tail.
  void Append(int32_t type, const void* data, size_t length);
  // Carries out the record at `index` and moves on past records that end
  // at once; the sequence owns itself from now on and is destroyed when its
  // last pass ends (it may be gone when this returns).
  void Play(size_t index);
  // The record being played finished: plays the next one, starts the next
  // pass, or destroys the sequence.
  void Advance();
  bool Empty() const { return records.empty(); }

  std::vector<Record> records;
  int32_t repeatCount = 0;
  size_t current = 0;
};
// Appends the animation start (the six values of StartAnimation) to the
// sequence being recorded.
class CMobile;
void RecordMobileAnimation(CMobile* mobile, const uint16_t values[6]);
// Set while the server records a sequence; the sequence being recorded.
extern bool g_EffectSequenceRecording;
extern CEffectSequence* g_RecordingSequence;

// ---- the effects themselves ----------------------------------------------------

#include <cstdint>

#include "core/memory.h"
#include "ui/gump.h"
#include "world/world_objects.h"

class CMissileGump;
// The world object that draws a standing or flying effect among the others.
class CMissileWorldPart : public CWorldObject {
 public:
  CMissileWorldPart(CMissileGump* owner, double x, double y, double z);
  ~CMissileWorldPart() override;
  void Release() override { delete this; }
  void Draw(const WorldRect& dirty) override;
  void UpdateScreenRect() override;
  bool IsEffect() const override { return true; }
  uint32_t GetTileFlags() const override { return 4; }
  void RemoveFromWorld() override {}
  bool CanReleaseOnSweep() const override { return true; }
  // Moves the exact position by the step and re-links at the truncation.
  void Advance();
  void Relink();

  CMissileGump* owner = nullptr;
  double fx = 0, fy = 0, fz = 0;
  double stepX = 0, stepY = 0, stepZ = 0;
};

// One graphical effect: an invisible top-level gump that its per-frame
// update moves and animates.
class CMissileGump : public CGump {
 public:
  struct Place {
    int32_t x = 0, y = 0, z = 0;
  };
  struct Look {
    uint32_t hue;
    uint32_t renderMode;
  };
  // Moving effects; a null mobile end uses the place.
  static CMissileGump* Moving(uint16_t graphic, CMobile* source, Place from, CMobile* target,
                              Place to, uint8_t speed, bool fixedDirection, bool explode,
                              Look look = {});
  static CMissileGump* FixedAt(uint16_t graphic, Place at, uint8_t speed, uint8_t duration,
                               bool reverse, bool pingPong, Look look = {});
  static CMissileGump* FixedOn(CMobile* mobile, uint16_t graphic, uint8_t speed,
                               uint8_t duration, bool reverse, bool pingPong, Look look = {});
  static CMissileGump* LightningOn(CMobile* mobile, Look look = {});
  static CMissileGump* LightningAt(Place at);
  ~CMissileGump() override;

  void SaveBackground(const GumpRect&) override {}
  void Draw(const GumpRect&) override {}
  bool HitTest(int32_t, int32_t) override { return false; }
  void Update() override;
  bool IsDisposable() const override { return false; }
  bool IsMissileGump() const override { return true; }
  // Moves the screen point, its exact form and the destination together.
  void ShiftMissileScreen(int32_t dx, int32_t dy) override;

  // The effect's mobile (homing target or host), null when gone.
  CMobile* Target() const;

  int16_t destX = 0, destY = 0, destZ = 0;
  LiveRef<CWorldObject> target;
  CMissileWorldPart* worldPart = nullptr;
  int32_t destScreenX = 0, destScreenY = 0;
  double stepScreenX = 0, stepScreenY = 0;
  double screenX = 0, screenY = 0;
  uint8_t angle = 0;
  uint8_t stepsLeft = 0;
  uint8_t frameDelay = 1;
  uint8_t frameCounter = 0;
  uint8_t pixelSpeed = 0;
  uint16_t graphic = 0;  // the art id asked for
  uint16_t firstGraphic = 0, lastGraphic = 0, currentGraphic = 0;
  bool explode = false;
  bool directional = false;
  bool stationary = false;
  bool backwards = false;
  bool pingPong = false;
  bool animated = false;
  bool randomFrames = false;
  CMissileGump* nextAttached = nullptr;
  CEffectSequence* sequence = nullptr;
  uint32_t hue = 0;
  uint32_t renderMode = 0;
  // Set by the mobile's destructor: the dying effect leaves its host alone.
  bool hostDying = false;

 private:
  CMissileGump();
  void SetFrameRange(uint16_t graphic, bool singleFrame);
  void StepFrame();
  void SetScreenPoint(double sx, double sy);
};

// Draws the art of an effect attached to a mobile centred in `destination`
// (world-screen space); 0 when the art is missing.
int32_t DrawStaticArtCentered(int32_t graphic, int32_t angle, const WorldRect& destination,
                              const WorldRect& clip, uint32_t hue, uint32_t renderMode);
// The effects attached to a mobile, in creation order (its drawing walks them).
CMissileGump* FirstAttachedEffect(const CMobile* mobile);
// The mobile's destructor: destroys its attached effects and every effect
// homing on it, without touching the mobile again.
void DestroyEffectsOfMobile(CMobile* mobile);
// The mobile's destructor brackets its work with these; in between the
// mobile counts as gone to sequences.
void BeginMobileTeardown(const CWorldObject* mobile);
void EndMobileTeardown(const CWorldObject* mobile);
bool IsMobileBeingDestroyed(const CWorldObject* mobile);
// Screen points of a tile and of an object (view coordinates).
void TileScreenPoint(int32_t x, int32_t y, int32_t z, int32_t& sx, int32_t& sy);
void ObjectScreenPoint(const CWorldObject* object, int32_t& sx, int32_t& sy);

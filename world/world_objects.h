// World object classes, their pools and lists, the tile data they read, and
// the object updates that the server's records drive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/memory.h"
#include "world/world_rect.h"

void InitWorldObjects();
void FreeTileData();
// Per world tick: ranges, steps, fidgets and the animated items.
void TickWorldObjects();
// Once a second: ages and drops saved overhead texts.
void AgeSavedOverheadTexts();
// Masks the obscene words of a UTF-16 text in place.
void FilterObscenityWide(char16_t* text);
// The same for 8-bit text (at most 8191 characters are filtered).
void FilterObscenityAscii(char* text);

// ---- tile data ------------------------------------------------------------------

inline constexpr int32_t kTileEntries = 0x4000;
inline constexpr int32_t kTileGroupsPerKind = 512;
inline constexpr size_t kLandGroupBytes = 836;     // header + 32 x 26
inline constexpr size_t kStaticGroupBytes = 1188;  // header + 32 x 37
inline constexpr size_t kTileDataFileBytes =
    kTileGroupsPerKind * kLandGroupBytes + kTileGroupsPerKind * kStaticGroupBytes;

struct LandTileEntry {
  uint32_t flags = 0;
  uint16_t textureId = 0;
  char name[20] = {};  // not NUL-terminated when all 20 are used
};

struct StaticTileEntry {
  uint32_t flags = 0;
  uint8_t weight = 0;
  uint8_t quality = 0;
  uint32_t misc = 0;  // the word at file offset 6
  uint16_t animId = 0;
  uint16_t hue = 0;     // the word at file offset 12
  uint16_t word14 = 0;  // the word at file offset 14
  uint8_t height = 0;
  char name[20] = {};  // not NUL-terminated when all 20 are used
};
// The static tile records, as the tile data gave them (world/tile_data.cpp
// fills them); read through the inline queries below, which a redraw asks
// for every static.
extern std::array<StaticTileEntry, kTileEntries> g_StaticTiles;
// The static tile record of a graphic 0..0x3FFF; null outside.
inline StaticTileEntry* GetStaticTileEntry(int32_t graphic) {
  return graphic >= 0 && graphic < kTileEntries ? &g_StaticTiles[size_t(graphic)] : nullptr;
}
LandTileEntry* GetLandTileEntry(int32_t graphic);
// Flags of a static graphic, 0 outside the table.
inline uint32_t StaticTileFlags(int32_t graphic) {
  return graphic >= 0 && graphic < kTileEntries ? g_StaticTiles[size_t(graphic)].flags : 0;
}
// The whole tables (kTileEntries records each), for walks that look up many
// graphics in a row.
const StaticTileEntry* StaticTileTable();
const LandTileEntry* LandTileTable();

// Fills the tables from the bytes of tiledata.mul. A short image fills what
// it holds and leaves the rest zero; returns whether the whole image was there.
bool ParseTileData(std::span<const uint8_t> bytes);
// Reads tiledata.mul through the file manager; a missing or short file is
// reported once.
bool LoadTileData();
// A group as the server sends it (header and 32 entries in file layout).
// Land groups are 0..511, static groups 512..1023; anything else, or data of
// the wrong size, is refused. The file is updated in place when it can be
// opened for update; otherwise the change stays in memory (reported once).
bool WriteLandTileDataGroup(int32_t group, std::span<const uint8_t> data);
bool WriteStaticTileDataGroup(int32_t group, std::span<const uint8_t> data);

// ---- hues ---------------------------------------------------------------------------

// A server hue as the client keeps it.
uint16_t NormalizeHue(uint16_t hue);
// The graphic drawn for a graphic: its art.def substitute, or itself;
// `remapHue` (may be null) gets the entry's hue, -1 without an entry.
uint16_t DisplayGraphicOf(uint16_t graphic, int32_t* remapHue);

// ---- world objects ----------------------------------------------------------------

class CGump;
class CBarkGump;
class CMultiComponentList;
class CMobile;
class CItem;

// Set at start; cleared for good the first time a notoriety value of 100
// or more is read (the server then speaks the newer notoriety form).
extern bool g_FirstNotorietyFlag;

bool RectsOverlap(const WorldRect& a, const WorldRect& b);

// How the world view draws an object: the model's own kinds each by the
// view's drawing of that kind, any other kind by the object's own Draw.
enum class WorldDrawKind : uint8_t {
  kOwn,
  kLand,
  kStretchedLand,
  kStatic,
  kPreviewPart,
  kCorpse,
  kMobile,
  kPlayer,
  kDrawSlice,
};

// Everything that can be linked into the cell grid.
class CWorldObject {
 public:
  CWorldObject();
  virtual ~CWorldObject();
  CWorldObject(const CWorldObject&) = delete;
  CWorldObject& operator=(const CWorldObject&) = delete;

  // Destroys the object, or returns a pooled one to its pool.
  virtual void Release();
  // Screen rectangle, anchor and cell shift for the object's picture.
  virtual void UpdateScreenRect();
  // Which drawing the world view gives the object.
  virtual WorldDrawKind DrawKind() const { return WorldDrawKind::kOwn; }
  // Draws an object of kind kOwn into the blit target, clipped to `dirty`
  // (view coordinates, right and bottom exclusive).
  virtual void Draw(const WorldRect& dirty);
  virtual void LinkIntoGrid();
  virtual void UnlinkFromGrid();

  virtual bool IsGameObject() const { return false; }
  virtual bool IsLand() const { return false; }
  virtual bool IsStretchedLand() const { return false; }
  virtual bool IsMobile() const;
  virtual bool IsPlayer() const;
  virtual bool IsDynamic() const { return true; }
  virtual bool IsContainer() const;
  virtual bool IsEffect() const { return false; }
  virtual bool IsDrawSlice() const { return false; }
  virtual bool IsHiddenFromView();
  virtual uint32_t GetTileFlags() const { return 0; }
  virtual int32_t GetTopZ() const { return z; }
  virtual int32_t GetBottomZ() const { return z; }
  virtual int32_t GetEdgeZ(int32_t) const { return z; }
  virtual void RemoveFromWorld() {}
  virtual bool IsWithinRange(int32_t range, int32_t px, int32_t py) const;
  virtual bool IsWithinRangeOfPlayer(int32_t range) const;
  virtual bool IsInUpdateRange() const;
  virtual bool CanReleaseOnSweep() const { return true; }

  // Kind queries of statics and their descendants, false elsewhere.
  virtual bool IsCorpse() const;
  virtual bool IsSpellbook() const { return false; }
  virtual bool IsMapItem() const { return false; }
  virtual bool IsPreviewPart() const { return false; }
  virtual bool IsMultiComponent() const { return false; }
  virtual bool IsItem() const { return false; }
  virtual int32_t GetHeight() const { return 0; }
  // The world-screen point that the target overlays follow: the foot point
  // of mobiles and the player, the middle of the screen rectangle elsewhere.
  virtual void GetScreenAnchor(int32_t& ax, int32_t& ay) const;

  // The fields every walk reads come first, in one cache line: the per-tick
  // walk reads only the first 32 bytes of an item (its holder, multi list,
  // position and kind), the grid's cell lists the rest of the line.
  // Items: the holder, and the component list of a multi item.
  CItem* parent = nullptr;
  CMultiComponentList* multiComponents = nullptr;
  int16_t x = 0, y = 0, z = 0;
  // Which item class the object is (set by the item constructors).
  uint8_t itemKind_ = 0;
  // What the z-range walk found the object's class to be (0: not yet looked).
  uint8_t zClass = 0;
  uint32_t cookie = 0;
  int32_t placed = 0;
  int32_t drawZ = 0;  // sort key inside the cell list
  // The cell (v * 64 + u) whose list holds the object, -1 when in none.
  int16_t linkedCell = -1;
  CWorldObject* cellNext = nullptr;
  CWorldObject* cellPrev = nullptr;
  // Items: the dynamic list.
  CItem* dynNext = nullptr;
  CItem* dynPrev = nullptr;
  WorldRect screenRect;
  int32_t columnKey = 0;
  int32_t depthKey = 0;
  // Container-like objects: foot point and the cells the picture reaches right.
  int32_t anchorY = 0;
  int32_t cellShift = 0;
  // Server serial of items and mobiles (bit 31 set while a mobile dies).
  uint32_t serial = 0;
  // Bound window 1 and a container's open container window; the window's
  // destructor clears them, the object's destructor detaches them.
  CGump* openGump = nullptr;
  CGump* openContainerGump = nullptr;

 protected:
  // The general insertion and its tail, shared by the link rules.
  void LinkGeneral(int32_t ownDrawZ);
};

// A flat land tile.
class CLandTile : public CWorldObject {
 public:
  void Release() override;
  void LinkIntoGrid() override;
  void UpdateScreenRect() override;
  WorldDrawKind DrawKind() const override { return WorldDrawKind::kLand; }
  bool IsHiddenFromView() override;
  void Init(uint32_t graphic, int16_t tx, int16_t ty, int16_t tz);
  bool IsLand() const override { return true; }
  uint32_t landGraphic = 0;
  bool pooled = false;
};

// A land tile drawn stretched between its corner heights.
class CStretchedLandTile : public CLandTile {
 public:
  void Release() override;
  void LinkIntoGrid() override;
  bool IsStretchedLand() const override { return true; }
  int32_t GetTopZ() const override;
  int32_t GetBottomZ() const override;
  int32_t GetEdgeZ(int32_t direction) const override;
  void UpdateScreenRect() override;
  WorldDrawKind DrawKind() const override { return WorldDrawKind::kStretchedLand; }
  bool IsHiddenFromView() override;
  // Stores the corners (top, right, bottom, left) and computes the shading
  // and the split from the corner heights of the surrounding tiles.
  void Init(uint32_t graphic, int16_t tx, int16_t ty, int16_t tz, const int8_t corners[4]);
  // The same with the nine tiles' corner heights given, row by row from
  // (x - 1, y - 1) to (x + 1, y + 1).
  void InitFromNeighbourhood(uint32_t graphic, int16_t tx, int16_t ty, int16_t tz,
                             const int8_t corners[4], const int8_t neighbours[9][4]);

  int32_t backFacing = 0;
  int32_t cornerLight[4] = {};
  int32_t triangleA[3] = {0, 1, 2};
  int32_t triangleB[3] = {2, 3, 0};
  int32_t highestA = 0;
  int32_t highestB = 2;
  // Top (x, y), right (x + 1, y), bottom (x + 1, y + 1), left (x, y + 1).
  int8_t corners[4] = {};
};
// A land tile's corners are mostly vertical when |right - left| >= |top - bottom|.
bool CornersMostlyVertical(const int8_t* corners);
// The edge z of a corner set toward a direction 0..7.
int32_t CornerEdgeZ(const int8_t* corners, int32_t direction);
// The z of a walking mobile on stretched land by step phase 0..2.
int32_t InterpolatedLandZ(const int8_t* corners, bool vertical, int32_t phase, int32_t direction);

// A map static; the base of items.
class CStaticObject : public CWorldObject {
 public:
  CStaticObject();
  ~CStaticObject() override;

  void Release() override;
  void LinkIntoGrid() override;
  bool IsGameObject() const override { return true; }
  bool IsDynamic() const override { return false; }
  uint32_t GetTileFlags() const override;
  int32_t GetTopZ() const override;
  void RemoveFromWorld() override;
  bool IsMultiComponent() const override { return (partFlags & 1) != 0; }
  void SetMultiComponentFlag() { partFlags |= 1; }
  int32_t GetHeight() const override;
  void UpdateScreenRect() override;
  WorldDrawKind DrawKind() const override { return WorldDrawKind::kStatic; }
  bool IsHiddenFromView() override;

  struct Position {
    int16_t x = 0, y = 0, z = 0;
  };
  virtual void PlaceAt(Position p);
  virtual void MoveTo(Position p);
  virtual int32_t GetTileDataExtra() const;
  // Art id (+0x4000) to draw, -1 for none.
  virtual int32_t GetArt() const;
  virtual bool IsDrawnAsPile() const;
  virtual bool IsCoin() const;

  // 8-bit name into a shared buffer.
  const char* GetName() const;
  // UTF-16 name into a shared buffer.
  const char16_t* GetNameWide() const;
  bool IsFlesh() const;
  bool IsBlood() const;
  bool IsBloodRecolouredWhenOmitted() const;

  // Overhead texts, newest first; at most 3 unpinned ones survive a new one.
  // `shownIn`: the window showing this object's holder, or none.
  CBarkGump* AddOverheadText(const char* text, int32_t hue, int32_t font, CGump* shownIn,
                             bool pinned);
  CBarkGump* ReplaceOverheadText(const char* text, int32_t hue, int32_t font, CGump* shownIn);
  void TrimOverheadTexts();
  void ClearOverheadTexts();
  void DestroyAllOverheadTexts();
  int32_t CountOverheadTexts() const;

  // What a mobile's step and relink read sits in one line with the graphic;
  // the list links below are cold on that path.
  uint16_t graphic = 0;
  uint16_t displayGraphic = 0;
  int8_t increment = 0;  // added to the graphic for every tile-data and art lookup
  uint16_t amount = 0;
  uint16_t hue = 0;
  uint16_t displayHue = 0;
  uint8_t notPlaced = 1;
  uint8_t inLightList = 0;
  uint8_t inWorldList = 0;
  uint8_t inMultiPartList = 0;
  uint8_t direction = 0;
  uint8_t partFlags = 0;
  uint32_t drawModeBits = 0;
  // Foliage: whether the last roof recomputation made it see-through.
  uint32_t seeThrough = 0;
  bool pooled = false;
  // World list while placed.
  CStaticObject* worldNext = nullptr;
  CStaticObject* worldPrev = nullptr;
  CStaticObject* lightNext = nullptr;
  CStaticObject* lightPrev = nullptr;
  // The animated list: placed objects whose tile animates.
  CStaticObject* animatedNext = nullptr;
  CStaticObject* animatedPrev = nullptr;
  CStaticObject* foliageNext = nullptr;
  CStaticObject* foliagePrev = nullptr;
  CStaticObject* multiPartNext = nullptr;
  CStaticObject* multiPartPrev = nullptr;
  CBarkGump* overheadTexts = nullptr;
};

// A server item; every item is in the dynamic list and the serial index.
class CItem : public CStaticObject {
 public:
  CItem();
  CItem(uint32_t serial, uint16_t graphic, int8_t increment, bool listed = true);
  ~CItem() override;

  void Release() override;
  bool IsDynamic() const override { return true; }
  bool IsItem() const override { return true; }
  void RemoveFromWorld() override;
  bool IsWithinRange(int32_t range, int32_t px, int32_t py) const override;
  bool IsInUpdateRange() const override;
  bool CanReleaseOnSweep() const override;

  virtual bool IsEquipped() const;
  virtual bool IsLiftable() const;
  virtual bool SortsContentsByAmount() const { return false; }

  // Puts the item into a container's content list at x, y, z; false (nothing
  // changes) when the container cannot hold items or is this item or inside it.
  bool AddToContainer(CItem* container, int16_t cx, int16_t cy, int16_t cz);
  // Equips the item on a layer 0..29; false (nothing changes) for other
  // layers and for a mobile that is this item or inside it.
  bool EquipOnMobile(CMobile* mobile, int32_t layer);
  bool IsReachable() const;
  bool IsInside(const CItem* container) const;
  // True when `other` is this item or one of its holders.
  bool IsSelfOrHolder(const CItem* other) const;
  // Builds the component list when the item has none; true when it has one.
  bool LoadMultiComponents(int32_t multiId);
  void MoveMultiComponents(Position p);
  // The object update of an item with a multi graphic: builds (or rebuilds,
  // for another id) its components and places them at the position.
  void SetMulti(Position p, int32_t multiId);
  // Changes the serial and keeps the serial index right.
  void SetSerial(uint32_t newSerial);
  // The range rule of items, mobiles and the player without a virtual call
  // (the per-tick walk uses it for every object).
  bool IsWithinRangeOf(int32_t range, int32_t px, int32_t py) const {
    if (itemKind_ == kItemKind && !parent && !multiComponents) {
      const int32_t dx = x - px, dy = y - py;
      return dx <= range && dx >= -range && dy <= range && dy >= -range;
    }
    return IsWithinRangeOfHeld(range, px, py);
  }
  // A mobile or the player, without a virtual call.
  bool IsMobileKind() const { return itemKind_ != kItemKind; }

  // The per-tick walk visits only objects that may have something to do:
  // mobiles, multis, and items changed since it last found them held or
  // within range. Whoever changes the position of an item on the ground, the
  // holder of an item or its multi list calls NoteMoved (a mobile is visited
  // on every tick anyway; a held item's position needs no note).
  void NoteMoved();
  // The walk found the item with nothing to do until it changes again.
  void NoteIdle();
  void PlaceAt(Position p) override;

  // Content list of the parent while contained.
  CItem* contentNext = nullptr;
  CItem* contentPrev = nullptr;
  // Bound window 2, the name plate and the amount window.
  LiveRef<CGump> boundWindow2;
  LiveRef<CGump> namePlate;
  LiveRef<CGump> amountWindow;
  // A message item's line on its board's window.
  LiveRef<CGump> boardLine;
  uint8_t statusFlags = 0;
  uint8_t layer = 0;
  int32_t lightContribution = 0;
  std::string vendorName;
  uint32_t vendorPrice = 0;
  std::map<int32_t, uint8_t> statusMap;
  bool restoreTexts = false;
  // 0 held nowhere, 1 in the parent's content list, 2 on a layer of it.
  uint8_t heldAs = 0;

 protected:
  static constexpr uint8_t kItemKind = 0, kMobileKind = 1, kPlayerKind = 2;
  bool IsWithinRangeOfHeld(int32_t range, int32_t px, int32_t py) const;

  // Leaves the serial index (the player is found through its own pointer).
  void Unindex();

 private:
  friend class DynamicObjectWalk;
  void Enlist();
  bool listed_ = false;
  bool indexed_ = false;
  size_t dynIndex_ = 0;  // place in the dynamic-object array
  // Valid while walkStamp_ is the running walk's: the place the object had
  // when the walk began (or that it was made during it), and whether it
  // waits to be visited as an object changed during the walk.
  uint64_t walkStamp_ = 0;
  uint32_t walkPlace_ = 0;
  bool walkLate_ = false;
};

class CContainerItem : public CItem {
 public:
  using CItem::CItem;
  ~CContainerItem() override;
  bool IsContainer() const override { return true; }
  bool SortsContentsByAmount() const override;
  // Releases every item inside.
  void ReleaseContents();

  CItem* contents = nullptr;
  CWorldObject* sliceChain = nullptr;
};
// Items directly inside a container.
int32_t CountContents(const CContainerItem* container);

class CMapItem : public CItem {
 public:
  using CItem::CItem;
  ~CMapItem() override;
  bool IsMapItem() const override { return true; }
  // The open map window.
  LiveRef<CGump> mapWindow;
  struct Pin {
    uint16_t x = 0, y = 0;
  };
  // Op 1 append, 2 insert at index, 3 move pin index, 4 remove pin index,
  // 5 remove all; ops 2-4 with an index outside the pins change nothing.
  int32_t EditPins(int32_t op, int32_t index, uint16_t px, uint16_t py);
  size_t PinCount() const { return pins_.size(); }
  const Pin& PinAt(size_t i) const { return pins_[i]; }

 private:
  std::vector<Pin> pins_;
};

class CCorpse : public CContainerItem {
 public:
  CCorpse(uint32_t serial, uint16_t graphic);
  bool IsCorpse() const override { return true; }
  int32_t GetHeight() const override { return 6; }
  uint32_t GetTileFlags() const override { return 0; }
  void LinkIntoGrid() override;
  void UnlinkFromGrid() override;
  void UpdateScreenRect() override;
  WorldDrawKind DrawKind() const override { return WorldDrawKind::kCorpse; }
  // Serials of the items shown on layers 1..26 (index 0 unused).
  uint32_t layerSerials[27] = {};
};

// One queued server step of a mobile.
struct MobileStep {
  int16_t x = 0, y = 0, z = 0;
  uint16_t body = 0;
  uint8_t direction = 0;  // bit 7 running
  uint8_t flags = 0;
  uint16_t hue = 0;  // normalised
};

inline constexpr int32_t kMobileLayers = 30;
inline constexpr int32_t kMaxQueuedSteps = 4;

class CMobile : public CContainerItem {
 public:
  CMobile();
  CMobile(uint32_t serial, uint16_t body, int8_t increment);
  ~CMobile() override;

  bool IsMobile() const override { return true; }
  bool IsContainer() const override { return true; }
  bool IsLiftable() const override { return false; }
  bool SortsContentsByAmount() const override { return false; }
  uint32_t GetTileFlags() const override { return 0; }
  int32_t GetHeight() const override { return 15; }
  int32_t GetTileDataExtra() const override { return 1; }
  int32_t GetArt() const override;
  void LinkIntoGrid() override;
  void UnlinkFromGrid() override;
  void UpdateScreenRect() override;
  WorldDrawKind DrawKind() const override { return WorldDrawKind::kMobile; }
  bool IsHiddenFromView() override;

  void GetScreenAnchor(int32_t& ax, int32_t& ay) const override;
  virtual int32_t GetActionFrame() const;
  virtual int32_t GetDrawZ() const;
  // A ghost's body, or the dead flag the server set.
  bool IsDead() const {
    const int32_t body = graphic & 0x3FFF;
    if (body == 402 || body == 403 || body == 607 || body == 608) return true;
    return dead != 0;
  }
  virtual void PlayFootstepSound();
  virtual void SetNotoriety(int32_t value);
  virtual bool IsNotorietyNotOne() const;
  virtual bool IsNotorietyOutsideFourToSix() const;

  int32_t GetNotoriety() const {
    if (notoriety >= 100) g_FirstNotorietyFlag = false;
    return notoriety % 100;
  }
  bool IsMounted() const { return layers[25] != nullptr; }
  // Frames one step of the current kind takes (at least 1).
  int32_t GetStepFrames() const;
  void StartAnimation(int32_t action, int32_t frames, int32_t delay, int32_t repeat,
                      bool reverse, bool bounce);
  void StopAnimation();
  void StartDeathAnimation(uint32_t corpseSerial, int32_t deathFlag);
  void SetDeadFlag(uint8_t flag) { dead = flag; }
  void RefreshStatusGumps(int32_t kind);
  void MaybePlayIdleAnimation();
  // The cell the grid rule gives for the current position and step.
  void GridCell(int32_t& cx, int32_t& cy) const;

  // What every tick of a moving mobile reads and writes comes first, packed
  // together (from frameCount to the queued steps, about 90 bytes): with
  // many mobiles in range the tick walks them all, and each line more is one
  // more miss per mobile.
  int32_t frameCount = 0;  // frames of the current animation group
  int32_t stepFramesLeft = 0;
  int32_t walkFrame = 0;
  int32_t running = 0;
  int32_t standing = 0;
  uint32_t lastActivity = 0;
  int32_t warMode = 0;
  int32_t queuedSteps = 0;
  void* attachedEffects = nullptr;
  int16_t prevX = 0, prevY = 0, prevZ = 0;
  int32_t pixelOffsetX = 0, pixelOffsetY = 0;
  int32_t mobileDrawZ = 0;
  int32_t falling = 0, fallDrop = 0;
  // The action animation that the animating list steps.
  int32_t animating = 0;
  uint16_t actionFrame = 0, actionFrameCount = 0, action = 0, actionTick = 0,
           actionDelay = 0, actionReverse = 0, actionBounce = 0, actionRepeat = 0,
           actionRepeatsDone = 0;
  uint8_t dead = 0;
  // The byte of the full status's form 5 (the race), 0 below it.
  uint8_t raceByte = 0;
  // Read by a step only when one is queued.
  MobileStep steps[kMaxQueuedSteps];
  CItem* layers[kMobileLayers] = {};
  int32_t mounted = 0;
  int32_t handsBusy = 0;
  void* effectSequence = nullptr;
  CMobile* mobileNext = nullptr;
  CMobile* mobilePrev = nullptr;
  int32_t effectMarginX = 0, effectMarginY = 0;
  int32_t listed = -1;
  LiveRef<CGump> tradeWindow;
  int32_t notoriety = 0;
  int32_t dying = 0;
  int32_t hits = 0, hitsMax = 0, mana = 0, manaMax = 0, stamina = 10, staminaMax = 0;
  // Set by the moving packets: the next relink invalidates the old area.
  int32_t moved = 0;

 protected:
  void LinkMobileRule(bool playerRule);
};

class CPlayerMobile : public CMobile {
 public:
  CPlayerMobile();
  CPlayerMobile(uint32_t serial, uint16_t body, int8_t increment);
  ~CPlayerMobile() override;

  bool IsPlayer() const override { return true; }
  void LinkIntoGrid() override;
  void UnlinkFromGrid() override;
  void UpdateScreenRect() override;
  WorldDrawKind DrawKind() const override { return WorldDrawKind::kPlayer; }
  bool IsHiddenFromView() override;
  void GetScreenAnchor(int32_t& ax, int32_t& ay) const override;
  int32_t GetDrawZ() const override;
  void SetNotoriety(int32_t value) override;
  bool IsNotorietyNotOne() const override { return true; }
  bool IsNotorietyOutsideFourToSix() const override { return true; }

  // Walk keys: first free slot / a given slot / the first key in slot order.
  int32_t PushWalkKey(uint32_t key);
  int32_t SetWalkKey(uint32_t key, int32_t index);
  uint32_t PopWalkKey();

  int32_t GetUpdateRange() const { return updateRange; }
  void SetUpdateRange(int32_t range) { updateRange = static_cast<uint8_t>(range); }
  void ResetUpdateRange() { updateRange = 18; }
  void SetPersonalLight(int32_t level);

  int32_t statusValues[4] = {-1, -1, -1, -1};
  LiveRef<CWorldObject> combatant;
  int32_t following = 0;
  LiveRef<CGump> hoverOwner;
  uint32_t followedSerial = 0;
  uint32_t hoveredSerial = 0;
  uint32_t targetSerials[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  uint32_t walkKeys[5] = {};
  uint8_t updateRange = 18;
  uint8_t movementMode = 0;
};

// ---- lists -----------------------------------------------------------------------------

extern CStaticObject* g_WorldListHead;  // newest
extern CStaticObject* g_WorldListTail;  // oldest
extern CItem* g_DynamicListHead;
// The same objects in an array (in no particular order), for walks that
// visit every one.
std::span<CItem* const> DynamicObjects();
// The tick's walk over the dynamic objects: newest place first in the array
// as it stood when the walk began, either every object or only those that
// may have something to do (see CItem::NoteMoved). An object that changes
// during the walk at a place still ahead is visited there; one made during
// it waits for the next walk. One walk at a time.
class DynamicObjectWalk {
 public:
  explicit DynamicObjectWalk(bool everyObject);
  ~DynamicObjectWalk();
  DynamicObjectWalk(const DynamicObjectWalk&) = delete;
  DynamicObjectWalk& operator=(const DynamicObjectWalk&) = delete;
  // The next object, null at the end. An object of the array at the start
  // may have been freed since.
  CItem* Next();
  // Whether a walk that is not over every object visits this one.
  static bool Visits(const CItem* object);
};
extern CMobile* g_MobileListHead;
extern int32_t g_MobileCount;
extern CStaticObject* g_LightListHead;
extern CStaticObject* g_FoliageListHead;
extern CStaticObject* g_MultiPartListHead;
// Head of the animated list.
extern CStaticObject* g_AnimatedListHead;
void AddToAnimatedList(CStaticObject* object);
void RemoveFromAnimatedList(CStaticObject* object);
void AddToMultiPartList(CStaticObject* object);
void RemoveFromMultiPartList(CStaticObject* object);
// Empties the light and animated lists and fills them again from the world list.
void RebuildLightAndAnimatedLists();

// The world's light levels (0..31).
extern int32_t GlobalLightLevel;
extern int32_t PersonalLightLevel;

// ---- creation and pools ------------------------------------------------------------------

struct PoolStats {
  size_t inUse = 0;
  size_t allocated = 0;
};
PoolStats LandPoolStats();
PoolStats StaticPoolStats();
PoolStats ItemPoolStats();

CLandTile* CreateLandTile();
CStretchedLandTile* CreateStretchedLandTile();
CStaticObject* CreateStaticObject(int32_t graphic);
CItem* CreateItem(uint32_t serial, int32_t graphic, int8_t increment);

// ---- lookups and rules ---------------------------------------------------------------------

// The player when the serial matches, else the newest dynamic object with it.
CItem* FindObjectBySerial(uint32_t serial);
bool IsLightSourceGraphic(int32_t graphic);
bool IsScrollOrSpecialGraphic(int32_t graphic);
bool IsCoinGraphic(int32_t graphic);
bool IsContainerGraphic(int32_t graphic);
bool IsMapGraphic(int32_t graphic);
bool IsSpellbookGraphic(int32_t graphic);
bool IsFleshGraphic(int32_t graphic);
bool IsBloodGraphic(int32_t graphic);
int32_t GetItemAnimId(const CStaticObject* object);
// The article and the singular or plural form of a tile-data name.
const char* BuildObjectName(int32_t graphic, bool plural);
void SetObjectStatusFlags(CItem* object, uint8_t flags);
void GetObjectAxisDistance(const CWorldObject* object, int32_t px, int32_t py, int32_t& dx,
                           int32_t& dy);
int32_t HighestSurfaceZAt(int32_t x, int32_t y);
CStaticObject* FindObjectCoveringZ(uint32_t packedXY, int32_t z);
// Releases every world object but the player (items on its layers 26..29 stay).
void ReleaseAllWorldObjects();

// ---- server records ---------------------------------------------------------------------------

struct ServerObjectRecord {
  int32_t serial = 0, graphic = 0, increment = 0, amount = 0, x = 0, y = 0, z = 0,
          direction = 0, hue = 0, flags = 0;
};
struct ContainerItemRecord {
  int32_t serial = 0, graphic = 0, increment = 0, amount = 0, x = 0, y = 0, container = 0,
          hue = 0;
};
void CreateOrUpdateObjectFromServer(const ServerObjectRecord& record);
void AddItemToContainerFromServer(const ContainerItemRecord& record);
// The vendor wearing this container as its layer-26 or layer-27 shop
// container, null otherwise.
const CMobile* VendorOfShopContainer(const CItem* container);
// While one lives, items leaving a vendor's shop containers are not passed
// on to the vendor's shop windows (the item is about to be replaced).
class VendorNoticeHold {
 public:
  VendorNoticeHold();
  ~VendorNoticeHold();
  VendorNoticeHold(const VendorNoticeHold&) = delete;
  VendorNoticeHold& operator=(const VendorNoticeHold&) = delete;

 private:
  bool previous_;
};
// Told the serial of every item that leaves the world (a window of a higher
// floor bound to it closes); unset, nobody is told.
using ItemRemovedHandler = void (*)(uint32_t serial);
void SetItemRemovedHandler(ItemRemovedHandler handler);
void RefreshMultiPartsAndRange();
void TurnTowardCombatant();
void UseObject(CWorldObject* object);
void PickUpItem(CItem* item, int32_t amount);

// Overhead texts kept across an object's deletion for a few seconds (the
// world view saves and restores them), oldest first.
struct SavedOverheadText {
  uint32_t serial = 0;
  uint8_t age = 0;
  bool wide = false;
  std::string text;
  std::u16string wideText;
  std::string language;
  int32_t hue = 0, font = 0;
  uint32_t timerStart = 0, lifetime = 0;
};
std::vector<SavedOverheadText>& SavedOverheadTexts();
size_t SavedOverheadTextCount();
void ClearSavedOverheadTexts();

// The state PickUpItem keeps for a drop the server refuses.
struct PickedUpItemState {
  int16_t x = 0, y = 0, z = 0;
  uint16_t graphic = 0, displayGraphic = 0;
  int8_t increment = 0;
  uint32_t serial = 0;
  uint16_t hue = 0, displayHue = 0, amount = 0;
  uint8_t flags = 0;
  uint32_t tileFlags = 0;
  uint32_t mobileSerial = 0;
  int32_t layer = 0;
  uint32_t containerSerial = 0;
};
extern PickedUpItemState g_PickedUpItem;
extern bool g_DropPending;
// The last object used (macros read it).
extern uint32_t g_LastUsedSerial;
// The mobile named second in the last fight notice.
extern uint32_t g_LastFightOpponent;
extern uint16_t g_LastUsedGraphic;

// ---- mobile behaviour ----------------------------------------------------------------------------

struct DeathRemapRecord {
  uint32_t corpse = 0, dying = 0, direction = 0, deathFlag = 0;
};
int32_t AddDeathRemap(const DeathRemapRecord& record);
CItem* FindCorpseForDyingMobile(uint32_t dyingSerial);
bool IsInDeathRemap(uint32_t corpse, uint32_t dying);
void EndDeathRemap(uint32_t corpse, uint32_t dying, bool keepDying);
size_t DeathRemapCount();
void ClearDeathRemap();

struct MovementAction {
  int32_t action = 0;
  int32_t frame = 0;
};
MovementAction SelectMovementAction(int32_t body, int32_t frameCounter, int32_t actionFrame,
                                    bool running, bool mounted, bool still, bool lightInHand);

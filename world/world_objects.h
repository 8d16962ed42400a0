// World object classes, their pools and the tile data they read.
#pragma once

void InitWorldObjects();
void FreeTileData();
// Per world tick: animation and behaviour of the objects.
void TickWorldObjects();
// Once a second: ages and drops saved overhead texts.
void AgeSavedOverheadTexts();
// Masks the obscene words of a UTF-16 text in place.
void FilterObscenityWide(char16_t* text);

#include <cstdint>

// ---- tile data ------------------------------------------------------------------

struct StaticTileEntry {
  uint32_t flags = 0;
  uint8_t weight = 0;
  uint8_t quality = 0;
  uint32_t misc = 0;  // the word at file offset 6
  uint16_t animId = 0;
  uint16_t hue = 0;     // the word at file offset 12
  uint16_t word14 = 0;  // the word at file offset 14
  uint8_t height = 0;
  char name[20] = {};
};
// The static tile record of a graphic 0..0x3FFF; null outside.
StaticTileEntry* GetStaticTileEntry(int32_t graphic);

// ---- world objects ----------------------------------------------------------------

class CGump;
// A thing in the world: item, mobile, corpse.
class CWorldObject {
 public:
  CWorldObject();
  virtual ~CWorldObject();
  CWorldObject(const CWorldObject&) = delete;
  CWorldObject& operator=(const CWorldObject&) = delete;

  virtual void LinkIntoGrid();
  virtual void UnlinkFromGrid();
  virtual bool IsHiddenFromView();

  uint32_t cookie = 0;
  int32_t placed = 0;
  int16_t x = 0, y = 0, z = 0;
  virtual bool IsPlayer() const;
  virtual bool IsContainer() const;
  virtual bool IsMobile() const;
  virtual bool IsCorpse() const;
  uint32_t serial = 0;
  // The window showing the object, and a container's open container window.
  CGump* openGump = nullptr;
  CGump* openContainerGump = nullptr;
};

class CStaticObject : public CWorldObject {
 public:
  uint16_t graphic = 0;
  uint16_t displayGraphic = 0;
  int8_t increment = 0;  // added to the graphic for every tile-data and art lookup
  uint16_t amount = 0;
  // The animated list: placed objects whose tile animates.
  CStaticObject* animatedNext = nullptr;
  CStaticObject* animatedPrev = nullptr;
};

class CMobile : public CStaticObject {
 public:
  int32_t frameCount = 0;  // frames of the current animation group
};

// Head of the animated list.
extern CStaticObject* g_AnimatedListHead;
void AddToAnimatedList(CStaticObject* object);
void RemoveFromAnimatedList(CStaticObject* object);

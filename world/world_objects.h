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

class CGump;
// A thing in the world: item, mobile, corpse.
class CWorldObject {
 public:
  CWorldObject();
  virtual ~CWorldObject();
  CWorldObject(const CWorldObject&) = delete;
  CWorldObject& operator=(const CWorldObject&) = delete;
  virtual bool IsPlayer() const;
  virtual bool IsContainer() const;
  virtual bool IsMobile() const;
  virtual bool IsCorpse() const;
  unsigned serial = 0;
  // The window showing the object, and a container's open container window.
  CGump* openGump = nullptr;
  CGump* openContainerGump = nullptr;
};

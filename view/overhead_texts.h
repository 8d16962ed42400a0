// The texts over a world object: the chain the object holds (newest first),
// at most three unpinned ones surviving a new one; the name of a static
// shown over it; and the texts kept while the object is deleted and shown
// again.
#pragma once

#include <cstdint>

class CBarkGump;
class CGump;
class CStaticObject;
class CWorldObject;

// A new 8-bit text over the object; none (null) for an object in a closed
// container, whose journal line is written instead. `shownIn`: the window
// showing the object's holder, or none.
CBarkGump* AddOverheadText(CStaticObject* object, const char* text, int32_t hue, int32_t font,
                           CGump* shownIn, bool pinned);
// Deletes the oldest unpinned texts while three or more are shown.
void TrimOverheadTexts(CStaticObject* object);
// Deletes the unpinned texts; every text, pinned or not.
void ClearOverheadTexts(CStaticObject* object);
void DestroyAllOverheadTexts(CStaticObject* object);
int32_t CountOverheadTexts(const CStaticObject* object);

// A static (not a dynamic object) without a text shows its name over it.
void ShowStaticNameOverhead(CWorldObject* object);

// The object's texts are saved (SavedOverheadTexts, world/world_objects.h)
// before it is deleted, and come back when an object of its serial is
// shown again, without a second journal line.
void SaveOverheadTexts(CStaticObject* object);
void RestoreOverheadTexts(CStaticObject* object);

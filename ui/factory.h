// The gump factory: windows named by a gump art id are opened through one
// function, which raises an open window instead of making a second one. The
// window classes of the rows register their creators once they exist; a row
// without a creator opens nothing. Also the container-art tables that the
// factory, the container windows and the signs share.
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CWorldObject;

// The container gump art of an item graphic (read as signed 16-bit); 9 for
// every graphic not listed.
int32_t GetContainerGumpArt(int32_t graphic);
// The area inside a container gump where items lie; (0, 0, 200, 200) for an
// art not listed.
void GetContainerItemArea(int32_t gumpArt, GumpRect& rect);

// The rows whose windows other folders build.
enum class GumpFactoryRow : int32_t {
  kJournal,            // 7
  kStatus,             // 8
  kPaperdoll,          // 10
  kShop,               // 48
  kStack,              // 49, the amount selector
  kOptions,            // 5000
  kRadar,              // 5010, 5011
  kCombatAbilityBook,  // 11010; links itself
  kContainer,          // any other art of a container
  kCount
};
struct GumpCreateRequest {
  CWorldObject* object = nullptr;
  int32_t artId = 0;
  int32_t x = 0;
  int32_t y = 0;
};
// Makes (but does not link, except the combat-ability book) the window of a
// row at the requested place; null when it cannot.
using GumpCreator = CGump* (*)(const GumpCreateRequest& request);
// A null creator clears the row.
void RegisterGumpCreator(GumpFactoryRow row, GumpCreator creator);
// Refreshes an open status window's party filing when it is asked for again.
void RegisterStatusWindowRefresh(void (*refresh)(CGump* status));
// The radar's size value (above 100 for the large form).
void RegisterRadarSizeValue(int32_t (*sizeValue)(const CGump* radar));
void ClearGumpFactoryRegistrations();

// The single options window and radar; their classes set and clear these.
extern GumpHandle OptionsWindowGump;
extern GumpHandle RadarWindowGump;

// The place of the next cascaded container window; (16, 16) at start.
void ResetGumpCascade();
void GetGumpCascade(int32_t& x, int32_t& y);

// Returns the window bound to the object for the id, raised, or creates one
// linked under `parent` (top level when null); null when none can be made.
CGump* OpenGumpByArtId(CWorldObject* object, int32_t artId, CGump* parent, int32_t isContainer,
                       int32_t wantStatus);

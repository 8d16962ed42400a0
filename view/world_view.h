// The world view: drawing, the per-tick walker and hover, effects.
#pragma once

#include "core/options.h"
#include "view/blit.h"

void CreateWorldView();
// Draws the world view and all gumps and presents the frame.
void RenderFrame();
void StepAlongPath();
void TickMovingEffects();
void UpdateMouseHover();

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Switches between windowed and full screen when the mode differs.
void SetFullScreen(bool fullScreen);
// The see-through circle: radius clamped to 2..256, centre clamped to the view.
void SetCircleTransRadius(int32_t radius);
void SetCircleTransPos(int32_t x, int32_t y);
// Lays out the four edge pieces of the game area after its size changed.
void RelayoutGameAreaEdges();

// The popup help's settings are kept with the options (core/options.h).

// The dragged-item gump, when an item hangs on the pointer.
void DeleteDraggedItemGump();
void LeaveFullScreen();
// The name plate of an object shows a name it asked for.
void SetNamePlateText(uint32_t serial, std::string_view name);
// The physical index in the screen buffer of the game area's top-left
// pixel; scrolling moves only this offset.
extern int32_t ViewRingOffset;
// Lists the whole world view for the next redraw.
void RequestFullViewRedraw();
// A world-view rectangle (view coordinates) to redraw.
void AddDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The season the view draws (0 spring .. 4 desolation).
int32_t GetEffectiveSeason();
class CWorldObject;
// The view forgets the object it highlights when it is this one.
void ForgetHighlightedObject(const CWorldObject* object);
// Seasonal substitution of a static graphic.
int32_t SeasonalStaticGraphic(int32_t graphic);

// Walking input: whether the pointer lies outside the walk ellipse (the
// automatic run choice), and whether the death screen is shown.
bool IsPointerOutsideWalkEllipse();
bool IsDeathScreenShown();
// The season mode (0 normal) that the server or the shard switch sets.
void SetSeasonMode(int32_t mode);
int32_t GetSeasonMode();
// Forgets the world view's dirty rectangles.
void ClearDirtyRectangles();
// The mobile the world view highlights is forgotten and redrawn.
void ForgetHighlightedMobile();
// The death-screen fade: 0 off; the death notice sets it to 1 and the frame
// renderer steps it. While it is set, incoming 8-bit messages are not shown.
extern int32_t DeathFadeStep;
// The damage packet (0x0B, id first): a rising number over the mobile.
void ShowDamageNumber(std::span<const uint8_t> packet);
// Every system message line of the game view goes.
void ClearSystemMessages();

struct ArtRleImage;
struct GumpRect;
// True when the object is drawn through the see-through circle.
bool IsInCircleTrans(const CWorldObject* object);
// Draws run-length art through the see-through circle.
void DrawRleSpriteThroughCircle(SpanOp op, const ArtRleImage* image, const GumpRect& clip,
                                int32_t x, int32_t y);
// The object the world-view gump highlights under the pointer, or null.
const CWorldObject* GetHighlightedObject();
// One textured triangle of a sloped land tile; vertices {x, y, corner 1..4}.
struct StretchedVertex {
  int32_t x = 0, y = 0;
  int8_t corner = 1;
};
void DrawStretchedLandTriangle(uint16_t* destination, const uint8_t* texture, int32_t sizeIndex,
                               const StretchedVertex vertices[3], const int32_t levels[3],
                               const GumpRect& clip);
void DrawStretchedLandTriangleGray(uint16_t* destination, const uint8_t* texture,
                                   int32_t sizeIndex, const StretchedVertex vertices[3],
                                   const int32_t levels[3], const GumpRect& clip);
// Adds the light area of a light-source object to the dirty rectangles.
void InvalidateLightSourceRect(CWorldObject* object);

class CGump;
// Per frame and after the view moved: a damage number re-anchors on its
// mobile, a name plate re-places itself over its object.
void UpdateDamageNumberAnchor(CGump* damageNumber);
void UpdateNamePlatePosition(CGump* namePlate);
// The world view's double click on an object (use, open, the paperdoll).
void DoubleClickWorldObject(CWorldObject* object);
// The world view's target applied to an object at a point of the view.
void ApplyTargetToObject(CWorldObject* object, int32_t x, int32_t y);
// Dragging a mobile out of the view opens its status bar under the pointer.
void DragMobileToStatusBar(CWorldObject* object);
// The speech line takes the player's current speech hue and font.
void RefreshSpeechHues();

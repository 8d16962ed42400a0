// The world view: drawing, the per-tick walker and hover, effects.
#pragma once

#include "core/options.h"
#include "ui/blit.h"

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

// The see-through circle: radius clamped to 2..256, centre clamped to the view.
void SetCircleTransRadius(int32_t radius);
void SetCircleTransPos(int32_t x, int32_t y);
// Lays out the four edge pieces of the game area after its size changed.
void RelayoutGameAreaEdges();

// The popup help's settings are kept with the options (core/options.h).

// The dragged-item gump, when an item hangs on the pointer.
void DeleteDraggedItemGump();
// The name plate of an object shows a name it asked for.
void SetNamePlateText(uint32_t serial, std::string_view name);
// Lists the whole world view for the next redraw.
void RequestFullViewRedraw();
// A world-view rectangle (view coordinates) to redraw: clipped to the view
// and split at the ring's wrap point.
void AddDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
struct GumpRect;
// Lists one piece without overlapping the listed ones.
void InsertDirtyRect(const GumpRect& rect);
// Clears the pending full redraw first, so that the request always lists
// the view.
void ClearBackgroundAndRedraw();
// Clears the game area of the ring.
void ClearScrollStrips();
// The listed rectangles (tests and the frame read them).
int32_t DirtyRectCount();
GumpRect DirtyRectAt(int32_t index);
bool IsFullRedrawPending();
// Raises the list's capacity while the placement preview's parts go.
extern uint8_t PreviewRemovalCapacity;
// Moves the view's content by (dx, dy) by moving the ring offset; the
// uncovered strips are cleared and listed.
void ScrollView(int32_t dx, int32_t dy);
// Draws the listed rectangles, then empties the list.
void RenderWorldView();
// Counts the calls of RenderWorldView: pictures composed for one frame are
// kept until it changes.
uint32_t WorldViewFrameNumber();
// While a rectangle is drawn its storage is addressed from its first pixel
// and the view corner moves by the same amount: the view position of that
// first pixel (0, 0 outside the drawing).
struct WorldScreenPoint;
WorldScreenPoint WorldViewDrawOrigin();
// Lowers every non-zero channel of `count` pixels by one, in the display's
// pixel format.
void DarkenPixels(uint16_t* pixels, int64_t count);
// Sloped land and stairs: |y1 - y2| >= |x1 - x2|.
bool IsMostlyVertical(int8_t x1, int8_t y1, int8_t x2, int8_t y2);
// The season the view draws (0 spring .. 4 desolation): the mode, except
// that mode 4 counts as 1 while the player stands at x 6144 or beyond.
int32_t GetEffectiveSeason();
// The land graphic shown for `graphic` in the current season.
int32_t GetSeasonalArtId(int32_t graphic);
// The static graphic shown for `graphic` in the current season.
int32_t GetSeasonalStaticId(int32_t graphic);
class CWorldObject;
// The view forgets the object it highlights when it is this one.
void ForgetHighlightedObject(const CWorldObject* object);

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
// Both triangles of a tile, the second drawn over the first, exactly as two
// calls of the above would draw them. A tile is drawn once into a cache of
// drawn tiles and copied from there while its texture, shape and light stay.
void DrawStretchedLandTile(uint16_t* destination, const uint8_t* texture, int32_t sizeIndex,
                           bool grey, const StretchedVertex first[3],
                           const int32_t firstLevels[3], const StretchedVertex second[3],
                           const int32_t secondLevels[3], const GumpRect& clip);
// Empties the cache of drawn tiles.
void ForgetDrawnLandTiles();
// Adds the light area of a light-source object to the dirty rectangles.
void InvalidateLightSourceRect(CWorldObject* object);

class CGump;
// Per frame and after the view moved: a damage number re-anchors on its
// mobile, a name plate re-places itself over its object.
void UpdateDamageNumberAnchor(CGump* damageNumber);
void UpdateNamePlatePosition(CGump* namePlate);
// The world view's double click on an object (use, open, the paperdoll).
void DoubleClickWorldObject(CWorldObject* object);
// The world view's target applied to an object.
void ApplyTargetToObject(CWorldObject* object);
// Dragging a mobile out of the view opens its status bar under the pointer.
void DragMobileToStatusBar(CWorldObject* object);
// The speech line takes the player's current speech hue and font.
void RefreshSpeechHues();

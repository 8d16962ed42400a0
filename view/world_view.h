// The world view: drawing, the per-tick walker and hover, effects.
#pragma once

#include "core/options.h"

void CreateWorldView();
// Draws the world view and all gumps and presents the frame.
void RenderFrame();
void StepAlongPath();
void TickMovingEffects();
void UpdateMouseHover();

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
// The death-screen fade: 0 off; the death notice sets it to 1 and the frame
// renderer steps it. While it is set, incoming 8-bit messages are not shown.
extern int32_t DeathFadeStep;
// The damage packet (0x0B, id first): a rising number over the mobile.
void ShowDamageNumber(std::span<const uint8_t> packet);
// Every system message line of the game view goes.
void ClearSystemMessages();

// The world view: drawing, the per-tick walker and hover, effects.
#pragma once

void CreateWorldView();
// Draws the world view and all gumps and presents the frame.
void RenderFrame();
void StepAlongPath();
void TickMovingEffects();
void UpdateMouseHover();

#include <cstdint>
#include <string_view>

// The dragged-item gump, when an item hangs on the pointer.
void DeleteDraggedItemGump();
void LeaveFullScreen();
// The name plate of an object shows a name it asked for.
void SetNamePlateText(uint32_t serial, std::string_view name);
